"""TIFF files of the kinds business software writes: every compression libtiff
reads (none, PackBits, LZW, Deflate, JPEG, CCITT G3 and G4), grey levels of
1 to 16 bits with either polarity, palettes, RGB with and without alpha,
YCbCr, strips, tiles and separate planes, in both byte orders; layouts the
engine does not draw (CMYK, CIELab, floating point and signed samples) and
damaged copies, refused.

Written by Pillow, ImageMagick and libtiff's tiffcp; one YCbCr file with
subsampled chroma is laid out here, as none of the tools writes one without
JPEG. Expected pixels: Pillow's decode (libtiff's RGBA reader, tiff2rgba, for
YCbCr without JPEG) and the engine's rules: 16-bit samples keep their high
byte, palette entries are scaled by 255 / 65535 when any of them is 256 or
more (else their low byte is taken), and alpha samples are not applied.
"""

import struct
import subprocess

import numpy as np
from PIL import Image

from suite_common import (BIG_ENDIAN_TIFF, CONVERT, PDF_GREY_1BIT, Suite, grey_picture, opaque, picture,
                          pillow_rgb, run)

TAG_BITS, TAG_COMPRESSION, TAG_PHOTOMETRIC = 258, 259, 262
TAG_SAMPLES, TAG_PLANAR, TAG_COLORMAP, TAG_TILE_WIDTH = 277, 284, 320, 322
TAG_EXTRA, TAG_SAMPLE_FORMAT, TAG_SUBSAMPLING, TAG_FILL_ORDER = 338, 339, 530, 266


# Values of tags a file may leave out.
DEFAULTS = {TAG_BITS: 1, TAG_SAMPLES: 1, TAG_COMPRESSION: 1, TAG_PLANAR: 1, TAG_FILL_ORDER: 1, TAG_SAMPLE_FORMAT: 1}


def tags(path):
    with Image.open(path) as im:
        return {**DEFAULTS, **dict(im.tag_v2)}


def check(path, **want):
    """The file's tags are what the case is about (the tools choose for themselves)."""
    t = tags(path)
    names = {"bits": TAG_BITS, "compression": TAG_COMPRESSION, "photometric": TAG_PHOTOMETRIC,
             "samples": TAG_SAMPLES, "planar": TAG_PLANAR, "tiled": TAG_TILE_WIDTH, "extra": TAG_EXTRA,
             "subsampling": TAG_SUBSAMPLING, "fill": TAG_FILL_ORDER, "format": TAG_SAMPLE_FORMAT}
    for key, value in want.items():
        got = t.get(names[key])
        if key == "tiled":
            got = got is not None
        elif isinstance(got, tuple) and key != "subsampling":
            got = got[0]
        if got != value:
            raise RuntimeError(f"{path}: {key} is {got}, not {value}")


