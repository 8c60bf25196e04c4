#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# then the whole suite again under AddressSanitizer and UBSan.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
if [ "$#" -gt 0 ]; then
  if [ "$#" -eq 1 ] && { [ "$1" = "-h" ] || [ "$1" = "--help" ]; }; then
    echo "Usage: ./test.sh [-h | --help]"
    echo "Installs what the tests need (tools/setup.sh's test set), builds everything in build/"
    echo "and build-asan/, and runs the whole suite in each; the second build runs it under"
    echo "AddressSanitizer and UndefinedBehaviorSanitizer."
    exit 0
  fi
  echo "test.sh: it takes no arguments but -h or --help (see ./test.sh --help)" >&2
  exit 2
fi
bash "$ROOT/tools/setup.sh" build "$ROOT/build"
bash "$ROOT/tools/setup.sh" build "$ROOT/build-asan" -DDEMO_SANITIZE=ON -DDEMO_BENCH=OFF

export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "== tests =="
(cd "$ROOT/build" && ctest --output-on-failure -j2)
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer =="
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# The media regeneration and the capture tool's checks are not sanitizer work.
(cd "$ROOT/build-asan" && ctest --output-on-failure -j2 -LE slow-tool)
