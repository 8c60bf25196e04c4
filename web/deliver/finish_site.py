#!/usr/bin/python3
"""Finishes the assembled site folder for delivery, whatever files it holds.

usage: finish_site.py [--site-url URL] SITE
       finish_site.py --size SITE   what a browser downloads from the folder

1. Content-hashed names. Every file except index.html, the service worker
   and the manifest (whose addresses must stay the same) is renamed
   NAME.HASH.EXT, HASH being the first ten hex digits of the SHA-256 of
   its final bytes, so that a server can let browsers keep it for a year.
   Every mention of a file's plain name in the site's text files (HTML,
   JavaScript, CSS, JSON, the manifest) is rewritten to its new name; a
   file is hashed after the names in it are rewritten, so a change in any
   file changes the names of all the files that lead to it. A text file's
   line `const SIZES = {};` is filled in with the byte lengths of the files
   it names (by their final names): a file sent compressed arrives with
   only its compressed length.
   With --site-url (the address the site will be served at), the page's
   <meta> tags that name a file of the site (the link preview's image)
   name it by its full address, and og:url names the page: link previews
   want full addresses, which the site cannot know by itself.
2. The service worker's list of files to keep and its version: the
   worker's lines `const VERSION = ...;` and `const FILES = ...;` are
   filled in from the folder, so the list holds whatever the build put
   there, and the version (a hash over every file) changes with any of
   them.
3. Precompressed copies: NAME.br (Brotli, quality 11) and NAME.gz (gzip,
   level 9) beside every file of 1 KiB or more that they make at least
   5% smaller. A server sends one of them with Content-Encoding when the
   browser accepts it (web/deliver/nginx-site.conf).

The output depends only on the files' bytes: the same folder in gives the
same folder out.
"""

import gzip
import hashlib
import html
import json
import os
import re
import subprocess
import sys
import urllib.parse

# The files whose names stay: the page's own address, and the two that
# browsers look up again under the same name to find a new build.
SERVICE_WORKER = "service-worker.js"
MANIFEST = "manifest.webmanifest"
KEEP_NAMES = {"index.html", SERVICE_WORKER, MANIFEST}

# Files in which other files are named.
TEXT_EXTENSIONS = {".html", ".js", ".mjs", ".css", ".json", ".webmanifest", ".svg", ".txt"}

HASH_DIGITS = 10
# A hashed name: the plain name's stem, a dot, the hash, the extension.
HASHED_NAME = re.compile(r"^(?P<stem>.+)\.(?P<hash>[0-9a-f]{%d})(?P<ext>\.[A-Za-z0-9]+)$" % HASH_DIGITS)

# The line a text file leaves for the lengths of the files it names.
SIZES_LINE = re.compile(r"^(\s*const SIZES = )\{\};$", re.M)

COMPRESS_MIN_BYTES = 1024
COMPRESS_MIN_SAVING = 0.05
COPY_SUFFIXES = (".br", ".gz")


def hashed_name(name, data):
    stem, ext = os.path.splitext(name)
    return f"{stem}.{hashlib.sha256(data).hexdigest()[:HASH_DIGITS]}{ext}"


def plain_name(name):
    """The name a file had before it was hashed (name itself if it was not)."""
    m = HASHED_NAME.match(name)
    return m.group("stem") + m.group("ext") if m else name


def mention(name):
    """A file's name where it stands as a name of its own: not part of a
    longer name (lumova.js in mylumova.js or lumova.json)."""
    return re.compile(r"(?<![A-Za-z0-9_.-])" + re.escape(name) + r"(?![A-Za-z0-9_-]|\.[A-Za-z0-9])")


def is_text(name):
    return os.path.splitext(name)[1] in TEXT_EXTENSIONS


def finish_names(site, files):
    """Renames every file but KEEP_NAMES to its hashed name, rewriting the
    names in the text files first. Returns {plain name: final name}."""
    content = {}
    for name in files:
        with open(os.path.join(site, name), "rb") as f:
            content[name] = f.read()
    renamed = sorted(n for n in files if n not in KEEP_NAMES)
    patterns = {n: mention(n) for n in renamed}
    # Which renamed files each text file names.
    needs = {}
    for name in files:
        if is_text(name):
            text = content[name].decode("utf-8")
            needs[name] = {n for n in renamed if n != name and patterns[n].search(text)}
        else:
            needs[name] = set()

    final = {}

    def rewrite(name):
        if not is_text(name) or not needs[name]:
            return content[name]
        text = content[name].decode("utf-8")
        for n in sorted(needs[name], key=len, reverse=True):
            text = patterns[n].sub(final[n], text)
        sizes = {final[n]: len(content[n]) for n in sorted(needs[name])}
        text = SIZES_LINE.sub(lambda m: m.group(1) + json.dumps(sizes, sort_keys=True) + ";", text, count=1)
        return text.encode("utf-8")

    waiting = set(files)
    while waiting:
        ready = sorted(n for n in waiting if needs[n] <= final.keys())
        if not ready:
            sys.exit("finish_site: these files name each other in a circle, so no hash can come first: "
                     + ", ".join(sorted(waiting)))
        for name in ready:
            data = rewrite(name)
            final[name] = name if name in KEEP_NAMES else hashed_name(name, data)
            content[name] = data
            waiting.discard(name)

    for name in files:
        os.remove(os.path.join(site, name))
    for name in files:
        with open(os.path.join(site, final[name]), "wb") as f:
            f.write(content[name])
    return final


