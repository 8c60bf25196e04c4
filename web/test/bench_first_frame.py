#!/usr/bin/python3
"""Seconds from opening the page to its first frame, under Chromium's network
emulation, for a viewer who taps Play the moment it can be tapped; and the
bytes that crossed the wire until then and in all. A benchmark: it measures and prints,
and judges nothing.

usage: bench_first_frame.py SITE [--tries N] [--network NAME]...

SITE is a built site folder (build-web/site, or another build's to compare).
The networks are puppeteer's presets of DevTools' throttling (default: "Slow
4G" and "Fast 3G", which DevTools and Lighthouse now hold to be the same:
1.6 Mbit/s down at 90 %, 750 kbit/s up, 150 ms round trip taken as 562.5 ms
a request; "Slow 3G": 500 kbit/s at 80 %, 2000 ms), or KBPS/LATENCY_MS. The
cache is off. The site is served by the tests' server (web/test/check_web.py),
without compression. The load average is printed with every try: the figures
want a quiet machine.
"""

import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from check_web import served  # noqa: E402


def one(url, network, work):
    result = subprocess.run(["node", os.path.join(HERE, "drive.mjs"), "chromium", "first", work, url,
                             "--network", network, "--timeout", "120", "--all-in"],
                            capture_output=True, text=True, timeout=200, check=False)
    if result.returncode != 0:
        sys.stderr.write(result.stderr)
        return None
    with open(os.path.join(work, "report.json"), encoding="utf-8") as f:
        return json.load(f)


def main():
    args = sys.argv[1:]
    if not args or args[0].startswith("-"):
        sys.exit(__doc__)
    site = os.path.abspath(args[0])
    tries = 3
    networks = []
    i = 1
    while i < len(args):
        if args[i] == "--tries" and i + 1 < len(args):
            tries = int(args[i + 1])
            i += 2
        elif args[i] == "--network" and i + 1 < len(args):
            networks.append(args[i + 1])
            i += 2
        else:
            sys.exit(__doc__)
    networks = networks or ["Slow 4G", "Fast 3G"]
    work = os.path.join(os.environ.get("TMPDIR", "/tmp"), f"lumova-bench-{os.getpid()}")
    print(f"site {site}")
    with served(site) as url:
        for network in networks:
            for n in range(1, tries + 1):
                load = " ".join(f"{x:.2f}" for x in os.getloadavg())
                report = one(url, network, os.path.join(work, f"{network}-{n}".replace(" ", "_").replace("/", "_")))
                if report is None or not report["flips"]:
                    print(f"{network:8s} try {n}: no first frame (load average {load})", flush=True)
                    continue
                first = report["flips"][0] / 1000
                start = (report["startAt"] or report["tapAt"]) / 1000
                print(f"{network:8s} try {n}: first frame {first:5.2f} s after opening the page (Play tapped at "
                      f"{report['tapAt'] / 1000:.2f} s, the run began at {start:.2f} s); "
                      f"{report['wireByFirstFrame']} bytes on the wire by then, {report['wireBytes']} in all "
                      f"({report['wireResponses']} responses); "
                      f"load average {load}", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
