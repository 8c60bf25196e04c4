#!/usr/bin/python3
"""The site as it is delivered: its files, and what servers send of them.

usage: check_serve.py finish WORKDIR
       check_serve.py site   SITE WORKDIR CAPTURE
       check_serve.py nginx  SITE WORKDIR
       check_serve.py websh  SITE WORKDIR
       check_serve.py lighthouse SITE WORKDIR

finish      The finishing step (web/deliver/finish_site.py) on a small folder
            of its own: names are hashed after the names inside are
            rewritten, a name inside a longer one is left alone, files that
            name each other in a circle are refused, and the same folder in
            gives the same folder out; with --site-url, the link preview's
            image has its full address, and og:url is the page's.
site        The built site: every file but index.html, the service worker and
            the manifest has its content's hash in its name, and every text
            file names the hashed files and no plain name; the .br and .gz
            copies hold the files' bytes, and every script, page and
            WebAssembly module of 1 KiB or more has both; the service worker
            keeps every file under a version; the manifest has the name, our
            icons at 192 and 512 pixels, full screen display and a theme
            colour; the page has a description, Open Graph and Twitter card
            tags, whose image is the capture tool's still (CAPTURE, with the
            options web.sh gives it).
nginx       nginx serves the site with the shipped rules
            (web/deliver/nginx-site.conf) inside a server block of its own, as
            a real server would: for every file, the Brotli copy to a browser
            that takes it, else the gzip one, else the file; Content-Type,
            Vary, a year's Cache-Control for hashed names and no-cache for the
            rest; 404 for a file that is not there.
websh       ./web.sh: a second build with nothing changed says one line and
            leaves the prepared media and the site as they were; a port that
            is taken is refused before anything is built; --host serves on
            that address, says where a phone opens it, and sends the same
            headers as nginx above; Ctrl-C stops it; -h is --help.
lighthouse  Lighthouse 12.2.3 (web/test/node_modules), mobile, on the site
            served by nginx as above: accessibility, best practices and SEO
            score 100. The performance score is printed with the load
            average, not judged: it depends on what else the machine does.
            On a machine loaded far past its cores, Lighthouse itself can
            give up waiting for the browser (a protocol time-out); that is
            said, and the audit is run once more.
"""

import contextlib
import gzip
import hashlib
import http.client
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import time
from html.parser import HTMLParser

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
WEB_SH = os.path.join(ROOT, "web.sh")
SITE_RULES = os.path.join(ROOT, "web", "deliver", "nginx-site.conf")
NGINX = "/usr/sbin/nginx"
BROTLI_MODULE = "/usr/lib/nginx/modules/ngx_http_brotli_static_module.so"
PORTS = range(8180, 8220)
LIGHTHOUSE_TRIES = 2

sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "capture"))
sys.path.insert(0, os.path.join(ROOT, "web", "deliver"))
from checks import check, failures  # noqa: E402
import finish_site  # noqa: E402
from finish_site import HASHED_NAME, KEEP_NAMES, MANIFEST, SERVICE_WORKER, plain_name  # noqa: E402

YEAR = "public, max-age=31536000, immutable"
TYPES = {
    ".html": "text/html; charset=utf-8",
    ".js": "application/javascript; charset=utf-8",
    ".wasm": "application/wasm",
    ".png": "image/png",
    ".txt": "text/plain; charset=utf-8",
    ".webmanifest": "application/manifest+json; charset=utf-8",
    ".data": "application/octet-stream",
}


def served_files(site):
    return sorted(n for n in os.listdir(site) if not n.endswith(finish_site.COPY_SUFFIXES))


def unbrotli(data):
    return subprocess.run(["brotli", "--decompress", "--stdout"], input=data, capture_output=True,
                          check=True).stdout


# ---- the finishing step on its own ----

