"""BMP files of 1, 4, 8, 16, 24 and 32 bits, RLE8 and RLE4, bottom-up and
top-down, bit-field masks, and the core (OS/2 1.x), OS/2 2.x, V4 and V5
headers, as Pillow and ImageMagick write them; damaged copies refused with
the BMP reader's results.

Some layouts no tool here writes are made from a tool's file by moving its
bytes: the rows turned over under a negative height, a 40-byte header with
the masks behind it, a V4 or OS/2 2.x header, and RLE4, RLE8 with literal
runs, and masks in other places, encoded from a tool's pixels. Expected
pixels: Pillow's decode; alpha is not applied. 5- and 6-bit channels are
widened to 8 bits in more than one way (Pillow truncates, the engine
rounds), so 16-bit files compare within 1.
"""

import struct

import numpy as np
from PIL import Image

from suite_common import CONVERT, PDF_GREY_1BIT, Suite, grey_picture, opaque, picture, pillow_rgb, run

FILE_HEADER = 14


def info(data):
    """Header size, width, height, bits, compression, colours used, pixel offset."""
    size = struct.unpack("<I", data[14:18])[0]
    offset = struct.unpack("<I", data[10:14])[0]
    if size == 12:
        w, h, _, bits = struct.unpack("<HHHH", data[18:26])
        return dict(size=size, w=w, h=h, bits=bits, compression=0, used=0, offset=offset)
    w, h, _, bits, compression, _, _, _, used = struct.unpack("<iiHHIIiiI", data[18:50])
    return dict(size=size, w=w, h=h, bits=bits, compression=compression, used=used, offset=offset)


def check(data, name, **want):
    i = info(data)
    for key, value in want.items():
        if i[key] != value:
            raise RuntimeError(f"{name}: {key} is {i[key]}, not {value}")


def with_file_header(rest, offset):
    return b"BM" + struct.pack("<IHHI", FILE_HEADER + len(rest), 0, 0, offset) + rest


def info_header(w, h, bits, compression, image_size=0, used=0):
    return struct.pack("<IiiHHIIiiII", 40, w, h, 1, bits, compression, image_size, 2835, 2835, used, 0)


def stride(w, bits):
    return (w * bits + 31) // 32 * 4


def top_down(data):
    """The same picture stored top row first under a negative height."""
    i = info(data)
    s = stride(i["w"], i["bits"])
    pixels = data[i["offset"]:i["offset"] + s * i["h"]]
    rows = [pixels[r * s:(r + 1) * s] for r in range(i["h"])]
    out = bytearray(data[:i["offset"]]) + b"".join(reversed(rows))
    out[22:26] = struct.pack("<i", -i["h"])
    return bytes(out)


def header_resized(data, size, keep_masks=False):
    """The file with its info header cut or padded to `size` bytes; with
    `keep_masks` a 40-byte header keeps the V4/V5 masks behind it."""
    old = info(data)["size"]
    header = data[14:14 + old]
    body = data[14 + old:]
    if size == 40 and keep_masks:
        new = header[:40] + header[40:52]
    elif size <= old:
        new = header[:size]
    else:
        new = header + bytes(size - old)
    new = struct.pack("<I", size) + new[4:]
    grown = len(new) - old
    out = bytearray(data[:14] + new + body)
    out[10:14] = struct.pack("<I", info(data)["offset"] + grown)
    out[2:6] = struct.pack("<I", len(out))
    return bytes(out)


def rle_runs(indices, nibbles):
    """One row of palette indices as RLE8 or RLE4 runs: repeats as encoded
    runs, the rest as literal runs (at least 3 pixels, an even number in
    RLE4, padded to 16 bits), then the end of the line."""
    shortest = 4 if nibbles else 3
    out = bytearray()
    i, n = 0, len(indices)
    while i < n:
        j = i
        while j < n and j - i < 255 and indices[j] == indices[i]:
            j += 1
        literal = j
        while literal < n and literal - i < 254 and not (literal + 1 < n and indices[literal] == indices[literal + 1]):
            literal += 1
        length = literal - i
        if nibbles:
            length -= length % 2
        if j - i >= 2 or length < shortest:
            count = j - i if j - i >= 2 else 1
            value = indices[i] if not nibbles else (indices[i] << 4) | indices[i]
            out += bytes([count, value])
            i += count
            continue
        run = indices[i:i + length]
        if nibbles:
            packed = bytes((run[k] << 4) | run[k + 1] for k in range(0, length, 2))
        else:
            packed = bytes(run)
        out += bytes([0, length]) + packed + (b"\0" if len(packed) % 2 else b"")
        i += length
    return bytes(out + b"\0\0")


