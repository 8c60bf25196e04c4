"""What the real-window tests share: a private Xvfb server, finding the
demo's window on it, closing it, reading the screen, and holding the demo
until its full-screen window fills the screen."""
import os
import signal
import subprocess
import sys
import time

import numpy as np
from Xlib import X, display, error, protocol


def start_xvfb(width, height, who):
    """Starts Xvfb with one screen of the given size on a display number it
    finds free itself (so that tests started side by side never share one);
    returns the server process and a connection to it."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
                               "-nolisten", "tcp"],
                              pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    # The server writes its display number once it is ready for clients.
    with os.fdopen(read, "rb") as numbers:
        number = numbers.readline().strip().decode()
    if number.isdigit():
        try:
            return server, display.Display(f":{number}")
        except Exception:
            pass
    server.kill()
    server.wait()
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


def close_window(d, window):
    """Asks the window to close, as a window manager's close button does."""
    protocols, delete = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("WM_DELETE_WINDOW")
    window.send_event(protocol.event.ClientMessage(window=window, client_type=protocols,
                                                   data=(32, [delete, X.CurrentTime, 0, 0, 0])),
                      event_mask=X.NoEventMask)
    d.flush()


def root_image(d):
    """The whole screen as rows of RGB bytes (a numpy array)."""
    root = d.screen().root
    size = root.get_geometry()
    raw = root.get_image(0, 0, size.width, size.height, X.ZPixmap, 0xffffffff).data
    # 32-bit pixels, blue-green-red-pad on this little-endian server.
    return np.frombuffer(raw, np.uint8).reshape(size.height, size.width, 4)[:, :, 2::-1]


def asks_full_screen(d, window):
    """Whether the window carries the full-screen state (_NET_WM_STATE_FULLSCREEN),
    which the launcher's helper answers by giving it the screen."""
    try:
        prop = window.get_full_property(d.intern_atom("_NET_WM_STATE"), X.AnyPropertyType)
    except error.XError:
        return False
    return prop is not None and d.intern_atom("_NET_WM_STATE_FULLSCREEN") in prop.value


class HeldUntilFullScreen:
    """Keeps the demo stopped (SIGSTOP) from the moment its window asks for
    full screen until the window fills the screen, for at most a few
    seconds: on a loaded machine a slow full-screen helper must not let the
    intro's first second pass unseen."""

    LONGEST = 5.0

    def __init__(self, demo):
        self.demo, self.since = demo, None

    def look(self, d, window, full):
        if self.since is None and not full and window is not None and asks_full_screen(d, window):
            self.demo.send_signal(signal.SIGSTOP)
            self.since = time.time()
        elif self.since is not None and (full or time.time() - self.since > self.LONGEST):
            self.release()

    def release(self):
        if self.since is not None:
            self.demo.send_signal(signal.SIGCONT)
            self.since = None