def finish_run(work):
    folder = os.path.join(work, "finish")
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    files = {
        "index.html": '<meta property="og:image" content="icon.png"><script src="app.js"></script>'
                      '<link href="app.json"><a href="x/app.js">',
        "app.js": "const SIZES = {};\nfetch('data.bin'); fetch('app.jsx'); // myapp.js stays\n" + "filler " * 400,
        "app.json": '{"icon": "icon.png"}',
        "data.bin": "\x00\x01\x02",
        "icon.png": "not a real picture",
        SERVICE_WORKER: "const VERSION = 'unbuilt';\nconst FILES = [];\n",
        MANIFEST: '{"icons": [{"src": "icon.png"}]}',
    }
    for name, text in files.items():
        with open(os.path.join(folder, name), "w", encoding="utf-8") as f:
            f.write(text)
    before = {n: open(os.path.join(folder, n), "rb").read() for n in files}
    again = folder + "-again"
    shutil.rmtree(again, ignore_errors=True)
    shutil.copytree(folder, again)
    for d in (folder, again):
        subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "web", "deliver", "finish_site.py"), d], check=True)
    names = {plain_name(n): n for n in os.listdir(folder) if not n.endswith(finish_site.COPY_SUFFIXES)}
    read = lambda n: open(os.path.join(folder, names[n]), "rb").read()  # noqa: E731
    check(sorted(names) == sorted(files), f"every file is still there, under its new name: {sorted(names.values())}")
    check(all(names[n] == n for n in KEEP_NAMES), "index.html, the service worker and the manifest keep their names")
    for n in ("app.js", "app.json", "data.bin", "icon.png"):
        m = HASHED_NAME.match(names[n])
        check(m is not None and m.group("hash") == hashlib.sha256(read(n)).hexdigest()[:finish_site.HASH_DIGITS],
              f"{n} is named by the hash of its final bytes: {names[n]}")
    check(read("data.bin") == before["data.bin"], "a file that names nothing keeps its bytes")
    app = read("app.js").decode()
    check(names["data.bin"] in app and "'app.jsx'" in app and "myapp.js" in app,
          f"a name is rewritten where it stands alone, not inside a longer one: {app[:80]!r}")
    sizes = json.loads(re.search(r"^const SIZES = (.*);$", app, re.M).group(1))
    check(sizes == {names["data.bin"]: 3}, f"a file's SIZES line holds the lengths of the files it names: {sizes}")
    check(read("app.js") != before["app.js"] and names["app.js"] != finish_site.hashed_name("app.js", before["app.js"]),
          "a file is hashed after the names in it are rewritten")
    page = read("index.html").decode()
    check(f'src="{names["app.js"]}"' in page and f'href="{names["app.json"]}"' in page
          and f'href="x/{names["app.js"]}"' in page,
          f"the page names the hashed files, after a path too, and app.json is not app.js: {page!r}")
    check(names["icon.png"] in read(MANIFEST).decode(), "the manifest names the hashed icon")
    worker = read(SERVICE_WORKER).decode()
    keep = json.loads(re.search(r"^const FILES = (.*);$", worker, re.M).group(1))
    check(keep == ["./"] + sorted(v for k, v in names.items() if k not in ("index.html", SERVICE_WORKER)),
          f"the service worker keeps every file: {keep}")
    check("'unbuilt'" not in worker, "and carries the folder's version")
    check(os.path.exists(os.path.join(folder, names["app.js"] + ".gz"))
          and not os.path.exists(os.path.join(folder, names["data.bin"] + ".gz")),
          "a file of 1 KiB or more that compresses gets copies; a small one does not")
    same = sorted(os.listdir(folder)) == sorted(os.listdir(again)) and all(
        open(os.path.join(folder, n), "rb").read() == open(os.path.join(again, n), "rb").read()
        for n in os.listdir(folder))
    check(same, "the same folder in gives the same folder out, byte for byte")

    check('content="icon.png"' not in page and f'content="{names["icon.png"]}"' in page and "og:url" not in page,
          "without the site's address, the preview's image is named relative to the page")

    addressed = folder + "-addressed"
    shutil.rmtree(addressed, ignore_errors=True)
    os.makedirs(addressed)
    for name, text in files.items():
        with open(os.path.join(addressed, name), "w", encoding="utf-8") as f:
            f.write(text)
    subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "web", "deliver", "finish_site.py"),
                    "--site-url", "https://demo.example.org/lumova", addressed], check=True)
    page = open(os.path.join(addressed, "index.html"), encoding="utf-8").read()
    check(f'<meta property="og:image" content="https://demo.example.org/lumova/{names["icon.png"]}">' in page
          and '<meta property="og:url" content="https://demo.example.org/lumova/">' in page,
          f"with --site-url, the preview's image has its full address, and og:url is the page's: {page[:200]!r}")

    circle = os.path.join(work, "circle")
    shutil.rmtree(circle, ignore_errors=True)
    os.makedirs(circle)
    for name, text in {"index.html": "a.js", "a.js": "b.js", "b.js": "a.js", SERVICE_WORKER: files[SERVICE_WORKER],
                       MANIFEST: "{}"}.items():
        with open(os.path.join(circle, name), "w", encoding="utf-8") as f:
            f.write(text)
    result = subprocess.run(["/usr/bin/python3", os.path.join(ROOT, "web", "deliver", "finish_site.py"), circle],
                            capture_output=True, text=True)
    check(result.returncode != 0 and "a.js, b.js" in result.stderr,
          f"files that name each other in a circle are refused, by name: {result.stderr.strip()!r}")


