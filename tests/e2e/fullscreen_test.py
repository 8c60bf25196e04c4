#!/usr/bin/python3
"""Full screen on an X server with no window manager (Xvfb, 1280x1024): the
demo started the way a user starts it (through its launcher, as play.sh and
an installed system do) fills the screen, and what the screen shows is the
demo's frame enlarged twice over, pixel for pixel. The intro's first second
is the moment compared: the logo whole and centred on black, before its
dissolve begins. The enlargement is nearest-pixel by default, so that every
screen pixel has one frame pixel to equal.

usage: fullscreen_test.py MEDIA_DIR COMMAND...
COMMAND is run in MEDIA_DIR and must become the demo's process (by exec), as
the launcher does; MEDIA_DIR also gives the logo the frame is drawn from.
"""
import os
import signal
import subprocess
import sys
import time

import numpy as np
from PIL import Image
from Xlib import error

from xserver import HeldUntilFullScreen, close_window, mapped_window, root_image, start_xvfb

MEDIA, COMMAND = sys.argv[1], sys.argv[2:]
WIDTH, HEIGHT = 1280, 1024
HANG = 10.0


def expected_screen():
    """The intro's first second, 640x480, enlarged twice into the middle of
    the screen (a 1280x960 band, black above and below)."""
    logo = np.asarray(Image.open(os.path.join(MEDIA, "lumovalogo.gif")).convert("RGB"))
    frame = np.zeros((480, 640, 3), np.uint8)
    h, w = logo.shape[:2]
    x, y = (640 - w) // 2, (480 - h) // 2
    frame[y:y + h, x:x + w] = logo
    screen = np.zeros((HEIGHT, WIDTH, 3), np.uint8)
    top = (HEIGHT - 960) // 2
    screen[top:top + 960] = frame.repeat(2, 0).repeat(2, 1)
    return screen


def geometry(window):
    """x, y, width and height of the window, or None once it has gone."""
    try:
        g = window.get_geometry()
        return g.x, g.y, g.width, g.height
    except error.XError:
        return None


def helper_running(pid):
    for entry in os.listdir("/proc"):
        try:
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                args = f.read().split(b"\0")
        except OSError:
            continue
        if any(a.endswith(b"fullscreen.py") for a in args) and str(pid).encode() in args:
            return True
    return False


def check(d):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LUMOVA_", "SDL12COMPAT_"))}
    env.update(DISPLAY=d.get_display_name(), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    demo = subprocess.Popen(COMMAND, cwd=MEDIA, env=env, stdout=subprocess.DEVNULL)
    try:
        # The window fills the screen, and the first frame is up. The demo
        # waits, stopped, until the helper has given its window the screen,
        # and is stopped again while the screen is read.
        deadline = time.time() + HANG
        window, shot, hold = None, None, HeldUntilFullScreen(demo)
        while time.time() < deadline:
            window = mapped_window(d, demo.pid)
            full = window is not None and geometry(window) == (0, 0, WIDTH, HEIGHT)
            hold.look(d, window, full)
            if full:
                demo.send_signal(signal.SIGSTOP)
                time.sleep(0.2)
                d.sync()
                shot = root_image(d)
                demo.send_signal(signal.SIGCONT)
                if shot.any():
                    break
            time.sleep(0.02)
        hold.release()
        if window is None:
            return "the demo's window never appeared"
        g = geometry(window)
        if g != (0, 0, WIDTH, HEIGHT):
            return f"the window is at {g} (x, y, width, height), not the whole {WIDTH}x{HEIGHT} screen"
        if shot is None or not shot.any():
            return "nothing was drawn"
        wrong = np.any(shot != expected_screen(), axis=2)
        if wrong.any():
            ys, xs = np.nonzero(wrong)
            black = (wrong & ~shot.any(axis=2)).sum()
            Image.fromarray(shot).save("fullscreen_test_shot.png")
            return (f"{wrong.sum()} of {WIDTH * HEIGHT} screen pixels differ from the enlarged frame ({black} of "
                    f"them black, as the dissolve leaves them), within x {xs.min()}..{xs.max()}, "
                    f"y {ys.min()}..{ys.max()} (fullscreen_test_shot.png)")

        # Closing the window ends the demo, and the helper with it.
        close_window(d, window)
        if demo.wait(HANG) != 0:
            return f"the demo exited with status {demo.returncode}"
        deadline = time.time() + HANG
        while helper_running(demo.pid):
            if time.time() > deadline:
                return "the helper outlived the demo"
            time.sleep(0.1)
        return None
    finally:
        if demo.poll() is None:
            demo.kill()
            demo.wait()


def main():
    server, d = start_xvfb(WIDTH, HEIGHT, "fullscreen_test")
    try:
        failure = check(d)
    finally:
        d.close()
        server.terminate()
        server.wait()
    if failure:
        print("fullscreen_test:", failure)
        return 1
    print("fullscreen_test: the window fills the screen and shows the frame enlarged twice over")
    return 0


if __name__ == "__main__":
    sys.exit(main())
