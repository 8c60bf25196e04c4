#!/usr/bin/env bash
# The demo on arm64, shown to draw what it draws here, flip for flip:
#   1. a sysroot of Debian's arm64 packages (the SDL 1.2 libraries with their
#      headers), unpacked into a folder with mmdebstrap, never installed on
#      this machine;
#   2. the demo and the capture tool cross-built for arm64 against it with
#      Debian's cross compiler (tools/arm64/aarch64.cmake);
#   3. the arm64 capture run under qemu-user with --flip-hashes, and this
#      machine's own capture with the same options;
#   4. the two lists compared line for line: every flip's number, virtual
#      time and hash, and the demo's lines on standard output.
# Each step says how long it took, with the load average.
#
#   tools/arm64/flip_hashes.sh [--native CAPTURE] [--play] [DIR]
#
# DIR (default build-arm64/) holds the sysroot (kept for the next run while
# the package list is the same), the builds and the lists. --native takes a
# capture tool already built for this machine instead of building one.
# --play also plays the arm64 demo itself under qemu-user, headless, in real
# time, and checks its lines as the install tests do.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

usage() { sed -n '2,20p' "$0" | sed 's/^# \{0,1\}//'; }
DIR="$ROOT/build-arm64"
NATIVE=""
PLAY=0
while [ $# -gt 0 ]; do
  case "$1" in
    -h | --help) usage; exit 0 ;;
    --native)
      [ $# -ge 2 ] || { echo "flip_hashes.sh: --native needs the capture tool's path" >&2; exit 2; }
      NATIVE="$2"; shift ;;
    --play) PLAY=1 ;;
    -*) echo "flip_hashes.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
    *) DIR="$1" ;;
  esac
  shift
done
mkdir -p "$DIR"
DIR="$(cd "$DIR" && pwd)"

started=$(date +%s.%N)
step_start=$started
step() {
  local now
  now=$(date +%s.%N)
  awk -v what="$1" -v a="$step_start" -v b="$now" -v load="$(cut -d' ' -f1-3 /proc/loadavg)" \
    'BEGIN { printf "flip_hashes: %-46s %6.1f s  (load average %s)\n", what, b - a, load }'
  step_start=$now
}

bash "$ROOT/tools/setup.sh" install arm64 >&2
step "the packages"

# 1. The sysroot: what building and running the demo and the capture need,
# with their dependencies, unpacked as they are in the packages.
SYSROOT="$DIR/sysroot"
PACKAGES="libc6-dev,libstdc++-12-dev,libsdl1.2-compat-dev,libsdl-image1.2-dev,libsdl-mixer1.2-dev,zlib1g-dev"
if [ "$(cat "$SYSROOT/.lumova-packages" 2>/dev/null)" != "$PACKAGES" ]; then
  rm -rf "$SYSROOT" "$SYSROOT.part"
  # The machine's own package sources, so the arm64 libraries are the
  # versions this machine has.
  mirror=http://deb.debian.org/debian
  for sources in /etc/apt/sources.list.d/debian.sources /etc/apt/sources.list; do
    if [ -s "$sources" ]; then mirror=$sources; break; fi
  done
  mmdebstrap --quiet --variant=extract --arch=arm64 --include="$PACKAGES" \
    bookworm "$SYSROOT.part" "$mirror" </dev/null >&2
  # Links that point at an absolute path point into the sysroot instead, so
  # that the linker finds, say, libz.so's target there and not on this machine.
  find "$SYSROOT.part" -type l -lname '/*' -print0 | while IFS= read -r -d '' link; do
    target=$(readlink "$link")
    ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$SYSROOT.part$target")" "$link"
  done
  echo "$PACKAGES" >"$SYSROOT.part/.lumova-packages"
  mv "$SYSROOT.part" "$SYSROOT"
  step "the arm64 sysroot ($(du -sh "$SYSROOT" | cut -f1))"
else
  step "the arm64 sysroot, kept from the last run"
fi

