#!/usr/bin/python3
"""Checks the capture tool against the demo in the tree.

usage: check_capture.py CAPTURE WORKDIR MEDIA

- Two captures with the same options write the same PNGs, byte for byte, and
  as many as the length and the rate give.
- The hash of each flip (--flip-hashes) is that of the picture it showed: the
  frame at a time holds the picture of the last flip at or before it, also
  at the flip's very moment (at 1000 frames a second, where frames fall on
  flips).
- A capture of chosen frames (--at), made alongside the video, gives the
  very frames of the full set that show at the times asked for: a time
  gives the frame that began at or before it (2.01 s the frame of 2.0 s),
  named by that time.
- The video is H.264 at the rate asked, tagged BT.709 in limited range,
  31.5 s long within a frame, with an
  AAC soundtrack in which the music plays from its start (and loops), and
  each sample starts within one frame of the moment the demo started it,
  found by analysing the sound itself.
- The mixed soundtrack has headroom: it peaks at -1 dBFS or lower, and each
  sample stands well above the music under it (its loudest 0.4 s at least
  6 dB above the music in the same stretch).
"""

import bisect
import hashlib
from fractions import Fraction
import json
import os
import re
import subprocess
import wave

import numpy as np
from PIL import Image

from checks import check, finish, run_capture, start
import timeline

FPS = 60
LENGTH = 31.5
RATE = 44100
FRAME = 1.0 / FPS
PEAK_DBFS = -1.0      # the mix's highest sample, at most
ABOVE_MUSIC_DB = 6.0  # each sample's loudest stretch over the music, at least
LOUDEST = 0.4         # seconds: the length of that stretch


def capture60(capture, media, *args):
    return run_capture(capture, media, "--fps", str(FPS), "--png-level", "1", *args)


def decimal(value):
    """A time in seconds as --at takes it: 0.507, 2.0."""
    digits = f"{float(value):.6f}".rstrip("0")
    return digits + "0" if digits.endswith(".") else digits


def still_name(item):
    """The PNG the capture names for an --at item: at_2.010s.png,
    scene4_at_1.600s.png (at least three decimals, no more than needed)."""
    slot, _, seconds = item.rpartition(":")
    whole, _, decimals = f"{float(Fraction(seconds)):.6f}".rstrip("0").partition(".")
    return (f"scene{slot}_" if slot else "") + f"at_{whole}.{decimals.ljust(3, '0')}s.png"


