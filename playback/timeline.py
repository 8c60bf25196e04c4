"""The one reader of the timeline, whose grammar playback/timeline.h gives
and whose lines only the functions there write: the capture's (--timeline
FILE), and the web build's sound log, which has its audio, music and sample
lines, and which parse() reads too.

    import timeline
    t = timeline.read(path)
    t.fps, t.frames, t.music.at_ms, [s.name for s in t.samples], ...

Times are in milliseconds, as in the file. What a line does not give is
None (a single value) or an empty list.
"""

from collections import namedtuple

Audio = namedtuple("Audio", "frequency channels chunksize")
Music = namedtuple("Music", "at_ms file loops fade_ms volume")
Scene = namedtuple("Scene", "slot at_ms clock")
Sample = namedtuple("Sample", "at_ms name channel frames")
Still = namedtuple("Still", "frame at_ms item file")


class Timeline:
    def __init__(self):
        self.fps = self.frames = self.flips = self.passes = None
        self.pass_ms = self.flip_ms = self.end_ms = None
        self.audio = self.music = None
        self.scenes, self.samples, self.stills = [], [], []
        self.other = []  # lines of other kinds, as lists of words

    def scene_clock(self, slot):
        """The clock base in ms of the scene in that slot, or None."""
        return next((s.clock for s in self.scenes if s.slot == slot), None)


def parse(lines):
    """A timeline from its lines (a file, or a list of strings)."""
    t = Timeline()
    for line in lines:
        w = line.split()
        if not w or w[0].startswith("#"):
            continue
        key = w[0]
        if key in ("fps", "frames", "flips", "passes"):
            setattr(t, key, int(w[1]))
        elif key in ("pass_ms", "flip_ms"):
            setattr(t, key, float(w[1]))
        elif key == "end":
            t.end_ms = float(w[1])
        elif key == "audio":
            t.audio = Audio(int(w[1]), int(w[2]), int(w[3]))
        elif key == "music":
            t.music = Music(float(w[1]), w[2], int(w[4]), int(w[6]), int(w[8]))
        elif key == "scene":
            t.scenes.append(Scene(int(w[1]), float(w[2]), int(w[4])))
        elif key == "sample":
            t.samples.append(Sample(float(w[1]), w[2], int(w[4]), int(w[6])))
        elif key == "still":
            t.stills.append(Still(int(w[1]), float(w[2]), w[3], w[4] if len(w) > 4 else None))
        else:
            t.other.append(w)
    return t


def read(path):
    with open(path, encoding="utf-8") as f:
        return parse(f)


def read_flip_hashes(path):
    """The capture's --flip-hashes list, a line per flip ('<flip from 1>
    <virtual ms> <hash>'), as (number, ms, hash) tuples in order."""
    with open(path, encoding="utf-8") as f:
        return [(int(n), float(ms), digest) for n, ms, digest in (line.split() for line in f)]
