#!/usr/bin/env bash
# The capture tool in one line, also right after ./play.sh: installs what it
# needs (the play set, zlib, ffmpeg, Pillow; not the test toolchain), builds
# it into build/ beside the demo, and runs it with the options given.
#   mkdir -p out && tools/capture/capture.sh --video out/demo.mp4
# Standard output is the demo's own; the build talks on standard error.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
bash "$ROOT/tools/setup.sh" capture "$ROOT/build" >&2
exec "$ROOT/build/tools/capture/capture" "$@"