def rle_bmp(indices, palette, nibbles):
    h, w = indices.shape
    bits = 4 if nibbles else 8
    data = b"".join(rle_runs(list(indices[h - 1 - r]), nibbles) for r in range(h)) + b"\0\1"
    table = b"".join(bytes([b, g, r, 0]) for r, g, b in palette) + bytes(4 * ((1 << bits) - len(palette)))
    header = info_header(w, h, bits, 2 if nibbles else 1, len(data))
    return with_file_header(header + table + data, FILE_HEADER + 40 + len(table))


def bitfield_bmp(rgb, masks, bits):
    """A 40-byte header, BI_BITFIELDS masks behind it, pixels packed by the
    masks."""
    h, w = rgb.shape[:2]
    rows = []
    for r in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            value = 0
            for c, mask in enumerate(masks):
                shift = (mask & -mask).bit_length() - 1
                width = bin(mask).count("1")
                value |= (int(rgb[r, x, c]) >> (8 - width)) << shift
            row += value.to_bytes(bits // 8, "little")
        row += bytes(stride(w, bits) - len(row))
        rows.append(bytes(row))
    pixels = b"".join(rows)
    header = info_header(w, h, bits, 3, len(pixels)) + struct.pack("<III", *masks)
    return with_file_header(header + pixels, FILE_HEADER + 52)


def make(out):
    s = Suite(out, "bmp")

    def add(name, tolerance=0, flags=()):
        s.drawn(name, opaque(pillow_rgb(s.path(name))), tolerance=tolerance, flags=flags)

    def write(name, data):
        open(s.path(name), "wb").write(data)

    def read(name):
        return open(s.path(name), "rb").read()

    # Pillow: 1, 8 (grey and palette), 24 and 32 bits, 40-byte headers.
    Image.fromarray(grey_picture(37, 21, 1) >= 128).save(s.path("b1.bmp"))
    Image.fromarray(grey_picture(35, 19, 2)).save(s.path("l8.bmp"))
    Image.fromarray(picture(36, 18, 3)).quantize(180).save(s.path("p8.bmp"))
    Image.fromarray(picture(39, 23, 4)).save(s.path("rgb24.bmp"))
    rgba = np.concatenate([picture(33, 17, 5), np.full((17, 33, 1), 255, np.uint8)], axis=-1)
    Image.fromarray(rgba, "RGBA").save(s.path("rgb32.bmp"))
    check(read("b1.bmp"), "b1.bmp", bits=1, size=40)
    check(read("rgb32.bmp"), "rgb32.bmp", bits=32, compression=0)
    for name in ("b1", "l8", "p8", "rgb24", "rgb32"):
        add(name + ".bmp")

    # ImageMagick: 1, 4 and 8-bit palettes, RLE8, core and V5 headers, 16 and 32-bit masks.
    src = s.path("im.ppm")
    Image.fromarray(picture(34, 22, 6)).save(src)
    for name, options, want in (
            ("p1_colours.bmp", ["-colors", "2", "-compress", "none", "BMP3:"], dict(bits=1, size=40)),
            ("p4.bmp", ["-colors", "12", "-compress", "none", "BMP3:"], dict(bits=4, size=40)),
            ("p8_magick.bmp", ["-colors", "200", "-compress", "none", "BMP3:"], dict(bits=8, size=40)),
            ("rle8.bmp", ["-colors", "120", "-compress", "RLE", "BMP3:"], dict(bits=8, compression=1)),
            ("core24.bmp", ["BMP2:"], dict(bits=24, size=12)),
            ("core8.bmp", ["-colors", "100", "BMP2:"], dict(bits=8, size=12)),
            ("core4.bmp", ["-colors", "9", "BMP2:"], dict(bits=4, size=12)),
            ("core1.bmp", ["-monochrome", "BMP2:"], dict(bits=1, size=12)),
            ("v5_24.bmp", ["BMP:"], dict(bits=24, size=124)),
            ("v5_565.bmp", ["-define", "bmp:subtype=RGB565", "BMP:"], dict(bits=16, size=124, compression=3)),
            ("v5_555.bmp", ["-define", "bmp:subtype=RGB555", "BMP:"], dict(bits=16, size=124, compression=3)),
            ("v5_32.bmp", ["-alpha", "on", "BMP:"], dict(bits=32, size=124, compression=3)),
    ):
        prefix = options[-1]
        run(CONVERT, src, *options[:-1], prefix + s.path(name))
        check(read(name), name, **want)
        colours = pillow_rgb(s.path(name))
        two_tone_colour = want.get("bits") == 1 and not all(
            tuple(c) in ((0, 0, 0), (255, 255, 255)) for c in colours.reshape(-1, 3))
        add(name, tolerance=1 if want.get("bits") == 16 else 0, flags=(PDF_GREY_1BIT,) if two_tone_colour else ())

    # Layouts made from the tools' files.
    for name, data in (
            ("td_rgb24.bmp", top_down(read("rgb24.bmp"))),
            ("td_p8.bmp", top_down(read("p8.bmp"))),
            ("td_b1.bmp", top_down(read("b1.bmp"))),
            ("td_p4.bmp", top_down(read("p4.bmp"))),
            ("td_rgb32.bmp", top_down(read("rgb32.bmp"))),
            ("v4_24.bmp", header_resized(read("v5_24.bmp"), 108)),
            ("os2v2_8.bmp", header_resized(read("p8.bmp"), 64)),
            ("masks40_565.bmp", header_resized(read("v5_565.bmp"), 40, keep_masks=True)),
            ("masks40_32.bmp", header_resized(read("v5_32.bmp"), 40, keep_masks=True)),
    ):
        write(name, data)
    td565 = bytearray(top_down(read("v5_565.bmp")))
    write("td_v5_565.bmp", bytes(td565))
    rgb555 = bytearray(header_resized(read("v5_555.bmp"), 40))
    rgb555[30:34] = struct.pack("<I", 0)  # BI_RGB: 5-5-5 by default
    write("rgb555.bmp", bytes(rgb555))
    img = picture(29, 15, 7)
    write("masks40_32_high.bmp", bitfield_bmp(img, (0xFF000000, 0x00FF0000, 0x0000FF00), 32))
    pal = [((i * 67 + 31) % 256, (i * 151 + 90) % 256, (255 - i * 29) % 256) for i in range(16)]
    y, x = np.mgrid[0:17, 0:31]
    idx = ((x // 4 + y // 3) % 16).astype(np.uint8)
    idx[3, 5:20] = 7
    idx[10, :] = (np.arange(31) * 5) % 16
    idx[12:15, :] = (np.arange(93).reshape(3, 31) * 7 + 3) % 16
    idx[16, 2:30] = (np.arange(28) * 3) % 16
    write("rle4.bmp", rle_bmp(idx, pal, True))
    write("rle8_literal.bmp", rle_bmp(idx * 9 % 200, pal * 13, False))
    for name in ("td_rgb24", "td_p8", "td_b1", "td_p4", "td_rgb32", "v4_24", "os2v2_8", "masks40_32",
                 "masks40_32_high", "rle4", "rle8_literal"):
        add(name + ".bmp")
    for name in ("masks40_565", "td_v5_565", "rgb555"):
        add(name + ".bmp", tolerance=1)

    damaged(s, read)
    return s


def damaged(s, read):
    """Damaged copies and what the BMP reader gives for them."""
    p8 = read("p8.bmp")
    rgb = read("rgb24.bmp")
    bits7 = bytearray(rgb)
    bits7[28:30] = struct.pack("<H", 7)
    rle_as_24 = bytearray(read("rle8.bmp"))
    rle_as_24[28:30] = struct.pack("<H", 24)
    for name, data, result in (
            ("d_cut_pixels.bmp", rgb[:len(rgb) - 200], -5),
            ("d_file_header.bmp", rgb[:10], -3),
            ("d_info_header.bmp", rgb[:30], -4),
            ("d_colour_table.bmp", p8[:54 + 500], -4),
            ("d_offset_outside.bmp", rgb[:10] + struct.pack("<I", len(rgb) + 10) + rgb[14:], -11),
            ("d_bits7.bmp", bytes(bits7), -4),
            ("d_rle_as_24_bits.bmp", bytes(rle_as_24), -4),
    ):
        open(s.path(name), "wb").write(data)
        try:
            with Image.open(s.path(name)) as im:
                im.load()
            if name != "d_rle_as_24_bits.bmp":
                raise RuntimeError(f"{name}: Pillow reads it")
        except (OSError, ValueError, SyntaxError, struct.error):
            pass
        s.refused(name, result, result)
    open(s.path("d_empty.bmp"), "wb").write(b"")
    s.refused("d_empty.bmp", -3, -2)
