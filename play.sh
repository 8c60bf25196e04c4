#!/usr/bin/env bash
# Installs what building and playing need, builds the demo alone, and plays
# it full screen.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
bash "$ROOT/tools/setup.sh" play "$ROOT/build"
# The demo reads its pictures and sounds from the working directory.
cd "$ROOT/media"
# On X, with a helper that gives the full-screen window the screen's size
# when no window manager does.
exec "$ROOT/tools/bare_x/launch.sh" "$ROOT/build/demo"
