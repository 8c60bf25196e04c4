#!/usr/bin/python3
"""Checks that the capture refuses a mistaken request before it starts.

usage: check_requests.py CAPTURE WORKDIR MEDIA

Each case below must end with status 2 and one line on standard error that
names what is accepted, with no traceback, before the demo has started (it
prints nothing) and without creating or changing anything. Cases:

- an output into a folder that does not exist, into one that cannot be
  written to, into a path whose folder is a file, or onto a folder;
- --at forms that cannot be read, times past the end of the capture, past
  the end of their scene (found from the capture's own timeline), and in a
  scene that never plays (slot 6) or does not exist;
- --fps, --pass-ms, --flip-ms, --png-level, --scale and --size values
  outside what they accept, --scale with --size, a lossless copy into a file
  that cannot hold it, an unknown option, an option without its value.

The limits are exact: the last moment inside a scene is taken, the first
moment past it is refused; every edge value an option accepts (--fps 1 and
1000, --png-level 0 and 9, --pass-ms and --flip-ms 0 and 1000, --scale 1
and 6, --at 0) is taken and has its effect. The timeline's pass_ms and
flip_ms lines are read back with the two costs apart, and the virtual
clock's end adds up to them.
"""

import os
import shutil
import subprocess
import tempfile

from checks import check, finish, start
import timeline as timelines


def tree(folder):
    """Every path under the folder with its size and mode: what a run may not change."""
    seen = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            path = os.path.join(root, name)
            info = os.lstat(path)
            seen[path] = (info.st_size, info.st_mode)
    return seen


def refused(capture, media, work, args, accepted, as_nobody=None):
    """Runs the capture and checks it refuses at once, naming `accepted`.
    `as_nobody`, if given, is (copy of the capture, media folder, folder it
    lives in) to run as the unprivileged user instead."""
    command = [capture, "--media", media, *args]
    watched = [work]
    if as_nobody is not None:
        copy, copy_media, area = as_nobody
        command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", copy, "--media", copy_media, *args]
        watched.append(area)
    before = [tree(folder) for folder in watched]
    result = subprocess.run(command, capture_output=True, text=True, check=False, cwd=work)
    lines = result.stderr.splitlines()
    shown = " ".join(args)
    check(result.returncode == 2, f"{shown}: status 2 (got {result.returncode})")
    check(len(lines) == 1 and lines[0].startswith("capture: ") and "Traceback" not in result.stderr,
          f"{shown}: one line: {result.stderr.strip()!r}")
    check(accepted in result.stderr, f"{shown}: says what is accepted ({accepted!r})")
    check(result.stdout == "", f"{shown}: refused before the demo started (stdout {result.stdout[:20]!r})")
    check([tree(folder) for folder in watched] == before, f"{shown}: nothing written")


def timeline(capture, media, work, *args):
    """A capture's own timeline, and its status; the capture writes only that."""
    path = os.path.join(work, "timeline.txt")
    result = subprocess.run([capture, "--media", media, "--timeline", path, *args], capture_output=True,
                            check=False, text=True)
    seen = timelines.read(path) if result.returncode == 0 else None
    if os.path.exists(path):
        os.remove(path)
    return seen, result


def accepted(capture, media, work, args, effect):
    """Runs the capture with options at the edges of what they take; it must
    finish, and `effect(timeline, frames folder)` say they took effect."""
    frames = os.path.join(work, "edges")
    seen, result = timeline(capture, media, work, "--frames", frames, "--at", "0", *args)
    shown = " ".join(args)
    check(result.returncode == 0, f"{shown}: taken (status {result.returncode}, {result.stderr.strip()[-200:]!r})")
    if result.returncode == 0:
        check(effect(seen, frames), f"{shown}: and in effect")
    shutil.rmtree(frames, ignore_errors=True)


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")


