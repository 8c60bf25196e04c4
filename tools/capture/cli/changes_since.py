#!/usr/bin/python3
"""What a change did to the demo's pictures, scene by scene.

usage: capture.sh --changes-since REV [--sheet FILE.png]

Builds the capture tool twice, from REV (in a temporary git worktree,
removed afterwards whatever happens) and from the working tree (into
build/, as capture.sh always does), captures both runs on the same virtual
clock, and compares them flip by flip, by each flip's hash. It prints one
line per scene slot, every slot, e.g.

  scene 3 (starburst): 412 of 1050 flips differ, the first at 9.118 s
  scene 4 (rotozoomer): 0 of 1330 flips differ

A flip belongs to the scene whose slot began last at or before it (the
timeline's scene lines); the n-th flip of a scene in one run is compared
with the n-th flip of the same scene in the other. When the runs made a
different number of flips, or made them at other times, it says so before
the scene lines.

--sheet FILE.png also writes a still of the first differing flip of each
changed scene, as REV showed it and as the working tree shows it, side by
side, with the pixels that differ marked beside them.

The status is 0 when the comparison ran, whatever it found; 1 when a build
or a capture failed (a REV that does not build says so in one line, with
the path of its build log); 2 for a mistaken request; 130 or 143 when
stopped by Ctrl-C or SIGTERM. The logs, hash lists and timelines stay in
build/changes-since/ for a closer look.
"""

import bisect
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(HERE)))
# The demo's facts, the timeline's reader and the sheets' fonts.
sys.path[1:1] = [os.path.join(ROOT, "playback"), os.path.join(ROOT, "tools", "capture", "outputs")]
import facts  # noqa: E402
import timeline  # noqa: E402
from contact_sheet import font  # noqa: E402
from PIL import Image, ImageChops, ImageDraw  # noqa: E402

# What capture.sh --help says of it, after the capture tool's own options.
SUMMARY = """
What changed since a commit (capture.sh only, no other option with it):
  --changes-since REV     build REV in a temporary worktree and the working
                          tree, capture both, compare every flip by its
                          hash, and print per scene slot how many flips
                          differ and when the first does; status 0
                          whatever it finds (capture.sh --changes-since
                          --help tells more)
  --sheet FILE.png        with --changes-since: the first differing flip
                          of each changed scene, REV | working tree |
                          the pixels that differ"""

SLOTS = range(len(facts.SCENES))


class Stopped(Exception):
    """Ctrl-C or SIGTERM: the status to end with."""

    def __init__(self, status):
        super().__init__(status)
        self.status = status


class Failed(Exception):
    """A build or a capture that failed: the one line that says so."""


def stop_on(signum, _frame):
    raise Stopped(128 + signum)


def run(command, log, **kwargs):
    """Runs COMMAND with its output into the open file LOG and gives its
    status. It runs in a session of its own, so that a stop ends it and all
    it started (make's compilers) before the temporary folders go."""
    child = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True,
                             **kwargs)
    try:
        return child.wait()
    except BaseException:
        with contextlib.suppress(ProcessLookupError):
            os.killpg(child.pid, signal.SIGTERM)
        child.wait()
        raise


def git(*args):
    return subprocess.run(["git", "-C", ROOT, *args], capture_output=True, text=True, check=False)


def build_rev(sha, source, build, log_path):
    """The capture tool of commit SHA, checked out into SOURCE and built in
    BUILD as capture.sh builds it (the demo and the capture tool, no tests)."""
    with open(log_path, "w", encoding="utf-8") as log:
        steps = [
            ["git", "-C", ROOT, "worktree", "add", "--detach", "--quiet", source, sha],
            ["cmake", "-S", source, "-B", build, "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DDEMO_TESTS=OFF",
             "-DDEMO_CAPTURE=ON"],
            ["cmake", "--build", build, "--target", "capture", f"-j{os.cpu_count() or 1}"],
        ]
        for step in steps:
            log.flush()
            if run(step, log) != 0:
                return None
    return os.path.join(build, "tools", "capture", "capture")


def build_now(log_path):
    """The working tree's capture tool, built into build/ by the same setup
    step as capture.sh's."""
    with open(log_path, "w", encoding="utf-8") as log:
        if run(["bash", os.path.join(ROOT, "tools", "setup.sh"), "capture", os.path.join(ROOT, "build")], log) != 0:
            return None
    return os.path.join(ROOT, "build", "tools", "capture", "capture")


def capture(tool, name, work, *options):
    """One headless capture on the default virtual clock; its flip hashes
    and timeline are WORK/NAME-flips.txt and WORK/NAME-timeline.txt (NAME
    is rev or now, and what else it takes)."""
    flips, lines = os.path.join(work, name + "-flips.txt"), os.path.join(work, name + "-timeline.txt")
    log_path = os.path.join(work, name + "-capture.log")
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    with open(log_path, "w", encoding="utf-8") as log:
        if run([tool, "--flip-hashes", flips, "--timeline", lines, *options], log, env=env) != 0:
            raise Failed(f"the {name} capture failed; what it said is in {log_path}")
    return timeline.read_flip_hashes(flips), timeline.read(lines)