def full_addresses(site, site_url):
    """The page's <meta> tags that name a file of the site get its full
    address, and og:url the page's, before the first Open Graph tag."""
    path = os.path.join(site, "index.html")
    with open(path, encoding="utf-8") as f:
        page = f.read()
    files = set(os.listdir(site))

    def full(m):
        name = html.unescape(m.group(2))
        if name not in files:
            return m.group(0)
        return m.group(1) + html.escape(urllib.parse.urljoin(site_url, name)) + m.group(3)

    page = re.sub(r'(<meta\s[^>]*\bcontent=")([^"]*)(")', full, page)
    if 'property="og:url"' not in page:
        page = page.replace('<meta property="og:', f'<meta property="og:url" content="{html.escape(site_url)}">\n'
                            '<meta property="og:', 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(page)


def fill_service_worker(site):
    """Writes the list of every file to keep, and the version, into the
    service worker. The page itself is kept as './', the address it is
    opened at."""
    path = os.path.join(site, SERVICE_WORKER)
    with open(path, encoding="utf-8") as f:
        source = f.read()
    names = sorted(n for n in os.listdir(site) if n != SERVICE_WORKER)
    # The worker's own code counts too: a new worker starts a new copy.
    digest = hashlib.sha256(source.encode())
    for name in names:
        with open(os.path.join(site, name), "rb") as f:
            digest.update(name.encode() + b"\0" + hashlib.sha256(f.read()).digest())
    version = digest.hexdigest()[:HASH_DIGITS]
    keep = ["./"] + [n for n in names if n != "index.html"]
    filled, count_v = re.subn(r"^const VERSION = .*;$", "const VERSION = " + json.dumps(version) + ";",
                              source, count=1, flags=re.M)
    filled, count_f = re.subn(r"^const FILES = .*;$", lambda _: "const FILES = " + json.dumps(keep) + ";",
                              filled, count=1, flags=re.M)
    if count_v != 1 or count_f != 1:
        sys.exit(f"finish_site: {SERVICE_WORKER} has no line 'const VERSION = ...;' or 'const FILES = ...;' to fill in")
    with open(path, "w", encoding="utf-8") as f:
        f.write(filled)
    return version, keep


def compress(site):
    """The .br and .gz copies; returns {name: (size, gz size, br size)}
    for the files that got them."""
    copies = {}
    for name in sorted(os.listdir(site)):
        path = os.path.join(site, name)
        with open(path, "rb") as f:
            data = f.read()
        if len(data) < COMPRESS_MIN_BYTES:
            continue
        worth = len(data) * (1 - COMPRESS_MIN_SAVING)
        gz = gzip.compress(data, compresslevel=9, mtime=0)
        if len(gz) > worth:
            continue
        br = subprocess.run(["brotli", "--quality=11", "--stdout", "--no-copy-stat", path],
                            check=True, capture_output=True).stdout
        with open(path + ".gz", "wb") as f:
            f.write(gz)
        if len(br) <= worth:
            with open(path + ".br", "wb") as f:
                f.write(br)
        copies[name] = (len(data), len(gz), len(br))
    return copies


def size_summary(site):
    """What a browser downloads: the files as they are, and with each one's
    Brotli copy where it has one."""
    served = [n for n in os.listdir(site) if not n.endswith(COPY_SUFFIXES)]
    plain = sum(os.path.getsize(os.path.join(site, n)) for n in served)
    packed = sum(os.path.getsize(os.path.join(site, n + ".br" if os.path.exists(os.path.join(site, n + ".br")) else n))
                 for n in served)
    return f"{len(served)} files, {plain / 1e6:.1f} MB; {packed / 1e6:.1f} MB with Brotli"


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--size":
        print(size_summary(sys.argv[2]))
        return
    args = sys.argv[1:]
    site_url = None
    if len(args) == 3 and args[0] == "--site-url":
        site_url = args[1]
        if not re.match(r"^https?://[^/\s]+", site_url):
            sys.exit(f"finish_site: --site-url needs an http or https address, not {site_url!r}")
        if not site_url.endswith("/"):
            site_url += "/"
        args = args[2:]
    if len(args) != 1:
        sys.exit(__doc__)
    site = args[0]
    files = sorted(n for n in os.listdir(site) if os.path.isfile(os.path.join(site, n)))
    stale = [n for n in files if n.endswith(COPY_SUFFIXES) or HASHED_NAME.match(n)]
    if stale:
        sys.exit(f"finish_site: {site} is finished already (it holds {stale[0]}); give it the files as built")
    missing = [n for n in KEEP_NAMES if n not in files]
    if missing:
        sys.exit(f"finish_site: {site} has no {', '.join(sorted(missing))}")
    finish_names(site, files)
    if site_url:
        full_addresses(site, site_url)
    fill_service_worker(site)
    compress(site)


if __name__ == "__main__":
    main()
