#!/usr/bin/env bash
# Installs what building and playing need, builds the demo alone, and plays
# it full screen.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$ROOT/tools/setup.sh" play "$ROOT/build"
# The demo reads its pictures and sounds from the working directory.
cd "$ROOT/media"
if [ -n "${DISPLAY:-}" ]; then
  # On an X server without a window manager, something has to give the
  # full-screen window the screen's size; the helper does, for this process,
  # which becomes the demo below, and leaves at once if a window manager runs.
  /usr/bin/python3 "$ROOT/tools/bare_x/fullscreen.py" $$ &
fi
exec "$ROOT/build/demo"