# ---- the built site ----

class Tags(HTMLParser):
    def __init__(self):
        super().__init__()
        self.meta = {}
        self.links = {}

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and ("name" in a or "property" in a):
            self.meta[a.get("property") or a.get("name")] = a.get("content", "")
        if tag == "link":
            self.links[a.get("rel")] = a.get("href")


def still_options():
    """The still's --at and --size, as web.sh gives them."""
    with open(WEB_SH, encoding="utf-8") as f:
        text = f.read()
    return re.search(r"^STILL_AT=(\S+)$", text, re.M).group(1), re.search(r"^STILL_SIZE=(\S+)$", text, re.M).group(1)


def site_run(site, work, capture):
    files = served_files(site)
    names = {plain_name(n): n for n in files}
    hashed = [n for n in files if n not in KEEP_NAMES]
    for n in sorted(KEEP_NAMES):
        check(n in files, f"the site has {n}")
    wrong = [n for n in hashed if not HASHED_NAME.match(n) or HASHED_NAME.match(n).group("hash")
             != hashlib.sha256(open(os.path.join(site, n), "rb").read()).hexdigest()[:finish_site.HASH_DIGITS]]
    check(not wrong, f"every other file of the {len(files)} is named by the hash of its bytes ({wrong})")

    plain_left, dangling = [], []
    for n in files:
        if not finish_site.is_text(n):
            continue
        text = open(os.path.join(site, n), encoding="utf-8").read()
        plain_left += [f"{n}: {p}" for p in names if p not in KEEP_NAMES and finish_site.mention(p).search(text)]
        for m in re.finditer(r"[A-Za-z0-9_-]+(?:\.[A-Za-z0-9_-]+)*\.([0-9a-f]{%d})\.[A-Za-z0-9]+" % finish_site.HASH_DIGITS,
                             text):
            if m.group(0) not in files:
                dangling.append(f"{n}: {m.group(0)}")
    check(not plain_left, f"no text file names a hashed file by its plain name ({plain_left[:4]})")
    check(not dangling, f"every hashed name in them is a file of the site ({dangling[:4]})")

    bad, missing = [], []
    for n in files:
        data = open(os.path.join(site, n), "rb").read()
        for suffix, unpack in ((".gz", gzip.decompress), (".br", unbrotli)):
            path = os.path.join(site, n + suffix)
            if os.path.exists(path):
                if unpack(open(path, "rb").read()) != data:
                    bad.append(n + suffix)
            elif len(data) >= 1024 and os.path.splitext(n)[1] in (".html", ".js", ".wasm"):
                missing.append(n + suffix)
    check(not bad, f"every .br and .gz copy holds its file's bytes ({bad})")
    check(not missing, f"every page, script and WebAssembly module of 1 KiB or more has both copies ({missing})")
    stray = [n for n in os.listdir(site) if n.endswith(finish_site.COPY_SUFFIXES) and n[:-3] not in files]
    check(not stray, f"no copy without its file ({stray})")

    worker = open(os.path.join(site, SERVICE_WORKER), encoding="utf-8").read()
    version = re.search(r"^const VERSION = (.*);$", worker, re.M)
    keep = re.search(r"^const FILES = (.*);$", worker, re.M)
    check(version is not None and keep is not None and json.loads(version.group(1)) != "unbuilt",
          f"the service worker carries the build's version ({version and version.group(1)})")
    if keep:
        keep = json.loads(keep.group(1))
        want = ["./"] + [n for n in files if n not in ("index.html", SERVICE_WORKER)]
        check(keep == want, f"and keeps every file of the site: {len(keep)} listed, {len(want)} there")

    manifest = json.load(open(os.path.join(site, MANIFEST), encoding="utf-8"))
    check(manifest.get("name", "").startswith("Lumova") and manifest.get("short_name") == "Lumova"
          and manifest.get("display") == "fullscreen" and re.fullmatch(r"#[0-9a-f]{6}", manifest.get("theme_color", ""))
          and manifest.get("start_url") == "./",
          f"the manifest: name, short name, full screen, theme colour, start address ({manifest})")
    sizes = {}
    for icon in manifest.get("icons", []):
        path = os.path.join(site, icon["src"])
        if os.path.exists(path):
            with Image.open(path) as im:
                sizes[icon["sizes"]] = (im.size, open(path, "rb").read())
    for edge in (192, 512):
        got = sizes.get(f"{edge}x{edge}")
        ours = open(os.path.join(ROOT, "media", f"icon_{edge}.png"), "rb").read()
        check(got is not None and got[0] == (edge, edge) and got[1] == ours,
              f"its {edge}-pixel icon is ours, media/icon_{edge}.png")

    tags = Tags()
    tags.feed(open(os.path.join(site, "index.html"), encoding="utf-8").read())
    meta = tags.meta
    check(len(meta.get("description", "")) >= 50, f"the page has a description: {meta.get('description')!r}")
    check(all(meta.get(k) for k in ("og:title", "og:description", "og:image", "twitter:title", "twitter:description",
                                     "twitter:image", "og:image:alt", "twitter:image:alt", "theme-color"))
          and meta.get("og:type") == "website" and meta.get("twitter:card") == "summary_large_image",
          f"Open Graph and Twitter card tags, a theme colour: {sorted(meta)}")
    image = meta.get("og:image", "")
    check(image == meta.get("twitter:image") and plain_name(image) == "lumova-still.png" and image in files,
          f"both show the still, a file of the site: {image}")
    if image in files:
        with Image.open(os.path.join(site, image)) as im:
            still = np.array(im.convert("RGB"))
        check([str(still.shape[1]), str(still.shape[0])] == [meta.get("og:image:width"), meta.get("og:image:height")],
              f"its size is in the tags: {still.shape[1]}x{still.shape[0]}")
        at, size = still_options()
        frames = os.path.join(work, "still")
        shutil.rmtree(frames, ignore_errors=True)
        subprocess.run([capture, "--media", os.path.join(ROOT, "media"), "--frames", frames, "--at", at,
                        "--size", size], check=True, capture_output=True)
        shot = os.listdir(frames)
        with Image.open(os.path.join(frames, shot[0])) as im:
            captured = np.array(im.convert("RGB"))
        check(len(shot) == 1 and captured.shape == still.shape and (captured == still).all(),
              f"the still is the capture tool's frame at {at}, {size}, pixel for pixel")
    check(tags.links.get("icon") in files and tags.links.get("apple-touch-icon") in files,
          "the page's icon and its home-screen icon are files of the site")


