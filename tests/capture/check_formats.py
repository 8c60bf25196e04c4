#!/usr/bin/python3
"""Checks the capture's enlarged, sized and lossless outputs, decoded with
ffmpeg, against its PNG frames.

usage: check_formats.py CAPTURE WORKDIR MEDIA

At several moments in every scene (--at, at 10 frames a second to keep it
short):
- the lossless copy (--lossless, FFV1 in Matroska) decodes to the PNG frames
  exactly, and its FLAC soundtrack is the capture's soundtrack sample for
  sample;
- the PNGs of --scale 2 and --size 1080p are the frame enlarged pixel for
  pixel (and placed in the middle of 1920x1080, black around it);
- the videos of --scale 2 and --size 1080p, shrunk back by nearest pixel and
  cropped, are within VIDEO_MEAN and VIDEO_P99 of the PNG frames, closer by
  the BT.709 matrix they are tagged with than by BT.601; their bars are
  black beyond a macroblock (16 pixels) of the frame's edge;
- ffprobe shows each file's size, frame count, rate and colour tags, also for
  --size 2160p (at 1 frame a second).
"""

import json
import os
import subprocess
import wave

import numpy as np
from PIL import Image

from checks import check, finish, run_capture, start
import timeline

FPS = 10
LENGTH = 31.5
# Moments into every scene that plays.
MOMENTS = ["0:0.5", "0:2.2", "1:0.8", "1:3.2", "2:0.4", "2:2.4", "3:0.3", "3:1.0", "4:0.6", "4:3.5",
           "5:1.0", "5:8.0", "7:0.6", "7:4.0"]
# The H.264 video against the exact frames, per colour value (0..255), after
# 4:2:0 and compression: the mean difference, and the 99th percentile.
VIDEO_MEAN = 2.0
VIDEO_P99 = 20
# The bars are black beyond a macroblock (16 pixels) of the frame's edge; the
# encoder's transforms and filters reach into that.
BLOCK = 16


def probe(path):
    command = ["ffprobe", "-v", "error", "-show_entries",
               "stream=codec_type,codec_name,width,height,pix_fmt,r_frame_rate,nb_frames,nb_read_frames,"
               "color_range,color_space,color_primaries,color_transfer,sample_rate,channels",
               "-count_frames", "-of", "json", path]
    streams = json.loads(subprocess.run(command, capture_output=True, check=True, text=True).stdout)["streams"]
    return {s["codec_type"]: s for s in streams}


def decoded(path, indices, width, height, matrix="bt709"):
    """The frames at these indices, as RGB arrays, in the order asked."""
    chosen = "+".join(f"eq(n\\,{i})" for i in sorted(set(indices)))
    filters = f"select={chosen}"
    if matrix:
        filters += f",scale=in_color_matrix={matrix}:in_range=tv:out_range=pc"
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-vf", filters, "-vsync", "0",
                          "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], capture_output=True, check=True).stdout
    frames = np.frombuffer(raw, np.uint8).reshape(-1, height, width, 3)
    by_index = dict(zip(sorted(set(indices)), frames))
    return [by_index.get(i) for i in indices]


def png(folder, name):
    with Image.open(os.path.join(folder, name)) as image:
        return np.array(image.convert("RGB"))


def placed(frame, scale, width, height):
    """The frame enlarged by nearest pixel in the middle of a black picture."""
    big = np.repeat(np.repeat(frame, scale, axis=0), scale, axis=1)
    out = np.zeros((height, width, 3), np.uint8)
    y, x = (height - big.shape[0]) // 2 // 2 * 2, (width - big.shape[1]) // 2 // 2 * 2
    out[y: y + big.shape[0], x: x + big.shape[1]] = big
    return out, x, y


def pcm(path):
    """Interleaved 16-bit samples of a file's first sound stream."""
    raw = subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-i", path, "-map", "0:a:0", "-f", "s16le", "-"],
                         capture_output=True, check=True).stdout
    return np.frombuffer(raw, "<i2")


def check_tags(info, what, width, height, frames, fps, matrix, transfer, value_range):
    video = info.get("video", {})
    count = int(video.get("nb_read_frames", 0))
    check(video.get("width") == width and video.get("height") == height,
          f"{what}: {video.get('width')}x{video.get('height')} (expected {width}x{height})")
    check(count == frames and video.get("r_frame_rate") == f"{fps}/1",
          f"{what}: {count} frames at {video.get('r_frame_rate')} (expected {frames})")
    tags = (video.get("color_space"), video.get("color_primaries"), video.get("color_transfer"),
            video.get("color_range"))
    check(tags == (matrix, "bt709", transfer, value_range), f"{what}: tagged {tags}")


