#!/usr/bin/python3
"""Edits an encoder's file in the two ways the real-file test needs and no
encoder here offers:

    chunks.py pad FILE SIZE    grows a PNG or WAV to exactly SIZE bytes
    chunks.py list FILE TEXT   puts an odd-sized LIST chunk into a WAV

pad: a PNG gets private ancillary chunks ("prVt", at most 4 MiB each, which
every decoder skips) before its IEND; a WAV gets one JUNK chunk before its
data chunk, and its RIFF size follows. A WAV's chunks keep even sizes, so
it can only grow to an even size.

list: a LIST chunk of kind INFO holding one ICMT entry of TEXT with its
terminating zero and no pad of its own, so that the LIST chunk's size is odd
when TEXT's length is even; the pad byte follows it, as RIFF asks. It goes just
before the data chunk.
"""

import struct
import sys
import zlib


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def pad_png(data, size):
    iend = data.rindex(b"IEND") - 4
    need = size - len(data)
    most = 4 << 20
    count = -(-need // (most + 12))
    if need < 12 * count:
        count = need // 12
    payload = need - 12 * count
    if count == 0 or payload < 0:
        sys.exit(f"chunks.py: cannot grow the PNG by {need} bytes")
    chunks = b""
    for i in range(count):
        n = payload // count + (1 if i < payload % count else 0)
        chunks += png_chunk(b"prVt", b"\0" * n)
    return data[:iend] + chunks + data[iend:]


def riff_chunks(data):
    """(id, offset of the chunk's header, its size) for each chunk after WAVE."""
    at, found = 12, []
    while at + 8 <= len(data):
        kind, n = struct.unpack("<4sI", data[at:at + 8])
        found.append((kind, at, n))
        at += 8 + n + (n & 1)
    return found


def insert_before_data(data, chunk):
    data_at = next(at for kind, at, _ in riff_chunks(data) if kind == b"data")
    out = data[:data_at] + chunk + data[data_at:]
    return out[:4] + struct.pack("<I", struct.unpack("<I", out[4:8])[0] + len(chunk)) + out[8:]


def pad_wav(data, size):
    need = size - len(data)
    if need < 8 or need % 2:
        sys.exit(f"chunks.py: a WAV grows by an even number of bytes, 8 or more, not {need}")
    return insert_before_data(data, b"JUNK" + struct.pack("<I", need - 8) + b"\0" * (need - 8))


def odd_list(data, text):
    entry = b"ICMT" + struct.pack("<I", len(text) + 1) + text.encode() + b"\0"
    body = b"INFO" + entry
    chunk = b"LIST" + struct.pack("<I", len(body)) + body
    if len(body) % 2:
        chunk += b"\0"
    return insert_before_data(data, chunk)


def main():
    if len(sys.argv) != 4 or sys.argv[1] not in ("pad", "list"):
        sys.exit(__doc__)
    command, path, value = sys.argv[1:]
    with open(path, "rb") as f:
        data = f.read()
    is_png = data.startswith(b"\x89PNG")
    if not is_png and not (data.startswith(b"RIFF") and data[8:12] == b"WAVE"):
        sys.exit(f"chunks.py: {path} is neither a PNG nor a WAV")
    if command == "pad":
        data = pad_png(data, int(value)) if is_png else pad_wav(data, int(value))
    else:
        if is_png:
            sys.exit("chunks.py: list is for a WAV")
        data = odd_list(data, value)
    with open(path, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main()
