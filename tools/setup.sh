#!/usr/bin/env bash
# Installs what is missing from Debian's packages, then configures and builds.
#   tools/setup.sh install [play|deb|web|capture|arm64|test|fuzz] packages only (default: test, which is
#                                           everything but fuzz, the fuzzer's compiler for tests/fuzz/fuzz.sh)
#   tools/setup.sh play DIR [cmake args]   the play set, then the demo alone in DIR, ready to install
#   tools/setup.sh deb DIR [cmake args]    the play and deb sets, the demo alone, and its Debian package in DIR
#   tools/setup.sh capture DIR [cmake args]  the capture set, then the capture tool in DIR
#   tools/setup.sh build DIR [cmake args]  every package, then everything in DIR
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# The package sets, one package a line. The play set builds, plays and
# installs the demo; the deb set adds what makes its Debian package; the web
# set builds it for a browser (web.sh); the test set is all of them and what
# the tests, benchmarks and tools need.
# What building the demo needs, for the play and web sets.
BUILD_PACKAGES=(
  g++
  cmake
  make
  pkg-config
  libsdl1.2-compat-dev
  libsdl-image1.2-dev
  libsdl-mixer1.2-dev
)
PLAY_PACKAGES=(
  "${BUILD_PACKAGES[@]}"
  # the launcher's full-screen helper for an X server without a window manager
  python3
  python3-xlib
)
DEB_PACKAGES=(
  dpkg-dev
  file
  # the Debian source package in debian/: dpkg-buildpackage, its Build-Depends,
  # the checks of the result
  debhelper
  fakeroot
  lintian
  autopkgtest
  # the reproducibility check explains a difference
  diffoscope-minimal
  # a clean chroot for the source package's build
  mmdebstrap
)
WEB_PACKAGES=(
  "${BUILD_PACKAGES[@]}"
  zlib1g-dev
  python3
  emscripten
  # the site's compressed copies, and the server web.sh runs (nginx with
  # Brotli's static module), as a production site has them
  brotli
  nginx-light
  libnginx-mod-http-brotli-static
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
  "${DEB_PACKAGES[@]}"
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
  espeak-ng
  ffmpeg
  xvfb
  imagemagick
  x11-utils
  valgrind
  # the installed program's checks: the package, the menu entry, the
  # software centres' metadata, the window under a window manager
  lintian
  desktop-file-utils
  appstream
  openbox
  # the arm64 build and its flips against this machine's (tools/arm64)
  "${ARM64_PACKAGES[@]}"
  # the web page's browser tests
  chromium
  firefox-esr
  # WebKitGTK's WebDriver and its MiniBrowser, which the tests run under Xvfb
  webkit2gtk-driver
  # the encoders of the real-file test's pictures and samples (with
  # ImageMagick, Pillow and ffmpeg above)
  gifsicle
  libjpeg-turbo-progs
  sox
)

# The demo and the capture tool cross-built for arm64 and the capture run
# under qemu-user (tools/arm64/flip_hashes.sh): the capture set for this
# machine's own capture, Debian's cross compiler, mmdebstrap for the arm64
# sysroot (never installed on this machine), qemu.
ARM64_PACKAGES=(
  "${CAPTURE_PACKAGES[@]}"
  g++-aarch64-linux-gnu
  mmdebstrap
  qemu-user-static
  file
)

# The fuzzer of the loading path (tests/fuzz/fuzz.sh), outside the test
# suite: clang with libFuzzer and the sanitizers.
FUZZ_PACKAGES=(
  clang-14
  libclang-rt-14-dev
  pkg-config
  libsdl1.2-compat-dev
  libsdl-image1.2-dev
  libsdl-mixer1.2-dev
  python3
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
      deb) install_packages "${PLAY_PACKAGES[@]}" "${DEB_PACKAGES[@]}" ;;
      web) install_packages "${WEB_PACKAGES[@]}" ;;
      capture) install_packages "${CAPTURE_PACKAGES[@]}" ;;
      test) install_packages "${TEST_PACKAGES[@]}" ;;
      fuzz) install_packages "${FUZZ_PACKAGES[@]}" ;;
      arm64) install_packages "${ARM64_PACKAGES[@]}" ;;
      *) echo "setup: no package set '$2' (play, deb, web, capture, arm64, test or fuzz)" >&2; exit 2 ;;
    esac
    ;;
  play | deb)
    if [ "$1" = deb ]; then
      install_packages "${PLAY_PACKAGES[@]}" "${DEB_PACKAGES[@]}"
    else
      install_packages "${PLAY_PACKAGES[@]}"
    fi
    mode="$1"
    dir="$2"
    shift 2
    # The demo alone, and what installing it needs (the manual page); the
    # package lays it out as Debian lays out a game, /usr/games.
    if [ "$mode" = deb ]; then
      configure "$dir" -DDEMO_TESTS=OFF -DLUMOVA_LAYOUT=games "$@"
    else
      configure "$dir" -DDEMO_TESTS=OFF -DLUMOVA_LAYOUT=prefix "$@"
    fi
    cmake --build "$dir" -j"$(nproc)"
    if [ "$mode" = deb ]; then
      (cd "$dir" && cpack -G DEB)
    fi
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
    # ON in so many words: a play build may have left OFF in the cache (and
    # a deb build the games layout).
    configure "$dir" -DDEMO_TESTS=ON -DLUMOVA_LAYOUT=prefix "$@"
    cmake --build "$dir" -j"$(nproc)"
    ;;
  *)
    echo "usage: tools/setup.sh install [play|deb|web|capture|arm64|test|fuzz] | play DIR [cmake args] | deb DIR [cmake args] | capture DIR [cmake args] | build DIR [cmake args]" >&2
    exit 2
    ;;
esac
