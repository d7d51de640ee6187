"""Pieces the image suites share: test pictures, the tools that write and
read the files, expected pixels and the manifest the C++ tests read.

Every image is written by a tool nobody here wrote (Pillow, ImageMagick,
libtiff's tiffcp, libjpeg-turbo's cjpeg and jpegtran); its expected pixels
come from a tool's decode with the engine's drawing rules applied on top.
"""

import os
import struct
import subprocess
import zlib

import numpy as np
from PIL import Image

CONVERT = "/usr/bin/convert"

# Flags in the manifest's last column.
TRANSPARENT = "transparent"  # pixels mixed with a background or left to the page
PDF_GREY_1BIT = "pdf-grey-1bit"  # a coloured 1-bit picture: PDF pages keep it two-tone grey
BIG_ENDIAN_TIFF = "mm"  # told from its name only: in memory it is no image


def run(*args, stdin=None):
    """Runs a tool; its standard output as bytes. A failing tool fails the suite."""
    done = subprocess.run(list(args), input=stdin, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode != 0:
        raise RuntimeError(f"{args[0]} failed: {done.stderr.decode(errors='replace')}")
    return done.stdout


def picture(w, h, seed=0):
    """An RGB picture (h x w x 3) with smooth ramps, hard edges and noise, so
    that shifts, flips, swapped channels and lost rows all show. It has no
    symmetry: the corners all differ."""
    y, x = np.mgrid[0:h, 0:w]
    rng = np.random.RandomState(seed)
    r = (x * 255 // max(w - 1, 1) + seed * 40) % 256
    g = (y * 255 // max(h - 1, 1) + (x // 5) * 17) % 256
    b = ((x * 3 + y * 7) * 5 + rng.randint(0, 24, (h, w))) % 256
    img = np.stack([r, g, b], axis=-1).astype(np.uint8)
    # A hard-edged block near the top left and a bar along the bottom row.
    img[1:min(4, h), 1:min(5, w)] = (250, 20, 30)
    img[h - 1, : max(1, w // 3)] = (10, 200, 60)
    return img


def grey_picture(w, h, seed=0):
    """One channel of `picture`, as grey levels."""
    img = picture(w, h, seed).astype(np.uint16)
    return ((img[..., 0] * 3 + img[..., 1] * 5 + img[..., 2] * 2) // 10).astype(np.uint8)


def write_pam(path, rgba):
    """Expected pixels as a PAM file (RGB_ALPHA): alpha 255 where the image
    gives the colour, 0 where the page shows through."""
    h, w = rgba.shape[:2]
    with open(path, "wb") as f:
        f.write(f"P7\nWIDTH {w}\nHEIGHT {h}\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n".encode())
        f.write(np.ascontiguousarray(rgba, dtype=np.uint8).tobytes())


def opaque(rgb):
    """RGB pixels as an expectation with every pixel drawn."""
    h, w = rgb.shape[:2]
    return np.concatenate([rgb.astype(np.uint8), np.full((h, w, 1), 255, np.uint8)], axis=-1)


def pillow_rgb(path):
    """Pillow's decode of a file as 8-bit RGB."""
    with Image.open(path) as im:
        im.load()
        return np.array(im.convert("RGB"))


class Suite:
    """The images of one format and the manifest rows describing them."""

    def __init__(self, out, kind):
        self.out = out
        self.kind = kind
        self.rows = []
        self.names = set()

    def path(self, name):
        return os.path.join(self.out, name)

    def _expect(self, name, tag, rgba):
        if rgba is None:
            return "-"
        file = f"{name}.{tag}.pam"
        write_pam(self.path(file), rgba)
        return file

    def _row(self, name, result, memory_result, tolerance, expect_file, expect_memory, flags):
        if name in self.names:
            raise RuntimeError(f"image {name} twice")
        self.names.add(name)
        if not os.path.exists(self.path(name)):
            raise RuntimeError(f"image {name} was not written")
        self.rows.append(
            "\t".join([self.kind, name, str(result), str(memory_result), str(tolerance), expect_file,
                       expect_memory, ",".join(flags) or "-"]))

    def drawn(self, name, expect_file, expect_memory=None, tolerance=0, flags=(), memory_result=0):
        """An image that draws; `expect_memory` when drawing it from memory
        gives other pixels than from its file."""
        if expect_memory is None:
            expect_memory = expect_file
        ef = self._expect(name, "file", expect_file)
        same = expect_memory is expect_file or np.array_equal(expect_memory, expect_file)
        em = ef if same else self._expect(name, "memory", expect_memory)
        if memory_result != 0:
            em = "-"
        self._row(name, 0, memory_result, tolerance, ef, em, flags)

    def refused(self, name, result, memory_result, flags=()):
        """An image refused with `result` from its file, `memory_result` from memory."""
        self._row(name, result, memory_result, 0, "-", "-", flags)


# ---- PNG chunks, read and spliced at the byte level ----

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_chunks(data):
    """(type, body) of every chunk of a PNG."""
    if data[:8] != PNG_SIGNATURE:
        raise RuntimeError("not a PNG")
    out, p = [], 8
    while p + 8 <= len(data):
        n = struct.unpack(">I", data[p:p + 4])[0]
        out.append((data[p + 4:p + 8], data[p + 8:p + 8 + n]))
        p += 12 + n
    return out


def png_chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)


def png_from_chunks(chunks):
    return PNG_SIGNATURE + b"".join(png_chunk(k, b) for k, b in chunks)


def png_insert(data, kind, body, before=b"IDAT"):
    """The PNG with one more chunk, placed before the first `before` chunk."""
    chunks = png_chunks(data)
    at = next(i for i, (k, _) in enumerate(chunks) if k == before)
    return png_from_chunks(chunks[:at] + [(kind, body)] + chunks[at:])