def main():
    capture, work, media = start(__doc__)
    os.chmod(work, 0o755)

    # A folder nobody but its owner may write to. Root writes anywhere, so as
    # root the cases that need it run as the unprivileged user "nobody", with
    # a copy of the capture and the folder in a place that user can reach
    # (the build tree may not be).
    if os.geteuid() == 0:
        area = tempfile.mkdtemp(prefix="capture-requests-")
        os.chmod(area, 0o755)
        copy = os.path.join(area, "capture")
        shutil.copy2(capture, copy)
        os.chmod(copy, 0o755)
        os.mkdir(os.path.join(area, "media"), 0o755)
        locked = os.path.join(area, "locked")
        as_nobody = (copy, os.path.join(area, "media"), area)
    else:
        area = None
        locked = os.path.join(work, "locked")
        as_nobody = None
    os.mkdir(locked)
    os.chmod(locked, 0o555)
    with open(os.path.join(work, "file"), "w", encoding="utf-8") as f:
        f.write("a file, not a folder\n")
    missing = os.path.join(work, "missing")
    in_a_file = os.path.join(work, "file")

    file_outputs = [("--video", "v.mp4"), ("--soundtrack", "s.wav"), ("--timeline", "t.txt"),
                    ("--contact-sheet", "c.png"), ("--flip-hashes", "f.txt"), ("--lossless", "l.mkv")]
    in_folder = "give a file in an existing folder that you can write to"
    for option, name in file_outputs:
        refused(capture, media, work, [option, os.path.join(missing, name)], in_folder)
        refused(capture, media, work, [option, os.path.join(locked, name)], in_folder, as_nobody)
        refused(capture, media, work, [option, os.path.join(in_a_file, name)], in_folder)
        refused(capture, media, work, [option, work], in_folder)
    as_folder = "give a folder that you can write to"
    refused(capture, media, work, ["--frames", os.path.join(locked, "frames")], as_folder, as_nobody)
    refused(capture, media, work, ["--frames", locked], as_folder, as_nobody)
    refused(capture, media, work, ["--frames", in_a_file], as_folder)
    refused(capture, media, work, ["--frames", os.path.join(in_a_file, "frames")], as_folder)
    # A good output beside a bad one: still nothing is written.
    refused(capture, media, work, ["--timeline", os.path.join(work, "t.txt"),
                                   "--video", os.path.join(missing, "v.mp4")], in_folder)
    refused(capture, media, work, ["--video", "same.mp4", "--soundtrack", "same.mp4"], "a name of its own")
    refused(capture, media, work, ["--timeline", "t.txt", "--media", missing], "give the folder")

    # --at: the scenes' spans as the capture itself reports them.
    bases = {scene.slot: scene.clock for scene in timeline(capture, media, work)[0].scenes}
    length_ms = 31500
    frames = os.path.join(work, "stills")
    readable = "seconds from the start (12.5) or SLOT:SECONDS into a scene (4:1.5)"
    plays = "0, 1, 2, 3, 4, 5 or 7"
    scene1 = (bases[2] - bases[1]) / 1000
    scene7 = (length_ms - bases[7]) / 1000
    at_cases = [
        ("abc", readable), ("", readable), ("1:2:3", readable), ("-1", readable), ("1e1", readable),
        ("0x10", readable), ("nan", readable), ("1.5:2", readable), (":2", readable), ("2:", readable),
        ("1:-1", readable), (" 2", readable),
        ("31.5", "from 0 to less than 31.5"), ("100", "from 0 to less than 31.5"),
        (f"1:{scene1:.3f}", f"from 0 to less than {scene1:g}"), ("1:99", f"from 0 to less than {scene1:g}"),
        (f"7:{scene7:.3f}", f"from 0 to less than {scene7:g}"),
        ("6:1.0", plays), ("6:0", plays), ("8:1", plays),
    ]
    for item, what in at_cases:
        refused(capture, media, work, ["--frames", frames, "--at", f"2.0,{item}"], what)

    for option, value, what in [
            ("--fps", "-5", "from 1 to 1000"), ("--fps", "0", "from 1 to 1000"), ("--fps", "1001", "from 1 to 1000"),
            ("--fps", "2.5", "from 1 to 1000"), ("--pass-ms", "-1", "from 0 to 1000"),
            ("--flip-ms", "1e3", "from 0 to 1000"), ("--flip-ms", "1000.001", "from 0 to 1000"),
            ("--png-level", "10", "from 0 to 9"), ("--scale", "0", "from 1 to 6"), ("--scale", "7", "from 1 to 6"),
            ("--scale", "2x", "from 1 to 6"), ("--size", "720p", "1080p or 2160p"),
            ("--size", "1080", "1080p or 2160p")]:
        refused(capture, media, work, [option, value, "--timeline", "t.txt"], what)
    for args, what in [
            (["--scale", "2", "--size", "1080p", "--timeline", "t.txt"], "give one of them"),
            (["--lossless", "archive.mp4"], "give a FILE.mkv"), (["--lossless", "archive"], "give a FILE.mkv"),
            (["--timeline", "t.txt", "--colour", "x"], "capture --help lists the options"),
            (["--timeline", "t.txt", "stray"], "every option begins with --"),
            (["--timeline"], "needs a value")]:
        refused(capture, media, work, args, what)

    # The last moment of a scene is taken, and lies in that scene.
    inside = [f"1:{scene1 - 0.001:.3f}", f"7:{scene7 - 0.001:.3f}", "12.0"]
    seen, result = timeline(capture, media, work, "--frames", frames, "--at", ",".join(inside))
    check(result.returncode == 0, f"--at {','.join(inside)}: taken ({result.stderr.strip()})")
    if result.returncode == 0:
        at = next((s.at_ms for s in seen.stills if s.item == inside[0]), -1.0)
        check(bases[1] <= at < bases[2], f"{inside[0]}: the still at {at} ms lies in scene 1")
        check(len(os.listdir(frames)) == len(inside), "a PNG for each of them")

    # The edges of what each option takes.
    accepted(capture, media, work, ["--fps", "1", "--png-level", "9", "--scale", "6"],
             lambda t, d: t.fps == 1 and t.frames == 32 and png_size(os.path.join(d, "at_0.000s.png")) == (3840, 2880))
    accepted(capture, media, work, ["--fps", "1000", "--png-level", "0", "--scale", "1"],
             lambda t, d: t.fps == 1000 and t.frames == 31500
             and png_size(os.path.join(d, "at_0.000s.png")) == (640, 480))
    accepted(capture, media, work, ["--pass-ms", "1000", "--flip-ms", "1000"],
             lambda t, d: t.pass_ms == 1000 and t.flip_ms == 1000 and t.passes < 100)
    # The two costs set apart: each line says its own, and the virtual clock
    # at the end adds up to them: the start-up's 500 ms wait with a pass cost
    # on it, the 1 ms wait and the pass cost of each pass of the main loop
    # (the timeline's passes), the flip cost on each flip.
    accepted(capture, media, work, ["--pass-ms", "2.5", "--flip-ms", "7.25"],
             lambda t, d: t.pass_ms == 2.5 and t.flip_ms == 7.25
             and abs(t.end_ms - (500 + t.pass_ms + t.passes * (1 + t.pass_ms) + t.flips * t.flip_ms)) < 1e-6)
    accepted(capture, media, work, ["--pass-ms", "0", "--flip-ms", "0", "--size", "2160p"],
             lambda t, d: t.pass_ms == 0 and t.flip_ms == 0 and t.passes > 15000
             and png_size(os.path.join(d, "at_0.000s.png")) == (3840, 2160))

    os.chmod(locked, 0o755)
    if area is not None:
        shutil.rmtree(area, ignore_errors=True)
    finish(work, "the work folder is")


if __name__ == "__main__":
    main()
