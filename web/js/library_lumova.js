// The web SDL's window on the page. Each function hands over to the page's
// host object (Module.host, set up by web/page/lumova-player.js), which owns the
// canvas, the clock, the sound and the log; here only memory is turned into
// views and strings.
mergeInto(LibraryManager.library, {
  lumova_now_ms: function () {
    return Module.host.now();
  },

  // Gives the browser the thread while the demo waits; Asyncify saves the
  // demo's stack and resumes it when the host wakes it.
  lumova_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.host.sleep(ms, wakeUp);
    });
  },

  lumova_video_open: function (w, h) {
    return Module.host.videoOpen(w, h) ? 1 : 0;
  },

  lumova_present: function (rgba, w, h, nowUs) {
    Module.host.present(HEAPU8.subarray(rgba, rgba + w * h * 4), w, h, nowUs);
  },

  lumova_video_close: function () {
    Module.host.videoClose();
  },

  lumova_cursor: function (show) {
    Module.host.cursor(show !== 0);
  },

  lumova_log: function (line) {
    Module.host.log(UTF8ToString(line));
  },

  lumova_audio_open: function (frequency, channels, chunksize) {
    return Module.host.audioOpen(frequency, channels, chunksize) ? 0 : -1;
  },

  lumova_audio_close: function () {
    Module.host.audioClose();
  },

  lumova_music_load: function (path) {
    return Module.host.musicLoad(UTF8ToString(path));
  },

  lumova_music_start: function (id, loops, fadeMs, volume) {
    Module.host.musicStart(id, loops, fadeMs, volume);
  },

  lumova_music_volume: function (volume) {
    Module.host.musicVolume(volume);
  },

  // The sample's bytes are copied: the page's audio thread keeps its own.
  // Bytes still to come are copied from where they land (see below).
  lumova_chunk_load: function (pcm, bytes, volume) {
    return Module.host.chunkLoad(HEAPU8, pcm, bytes & ~1, volume);
  },

  lumova_chunk_play: function (id, channel) {
    Module.host.chunkPlay(id, channel);
  },

  // The media that arrive while the demo runs: the host writes them into
  // the demo's memory (which never grows) where they are waited for, at
  // once when they come (the demo is then between two of its waits).
  lumova_media_later: function (file, offset, to, bytes) {
    return Module.host.mediaLater(HEAPU8, UTF8ToString(file), offset, to, bytes) ? 1 : 0;
  },

  lumova_media_copied: function (from, to, bytes) {
    Module.host.mediaCopied(from, to, bytes);
  },

  lumova_media_freed: function (at) {
    Module.host.mediaFreed(at);
  },

  lumova_media_due: function (nowMs) {
    return Module.host.mediaDue(nowMs);
  },

  lumova_media_wait: function (nowMs) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module.host.mediaWait(nowMs, wakeUp);
    });
  },
});
