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
  # what the demo alone is built with (build_quietly says why)
  ninja-build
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
  # the compiler cache (CMakeLists.txt uses it when it is there): the
  # capture tools that capture.sh --changes-since and its test build again,
  # in other folders, are then mostly what the first build compiled
  ccache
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

# The package manager's locks: dpkg's and apt's, which another apt-get or
# dpkg holds while it works (an unattended upgrade does, often, right after a
# machine boots). LUMOVA_SETUP_LOCKS names other files instead (the tests
# hold one of their own), LUMOVA_SETUP_LOCK_WAIT the seconds to wait.
read -r -a PACKAGE_LOCKS <<<"${LUMOVA_SETUP_LOCKS:-/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock /var/cache/apt/archives/lock}"
LOCK_WAIT="${LUMOVA_SETUP_LOCK_WAIT:-600}"

# Who holds one of the locks, as "NAME (process PID) holds FILE", or nothing.
# The kernel lists every lock in /proc/locks by device and inode, which
# anyone may read; the lock files themselves only root may open.
lock_holder() {
  local file major minor inode pid name
  for file in "${PACKAGE_LOCKS[@]}"; do
    read -r major minor inode < <(stat -L -c '%Hd %Ld %i' "$file" 2>/dev/null) || continue
    # Holders only: a process waiting for the lock is listed after "->".
    pid=$(awk -v id="$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")" \
      '$2 != "->" && $6 == id { print $5; exit }' /proc/locks)
    if [ -n "$pid" ]; then
      name=$(cat "/proc/$pid/comm" 2>/dev/null) || name="another program"
      echo "$name (process $pid) holds $file"
      return
    fi
  done
}

# Waits, for at most LOCK_WAIT seconds, until no one holds the package
# manager's locks, saying once what it waits for.
wait_for_package_lock() {
  local holder said="" waited=0
  while holder=$(lock_holder) && [ -n "$holder" ]; do
    if [ -z "$said" ]; then
      echo "setup: waiting for the package manager, which is busy: $holder (at most $LOCK_WAIT s)" >&2
      said=1
    fi
    if [ "$waited" -ge "$LOCK_WAIT" ]; then
      echo "setup: the package manager is still busy after $LOCK_WAIT s: $holder; try again when it has finished" >&2
      exit 1
    fi
    sleep 1
    waited=$((waited + 1))
  done
}

install_packages() {
  # Installed for this machine's own architecture (or for all): a package
  # of another architecture with the same name does not count.
  local arch installed
  arch=$(dpkg --print-architecture)
  # dpkg-query exits 1 when it has never heard of one of the names, which is
  # just what a fresh machine gives: its list of the rest is what counts.
  installed=" $({ dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "$@" 2>/dev/null || true; } |
    awk -v arch="$arch" '$3 == "installed" && ($2 == arch || $2 == "all") { printf "%s ", $1 }')"
  local missing=() p
  for p in "$@"; do
    case "$installed ${missing[*]} " in
      *" $p "*) ;;
      *) missing+=("$p") ;;
    esac
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  echo "setup: installing ${missing[*]}"
  local sudo=""
  if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
  fi
  # apt waits for dpkg's lock itself too, should another program take it
  # between the look above and apt's own.
  wait_for_package_lock
  $sudo apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" update -qq
  wait_for_package_lock
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout="$LOCK_WAIT" install -y -qq \
    --no-install-recommends "${missing[@]}"
}

configure() {
  local dir="$1"
  shift
  cmake -S "$ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}

# configured DIR [cmake args]: DIR is configured already with every setting
# configure would give it (each argument a -DNAME=VALUE that its cache
# holds). Then the build alone will do: it configures again by itself when a
# CMake file has changed.
configured() {
  local dir="$1" arg name
  shift
  [ -f "$dir/CMakeCache.txt" ] || return 1
  for arg in -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"; do
    case "$arg" in
      -D*=*) ;;
      *) return 1 ;;
    esac
    name=${arg#-D}
    name=${name%%=*}
    awk -v name="${name%%:*}" -v value="${arg#*=}" '
      { key = $0; sub(/=.*/, "", key); sub(/:.*/, "", key) }
      key == name && substr($0, index($0, "=") + 1) == value { found = 1 }
      END { exit !found }' "$dir/CMakeCache.txt" || return 1
  done
}

