// What the web SDL needs from the page: the clock, the waits, the canvas, the
// cursor and the sound output. In the browser these are JavaScript functions
// (web/js/library_lumova.js); compiled natively for the tests, a stand-in
// records the calls.
#pragma once

#include "SDL.h"

WEBSDL_BEGIN

// Milliseconds of the page's monotonic clock.
double lumova_now_ms(void);
// Gives the browser the thread for at least ms milliseconds (0: just once).
void lumova_sleep(double ms);

// The canvas: 1 when it is there and sized to w x h.
int lumova_video_open(int w, int h);
// Shows w x h pixels of RGBA bytes; now_us is the demo's clock at the flip.
// The bytes stay as they are until the next present or lumova_video_close.
void lumova_present(const Uint8 *rgba, int w, int h, double now_us);
// The display goes: the canvas keeps its last frame.
void lumova_video_close(void);
void lumova_cursor(int show);
// A line for the page's log (the sound log).
void lumova_log(const char *line);

// The sound output: 0 when it is there.
int lumova_audio_open(int frequency, int channels, int chunksize);
void lumova_audio_close(void);
// Music decoded by the page, by file name: an id above 0, or 0.
int lumova_music_load(const char *path);
void lumova_music_start(int id, int loops, int fade_ms, int volume);
void lumova_music_volume(int volume);
// A sample in the device's format: an id above 0. When its bytes are still
// to come (see lumova_media_later), the page's mixer gets them when they do.
int lumova_chunk_load(const Uint8 *pcm, int bytes, int volume);
void lumova_chunk_play(int id, int channel);

// The media that arrive while the demo runs: the page may start it before
// all of them are in, each in time for the moment the demo first needs it.
// A picture or sample loaded before its data came is laid out in full with
// its data to follow: the bytes from `offset` in the file go to `to`,
// `bytes` long, when they come. 1 when they are still to come, 0 when the
// file was whole.
int lumova_media_later(const char *file, int offset, void *to, int bytes);
// Memory that waits for media bytes was copied whole: the copy waits for
// the same bytes.
void lumova_media_copied(const void *from, void *to, int bytes);
// Memory was freed; whatever waited there waits no more.
void lumova_media_freed(const void *at);
// The demo's clock reads now_ms: 0 when what the demo may need next is in,
// 1 when something is still missing, 2 when everything is in.
int lumova_media_due(double now_ms);
// Gives the browser the thread until what lumova_media_due missed is in.
void lumova_media_wait(double now_ms);

WEBSDL_END