# ---- serving ----

def free_port(host="127.0.0.1"):
    for port in PORTS:
        with socket.socket() as s:
            try:
                s.bind((host, port))
                return port
            except OSError:
                continue
    sys.exit(f"no free port from {PORTS.start} to {PORTS.stop - 1}")


def wait_for_port(host, port, process, seconds=20):
    until = time.monotonic() + seconds
    while time.monotonic() < until:
        if process.poll() is not None:
            return False
        with contextlib.suppress(OSError), socket.create_connection((host, port), timeout=1):
            return True
        time.sleep(0.1)
    return False


def get(host, port, path, encoding):
    connection = http.client.HTTPConnection(host, port, timeout=20)
    headers = {"Accept-Encoding": encoding} if encoding else {}
    connection.request("GET", path, headers=headers)
    response = connection.getresponse()
    body = response.read()
    connection.close()
    return response.status, {k.lower(): v for k, v in response.getheaders()}, body


def check_headers(host, port, site, who):
    """Every file, asked for as browsers do and without compression."""
    files = served_files(site)
    wrong = []
    asked = 0
    for name in files:
        data = open(os.path.join(site, name), "rb").read()
        has = {s: os.path.exists(os.path.join(site, name + s)) for s in (".br", ".gz")}
        for encoding in ("br, gzip, deflate", "gzip, deflate", None):
            want = ("br" if has[".br"] and encoding.startswith("br") else "gzip" if has[".gz"] else None) \
                if encoding else None
            status, headers, body = get(host, port, "/" + name, encoding)
            asked += 1
            if want == "br":
                body = unbrotli(body)
            elif want == "gzip":
                body = gzip.decompress(body)
            ext = os.path.splitext(name)[1]
            problems = []
            if status != 200:
                problems.append(f"status {status}")
            if headers.get("content-encoding") != want:
                problems.append(f"Content-Encoding {headers.get('content-encoding')}, not {want}")
            if body != data:
                problems.append("other bytes")
            if headers.get("content-type") != TYPES.get(ext):
                problems.append(f"Content-Type {headers.get('content-type')}")
            if headers.get("cache-control") != (YEAR if HASHED_NAME.match(name) else "no-cache"):
                problems.append(f"Cache-Control {headers.get('cache-control')}")
            if (has[".br"] or has[".gz"]) and "accept-encoding" not in headers.get("vary", "").lower():
                problems.append(f"Vary {headers.get('vary')}")
            if headers.get("x-content-type-options") != "nosniff":
                problems.append("no nosniff")
            if problems:
                wrong.append(f"{name} ({encoding}): {', '.join(problems)}")
    check(not wrong, f"{who}: all {asked} answers for the {len(files)} files have the right encoding, bytes, type "
                     f"and caching ({len(wrong)} wrong: {wrong[:3]})")
    status, headers, body = get(host, port, "/", "br, gzip")
    index = open(os.path.join(site, "index.html"), "rb").read()
    check(status == 200 and headers.get("cache-control") == "no-cache" and headers.get("content-encoding") == "br"
          and unbrotli(body) == index,
          f"{who}: / is index.html, Brotli, no-cache ({status}, {headers.get('content-encoding')}, "
          f"{headers.get('cache-control')})")
    status, _, _ = get(host, port, "/lumova.0123456789.js", "gzip")
    check(status == 404, f"{who}: a file that is not there is 404 ({status})")


