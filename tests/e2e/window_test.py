#!/usr/bin/python3
"""The installed demo as a desktop meets it, under a window manager (openbox
on Xvfb):

- started by its launcher, full screen and with --window, its window is
  named "Lumova" (WM_NAME and _NET_WM_NAME) and its class is "lumova", the
  desktop entry's StartupWMClass, as xprop reads them; its icon
  (_NET_WM_ICON) is our 48-pixel icon, pixel for pixel;
- full screen, the window fills the screen; with --window it is smaller
  than the screen: the frame at the largest whole scale that leaves room
  for the decorations (once, on this 1024x768 screen);
- the demo has no defunct child: the launcher's full-screen helper, which
  leaves at once under a window manager, is not left behind unreaped;
- the installed demo started in a folder that does not hold its media says
  in one line to play it with the launcher, and exits with status 1 without
  ever creating a window.

usage: window_test.py PREFIX ICON_PNG [SCREENSHOT]
PREFIX is an installed tree; SCREENSHOT, if given, receives the screen while
the demo plays, for a person to look at.
"""
import os
import re
import subprocess
import sys
import tempfile
import time

import numpy as np
from PIL import Image
from Xlib import X, error

from xserver import close_window, root_image, start_xvfb

PREFIX, ICON = os.path.realpath(sys.argv[1]), sys.argv[2]
SCREENSHOT = sys.argv[3] if len(sys.argv) > 3 else None
LAUNCHER = os.path.join(PREFIX, "bin", "lumova")
HANG = 10.0


def wait_for(what, deadline=HANG):
    end = time.time() + deadline
    while time.time() < end:
        value = what()
        if value:
            return value
        time.sleep(0.05)
    return None


