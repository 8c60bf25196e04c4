"""What the real-window tests share: a private Xvfb server, and finding the
demo's window on it."""
import os
import subprocess
import sys
import time

from Xlib import X, display, error


def start_xvfb(width, height, who):
    """Starts Xvfb on a free display number from 70 to 99 with one screen of
    the given size; returns the server process and a connection to it."""
    for number in range(70, 100):
        if os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock"):
            continue
        server = subprocess.Popen(["Xvfb", f":{number}", "-screen", "0", f"{width}x{height}x24", "-nolisten", "tcp"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        for _ in range(100):
            try:
                return server, display.Display(f":{number}")
            except Exception:
                time.sleep(0.05)
        server.kill()
    sys.exit(f"{who}: no Xvfb display could be started")


def mapped_window(d, pid):
    """The demo's mapped top-level window (by its _NET_WM_PID), or None. The
    mode set replaces the first window, so one may go while it is looked at."""
    pid_atom = d.intern_atom("_NET_WM_PID")
    for child in d.screen().root.query_tree().children:
        try:
            prop = child.get_full_property(pid_atom, X.AnyPropertyType)
            if prop is not None and prop.value[0] == pid and child.get_attributes().map_state == X.IsViewable:
                return child
        except error.XError:
            pass
    return None
