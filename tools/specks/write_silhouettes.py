#!/usr/bin/python3
"""Writes the silhouette of every black-keyed picture, as its generator
paints it, for the speck count.

usage: write_silhouettes.py OUT_DIR

OUT_DIR/<picture file>.pgm: a binary PGM, 255 where the painted picture is
not black, 0 where it is.
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "media"))

import pictures  # noqa: E402
import specks  # noqa: E402


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, painter, _, keyed in pictures.CATALOGUE:
        if not keyed:
            continue
        rgb, _, _ = painter()
        mask = specks.silhouette(rgb)
        h, w = mask.shape
        with open(os.path.join(out, name + ".pgm"), "wb") as f:
            f.write(b"P5\n%d %d\n255\n" % (w, h))
            f.write((mask * 255).astype("uint8").tobytes())


if __name__ == "__main__":
    main()
