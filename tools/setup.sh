#!/usr/bin/env bash
# Installs what is missing from Debian's packages, then configures and builds.
#   tools/setup.sh install [play|web|capture|test] packages only (default: test, which is everything)
#   tools/setup.sh play DIR [cmake args]   the play set, then the demo alone in DIR
#   tools/setup.sh capture DIR [cmake args]  the capture set, then the capture tool in DIR
#   tools/setup.sh build DIR [cmake args]  every package, then everything in DIR
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The package sets, one package a line. The play set builds and plays the
# demo; the web set builds it for a browser (web.sh); the test set adds what
# the tests, benchmarks and tools need.
PLAY_PACKAGES=(
  g++
  cmake
  make
  pkg-config
  libsdl1.2-compat-dev
  libsdl-image1.2-dev
  libsdl-mixer1.2-dev
  # play.sh's full-screen helper for an X server without a window manager
  python3
  python3-xlib
)
WEB_PACKAGES=(
  g++
  cmake
  make
  pkg-config
  libsdl1.2-compat-dev
  libsdl-image1.2-dev
  libsdl-mixer1.2-dev
  zlib1g-dev
  python3
  emscripten
)
# The capture tool (tools/capture/capture.sh): the play set, zlib for its
# PNGs, ffmpeg for its videos and sound, Pillow and a font for its sheet.
CAPTURE_PACKAGES=(
  "${PLAY_PACKAGES[@]}"
  zlib1g-dev
  ffmpeg
  python3-pil
  fonts-dejavu-core
)
TEST_PACKAGES=(
  "${PLAY_PACKAGES[@]}"
  "${WEB_PACKAGES[@]}"
  "${CAPTURE_PACKAGES[@]}"
  libsdl-gfx1.2-dev
  libgtest-dev
  libbenchmark-dev
  zlib1g-dev
  python3-pil
  python3-numpy
  fonts-dejavu-core
  lame
  sox
  espeak-ng
  ffmpeg
  xvfb
  imagemagick
  x11-utils
  valgrind
  # the installed program: the Debian package and its checks
  dpkg-dev
  file
  lintian
  desktop-file-utils
  # the web page's browser tests
  chromium
)

install_packages() {
  local missing=()
  for p in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
      missing+=("$p")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "setup: installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

configure() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

case "${1:-}" in
  install)
    case "${2:-test}" in
      play) install_packages "${PLAY_PACKAGES[@]}" ;;
      web) install_packages "${WEB_PACKAGES[@]}" ;;
      capture) install_packages "${CAPTURE_PACKAGES[@]}" ;;
      test) install_packages "${TEST_PACKAGES[@]}" ;;
      *) echo "setup: no package set '$2' (play, web, capture or test)" >&2; exit 2 ;;
    esac
    ;;
  play)
    install_packages "${PLAY_PACKAGES[@]}"
    dir="$2"
    shift 2
    configure "$dir" -DDEMO_TESTS=OFF "$@"
    cmake --build "$dir" --target demo -j"$(nproc)"
    ;;
  capture)
    install_packages "${CAPTURE_PACKAGES[@]}"
    dir="$2"
    shift 2
    # Whatever DEMO_TESTS the folder has keeps: a play build stays one.
    configure "$dir" -DDEMO_CAPTURE=ON "$@"
    cmake --build "$dir" --target capture -j"$(nproc)"
    ;;
  build)
    install_packages "${TEST_PACKAGES[@]}"
    dir="$2"
    shift 2
    # ON in so many words: a play build may have left OFF in the cache.
    configure "$dir" -DDEMO_TESTS=ON "$@"
    cmake --build "$dir" -j"$(nproc)"
    ;;
  *)
    echo "usage: tools/setup.sh install [play|web|capture|test] | play DIR [cmake args] | capture DIR [cmake args] | build DIR [cmake args]" >&2
    exit 2
    ;;
esac