def client_window(d, pid):
    """The window the window manager manages for the process (by its
    _NET_WM_PID), or None."""
    root = d.screen().root
    clients = root.get_full_property(d.intern_atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
    for wid in clients.value if clients is not None else []:
        try:
            window = d.create_resource_object("window", wid)
            prop = window.get_full_property(d.intern_atom("_NET_WM_PID"), X.AnyPropertyType)
            if prop is not None and prop.value[0] == pid:
                return window
        except error.XError:
            pass
    return None


def xprop(d, window, *names):
    """xprop's reading of the named properties, as NAME -> text after " = "."""
    text = subprocess.run(["xprop", "-display", d.get_display_name(), "-id", hex(window.id), "-notype", *names],
                          capture_output=True, text=True, check=True).stdout
    return dict(re.findall(r"^(\w+) = (.*)$", text, re.M))


def desktop_entry_class():
    with open(os.path.join(PREFIX, "share", "applications", "lumova.desktop")) as f:
        found = re.findall(r"^StartupWMClass=(.*)$", f.read(), re.M)
    return found[0] if len(found) == 1 else None


def expected_icon():
    """The icon PNG as _NET_WM_ICON carries it: width, height, ARGB words."""
    rgba = np.asarray(Image.open(ICON).convert("RGBA")).astype(np.uint32)
    words = (rgba[..., 3] << 24) | (rgba[..., 0] << 16) | (rgba[..., 1] << 8) | rgba[..., 2]
    return [rgba.shape[1], rgba.shape[0]] + words.ravel().tolist()


def defunct_children(pid):
    """The process ids of the process's children that have ended and wait,
    defunct, for it to reap them."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                fields = f.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if fields[0] == "Z" and int(fields[1]) == pid:
            found.append(int(entry))
    return found


def launcher_window(d, options):
    failures = []
    how = " ".join(["lumova"] + options)
    env = dict(os.environ, DISPLAY=d.get_display_name(), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    demo = subprocess.Popen([LAUNCHER] + options, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        window = wait_for(lambda: client_window(d, demo.pid))
        if window is None:
            return [f"{how}: the window never reached the window manager"]
        # Well into the intro: the mode set may replace the first window.
        time.sleep(1.5)
        window = client_window(d, demo.pid) or window
        props = xprop(d, window, "WM_NAME", "_NET_WM_NAME", "WM_CLASS")
        print(f"window_test: {how}: xprop:", props)
        for name, want in (("WM_NAME", '"Lumova"'), ("_NET_WM_NAME", '"Lumova"'),
                           ("WM_CLASS", '"lumova", "lumova"')):
            if props.get(name) != want:
                failures.append(f"{how}: {name} is {props.get(name)}, not {want}")
        wm_class = desktop_entry_class()
        if wm_class is None or props.get("WM_CLASS") != f'"{wm_class}", "{wm_class}"':
            failures.append(f"{how}: the desktop entry's StartupWMClass {wm_class} does not name the window's class")
        icon = window.get_full_property(d.intern_atom("_NET_WM_ICON"), X.AnyPropertyType)
        got = list(icon.value) if icon is not None else []
        want = expected_icon()
        if got[:2] != want[:2]:
            failures.append(f"{how}: the icon is {got[:2]} (width, height), not {want[:2]}")
        elif got != want:
            wrong = sum(1 for a, b in zip(got[2:], want[2:]) if a != b)
            failures.append(f"{how}: {wrong} of the icon's {len(want) - 2} pixels differ from {ICON}")
        size = d.screen().root.get_geometry()
        g = window.get_geometry()
        screen, got_size = (size.width, size.height), (g.width, g.height)
        want_size = (640, 480) if "--window" in options else screen
        print(f"window_test: {how}: the window is {got_size[0]}x{got_size[1]}")
        if got_size != want_size:
            failures.append(f"{how}: the window is {got_size[0]}x{got_size[1]}, not {want_size[0]}x{want_size[1]}")
        defunct = defunct_children(demo.pid)
        if defunct:
            failures.append(f"{how}: the demo has defunct children, processes {defunct}")
        if SCREENSHOT:
            time.sleep(1.0)
            name, dot, ext = SCREENSHOT.rpartition(".")
            Image.fromarray(root_image(d)).save(f"{name}{''.join(options)}{dot}{ext}")
        close_window(d, window)
        if demo.wait(HANG) != 0:
            failures.append(f"{how}: closed, the demo exited with status {demo.returncode}")
        return failures
    finally:
        if demo.poll() is None:
            demo.kill()
            demo.wait()


def wrong_folder(d):
    failures = []
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()
    env = dict(os.environ, DISPLAY=d.get_display_name(), SDL_VIDEODRIVER="x11", SDL_AUDIODRIVER="dummy")
    with tempfile.TemporaryDirectory() as elsewhere:
        demo = subprocess.run([os.path.join(PREFIX, "libexec", "lumova", "demo")], cwd=elsewhere, env=env,
                              capture_output=True, text=True, timeout=HANG)
    d.sync()
    created = 0
    while d.pending_events():
        if d.next_event().type == X.CreateNotify:
            created += 1
    root.change_attributes(event_mask=X.NoEventMask)
    print("window_test: wrong folder:", demo.stderr.strip())
    if demo.returncode != 1:
        failures.append(f"in a wrong folder the demo exited with status {demo.returncode}, not 1")
    if demo.stdout:
        failures.append(f"in a wrong folder the demo wrote to standard output: {demo.stdout!r}")
    if demo.stderr.count("\n") != 1 or not demo.stderr.endswith("\n"):
        failures.append(f"in a wrong folder the demo wrote not one line: {demo.stderr!r}")
    advice = f"play it with its launcher, {LAUNCHER}, which starts it in {PREFIX}/share/lumova"
    if advice not in demo.stderr:
        failures.append(f"in a wrong folder the line does not say: {advice}")
    if created:
        failures.append(f"in a wrong folder the demo created {created} window(s)")
    return failures


def main():
    server, d = start_xvfb(1024, 768, "window_test")
    wm = subprocess.Popen(["openbox", "--sm-disable"], env=dict(os.environ, DISPLAY=d.get_display_name()),
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        check = d.intern_atom("_NET_SUPPORTING_WM_CHECK")
        if not wait_for(lambda: d.screen().root.get_full_property(check, X.AnyPropertyType)):
            failures = ["the window manager did not start"]
        else:
            failures = launcher_window(d, []) + launcher_window(d, ["--window"]) + wrong_folder(d)
    finally:
        wm.terminate()
        wm.wait()
        d.close()
        server.terminate()
        server.wait()
    for f in failures:
        print("window_test:", f)
    print("window_test:", "the window is ours, full screen and in a window, and a wrong folder opens none"
          if not failures else "failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
