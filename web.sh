#!/usr/bin/env bash
# The demo in a web browser: installs what is missing, builds the static
# folder build-web/site/ (index.html, the page's scripts, lumova.wasm,
# mixer.wasm, lumova.data, the icon and the licences) and serves it on
# 127.0.0.1.
#   ./web.sh                 build, then serve on port 8000 (or the one given)
#   ./web.sh --port N        serve on port N
#   ./web.sh --build-only    build the folder and stop
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="$ROOT/build-web"
SITE="$OUT/site"
PORT=8000
SERVE=1

while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) SERVE=0 ;;
    --port)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 65535 ]; then
        echo "web.sh: --port needs a port number from 1 to 65535" >&2
        exit 2
      fi
      PORT="$2"; shift ;;
    -h|--help) sed -n '2,8p' "$0"; exit 0 ;;
    *) echo "web.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done

# Debian's packages for the build: the native libraries decode the media,
# emscripten compiles the demo.
bash "$ROOT/tools/setup.sh" install web

# Debian's emscripten finds its JavaScript parser among Debian's node modules.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

mkdir -p "$OUT/native" "$SITE"
# The media, decoded natively into what the page reads.
g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -I"$ROOT/src" \
  "$ROOT/web/prepare/prepare_main.cpp" "$ROOT/web/prepare/prepare_lib.cpp" "$ROOT/src/runtime/picture.cpp" \
  $(pkg-config --cflags --libs sdl SDL_image SDL_mixer zlib) -o "$OUT/native/prepare"
"$OUT/native/prepare" "$ROOT/media" "$SITE/lumova.data"

# The demo and the mixer in WebAssembly.
emcmake cmake -S "$ROOT/web" -B "$OUT/wasm" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$OUT/wasm" -j"$(nproc)"
cp "$OUT/wasm/lumova.js" "$OUT/wasm/lumova.wasm" "$OUT/wasm/mixer.wasm" "$SITE/"
cp "$ROOT/web/page/index.html" "$ROOT/web/page/lumova-player.js" "$ROOT/web/page/lumova-page.js" \
  "$ROOT/web/page/mixer-worklet.js" "$SITE/"
# The icon as the page's, and the licences the page links to.
cp "$ROOT/media/icon_48.png" "$SITE/favicon.png"
cp "$ROOT/LICENSE" "$SITE/LICENSE.txt"
cp "$ROOT/LICENSE-media" "$SITE/LICENSE-media.txt"
cp "$OUT/wasm/LICENSE-runtime.txt" "$SITE/LICENSE-runtime.txt"

echo "web.sh: the site is in $SITE ($(du -sh --apparent-size "$SITE" | cut -f1) in all)"
if [ "$SERVE" -eq 1 ]; then
  if ! /usr/bin/python3 -c 'import socket, sys; socket.socket().bind(("127.0.0.1", int(sys.argv[1])))' "$PORT" 2>/dev/null; then
    echo "web.sh: port $PORT on 127.0.0.1 is taken or not allowed; give another with --port N" >&2
    exit 1
  fi
  echo "web.sh: serving it at http://127.0.0.1:$PORT/ (Ctrl-C stops)"
  exec /usr/bin/python3 -m http.server --bind 127.0.0.1 "$PORT" --directory "$SITE"
fi
