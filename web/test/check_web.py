#!/usr/bin/python3
"""The web page in a browser engine, held against the native build.

usage: check_web.py ENGINE real    SITE WORKDIR
       check_web.py ENGINE escape  SITE WORKDIR
       check_web.py ENGINE missing SITE WORKDIR
       check_web.py ENGINE frames  SITE WORKDIR FLIP_HASHES TIMELINE
       check_web.py ENGINE stream  SITE WORKDIR
       check_web.py chromium slow  SITE WORKDIR
       check_web.py phone  phone   SITE WORKDIR
       check_web.py chromium offline SITE WORKDIR
       check_web.py phone  states  SITE WORKDIR

ENGINE is chromium, firefox or webkit (see drive.mjs).

real    The page plays start to finish on the real clock after a click: it
        ends on "The end.", the program's output is "jee" and the seven tick
        lines, in order, with no page error; the music and the five samples
        are asked for in order. The sound either plays, or is given up
        within about 1.5 s and the page says in one line that it plays
        silent; the picture never waits for it. How late each start lies in
        the mix and how many flips a second each scene shows are printed,
        not judged: they measure this machine's speed and load. The
        screenshot mid-run must show a picture, not a black page.
escape  Escape held down five seconds in ends the run there: no final tick
        line, and the page says "Stopped.".
missing What the page says before Play: the flash warning, what the demo is
        and its licences, our icon; without WebAssembly or DecompressionStream
        that it cannot run, with no Play; without Web Audio worklets that it
        plays without sound, with Play; opened as a file, that its folder
        must be served.
frames  Under the capture tool's virtual clock every flipped frame, read
        back from the canvas and hashed, is the native capture's at the same
        virtual time (FLIP_HASHES, from capture --flip-hashes), with each
        media file given to the demo only at the moment the archive says it
        is first needed. The page's log of music and sample starts is the
        capture's timeline within one frame.
stream  The page's bytes come slowly (Chromium: DevTools' "Slow 4G"
        emulation; Firefox and WebKit: the tests' server sends all files
        through one link of 120 KB/s) and Play is tapped the moment it can be. The progress bar
        is in the page as served and shows when the first of the media
        arrives (Chromium: it was painted before), its figures rise to the
        whole; the tap keeps the page with its bar until the run starts by
        itself; the first frame shows before the last of the music has
        arrived; the demo never waits for its media and the music never
        plays before its sound is there; the run ends as usual. How many
        seconds after opening the page the first frame showed is printed.
slow    Chromium on a network slower than the demo plays (1 Mbit/s, 300 ms
        round trip): after the tap the page says how long until the run
        starts, the start is held back until the rest can arrive in time,
        and then the run plays to its end without ever waiting for media,
        while the rest still arrives.
phone   Chromium as a portrait phone: a tap starts the demo, the frame fills
        the width with bars above and below, its pixels are sharp (every
        colour of a screenshot in the intro is one of the canvas's), a double
        tap does not zoom (the emulation never zooms on one, so the page must
        also be laid out at the device's width, with taps on the frame for
        the page alone). The flips per second of every scene are printed,
        unthrottled and with the CPU slowed four and six times.
offline Chromium: once the page has loaded, the service worker keeps every
        file of the site in one cache named by the build's version; a new
        build (a new worker version) replaces that copy; with the server
        gone, the page opens again from the copy and plays to "The end.";
        played again and stopped with Escape it says "Stopped.", and played
        a third time to its end "The end." again. The flash warning shows
        before every run, replays included.
states  Chromium as a portrait phone: the hint speaks of tapping; while a run
        plays, a stop control of at least 44 x 44 CSS pixels shows, on top,
        and a tap on it stops the run at once ("Stopped.", no final tick
        line); the screen is kept awake during the run and let go at its end
        (the Wake Lock's calls, faked and logged); a run in a tab that goes
        hidden stops ("Stopped."); a run left for another page says
        "Stopped.", not "The end.", when Back brings the page back from the
        back/forward cache.

The site is served on 127.0.0.1, on a free port from 8140 to 8179, with the
tests' probe (web/test/probe) beside it.
"""

