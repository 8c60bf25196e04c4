"""The application icon: Lumova in its oval, on a rounded night tile.

The icon is painted afresh at each size (not scaled down from the largest)
with the same supersampled primitives as the pictures, so the small one stays
crisp.  It has its own colours and shapes and its own PNG writer, so that
changes to the demo's pictures do not move its bytes.
"""

import io

import numpy as np
from PIL import Image

from canvas import blur, downsample, ellipse, grid, over, polyline, ring, rgb

# (file name, edge in pixels): 48x48 is the size every icon theme must have,
# 256x256 what launchers and software centres show large; 192x192 and
# 512x512 are what a web app manifest names for a home screen and a splash
# screen (the web build's).
CATALOGUE = [
    ("icon_48.png", 48),
    ("icon_256.png", 256),
    ("icon_192.png", 192),
    ("icon_512.png", 512),
]

SS = 4  # supersampling factor

NIGHT = rgb(10, 12, 38)
DUSK = rgb(60, 22, 88)
CYAN = rgb(50, 225, 255)
MAGENTA = rgb(255, 60, 200)
BODY_TOP = rgb(70, 220, 205)
BODY_BOT = rgb(115, 55, 195)
EYE_WHITE = rgb(245, 250, 255)
PUPIL = rgb(24, 10, 44)
LEAF = rgb(120, 240, 90)
STEM = rgb(60, 170, 70)


def _mix(a, b, t):
    t = np.clip(t, 0.0, 1.0)[..., None]
    return a * (1.0 - t) + b * t


def _rounded_square(x, y, n, radius, soft):
    """Mask of an n-by-n square with rounded corners."""
    qx = np.abs(x - n / 2.0) - (n / 2.0 - radius)
    qy = np.abs(y - n / 2.0) - (n / 2.0 - radius)
    outside = np.hypot(np.maximum(qx, 0.0), np.maximum(qy, 0.0))
    inside = np.minimum(np.maximum(qx, qy), 0.0)
    sdf = outside + inside - radius
    return np.clip(0.5 - sdf / soft, 0.0, 1.0)


def paint(size):
    """The icon at size x size pixels, as an RGBA uint8 array."""
    n = size * SS
    x, y = grid(n, n)
    u = n / 256.0  # one pixel of the 256 design, at this resolution
    soft = float(SS)

    tile = _rounded_square(x, y, n, 44 * u, soft)
    img = _mix(NIGHT, DUSK, (x + y) / (2.0 * n) * 1.3)

    # the oval ring, cyan turning magenta to the right, with its glow
    line = max(10 * u, 1.6 * SS)
    oval = ring(x, y, 128 * u, 136 * u, 104 * u, 96 * u, line, soft=soft)
    img = img + blur(oval, 10 * u)[..., None] * CYAN * 0.9
    img = over(img, _mix(CYAN, MAGENTA, x / n), oval)

    # the spirit: an oval body, two big eyes and a sprout
    body = ellipse(x, y, 128 * u, 146 * u, 58 * u, 70 * u, soft=soft)
    img = img + blur(body, 14 * u)[..., None] * CYAN * 0.5
    shade = np.clip(1.1 - 0.004 * np.hypot(x - 104 * u, y - 110 * u) / u, 0.6, 1.05)
    img = over(img, _mix(BODY_TOP, BODY_BOT, (y - 80 * u) / (140 * u)) * shade[..., None], body)
    for side in (-1.0, 1.0):
        ex, ey = 128 * u + side * 24 * u, 134 * u
        white = ellipse(x, y, ex, ey, 17 * u, 21 * u, soft=soft)
        img = over(img, EYE_WHITE, white)
        img = over(img, PUPIL, ellipse(x, y, ex + 3 * u, ey + 3 * u, 9 * u, 11 * u, soft=soft))
        img = over(img, EYE_WHITE, ellipse(x, y, ex, ey - 3 * u, 3.5 * u, 3.5 * u, soft=soft))
    stem = polyline(x, y, [(128 * u, 78 * u), (131 * u, 62 * u), (128 * u, 50 * u)],
                    max(5 * u, 1.4 * SS), soft=soft)
    leaves = np.maximum(ellipse(x, y, 112 * u, 48 * u, 17 * u, 7 * u, soft=soft, angle=0.45),
                        ellipse(x, y, 145 * u, 42 * u, 18 * u, 7.5 * u, soft=soft, angle=-0.55))
    img = img + blur(leaves, 6 * u)[..., None] * LEAF * 0.6
    img = over(img, STEM, stem)
    img = over(img, LEAF, leaves)

    rgba = np.concatenate([np.clip(img, 0.0, 1.0), tile[..., None]], axis=2)
    # average colour weighted by coverage, so the tile's edge does not darken
    alpha = downsample(rgba[..., 3], SS)
    colour = downsample(rgba[..., :3] * rgba[..., 3:], SS) / np.maximum(alpha, 1e-9)[..., None]
    out = np.concatenate([colour, alpha[..., None]], axis=2)
    return np.clip(np.round(out * 255.0), 0, 255).astype(np.uint8)


def png_bytes(rgba):
    buf = io.BytesIO()
    Image.fromarray(rgba, "RGBA").save(buf, format="PNG", optimize=False, compress_level=9)
    return buf.getvalue()
