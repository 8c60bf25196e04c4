#!/usr/bin/python3
"""How the desktop shows the 640x480 frame: a screenshot of the real demo,
held on one frame, against that frame as the demo draws it.

On an X server (Xvfb) with no window manager, unless a case says otherwise,
each case starts the demo, waits for its first frame on the screen, and
stops the process (SIGSTOP), so that the screen holds that frame while it is
read. The frame is the intro's first second, the logo whole on black, as the
capture tool draws it (capture --frames DIR --at 0:0.5).

Crisp (nearest-neighbour) scaling is judged pixel by pixel: every screen
pixel in the frame's area must be a copy of one of the source pixels next
to (within one pixel of) the one nearest-neighbour scaling maps it to, and
every pixel outside that area, the bars, must be black. Smooth scaling must
fail that test for many of the logo's pixels.

The cases: the launcher's default (crisp, full screen) at 1920x1080 and
1366x768; --integer-scale (2x, 1280x960, bars all round); --window (a window
smaller than the screen, 2x); --smooth; and the demo program started by
hand in its media folder, with no launcher and no options (full screen under
a window manager, openbox, since without one only the launcher's helper
gives a full-screen window the screen).

usage: scaling_test.py CAPTURE LAUNCHER DEMO MEDIA [SHOTS_DIR]
CAPTURE is the capture tool, LAUNCHER the installed lumova, DEMO the demo
program, MEDIA its media folder; SHOTS_DIR, if given, receives each case's
screenshot as CASE.png, for a person to look at.
"""
import os
import signal
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from Xlib import X, error

from xserver import HeldUntilFullScreen, root_image, start_xvfb

CAPTURE, LAUNCHER, DEMO, MEDIA = (os.path.abspath(a) for a in sys.argv[1:5])
SHOTS = sys.argv[5] if len(sys.argv) > 5 else None
# A bound that only catches a demo that never shows a frame; a loaded
# machine can take many seconds to start one.
HANG = 40.0


