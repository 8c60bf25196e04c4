#!/usr/bin/python3
"""Writes the licence notice of the WebAssembly runtime that the web build
compiles in, from Debian's emscripten package itself, so that it names the
version and the terms of the emscripten that built the site.

    runtime_notice.py OUTPUT

What of emscripten ends up in the site: lumova.js is its JavaScript runtime,
generated from its library files; lumova.wasm and mixer.wasm hold, beside our
code, what they use of its system libraries: the C library (musl and
emscripten's own parts), libc++ and libc++abi, compiler-rt's built-ins and
dlmalloc. The notice gives, for each, the paragraph of the package's
machine-readable copyright file that covers it, the licence texts those
paragraphs name, musl's own COPYRIGHT file and the Apache License 2.0.
"""
import sys
from pathlib import Path

EMSCRIPTEN = Path("/usr/share/emscripten")
COPYRIGHT = Path("/usr/share/doc/emscripten/copyright")
MUSL = EMSCRIPTEN / "system/lib/libc/musl/COPYRIGHT"
APACHE = Path("/usr/share/common-licenses/Apache-2.0")

# The copyright file's paragraphs for what the site holds, by their Files
# field, with what each covers; then the stand-alone licence texts they name.
COVERED = [
    ("*", "emscripten: its JavaScript runtime (lumova.js) and its own parts of the libraries"),
    ("system/lib/compiler-rt/*", "compiler-rt's built-in functions"),
    ("system/lib/libcxx/*", "libc++, the C++ library"),
    ("system/lib/libcxxabi/*", "libc++abi, the C++ library's run-time support"),
    ("system/lib/dlmalloc.c", "dlmalloc, the memory allocator"),
]
LICENCES = ["Expat", "NCSA~Mozilla"]


def paragraphs(text):
    """The deb822 paragraphs, each as (dict of field -> value, raw text)."""
    for raw in text.split("\n\n"):
        raw = raw.strip("\n")
        if not raw:
            continue
        fields, name = {}, None
        for line in raw.split("\n"):
            if line[:1] in (" ", "\t") and name:
                fields[name] += "\n" + line
            elif ":" in line:
                name, value = line.split(":", 1)
                fields[name] = value.strip()
        yield fields, raw


def main():
    out = Path(sys.argv[1])
    version = (EMSCRIPTEN / "emscripten-version.txt").read_text().strip().strip('"')
    found = list(paragraphs(COPYRIGHT.read_text()))
    by_files = {" ".join(f["Files"].split()): raw for f, raw in found if "Files" in f}
    standalone = {f["License"].split("\n", 1)[0].strip(): raw for f, raw in found
                  if set(f) == {"License"} and "\n" in f["License"]}

    parts = [
        "The web page's runtime: what of emscripten %s the site holds, and its licences" % version,
        "",
        "The demo's page runs the demo compiled to WebAssembly by emscripten %s, from" % version,
        "Debian's emscripten package. Beside our own code (LICENSE.txt) and media",
        "(LICENSE-media.txt), the site holds code of emscripten's:",
        "",
        "- lumova.js: emscripten's JavaScript runtime, generated from its library files;",
        "- lumova.wasm and mixer.wasm: what they use of emscripten's system libraries,",
        "  compiled in: its C library (musl, with emscripten's own parts), libc++ and",
        "  libc++abi, compiler-rt's built-in functions, and dlmalloc.",
        "",
        "Their terms follow as the package states them: the paragraphs of its",
        "copyright file (%s) that cover those parts, the licence" % COPYRIGHT,
        "texts they name, musl's COPYRIGHT file (%s)," % MUSL.relative_to(EMSCRIPTEN),
        "and the Apache License 2.0 (%s)." % APACHE,
    ]
    for files, what in COVERED:
        if files not in by_files:
            raise SystemExit("runtime_notice.py: no paragraph for %s in %s" % (files, COPYRIGHT))
        parts += ["", "", "== %s ==" % what, "", by_files[files]]
    for name in LICENCES:
        if name not in standalone:
            raise SystemExit("runtime_notice.py: no licence text %s in %s" % (name, COPYRIGHT))
        parts += ["", "", "== The licence text %s ==" % name, "", standalone[name]]
    parts += ["", "", "== musl, the C library: its COPYRIGHT file ==", "", MUSL.read_text().rstrip("\n")]
    parts += ["", "", "== The Apache License 2.0 ==", "", APACHE.read_text().rstrip("\n"), ""]

    part = out.with_name(out.name + ".part")
    part.write_text("\n".join(parts))
    part.replace(out)


if __name__ == "__main__":
    main()