def nginx_conf(work, site, port):
    """An nginx of our own, as a deployer would set it up around the shipped
    rules: Debian's MIME types, Brotli's module, a server block with the
    site as its root."""
    temp = os.path.join(work, "temp")
    os.makedirs(temp, exist_ok=True)
    conf = os.path.join(work, "nginx.conf")
    with open(conf, "w", encoding="utf-8") as f:
        f.write(f"""daemon off;
master_process off;
pid "{work}/nginx.pid";
error_log stderr warn;
load_module "{BROTLI_MODULE}";
events {{ worker_connections 64; }}
http {{
    include /etc/nginx/mime.types;
    default_type application/octet-stream;
    access_log off;
    client_body_temp_path "{temp}/body";
    proxy_temp_path "{temp}/proxy";
    fastcgi_temp_path "{temp}/fastcgi";
    uwsgi_temp_path "{temp}/uwsgi";
    scgi_temp_path "{temp}/scgi";
    server {{
        listen 127.0.0.1:{port};
        root "{os.path.abspath(site)}";
        include "{SITE_RULES}";
    }}
}}
""")
    return conf


@contextlib.contextmanager
def nginx(site, work):
    port = free_port()
    conf = nginx_conf(work, site, port)
    process = subprocess.Popen([NGINX, "-p", work, "-c", conf, "-e", "stderr"], stderr=subprocess.PIPE, text=True)
    try:
        if not wait_for_port("127.0.0.1", port, process):
            process.kill()
            sys.exit(f"nginx did not start: {process.communicate()[1]}")
        yield port
    finally:
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(10)
            except subprocess.TimeoutExpired:
                process.kill()
        process.wait()


