"""JPEG for the black-keyed pictures: exact black wherever the picture is black.

The demo keys these pictures on the exact word for black and draws every
other pixel. An ordinary JPEG encoder rings around the edges of the drawing,
and the near-black pixels it leaves there, (1, 1, 2) and the like, show as
black specks over whatever the picture is drawn on.

This encoder writes a baseline JPEG whose three components are R, G and B
themselves (Adobe's marker, transform 0: no YCbCr, no subsampling), so that
the decoder's clamping of each component to 0..255 after the inverse DCT
works for us: every black pixel is encoded as -6 in all three channels and
comes out as exact 0 whatever the rounding, since the coefficients'
rounding moves no pixel by more than 3.6 (the DC quantiser is 2, all others
1; see _WORST_ERROR) and a decoder's inverse DCT adds at most 1 to that.
Drawn pixels come back within a step or two of their values.
"""

import numpy as np

_N = np.arange(8)
_D = np.sqrt(2.0 / 8.0) * np.cos((2 * _N[None, :] + 1) * _N[:, None] * np.pi / 16.0)
_D[0] /= np.sqrt(2.0)
# pixels of a block (row-major) = _M @ coefficients (row-major); this
# orthonormal transform is JPEG's DCT.
_M = np.kron(_D.T, _D.T)

_ZIGZAG = np.array([
    0, 1, 8, 16, 9, 2, 3, 10, 17, 24, 32, 25, 18, 11, 4, 5,
    12, 19, 26, 33, 40, 48, 41, 34, 27, 20, 13, 6, 7, 14, 21, 28,
    35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23, 30, 37, 44, 51,
    58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63])

# Quantisers: 2 for DC keeps the DC differences within baseline's 11 bits
# even with black below 0; 1 for every AC coefficient.
_QUANT = np.ones(64, dtype=np.int64)
_QUANT[0] = 2

# The most that rounding the coefficients moves any pixel: half a quantiser
# on each coefficient, times the coefficient's largest weight on a pixel.
_WORST_ERROR = 0.5 * (_QUANT[None, :] * np.abs(_M)).sum(axis=1).max()
# What black is encoded as: below 0 by the worst rounding, and one more for
# the decoder's own integer inverse DCT.
_BLACK = -6.0
assert _BLACK + _WORST_ERROR + 1.0 < -0.5

# The Huffman tables of the JPEG standard (Annex K.3), luminance: the three
# channels are alike.
_DC_TABLE = ([0, 1, 5, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0], list(range(12)))
_AC_TABLE = ([0, 2, 1, 3, 3, 2, 4, 3, 5, 5, 4, 4, 0, 0, 1, 0x7d], [
    0x01, 0x02, 0x03, 0x00, 0x04, 0x11, 0x05, 0x12, 0x21, 0x31, 0x41, 0x06, 0x13, 0x51, 0x61, 0x07,
    0x22, 0x71, 0x14, 0x32, 0x81, 0x91, 0xa1, 0x08, 0x23, 0x42, 0xb1, 0xc1, 0x15, 0x52, 0xd1, 0xf0,
    0x24, 0x33, 0x62, 0x72, 0x82, 0x09, 0x0a, 0x16, 0x17, 0x18, 0x19, 0x1a, 0x25, 0x26, 0x27, 0x28,
    0x29, 0x2a, 0x34, 0x35, 0x36, 0x37, 0x38, 0x39, 0x3a, 0x43, 0x44, 0x45, 0x46, 0x47, 0x48, 0x49,
    0x4a, 0x53, 0x54, 0x55, 0x56, 0x57, 0x58, 0x59, 0x5a, 0x63, 0x64, 0x65, 0x66, 0x67, 0x68, 0x69,
    0x6a, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7a, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89,
    0x8a, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9a, 0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7,
    0xa8, 0xa9, 0xaa, 0xb2, 0xb3, 0xb4, 0xb5, 0xb6, 0xb7, 0xb8, 0xb9, 0xba, 0xc2, 0xc3, 0xc4, 0xc5,
    0xc6, 0xc7, 0xc8, 0xc9, 0xca, 0xd2, 0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xda, 0xe1, 0xe2,
    0xe3, 0xe4, 0xe5, 0xe6, 0xe7, 0xe8, 0xe9, 0xea, 0xf1, 0xf2, 0xf3, 0xf4, 0xf5, 0xf6, 0xf7, 0xf8,
    0xf9, 0xfa])


