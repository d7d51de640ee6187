"""PNG files of every colour type, bit depth and interlacing, with tRNS,
bKGD and gAMA chunks, written by Pillow and ImageMagick, and damaged copies.

Expected pixels: the 8-bit samples of ImageMagick's decode (16-bit samples
keep their high byte), checked against Pillow's decode where Pillow gives
the same depth, then the engine's rules: a gAMA chunk corrects the colours
as libpng does for a display exponent of 2.2; with a tRNS chunk only fully
opaque pixels are drawn (the page shows elsewhere); an alpha channel
without tRNS mixes with the background (bKGD, else white from a file and
black from memory).
"""

import math
import struct
import zlib

import numpy as np
from PIL import Image, PngImagePlugin

from suite_common import (CONVERT, TRANSPARENT, Suite, grey_picture, opaque, picture, png_chunks, png_from_chunks,
                          png_insert, run)

DISPLAY_GAMMA_FIXED = 220000  # 2.2 in libpng's fixed point
PNG_FP_1 = 100000


# ---- what the engine draws ----

def png_info(data):
    info = {"trns": None, "bkgd": None, "gama": None, "plte": None}
    for kind, body in png_chunks(data):
        if kind == b"IHDR":
            w, h, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            info.update(w=w, h=h, depth=depth, ctype=ctype, interlace=interlace)
        elif kind == b"tRNS":
            info["trns"] = body
        elif kind == b"bKGD":
            info["bkgd"] = body
        elif kind == b"gAMA":
            info["gama"] = struct.unpack(">I", body)[0]
        elif kind == b"PLTE":
            info["plte"] = body
    return info


def decoded_rgba8(path, info):
    """8-bit RGBA after expansion and 16-bit stripping, before gamma: Pillow's
    decode up to 8 bits a sample, ImageMagick's (high bytes) for 16 bits and
    for the alpha of grey keys below 8 bits, which Pillow compares scaled.
    Where both decode the same thing they must agree (ImageMagick corrects a
    gAMA file's colours itself, so only its alpha is compared there)."""
    raw = run(CONVERT, path, "-depth", "16", "-endian", "MSB", "RGBA:-")
    magick = (np.frombuffer(raw, ">u2").reshape(info["h"], info["w"], 4) >> 8).astype(np.uint8)
    if info["depth"] == 16:
        return magick
    with Image.open(path) as im:
        im.load()
        mode = im.mode
        rgba = np.array(im.convert("RGBA"))
    if info["gama"] is None and not np.array_equal(rgba[..., :3], magick[..., :3]):
        raise RuntimeError(f"{path}: Pillow and ImageMagick decode different colours")
    if mode in ("P", "LA", "RGBA", "RGB") or (mode == "L" and info["depth"] == 8):
        if not np.array_equal(rgba[..., 3], magick[..., 3]):
            raise RuntimeError(f"{path}: Pillow and ImageMagick decode different alpha")
    else:
        rgba[..., 3] = magick[..., 3]
    return rgba


def libpng_gamma_table(file_gamma):
    """libpng's 8-bit correction table for a file gamma (fixed point) shown
    on a display of exponent 2.2, or None when libpng leaves the samples."""
    product = math.floor(file_gamma * DISPLAY_GAMMA_FIXED / PNG_FP_1 + 0.5)
    if 95000 <= product <= 105000:
        return None
    exponent = math.floor(1e15 / file_gamma / DISPLAY_GAMMA_FIXED + 0.5)
    if 95000 <= exponent <= 105000:
        return None
    table = [v if v in (0, 255) else math.floor(255 * math.pow(v / 255.0, exponent * 0.00001) + 0.5)
             for v in range(256)]
    return np.array(table, np.uint8)