def by_scene(flips, seen):
    """The flips of each scene slot, in order; a flip before the first scene
    (none, in this demo) counts as the first scene's."""
    starts = sorted((s.at_ms, s.slot) for s in seen.scenes)
    times = [at for at, _ in starts]
    scenes = {slot: [] for slot in SLOTS}
    for flip in flips:
        i = max(bisect.bisect_right(times, flip[1]) - 1, 0)
        scenes.setdefault(starts[i][1], []).append(flip)
    return scenes


def seconds(ms):
    return f"{ms / 1000:.3f} s"


def at_item(ms):
    """A time as --at takes it, in seconds: 9.118, 12."""
    return f"{ms / 1000:.6f}".rstrip("0").rstrip(".")


def compare(rev_name, rev, now):
    """The report's lines, and the first differing flip of each changed
    scene as (slot, REV's flip or None, the working tree's or None)."""
    (rev_flips, rev_seen), (now_flips, now_seen) = rev, now
    each = f": {len(now_flips)} flips in each run" if len(now_flips) == len(rev_flips) else ""
    lines = [f"the working tree against {rev_name}{each}, compared by hash"]
    firsts = []
    if len(rev_flips) != len(now_flips) or rev_seen.end_ms != now_seen.end_ms:
        lines.append(f"the runs differ in length: {rev_name} made {len(rev_flips)} flips and ended at "
                     f"{seconds(rev_seen.end_ms)}, the working tree {len(now_flips)} and {seconds(now_seen.end_ms)}")
    moved = next((i for i, (a, b) in enumerate(zip(rev_flips, now_flips)) if a[1] != b[1]), None)
    if moved is not None:
        lines.append(f"the flips come at other times from flip {moved + 1} on: {seconds(rev_flips[moved][1])} "
                     f"in {rev_name}, {seconds(now_flips[moved][1])} in the working tree")
    rev_scenes, now_scenes = by_scene(rev_flips, rev_seen), by_scene(now_flips, now_seen)
    for slot in SLOTS:
        a, b = rev_scenes[slot], now_scenes[slot]
        total = max(len(a), len(b))
        differ = [i for i in range(total) if i >= len(a) or i >= len(b) or a[i][2] != b[i][2]]
        line = f"scene {slot} ({facts.scene_name(slot)}): {len(differ)} of {total} flips differ"
        if differ:
            i = differ[0]
            first_a, first_b = a[i] if i < len(a) else None, b[i] if i < len(b) else None
            line += f", the first at {seconds((first_b or first_a)[1])}"
            if first_a and first_b and first_a[1] != first_b[1]:
                line += f" ({seconds(first_a[1])} in {rev_name})"
            firsts.append((slot, first_a, first_b))
        if len(a) != len(b):
            line += f" ({rev_name} made {len(a)} in it, the working tree {len(b)})"
        elif total == 0:
            line += " (it plays in neither run)"
        lines.append(line)
    return lines, firsts


def stills(tool, name, work, run, flips):
    """The pictures of FLIPS of a RUN, each a (number, ms, hash) or None, as
    PNG paths (None where there is no flip or it is never on screen, past
    the capture's end). At 1000 frames a second the frame at a flip's moment
    shows that very flip."""
    seen = run[1]
    length_ms = seen.frames * 1000 / seen.fps
    wanted = sorted({at_item(flip[1]) for flip in flips if flip and flip[1] < length_ms})
    folder = os.path.join(work, name + "-stills")
    shutil.rmtree(folder, ignore_errors=True)
    files = {}
    if wanted:
        _, seen = capture(tool, name + "-stills", work, "--fps", "1000", "--frames", folder, "--at", ",".join(wanted))
        files = {still.item: os.path.join(folder, still.file) for still in seen.stills}
    return [files.get(at_item(flip[1])) if flip else None for flip in flips]


def read_rgb(path):
    with Image.open(path) as picture:
        return picture.convert("RGB")


