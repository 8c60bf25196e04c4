#!/usr/bin/env bash
# The demo in a web browser: installs what is missing, builds the static
# folder build-web/site/ and serves it with nginx as a production site is
# served (compressed copies, cache headers; web/deliver/nginx-site.conf).
#   ./web.sh                 build, then serve at http://127.0.0.1:8000/
#   ./web.sh --port N        serve on port N
#   ./web.sh --host ADDR     serve on that address of this machine instead
#                            (0.0.0.0: all of them), to open it from a phone
#   ./web.sh --build-only    build the folder and stop
#   ./web.sh --no-build      serve the folder as it was last built
#   ./web.sh --site-url URL  build for that address (https://demo.example.org/):
#                            a link preview's image is named by its full
#                            address, as link previews want
#   ./web.sh -h, --help      this text
# Only what changed is built again; the build's messages go to
# build-web/build.log and are shown when a step fails.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
OUT="$ROOT/build-web"
SITE="$OUT/site"
LOG="$OUT/build.log"
NGINX=/usr/sbin/nginx
BROTLI_MODULE=/usr/lib/nginx/modules/ngx_http_brotli_static_module.so
PORT=8000
HOST=127.0.0.1
SITE_URL=
BUILD=1
SERVE=1
# The still that link previews show: the rotozoomed picture, one second into
# its scene, in a 1920x1080 frame.
STILL_AT=4:1.0
STILL_SIZE=1080p

# The comment above, up to the first line that is not one.
usage() { awk 'NR > 1 && /^#/ { sub(/^# ?/, ""); print; next } NR > 1 { exit }' "$0"; }

while [ $# -gt 0 ]; do
  case "$1" in
    --build-only) SERVE=0 ;;
    --no-build) BUILD=0 ;;
    --port)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9]+$ ]] || [ "$2" -lt 1 ] || [ "$2" -gt 65535 ]; then
        echo "web.sh: --port needs a port number from 1 to 65535" >&2
        exit 2
      fi
      PORT="$2"; shift ;;
    --host)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^[0-9A-Fa-f.:]+$ ]]; then
        echo "web.sh: --host needs an IP address of this machine, such as 192.168.1.20, or 0.0.0.0 for all of them" >&2
        exit 2
      fi
      HOST="$2"; shift ;;
    --site-url)
      if [ $# -lt 2 ] || ! [[ "$2" =~ ^https?://[^/[:space:]]+ ]]; then
        echo "web.sh: --site-url needs the http or https address the site will be served at" >&2
        exit 2
      fi
      SITE_URL="$2"; shift ;;
    -h|--help) usage; exit 0 ;;
    *) echo "web.sh: unknown option $1 (see ./web.sh --help)" >&2; exit 2 ;;
  esac
  shift
done
if [ "$BUILD" -eq 0 ] && [ "$SERVE" -eq 0 ]; then
  echo "web.sh: --build-only and --no-build leave nothing to do" >&2
  exit 2
fi

# Debian's packages: the native libraries decode the media, emscripten
# compiles the demo, brotli makes the compressed copies, nginx serves.
bash "$ROOT/tools/setup.sh" install web

# The address is checked before anything is built.
if [ "$SERVE" -eq 1 ]; then
  if ! problem=$(/usr/bin/python3 - "$HOST" "$PORT" <<'EOF'
import errno, socket, sys
host, port = sys.argv[1], int(sys.argv[2])
try:
    with socket.socket(socket.AF_INET6 if ":" in host else socket.AF_INET) as s:
        s.bind((host, port))
except OSError as e:
    if e.errno == errno.EADDRINUSE:
        print(f"port {port} on {host} is taken; give another with --port N")
    elif e.errno == errno.EACCES:
        print(f"port {port} needs root; give one above 1023 with --port N")
    elif e.errno in (errno.EADDRNOTAVAIL, errno.EAFNOSUPPORT) or isinstance(e, socket.gaierror):
        print(f"{host} is not an address of this machine; give one of its own with --host, or 0.0.0.0 for all of them")
    else:
        print(f"cannot listen on {host} port {port}: {e.strerror}")
    sys.exit(1)
EOF
  ); then
    echo "web.sh: $problem" >&2
    exit 1
  fi
fi