def nginx_run(site, work):
    with nginx(site, work) as port:
        check_headers("127.0.0.1", port, site, "nginx with the shipped rules")


def websh_run(site, work):
    out = os.path.dirname(os.path.abspath(site))
    log = os.path.join(out, "build.log")
    prepared = os.path.join(out, "prepared")
    looked = lambda p: (os.stat(p).st_ino, os.stat(p).st_mtime_ns)  # noqa: E731
    before = {p: looked(p) for p in (site, prepared, os.path.join(site, "index.html"))
              if os.path.exists(p)}
    result = subprocess.run(["bash", WEB_SH, "--build-only"], capture_output=True, text=True, timeout=900)
    lines = result.stdout.splitlines()
    check(result.returncode == 0 and len(lines) == 1 and lines[0].startswith("web.sh: the site is in")
          and result.stderr == "",
          f"a second build with nothing changed says one line: {lines}, {result.stderr[-300:]!r}")
    after = {p: looked(p) for p in before}
    check(len(before) == 3 and before == after,
          "and leaves the prepared media and the site as they were (the same folders and files, untouched)")
    log_text = open(log, encoding="utf-8").read() if os.path.exists(log) else ""
    check("preparing the media" not in log_text and "capturing the still" not in log_text,
          "it neither prepared the media nor captured the still again")

    # A port that is taken: refused before anything is built.
    log_seen = looked(log)
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", 0))
        taken.listen(1)
        port = taken.getsockname()[1]
        result = subprocess.run(["bash", WEB_SH, "--port", str(port)], capture_output=True, text=True, timeout=300)
    check(result.returncode == 1 and f"port {port}" in result.stderr and "taken" in result.stderr
          and result.stdout == "",
          f"a port that is taken is refused in one line: {result.stderr.strip()!r}")
    check(looked(log) == log_seen, "before anything was built (the build's log is untouched)")

    # On another address of this machine (127.0.0.2 is one, on the loopback).
    host = "127.0.0.2"
    port = free_port(host)
    process = subprocess.Popen(["bash", WEB_SH, "--no-build", "--host", host, "--port", str(port)],
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, start_new_session=True)
    try:
        up = wait_for_port(host, port, process)
        check(up, f"web.sh --host {host} serves there")
        if up:
            check_headers(host, port, site, "web.sh")
        process.send_signal(signal.SIGINT)
        stdout, stderr = process.communicate(timeout=20)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
    check(f"http://{host}:{port}/" in stdout and "https" in stdout and len(stdout.splitlines()) == 3,
          f"it says where a phone opens the page, and what it lacks there: {stdout!r}")
    check(stderr == "", f"and nothing else ({stderr[-300:]!r})")
    check(process.returncode is not None and process.returncode in (0, -signal.SIGINT, 130),
          f"Ctrl-C stops it ({process.returncode})")

    helps = [subprocess.run(["bash", WEB_SH, flag], capture_output=True, text=True, timeout=60) for flag in ("-h", "--help")]
    check(all(h.returncode == 0 for h in helps) and helps[0].stdout == helps[1].stdout
          and "--host ADDR" in helps[0].stdout and "--port N" in helps[0].stdout,
          f"-h is --help, and it names --host and --port: {helps[0].stdout[:200]!r}")
    wrong = subprocess.run(["bash", WEB_SH, "--hots", "1.2.3.4"], capture_output=True, text=True, timeout=60)
    check(wrong.returncode == 2 and "--hots" in wrong.stderr, f"an unknown option is refused: {wrong.stderr!r}")


