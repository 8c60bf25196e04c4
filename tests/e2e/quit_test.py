#!/usr/bin/python3
"""Quitting the real demo in a real X window (under Xvfb): closing the
window, holding Escape, and Ctrl-C (SIGINT) each end the run at once, with
exit status 0 and without the final tick line.

usage: quit_test.py DEMO_BINARY MEDIA_DIR
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

from Xlib import X
from Xlib.ext import xtest

from xserver import close_window, mapped_window, start_xvfb

DEMO, MEDIA = sys.argv[1], sys.argv[2]
# A generous bound that only catches a demo that does not quit at all.
HANG = 10.0


def demo_window(d, pid):
    """The top-level window the demo maps, once it is there."""
    deadline = time.time() + HANG
    while time.time() < deadline:
        window = mapped_window(d, pid)
        if window is not None:
            return window
        time.sleep(0.05)
    return None


def run_case(name, d, quit_action):
    out = tempfile.TemporaryFile()
    # A real X window, whatever driver the calling environment names.
    env = dict(os.environ, DISPLAY=d.get_display_name(), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    demo = subprocess.Popen([DEMO], cwd=MEDIA, env=env, stdout=out, stderr=subprocess.STDOUT)
    # Well into the intro: the mode set may replace the first window.
    time.sleep(1.5)
    window = demo_window(d, demo.pid)
    if window is None:
        demo.kill()
        return f"{name}: the demo's window never appeared"
    quit_action(d, window, demo)
    try:
        status = demo.wait(HANG)
    except subprocess.TimeoutExpired:
        demo.kill()
        return f"{name}: the demo did not quit"
    finally:
        release_escape(d)
    out.seek(0)
    lines = out.read().decode().splitlines()
    if status != 0:
        return f"{name}: exit status {status}, output {lines}"
    if lines != ["jee"]:
        return f"{name}: expected only the music line before the quit, got {lines}"
    print(f"quit_test: {name}: quit with status 0")
    return None


def close(d, window, demo):
    close_window(d, window)


def hold_escape(d, window, demo):
    window.set_input_focus(X.RevertToParent, X.CurrentTime)
    d.sync()
    xtest.fake_input(d, X.KeyPress, d.keysym_to_keycode(0xff1b))
    d.sync()


def release_escape(d):
    xtest.fake_input(d, X.KeyRelease, d.keysym_to_keycode(0xff1b))
    d.sync()


def interrupt(d, window, demo):
    demo.send_signal(signal.SIGINT)


def main():
    server, d = start_xvfb(640, 480, "quit_test")
    try:
        failures = [f for f in (run_case("window closed", d, close),
                                run_case("Escape held", d, hold_escape),
                                run_case("Ctrl-C", d, interrupt)) if f]
    finally:
        d.close()
        server.terminate()
        server.wait()
    for f in failures:
        print("quit_test:", f)
    print(f"{3 - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
