#!/usr/bin/python3
"""The site's licences: every file the page links to is in the site, and the
runtime's notice holds the terms of what emscripten compiled in, as Debian's
emscripten package states them (web/runtime_notice.py wrote it). The site's
files carry the hashes of their bytes in their names (web/deliver/), so each
is known by its plain name.

    check_licences.py SITE
"""
import html.parser
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "deliver"))
from finish_site import plain_name  # noqa: E402

EMSCRIPTEN = Path("/usr/share/emscripten")


class Links(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.links = []

    def handle_starttag(self, tag, attrs):
        href = dict(attrs).get("href")
        if tag == "a" and href:
            self.links.append(href)


def main():
    site = Path(sys.argv[1])
    failures = []
    page = Links()
    page.feed((site / "index.html").read_text())
    licences = [link for link in page.links if link.startswith("LICENSE")]
    for link in licences:
        if not (site / link).is_file() or (site / link).stat().st_size == 0:
            failures.append("the page links to %s, which the site does not have" % link)
    named = {plain_name(link): link for link in licences}
    for wanted in ("LICENSE.txt", "LICENSE-media.txt", "LICENSE-runtime.txt"):
        if wanted not in named:
            failures.append("the page does not link to %s (it links to %s)" % (wanted, page.links))

    runtime = site / named.get("LICENSE-runtime.txt", "LICENSE-runtime.txt")
    notice = runtime.read_text() if runtime.is_file() else ""
    version = (EMSCRIPTEN / "emscripten-version.txt").read_text().strip().strip('"')
    musl = (EMSCRIPTEN / "system/lib/libc/musl/COPYRIGHT").read_text().rstrip("\n")
    apache = Path("/usr/share/common-licenses/Apache-2.0").read_text().rstrip("\n")
    for what, text in [("emscripten's version", "emscripten %s" % version),
                       ("emscripten's copyright", "The Emscripten Authors"),
                       ("the MIT (Expat) text", "Permission is hereby granted, free of charge"),
                       ("the NCSA text", "Neither the names of Mozilla"),
                       ("the LLVM exception", "Apache-2.0 with LLVM exception"),
                       ("dlmalloc's dedication", "released to the public domain"),
                       ("musl's COPYRIGHT, whole", musl),
                       ("the Apache License 2.0, whole", apache)]:
        if text not in notice:
            failures.append("LICENSE-runtime.txt lacks %s" % what)
    for failure in failures:
        print("FAIL:", failure)
    print("check_licences: %s" % ("%d check(s) failed" % len(failures) if failures else
                                  "the page links to %s, all in the site" % ", ".join(licences)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
