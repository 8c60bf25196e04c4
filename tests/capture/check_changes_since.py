#!/usr/bin/python3
"""Checks capture.sh --changes-since on a history of its own making.

usage: check_changes_since.py SOURCE WORKDIR

SOURCE's files as they are (committed or not) are copied into a fresh
repository in WORKDIR and committed; a second commit moves scene 3's lines
by one pixel, a one-line change. Then:

- against the commit before, the change names scene 3 alone: every slot
  has its line, in order, with its name, scene 3's with differing flips
  and the time of the first, every other slot's with none; the sheet holds
  one row, the pixels that differ are marked in it;
- against itself, no flip differs in any slot, and the runs are the same
  length;
- against a commit that does not build, it ends with status 1 and one line
  that names the build's log;
- no temporary worktree is left behind.

Each --changes-since builds the working tree's capture tool (again only
after a change) and REV's; with ccache a build of sources compiled before,
in whatever folder, is mostly the cache's.
"""

import os
import re
import shutil
import subprocess
import sys

from PIL import Image

from checks import check, finish

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "playback"))
import facts  # noqa: E402

SCENE = "src/scenes/skene3.cpp"


def git(tree, *args):
    subprocess.run(["git", "-C", tree, "-c", "user.name=check", "-c", "user.email=check@localhost",
                    "-c", "commit.gpgsign=false", *args], check=True, stdout=subprocess.DEVNULL)


def copy_tree(source, tree):
    """SOURCE's tracked and new files, as they are in its working tree."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--cached", "--others", "--exclude-standard"],
                            check=True, capture_output=True).stdout.decode().split("\0")
    for name in filter(None, listed):
        origin = os.path.join(source, name)
        if os.path.lexists(origin):
            os.makedirs(os.path.dirname(os.path.join(tree, name)), exist_ok=True)
            shutil.copy2(origin, os.path.join(tree, name), follow_symlinks=False)


def changes_since(tree, rev, *args):
    """Its status, the lines of its standard output, and what it said on
    standard error (passed on as well)."""
    result = subprocess.run(["bash", os.path.join(tree, "tools/capture/capture.sh"), "--changes-since", rev, *args],
                            capture_output=True, text=True, check=False)
    sys.stderr.write(result.stderr)
    print(result.stdout, end="", flush=True)
    return result.returncode, result.stdout.splitlines(), result.stderr


def scene_lines(lines):
    """{slot: (name, flips differing, flips, the rest of the line)} of the
    scene lines, and the slots in the order printed."""
    found, order = {}, []
    for line in lines:
        m = re.fullmatch(r"scene (\d+) \(([a-z ]+)\): (\d+) of (\d+) flips differ(.*)", line)
        if m:
            slot = int(m[1])
            order.append(slot)
            found[slot] = (m[2], int(m[3]), int(m[4]), m[5])
    return found, order


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    tree = os.path.join(work, "tree")
    os.makedirs(tree)
    copy_tree(source, tree)
    git(tree, "init", "--quiet")
    git(tree, "add", "--all")
    git(tree, "commit", "--quiet", "-m", "as the source is")
    with open(os.path.join(tree, SCENE), encoding="utf-8") as f:
        text = f.read()
    check(text.count("draw_line(") == 1, f"{SCENE} draws its lines in one place, which the change moves")
    with open(os.path.join(tree, SCENE), "w", encoding="utf-8") as f:
        f.write(text.replace("draw_line(", "draw_line(1 + "))
    git(tree, "commit", "--quiet", "--all", "-m", "scene 3's lines start a pixel to the right")

    sheet = os.path.join(work, "sheet.png")
    status, lines, _ = changes_since(tree, "HEAD~1", "--sheet", sheet)
    check(status == 0, f"against the commit before it ran (status {status})")
    found, order = scene_lines(lines)
    slots = list(range(len(facts.SCENES)))
    check(order == slots, f"a line for every slot, in order ({order})")
    names = [found[slot][0] for slot in sorted(found)]
    check(names == [scene.name for scene in facts.SCENES], f"each slot with its name ({names})")
    changed = [slot for slot, (_, differ, _, _) in sorted(found.items()) if differ]
    check(changed == [3], f"scene 3 alone has flips that differ ({changed})")
    if 3 in found:
        _, differ, flips, rest = found[3]
        check(0 < differ <= flips and re.fullmatch(r", the first at \d+\.\d{3} s", rest),
              f"scene 3's line gives how many of its flips differ and when the first does ({differ} of {flips}{rest})")
    silent = [scene.slot for scene in facts.SCENES if not scene.plays]
    check(silent and all(found.get(slot, (None, 0, 1))[2] == 0 for slot in silent),
          f"the slots that never play have no flips in either run ({silent})")
    check(all(line.startswith("scene ") for line in lines[1:]), "the runs are the same length, the flips at the same times")
    if os.path.exists(sheet):
        with Image.open(sheet) as picture:
            rgb = picture.convert("RGB")
        # One row of frame-sized stills: REV, the working tree, and the
        # marks, the only pixels of their orange.
        marks = sum(1 for pixel in rgb.getdata() if pixel == (255, 191, 0))
        check(facts.FRAME_HEIGHT < rgb.size[1] < 2 * facts.FRAME_HEIGHT and marks > 0,
              f"the sheet has one row, in which the pixels that differ are marked ({rgb.size}, {marks} marked)")
    else:
        check(False, "the sheet is written")

    status, lines, _ = changes_since(tree, "HEAD")
    found, order = scene_lines(lines)
    check(status == 0 and order == slots, f"against itself it ran, with every slot (status {status}, {order})")
    check(all(differ == 0 for _, differ, _, _ in found.values()), "against itself no flip differs")
    check(sum(flips for _, _, flips, _ in found.values()) > 1000 and len(lines) == 1 + len(slots),
          "against itself the runs have their flips, at the same times")

    # A commit that does not build, on a branch of its own: CMake refuses
    # it at once.
    git(tree, "checkout", "--quiet", "-b", "broken")
    with open(os.path.join(tree, "CMakeLists.txt"), "a", encoding="utf-8") as f:
        f.write('message(FATAL_ERROR "this commit does not build")\n')
    git(tree, "commit", "--quiet", "--all", "-m", "a commit that does not build")
    git(tree, "checkout", "--quiet", "-")
    status, lines, said = changes_since(tree, "broken")
    said = [line for line in said.splitlines() if "does not build" in line]
    log = re.search(r"build log: (\S+)$", said[0]) if len(said) == 1 else None
    check(status == 1 and lines == [] and log is not None and "this commit does not build" in open(log[1]).read(),
          f"a commit that does not build ends it with status 1, saying so in one line with its build log ({said})")
    worktrees = subprocess.run(["git", "-C", tree, "worktree", "list", "--porcelain"], check=True,
                               capture_output=True, text=True).stdout
    check(worktrees.count("worktree ") == 1, "no temporary worktree is left behind")
    finish(work, "the tree, its builds and the comparisons")


if __name__ == "__main__":
    main()
