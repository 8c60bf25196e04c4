#!/usr/bin/python3
"""Full screen on an X server without a window manager.

The demo asks for a full-screen window. On SDL 2 that is a window of the
asked size carrying the _NET_WM_STATE_FULLSCREEN state, which the window
manager is left to enlarge to the whole screen; SDL counts it done at once
and draws for the whole screen. With no window manager nobody enlarges it,
and the 640x480 window shows a quarter of the picture. This does that one
job of a window manager, for the demo's windows only (those whose
_NET_WM_PID is the demo's process): each one that is mapped, or later asks,
with the full-screen state is moved to the screen's corner and given the
screen's size.

usage: fullscreen.py PID
PID is the demo's process (the launcher, lumova, starts this in the
background with its own process id and then becomes the demo with exec; it
starts it from a subshell, so that this is not the demo's child and is
reaped by the system when it leaves, not left defunct under the demo).
It returns when that process has ended, and at once when a window manager
runs (it honours the state itself), when there is no X display to talk to,
or when python3-xlib is missing. It writes nothing.
"""
import os
import select
import sys

try:
    from Xlib import X, display, error
except ImportError:
    sys.exit(0)

_NET_WM_STATE_ADD, _NET_WM_STATE_TOGGLE = 1, 2


def watch_process(pid):
    """A descriptor that turns readable when the process ends (a pidfd), or
    None where the system has none; raises ProcessLookupError when the
    process has ended already."""
    try:
        return os.pidfd_open(pid)
    except ProcessLookupError:
        raise
    except (AttributeError, OSError):
        return None


def process_alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    except PermissionError:
        pass
    return True


def main():
    pid = int(sys.argv[1])
    try:
        ended = watch_process(pid)
    except ProcessLookupError:
        return
    try:
        d = display.Display()
    except Exception:
        return
    root = d.screen().root
    atom = d.intern_atom
    if root.get_full_property(atom("_NET_SUPPORTING_WM_CHECK"), X.AnyPropertyType) is not None:
        return
    wm_pid, wm_state, fullscreen = atom("_NET_WM_PID"), atom("_NET_WM_STATE"), atom("_NET_WM_STATE_FULLSCREEN")

    def ours(window):
        prop = window.get_full_property(wm_pid, X.AnyPropertyType)
        return prop is not None and len(prop.value) > 0 and prop.value[0] == pid

    def asks_full_screen(window):
        prop = window.get_full_property(wm_state, X.AnyPropertyType)
        return prop is not None and fullscreen in prop.value

    def fill_screen(window):
        size = root.get_geometry()
        window.configure(x=0, y=0, width=size.width, height=size.height, border_width=0)
        d.flush()

    # Watch first, then look at what is there already: no window slips by.
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    for window in root.query_tree().children:
        try:
            if window.get_attributes().map_state == X.IsViewable and ours(window) and asks_full_screen(window):
                fill_screen(window)
        except error.XError:
            pass  # gone meanwhile

    while True:
        if d.pending_events() == 0:
            if ended is not None:
                ready, _, _ = select.select([d.fileno(), ended], [], [])
                if ended in ready:
                    return
            else:
                # Wake now and then to notice that the demo has ended.
                select.select([d.fileno()], [], [], 0.5)
                if not process_alive(pid):
                    return
        while d.pending_events() > 0:
            event = d.next_event()
            try:
                if event.type == X.MapNotify and ours(event.window) and asks_full_screen(event.window):
                    fill_screen(event.window)
                elif (event.type == X.ClientMessage and event.client_type == wm_state
                      and event.data[1][0] in (_NET_WM_STATE_ADD, _NET_WM_STATE_TOGGLE)
                      and fullscreen in event.data[1][1:3] and ours(event.window)):
                    fill_screen(event.window)
            except error.XError:
                pass  # the window went before we got to it


if __name__ == "__main__":
    try:
        main()
    except Exception:
        pass  # never in the demo's way
