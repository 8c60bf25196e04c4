"""The bookkeeping the check scripts share: each check prints one line, ok
or FAILED, and the script ends by saying whether all passed. The capture's
scripts also share their start and the way they run the capture."""

import os
import shutil
import subprocess
import sys

# The timeline's reader and the demo's facts live with what writes them.
sys.path.insert(1, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "playback"))

failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what, flush=True)
    if not ok:
        failures.append(what)


def finish(work, kept):
    """Exits 1 after a failed check, leaving WORK for a look (KEPT says what
    it holds); otherwise removes WORK and exits normally."""
    if failures:
        print(f"{len(failures)} checks failed; {kept} left in {work}")
        sys.exit(1)
    shutil.rmtree(work, ignore_errors=True)
    print("all checks passed")


def start(usage):
    """CAPTURE WORKDIR MEDIA from the command line, with WORKDIR made afresh;
    the usage text and an exit when they are not all there."""
    if len(sys.argv) != 4:
        sys.exit(usage)
    capture, work, media = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    return capture, work, media


def run_capture(capture, media, *args):
    """Runs a capture that must succeed; passes its standard error on and
    returns its standard output (the demo's own lines)."""
    result = subprocess.run([capture, "--media", media, *args], capture_output=True, text=True, check=False)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        sys.exit(f"capture {' '.join(args)} failed with status {result.returncode}")
    return result.stdout