import contextlib
import functools
import http.server
import json
import os
import re
import shutil
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.parse

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
FRAME_MS = 1000.0 / 60
SAMPLES = ["vorsenna", "valahdys", "tajuu", "soikkeli", "lepikko"]
# WebKitGTK's web process now and then crashes in a long automated run; a
# crash is said, and the run tried once more.
WEBKIT_TRIES = 2

# The capture's check(); the site's hashed names; the timeline's reader and
# the demo's facts.
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "capture"))
sys.path.insert(0, os.path.join(HERE, "..", "deliver"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "playback"))
from checks import check, failures  # noqa: E402
import facts  # noqa: E402
import timeline  # noqa: E402
from finish_site import plain_name  # noqa: E402

# The scenes that play, in order.
SCENES = [scene.name for scene in facts.SCENES if scene.plays]


def site_names(site):
    """{plain name: the name in the built site}, e.g. lumova.js ->
    lumova.0123456789.js."""
    return {plain_name(n): n for n in os.listdir(site)}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    """The site as it is, the probe under /probe/, and the page with the
    probe's observer put in after the player (and, for ?hide=NAME, a feature
    taken away before anything runs). The probe's own pages name the site's
    files by their plain names (../lumova.js), which lead to the hashed ones.
    With a link, the files go out through it, at its rate."""

    def __init__(self, *args, link=None, **kwargs):
        self.link = link
        super().__init__(*args, **kwargs)

    def log_message(self, *args):
        pass

    def copyfile(self, source, outputfile):
        if self.link is None:
            return super().copyfile(source, outputfile)
        while True:
            chunk = source.read(16384)
            if not chunk:
                break
            self.link.take(len(chunk))
            outputfile.write(chunk)
        return None

    def translate_path(self, path):
        parts = urllib.parse.urlsplit(path).path
        if parts.startswith("/probe/"):
            return os.path.join(HERE, "probe", os.path.basename(parts))
        found = super().translate_path(path)
        if not os.path.exists(found) and os.path.dirname(os.path.abspath(found)) == os.path.abspath(self.directory):
            name = site_names(self.directory).get(os.path.basename(found))
            if name:
                return os.path.join(self.directory, name)
        return found

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path not in ("/", "/index.html"):
            return super().do_GET()
        with open(os.path.join(self.directory, "index.html"), encoding="utf-8") as f:
            html = f.read()
        player = f'<script src="{site_names(self.directory)["lumova-player.js"]}"></script>'
        check(player in html, f"the page loads the player ({player})")
        html = html.replace(player, player + '\n<script src="probe/observe.js"></script>', 1)
        hide = urllib.parse.parse_qs(url.query).get("hide")
        if hide:
            html = html.replace("<head>", f"<head>\n<script>delete window.{hide[0]};</script>", 1)
        body = html.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class Link:
    """A network link of our own for engines that cannot emulate one: every
    response shares its rate, in bytes a second."""

    def __init__(self, rate):
        self.rate = rate
        self.lock = threading.Lock()
        self.free_at = 0.0

    def take(self, size):
        with self.lock:
            start = max(time.monotonic(), self.free_at)
            self.free_at = start + size / self.rate
            until = self.free_at
        time.sleep(max(0.0, until - time.monotonic()))


@contextlib.contextmanager
def served(site, rate=None):
    for port in range(8140, 8180):
        try:
            server = http.server.ThreadingHTTPServer(
                ("127.0.0.1", port),
                functools.partial(SiteHandler, directory=site, link=Link(rate) if rate else None))
            break
        except OSError:
            continue
    else:
        sys.exit("no free port from 8140 to 8179")
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield f"http://127.0.0.1:{port}/"
    finally:
        server.shutdown()
        server.server_close()


