#!/usr/bin/python3
"""The web build in headless Chromium, held against the native build.

usage: check_web.py SITE WORKDIR real
       check_web.py SITE WORKDIR escape
       check_web.py SITE WORKDIR missing
       check_web.py SITE WORKDIR frames CAPTURE MEDIA

real    The page plays start to finish on the real clock after a click: the
        program's output is "jee" and the seven tick lines, in order, with no
        page error; the music and the five samples start in the mix. How
        late each start lies in the mix and how many flips a second each
        scene shows are printed, not judged: they measure this machine's
        speed and load, and a timed test would fail on a busy one (the sound
        starts are judged under the virtual clock, in "frames"). Screenshots
        before the click, while playing and after the end are left in WORKDIR.
escape  Escape held down five seconds in ends the run there: no final tick
        line, and the page shows its end.
missing Without WebAssembly the page says so and offers no Play; without Web
        Audio worklets it says the demo plays without sound, and offers Play.
frames  Under the capture tool's virtual clock, the frames the page shows at
        chosen times (at least one in every scene, and the white flash) are
        the native capture's, pixel for pixel, and the page's log of music and
        sample starts is the capture's timeline within one frame.

The site is served on 127.0.0.1, on a free port from 8140 to 8149.
"""

import contextlib
import functools
import http.server
import json
import os
import socket
import subprocess
import sys
import threading

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
FRAME_MS = 1000.0 / 60
# One moment in every scene of a run under the default virtual clock, and
# the white flash (scene 3 from 1000 ms to 1200 ms, here 11.81 to 12.01 s).
MOMENTS = {
    "1.0": "intro, the logo crumbling",
    "2.0": "intro",
    "4.0": "scene 1, the drifting picture",
    "6.0": "scene 1",
    "9.5": "scene 2, the stamps",
    "11.5": "scene 3, the starburst",
    "11.9": "scene 3, the white flash",
    "12.9": "scene 4, the rotozoomer",
    "14.0": "scene 4",
    "17.0": "scene 5, the strip",
    "20.0": "scene 5, a cut-in",
    "25.0": "scene 5, scrolling between cut-ins",
    "28.0": "the end title, the leap",
    "30.0": "the end title",
}

# The capture's check() and its timeline reader.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tools", "capture"))
from checks import check, failures  # noqa: E402
import timeline  # noqa: E402


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


@contextlib.contextmanager
def served(site):
    for port in range(8140, 8150):
        try:
            server = http.server.ThreadingHTTPServer(
                ("127.0.0.1", port), functools.partial(QuietHandler, directory=site))
            break
        except OSError:
            continue
    else:
        sys.exit("no free port from 8140 to 8149")
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{port}/"
    finally:
        server.shutdown()
        server.server_close()


def drive(url, out, *extra):
    result = subprocess.run(["node", os.path.join(HERE, "drive.mjs"), url, out, *extra],
                            capture_output=True, text=True, timeout=300, check=False)
    sys.stdout.write(result.stdout)
    sys.stderr.write(result.stderr)
    if result.returncode != 0:
        sys.exit("the page could not be driven to its end")
    with open(os.path.join(out, "report.json"), encoding="utf-8") as f:
        return json.load(f)


def page_errors(report):
    errors = list(report["errors"]) + list(report["pageErrors"])
    errors += [text for kind, text in report["console"] if kind == "error"]
    return errors


def check_ran_to_the_end(report):
    check(report["state"] == "ended" and report["exitStatus"] == 0,
          f"the run ends by itself with status 0 (state {report['state']}, status {report['exitStatus']})")
    lines = [line for _, line in report["stdout"]]
    ticks = lines[1:]
    check(lines[:1] == ["jee"] and len(ticks) == 7 and all(t.isdigit() for t in ticks)
          and [int(t) for t in ticks] == sorted(int(t) for t in ticks) and int(ticks[-1]) > 31500,
          f"the output is jee and seven rising tick lines, the last past 31500: {lines}")
    console_lines = [text for kind, text in report["console"] if kind == "log"]
    check(console_lines == lines, "the page console shows the same lines")
    errors = page_errors(report)
    check(not errors, f"no page error ({errors[:3]})")
    return ticks


def real_run(site, work):
    with served(site) as url:
        report = drive(url, work, "--screenshots")
    ticks = check_ran_to_the_end(report)
    print(f"        sound output: {report['audio']}; the run took {report['seconds']:.1f} s")

    sound = report["sound"]
    check(any(line.startswith("music ") and " fade 2000 volume 25" in line and " loops -1 " in line
              for line in sound), "the music fades in over 2000 ms at volume 25 and loops")
    samples = [line.split()[2] for line in sound if line.startswith("sample ")]
    check(samples == ["vorsenna", "valahdys", "tajuu", "soikkeli", "lepikko"],
          f"the five samples start in order: {samples}")
    if report["audio"].startswith("web audio"):
        late = [s["lateMs"] for s in report["started"]]
        check(len(late) == 6, f"the mixer started the music and five samples ({len(late)} starts)")
        worst = max(abs(x) for x in late) if late else None
        print("        each start in the mix after the demo asked (ms): " + ", ".join(f"{x:.1f}" for x in late))
        print(f"        worst start in the mix after the request: {worst} ms (one 60 Hz frame is {FRAME_MS:.1f} ms)")
        # Against the demo's own clock: from the music's start on, each
        # sample lies in the mix where the demo's clock says it was asked.
        asked = [float(line.split()[1]) for line in sound if line.split()[0] in ("music", "sample")]
        frames = [s["frame"] for s in report["started"]]
        if len(asked) == len(frames) == 6:
            drift = [(f - frames[0]) / 44.1 - (a - asked[0]) for f, a in zip(frames[1:], asked[1:])]
            print("        each sample in the mix against the demo's clock, from the music's start (ms): " +
                  ", ".join(f"{x:.1f}" for x in drift))
    else:
        check(False, "the page has Web Audio in headless Chromium")

    # Flips per second in each scene, between the tick lines that end them.
    flips = report["flips"]
    stamps = [t for t, line in report["stdout"]]
    edges = [flips[0]] + stamps[1:]
    rates = []
    for i in range(len(edges) - 1):
        a, b = edges[i], edges[i + 1]
        n = sum(1 for f in flips if a <= f < b)
        rates.append(n / ((b - a) / 1000.0))
    names = ["intro", "scene 1", "scene 2", "scene 3", "scene 4", "scene 5", "the end"]
    print("        flips per second: " + ", ".join(f"{n} {r:.0f}" for n, r in zip(names, rates)))
    check(len(rates) == 7, "the flips fall in seven scenes")
    for shot in ("before", "playing", "after"):
        check(os.path.getsize(os.path.join(work, shot + ".png")) > 0, f"a screenshot {shot} the run")