def source_frame():
    with tempfile.TemporaryDirectory() as folder:
        made = subprocess.run([CAPTURE, "--frames", folder, "--at", "0:0.5"], stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, text=True,
                              env=dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy"))
        if made.returncode != 0:
            sys.exit(f"scaling_test: the capture failed: {made.stderr}")
        frame = np.asarray(Image.open(os.path.join(folder, "scene0_at_0.500s.png")).convert("RGB"))
    if frame.shape != (480, 640, 3) or not frame.any():
        sys.exit(f"scaling_test: the capture gave no frame to compare with ({frame.shape})")
    return frame


def not_copies(area, frame):
    """Which pixels of the screen's area (rows, columns, RGB) are not a copy
    of a frame pixel within one pixel of where nearest-neighbour scaling
    takes them."""
    h, w = area.shape[:2]
    # The frame pixel whose square holds the screen pixel's centre.
    rows = np.minimum((np.arange(h) + 0.5) * 480 / h, 479).astype(int)
    cols = np.minimum((np.arange(w) + 0.5) * 640 / w, 639).astype(int)
    copy = np.zeros((h, w), bool)
    for dy in (-1, 0, 1):
        for dx in (-1, 0, 1):
            near = frame[np.clip(rows + dy, 0, 479)][:, np.clip(cols + dx, 0, 639)]
            copy |= np.all(area == near, axis=2)
    return ~copy


def demo_window(d, pid):
    """The demo's mapped window (by its _NET_WM_PID), a child of the root or,
    under a window manager, of the frame it puts around it; or None."""
    pid_atom = d.intern_atom("_NET_WM_PID")
    try:
        tops = d.screen().root.query_tree().children
    except error.XError:
        return None
    for top in tops:
        try:
            for window in [top] + list(top.query_tree().children):
                prop = window.get_full_property(pid_atom, X.AnyPropertyType)
                if prop is not None and prop.value[0] == pid and window.get_attributes().map_state == X.IsViewable:
                    return window
        except error.XError:
            pass  # gone meanwhile: the mode set replaces the first window
    return None


def outer_geometry(d, window):
    """x, y, width and height of the window on the screen, or None."""
    try:
        g = window.get_geometry()
        at = window.translate_coords(d.screen().root, 0, 0)
        return -at.x, -at.y, g.width, g.height
    except error.XError:
        return None


def hold_first_frame(d, command, cwd, env, full_screen):
    """Starts the demo and stops it once its first frame is on the screen:
    the window (filling the screen, when full screen is asked for) and
    anything lit in the screen's middle, where the logo is. Returns the
    process, stopped, its window's geometry and the screen, or a failure."""
    demo = subprocess.Popen(command, cwd=cwd, env=env, stdout=subprocess.DEVNULL)
    size = d.screen().root.get_geometry()
    deadline = time.time() + HANG
    g, lit, hold = None, False, HeldUntilFullScreen(demo)
    while time.time() < deadline and demo.poll() is None:
        window = demo_window(d, demo.pid)
        g = outer_geometry(d, window) if window is not None else None
        ready = g is not None and (not full_screen or g == (0, 0, size.width, size.height))
        hold.look(d, window, ready)
        if ready:
            middle = d.screen().root.get_image(size.width // 2 - 16, size.height // 2 - 16, 32, 32,
                                               X.ZPixmap, 0xffffffff).data
            lit = any(middle)
            if lit:
                demo.send_signal(signal.SIGSTOP)
                # Whatever the server had from it before the stop is drawn.
                time.sleep(0.2)
                d.sync()
                return demo, outer_geometry(d, window), root_image(d)
        time.sleep(0.01)
    hold.release()
    demo.kill()
    demo.wait()
    return None, None, (f"no frame within {HANG} s (exit status {demo.returncode}; the window last at {g}, "
                        f"{'lit' if lit else 'nothing lit'} in the middle)")


def check_case(d, frame, case):
    name, options, by_hand, want_area, kind = case
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LUMOVA_", "SDL12COMPAT_"))}
    env.update(DISPLAY=d.get_display_name(), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    if by_hand:
        command, cwd = [DEMO], MEDIA
    else:
        command, cwd = [LAUNCHER] + options, tempfile.gettempdir()
    size = d.screen().root.get_geometry()
    screen_size = (size.width, size.height)
    demo, geometry, shot = hold_first_frame(d, command, cwd, env, full_screen="--window" not in options)
    if demo is None:
        return [f"{name}: {shot}"]
    try:
        failures = []
        if SHOTS:
            Image.fromarray(shot).save(os.path.join(SHOTS, f"{name}.png"))
        if "--window" in options:
            # The frame fills the window, which is smaller than the screen.
            x, y, w, h = geometry
            if w >= screen_size[0] or h >= screen_size[1]:
                failures.append(f"{name}: the window is {w}x{h}, not smaller than the {screen_size[0]}x"
                                f"{screen_size[1]} screen")
            if (w, h) != want_area[2:]:
                failures.append(f"{name}: the window is {w}x{h}, not {want_area[2]}x{want_area[3]}")
            want_area = (x, y, w, h)
        elif geometry != (0, 0) + screen_size:
            failures.append(f"{name}: the window is at {geometry} (x, y, width, height), not the whole screen")
        x, y, w, h = want_area
        area = shot[y:y + h, x:x + w]
        bars = shot.copy()
        bars[y:y + h, x:x + w] = 0
        if bars.any():
            ys, xs = np.nonzero(bars.any(axis=2))
            failures.append(f"{name}: {len(ys)} pixels outside the frame's area {w}x{h}+{x}+{y} are not black, "
                            f"within x {xs.min()}..{xs.max()}, y {ys.min()}..{ys.max()}")
        wrong = not_copies(area, frame)
        lit = area.any(axis=2)
        # The frame scaled by nearest neighbour: as many pixels lit as there.
        rows = ((np.arange(h) + 0.5) * 480 / h).astype(int)
        cols = ((np.arange(w) + 0.5) * 640 / w).astype(int)
        want_lit = frame[rows][:, cols].any(axis=2).sum()
        if abs(int(lit.sum()) - int(want_lit)) > want_lit // 50:
            failures.append(f"{name}: {lit.sum()} pixels lit in the frame's area, not about {want_lit}")
        if kind == "crisp" and wrong.any():
            ys, xs = np.nonzero(wrong)
            failures.append(f"{name}: {wrong.sum()} of the {w}x{h} pixels in the frame's area ({lit.sum()} lit) "
                            f"are not copies of a frame pixel next to where nearest-neighbour scaling takes "
                            f"them ({(wrong & ~lit).sum()} of them black, as the dissolve leaves them), "
                            f"within x {x + xs.min()}..{x + xs.max()}, y {y + ys.min()}..{y + ys.max()}")
        if kind == "whole" and not failures:
            scale = w // 640
            if not np.array_equal(area, frame.repeat(scale, 0).repeat(scale, 1)):
                failures.append(f"{name}: the area is not the frame enlarged {scale} times, pixel for pixel")
        if kind == "smooth" and (wrong & lit).sum() < lit.sum() // 5:
            failures.append(f"{name}: only {(wrong & lit).sum()} of {lit.sum()} lit pixels are blends; "
                            f"smooth scaling should blend the logo's edges")
        print(f"scaling_test: {name}: window {geometry}, frame's area {w}x{h}+{x}+{y}, "
              f"{(~wrong & lit).sum()} of {lit.sum()} lit pixels copies of a frame pixel next to "
              f"nearest-neighbour's", flush=True)
        return failures
    finally:
        demo.kill()
        demo.wait()


# name, launcher options, started by hand, the frame's area (x, y, width,
# height; for a window, its size), what the area must be.
CASES = {
    (1920, 1080, False): [
        ("default-1920x1080", [], False, (240, 0, 1440, 1080), "crisp"),
        ("integer-scale-1920x1080", ["--integer-scale"], False, (320, 60, 1280, 960), "whole"),
        ("window-1920x1080", ["--window"], False, (None, None, 1280, 960), "whole"),
        ("smooth-1920x1080", ["--smooth"], False, (240, 0, 1440, 1080), "smooth"),
    ],
    (1366, 768, False): [
        ("default-1366x768", [], False, (171, 0, 1024, 768), "crisp"),
    ],
    (1920, 1080, True): [
        ("by-hand-under-a-window-manager-1920x1080", [], True, (240, 0, 1440, 1080), "crisp"),
    ],
}


def main():
    frame = source_frame()
    failures = []
    for (width, height, with_wm), cases in CASES.items():
        server, d = start_xvfb(width, height, "scaling_test")
        wm = None
        try:
            if with_wm:
                wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=d.get_display_name()),
                                      stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
                deadline = time.time() + HANG
                while d.screen().root.get_full_property(check, X.AnyPropertyType) is None:
                    if time.time() > deadline:
                        sys.exit("scaling_test: the window manager did not start")
                    time.sleep(0.05)
            for case in cases:
                failures += check_case(d, frame, case)
        finally:
            if wm is not None:
                wm.terminate()
                wm.wait()
            d.close()
            server.terminate()
            server.wait()
    for f in failures:
        print("scaling_test:", f)
    print("scaling_test:", "every case shows the frame as asked" if not failures else "failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
