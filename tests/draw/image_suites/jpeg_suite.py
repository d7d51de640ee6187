"""JPEG files as libjpeg-turbo's cjpeg and jpegtran, Pillow and ImageMagick
write them: baseline, progressive and arithmetic coding, grey, every chroma
subsampling, restart markers, comment, APP12 and Exif segments, odd sizes;
a file cut short inside its scan (drawn with what it has, as libjpeg does);
CMYK files and damaged headers, refused.

Expected pixels: libjpeg-turbo's djpeg decode of the same file. A damaged
file is refused when djpeg cannot decode it; CMYK, which djpeg turns into
RGB, the engine refuses.
"""

import io
import subprocess

import numpy as np
from PIL import Image

from suite_common import CONVERT, Suite, grey_picture, opaque, picture, run

TOLERANCE = 2  # the engine and djpeg run the same library


def djpeg(path):
    """djpeg's decode as RGB, or None when it refuses the file (it ends with
    status 2 when it decoded with warnings)."""
    done = subprocess.run(["djpeg", "-pnm", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    if done.returncode not in (0, 2) or not done.stdout:
        return None
    with Image.open(io.BytesIO(done.stdout)) as im:
        return np.array(im.convert("RGB"))


def memory_result(data, refused):
    """From memory a JPEG is told by "JFIF" at byte 6; anything else is taken
    as a metafile, which memory drawing refuses with -2."""
    if data[6:10] != b"JFIF":
        return -2
    return -3 if refused else 0


def make(out):
    s = Suite(out, "jpeg")

    def add(name):
        data = open(s.path(name), "rb").read()
        rgb = djpeg(s.path(name))
        if rgb is None:
            raise RuntimeError(f"{name}: djpeg does not decode it")
        s.drawn(name, opaque(rgb), tolerance=TOLERANCE, memory_result=memory_result(data, False))

    def refuse(name):
        data = open(s.path(name), "rb").read()
        if djpeg(s.path(name)) is not None:
            raise RuntimeError(f"{name}: djpeg decodes it")
        s.refused(name, -3, memory_result(data, True) if data else -2)

    def source(name, w, h, seed, grey=False):
        p = s.path(name + (".src.pgm" if grey else ".src.ppm"))
        Image.fromarray(grey_picture(w, h, seed) if grey else picture(w, h, seed)).save(p)
        return p

    def cjpeg(name, src, *options):
        open(s.path(name), "wb").write(run("cjpeg", *options, src))

    src = source("base", 45, 29, 1)
    for name, options in (
            ("base_420.jpg", []),
            ("base_422.jpg", ["-sample", "2x1"]),
            ("base_444.jpg", ["-sample", "1x1"]),
            ("base_411.jpg", ["-sample", "4x1"]),
            ("base_440.jpg", ["-sample", "1x2"]),
            ("progressive.jpg", ["-progressive"]),
            ("progressive_444.jpg", ["-progressive", "-sample", "1x1"]),
            ("optimized.jpg", ["-optimize"]),
            ("arithmetic.jpg", ["-arithmetic"]),
            ("arithmetic_progressive.jpg", ["-arithmetic", "-progressive"]),
            ("restart_row.jpg", ["-restart", "1"]),
            ("restart_3_blocks.jpg", ["-restart", "3B"]),
            ("grey_from_rgb.jpg", ["-grayscale"]),
            ("rgb_components.jpg", ["-rgb"]),
            ("quality10.jpg", ["-quality", "10"]),
            ("quality100.jpg", ["-quality", "100"]),
            ("float_dct.jpg", ["-dct", "float"]),
            ("smoothed.jpg", ["-smooth", "30"]),
    ):
        cjpeg(name, src, *options)
        add(name)
    grey = source("grey", 37, 21, 2, grey=True)
    cjpeg("grey.jpg", grey)
    cjpeg("grey_progressive.jpg", grey, "-progressive")
    add("grey.jpg")
    add("grey_progressive.jpg")
    for w, h in ((1, 1), (1, 17), (17, 1), (9, 7), (33, 19)):
        name = f"size_{w}x{h}.jpg"
        cjpeg(name, source(f"size_{w}x{h}", w, h, w * h))
        add(name)

    # jpegtran's lossless rewrites of a baseline file.
    for name, options in (
            ("tran_progressive.jpg", ["-progressive"]),
            ("tran_restart.jpg", ["-restart", "2"]),
            ("tran_optimized.jpg", ["-optimize"]),
            ("tran_grey.jpg", ["-grayscale"]),
    ):
        open(s.path(name), "wb").write(run("jpegtran", *options, s.path("base_420.jpg")))
        add(name)

    # Segments the decoder skips: a comment, an APP12 block, Exif; a file
    # without its JFIF segment is still a JPEG by its name.
    base = open(s.path("base_420.jpg"), "rb").read()
    app0_end = 4 + int.from_bytes(base[4:6], "big")
    comment = b"\xff\xfe" + (2 + 17).to_bytes(2, "big") + b"a comment to skip"
    app12 = b"\xff\xec" + (2 + 20).to_bytes(2, "big") + b"Ducky\0" + bytes(range(14))
    open(s.path("with_comment_app12.jpg"), "wb").write(base[:app0_end] + comment + app12 + base[app0_end:])
    add("with_comment_app12.jpg")
    open(s.path("without_jfif.jpg"), "wb").write(base[:2] + base[app0_end:])
    add("without_jfif.jpg")
    exif = Image.Exif()
    exif[0x010F] = "maker"
    exif[0x0110] = "model"
    Image.open(src).save(s.path("exif_pillow.jpg"), quality=85, exif=exif.tobytes())
    add("exif_pillow.jpg")
    run(CONVERT, src, "-quality", "92", "-sampling-factor", "2x2", s.path("magick.jpg"))
    add("magick.jpg")
    run(CONVERT, src, "-interlace", "JPEG", "-quality", "80", s.path("magick_progressive.jpg"))
    add("magick_progressive.jpg")

    # Cut inside the scan: drawn with what is there, the rest as libjpeg fills it.
    open(s.path("cut_in_scan.jpg"), "wb").write(base[:len(base) * 2 // 3])
    add("cut_in_scan.jpg")

    # CMYK (Adobe, inverted), which djpeg turns into RGB, the engine refuses.
    run(CONVERT, src, "-colorspace", "CMYK", "-quality", "90", s.path("r_cmyk.jpg"))
    cmyk = open(s.path("r_cmyk.jpg"), "rb").read()
    sof = next(start for marker, start, _ in segments(cmyk) if marker in (0xC0, 0xC1, 0xC2))
    if cmyk[sof + 9] != 4:
        raise RuntimeError("r_cmyk.jpg: not four components")
    s.refused("r_cmyk.jpg", -3, memory_result(cmyk, True))

    damaged(s, base, refuse)
    return s


def segments(data):
    """(marker, start, end) of the segments before the scan data."""
    out, p = [], 2
    while p + 4 <= len(data) and data[p] == 0xFF:
        marker = data[p + 1]
        end = p + 2 + int.from_bytes(data[p + 2:p + 4], "big")
        out.append((marker, p, end))
        if marker == 0xDA:
            break
        p = end
    return out


def damaged(s, base, refuse):
    def write(name, data):
        open(s.path(name), "wb").write(data)
        refuse(name)

    segs = segments(base)
    sof = next(start for marker, start, _ in segs if marker == 0xC0)
    dht = next(start for marker, start, _ in segs if marker == 0xC4)
    sos = next(start for marker, start, _ in segs if marker == 0xDA)
    data = bytearray(base)
    data[sof + 4] = 12  # 12-bit samples
    write("d_precision12.jpg", bytes(data))
    data = bytearray(base)
    data[sof + 5:sof + 7] = b"\0\0"  # no height
    write("d_height0.jpg", bytes(data))
    data = bytearray(base)
    data[dht + 5:dht + 21] = b"\xff" * 16  # more codes than any table holds
    write("d_huffman.jpg", bytes(data))
    write("d_no_scan.jpg", base[:sos] + b"\xff\xd9")
    write("d_cut_header.jpg", base[:sof + 6])
    write("d_soi_only.jpg", base[:2])
    write("d_garbage.jpg", bytes((i * 97 + 13) % 256 for i in range(600)))
    write("d_empty.jpg", b"")
