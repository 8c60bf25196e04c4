"""Stray dark pixels: what a black-keyed picture must not have.

The demo draws every pixel of a keyed picture that is not exact black. A
pixel that decodes dark (every channel below 32) but not to exact black,
away from the drawing, shows as a black speck over whatever lies beneath.
Dark pixels within 2 pixels of the drawing's own silhouette belong to its
edge and do not count. The silhouette is every pixel the picture's painter
left other than black.
"""

import numpy as np

REACH = 2
DARK = 32


def silhouette(rgb):
    """Where the painted picture is not black: (h, w) bool."""
    return (np.asarray(rgb) != 0).any(axis=2)


def near(mask, reach=REACH):
    """Pixels within `reach` (Euclidean) of any pixel of the mask."""
    h, w = mask.shape
    out = np.zeros_like(mask)
    for dy in range(-reach, reach + 1):
        for dx in range(-reach, reach + 1):
            if dx * dx + dy * dy > reach * reach:
                continue
            out[max(0, dy):h + min(0, dy), max(0, dx):w + min(0, dx)] |= \
                mask[max(0, -dy):h + min(0, -dy), max(0, -dx):w + min(0, -dx)]
    return out


def stray_dark(decoded, rgb):
    """How many pixels of the decoded picture are dark, not exact black, and
    more than REACH pixels from the silhouette of the painted one."""
    decoded = np.asarray(decoded)
    dark = (decoded < DARK).all(axis=2) & (decoded != 0).any(axis=2)
    return int((dark & ~near(silhouette(rgb))).sum())
