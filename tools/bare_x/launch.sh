#!/usr/bin/env bash
# Runs the demo (the command line given) in the current folder. On X it first
# starts the full-screen helper, for a server without a window manager; the
# helper watches this process, which becomes the demo, and leaves at once when
# a window manager runs.
if [ -n "${DISPLAY:-}" ]; then
  /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/fullscreen.py" $$ &
fi
exec "$@"