class BuildHandler(http.server.SimpleHTTPRequestHandler):
    """A copy of the built site as it is, for the offline test, and two
    requests of the test's own: /probe/control/new-build gives the service
    worker a new version, as a new build does, and /probe/control/offline
    cuts the network: from then on every connection is reset unanswered (the
    port stays ours, so no other server on this machine can answer in our
    place)."""

    def log_message(self, *args):
        pass

    def handle(self):
        if self.server.went_offline:
            self.server.refused += 1
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
            return
        super().handle()

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        if path == "/probe/control/new-build":
            worker = os.path.join(self.directory, "service-worker.js")
            with open(worker, encoding="utf-8") as f:
                text = f.read()
            version = json.loads(re.search(r"^const VERSION = (.*);$", text, re.M).group(1))
            new = version + "-next"
            with open(worker, "w", encoding="utf-8") as f:
                f.write(text.replace(f"const VERSION = {json.dumps(version)};", f"const VERSION = {json.dumps(new)};"))
            # Its compressed copies would still hold the old one.
            for suffix in (".br", ".gz"):
                with contextlib.suppress(FileNotFoundError):
                    os.remove(worker + suffix)
            return self.answer(new)
        if path == "/probe/control/offline":
            self.answer("offline")
            self.server.went_offline = True
            return None
        return super().do_GET()

    def answer(self, text):
        body = text.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)


@contextlib.contextmanager
def served_copy(site, work):
    """A copy of the site, served with BuildHandler."""
    copy = os.path.join(work, "site")
    shutil.rmtree(copy, ignore_errors=True)
    shutil.copytree(site, copy)
    for port in range(8140, 8180):
        try:
            server = http.server.ThreadingHTTPServer(
                ("127.0.0.1", port), functools.partial(BuildHandler, directory=copy))
            break
        except OSError:
            continue
    else:
        sys.exit("no free port from 8140 to 8179")
    server.went_offline = False
    server.refused = 0
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    try:
        yield server, f"http://127.0.0.1:{port}/"
    finally:
        server.shutdown()
        server.server_close()


def drive(engine, task, out, *rest):
    for attempt in range(1, WEBKIT_TRIES + 1):
        result = subprocess.run(["node", os.path.join(HERE, "drive.mjs"), engine, task, out, *rest],
                                capture_output=True, text=True, timeout=400, check=False)
        sys.stdout.write(result.stdout)
        sys.stderr.write(result.stderr)
        if result.returncode == 3 and engine == "webkit" and attempt < WEBKIT_TRIES:
            print(f"NOTE    WebKit's web process crashed ({task} task); trying it once more", flush=True)
            continue
        if result.returncode == 3:
            sys.exit(f"WebKit's web process crashed ({task} task), {attempt} times in {attempt} tries")
        if result.returncode != 0:
            sys.exit(f"the page could not be driven in {engine}")
        break
    with open(os.path.join(out, "report.json"), encoding="utf-8") as f:
        return json.load(f)


def stdout_lines(report):
    return [text for _, stream, text in report["lines"] if stream == "stdout"]


def check_no_errors(report):
    errors = report["errors"] + [text for _, stream, text in report["lines"] if stream == "stderr"]
    check(not errors, f"no page error ({errors[:3]})")


def check_ticks(lines):
    ticks = lines[1:]
    check(lines[:1] == ["jee"] and len(ticks) == 7 and all(t.isdigit() for t in ticks)
          and [int(t) for t in ticks] == sorted(int(t) for t in ticks) and int(ticks[-1]) > 31500,
          f"the output is jee and seven rising tick lines, the last past 31500: {lines}")


