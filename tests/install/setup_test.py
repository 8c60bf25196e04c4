#!/usr/bin/python3
"""tools/setup.sh and the package manager, without touching the machine's:

- another program holds the package manager's lock: setup.sh says so in one
  line (who holds which file) and waits; once the lock is free it goes on
  and installs what is missing;
- the lock is never freed: setup.sh gives up after its bounded wait, says
  so, and installs nothing;
- a package installed only for another architecture counts as missing; one
  of the machine's own architecture or of "all" counts as installed.

setup.sh watches lock files of the test's own (LUMOVA_SETUP_LOCKS), and
finds stand-ins for dpkg-query, apt-get and sudo first on its PATH: the
stand-in dpkg-query reports every package installed except the ones the
case names, and the stand-in apt-get writes down when it was called and
with what.

usage: setup_test.py SOURCE_DIR
"""
import fcntl
import os
import subprocess
import sys
import tempfile
import time

SOURCE = sys.argv[1]
SETUP = os.path.join(SOURCE, "tools", "setup.sh")
ARCH = subprocess.run(["dpkg", "--print-architecture"], capture_output=True, text=True, check=True).stdout.strip()
HANG = 20.0

FAKE_DPKG_QUERY = """#!/bin/sh
# dpkg-query -W -f=FORMAT PACKAGE...: every package installed for this
# machine's architecture, except those named in FAKE_ABSENT (not listed) and
# FAKE_FOREIGN (installed for another architecture). As the real one does,
# it names on standard error each package it has never heard of, and then
# exits 1: a fresh machine gives just that.
shift 2
status=0
for p in "$@"; do
    case " $FAKE_ABSENT " in *" $p "*) echo "dpkg-query: no packages found matching $p" >&2; status=1; continue ;; esac
    case " $FAKE_FOREIGN " in *" $p "*) echo "$p otherarch installed"; continue ;; esac
    case $p in python3-xlib|fonts-dejavu-core) echo "$p all installed" ;; *) echo "$p $FAKE_ARCH installed" ;; esac
done
exit $status
"""
FAKE_APT_GET = """#!/bin/sh
echo "$(date +%s.%N) $*" >>"$FAKE_APT_LOG"
"""
FAKE_SUDO = """#!/bin/sh
exec "$@"
"""


class Setup:
    def __init__(self, folder):
        self.folder = folder
        self.bin = os.path.join(folder, "bin")
        os.makedirs(self.bin)
        for name, text in (("dpkg-query", FAKE_DPKG_QUERY), ("apt-get", FAKE_APT_GET), ("sudo", FAKE_SUDO)):
            path = os.path.join(self.bin, name)
            with open(path, "w") as f:
                f.write(text)
            os.chmod(path, 0o755)
        self.locks = [os.path.join(folder, "lock-frontend"), os.path.join(folder, "lists-lock")]
        for lock in self.locks:
            open(lock, "w").close()
        self.apt_log = os.path.join(folder, "apt.log")

    def start(self, absent="", foreign="", wait=30):
        env = dict(os.environ, PATH=self.bin + ":" + os.environ["PATH"], FAKE_ABSENT=absent, FAKE_FOREIGN=foreign,
                   FAKE_ARCH=ARCH, FAKE_APT_LOG=self.apt_log, LUMOVA_SETUP_LOCKS=" ".join(self.locks),
                   LUMOVA_SETUP_LOCK_WAIT=str(wait))
        return subprocess.Popen(["bash", SETUP, "install", "play"], env=env, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True)

    def apt_calls(self):
        """(time, arguments) of each call of the stand-in apt-get."""
        if not os.path.exists(self.apt_log):
            return []
        with open(self.apt_log) as f:
            return [(float(line.split(" ", 1)[0]), line.split(" ", 1)[1].strip()) for line in f]


