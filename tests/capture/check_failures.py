#!/usr/bin/python3
"""Checks that a capture whose writing fails never passes for a success, and
that it waits for its slowest writer.

usage: check_failures.py CAPTURE WORKDIR MEDIA

A full file system: each output in turn (the frames, the timeline, the flip
hashes, the soundtrack, the contact sheet, the video, the lossless copy) is
asked for in a small tmpfs that is full, or nearly (the frames find room for
a few PNGs first); once more the scratch folder (TMPDIR) is the full one.
Each time the capture must:

- exit with status 1;
- say so in one line on standard error that names the file and the reason
  ("No space left on device");
- leave no partial output: the tmpfs holds what it held before, the scratch
  folder is gone.

The tmpfs is mounted in a mount namespace of the check's own (unshare; as a
user other than root, in a user namespace too), so nothing stays mounted.

A slow writer: with CAPTURE_TEST_WRITE_DELAY_MS, the capture's test seam,
every PNG writer waits before it writes, so that the last ones are still at
work when the demo has ended. The capture must wait for them: it ends with
status 0 and every frame, the same bytes as a capture without the delay.
"""

import os
import shutil
import subprocess

from checks import check, finish, start

FULL = "No space left on device"
# Written into the tmpfs before the capture: what must stay as it was.
FILLER = "filler"
# The frames every case here captures: one a second, quick.
FPS = ["--fps", "1"]


def namespace_prefix():
    """How this check gets a mount namespace of its own: as root, unshare
    --mount; otherwise inside a user namespace where it is root."""
    if os.geteuid() == 0:
        return ["unshare", "--mount"]
    return ["unshare", "--user", "--map-root-user", "--mount"]


# Run in the namespace: mounts the tmpfs at $1 of $2 KiB, fills it but for
# $3 KiB, runs the rest of the arguments, and writes its status, what the
# tmpfs then holds and the filler's size before and after into $1.status,
# $1.left and $1.filler (outside the tmpfs).
IN_FULL_TMPFS = r"""
set -e
area=$1 size=$2 room=$3
shift 3
mount -t tmpfs -o size=${size}k tmpfs "$area"
if [ "$room" -eq 0 ]; then
    cat /dev/zero > "$area/filler" 2>/dev/null || true
else
    head -c $(( (size - room) * 1024 )) /dev/zero > "$area/filler"
fi
before=$(wc -c < "$area/filler")
set +e
"$@"
echo $? > "$area.status"
(cd "$area" && find . -mindepth 1 | sort) > "$area.left"
echo "$before $(wc -c < "$area/filler")" > "$area.filler"
"""


def in_full_tmpfs(work, name, room_kib, args, scratch_full=False):
    """Runs the capture with its outputs in a full tmpfs; its status, its
    standard error, what the tmpfs held after, the scratch folder's
    leftovers and whether the filler stayed as it was."""
    area = os.path.join(work, name)
    scratch = os.path.join(work, name + "-tmp")
    os.makedirs(area)
    os.makedirs(scratch)
    env = dict(os.environ, TMPDIR=area if scratch_full else scratch)
    command = namespace_prefix() + ["sh", "-c", IN_FULL_TMPFS, "sh", area, "1024", str(room_kib), *args]
    result = subprocess.run(command, capture_output=True, text=True, check=False, cwd=area, env=env)
    if not os.path.exists(area + ".status"):
        return None, result.stderr, [], [], False
    with open(area + ".status", encoding="utf-8") as f:
        status = int(f.read())
    with open(area + ".left", encoding="utf-8") as f:
        left = [line.strip()[2:] for line in f if line.strip()]
    with open(area + ".filler", encoding="utf-8") as f:
        before, after = f.read().split()
        filler_kept = before == after
    return status, result.stderr, left, sorted(os.listdir(scratch)), filler_kept


def full_case(capture, media, work, name, output, room_kib, file_named, scratch_full=False):
    """One output asked for in a full tmpfs (or with the scratch folder
    there): status 1, one line naming `file_named` and the reason, nothing
    left."""
    area = os.path.join(work, name)
    args = [capture, "--media", media, *FPS, output, os.path.join(area, file_named)]
    if output == "--video" and scratch_full:
        args = [capture, "--media", media, *FPS, output, os.path.join(work, name + "-video.mp4")]
    status, errors, left, scratch_left, filler_kept = in_full_tmpfs(work, name, room_kib, args, scratch_full)
    if status is None:
        check(False, f"{name}: the tmpfs could be mounted ({errors.strip()})")
        return
    lines = errors.splitlines()
    check(status == 1, f"{name}: status 1 (got {status})")
    check(len(lines) == 1 and lines[0].startswith("capture: "), f"{name}: one line: {errors.strip()!r}")
    named = file_named if scratch_full else os.path.join(area, file_named)
    check(named in errors and FULL in errors, f"{name}: the line names {named} and the reason")
    check(left == [FILLER] and filler_kept, f"{name}: nothing left in the full file system but the filler ({left})")
    check(scratch_left == [], f"{name}: the scratch folder is gone ({scratch_left})")
    if scratch_full:
        check(not os.path.exists(os.path.join(work, name + "-video.mp4")), f"{name}: no video was made")


def frames_of(folder):
    """Every file in the folder, with its bytes."""
    found = {}
    for entry in sorted(os.listdir(folder)):
        with open(os.path.join(folder, entry), "rb") as f:
            found[entry] = f.read()
    return found


def slow_writer_case(capture, media, work):
    """Every PNG writer late: the capture still ends with all of them."""
    plain, slow = os.path.join(work, "frames-plain"), os.path.join(work, "frames-slow")
    runs = []
    for folder, delay in ((plain, None), (slow, "250")):
        env = dict(os.environ)
        env.pop("CAPTURE_TEST_WRITE_DELAY_MS", None)
        if delay:
            env["CAPTURE_TEST_WRITE_DELAY_MS"] = delay
        runs.append(subprocess.run([capture, "--media", media, *FPS, "--frames", folder], capture_output=True,
                                   text=True, check=False, env=env))
    for run, what in zip(runs, ("without the delay", "with every writer late")):
        check(run.returncode == 0, f"a capture {what}: status 0 (got {run.returncode}, {run.stderr.strip()!r})")
    if any(run.returncode != 0 for run in runs):
        return
    expected, got = frames_of(plain), frames_of(slow)
    check(len(expected) == 32, f"32 frames at 1 fps without the delay (got {len(expected)})")
    check(sorted(got) == sorted(expected), f"every frame with the writers late ({len(got)} of {len(expected)})")
    check(got == expected, "each frame the same bytes with the writers late")


def main():
    capture, work, media = (os.path.abspath(path) for path in start(__doc__))
    if shutil.which("unshare") is None:
        check(False, "unshare (util-linux) is there, for a tmpfs of the check's own")
        finish(work, "the work folder is")
        return
    # The frames: room for a few PNGs, then the pool's writer finds no more.
    full_case(capture, media, work, "frames", "--frames", 160, "frames")
    for output, file in (("--timeline", "timeline.txt"), ("--flip-hashes", "flips.txt"),
                         ("--soundtrack", "sound.wav"), ("--contact-sheet", "sheet.png"),
                         ("--video", "demo.mp4"), ("--lossless", "demo.mkv")):
        full_case(capture, media, work, output[2:], output, 0, file)
    # The scratch folder full: the video's encoder has nowhere to write.
    full_case(capture, media, work, "scratch", "--video", 0, "video.mp4", scratch_full=True)
    slow_writer_case(capture, media, work)
    finish(work, "the work folder is")


if __name__ == "__main__":
    main()