def _codes(table):
    """Symbol -> (code, length) for a table given as (counts per length, symbols)."""
    counts, symbols = table
    codes, code, k = {}, 0, 0
    for length in range(1, 17):
        for _ in range(counts[length - 1]):
            codes[symbols[k]] = (code, length)
            code += 1
            k += 1
        code <<= 1
    return codes


def coefficients(rgb):
    """Quantised coefficients of R, G and B: (blocks in raster order, 64 in
    zigzag order) each, integers."""
    h, w, _ = rgb.shape
    # the last row and column repeat into the padding to whole blocks
    padded = np.pad(rgb, ((0, -h % 8), (0, -w % 8), (0, 0)), mode="edge").astype(np.float64)
    black = (padded == 0).all(axis=2)
    padded[black] = _BLACK
    out = []
    for c in range(3):
        plane = padded[..., c] - 128.0
        ph, pw = plane.shape
        blocks = plane.reshape(ph // 8, 8, pw // 8, 8).transpose(0, 2, 1, 3).reshape(-1, 64)
        coeffs = np.round(blocks @ _M / _QUANT).astype(np.int64)
        out.append(coeffs[:, _ZIGZAG])
    return out


class _Bits:
    """The entropy-coded segment: bits packed from the top, 0xFF stuffed."""

    def __init__(self):
        self.out = bytearray()
        self.acc = 0
        self.n = 0

    def put(self, code, length):
        self.acc = (self.acc << length) | code
        self.n += length
        while self.n >= 8:
            self.n -= 8
            byte = (self.acc >> self.n) & 0xFF
            self.out.append(byte)
            if byte == 0xFF:
                self.out.append(0)
        self.acc &= (1 << self.n) - 1

    def flush(self):
        if self.n:
            self.put((1 << (8 - self.n)) - 1, 8 - self.n)  # padded with ones


def _magnitude(v):
    size = int(abs(v)).bit_length()
    return size, (v if v >= 0 else v + (1 << size) - 1)


def _segment(marker, payload):
    return bytes([0xFF, marker]) + (len(payload) + 2).to_bytes(2, "big") + bytes(payload)


def encode(rgb):
    """Baseline RGB JPEG bytes of an RGB uint8 picture; its exact-black
    pixels decode to exact black."""
    h, w, _ = rgb.shape
    coeffs = coefficients(rgb)
    dq = [0] + _QUANT[_ZIGZAG].tolist()
    tables = bytes([0x00]) + bytes(_DC_TABLE[0]) + bytes(_DC_TABLE[1]) + \
        bytes([0x10]) + bytes(_AC_TABLE[0]) + bytes(_AC_TABLE[1])
    data = b"\xff\xd8"
    # Adobe, version 100, no flags, transform 0: the components are R, G, B
    data += _segment(0xEE, b"Adobe\x00\x64\x00\x00\x00\x00\x00")
    data += _segment(0xDB, bytes(dq))
    data += _segment(0xC0, bytes([8]) + h.to_bytes(2, "big") + w.to_bytes(2, "big") +
                     bytes([3, ord("R"), 0x11, 0, ord("G"), 0x11, 0, ord("B"), 0x11, 0]))
    data += _segment(0xC4, tables)
    data += _segment(0xDA, bytes([3, ord("R"), 0x00, ord("G"), 0x00, ord("B"), 0x00, 0, 63, 0]))

    dc_codes, ac_codes = _codes(_DC_TABLE), _codes(_AC_TABLE)
    bits = _Bits()
    last_dc = [0, 0, 0]
    rows = [c.tolist() for c in coeffs]
    for block in range(len(rows[0])):
        for comp in range(3):
            z = rows[comp][block]
            size, value = _magnitude(z[0] - last_dc[comp])
            last_dc[comp] = z[0]
            if size > 11:
                raise ValueError("a DC difference beyond baseline JPEG")
            bits.put(*dc_codes[size])
            if size:
                bits.put(value, size)
            run = 0
            for v in z[1:]:
                if v == 0:
                    run += 1
                    continue
                while run > 15:
                    bits.put(*ac_codes[0xF0])
                    run -= 16
                size, value = _magnitude(v)
                if size > 10:
                    raise ValueError("an AC coefficient beyond baseline JPEG")
                bits.put(*ac_codes[(run << 4) | size])
                bits.put(value, size)
                run = 0
            if run:
                bits.put(*ac_codes[0x00])
    bits.flush()
    return data + bytes(bits.out) + b"\xff\xd9"