def lighthouse_run(site, work):
    lighthouse = os.path.join(HERE, "node_modules", ".bin", "lighthouse")
    report_path = os.path.join(work, "lighthouse-mobile.json")
    with nginx(site, os.path.join(work, "nginx")) as port:
        for attempt in range(1, LIGHTHOUSE_TRIES + 1):
            load_before = os.getloadavg()[0]
            result = subprocess.run(
                [lighthouse, f"http://127.0.0.1:{port}/", "--quiet", "--output=json", f"--output-path={report_path}",
                 "--only-categories=performance,accessibility,best-practices,seo",
                 "--chrome-flags=--headless=new --no-sandbox --disable-gpu"],
                env={**os.environ, "CHROME_PATH": os.environ.get("CHROMIUM", "/usr/bin/chromium")},
                capture_output=True, text=True, timeout=300)
            load_after = os.getloadavg()[0]
            if result.returncode == 0:
                break
            said = result.stderr.strip().splitlines()[-1:] or ["no message"]
            print(f"NOTE    Lighthouse failed (load average {load_after:.1f}): {said[0]}", flush=True)
            if "exceeded the allotted time" not in result.stderr or attempt == LIGHTHOUSE_TRIES:
                sys.exit(f"lighthouse failed, {attempt} times in {attempt} tries: {result.stderr[-1000:]}")
    report = json.load(open(report_path, encoding="utf-8"))
    scores = {k: round(v["score"] * 100) for k, v in report["categories"].items()}
    print(f"        Lighthouse {report['lighthouseVersion']}, mobile: {scores}; load average {load_before:.1f} "
          f"before, {load_after:.1f} after")
    lost = [f"{c}: {a['id']} ({report['audits'][a['id']].get('displayValue') or report['audits'][a['id']]['score']})"
            for c, v in report["categories"].items() for a in v["auditRefs"]
            if a["weight"] > 0 and report["audits"][a["id"]]["score"] is not None
            and report["audits"][a["id"]]["score"] < 1]
    if lost:
        print("        below full marks: " + "; ".join(lost))
    check(report["lighthouseVersion"] == "12.2.3", f"it is Lighthouse 12.2.3 ({report['lighthouseVersion']})")
    for category in ("accessibility", "best-practices", "seo"):
        check(scores.get(category) == 100, f"{category}: {scores.get(category)} of 100")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    part = sys.argv[1]
    if part == "finish" and len(sys.argv) == 3:
        work = sys.argv[2]
        os.makedirs(work, exist_ok=True)
        finish_run(work)
    elif len(sys.argv) >= 4:
        site, work = sys.argv[2], sys.argv[3]
        os.makedirs(work, exist_ok=True)
        if part == "site" and len(sys.argv) == 5:
            site_run(site, work, sys.argv[4])
        elif part == "nginx":
            nginx_run(site, work)
        elif part == "websh":
            websh_run(site, work)
        elif part == "lighthouse":
            os.makedirs(os.path.join(work, "nginx"), exist_ok=True)
            lighthouse_run(site, work)
        else:
            sys.exit(__doc__)
    else:
        sys.exit(__doc__)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