def hold(path):
    """Takes the lock the way dpkg and apt do (fcntl), and returns the file
    that holds it until closed."""
    f = open(path, "r+")
    fcntl.lockf(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
    return f


def waits_for_a_held_lock(folder):
    failures = []
    setup = Setup(folder)
    held = hold(setup.locks[1])
    run = setup.start(absent="python3-xlib")
    # Until the stand-in apt-get is called or long enough to be sure it waits.
    deadline = time.time() + 3.0
    while time.time() < deadline and not setup.apt_calls() and run.poll() is None:
        time.sleep(0.1)
    if setup.apt_calls():
        failures.append(f"apt-get ran while the lock was held: {setup.apt_calls()}")
    if run.poll() is not None:
        failures.append(f"setup.sh ended while the lock was held, with status {run.returncode}: {run.stderr.read()}")
        return failures
    freed = time.time()
    held.close()
    try:
        out, err = run.communicate(timeout=HANG)
    except subprocess.TimeoutExpired:
        run.kill()
        return failures + ["setup.sh did not go on once the lock was free"]
    print("setup_test: a held lock:", err.strip())
    if run.returncode != 0:
        failures.append(f"setup.sh exited with status {run.returncode}: {err}")
    lines = err.splitlines()
    if len(lines) != 1:
        failures.append(f"setup.sh wrote {len(lines)} lines on standard error, not one: {lines}")
    want = f"python3 (process {os.getpid()}) holds {setup.locks[1]}"
    if "waiting" not in err or want not in err:
        failures.append(f"the line does not say that it waits, and for what ({want}): {err!r}")
    calls = setup.apt_calls()
    if (len(calls) != 2 or "update" not in calls[0][1].split() or "install" not in calls[1][1].split()
            or calls[1][1].split()[-1] != "python3-xlib" or calls[1][1].count("python3") != 1):
        failures.append(f"apt-get was not called to update, then to install python3-xlib alone: {calls}")
    if any(at < freed for at, _ in calls):
        failures.append(f"apt-get ran before the lock was freed at {freed:.3f}: {calls}")
    if not all("DPkg::Lock::Timeout=30" in args for _, args in calls):
        failures.append(f"apt-get was not told to wait for dpkg's lock as long: {calls}")
    if "installing python3-xlib" not in out:
        failures.append(f"setup.sh did not say what it installs: {out!r}")
    return failures


def gives_up_after_its_wait(folder):
    failures = []
    setup = Setup(folder)
    held = hold(setup.locks[0])
    started = time.time()
    run = setup.start(absent="python3-xlib", wait=2)
    try:
        out, err = run.communicate(timeout=HANG)
    except subprocess.TimeoutExpired:
        run.kill()
        return ["setup.sh kept waiting past its bound"]
    finally:
        held.close()
    took = time.time() - started
    print(f"setup_test: a lock never freed: {err.strip()!r} after {took:.1f} s")
    if run.returncode != 1:
        failures.append(f"setup.sh exited with status {run.returncode}, not 1")
    if took < 2:
        failures.append(f"setup.sh gave up after {took:.1f} s, before its 2 s")
    if setup.apt_calls():
        failures.append(f"apt-get ran while the lock was held: {setup.apt_calls()}")
    lines = err.splitlines()
    if len(lines) != 2 or "waiting" not in lines[0] or "still busy after 2 s" not in lines[1]:
        failures.append(f"not the waiting line and the giving-up line: {lines}")
    return failures


def counts_only_its_own_architecture(folder):
    failures = []
    setup = Setup(folder)
    run = setup.start(foreign="libsdl-mixer1.2-dev")
    out, err = run.communicate(timeout=HANG)
    calls = [args for _, args in setup.apt_calls()]
    print(f"setup_test: another architecture's package: apt-get {calls}")
    if run.returncode != 0:
        failures.append(f"setup.sh exited with status {run.returncode}: {err}")
    if len(calls) != 2 or calls[1].split()[-1] != "libsdl-mixer1.2-dev" or calls[1].count("-dev") != 1:
        failures.append(f"apt-get was not asked for libsdl-mixer1.2-dev alone: {calls}")

    # Every package there for this architecture or for all: nothing to do.
    os.remove(setup.apt_log)
    run = setup.start()
    out, err = run.communicate(timeout=HANG)
    if run.returncode != 0 or setup.apt_calls() or out or err:
        failures.append(f"with everything installed setup.sh did something: status {run.returncode}, "
                        f"apt-get {setup.apt_calls()}, {out!r} {err!r}")
    return failures


def main():
    failures = []
    for case in (waits_for_a_held_lock, gives_up_after_its_wait, counts_only_its_own_architecture):
        with tempfile.TemporaryDirectory() as folder:
            failures += [f"{case.__name__}: {f}" for f in case(folder)]
    for f in failures:
        print("setup_test:", f)
    print("setup_test:", "setup.sh waits for the package manager and counts only its own architecture"
          if not failures else "failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
