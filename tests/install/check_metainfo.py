#!/usr/bin/python3
"""The software centres' metainfo as a distributor configures it.

    check_metainfo.py SOURCE WORKDIR

Configures SOURCE (the demo alone) in WORKDIR with the identity left at its
defaults and then set, and checks the metainfo the build writes:

- the defaults: no home page and no screenshot in it, nothing from an example
  domain, and `appstreamcli validate --pedantic` passes;
- the identity set, the home page and the screenshot on a local web server:
  the id, the home page and the screenshot are the ones given, and
  `appstreamcli validate --pedantic` passes with its network checks, which
  fetch both from the server;
- the same with a screenshot address the server does not have: the
  validation fails, so the check above does look;
- a screenshot without a home page is left out;
- in every case, one release for each entry of debian/changelog, newest
  first, with its version, its date and its items.
"""
import email.utils
import functools
import http.server
import re
import shutil
import subprocess
import sys
import threading
import xml.etree.ElementTree as ET
from pathlib import Path

failures = []


def fail(message):
    print("FAIL:", message)
    failures.append(message)


def changelog_releases(path):
    """(version, YYYY-MM-DD, [item, ...]) for each entry, newest first."""
    releases = []
    version, items = None, []
    for line in Path(path).read_text().splitlines():
        head = re.match(r"^[a-z0-9][a-z0-9.+-]* \(([^)]+)\) ", line)
        if head:
            version, items = head.group(1), []
        elif line.startswith("  * "):
            items.append(line[4:].strip())
        elif line.startswith("    ") and items:
            items[-1] += " " + line.strip()
        elif line.startswith(" -- "):
            when = email.utils.parsedate_tz(line.split(">  ", 1)[1])
            upstream = re.sub(r"-[^-]*$", "", re.sub(r"^[0-9]+:", "", version))
            releases.append((upstream, "%04d-%02d-%02d" % when[:3], items))
            version, items = None, []
    return releases


def configure(source, build, **identity):
    args = ["cmake", "-S", source, "-B", build, "-DDEMO_TESTS=OFF"]
    args += ["-DLUMOVA_%s=%s" % item for item in identity.items()]
    done = subprocess.run(args, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr)
        raise SystemExit("configuring %s failed" % build)
    return Path(build, "packaging", "lumova.metainfo.xml")


def validate(path):
    done = subprocess.run(["appstreamcli", "validate", "--pedantic", "--explain", str(path)],
                          capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def check_common(name, path, want_releases, app_id):
    text = path.read_text()
    root = ET.fromstring(text)
    if root.findtext("id") != app_id:
        fail("%s: id %r, not %r" % (name, root.findtext("id"), app_id))
    if "example" in text:
        fail("%s: the metainfo names an example domain" % name)
    got = [(r.get("version"), r.get("date"), [li.text for li in r.findall("description/ul/li")])
           for r in root.findall("releases/release")]
    if got != want_releases:
        fail("%s: releases %r, not the changelog's %r" % (name, got, want_releases))
    return root


class Server(http.server.SimpleHTTPRequestHandler):
    asked = []

    def log_message(self, *args):
        pass

    def do_GET(self):
        Server.asked.append(self.path)
        super().do_GET()

    def do_HEAD(self):
        Server.asked.append(self.path)
        super().do_HEAD()


class QuietServer(http.server.ThreadingHTTPServer):
    """Says nothing when a client hangs up before the whole answer, as the
    validator may once it has seen enough."""

    def handle_error(self, request, client_address):
        if not isinstance(sys.exc_info()[1], (BrokenPipeError, ConnectionResetError)):
            super().handle_error(request, client_address)


def main():
    source, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    shutil.rmtree(work, ignore_errors=True)
    site = work / "site"
    site.mkdir(parents=True)
    (site / "index.html").write_text("<!doctype html><title>Lumova</title><p>Lumova</p>\n")
    shutil.copy(source / "docs" / "contact_sheet.png", site / "contact_sheet.png")
    releases = changelog_releases(source / "debian" / "changelog")
    if not releases:
        fail("no entries read from debian/changelog")
    build = str(work / "build")

    # The defaults.
    path = configure(str(source), build)
    cache = Path(build, "CMakeCache.txt").read_text()
    default_id = re.search(r"^LUMOVA_APP_ID:STRING=(.*)$", cache, re.M).group(1)
    root = check_common("defaults", path, releases, default_id)
    if root.find("url") is not None or root.find("screenshots") is not None:
        fail("defaults: a home page or a screenshot without a home page: %s" % path.read_text())
    status, said = validate(path)
    print("defaults:", said.strip())
    if status != 0:
        fail("defaults: appstreamcli validate fails")

    server = QuietServer(("127.0.0.1", 0), functools.partial(Server, directory=str(site)))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    home = "http://127.0.0.1:%d/" % server.server_address[1]
    try:
        # The identity set, the pages served.
        identity = dict(APP_ID="net.lumova.lumova", HOMEPAGE=home,
                        CONTACT="A Distributor <someone@lumova.invalid>",
                        SCREENSHOT=home + "contact_sheet.png")
        path = configure(str(source), build, **identity)
        root = check_common("set", path, releases, identity["APP_ID"])
        if root.findtext("url[@type='homepage']") != home:
            fail("set: the home page is %r" % root.findtext("url[@type='homepage']"))
        if root.findtext("screenshots/screenshot/image") != identity["SCREENSHOT"]:
            fail("set: the screenshot is %r" % root.findtext("screenshots/screenshot/image"))
        Server.asked.clear()
        status, said = validate(path)
        print("set:", said.strip())
        if status != 0:
            fail("set: appstreamcli validate fails with the network")
        for asked in ("/", "/contact_sheet.png"):
            if asked not in Server.asked:
                fail("set: the validation never fetched %s (it fetched %s)" % (asked, Server.asked))
        if re.search(r"^[EW]: ", said, re.M):
            fail("set: errors or warnings")

        # A screenshot the server does not have.
        path = configure(str(source), build, **dict(identity, SCREENSHOT=home + "no-such-sheet.png"))
        status, said = validate(path)
        if status == 0 or "screenshot-image-not-found" not in said:
            fail("a missing screenshot passes the validation: %s" % said)

        # A screenshot without a home page.
        path = configure(str(source), build, **dict(identity, HOMEPAGE=""))
        root = check_common("no home page", path, releases, identity["APP_ID"])
        if root.find("screenshots") is not None or root.find("url") is not None:
            fail("no home page: the metainfo still has a screenshot or a home page")
    finally:
        server.shutdown()

    if failures:
        print("check_metainfo: %d check(s) failed" % len(failures))
        return 1
    print("check_metainfo: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