# 2. The cross build: the demo and the capture tool, nothing else.
cmake -S "$ROOT" -B "$DIR/build" -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/arm64/aarch64.cmake" \
  -DLUMOVA_SYSROOT="$SYSROOT" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DDEMO_TESTS=OFF -DDEMO_CAPTURE=ON >"$DIR/configure.log"
cmake --build "$DIR/build" --target demo capture -j2 >"$DIR/build.log" ||
  { tail -n 40 "$DIR/build.log" >&2; echo "flip_hashes: the arm64 build failed" >&2; exit 1; }
ARM_CAPTURE="$DIR/build/tools/capture/capture"
for program in "$DIR/build/demo" "$ARM_CAPTURE"; do
  kind=$(file -b "$program")
  case $kind in
    *"ARM aarch64"*) ;;
    *) echo "flip_hashes: $program is not an arm64 program: $kind" >&2; exit 1 ;;
  esac
done
step "the arm64 demo and capture tool"

if [ -z "$NATIVE" ]; then
  cmake -S "$ROOT" -B "$DIR/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDEMO_TESTS=OFF -DDEMO_CAPTURE=ON >"$DIR/native-configure.log"
  cmake --build "$DIR/native" --target capture -j2 >"$DIR/native-build.log" ||
    { tail -n 40 "$DIR/native-build.log" >&2; echo "flip_hashes: the native build failed" >&2; exit 1; }
  NATIVE="$DIR/native/tools/capture/capture"
  step "the $(uname -m) capture tool"
fi

# 3. Both captures, headless, on the same virtual clock.
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
rm -f "$DIR"/flips-*.txt "$DIR"/lines-*.txt
qemu-aarch64-static -L "$SYSROOT" "$ARM_CAPTURE" --flip-hashes "$DIR/flips-arm64.txt" \
  >"$DIR/lines-arm64.txt" || { echo "flip_hashes: the arm64 capture failed" >&2; exit 1; }
step "the arm64 capture under qemu-user"
"$NATIVE" --flip-hashes "$DIR/flips-native.txt" >"$DIR/lines-native.txt" ||
  { echo "flip_hashes: the native capture failed" >&2; exit 1; }
step "the $(uname -m) capture"

if [ "$PLAY" -eq 1 ]; then
  (cd "$ROOT/media" && qemu-aarch64-static -L "$SYSROOT" "$DIR/build/demo") >"$DIR/play-arm64.txt" ||
    { echo "flip_hashes: the arm64 demo failed" >&2; exit 1; }
  verdict=$(awk -f "$ROOT/tests/install/full_run.awk" "$DIR/play-arm64.txt")
  [ "$verdict" = ok ] || { echo "flip_hashes: the arm64 demo's run: $verdict" >&2; exit 1; }
  step "the arm64 demo played in real time"
  echo "flip_hashes: the arm64 demo printed: $(tr '\n' ' ' <"$DIR/play-arm64.txt")"
fi

# 4. Line for line.
flips=$(wc -l <"$DIR/flips-native.txt")
status=0
if [ "$flips" -lt 1000 ]; then
  echo "flip_hashes: only $flips flips from this machine's capture" >&2
  status=1
fi
if ! cmp -s "$DIR/flips-native.txt" "$DIR/flips-arm64.txt"; then
  echo "flip_hashes: the flips differ; the first differences (this machine < > arm64):" >&2
  diff "$DIR/flips-native.txt" "$DIR/flips-arm64.txt" | head -n 10 >&2
  status=1
fi
if ! cmp -s "$DIR/lines-native.txt" "$DIR/lines-arm64.txt"; then
  echo "flip_hashes: the demo's lines differ:" >&2
  diff "$DIR/lines-native.txt" "$DIR/lines-arm64.txt" | head -n 10 >&2
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "flip_hashes: arm64 equals $(uname -m): all $flips flips (number, time and hash), and the $(wc -l <"$DIR/lines-native.txt") lines on standard output"
  echo "flip_hashes: last flip: $(tail -n 1 "$DIR/flips-arm64.txt")"
fi
awk -v a="$started" -v b="$(date +%s.%N)" 'BEGIN { printf "flip_hashes: %.1f s in all\n", b - a }'
exit "$status"