# build_quietly DIR [cmake args]: configures DIR as configure does and builds
# it, with one line on standard error instead of what CMake and the build
# tool say: what is happening and how far it has come (on a terminal the line
# counts up in place). Their output goes to DIR/build.log, and to standard
# error as well when the build fails. Nothing is said when nothing needs
# building.
#
# A new folder is built with Ninja when it is installed (the play set has
# it): Ninja compiles the demo's entry point beside the library rather than
# after it, and starts no CMake between the steps as make's files do, which
# takes about a second of processor time off the first ./play.sh. A folder
# configured already keeps the tool it was configured with.
build_quietly() {
  local dir="$1"
  shift
  local what="building the demo in $dir"
  [ -f "$dir/CMakeCache.txt" ] || what="$what, first run only"
  local line="" tty="" started=$SECONDS
  [ -t 2 ] && tty=1
  say() {  # the line, or how far it has come
    if [ -z "$line" ]; then
      line="setup: $what"
      if [ -n "$tty" ]; then printf '%s' "$line" >&2; else printf '%s ...' "$line" >&2; fi
    fi
    [ -n "$tty" ] && [ -n "${1:-}" ] && printf '\r\033[K%s: %s' "$line" "$1" >&2
    true
  }
  mkdir -p "$dir"
  local log="$dir/build.log"
  : >"$log"
  local generator=()
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    say "configuring"
    if command -v ninja >/dev/null; then generator=(-G Ninja); fi
  fi
  # The build runs beside this loop and writes its status, as its last line,
  # into a pipe that the loop reads with a timeout: the loop looks at the log
  # four times a second (one process each time, the build has both cores)
  # and goes on the moment the build ends.
  local ended
  exec {ended}< <(
    (
      if ! configured "$dir" "$@"; then
        configure "$dir" "${generator[@]}" "$@"
      fi
      # Ninja's status as make's, "[ 42%] Building ...", for the loop below.
      NINJA_STATUS='[%p] ' cmake --build "$dir" -j"$(nproc)"
    ) >>"$log" 2>&1 </dev/null && echo 0 || echo "$?"
  )
  local builder=$! status="" part percent shown="" got
  while true; do
    # A read that times out keeps what it had read of the line in part.
    got=0
    part=""
    IFS= read -r -t 0.25 -u "$ended" part || got=$?
    status+=$part
    if [ "$got" -le 128 ]; then
      break  # the status, or the end of the pipe
    fi
    percent=$(awk '/^\[ *[0-9]+%\] (Building|Linking|Generating)/ { p = $2 } END { print p + 0 }' FS='[][ %]+' "$log")
    if [ "$percent" != 0 ] && [ "$percent" != "$shown" ]; then
      say "$percent%"
      shown=$percent
    fi
  done
  exec {ended}<&-
  wait "$builder" 2>/dev/null || true
  status=${status:-1}
  if [ "$status" -ne 0 ]; then
    [ -n "$line" ] && echo >&2
    echo "setup: the build in $dir failed; what CMake and the build tool said (kept in $log):" >&2
    cat "$log" >&2
    exit "$status"
  fi
  if [ -n "$line" ]; then
    if [ -n "$tty" ]; then printf '\r\033[K%s: done in %d s\n' "$line" "$((SECONDS - started))" >&2
    else printf ' done in %d s\n' "$((SECONDS - started))" >&2; fi
  fi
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
      build_quietly "$dir" -DDEMO_TESTS=OFF -DLUMOVA_LAYOUT=games "$@"
    else
      build_quietly "$dir" -DDEMO_TESTS=OFF -DLUMOVA_LAYOUT=prefix "$@"
    fi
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