def fnv1a64(data):
    """FNV-1a, 64 bits, as --flip-hashes computes it."""
    h = 0xcbf29ce484222325
    for byte in data:
        h = ((h ^ byte) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h


def digests(folder):
    return {name: hashlib.sha256(open(os.path.join(folder, name), "rb").read()).hexdigest()
            for name in sorted(os.listdir(folder))}


def decode(path):
    """The file's sound at the soundtrack's rate, in its own channels: a mono
    file is not spread to stereo here, since ffmpeg would lower it by 3 dB
    where the mixer plays it on both sides at full level."""
    command = ["ffprobe", "-v", "error", "-select_streams", "a:0", "-show_entries", "stream=channels",
               "-of", "csv=p=0", path]
    channels = int(subprocess.run(command, capture_output=True, check=True, text=True).stdout.strip())
    command = ["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-f", "s16le", "-ar", str(RATE), "-"]
    raw = subprocess.run(command, capture_output=True, check=True).stdout
    return np.frombuffer(raw, dtype="<i2").reshape(-1, channels).astype(np.float64)


def correlate(signal, template):
    """Plain cross-correlation of a template over a signal, for every lag
    at which the template lies wholly inside it."""
    n = len(signal) + len(template)
    size = 1 << (n - 1).bit_length()
    spectrum = np.fft.rfft(signal, size) * np.conj(np.fft.rfft(template, size))
    full = np.fft.irfft(spectrum, size)
    return full[: len(signal) - len(template) + 1]


def locate(mix, template, expected, reach):
    """Where the template starts in the mix, searched within `reach` seconds
    of `expected`; returns (seconds, gain of the template at that place)."""
    lo = max(0, int((expected - reach) * RATE))
    hi = min(len(mix), int((expected + reach) * RATE) + len(template))
    window = mix[lo:hi]
    scores = correlate(window, template)
    lag = int(np.argmax(scores))
    piece = window[lag: lag + len(template)]
    gain = float(np.dot(piece, template) / np.dot(template, template))
    return (lo + lag) / RATE, gain


def mono(stereo):
    return stereo.mean(axis=1)


def probe(path):
    command = ["ffprobe", "-v", "error", "-show_entries",
               "format=duration:stream=codec_type,codec_name,r_frame_rate,nb_frames,sample_rate,duration,"
               "color_space,color_primaries,color_transfer,color_range",
               "-of", "json", path]
    return json.loads(subprocess.run(command, capture_output=True, check=True, text=True).stdout)


def main():
    capture, work, media = start(__doc__)
    path = lambda name: os.path.join(work, name)  # noqa: E731

    # --- the same options twice: the same frames ---
    capture60(capture, media, "--frames", path("a"), "--timeline", path("a.txt"))
    capture60(capture, media, "--frames", path("b"), "--timeline", path("b.txt"),
                "--flip-hashes", path("b.flips"))
    a, b = digests(path("a")), digests(path("b"))
    count = round(LENGTH * FPS)
    check(len(a) == count, f"{len(a)} frames for {LENGTH} s at {FPS} fps (expected {count})")
    check(sorted(a) == [f"frame_{i:05d}.png" for i in range(count)], "frames numbered from 0 without gaps")
    check(a == b, "two captures with the same options write identical PNGs")
    check(open(path("a.txt")).read() == open(path("b.txt")).read(), "and identical timelines")
    # The start-up wait shows black; after it the demo moves (it stands still
    # only before the logo crumbles and after the final leap).
    distinct = len(set(a.values()))
    check(distinct > count // 3, f"the frames show the demo moving ({distinct} distinct pictures)")
    with Image.open(os.path.join(path("a"), "frame_00000.png")) as first:
        check(first.getbbox() is None, "the first frame, in the start-up wait, is black")
    with Image.open(os.path.join(path("a"), f"frame_{count - 1:05d}.png")) as last:
        check(last.getbbox() is not None, "the last frame shows the end scene")
    full = timeline.read(path("a.txt"))
    check(full.frames == count, "the timeline counts the same frames")

    # --- a hash per flip ---
    with open(path("b.flips"), encoding="utf-8") as f:
        flips = [line.split() for line in f]
    check(len(flips) == full.flips, f"a hash for each of the {len(flips)} flips")
    check(all(len(w) == 3 and w[0] == str(i + 1) and re.fullmatch(r"\d+\.\d{3}", w[1])
              and re.fullmatch("[0-9a-f]{16}", w[2]) for i, w in enumerate(flips)),
          "each line: the flip's number from 1, its time, 16 hex digits")
    flip_ms = [float(w[1]) for w in flips]
    check(flip_ms == sorted(flip_ms), "the flips in the order of their times")
    for index in [31, 120, 400, 750, 1000, 1300, 1700, count - 1]:
        shown = bisect.bisect_right(flip_ms, index * 1000 / FPS) - 1
        with Image.open(os.path.join(path("a"), f"frame_{index:05d}.png")) as frame:
            digest = f"{fnv1a64(frame.convert('RGB').tobytes()):016x}"
        check(shown >= 0 and flips[shown][2] == digest,
              f"frame {index}: its hash {digest} is flip {shown + 1}'s, the last at or before its time")

    # At the very moment of a flip the frame shows what it flipped; a
    # millisecond before, what the flip before it did. At 1000 frames a
    # second frames fall on the flips, which at the default costs come at
    # whole milliseconds.
    changes = [i for i in range(1, len(flips)) if flips[i][2] != flips[i - 1][2]]
    picked = [changes[k * (len(changes) - 1) // 5] for k in range(6)]
    moments = []
    for i in picked:
        ms = Fraction(flips[i][1])
        moments += [(decimal(ms / 1000), flips[i]), (decimal((ms - 1) / 1000), flips[i - 1])]
    run_capture(capture, media, "--png-level", "1", "--fps", "1000", "--frames", path("k"),
                "--at", ",".join(t for t, _ in moments))
    for text, flip in moments:
        still = os.path.join(path("k"), still_name(text))
        digest = None
        if os.path.exists(still):
            with Image.open(still) as frame:
                digest = f"{fnv1a64(frame.convert('RGB').tobytes()):016x}"
        check(digest == flip[2], f"at 1000 fps, {text} s shows flip {flip[0]} (at {flip[1]} ms)")

    # --- the video, with chosen stills taken in the same run ---
    chosen = ["0.25", "2.0", "2.01", "1.999", "2.0166", "12.5", "30.0", "0:1.35", "4:1.6", "4:1.999", "7:0.7"]
    out = capture60(capture, media, "--video", path("c.mp4"), "--timeline", path("c.txt"),
                      "--soundtrack", path("c.wav"), "--frames", path("c"), "--at", ",".join(chosen))
    seen = timeline.read(path("c.txt"))
    check(sorted(s.item for s in seen.stills) == sorted(chosen), "a still for every chosen time")
    c = digests(path("c"))
    check(len(c) == len(chosen), f"a PNG for each ({len(c)})")
    # Looked up by the time asked for, not by the frame the capture says it took.
    for item in chosen:
        slot, _, seconds = item.rpartition(":")
        base = Fraction(full.scene_clock(int(slot))) / 1000 if slot else 0
        frame = int((base + Fraction(seconds)) * FPS)
        name = still_name(item)
        check(c.get(name) is not None and c.get(name) == a.get(f"frame_{frame:05d}.png"),
              f"--at {item}: {name} is frame {frame} of the full capture, the one shown then")
    check(next((s.frame for s in seen.stills if s.item == "2.01"), None) == 120,
          "--at 2.01 takes frame 120, which began at 2.0 s")
    check(next((s.frame for s in seen.stills if s.item == "1.999"), None) == 119,
          "--at 1.999 takes frame 119, the one before 2.0 s")

    info = probe(path("c.mp4"))
    streams = {s["codec_type"]: s for s in info["streams"]}
    video, audio = streams.get("video", {}), streams.get("audio", {})
    check(video.get("codec_name") == "h264" and video.get("r_frame_rate") == f"{FPS}/1",
          f"H.264 video at {FPS} fps ({video.get('codec_name')}, {video.get('r_frame_rate')})")
    tags = tuple(video.get(k) for k in ("color_space", "color_primaries", "color_transfer", "color_range"))
    check(tags == ("bt709", "bt709", "bt709", "tv"), f"tagged BT.709 matrix, primaries and transfer, limited "
          f"range {tags}")
    check(int(video.get("nb_frames", 0)) == count, f"the video has {video.get('nb_frames')} frames")
    duration = float(info["format"]["duration"])
    check(abs(duration - LENGTH) <= FRAME, f"the video lasts {duration:.4f} s, {LENGTH} s within a frame")
    check(audio.get("codec_name") == "aac" and audio.get("sample_rate") == str(RATE),
          f"AAC sound at {RATE} Hz ({audio.get('codec_name')}, {audio.get('sample_rate')})")

    # --- the soundtrack, analysed ---
    mix = decode(path("c.mp4"))
    check(abs(len(mix) / RATE - LENGTH) <= FRAME, f"the soundtrack lasts {len(mix) / RATE:.4f} s")
    mix_mono = mono(mix)
    samples = [(s.name, s.at_ms / 1000, s.frames) for s in seen.samples]
    busy = [(at, at + frames / RATE) for _, at, frames in samples]

    def quiet(t0, t1):
        return all(t1 <= s or t0 >= e for s, e in busy)

    # The demo's own diagnostic lines: "jee", then a tick line at each hand-over.
    ticks = [int(line) for line in out.split("\n")[1:] if line]
    names = [name for name, _, _ in samples]
    check(names == ["vorsenna", "valahdys", "tajuu", "soikkeli", "lepikko"],
          f"the five samples, in the demo's order ({' '.join(names)})")
    handing_over = {"vorsenna": 0, "valahdys": 2, "soikkeli": 4}
    for name, at, frames in samples:
        if name in handing_over and handing_over[name] < len(ticks):
            tick = ticks[handing_over[name]]
            check(abs(tick / 1000 - at) <= 0.001,
                  f"{name} starts as its scene hands over (tick line {tick}, sample at {at:.3f} s)")
        wav = mono(decode(os.path.join(media, name + ".wav")))[: 2 * RATE]
        found, gain = locate(mix_mono, wav, at, 0.25)
        check(abs(found - at) <= FRAME,
              f"{name}: heard from {found:.4f} s, started at {at:.4f} s ({(found - at) * 1000:+.1f} ms)")
        check(0.8 < gain < 1.2, f"{name}: at full volume (gain {gain:.2f})")

    music_start, music_file = seen.music.at_ms / 1000, seen.music.file
    music = mono(decode(os.path.join(media, music_file)))
    silent = np.abs(mix[: max(0, int((music_start - FRAME) * RATE))]).max(initial=0)
    check(silent < 64, f"silence before the music starts at {music_start:.3f} s (peak {silent:.0f})")
    fade_end = music_start + 2.1
    # A second of music where no sample plays, after the fade-in, found by its
    # own waveform: it sits where the music's start puts it.
    length = len(music) / RATE
    offsets = [t for t in np.arange(fade_end - music_start, min(length, LENGTH - music_start) - 1.0, 0.25)
               if quiet(music_start + t, music_start + t + 1.0)]
    check(bool(offsets), "some stretch of music without samples to look at")
    if offsets:
        t = offsets[0]
        excerpt = music[int(t * RATE): int((t + 1.0) * RATE)]
        found, gain = locate(mix_mono, excerpt, music_start + t, 0.5)
        check(abs(found - (music_start + t)) <= FRAME,
              f"music from its start: its {t:.2f} s heard at {found:.4f} s "
              f"({(found - music_start - t) * 1000:+.1f} ms)")
        check(abs(gain - 25 / 128) < 0.03, f"music at volume 25 of 128 (gain {gain * 128:.1f}/128)")
    # It loops: its opening comes back after its length.
    loops = [music_start + k * length for k in range(1, 10) if music_start + k * length + 1.2 < LENGTH]
    loops = [t for t in loops if quiet(t, t + 1.0)]
    if loops:
        excerpt = music[: RATE]
        found, _ = locate(mix_mono, excerpt, loops[0], 0.5)
        check(abs(found - loops[0]) <= FRAME, f"the music loops: it starts again at {found:.4f} s")

    # --- headroom: the exact mix, before AAC ---
    with wave.open(path("c.wav"), "rb") as f:
        exact = np.frombuffer(f.readframes(f.getnframes()), dtype="<i2").reshape(-1, f.getnchannels())
    peak = np.abs(exact.astype(np.int64)).max()
    peak_db = 20 * np.log10(max(peak, 1) / 32768)
    at = np.abs(exact.astype(np.int64)).max(axis=1).argmax() / RATE
    check(peak_db <= PEAK_DBFS, f"the mix peaks at {peak_db:.2f} dBFS ({peak} at {at:.3f} s), {PEAK_DBFS} at most")
    # Each sample against the music alone at 25 of 128, in its loudest stretch.
    music_stereo = decode(os.path.join(media, music_file))
    if music_stereo.shape[1] == 1:
        music_stereo = np.repeat(music_stereo, 2, axis=1)
    music_stereo = music_stereo * 25 / 128
    width = int(LOUDEST * RATE)
    for name, at, frames in samples:
        sample = decode(os.path.join(media, name + ".wav"))
        if sample.shape[1] == 1:
            sample = np.repeat(sample, 2, axis=1)
        energy = np.convolve((sample ** 2).sum(axis=1), np.ones(width), "valid")
        k = int(energy.argmax())
        offset = int(round((at - music_start) * RATE)) + k
        under = np.take(music_stereo, np.arange(offset, offset + width), axis=0, mode="wrap")
        ratio = 10 * np.log10(energy[k] / max((under ** 2).sum(), 1e-9))
        check(ratio >= ABOVE_MUSIC_DB, f"{name}: its loudest {LOUDEST} s stands {ratio:.1f} dB above the music")

    finish(work, "the captures are")


if __name__ == "__main__":
    main()