def check_video(what, video, frames, scale, x, y, has_bars):
    """The decoded video frames against the exact ones."""
    diffs = []
    for got, want in zip(video, frames):
        h, w = want.shape[:2]
        inside = got[y: y + h * scale, x: x + w * scale][scale // 2::scale, scale // 2::scale]
        diffs.append(np.abs(inside.astype(int) - want.astype(int)))
    d = np.concatenate([a.ravel() for a in diffs])
    mean, p99 = float(d.mean()), float(np.percentile(d, 99))
    check(mean <= VIDEO_MEAN and p99 <= VIDEO_P99,
          f"{what}: shrunk back, within the bound of the exact frames (mean {mean:.2f} <= {VIDEO_MEAN}, "
          f"99th percentile {p99:.0f} <= {VIDEO_P99}; largest {d.max()})")
    if has_bars:
        bars = np.ones(video[0].shape[:2], bool)
        h, w = frames[0].shape[:2]
        bars[max(0, y - BLOCK): y + h * scale + BLOCK, max(0, x - BLOCK): x + w * scale + BLOCK] = False
        brightest = max(int(v[bars].max()) for v in video)
        check(brightest == 0, f"{what}: the bars are black beyond {BLOCK} pixels of the frame "
              f"(brightest value {brightest})")
    return mean


def main():
    capture, work, media = start(__doc__)
    path = lambda name: os.path.join(work, name)  # noqa: E731
    at = ["--at", ",".join(MOMENTS)]
    count = round(LENGTH * FPS)

    # --- the exact frames, and the lossless copy at the frame's own size ---
    run_capture(capture, media, "--png-level", "1", "--fps", str(FPS), "--frames", path("exact"), *at,
                "--lossless", path("a.mkv"), "--soundtrack", path("a.wav"), "--timeline", path("a.txt"))
    stills = timeline.read(path("a.txt")).stills
    check(sorted(s.item for s in stills) == sorted(MOMENTS), f"a still for each of the {len(MOMENTS)} moments")
    indices = [s.frame for s in stills]
    exact = [png(path("exact"), s.file) for s in stills]
    lossless = decoded(path("a.mkv"), indices, 640, 480, matrix=None)
    for still, want, got in zip(stills, exact, lossless):
        check(got is not None and np.array_equal(got, want),
              f"lossless, {still.item} (frame {still.frame}): the PNG frame exactly")
    check_tags(probe(path("a.mkv")), "lossless", 640, 480, count, FPS, "gbr", "iec61966-2-1", "pc")
    with wave.open(path("a.wav"), "rb") as f:
        sound = np.frombuffer(f.readframes(f.getnframes()), "<i2")
    flac = pcm(path("a.mkv"))
    check(probe(path("a.mkv")).get("audio", {}).get("codec_name") == "flac" and np.array_equal(flac, sound),
          f"lossless: its FLAC soundtrack is the capture's, sample for sample ({flac.size} values)")

    # --- enlarged two times ---
    run_capture(capture, media, "--png-level", "1", "--fps", str(FPS), "--scale", "2", "--frames", path("s2"), *at,
                "--video", path("s2.mp4"), "--soundtrack", path("s2.wav"))
    for still, want in zip(stills, exact):
        check(np.array_equal(png(path("s2"), still.file), placed(want, 2, 1280, 960)[0]),
              f"--scale 2, {still.item}: the PNG is the frame, each pixel 2x2")
    info = probe(path("s2.mp4"))
    check_tags(info, "--scale 2 video", 1280, 960, count, FPS, "bt709", "bt709", "tv")
    check_video("--scale 2 video", decoded(path("s2.mp4"), indices, 1280, 960), exact, 2, 0, 0, False)
    as601 = decoded(path("s2.mp4"), indices, 1280, 960, matrix="bt601")
    mean709 = np.mean([np.abs(v[1::2, 1::2].astype(int) - e).mean()
                       for v, e in zip(decoded(path("s2.mp4"), indices, 1280, 960), exact)])
    mean601 = np.mean([np.abs(v[1::2, 1::2].astype(int) - e).mean() for v, e in zip(as601, exact)])
    check(mean709 < mean601, f"converted by BT.709: closer decoded by it ({mean709:.2f}) than by BT.601 "
          f"({mean601:.2f})")
    with open(path("s2.wav"), "rb") as f, open(path("a.wav"), "rb") as g:
        check(f.read() == g.read(), "--scale 2: the soundtrack is unchanged")
    check(info.get("audio", {}).get("codec_name") == "aac", "--scale 2 video: with its AAC sound")

    # --- 1080p: the frame at 2x, in the middle of 1920x1080 ---
    run_capture(capture, media, "--png-level", "1", "--fps", str(FPS), "--size", "1080p", "--frames", path("hd"), *at,
                "--video", path("hd.mp4"))
    hd = [png(path("hd"), s.file) for s in stills]
    for still, want, got in zip(stills, exact, hd):
        picture, x, y = placed(want, 2, 1920, 1080)
        check(np.array_equal(got, picture), f"--size 1080p, {still.item}: the PNG is the frame at 2x in the "
              f"middle ({x}, {y}), black around it")
    check_tags(probe(path("hd.mp4")), "--size 1080p video", 1920, 1080, count, FPS, "bt709", "bt709", "tv")
    check_video("--size 1080p video", decoded(path("hd.mp4"), indices, 1920, 1080), exact, 2, 320, 60, True)

    # --- 2160p, at one frame a second ---
    run_capture(capture, media, "--png-level", "1", "--fps", "1", "--size", "2160p", "--video", path("uhd.mp4"),
                "--frames", path("uhd"), "--at", "20.0")
    check_tags(probe(path("uhd.mp4")), "--size 2160p video", 3840, 2160, int(LENGTH + 0.5), 1, "bt709", "bt709", "tv")
    still = png(path("uhd"), "at_20.000s.png")
    frame = still[120:2040, 640:3200][::4, ::4]
    check(np.array_equal(still, placed(frame, 4, 3840, 2160)[0]),
          "--size 2160p, 20 s: the PNG is a frame at 4x in the middle (640, 120), black around it")
    check_video("--size 2160p video, 20 s", decoded(path("uhd.mp4"), [20], 3840, 2160), [frame], 4, 640, 120, True)

    finish(work, "the captures are")


if __name__ == "__main__":
    main()
