#!/usr/bin/python3
"""How long a capture takes: wall-clock and processor time, with the load.

usage: bench_capture.py CAPTURE MEDIA [--runs N] [-- CAPTURE-OPTIONS...]

Runs the capture N times (default 3) into a scratch folder, by default as an
ordinary 60 fps 640x480 video (--video out.mp4), and prints for each run the
wall-clock time, the processor time of the capture and everything it started
(ffmpeg), and the load average before it; then the best and the median wall
time. The machine may be shared: read the times beside the load. The goal
for the ordinary video is a quarter of the demo's 31.5 s, about 8 s, on two
cores. This measures; it does not judge.
"""

import os
import resource
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    args = sys.argv[1:]
    extra = []
    if "--" in args:
        extra = args[args.index("--") + 1:]
        args = args[: args.index("--")]
    runs = 3
    if len(args) >= 4 and args[2] == "--runs":
        runs = int(args[3])
        args = args[:2] + args[4:]
    if len(args) != 2 or runs < 1:
        sys.exit(__doc__)
    capture, media = args
    work = tempfile.mkdtemp(prefix="bench-capture-")
    outputs = extra or ["--video", os.path.join(work, "out.mp4")]
    command = [capture, "--media", media, *outputs]
    print("capture " + " ".join(outputs[:1] + [os.path.basename(o) if o.startswith(work) else o
                                              for o in outputs[1:]]))
    print(f"{os.cpu_count()} processors")
    walls = []
    try:
        for run in range(1, runs + 1):
            load = os.getloadavg()
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            start = time.monotonic()
            result = subprocess.run(command, cwd=work, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                    text=True, check=False)
            wall = time.monotonic() - start
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            if result.returncode != 0:
                sys.exit(f"the capture failed (status {result.returncode}): {result.stderr.strip()}")
            cpu = (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)
            walls.append(wall)
            print(f"run {run}: {wall:6.2f} s wall, {cpu:6.2f} s processor "
                  f"({cpu / wall:.2f} cores busy); load average before: "
                  f"{load[0]:.2f} {load[1]:.2f} {load[2]:.2f}", flush=True)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    print(f"best {min(walls):.2f} s, median {statistics.median(walls):.2f} s wall "
          f"(the demo lasts 31.5 s; a quarter of it is 7.9 s)")


if __name__ == "__main__":
    main()