def escape_run(site, work):
    with served(site) as url:
        report = drive(url, work, "--escape-after", "5")
    lines = [line for _, line in report["stdout"]]
    check(report["state"] == "ended" and report["exitStatus"] == 0, "the run ends with status 0")
    check(report["seconds"] < 15, f"it ends at once, not after 31.5 s ({report['seconds']:.1f} s)")
    check(lines[:1] == ["jee"] and 1 <= len(lines) - 1 < 7 and all(int(t) < 31500 for t in lines[1:]),
          f"a quit writes no final tick line: {lines}")
    errors = page_errors(report)
    check(not errors, f"no page error ({errors[:3]})")


def missing_run(site, work):
    with served(site) as url:
        no_wasm = drive(url, os.path.join(work, "no-wasm"), "--hide", "WebAssembly")
        no_audio = drive(url, os.path.join(work, "no-audio"), "--hide", "AudioWorkletNode")
    check(no_wasm["state"] == "unsupported" and "WebAssembly" in no_wasm["status"] and not no_wasm["playable"],
          f"without WebAssembly the page says so: {no_wasm}")
    check(no_audio["state"] == "ready" and "without sound" in no_audio["note"] and no_audio["playable"],
          f"without Web Audio worklets the page says it plays without sound: {no_audio}")


def words_of_png(path):
    rgb = np.array(Image.open(path).convert("RGB"), dtype=np.uint32)
    return (rgb[..., 0] << 16) | (rgb[..., 1] << 8) | rgb[..., 2]


def words_of_rgba(path):
    rgba = np.frombuffer(open(path, "rb").read(), dtype=np.uint8).reshape(480, 640, 4).astype(np.uint32)
    return (rgba[..., 0] << 16) | (rgba[..., 1] << 8) | rgba[..., 2], rgba[..., 3]


def read_timeline(path):
    t = timeline.read(path)
    music = (t.music.at_ms, t.music.file) if t.music else None
    return music, [(s.name, s.at_ms) for s in t.samples], {s.item: s.file for s in t.stills}


def frames_run(site, work, capture, media):
    at = ",".join(MOMENTS)
    native = os.path.join(work, "native")
    result = subprocess.run([capture, "--media", media, "--frames", native, "--at", at, "--png-level", "1",
                             "--timeline", os.path.join(work, "timeline.txt")],
                            capture_output=True, text=True, check=False)
    if result.returncode != 0:
        sys.exit("the native capture failed: " + result.stderr)
    music, samples, stills = read_timeline(os.path.join(work, "timeline.txt"))

    page = os.path.join(work, "page")
    with served(site) as url:
        report = drive(url + "?clock=virtual&at=" + at, page)
    check_ran_to_the_end(report)

    for item, what in MOMENTS.items():
        native_words = words_of_png(os.path.join(native, stills[item]))
        page_words, alpha = words_of_rgba(os.path.join(page, f"frame_{item}.rgba"))
        differing = int((native_words != page_words).sum())
        check(differing == 0 and bool((alpha == 255).all()),
              f"{item} s ({what}): the page's frame is the native one ({differing} pixels differ)")
    flash = words_of_png(os.path.join(native, stills["11.9"]))
    check(bool((flash == 0xffffff).all()), "the moment chosen for the flash is the white flash")

    sound = timeline.parse(report["sound"])
    page_music = sound.music
    page_samples = [(s.name, s.at_ms) for s in sound.samples]
    check(music is not None and page_music is not None and page_music.file == music[1]
          and abs(page_music.at_ms - music[0]) <= FRAME_MS,
          f"the music starts as in the capture ({page_music} against {music})")
    check([n for n, _ in page_samples] == [n for n, _ in samples]
          and all(abs(a - b) <= FRAME_MS for (_, a), (_, b) in zip(page_samples, samples)),
          f"each sample starts as in the capture, within one frame ({page_samples} against {samples})")


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    site, work, mode = sys.argv[1], sys.argv[2], sys.argv[3]
    os.makedirs(work, exist_ok=True)
    if mode == "real":
        real_run(site, work)
    elif mode == "missing":
        missing_run(site, work)
    elif mode == "escape":
        escape_run(site, work)
    elif mode == "frames" and len(sys.argv) == 6:
        frames_run(site, work, sys.argv[4], sys.argv[5])
    else:
        sys.exit(__doc__)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