def palette_rgb(path):
    """Palette indices through the colour map as the engine reads it."""
    with Image.open(path) as im:
        im.load()
        index = np.array(im)
        cmap = im.tag_v2[TAG_COLORMAP]
    bits = tags(path)[TAG_BITS]
    bits = bits[0] if isinstance(bits, tuple) else bits
    count = 1 << bits
    n = len(cmap) // 3
    red, green, blue = cmap[:n], cmap[n:2 * n], cmap[2 * n:]
    wide = any(v >= 256 for v in red[:count] + green[:count] + blue[:count])
    table = np.array([[(v * 255 // 65535) if wide else (v & 0xFF) for v in (red[i], green[i], blue[i])]
                      for i in range(n)], np.uint8)
    return table[index]


def samples_rgb(path):
    """Colour samples as the engine draws them: 16 bits narrowed to their
    high byte, alpha and other extra samples left out."""
    with Image.open(path) as im:
        im.load()
        mode = im.mode
        a = np.array(im)
    if mode in ("I;16", "I;16B", "I;16L", "I"):
        g = (a.astype(np.uint32) >> 8).astype(np.uint8)
        return np.stack([g, g, g], axis=-1)
    if mode == "1":
        g = np.where(a, 255, 0).astype(np.uint8)
        return np.stack([g, g, g], axis=-1)
    if mode == "L":
        return np.stack([a, a, a], axis=-1)
    if mode == "LA":
        return np.stack([a[..., 0]] * 3, axis=-1)
    if mode in ("RGB", "RGBA", "RGBa", "RGBX"):
        return a[..., :3]
    raise RuntimeError(f"{path}: mode {mode} not expected")


def rgba_decode(suite, name):
    """libtiff's RGBA reader (tiff2rgba), read back by Pillow."""
    out = suite.path(name + ".rgba.tif")
    run("tiff2rgba", "-c", "none", suite.path(name), out)
    return pillow_rgb(out)


def ycbcr_tiff(path, rgb, sub_x, sub_y):
    """An uncompressed YCbCr TIFF with chroma subsampled sub_x by sub_y, one
    strip, from JPEG's conversion of `rgb` (whose sides are multiples of the
    subsampling)."""
    h, w = rgb.shape[:2]
    c = rgb.astype(np.float64)
    y = 0.299 * c[..., 0] + 0.587 * c[..., 1] + 0.114 * c[..., 2]
    cb = 128 - 0.168736 * c[..., 0] - 0.331264 * c[..., 1] + 0.5 * c[..., 2]
    cr = 128 + 0.5 * c[..., 0] - 0.418688 * c[..., 1] - 0.081312 * c[..., 2]

    def clip(v):
        return np.clip(np.floor(v + 0.5), 0, 255).astype(np.uint8)

    y = clip(y)
    data = bytearray()
    for by in range(0, h, sub_y):
        for bx in range(0, w, sub_x):
            data += bytes(y[by:by + sub_y, bx:bx + sub_x].flatten())
            data += bytes([clip(cb[by:by + sub_y, bx:bx + sub_x].mean()), clip(cr[by:by + sub_y, bx:bx + sub_x].mean())])
    entries = [
        (256, 4, 1, w), (257, 4, 1, h), (258, 3, 3, None), (259, 3, 1, 1), (262, 3, 1, 6), (273, 4, 1, None),
        (277, 3, 1, 3), (278, 4, 1, h), (279, 4, 1, len(data)), (284, 3, 1, 1), (530, 3, 2, None),
    ]
    ifd_offset = 8
    extra_offset = ifd_offset + 2 + 12 * len(entries) + 4
    bits_offset, data_offset = extra_offset, extra_offset + 6
    out = bytearray(b"II*\0" + struct.pack("<I", ifd_offset))
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        if tag == 258:
            out += struct.pack("<HHII", tag, kind, count, bits_offset)
        elif tag == 273:
            out += struct.pack("<HHII", tag, kind, count, data_offset)
        elif tag == 530:
            out += struct.pack("<HHIHH", tag, kind, count, sub_x, sub_y)
        elif kind == 3:
            out += struct.pack("<HHIHH", tag, kind, count, value, 0)
        else:
            out += struct.pack("<HHII", tag, kind, count, value)
    out += struct.pack("<I", 0)
    out += struct.pack("<HHH", 8, 8, 8)
    out += data
    open(path, "wb").write(out)


def make(out):
    s = Suite(out, "tiff")

    def add(name, expect, tolerance=0, flags=()):
        flags = tuple(flags)
        if open(s.path(name), "rb").read(2) == b"MM":
            flags += (BIG_ENDIAN_TIFF,)
        s.drawn(name, opaque(expect), tolerance=tolerance, flags=flags, memory_result=-2 if BIG_ENDIAN_TIFF in flags else 0)

    def tiffcp(src, name, *options):
        run("tiffcp", *options, s.path(src), s.path(name))

    # Sources by Pillow: bilevel, grey, 16-bit grey, palette, RGB, RGBA, grey with alpha.
    Image.fromarray(grey_picture(37, 21, 1) >= 120).save(s.path("b1.tif"))
    Image.fromarray(grey_picture(35, 19, 2)).save(s.path("l8.tif"))
    l16 = grey_picture(33, 17, 3).astype(np.uint16) * 257 + (np.arange(33 * 17).reshape(17, 33) % 241).astype(np.uint16)
    Image.fromarray(l16, "I;16").save(s.path("l16.tif"))
    pal = Image.fromarray(picture(36, 18, 4)).quantize(150)
    pal.save(s.path("p8.tif"))
    Image.fromarray(picture(39, 23, 5)).save(s.path("rgb8.tif"))
    rgba = np.concatenate([picture(31, 20, 6), (grey_picture(31, 20, 7) | 1)[..., None]], axis=-1)
    Image.fromarray(rgba, "RGBA").save(s.path("rgba8.tif"))
    Image.fromarray(rgba, "RGBA").convert("LA").save(s.path("la8.tif"))
    check(s.path("b1.tif"), bits=1, photometric=1)
    check(s.path("l16.tif"), bits=16)
    check(s.path("p8.tif"), bits=8, photometric=3)
    check(s.path("rgba8.tif"), samples=4, extra=2)
    check(s.path("la8.tif"), samples=2)
    for name in ("b1", "l8", "l16", "rgb8", "rgba8", "la8"):
        add(name + ".tif", samples_rgb(s.path(name + ".tif")))
    add("p8.tif", palette_rgb(s.path("p8.tif")))

    # Low bit depths and min-is-white by ImageMagick.
    src = s.path("im.ppm")
    Image.fromarray(picture(34, 22, 8)).save(src)
    for name, options, want in (
            ("l2.tif", ["-colorspace", "Gray", "-depth", "2"], dict(bits=2, photometric=1)),
            ("l4.tif", ["-colorspace", "Gray", "-depth", "4"], dict(bits=4, photometric=1)),
            ("l4_white.tif", ["-colorspace", "Gray", "-depth", "4", "-define", "quantum:polarity=min-is-white"],
             dict(bits=4, photometric=0)),
            ("l8_white.tif", ["-colorspace", "Gray", "-depth", "8", "-define", "quantum:polarity=min-is-white"],
             dict(bits=8, photometric=0)),
            ("b1_white.tif", ["-type", "Bilevel", "-depth", "1", "-define", "quantum:polarity=min-is-white"], dict(bits=1, photometric=0)),
            ("p1.tif", ["-colors", "2", "-type", "Palette", "-depth", "1"], dict(bits=1, photometric=3)),
            ("p2.tif", ["-colors", "4", "-type", "Palette", "-depth", "2"], dict(bits=2, photometric=3)),
            ("p4.tif", ["-colors", "12", "-type", "Palette", "-depth", "4"], dict(bits=4, photometric=3)),
            ("rgb16.tif", ["-depth", "16"], dict(bits=16, samples=3)),
            ("rgba16.tif", ["-alpha", "on", "-channel", "A", "-fx", "(i*7+j*3)%256/255", "+channel", "-depth", "16"],
             dict(bits=16, samples=4)),
            ("rgba8_assoc.tif", ["-alpha", "on", "-channel", "A", "-fx", "(i+j)%2", "+channel", "-depth", "8",
                                 "-define", "tiff:alpha=associated"], dict(bits=8, samples=4, extra=1)),
    ):
        run(CONVERT, src, *options, "-compress", "none", s.path(name))
        check(s.path(name), **want)
        photometric = tags(s.path(name))[TAG_PHOTOMETRIC]
        if photometric == 3:
            colours = palette_rgb(s.path(name))
            two_tone = len({tuple(c) for c in colours.reshape(-1, 3)}) <= 2
            flags = (PDF_GREY_1BIT,) if name == "p1.tif" and two_tone else ()
            add(name, colours, flags=flags)
        else:
            add(name, samples_rgb(s.path(name)))

    # Every compression of the bilevel, grey, palette and RGB pictures.
    for src_name, options, want in (
            ("b1", ["-c", "packbits"], dict(compression=32773)),
            ("b1", ["-c", "lzw"], dict(compression=5)),
            ("b1", ["-c", "zip"], dict(compression=8)),
            ("b1", ["-c", "g3"], dict(compression=3)),
            ("b1", ["-c", "g3:2d"], dict(compression=3)),
            ("b1", ["-c", "g4"], dict(compression=4)),
            ("b1", ["-c", "g4", "-f", "lsb2msb"], dict(compression=4, fill=2)),
            ("b1", ["-c", "none", "-f", "lsb2msb"], dict(compression=1, fill=2)),
            ("b1_white", ["-c", "g4"], dict(compression=4, photometric=0)),
            ("l8", ["-c", "packbits"], dict(compression=32773)),
            ("l8", ["-c", "lzw"], dict(compression=5)),
            ("l8", ["-c", "lzw:2"], dict(compression=5)),
            ("l8", ["-c", "zip:2"], dict(compression=8)),
            ("l8", ["-c", "jpeg"], dict(compression=7)),
            ("l4", ["-c", "lzw"], dict(compression=5, bits=4)),
            ("l16", ["-c", "zip:2"], dict(compression=8, bits=16)),
            ("p8", ["-c", "lzw"], dict(compression=5)),
            ("p4", ["-c", "packbits"], dict(compression=32773)),
            ("rgb8", ["-c", "packbits"], dict(compression=32773)),
            ("rgb8", ["-c", "lzw"], dict(compression=5)),
            ("rgb8", ["-c", "lzw:2"], dict(compression=5)),
            ("rgb8", ["-c", "zip"], dict(compression=8)),
            ("rgb8", ["-c", "zip:2"], dict(compression=8)),
            ("rgb8", ["-c", "jpeg"], dict(compression=7, photometric=6)),
            ("rgb8", ["-c", "jpeg:r"], dict(compression=7, photometric=2)),
            ("rgb16", ["-c", "lzw:2"], dict(compression=5, bits=16)),
            ("rgba8", ["-c", "zip"], dict(compression=8)),
    ):
        name = src_name + "_" + "_".join(o.replace(":", "").replace("-", "") for o in options) + ".tif"
        tiffcp(src_name + ".tif", name, *options)
        check(s.path(name), **want)
        lossy = want.get("compression") == 7
        if tags(s.path(name))[TAG_PHOTOMETRIC] == 3:
            add(name, palette_rgb(s.path(name)))
        else:
            add(name, samples_rgb(s.path(name)) if not lossy else pillow_rgb(s.path(name)), tolerance=2 if lossy else 0)

    # Strips of other heights, tiles, separate planes and byte orders.
    for src_name, options, want in (
            ("rgb8", ["-r", "1"], {}),
            ("rgb8", ["-r", "5"], {}),
            ("l8", ["-r", "7", "-c", "lzw"], {}),
            ("b1", ["-t", "-w", "16", "-l", "16"], dict(tiled=True)),
            ("b1", ["-t", "-w", "16", "-l", "16", "-c", "g4"], dict(tiled=True, compression=4)),
            ("l8", ["-t", "-w", "16", "-l", "32"], dict(tiled=True)),
            ("l16", ["-t", "-w", "32", "-l", "16", "-c", "lzw"], dict(tiled=True)),
            ("l4", ["-t", "-w", "16", "-l", "16"], dict(tiled=True, bits=4)),
            ("p8", ["-t", "-w", "16", "-l", "16", "-c", "zip"], dict(tiled=True)),
            ("rgb8", ["-t", "-w", "16", "-l", "16"], dict(tiled=True)),
            ("rgb8", ["-t", "-w", "32", "-l", "16", "-c", "jpeg"], dict(tiled=True, compression=7, photometric=6)),
            ("rgb8", ["-p", "separate"], dict(planar=2)),
            ("rgb8", ["-p", "separate", "-c", "lzw", "-r", "4"], dict(planar=2)),
            ("rgb8", ["-p", "separate", "-t", "-w", "16", "-l", "16"], dict(planar=2, tiled=True)),
            ("rgba8", ["-p", "separate"], dict(planar=2, samples=4)),
            ("rgb8", ["-B"], {}),
            ("rgb16", ["-B", "-c", "zip"], dict(bits=16)),
            ("l16", ["-B"], dict(bits=16)),
            ("b1", ["-B", "-c", "g3"], dict(compression=3)),
            ("p4", ["-B"], dict(bits=4)),
            ("rgb8", ["-8"], {}),
    ):
        name = src_name + "_" + "_".join(o.replace(":", "").replace("-", "") for o in options) + ".tif"
        tiffcp(src_name + ".tif", name, *options)
        check(s.path(name), **want)
        lossy = want.get("compression") == 7
        if tags(s.path(name))[TAG_PHOTOMETRIC] == 3:
            add(name, palette_rgb(s.path(name)))
        else:
            add(name, samples_rgb(s.path(name)) if not lossy else pillow_rgb(s.path(name)), tolerance=2 if lossy else 0)

    # YCbCr without JPEG: chroma shared by 2 x 2 and 2 x 1 pixels, and by none.
    for name, sx, sy in (("ycbcr22.tif", 2, 2), ("ycbcr21.tif", 2, 1), ("ycbcr11.tif", 1, 1)):
        ycbcr_tiff(s.path(name), picture(30, 18, sx * 10 + sy), sx, sy)
        check(s.path(name), photometric=6, subsampling=(sx, sy))
        add(name, rgba_decode(s, name))

    # 16-bit samples in separate planes (Pillow reads these wrongly; libtiff's
    # RGBA reader reads them as the same picture in one plane).
    run(CONVERT, src, "-depth", "16", "-interlace", "Plane", "-compress", "none", s.path("rgb16_planes.tif"))
    check(s.path("rgb16_planes.tif"), bits=16, samples=3, planar=2)
    if not np.array_equal(rgba_decode(s, "rgb16_planes.tif"), samples_rgb(s.path("rgb16.tif"))):
        raise RuntimeError("rgb16_planes.tif: another picture than rgb16.tif")
    add("rgb16_planes.tif", samples_rgb(s.path("rgb16.tif")))

    # Two pages: the first is drawn.
    run("tiffcp", s.path("rgb8.tif"), s.path("l8.tif"), s.path("two_pages.tif"))
    add("two_pages.tif", samples_rgb(s.path("rgb8.tif")))

    refused(s, src)
    damaged(s)
    return s


def refused(s, src):
    """Layouts the engine does not draw."""
    for name, options in (
            ("r_cmyk.tif", ["-colorspace", "CMYK", "-depth", "8"]),
            ("r_lab.tif", ["-colorspace", "Lab", "-depth", "8"]),
    ):
        run(CONVERT, src, *options, "-compress", "none", s.path(name))
        s.refused(name, -3, -3)
    Image.fromarray(grey_picture(20, 10, 10).astype(np.float32) / 255, "F").save(s.path("r_float.tif"))
    check(s.path("r_float.tif"), bits=32, format=3)
    s.refused("r_float.tif", -3, -3)
    Image.fromarray(grey_picture(20, 10, 9).astype(np.int32) - 100, "I").save(s.path("r_int32.tif"))
    check(s.path("r_int32.tif"), bits=32, format=2)
    s.refused("r_int32.tif", -3, -3)


def strip_data(path):
    """(offset, length) of the first strip or tile's data."""
    t = tags(path)
    offsets = t.get(273) or t.get(324)
    counts = t.get(279) or t.get(325)
    first = offsets[0] if isinstance(offsets, tuple) else offsets
    count = counts[0] if isinstance(counts, tuple) else counts
    return first, count


def libtiff_refuses(path):
    """What the tools make of a file: -2 when libtiff's tiffinfo does not
    open it, -3 when Pillow (through libtiff's strip and tile readers) cannot
    load its pixels, 0 when it loads them."""
    done = subprocess.run(["tiffinfo", path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    if done.returncode != 0 or b"Cannot open" in done.stderr or b"Not a TIFF" in done.stderr:
        return -2
    try:
        with Image.open(path) as im:
            im.load()
    except (OSError, ValueError, SyntaxError):
        return -3
    return 0


def first_offset_outside(data):
    """The TIFF with its first strip's (or tile's) offset past its end."""
    data = bytearray(data)
    order = "<" if data[:2] == b"II" else ">"
    ifd = struct.unpack(order + "I", data[4:8])[0]
    count = struct.unpack(order + "H", data[ifd:ifd + 2])[0]
    for i in range(count):
        entry = ifd + 2 + 12 * i
        tag, kind, n = struct.unpack(order + "HHI", data[entry:entry + 8])
        if tag not in (273, 324):
            continue
        size = 2 if kind == 3 else 4
        at = entry + 8 if n * size <= 4 else struct.unpack(order + "I", data[entry + 8:entry + 12])[0]
        data[at:at + size] = struct.pack(order + ("H" if size == 2 else "I"), min(len(data) + 4096, 0xFFFF if size == 2 else 0xFFFFFFFF))
        return bytes(data)
    raise RuntimeError("no strip offsets")


def damaged(s):
    def write(name, data):
        open(s.path(name), "wb").write(data)

    cases = []
    rgb8 = open(s.path("rgb8.tif"), "rb").read()
    offset, length = strip_data(s.path("rgb8.tif"))
    if struct.unpack("<I", rgb8[4:8])[0] > offset:
        raise RuntimeError("rgb8.tif keeps its directory behind its pixels")
    # Cut inside the pixels, the directory (in front of them) kept.
    cases.append(("d_cut_rgb8.tif", rgb8[:offset + length // 2]))
    # Compressed data that does not decode.
    for src in ("rgb8_c_zip.tif", "l8_c_lzw2.tif"):
        data = bytearray(open(s.path(src), "rb").read())
        offset, length = strip_data(s.path(src))
        for i in range(length // 4, length):
            data[offset + i] = (data[offset + i] * 7 + 0x5A) & 0xFF
        cases.append(("d_bad_data_" + src, bytes(data)))
    # A strip or tile said to lie past the end of the file.
    for src in ("rgb8_c_lzw.tif", "b1_c_g4.tif", "l8_t_w_16_l_32.tif", "rgb8_p_separate.tif", "rgb8_B.tif"):
        cases.append(("d_strip_outside_" + src, first_offset_outside(open(s.path(src), "rb").read())))
    for name, data in cases:
        write(name, data)
        result = libtiff_refuses(s.path(name))
        if result != -3:
            raise RuntimeError(f"{name}: libtiff reads it ({result})")
        s.refused(name, -3, -2 if data[:2] == b"MM" else -3)
    write("d_magic.tif", b"XX" + rgb8[2:])
    s.refused("d_magic.tif", -2, -2)
    write("d_ifd_outside.tif", rgb8[:4] + struct.pack("<I", len(rgb8) + 1000) + rgb8[8:])
    s.refused("d_ifd_outside.tif", -2, -3)
    write("d_header_only.tif", rgb8[:8])
    s.refused("d_header_only.tif", -2, -3)
    write("d_empty.tif", b"")
    s.refused("d_empty.tif", -2, -2)
