#!/usr/bin/env bash
# Installs what building and playing need, builds the demo alone, and plays
# it through its launcher, from the demo as installed into build/installed:
# the same way it starts on an installed system. Its options are the
# launcher's, passed on.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The launcher's options, as its own help lists them (from --window up to
# its -h line), so that they are written in one place: packaging/lumova.in.
launcher_options() {
  sed -n '/^  --window /,/^  -h, --help /p' "$ROOT/packaging/lumova.in" | sed '$d'
}

usage() {
  cat <<HELP
Usage: ./play.sh [--window | --fullscreen] [--integer-scale | --smooth]
       ./play.sh -h | --help

Installs what building and playing need (the play set of tools/setup.sh:
Debian's packages, through apt-get), builds the demo in build/ (the first
time, or when its sources changed; one line says how far it has come),
installs it into build/installed, and plays it with sound through its
launcher, full screen unless --window is given. Close the window, press
Escape, or press Ctrl-C in the terminal to stop it early.

Warning: at about 12 seconds the whole screen flashes bright white.

The frame fills the screen's height at 4:3, with black bars at the sides,
and is scaled crisp: each screen pixel is a copy of the nearest frame pixel.
The options are the launcher's (build/installed/bin/lumova --help):

$(launcher_options)
  -h, --help       show this help and exit

Standard output is the demo's own; the build talks on standard error, and
shows what CMake and the build tool said only when it fails.

The other commands: ./test.sh runs every test, ./web.sh plays the demo in a
web browser, tools/capture/capture.sh captures it to video and stills.
README.md says more.
HELP
}

if [ "$#" -eq 1 ] && { [ "$1" = -h ] || [ "$1" = --help ]; }; then
  usage
  exit 0
fi
# Refused before the build rather than by the launcher after it.
known=$(launcher_options | grep -o '^  --[a-z-]*' | tr -d ' ')
for arg in "$@"; do
  case "$arg" in
    --*) grep -qxF -- "$arg" <<<"$known" && continue ;;
  esac
  echo "play.sh: unexpected argument: $arg" >&2
  usage >&2
  exit 2
done

bash "$ROOT/tools/setup.sh" play "$ROOT/build" >&2
cmake --install "$ROOT/build" --prefix "$ROOT/build/installed" >/dev/null
exec "$ROOT/build/installed/bin/lumova" "$@"
