#!/usr/bin/python3
"""How long a new user waits for the demo: clones this repository afresh,
runs ./play.sh in the clone on a private X server (Xvfb, no window manager,
sound to SDL's dummy driver), and prints the seconds from starting play.sh
to the demo's window and to its first frame on the screen, with the load
average before and after each run, and the processor time play.sh and all
it ran (the build) had used when the window appeared, which depends less on
what else the machine does. A benchmark, not a test: the figures
depend on the machine and on what else it does.

The packages of play.sh's set must be installed already (otherwise play.sh
installs them, and that is timed too).

usage: bench/bench_play.py [--rev REV] [--runs N] [--ccache as-is|cold|off] [--priority]
  --rev REV     what to clone (default: HEAD of this checkout)
  --runs N      fresh clones to time, one after the other (default 3)
  --ccache      as-is: the user's compiler cache as it is (when ccache is
                installed and the build uses it); cold: an empty cache for
                each run; off: no cache (CCACHE_DISABLE=1). Default as-is.
  --priority    on a machine that others keep busy, the nearest to an idle
                one: runs in a session of its own whose scheduling group
                (autogroup) gets nice -20 (root only)
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from xserver import mapped_window, root_image, start_xvfb  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LIMIT = 600.0


def load():
    with open("/proc/loadavg") as f:
        return " ".join(f.read().split()[:3])


def processor_seconds(pid):
    """The processor time of the process and of every child it has waited
    for: play.sh, the build it ran, and the demo it became."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return sum(int(t) for t in fields[11:15]) / os.sysconf("SC_CLK_TCK")


def one_run(d, rev, ccache, number):
    with tempfile.TemporaryDirectory(prefix="bench_play.") as tmp:
        clone = os.path.join(tmp, "lumova")
        started = time.monotonic()
        subprocess.run(["git", "clone", "--quiet", ROOT, clone], check=True)
        subprocess.run(["git", "-C", clone, "checkout", "--quiet", rev], check=True)
        cloned = time.monotonic() - started
        env = dict(os.environ, DISPLAY=d.get_display_name(), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
        if ccache == "cold":
            env["CCACHE_DIR"] = os.path.join(tmp, "ccache")
        elif ccache == "off":
            env["CCACHE_DISABLE"] = "1"
        before = load()
        log = open(os.path.join(tmp, "play.log"), "w+")
        t0 = time.monotonic()
        # play.sh becomes the launcher and then the demo (each by exec), so
        # the demo's window carries this process's id.
        play = subprocess.Popen(["./play.sh"], cwd=clone, env=env, stdout=log, stderr=subprocess.STDOUT)
        window_at = frame_at = processor = None
        try:
            while time.monotonic() - t0 < LIMIT and play.poll() is None:
                if window_at is None:
                    if mapped_window(d, play.pid) is not None:
                        window_at = time.monotonic() - t0
                        processor = processor_seconds(play.pid)
                elif root_image(d).any():
                    frame_at = time.monotonic() - t0
                    break
                time.sleep(0.02)
        finally:
            if play.poll() is None:
                play.send_signal(signal.SIGINT)
                try:
                    play.wait(10)
                except subprocess.TimeoutExpired:
                    play.kill()
                    play.wait()
        after = load()
        if frame_at is None:
            log.seek(0)
            sys.stderr.write(log.read())
            sys.exit(f"bench_play: run {number}: no frame (play.sh exited with {play.returncode})")
        print(f"run {number}: clone {cloned:.2f} s; ./play.sh to its window {window_at:.2f} s "
              f"({processor:.2f} s of processor time), to the first frame {frame_at:.2f} s; "
              f"load average {before} before, {after} after", flush=True)
        return window_at, frame_at


def main():
    parser = argparse.ArgumentParser(description="Seconds from a fresh clone's ./play.sh to the first window.")
    parser.add_argument("--rev", default="HEAD")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--ccache", choices=("as-is", "cold", "off"), default="as-is")
    parser.add_argument("--priority", action="store_true")
    args = parser.parse_args()
    if args.priority:
        # The kernel shares the processor between sessions first, so a nice
        # value counts only within a session: this one gets its own.
        if os.getsid(0) != os.getpid():
            os.execvp("setsid", ["setsid", "--wait", sys.executable] + sys.argv)
        with open("/proc/self/autogroup", "w") as f:
            f.write("-20")
    rev = subprocess.run(["git", "-C", ROOT, "rev-parse", "--short", args.rev], check=True,
                         capture_output=True, text=True).stdout.strip()
    print(f"bench_play: {rev}, {args.runs} fresh clones, ccache {args.ccache}, {os.cpu_count()} cores"
          f"{', with priority' if args.priority else ''}", flush=True)
    server, d = start_xvfb(1024, 768, "bench_play")
    try:
        results = [one_run(d, rev, args.ccache, n + 1) for n in range(args.runs)]
    finally:
        d.close()
        server.terminate()
        server.wait()
    windows = sorted(r[0] for r in results)
    print(f"bench_play: to the window {windows[0]:.2f} to {windows[-1]:.2f} s "
          f"(median {windows[len(windows) // 2]:.2f} s)")


if __name__ == "__main__":
    main()