def write_sheet(path, rev_name, firsts, rev_files, now_files):
    """REV | the working tree | where they differ, a row per changed scene."""
    w, h, gap, label = facts.FRAME_WIDTH, facts.FRAME_HEIGHT, 16, 30
    sheet = Image.new("RGB", (3 * w + 4 * gap, 60 + len(firsts) * (h + label + gap)), (14, 14, 18))
    draw = ImageDraw.Draw(sheet)
    big, small = font("DejaVuSans-Bold.ttf", 22), font("DejaVuSans.ttf", 15)
    if firsts:
        title = f"{len(firsts)} scene{'s' if len(firsts) > 1 else ''} changed, the first differing flip of each"
    else:
        title = "no flip differs"
    draw.text((gap, 16), f"changes since {rev_name}: {title}", font=big, fill=(235, 235, 235))
    for row, ((slot, a, b), rev_png, now_png) in enumerate(zip(firsts, rev_files, now_files)):
        y = 60 + row * (h + label + gap)
        pictures = [read_rgb(png) if png else None for png in (rev_png, now_png)]
        if pictures[0] and pictures[1]:
            # Orange wherever any of the three bytes differs, by however little.
            red, green, blue = ImageChops.difference(*pictures).split()
            marks = ImageChops.lighter(ImageChops.lighter(red, green), blue).point(lambda v: 255 if v else 0)
            pictures.append(Image.merge("RGB", (marks, marks.point(lambda v: v * 3 // 4), Image.new("L", (w, h)))))
        else:
            pictures.append(None)
        titles = [f"{rev_name}: flip {a[0]} at {seconds(a[1])}" if a else f"{rev_name}: no such flip",
                  f"working tree: flip {b[0]} at {seconds(b[1])}" if b else "working tree: no such flip",
                  f"scene {slot} ({facts.scene_name(slot)}): the pixels that differ"]
        for column, (picture, title) in enumerate(zip(pictures, titles)):
            x = gap + column * (w + gap)
            draw.text((x, y + 4), title, font=small, fill=(255, 196, 64) if column == 2 else (235, 235, 235))
            draw.rectangle([x - 1, y + label - 1, x + w, y + label + h], outline=(70, 70, 80))
            if picture:
                sheet.paste(picture, (x, y + label))
            else:
                draw.text((x + w // 2, y + label + h // 2), "not shown", font=small, fill=(150, 150, 160), anchor="mm")
    sheet.save(path, format="PNG", optimize=True)


def refuse(why):
    print(f"capture: {why} (capture.sh --changes-since --help tells more)", file=sys.stderr)
    sys.exit(2)


def read_arguments(argv):
    """REV and the sheet's path (or None); exits 2 with one line when the
    request is mistaken, 0 after --help."""
    if "-h" in argv or "--help" in argv or "--summary" in argv:
        print("\n" + SUMMARY.strip("\n") if "--summary" in argv else __doc__.strip())
        sys.exit(0)
    values = {"--changes-since": None, "--sheet": None}
    args = list(argv)
    while args:
        name, _, value = args.pop(0).partition("=")
        if name not in values:
            refuse(f"with --changes-since only --sheet FILE.png may be given, not '{name}'")
        if not value:
            if not args:
                refuse(f"{name} needs a value")
            value = args.pop(0)
        values[name] = value
    sheet = values["--sheet"] and os.path.abspath(values["--sheet"])
    if sheet and (not sheet.endswith(".png") or not os.path.isdir(os.path.dirname(sheet))):
        refuse(f"--sheet needs FILE.png in a folder that exists, not '{values['--sheet']}'")
    if not values["--changes-since"]:
        refuse("--changes-since needs a commit")
    return values["--changes-since"], sheet


def main(argv):
    rev, sheet = read_arguments(argv)
    found = git("rev-parse", "--verify", "--quiet", rev + "^{commit}")
    if found.returncode != 0:
        refuse(f"--changes-since: '{rev}' names no commit in {ROOT}")
    sha = found.stdout.strip()
    rev_name = rev if rev == sha[:len(rev)] else f"{rev} ({sha[:10]})"
    work = os.path.join(ROOT, "build", "changes-since")
    os.makedirs(work, exist_ok=True)

    print("capture: building the working tree's capture tool", file=sys.stderr)
    now_tool = build_now(os.path.join(work, "now-build.log"))
    if not now_tool:
        raise Failed(f"the working tree does not build; its build log: {work}/now-build.log")
    temporary = tempfile.mkdtemp(prefix="lumova-changes-since-")
    source = os.path.join(temporary, "source")
    try:
        print(f"capture: building {rev_name}'s in a temporary worktree", file=sys.stderr)
        rev_log = os.path.join(work, "rev-build.log")
        rev_tool = build_rev(sha, source, os.path.join(temporary, "build"), rev_log)
        if not rev_tool:
            raise Failed(f"{rev_name} does not build; its build log: {rev_log}")
        print("capture: capturing both", file=sys.stderr)
        rev_run, now_run = capture(rev_tool, "rev", work), capture(now_tool, "now", work)
        lines, firsts = compare(rev_name, rev_run, now_run)
        print("\n".join(lines), flush=True)
        if sheet:
            rev_files = stills(rev_tool, "rev", work, rev_run, [a for _, a, _ in firsts])
            now_files = stills(now_tool, "now", work, now_run, [b for _, _, b in firsts])
            write_sheet(sheet, rev_name, firsts, rev_files, now_files)
            print(f"capture: the sheet of the first differing flips is {sheet}", file=sys.stderr)
    finally:
        # Stops again are held off until the worktree has gone.
        signal.signal(signal.SIGINT, signal.SIG_IGN)
        signal.signal(signal.SIGTERM, signal.SIG_IGN)
        if os.path.isdir(source):
            git("worktree", "remove", "--force", source)
        shutil.rmtree(temporary, ignore_errors=True)
    return 0


if __name__ == "__main__":
    signal.signal(signal.SIGINT, stop_on)
    signal.signal(signal.SIGTERM, stop_on)
    try:
        sys.exit(main(sys.argv[1:]))
    except Failed as failure:
        print(f"capture: {failure}", file=sys.stderr)
        sys.exit(1)
    except Stopped as stop:
        print("capture: stopped", file=sys.stderr)
        sys.exit(stop.status)
