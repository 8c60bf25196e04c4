#!/usr/bin/env bash
# Fuzzes the demo's loading path (tests/fuzz/load_input.h) with libFuzzer,
# AddressSanitizer and UBSan, for a given time. Not part of the test suite:
# the suite runs the regression corpus (tests/fuzz/corpus) instead.
#
#   tests/fuzz/fuzz.sh [--unchecked] SECONDS [WORKDIR]
#
# Builds with clang (tools/setup.sh's fuzz set) into WORKDIR (default
# build-fuzz/), seeds from the media, the test fixtures and the corpus, and
# fuzzes niced, carrying on past crashes, timeouts (10 s) and running out
# of memory (2 GiB). Inputs that grow what the fuzzer sees stay in
# WORKDIR/corpus for the next run; crashes, timeouts and memory blow-ups go
# to WORKDIR/found. --unchecked fuzzes SDL_image without the demo's check
# in front, to find what the check must keep from it. The found inputs of a
# checked run are bugs to fix; minimise one with
#   WORKDIR/fuzz_loading -minimize_crash=1 -runs=10000 FILE
# and add it to tests/fuzz/corpus with its guard.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

mode=checked
if [ "${1:-}" = "--unchecked" ]; then
  mode=unchecked
  shift
fi
if ! [[ "${1:-}" =~ ^[0-9]+$ ]] || [ "$1" -lt 1 ]; then
  echo "usage: tests/fuzz/fuzz.sh [--unchecked] SECONDS [WORKDIR]" >&2
  exit 2
fi
seconds="$1"
work="${2:-$ROOT/build-fuzz}"
[ "$mode" = unchecked ] && work="$work/unchecked"

bash "$ROOT/tools/setup.sh" install fuzz
mkdir -p "$work/corpus" "$work/found" "$work/seeds"

binary="$work/fuzz_loading"
flags=(-g -O1 -std=c++17 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$ROOT/src" -I"$ROOT/tests")
[ "$mode" = unchecked ] && flags+=(-DFUZZ_UNCHECKED)
echo "fuzz: building $binary"
nice clang++-14 "${flags[@]}" "$ROOT/tests/fuzz/fuzz_loading.cpp" "$ROOT/tests/fuzz/load_input.cpp" \
  "$ROOT/src/runtime/picture.cpp" $(pkg-config --cflags --libs sdl SDL_image SDL_mixer) -o "$binary"

# Seeds: every picture of the media folder under its own slot, the picture
# fixtures under every slot of their format, and the samples.
slot_of() {
  /usr/bin/python3 - "$ROOT" "$1" <<'PY'
import re, sys
text = open(sys.argv[1] + "/src/runtime/catalogue.h").read()
names = re.findall(r'\{"([^"]+)", PictureFormat::', text)
name = sys.argv[2]
if name in names:
    print(names.index(name))
else:
    ext = name.rsplit(".", 1)[-1]
    print(" ".join(str(i) for i, n in enumerate(names) if n.rsplit(".", 1)[-1] == ext))
PY
}
seed() {  # KIND FILE NAME
  { printf "\\x$(printf %02x "$1")"; cat "$2"; } > "$work/seeds/$3"
}
for f in "$ROOT"/media/*.gif "$ROOT"/media/*.jpg "$ROOT"/media/*.png "$ROOT"/tests/fixtures/*.gif \
         "$ROOT"/tests/fixtures/*.jpg "$ROOT"/tests/fixtures/*.png; do
  for slot in $(slot_of "$(basename "$f")"); do
    [ "$(stat -c %s "$f")" -le 65536 ] && seed "$slot" "$f" "$slot-$(basename "$f")"
  done
done
for f in "$ROOT"/media/*.wav "$ROOT"/tests/fixtures/*.wav; do
  # The first 16 KiB: a whole header and enough sound to convert.
  { printf '\x0c'; head -c 16384 "$f"; } > "$work/seeds/12-$(basename "$f")"
done

echo "fuzz: $mode, $seconds s, in $work ($(uptime))"
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
export ASAN_OPTIONS="detect_leaks=1:allocator_may_return_null=1"
export UBSAN_OPTIONS="print_stacktrace=1"
nice -n 15 "$binary" -fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1 -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$work/found/" \
  "$work/corpus" "$work/seeds" "$ROOT/tests/fuzz/corpus" 2>&1 | tee "$work/fuzz.log" | grep -E '^#|INFO: (fuzzed|exiting)|crash|timeout|oom' || true
echo "fuzz: done ($(uptime)); found:"
ls -la "$work/found"