def flips_per_second(report):
    """Flips per second in each scene, between the tick lines that end them:
    (all of its flips over its length, one over its median flip interval).
    The second leaves out the stalls that other work on the machine causes."""
    flips = report["flips"]
    stamps = [t for t, stream, _ in report["lines"] if stream == "stdout"]
    edges = [flips[0]] + stamps[1:]
    rates = []
    for a, b in zip(edges, edges[1:]):
        inside = [f for f in flips if a <= f < b]
        gaps = sorted(y - x for x, y in zip(inside, inside[1:]))
        median = gaps[len(gaps) // 2] if gaps else 0
        rates.append((len(inside) / ((b - a) / 1000.0), 1000.0 / median if median > 0 else 0))
    return rates


def print_rates(label, rates):
    print(f"        {label} (all flips / from the median interval): " +
          ", ".join(f"{n} {r:.0f}/{m:.0f}" for n, (r, m) in zip(SCENES, rates)), flush=True)


def canvas_share_lit(png):
    """The share of a screenshot's pixels that are not black."""
    rgb = np.array(Image.open(png).convert("RGB"), dtype=np.uint32)
    return float((rgb.sum(axis=2) > 0).mean())


def real_run(engine, site, work):
    with served(site) as url:
        report = drive(engine, "run", work, url, "--screenshots")
    print(f"        {report['version']}; the run took {report['seconds']:.1f} s")
    check(report["after"]["state"] == "ended" and report["after"]["status"] == "The end.",
          f"the run ends by itself and the page says The end. ({report['after']['status']!r})")
    check_ticks(stdout_lines(report))
    check_no_errors(report)

    sound = report["sound"]
    check(any(line.startswith("music ") and " fade 2000 volume 25" in line and " loops -1 " in line
              for line in sound), "the music fades in over 2000 ms at volume 25 and loops")
    samples = [line.split()[2] for line in sound if line.startswith("sample ")]
    check(samples == SAMPLES, f"the five samples are asked for in order: {samples}")

    states = [(round(t - report["flips"][0]), s, r) for t, s, r in report["soundState"]] if report["flips"] else []
    print(f"        sound: {[s[1:] for s in states]}")
    final = report["soundState"][-1][1] if report["soundState"] else None
    if final == "playing":
        late = [s["lateMs"] for s in report["started"]]
        check(len(late) == 6, f"the mixer started the music and five samples ({len(late)} starts)")
        print("        each start in the mix after the demo asked (ms): " + ", ".join(f"{x:.1f}" for x in late))
        asked = [float(line.split()[1]) for line in sound if line.split()[0] in ("music", "sample")]
        frames = [s["frame"] for s in report["started"]]
        if len(asked) == len(frames) == 6:
            drift = [(f - frames[0]) / 44.1 - (a - asked[0]) for f, a in zip(frames[1:], asked[1:])]
            print("        each sample in the mix against the demo's clock, from the music's start (ms): " +
                  ", ".join(f"{x:.1f}" for x in drift))
    else:
        # The picture went on without the sound, and the page said so.
        check(final == "silent", f"the sound plays or is given up, never left pending ({final})")
        first_flip = report["flips"][0] if report["flips"] else None
        gave_up = [t for t, s, _ in report["soundState"] if s == "silent"]
        check(first_flip is not None and gave_up and first_flip < gave_up[0],
              "the picture started before the sound was given up")
        check("No sound" in report["shownEarly"]["soundLine"] and "silent" in report["shownEarly"]["soundLine"],
              f"the page says in one line that it plays silent: {report['shownEarly']['soundLine']!r}")
        check("without sound" in report["after"]["note"], f"and says it again at the end: {report['after']['note']!r}")

    rates = flips_per_second(report)
    print_rates("flips per second", rates)
    check(len(rates) == 7 and min(r for r, _ in rates) > 0, "every scene shows frames")
    lit = canvas_share_lit(os.path.join(work, "playing.png"))
    check(lit > 0.3, f"mid-run the screenshot shows a picture, not a black page ({lit:.0%} of it lit)")


def escape_run(engine, site, work):
    with served(site) as url:
        report = drive(engine, "run", work, url, "--escape-after", "5")
    lines = stdout_lines(report)
    check(report["after"]["state"] == "ended" and report["after"]["status"] == "Stopped.",
          f"the run ends and the page says Stopped. ({report['after']['status']!r})")
    check(report["seconds"] < 15, f"it ends at once, not after 31.5 s ({report['seconds']:.1f} s)")
    check(lines[:1] == ["jee"] and 1 <= len(lines) - 1 < 7 and all(int(t) < 31500 for t in lines[1:]),
          f"a quit writes no final tick line: {lines}")
    check_no_errors(report)


def missing_run(engine, site, work):
    index = os.path.join(os.path.abspath(site), "index.html")
    with served(site) as url:
        pages = [url, url + "?hide=WebAssembly", url + "?hide=DecompressionStream", url + "?hide=AudioWorkletNode",
                 "file://" + index]
        report = drive(engine, "look", work, *pages)
    shown = [report["pages"][p] for p in pages]
    plain, no_wasm, no_inflate, no_worklet, from_file = shown
    check(plain["state"] == "ready" and plain["playable"] and plain["note"] == "",
          f"served, the page offers Play and has nothing to warn of: {plain['status']!r}")
    check("flash" in plain["warning"] and "12 seconds" in plain["warning"],
          f"before Play it warns of the bright full-screen flash: {plain['warning']!r}")
    check("Esc" in plain["hint"] and "double-click" in plain["hint"] and "Tap" not in plain["hint"],
          f"with a keyboard and mouse the hint speaks of Esc and double-click: {plain['hint']!r}")
    check("real-time demo" in plain["about"] and "MIT" in plain["about"] and "CC0" in plain["about"],
          f"it says what the demo is and its licences: {plain['about']!r}")
    icon = os.path.basename(urllib.parse.urlsplit(plain["icon"]).path)
    with open(os.path.join(site, icon), "rb") as a, open(os.path.join(ROOT, "media", "icon_48.png"), "rb") as b:
        same = a.read() == b.read()
    check(plain_name(icon) == "favicon.png" and same, f"its icon is ours: {plain['icon']}")
    check(no_wasm["state"] == "unsupported" and "WebAssembly" in no_wasm["status"] and not no_wasm["playable"],
          f"without WebAssembly the page says so, with no Play: {no_wasm['status']!r}")
    check(no_inflate["state"] == "unsupported" and "DecompressionStream" in no_inflate["status"]
          and not no_inflate["playable"],
          f"without DecompressionStream the page says so, with no Play: {no_inflate['status']!r}")
    check(no_worklet["state"] == "ready" and "without sound" in no_worklet["note"] and no_worklet["playable"],
          f"without Web Audio worklets it says it plays without sound, and offers Play: {no_worklet['note']!r}")
    check(from_file["state"] == "unsupported" and "served" in from_file["status"] and "./web.sh" in from_file["status"]
          and "Failed to fetch" not in from_file["status"] and not from_file["playable"],
          f"opened as a file, it says that its folder must be served: {from_file['status']!r}")
    check(not report["errors"], f"no page error ({report['errors'][:3]})")


def read_timeline(path):
    t = timeline.read(path)
    music = (t.music.at_ms, t.music.file) if t.music else None
    return music, [(s.name, s.at_ms) for s in t.samples]


def frames_run(engine, site, work, hashes_path, timeline_path):
    native = {n: (ms, digest) for n, ms, digest in timeline.read_flip_hashes(hashes_path)}
    with served(site) as url:
        report = drive(engine, "virtual", work, url + "probe/virtual.html?hold=1", "--timeout", "300")
    print(f"        {report['version']}; the run took {report['seconds']:.1f} s, "
          f"{len(report['hashes'])} frames read back and hashed")
    check(report["state"] == "ended" and report["exitStatus"] == 0, f"the run ends with status 0 ({report['state']})")
    check_ticks(stdout_lines(report))
    check_no_errors(report)

    page = report["hashes"]
    check([n for n, _, _ in page] == sorted(native),
          f"the page flipped as often as the capture ({len(page)} against {len(native)})")
    wrong = [(n, ms, h, native.get(n)) for n, ms, h in page
             if n not in native or abs(native[n][0] - ms) > 0.0005 or native[n][1] != h]
    check(not wrong, f"each of the {len(page)} flips, at the same virtual time, is the capture's, pixel for pixel "
                     f"({len(wrong)} differ; first: {wrong[:2]})")

    music, samples = read_timeline(timeline_path)
    sound = timeline.parse(report["sound"])
    page_music = sound.music
    page_samples = [(s.name, s.at_ms) for s in sound.samples]
    check(music is not None and page_music is not None and page_music.file == music[1]
          and abs(page_music.at_ms - music[0]) <= FRAME_MS,
          f"the music starts as in the capture ({page_music} against {music})")
    check([n for n, _ in page_samples] == [n for n, _ in samples]
          and all(abs(a - b) <= FRAME_MS for (_, a), (_, b) in zip(page_samples, samples)),
          f"each sample starts as in the capture, within one frame ({page_samples} against {samples})")


def progress_bar_served(site):
    """The bar as the page is served, before any script: a <progress> in the
    overlay, not hidden."""
    with open(os.path.join(site, "index.html"), encoding="utf-8") as f:
        html = f.read()
    block = re.search(r'<div id="loading"([^>]*)>(.*?)</div>', html, re.S)
    return bool(block) and "hidden" not in block.group(1) and "<progress" in block.group(2)


MB_TEXT = re.compile(r"\d+\.\d of \d+\.\d MB")


def check_streamed_run(report):
    """What a run whose bytes came slowly must show: tapped before it could
    start, it started by itself, played to the end, never waited for its
    media, and the music never went before its sound."""
    check(report["shownAtTap"]["state"] == "waiting",
          f"a tap before enough has arrived keeps the page, with its bar ({report['shownAtTap']['state']})")
    check(report["startAt"] is not None and report["startAt"] > report["tapAt"],
          "the run starts by itself once enough has arrived")
    check(report["after"]["status"] == "The end.", f"and plays to its end ({report['after']['status']!r})")
    check_ticks(stdout_lines(report))
    check_no_errors(report)
    check(not report["mediaWaits"], f"the demo never waits for its media: {report['mediaWaits'][:3]}")
    sound = report["soundState"][-1][1] if report["soundState"] else None
    if sound == "playing":
        check(not report["musicLate"], f"the music never plays before its sound has come: {report['musicLate'][:3]}")
    else:
        print(f"NOTE    the sound did not play ({sound}): the music's arrival is not judged")


def stream_run(engine, site, work):
    rate = None if engine == "chromium" else 120_000
    network = ["--network", "Slow 4G"] if engine == "chromium" else []
    check(progress_bar_served(site), "the page as served holds a progress bar, shown before any script runs")
    with served(site, rate) as url:
        report = drive(engine, "first", work, url, "--to-end", *network)
    first = report["flips"][0] if report["flips"] else None
    print(f"        {report['version']}; {report['network'] or 'one link of 120 KB/s'}: Play tapped at "
          f"{report['tapAt'] / 1000:.1f} s, the run began at {(report['startAt'] or 0) / 1000:.1f} s, the first "
          f"frame at {(first or 0) / 1000:.1f} s, the music all in at {(report['musicWholeAt'] or 0) / 1000:.1f} s "
          f"after opening the page" + (f"; {report['wireBytes']} bytes on the wire" if report["wireBytes"] else ""))
    media = report["firstMediaByte"]
    check(media is not None and media["bar"], f"the bar shows when the first of the media arrives: {media}")
    paints = dict(report["paints"])
    if report["mediaFirstByteMs"] is not None:
        painted = paints.get("first-paint", paints.get("first-contentful-paint"))
        check(painted is not None and painted < report["mediaFirstByteMs"],
              f"the page, with its bar, was painted ({painted} ms) before the first byte of the media came "
              f"({report['mediaFirstByteMs']:.0f} ms)")
    progress = report["progress"]
    received = [r for _, r, _, _, _ in progress]
    check(progress and received == sorted(received) and progress[-1][1] == progress[-1][2] > 0
          and any(0 < r < t for _, r, t, _, _ in progress),
          f"the bar's figures rise to the whole ({len(progress)} steps, last {progress[-1][1:3] if progress else None})")
    texts = [report["progressTextAtTap"]] + [w["text"] for w in report["whileWaiting"]]
    check(any(MB_TEXT.search(t) for t in texts), f"its text says how much is in: {texts[:2]}")
    check_streamed_run(report)
    check(first is not None and report["musicWholeAt"] is not None and first < report["musicWholeAt"],
          f"the first frame ({first} ms) shows before the last of the music has arrived ({report['musicWholeAt']} ms)")


def slow_run(site, work):
    with served(site) as url:
        report = drive("chromium", "first", work, url, "--to-end", "--network", "1000/300")
    waited = [w for w in report["whileWaiting"] if "starting in about" in w["text"]]
    said = [int(re.search(r"about (\d+) s", w["text"]).group(1)) for w in waited]
    held = ((report["startAt"] or 0) - report["tapAt"]) / 1000
    print(f"        1 Mbit/s, 300 ms: Play tapped at {report['tapAt'] / 1000:.1f} s; the page said it would start in "
          f"about {said[:1]} s, then {said[-3:]}; it began {held:.1f} s after the tap; the music was all in "
          f"{((report['musicWholeAt'] or 0) - (report['startAt'] or 0)) / 1000:.1f} s into the run")
    check(said and max(said) >= 2, f"while it waits, the page says how long until it starts: {[w['text'] for w in waited[:2]]}")
    check(held >= 2, f"the start is held back until the rest can arrive in time ({held:.1f} s after the tap)")
    check(report["musicWholeAt"] is not None and report["startAt"] is not None
          and report["musicWholeAt"] > report["startAt"], "the run started before all of the media had arrived")
    check_streamed_run(report)


def phone_runs(site, work):
    with served(site) as url:
        report = drive("phone", "run", os.path.join(work, "x1"), url, "--phone-checks", "--screenshots")
        slowed = {rate: drive("phone", "run", os.path.join(work, f"x{rate}"), url, "--throttle", str(rate))
                  for rate in (4, 6)}
    check(report["shownAtStart"]["state"] == "playing", "a tap on Play starts the demo")
    check(report["after"]["status"] == "The end.", f"and it plays to the end ({report['after']['status']!r})")
    check_ticks(stdout_lines(report))
    check_no_errors(report)
    box = report["canvasBox"]
    print(f"        the frame: {box}")
    check(abs(box["width"] - box["viewWidth"]) < 0.5 and abs(box["height"] - box["width"] * 3 / 4) < 0.5
          and box["y"] > 100 and box["y"] + box["height"] < box["viewHeight"] - 100
          and abs(box["y"] - (box["viewHeight"] - box["y"] - box["height"])) < 1,
          "it fills the width, 4:3, with black bars above and below")
    check(box["rendering"] in ("pixelated", "crisp-edges"), f"the canvas is scaled as pixels ({box['rendering']})")
    shot = np.array(Image.open(os.path.join(work, "x1", "intro.png")).convert("RGB"), dtype=np.uint32)
    words = (shot[..., 0] << 16) | (shot[..., 1] << 8) | shot[..., 2]
    known = np.array(sorted(report["canvasColours"]), dtype=np.uint32)
    foreign = int((~np.isin(words, known)).sum())
    lit = float((words != 0).mean())
    check(report["linesAtShot"] == 1 and lit > 0.02 and foreign <= words.size // 1000,
          f"sharp pixels: every colour of a {shot.shape[1]}x{shot.shape[0]} screenshot in the intro is one of the "
          f"canvas's {len(known)} ({foreign} pixels are not; {lit:.0%} lit)")
    tap = report["doubleTap"]
    check(tap["scale"] == 1 and tap["touchAction"] == "manipulation" and "width=device-width" in tap["viewport"],
          f"a double tap on the frame does not zoom: {tap}")
    print_rates("flips per second, unthrottled", flips_per_second(report))
    for rate, slow in slowed.items():
        check(slow["after"]["status"] == "The end." and not slow["errors"], f"at {rate}x slower it plays to the end")
        print_rates(f"flips per second, CPU {rate}x slower", flips_per_second(slow))


def offline_run(engine, site, work):
    with served_copy(site, work) as (server, url):
        report = drive(engine, "offline", work, url, "--timeout", "100")
    first, second = report["firstCopy"], report["newBuild"]
    print(f"        {report['version']}; the copies: {first} then {report['secondCopy']}")
    check(first["caches"] == [f"lumova-{first['version']}"] and first["kept"] > 10,
          f"once loaded, the service worker keeps the site's {first['kept']} files in the build's copy "
          f"({first['caches']})")
    check(report["secondCopy"]["caches"] == [f"lumova-{second}"] and report["secondCopy"]["kept"] == first["kept"],
          f"a new build's copy replaces the old one ({report['secondCopy']['caches']})")
    check(server.went_offline and server.refused > 0,
          f"then the network is cut: the page's {server.refused} requests to the server went unanswered")
    check(report["controlled"], "and the page opens again from the copy")
    statuses = [r["after"]["status"] for r in report["runs"]]
    check(statuses == ["The end.", "Stopped.", "The end."],
          f"offline it plays to the end, then played again and stopped with Escape it says Stopped., then played "
          f"to its end The end. again: {statuses}")
    check(report["runs"][1]["seconds"] < 15 and all(r["seconds"] > 30 for r in report["runs"][0::2]),
          f"the runs took {[round(r['seconds'], 1) for r in report['runs']]} s")
    check(not report["runs"][0]["during"]["stop"] and "Esc" in report["runs"][0]["before"]["hint"],
          "started with a mouse, the run shows no stop control over the picture, and the hint speaks of Esc")
    warnings = [r["before"]["warning"] for r in report["runs"]] + [report["runs"][-1]["after"]["warning"]]
    check(all("flash" in w for w in warnings), f"the flash warning shows before every run, replays included: {warnings}")
    errors = [e for e in report["errors"]]
    check(not errors, f"no page error ({errors[:3]})")
    lit = canvas_share_lit(os.path.join(work, "offline-playing.png"))
    check(lit > 0.3, f"mid-run offline the screenshot shows a picture ({lit:.0%} of it lit)")


def states_run(site, work):
    with served(site) as url:
        report = drive("phone", "states", work, url)
    print(f"        {report['version']}")
    ready = report["ready"]
    check("Tap" in ready["hint"] and "Esc" not in ready["hint"] and "double-click" not in ready["hint"],
          f"on a touch screen the hint speaks of tapping: {ready['hint']!r}")
    box = report["stopBox"]
    print(f"        the stop control: {box}")
    check(report["playing"]["state"] == "playing" and report["playing"]["stop"] and box["onTop"]
          and box["width"] >= 44 and box["height"] >= 44 and box["visibility"] == "visible" and float(box["opacity"]) > 0.9
          and 0 <= box["x"] and box["x"] + box["width"] <= box["viewWidth"]
          and 0 <= box["y"] and box["y"] + box["height"] <= box["viewHeight"] and "Stop" in box["label"],
          "while a run plays, a stop control of at least 44 x 44 CSS pixels shows on the screen, on top")
    stopped = report["stopped"]
    ticks = stopped["lines"][1:]
    check(stopped["shown"]["status"] == "Stopped." and stopped["seconds"] < 5 and len(ticks) < 7
          and not stopped["shown"]["stop"],
          f"a tap on it stops the run at once: {stopped['shown']['status']!r} after {stopped['seconds']:.1f} s, "
          f"output {stopped['lines']}, and it goes")
    check("flash" in stopped["shown"]["warning"], "the flash warning shows again before a replay")
    check(report["wakeWhilePlaying"] == ["request screen"] and stopped["wake"] == ["request screen", "release"],
          f"the screen is kept awake during the run ({report['wakeWhilePlaying']}), and let go at its end "
          f"({stopped['wake']})")
    hidden = report["hidden"]
    check(hidden["shown"]["status"] == "Stopped." and len(hidden["lines"]) - 1 < 7,
          f"a run in a tab that goes hidden stops: {hidden['shown']['status']!r}, output {hidden['lines']}")
    back = report["back"]
    check(back["shows"] == [False, True],
          f"Back brings the page back from the back/forward cache (pageshow persisted: {back['shows']})")
    check(back["shown"]["status"] == "Stopped." and back["shown"]["state"] == "ended",
          f"and a run left for another page says so: {back['shown']['status']!r}")
    check(not report["errors"], f"no page error ({report['errors'][:3]})")


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    engine, part, site, work = sys.argv[1:5]
    os.makedirs(work, exist_ok=True)
    if part == "real":
        real_run(engine, site, work)
    elif part == "escape":
        escape_run(engine, site, work)
    elif part == "missing":
        missing_run(engine, site, work)
    elif part == "frames" and len(sys.argv) == 7:
        frames_run(engine, site, work, sys.argv[5], sys.argv[6])
    elif part == "stream":
        stream_run(engine, site, work)
    elif part == "slow" and engine == "chromium":
        slow_run(site, work)
    elif part == "phone" and engine == "phone":
        phone_runs(site, work)
    elif part == "offline" and engine == "chromium":
        offline_run(engine, site, work)
    elif part == "states" and engine == "phone":
        states_run(site, work)
    else:
        sys.exit(__doc__)
    if failures:
        print(f"{len(failures)} checks failed")
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