def background(info, default):
    """The colour transparent pixels mix with: bKGD as the engine reads it."""
    b = info["bkgd"]
    if b is None:
        return default
    if info["ctype"] == 3:
        i = b[0] * 3
        return tuple(info["plte"][i:i + 3])
    values = struct.unpack(">" + "H" * (len(b) // 2), b)
    if len(values) == 1:
        values = values * 3
    if info["depth"] == 16:
        return tuple(v >> 8 for v in values)
    if info["ctype"] in (0, 4) and info["depth"] < 8:
        scale = {1: 255, 2: 85, 4: 17}[info["depth"]]
        return tuple(min(255, v * scale if info["depth"] > 1 else (255 if v else 0)) for v in values)
    return tuple(values)


def mix(rgb, alpha, bg):
    c = rgb.astype(np.uint32)
    a = alpha.astype(np.uint32)[..., None]
    t = c * a + np.array(bg, np.uint32) * (255 - a) + 128
    out = ((t + t // 256) // 256).astype(np.uint8)
    out = np.where(a == 255, rgb, out)
    return np.where(a == 0, np.array(bg, np.uint8), out).astype(np.uint8)


def expectations(path):
    """(from a file, from memory, transparent?) as the engine draws on a page."""
    data = open(path, "rb").read()
    info = png_info(data)
    rgba = decoded_rgba8(path, info)
    rgb, alpha = rgba[..., :3], rgba[..., 3]
    if info["gama"]:
        table = libpng_gamma_table(info["gama"])
        if table is not None:
            rgb = table[rgb]
    if info["trns"] is not None:
        masked = np.concatenate([rgb, np.where(alpha == 255, 255, 0).astype(np.uint8)[..., None]], axis=-1)
        return masked, masked, True
    if info["ctype"] in (4, 6):
        return (opaque(mix(rgb, alpha, background(info, (255, 255, 255)))),
                opaque(mix(rgb, alpha, background(info, (0, 0, 0)))), True)
    return opaque(rgb), opaque(rgb), False


def check_header(path, ctype, depth, interlace=0, want=(), unwanted=(b"bKGD", b"gAMA", b"sRGB", b"iCCP", b"cHRM")):
    data = open(path, "rb").read()
    info = png_info(data)
    if (info["ctype"], info["depth"], info["interlace"]) != (ctype, depth, interlace):
        raise RuntimeError(f"{path}: colour type {info['ctype']} depth {info['depth']} interlace "
                           f"{info['interlace']}, not {ctype}/{depth}/{interlace}")
    kinds = {k for k, _ in png_chunks(data)}
    for k in want:
        if k not in kinds:
            raise RuntimeError(f"{path}: no {k} chunk")
    for k in unwanted:
        if k in kinds and k not in want:
            raise RuntimeError(f"{path}: unexpected {k} chunk")


# ---- writers ----

# Everything but the chunks a picture needs (PLTE, tRNS).
IM_EXCLUDED = "bKGD,cHRM,gAMA,sRGB,iCCP,tEXt,zTXt,iTXt,date,tIME,pHYs,vpAg,oFFs,EXIF"


def im_png(src_args, path, *options):
    """ImageMagick writes a PNG with no ancillary chunks of its own choosing."""
    run(CONVERT, *src_args, "-define", "png:exclude-chunk=" + IM_EXCLUDED, *options, path)


def rgb_source(suite, name, w, h, seed):
    p = suite.path(name + ".src.ppm")
    Image.fromarray(picture(w, h, seed)).save(p)
    return p


def rgba_source(suite, name, w, h, seed, binary=False):
    img = picture(w, h, seed)
    y, x = np.mgrid[0:h, 0:w]
    alpha = ((x * 255 // max(w - 1, 1)) ^ (y * 37)) % 256
    alpha[0, :] = 0
    alpha[:, -1] = 255
    if binary:
        alpha = np.where(alpha >= 128, 255, 0)
    p = suite.path(name + ".src.png")
    Image.fromarray(np.concatenate([img, alpha.astype(np.uint8)[..., None]], axis=-1), "RGBA").save(p)
    return p


def palette_image(w, h, colours, seed):
    """A P image using `colours` entries, each a distinct colour."""
    rng = np.random.RandomState(seed)
    y, x = np.mgrid[0:h, 0:w]
    idx = ((x // 3 + y * 2 + rng.randint(0, 2, (h, w))) % colours).astype(np.uint8)
    idx[0, 0], idx[h - 1, w - 1] = 0, colours - 1
    im = Image.fromarray(idx, "P")
    pal = []
    for i in range(colours):
        pal += [(i * 67 + 31) % 256, (i * 151 + 90) % 256, (255 - i * 29) % 256]
    im.putpalette(pal)
    return im


def pnginfo(*chunks):
    info = PngImagePlugin.PngInfo()
    for kind, body in chunks:
        info.add(kind, body)
    return info


def gama(value):
    return (b"gAMA", struct.pack(">I", value))


# ---- the suite ----

def make(out):
    s = Suite(out, "png")

    def add(name, flags=()):
        f, m, transparent = expectations(s.path(name))
        s.drawn(name, f, m, flags=(TRANSPARENT,) if transparent else flags)

    # Every colour type and bit depth.
    Image.fromarray(grey_picture(31, 17, 1) >= 128).save(s.path("g1.png"))
    check_header(s.path("g1.png"), 0, 1)
    for depth in (2, 4):
        im_png([rgb_source(s, f"g{depth}", 30, 13, depth), "-colorspace", "Gray"], s.path(f"g{depth}.png"), "-define",
               f"png:bit-depth={depth}", "-define", "png:color-type=0")
        check_header(s.path(f"g{depth}.png"), 0, depth)
    Image.fromarray(grey_picture(33, 21, 2)).save(s.path("g8.png"))
    g16 = (grey_picture(29, 19, 3).astype(np.uint16) * 257 + np.arange(19 * 29).reshape(19, 29) % 251)
    Image.fromarray(g16.astype(np.uint16), "I;16").save(s.path("g16.png"))
    check_header(s.path("g16.png"), 0, 16)
    Image.fromarray(picture(37, 23, 4)).save(s.path("rgb8.png"))
    im_png([rgb_source(s, "rgb16", 27, 15, 5), "-depth", "16"], "PNG48:" + s.path("rgb16.png"))
    check_header(s.path("rgb16.png"), 2, 16)
    for bits, colours in ((1, 2), (2, 4), (4, 13), (8, 200)):
        palette_image(35, 13, colours, bits).save(s.path(f"p{bits}.png"), bits=bits)
        check_header(s.path(f"p{bits}.png"), 3, bits)
    Image.open(rgba_source(s, "ga8", 26, 18, 6)).convert("LA").save(s.path("ga8.png"))
    im_png([rgba_source(s, "ga16", 25, 11, 7), "-colorspace", "Gray", "-depth", "16"], s.path("ga16.png"),
           "-define", "png:color-type=4", "-define", "png:bit-depth=16")
    check_header(s.path("ga16.png"), 4, 16)
    Image.open(rgba_source(s, "rgba8", 34, 20, 8)).save(s.path("rgba8.png"))
    im_png([rgba_source(s, "rgba16", 23, 17, 9), "-depth", "16"], "PNG64:" + s.path("rgba16.png"))
    check_header(s.path("rgba16.png"), 6, 16)
    for name in ("g1", "g2", "g4", "g8", "g16", "rgb8", "rgb16", "p1", "p2", "p4", "p8", "ga8", "ga16", "rgba8",
                 "rgba16"):
        add(name + ".png")

    # Sides of one pixel and odd sizes.
    for w, h in ((1, 1), (1, 31), (31, 1), (3, 2)):
        name = f"rgb8_{w}x{h}.png"
        Image.fromarray(picture(w, h, w + h)).save(s.path(name))
        add(name)

    # Interlaced (Adam7), including pictures smaller than its 8 x 8 blocks.
    interlaced = [
        ("i_g1", ["-define", "png:bit-depth=1", "-define", "png:color-type=0"], 0, 1, (29, 13)),
        ("i_g8", ["-define", "png:bit-depth=8", "-define", "png:color-type=0"], 0, 8, (30, 17)),
        ("i_rgb8", ["-define", "png:color-type=2"], 2, 8, (35, 19)),
        ("i_rgb16", ["-depth", "16", "-define", "png:bit-depth=16", "-define", "png:color-type=2"], 2, 16, (21, 22)),
        ("i_p8", ["-colors", "60", "-define", "png:color-type=3"], 3, 8, (33, 14)),
        ("i_rgb8_1x1", ["-define", "png:color-type=2"], 2, 8, (1, 1)),
        ("i_rgb8_3x2", ["-define", "png:color-type=2"], 2, 8, (3, 2)),
        ("i_rgb8_5x7", ["-define", "png:color-type=2"], 2, 8, (5, 7)),
        ("i_rgb8_9x9", ["-define", "png:color-type=2"], 2, 8, (9, 9)),
    ]
    for name, options, ctype, depth, (w, h) in interlaced:
        src = rgb_source(s, name, w, h, w * h)
        if ctype == 0:
            options = ["-colorspace", "Gray"] + options
        im_png([src], s.path(name + ".png"), "-interlace", "PNG", *options)
        check_header(s.path(name + ".png"), ctype, depth, 1)
        add(name + ".png")
    im_png([rgba_source(s, "i_rgba8", 27, 19, 10)], s.path("i_rgba8.png"), "-interlace", "PNG", "-define",
           "png:color-type=6")
    check_header(s.path("i_rgba8.png"), 6, 8, 1)
    add("i_rgba8.png")

    # tRNS: grey and RGB keys, one and several palette entries, partial alpha.
    grey1 = grey_picture(31, 17, 11) >= 128
    Image.fromarray(grey1).save(s.path("t_g1.png"), transparency=1)
    for depth in (2, 4):
        data = open(s.path(f"g{depth}.png"), "rb").read()
        open(s.path(f"t_g{depth}.png"), "wb").write(png_insert(data, b"tRNS", struct.pack(">H", 2)))
    grey8 = grey_picture(33, 21, 12)
    Image.fromarray(grey8).save(s.path("t_g8.png"), transparency=int(grey8[5, 7]))
    data = open(s.path("g16.png"), "rb").read()
    open(s.path("t_g16.png"), "wb").write(png_insert(data, b"tRNS", struct.pack(">H", int(g16[3, 4]))))
    rgb = picture(37, 23, 13)
    Image.fromarray(rgb).save(s.path("t_rgb8.png"), transparency=tuple(int(v) for v in rgb[2, 2]))
    data = open(s.path("rgb16.png"), "rb").read()
    key = picture(27, 15, 5)[2, 2].astype(np.uint32) * 257
    open(s.path("t_rgb16.png"), "wb").write(png_insert(data, b"tRNS", struct.pack(">HHH", *key)))
    for name, bits, colours, alphas in (
            ("t_p8_one", 8, 40, {3: 0}),
            ("t_p8_several", 8, 40, {0: 0, 5: 0, 17: 0, 39: 0}),
            ("t_p8_partial", 8, 30, {1: 0, 2: 60, 3: 128, 4: 200, 5: 254}),
            ("t_p8_all_opaque", 8, 20, {}),
            ("t_p4_several", 4, 11, {2: 0, 7: 0, 10: 90}),
            ("t_p2", 2, 4, {1: 0}),
            ("t_p1", 1, 2, {0: 0}),
    ):
        im = palette_image(35, 13, colours, len(name))
        alpha = bytes(alphas.get(i, 255) for i in range(colours))
        im.save(s.path(name + ".png"), bits=bits, transparency=alpha)
        check_header(s.path(name + ".png"), 3, bits, want=(b"tRNS",))
    # A tRNS chunk shorter than the palette: later entries stay opaque.
    palette_image(35, 13, 40, 14).save(s.path("t_p8_short.png"), transparency=bytes([255, 0, 255, 0, 0]))
    # Neither side alike, so a flip, a shift or a lost row shows.
    asym = np.zeros((7, 13), np.uint8)
    asym[0, :] = 1
    asym[6, :4] = 2
    asym[2:5, 9:12] = 3
    asym[3, 1] = 2
    asym[6, 12] = 3
    im = Image.fromarray(asym, "P")
    im.putpalette([0, 0, 0, 200, 30, 30, 30, 160, 40, 40, 40, 220])
    im.save(s.path("t_p8_asym.png"), transparency=bytes([0, 255, 255, 255]))
    few = np.array(palette_image(31, 18, 40, 15).convert("RGBA"))
    few[::3, ::2, 3] = 0
    Image.fromarray(few, "RGBA").save(s.path("t_i_p8.src.png"))
    im_png([s.path("t_i_p8.src.png")], s.path("t_i_p8.png"), "-interlace", "PNG")
    check_header(s.path("t_i_p8.png"), 3, 8, 1, want=(b"tRNS",))
    for name in ("t_g1", "t_g2", "t_g4", "t_g8", "t_g16", "t_rgb8", "t_rgb16", "t_p8_one", "t_p8_several",
                 "t_p8_partial", "t_p8_all_opaque", "t_p4_several", "t_p2", "t_p1", "t_p8_short", "t_p8_asym",
                 "t_i_p8"):
        add(name + ".png")

    # bKGD: the colour transparent pixels mix with.
    rgba = Image.open(rgba_source(s, "b_rgba8", 28, 16, 16))
    rgba.save(s.path("b_rgba8.png"), pnginfo=pnginfo((b"bKGD", struct.pack(">HHH", 0x40, 0x80, 0xC0))))
    rgba.convert("LA").save(s.path("b_ga8.png"), pnginfo=pnginfo((b"bKGD", struct.pack(">H", 100))))
    data = open(s.path("rgba16.png"), "rb").read()
    open(s.path("b_rgba16.png"), "wb").write(png_insert(data, b"bKGD", struct.pack(">HHH", 0x1234, 0xABCD, 0x80FF)))
    data = open(s.path("ga16.png"), "rb").read()
    open(s.path("b_ga16.png"), "wb").write(png_insert(data, b"bKGD", struct.pack(">H", 0x7F01)))
    data = open(s.path("t_p8_partial.png"), "rb").read()
    open(s.path("b_p8_partial.png"), "wb").write(png_insert(data, b"bKGD", bytes([7])))
    data = open(s.path("t_g2.png"), "rb").read()
    open(s.path("b_g2.png"), "wb").write(png_insert(data, b"bKGD", struct.pack(">H", 2)))
    Image.fromarray(picture(20, 12, 17)).save(s.path("b_rgb8.png"),
                                              pnginfo=pnginfo((b"bKGD", struct.pack(">HHH", 1, 2, 3))))
    for name in ("b_rgba8", "b_ga8", "b_rgba16", "b_ga16", "b_p8_partial", "b_g2", "b_rgb8"):
        if b"bKGD" not in {k for k, _ in png_chunks(open(s.path(name + ".png"), "rb").read())}:
            raise RuntimeError(f"{name}: no bKGD chunk")
        add(name + ".png")

    # gAMA: the file's gamma against a display exponent of 2.2.
    for value in (35000, 45455, 55000, 70000, 100000, 250000):
        name = f"gm_rgb8_{value}.png"
        Image.fromarray(picture(24, 14, value % 97)).save(s.path(name), pnginfo=pnginfo(gama(value)))
        add(name)
    Image.fromarray(grey_picture(22, 15, 18)).save(s.path("gm_g8.png"), pnginfo=pnginfo(gama(100000)))
    palette_image(26, 12, 50, 19).save(s.path("gm_p8.png"), pnginfo=pnginfo(gama(100000)))
    Image.open(rgba_source(s, "gm_rgba8", 21, 13, 20)).save(s.path("gm_rgba8.png"), pnginfo=pnginfo(gama(70000)))
    Image.open(rgba_source(s, "gm_ga8", 19, 16, 21)).convert("LA").save(s.path("gm_ga8.png"),
                                                                         pnginfo=pnginfo(gama(250000)))
    palette_image(23, 11, 30, 22).save(s.path("gm_t_p8.png"), transparency=bytes([0, 255, 0, 120]),
                                       pnginfo=pnginfo(gama(100000)))
    data = open(s.path("g4.png"), "rb").read()
    open(s.path("gm_g4.png"), "wb").write(png_insert(data, b"gAMA", struct.pack(">I", 100000)))
    for name in ("gm_g8", "gm_p8", "gm_rgba8", "gm_ga8", "gm_t_p8", "gm_g4"):
        add(name + ".png")

    # Chunks the drawing ignores, the filter types and the deflate levels.
    info = PngImagePlugin.PngInfo()
    info.add_text("Title", "suite")
    info.add_text("Comment", "compressed text", zip=True)
    info.add_itxt("Author", "x", lang="ja")
    info.add(b"sBIT", bytes([5, 6, 5]))
    Image.fromarray(picture(25, 13, 23)).save(s.path("x_text.png"), pnginfo=info, dpi=(300, 300))
    Image.fromarray(picture(25, 13, 24)).save(s.path("x_srgb.png"), pnginfo=pnginfo((b"sRGB", bytes([0]))))
    chunks = png_chunks(open(s.path("rgb8.png"), "rb").read())
    idat = b"".join(b for k, b in chunks if k == b"IDAT")
    pieces = [(b"IDAT", idat[i:i + 7]) for i in range(0, len(idat), 7)] + [(b"IDAT", b"")]
    others = [c for c in chunks if c[0] != b"IDAT"]
    open(s.path("x_idat_split.png"), "wb").write(png_from_chunks(others[:-1] + pieces + others[-1:]))
    src = rgb_source(s, "x_filter", 33, 17, 25)
    for f in range(5):
        im_png([src], s.path(f"x_filter{f}.png"), "-quality", f"9{f}", "-define", "png:color-type=2")
    im_png([src], s.path("x_zlib0.png"), "-quality", "00", "-define", "png:color-type=2")
    for name in ("x_text", "x_srgb", "x_idat_split", "x_filter0", "x_filter1", "x_filter2", "x_filter3",
                 "x_filter4", "x_zlib0"):
        add(name + ".png")

    damaged(s)
    return s


def damaged(s):
    good = open(s.path("rgb8.png"), "rb").read()
    chunks = png_chunks(good)

    def write(name, data):
        open(s.path(name), "wb").write(data)

    def with_chunk(kind, body):
        return png_from_chunks([(k, body if k == kind else b) for k, b in chunks])

    def broken_crc(kind):
        data = bytearray(good)
        p = 8
        while p < len(data):
            n = struct.unpack(">I", data[p:p + 4])[0]
            if data[p + 4:p + 8] == kind:
                data[p + 8 + n] ^= 0xFF
                break
            p += 12 + n
        return bytes(data)

    idat = b"".join(b for k, b in chunks if k == b"IDAT")
    rows = zlib.decompress(idat)
    ihdr = bytearray(dict(chunks)[b"IHDR"])
    zero_width = b"\0\0\0\0" + bytes(ihdr[4:])
    bad_depth = bytes(ihdr[:8] + bytes([16, 3]) + ihdr[10:])
    corrupt = bytearray(idat)
    corrupt[len(corrupt) // 2] ^= 0x55
    corrupt[2] = 0xFF
    no_plte = [c for c in png_chunks(open(s.path("p8.png"), "rb").read()) if c[0] != b"PLTE"]
    cases = [
        ("d_signature.png", bytes([0x88]) + good[1:]),
        ("d_ihdr_crc.png", broken_crc(b"IHDR")),
        ("d_idat_crc.png", broken_crc(b"IDAT")),
        ("d_cut_idat.png", good[:len(good) // 2]),
        ("d_cut_header.png", good[:33]),
        ("d_signature_only.png", good[:8]),
        ("d_no_idat.png", png_from_chunks([c for c in chunks if c[0] != b"IDAT"])),
        ("d_zlib.png", with_chunk(b"IDAT", bytes(corrupt))),
        ("d_short_data.png", with_chunk(b"IDAT", zlib.compress(rows[:len(rows) // 2]))),
        ("d_width0.png", with_chunk(b"IHDR", zero_width)),
        ("d_depth.png", with_chunk(b"IHDR", bad_depth)),
        ("d_no_plte.png", png_from_chunks(no_plte)),
    ]
    for name, data in cases:
        write(name, data)
        s.refused(name, -3, -3)
    write("d_empty.png", b"")
    s.refused("d_empty.png", -3, -2)
