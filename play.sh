#!/usr/bin/env bash
# Installs what building and playing need, builds the demo alone, and plays
# it full screen through its launcher, from the demo as installed into
# build/installed: the same way it starts on an installed system.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

usage() {
  cat <<HELP
Usage: ./play.sh [--help]

Installs what building and playing need (the play set of tools/setup.sh:
Debian's packages, through apt-get), builds the demo in build/, installs it
into build/installed, and plays it full screen with sound through its
launcher. Close the window, press Escape, or press Ctrl-C in the terminal to
stop it early.

Warning: at about 12 seconds the whole screen flashes bright white.

The build's messages go to standard error; standard output is the demo's own.

The other commands: ./test.sh runs every test, ./web.sh plays the demo in a
web browser, tools/capture/capture.sh captures it to video and stills.
README.md says more.
HELP
}

if [ "$#" -gt 0 ]; then
  if [ "$#" -eq 1 ] && [ "$1" = "--help" ]; then
    usage
    exit 0
  fi
  echo "play.sh: unexpected argument: $1" >&2
  usage >&2
  exit 2
fi

bash "$ROOT/tools/setup.sh" play "$ROOT/build" >&2
cmake --install "$ROOT/build" --prefix "$ROOT/build/installed" >/dev/null
exec "$ROOT/build/installed/bin/lumova"
