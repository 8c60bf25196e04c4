"""The demo's facts for the Python tools and checks, read from the one table
in playback/facts.h (never restated here):

    import facts
    facts.LENGTH_MS, facts.FRAME_WIDTH, facts.FRAME_HEIGHT
    facts.SCENES[4].name            # "rotozoomer"; SCENES is by slot
    facts.scene_name(7)             # "the end"
    [s.slot for s in facts.SCENES if s.plays]
"""

import os
import re
from collections import namedtuple

Scene = namedtuple("Scene", "slot name what plays")

_HEADER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "facts.h")


def _read():
    with open(_HEADER, encoding="utf-8") as f:
        text = f.read()

    def constant(name):
        m = re.search(r"constexpr\s+[\w:]+\s+" + name + r"\s*=\s*(\d+)\s*;", text)
        if m is None:
            raise ValueError(f"{_HEADER} gives no {name}")
        return int(m.group(1))

    table = re.search(r"scenes\[scene_slots\]\s*=\s*\{(.*?)\n\};", text, re.S)
    if table is None:
        raise ValueError(f"{_HEADER} has no scene table")
    rows = re.findall(r'\{"([^"]*)",\s*"([^"]*)",\s*(true|false)\}', table.group(1))
    scenes = [Scene(i, name, what, plays == "true") for i, (name, what, plays) in enumerate(rows)]
    if len(scenes) != constant("scene_slots"):
        raise ValueError(f"{_HEADER}: {len(scenes)} scenes in the table, not scene_slots")
    return constant("length_ms"), constant("frame_width"), constant("frame_height"), scenes


LENGTH_MS, FRAME_WIDTH, FRAME_HEIGHT, SCENES = _read()


def scene_name(slot):
    """The scene's short name, or "none" for a number outside the table."""
    return SCENES[slot].name if 0 <= slot < len(SCENES) else "none"
