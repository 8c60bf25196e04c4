"""The bookkeeping the capture's check scripts share: each check prints one
line, ok or FAILED, and the script ends by saying whether all passed."""

import shutil
import sys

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
