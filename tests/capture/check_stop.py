#!/usr/bin/python3
"""Checks that Ctrl-C and SIGTERM stop a running capture cleanly.

usage: check_stop.py CAPTURE WORKDIR MEDIA

A capture of every output (frames, video, lossless copy, soundtrack,
timeline, contact sheet, flip hashes) is sent a real signal while the demo
plays and frames are being written; a capture of the same but the frames is
sent one later, while ffmpeg puts the video and the sound together. Each
time the capture must:

- exit promptly, with status 130 after SIGINT and 143 after SIGTERM;
- say so in one line on standard error;
- leave nothing that looks like a result: no frames, no video, no sound, no
  timeline, no sheet, no hidden part-written files, no scratch folder, and
  no ffmpeg still running; a file that was there before stays as it was.
"""

import os
import signal
import subprocess
import time

from checks import check, finish, start

PROMPT = 5.0  # seconds from the signal to the exit, with room for a loaded machine


def everything_under(folder):
    found = []
    for root, dirs, files in os.walk(folder):
        found += [os.path.relpath(os.path.join(root, name), folder) for name in dirs + files]
    return sorted(found)


def processes_mentioning(text):
    """Processes whose command line names the given path."""
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def wait_for(condition, process, limit):
    """Polls until the condition holds; False if the capture ended first."""
    end = time.monotonic() + limit
    while time.monotonic() < end:
        if process.poll() is not None:
            return False
        if condition():
            return True
        time.sleep(0.02)
    return False


def stop_case(capture, media, work, signum, phase):
    name = signal.Signals(signum).name
    case = os.path.join(work, f"{name}-{phase.replace(' ', '-')}")
    out, scratch = os.path.join(case, "out"), os.path.join(case, "tmp")
    os.makedirs(out)
    os.makedirs(scratch)
    old = os.path.join(out, "demo.mp4")
    with open(old, "w", encoding="utf-8") as f:
        f.write("a video from an earlier capture\n")
    frames = os.path.join(out, "frames")
    command = [capture, "--media", media, "--video", old,
               "--soundtrack", os.path.join(out, "demo.wav"), "--timeline", os.path.join(out, "timeline.txt"),
               "--contact-sheet", os.path.join(out, "sheet.png"), "--lossless", os.path.join(out, "demo.mkv"),
               "--flip-hashes", os.path.join(out, "flips.txt")]
    if phase == "while frames are written":
        command += ["--png-level", "1", "--frames", frames]
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                               env=dict(os.environ, TMPDIR=scratch))

    def frames_written():
        staged = [d for d in os.listdir(frames) if d.startswith(".capture-")] if os.path.isdir(frames) else []
        return bool(staged) and len(os.listdir(os.path.join(frames, staged[0]))) >= 30

    def muxing():
        return any(n.startswith(".capture-") and n.endswith("demo.mp4") for n in os.listdir(out))

    reached = wait_for(frames_written if phase == "while frames are written" else muxing, process, 300)
    check(reached, f"{name} {phase}: the capture got there")
    if not reached:
        process.kill()
        process.communicate()
        return
    process.send_signal(signum)
    sent = time.monotonic()
    try:
        stdout, stderr = process.communicate(timeout=60)
    except subprocess.TimeoutExpired:
        process.kill()
        stdout, stderr = process.communicate()
    took = time.monotonic() - sent
    lines = stderr.splitlines()
    check(process.returncode == 128 + signum, f"{name} {phase}: status {process.returncode}, {128 + signum} expected")
    check(took < PROMPT, f"{name} {phase}: stopped {took:.2f} s after the signal")
    check(len(lines) == 1 and f"stopped by {name}" in lines[0], f"{name} {phase}: one line says so: {stderr!r}")
    left = everything_under(out)
    check(left == ["demo.mp4"], f"{name} {phase}: nothing left in the output folder but what was there ({left})")
    with open(old, encoding="utf-8") as f:
        check(f.read() == "a video from an earlier capture\n", f"{name} {phase}: the earlier file is untouched")
    check(everything_under(scratch) == [], f"{name} {phase}: the scratch folder is gone")
    check(processes_mentioning(case) == [], f"{name} {phase}: nothing it started still runs")


def main():
    capture, work, media = start(__doc__)
    for signum, phase in [(signal.SIGINT, "while frames are written"), (signal.SIGTERM, "while frames are written"),
                          (signal.SIGINT, "while ffmpeg muxes")]:
        stop_case(capture, media, work, signum, phase)
    finish(work, "the work folder is")


if __name__ == "__main__":
    main()
