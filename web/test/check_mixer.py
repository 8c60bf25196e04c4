#!/usr/bin/python3
"""The page's mixer against the capture tool's soundtrack.

usage: check_mixer.py CAPTURE MIXER_REPLAY MEDIA WORKDIR

The capture mixes the soundtrack offline by SDL_mixer's rules from what the
demo started and when. The page's mixer, run natively over the same starts
in its 128-frame quanta (mixer_replay), must give the very same samples.
Both take the music as ffmpeg decodes it.
"""

import os
import subprocess
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "capture"))
import timeline  # noqa: E402

capture, replay, media, work = sys.argv[1:5]
os.makedirs(work, exist_ok=True)
wav = os.path.join(work, "soundtrack.wav")
timeline_path = os.path.join(work, "timeline.txt")
subprocess.run([capture, "--media", media, "--soundtrack", wav, "--timeline", timeline_path], check=True,
               capture_output=True)
seen = timeline.read(timeline_path)
if seen.music is None:
    sys.exit("the capture started no music")
music = seen.music.file
decoded = os.path.join(work, "music.s16")
subprocess.run(["ffmpeg", "-nostdin", "-v", "error", "-y", "-i", os.path.join(media, music), "-f", "s16le",
                "-acodec", "pcm_s16le", "-ar", "44100", decoded], check=True)
mixed = os.path.join(work, "mixed.s16")
subprocess.run([replay, timeline_path, media, decoded, mixed, "31500"], check=True)

data = open(wav, "rb").read()
at = data.index(b"data") + 8
expected = np.frombuffer(data[at:], dtype="<i2")
got = np.fromfile(mixed, dtype="<i2")
print(f"capture: {expected.size} values; the page's mixer: {got.size} values; "
      f"{int(np.count_nonzero(expected))} of the capture's are not silence")
ok = expected.size == got.size and np.array_equal(expected, got)
if not ok and expected.size == got.size:
    first = int(np.argmax(expected != got))
    print(f"first difference at frame {first // 2}: capture {expected[first]}, mixer {got[first]}")
print("ok      the page's mixer gives the capture's soundtrack, sample for sample" if ok else
      "FAILED  the page's mixer differs from the capture's soundtrack")
sys.exit(0 if ok else 1)