# Runs a build step with its messages in the log; on failure shows them.
step() {
  local what="$1"
  shift
  echo "== $what: $*" >>"$LOG"
  if ! "$@" >>"$LOG" 2>&1; then
    echo "web.sh: $what failed; the end of build-web/build.log:" >&2
    tail -n 30 "$LOG" >&2
    exit 1
  fi
}

# A digest of the named files and folders (relative to the checkout) and of
# the words after --, to tell whether a step's inputs changed.
digest() {
  local paths=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do paths+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  {
    (cd "$ROOT" && find "${paths[@]}" -type f -print0 | LC_ALL=C sort -z | xargs -0 sha256sum)
    printf '%s\n' "$@"
  } | sha256sum | cut -d' ' -f1
}

# Runs a step unless the stamp says its inputs are those of the last run.
fresh() {
  local stamp="$OUT/stamps/$1" want="$2"
  [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]
}
stamp() {
  mkdir -p "$OUT/stamps"
  echo "$2" >"$OUT/stamps/$1"
}

build_site() {
  mkdir -p "$OUT"
  : >"$LOG"
  # Debian's emscripten finds its JavaScript parser among Debian's node modules.
  export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"

  # The media, decoded natively into what the page reads.
  local prepare_cmd=(g++ -std=c++17 -O2 -Wall -Wextra -Wpedantic -Wshadow -I"$ROOT/src"
    "$ROOT/web/prepare/prepare_main.cpp" "$ROOT/web/prepare/prepare_lib.cpp" "$ROOT/src/runtime/picture.cpp"
    "$ROOT/src/runtime/media_files.cpp"
    $(pkg-config --cflags --libs sdl SDL_image SDL_mixer zlib) -o "$OUT/native/prepare")
  local want
  want=$(digest web/prepare src/runtime/picture.cpp src/runtime/media_files.cpp src/runtime/picture.h \
    src/runtime/catalogue.h media \
    -- "${prepare_cmd[@]}")
  if ! fresh prepared "$want" || [ ! -d "$OUT/prepared" ]; then
    mkdir -p "$OUT/native"
    rm -rf "$OUT/prepared" && mkdir -p "$OUT/prepared"
    step "compiling the media's preparation" "${prepare_cmd[@]}"
    step "preparing the media" "$OUT/native/prepare" "$ROOT/media" "$OUT/prepared/lumova.data"
    stamp prepared "$want"
  fi

  # The demo and the mixer in WebAssembly.
  if [ ! -f "$OUT/wasm/CMakeCache.txt" ]; then
    step "configuring the WebAssembly build" emcmake cmake -S "$ROOT/web" -B "$OUT/wasm" -DCMAKE_BUILD_TYPE=Release
  fi
  step "compiling the demo to WebAssembly" cmake --build "$OUT/wasm" -j"$(nproc)"

  # The capture tool, natively, for the still that link previews show.
  if [ ! -f "$OUT/capture/CMakeCache.txt" ]; then
    step "configuring the capture tool" cmake -S "$ROOT" -B "$OUT/capture" -DCMAKE_BUILD_TYPE=Release \
      -DDEMO_TESTS=OFF -DDEMO_CAPTURE=ON
  fi
  step "compiling the capture tool" cmake --build "$OUT/capture" --target capture -j"$(nproc)"
  local capture="$OUT/capture/tools/capture/capture"
  local still_cmd=("$capture" --media "$ROOT/media" --frames "$OUT/still" --at "$STILL_AT" --size "$STILL_SIZE"
    --png-level 9)
  want=$( (sha256sum "$capture"; digest media -- "${still_cmd[@]:1}") | sha256sum | cut -d' ' -f1)
  if ! fresh still "$want" || [ ! -d "$OUT/still" ]; then
    rm -rf "$OUT/still"
    step "capturing the still" "${still_cmd[@]}"
    stamp still "$want"
  fi

  # The site, put together afresh, then finished: hashed names, the service
  # worker's list, compressed copies. It replaces the last one only when it
  # differs, so that a build without changes leaves the folder as it was.
  local new="$OUT/site.new"
  rm -rf "$new" && mkdir -p "$new"
  cp "$ROOT"/web/page/* "$new/"
  cp "$OUT"/prepared/* "$new/"
  cp "$OUT/wasm/lumova.js" "$OUT/wasm/lumova.wasm" "$OUT/wasm/mixer.wasm" "$new/"
  # Our icon as the page's, and for a home screen; the still; the licences
  # the page links to.
  cp "$ROOT/media/icon_48.png" "$new/favicon.png"
  cp "$ROOT/media/icon_192.png" "$new/icon-192.png"
  cp "$ROOT/media/icon_512.png" "$new/icon-512.png"
  cp "$OUT"/still/*.png "$new/lumova-still.png"
  cp "$ROOT/LICENSE" "$new/LICENSE.txt"
  cp "$ROOT/LICENSE-media" "$new/LICENSE-media.txt"
  cp "$OUT/wasm/LICENSE-runtime.txt" "$new/LICENSE-runtime.txt"
  step "finishing the site" /usr/bin/python3 "$ROOT/web/deliver/finish_site.py" \
    ${SITE_URL:+--site-url "$SITE_URL"} "$new"
  if [ -d "$SITE" ] && diff -rq "$new" "$SITE" >/dev/null 2>&1; then
    rm -rf "$new"
  else
    rm -rf "$SITE.old"
    if [ -d "$SITE" ]; then mv "$SITE" "$SITE.old"; fi
    mv "$new" "$SITE"
    rm -rf "$SITE.old"
  fi
}

if [ "$BUILD" -eq 1 ]; then
  build_site
elif [ ! -f "$SITE/index.html" ]; then
  echo "web.sh: there is no site in $SITE yet; run ./web.sh or ./web.sh --build-only first" >&2
  exit 1
fi
echo "web.sh: the site is in $SITE ($(/usr/bin/python3 "$ROOT/web/deliver/finish_site.py" --size "$SITE"))"
[ "$SERVE" -eq 1 ] || exit 0

# nginx as this user, in the foreground, with a configuration of its own in
# build-web/nginx/ around the site's rules.
CONF_DIR="$OUT/nginx"
mkdir -p "$CONF_DIR/temp"
if [[ "$HOST" == *:* ]]; then LISTEN="[$HOST]:$PORT"; else LISTEN="$HOST:$PORT"; fi
cat >"$CONF_DIR/nginx.conf" <<EOF
# Written by web.sh: nginx in the foreground, one process, as the user who
# started it, serving build-web/site on $LISTEN with the site's own rules.
daemon off;
master_process off;
pid "$CONF_DIR/nginx.pid";
error_log stderr warn;
load_module "$BROTLI_MODULE";
events { worker_connections 256; }
http {
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    log_not_found off;
    client_body_temp_path "$CONF_DIR/temp/body";
    proxy_temp_path "$CONF_DIR/temp/proxy";
    fastcgi_temp_path "$CONF_DIR/temp/fastcgi";
    uwsgi_temp_path "$CONF_DIR/temp/uwsgi";
    scgi_temp_path "$CONF_DIR/temp/scgi";
    server {
        listen $LISTEN;
        root "$SITE";
        include "$ROOT/web/deliver/nginx-site.conf";
    }
}
EOF

if [ "$HOST" = 127.0.0.1 ] || [ "$HOST" = ::1 ]; then
  echo "web.sh: serving it at http://${LISTEN}/ (Ctrl-C stops)"
else
  urls=""
  if [ "$HOST" = 0.0.0.0 ] || [ "$HOST" = :: ]; then
    # This machine's addresses on its networks, not its loopback or
    # link-local ones; IPv4 ones for 0.0.0.0, IPv6 ones for ::.
    for a in $(hostname -I 2>/dev/null || true); do
      case "$a" in 127.*|::1|fe80:*) continue ;; esac
      if [[ "$a" == *:* ]]; then
        [ "$HOST" = :: ] && urls="$urls http://[$a]:$PORT/"
      else
        [ "$HOST" = 0.0.0.0 ] && urls="$urls http://$a:$PORT/"
      fi
    done
  else
    urls=" http://$LISTEN/"
  fi
  [ -n "$urls" ] || urls=" this machine's address at port $PORT"
  echo "web.sh: serving it on $HOST port $PORT (Ctrl-C stops); on a phone on the same network, open$urls"
  echo "web.sh: away from this machine the page plays silent and keeps no offline copy: browsers allow both only over https or from localhost"
fi
exec "$NGINX" -p "$CONF_DIR" -c "$CONF_DIR/nginx.conf" -e stderr
