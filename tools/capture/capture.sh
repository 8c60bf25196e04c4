#!/usr/bin/env bash
# The capture tool in one line, also right after ./play.sh: installs what it
# needs (the play set, zlib, ffmpeg, Pillow; not the test toolchain), builds
# it into build/ beside the demo, and runs it with the options given.
#   mkdir -p out && tools/capture/capture.sh --video out/demo.mp4
# Standard output is the demo's own; the build talks on standard error.
# With --changes-since REV it compares the working tree's pictures with
# REV's instead, scene by scene (cli/changes_since.py).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
for arg in "$@"; do
  case "$arg" in
    --changes-since | --changes-since=*)
      exec /usr/bin/python3 "$ROOT/tools/capture/cli/changes_since.py" "$@" ;;
  esac
done
bash "$ROOT/tools/setup.sh" capture "$ROOT/build" >&2
for arg in "$@"; do
  case "$arg" in
    -h | --help)
      "$ROOT/build/tools/capture/capture" "$@"
      /usr/bin/python3 "$ROOT/tools/capture/cli/changes_since.py" --summary
      exit 0 ;;
  esac
done
exec "$ROOT/build/tools/capture/capture" "$@"
