"""Writes the small image files of this folder that claim large pictures:

  tiff-group4-16384.tif   16384 x 16384 one-bit white page with a black bar
                          8 rows high every 1024 rows, group-4 compressed in
                          one strip (about 5 KB)
  bmp-rle8-16384.bmp      16384 x 16384 RLE8 picture: a row of black every
                          256 rows; the other rows end at once, so that their
                          pixels are left unset (about 41 KB)
  jpeg-910-scans.jpg      6000 x 6000 flat grey progressive JPEG, arithmetic
                          coded, whose first AC scan is repeated until it has
                          910 scans (about 11 KB)

Usage: make_hostile_images.py FOLDER   (needs Pillow, cjpeg and tiffcp)
"""

import os
import struct
import subprocess
import sys
import tempfile

from PIL import Image

Image.MAX_IMAGE_PIXELS = None
SIDE = 16384


def bars(side, every):
    """A white one-bit page with a black bar 8 rows high every `every` rows."""
    page = Image.new("1", (side, side), 1)
    black = Image.new("1", (side, 8), 0)
    for y in range(0, side, every):
        page.paste(black, (0, y))
    return page


def group4_tiff(path):
    with tempfile.TemporaryDirectory() as tmp:
        plain = os.path.join(tmp, "plain.tif")
        bars(SIDE, 1024).save(plain)
        subprocess.run(["tiffcp", "-c", "g4", "-r", str(SIDE), plain, path], check=True)


def rle8_bmp(path):
    rows = bytearray()
    for y in range(SIDE):
        if y % 256 == 0:
            left = SIDE
            while left:
                n = min(left, 255)
                rows += bytes([n, 1])
                left -= n
        rows += b"\x00\x00"
    rows += b"\x00\x01"
    palette = bytes([255, 255, 255, 0, 0, 0, 0, 0]) + bytes(254 * 4)
    offset = 14 + 40 + len(palette)
    header = struct.pack("<2sIHHI", b"BM", offset + len(rows), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIDE, SIDE, 1, 8, 1, len(rows), 2835, 2835, 2, 0)
    with open(path, "wb") as f:
        f.write(header + info + palette + rows)


def segments(data):
    """The JPEG's marker segments as (marker, bytes) in order; a scan's
    entropy-coded data stays with its SOS segment."""
    out, at = [], 2
    while at < len(data):
        marker = data[at + 1]
        if marker == 0xD9:
            out.append((marker, data[at:at + 2]))
            break
        length = struct.unpack(">H", data[at + 2:at + 4])[0]
        end = at + 2 + length
        if marker == 0xDA:
            while not (data[end] == 0xFF and data[end + 1] not in (0x00,) and not 0xD0 <= data[end + 1] <= 0xD7):
                end += 1
        out.append((marker, data[at:end]))
        at = end
    return out


def repeated_scans_jpeg(path, scans):
    side = 6000
    with tempfile.TemporaryDirectory() as tmp:
        grey = os.path.join(tmp, "grey.pgm")
        Image.new("L", (side, side), 128).save(grey)
        made = subprocess.run(["cjpeg", "-progressive", "-arithmetic", "-quality", "50", grey], check=True,
                              capture_output=True).stdout
    parts = segments(made)
    sos = [i for i, (m, _) in enumerate(parts) if m == 0xDA]
    first_ac = sos[1]  # the DC scan comes first
    extra = [parts[first_ac]] * (scans - len(sos))
    parts = parts[:first_ac + 1] + extra + parts[first_ac + 1:]
    with open(path, "wb") as f:
        f.write(b"\xFF\xD8" + b"".join(p for _, p in parts))


def main():
    out = sys.argv[1]
    group4_tiff(os.path.join(out, "tiff-group4-16384.tif"))
    rle8_bmp(os.path.join(out, "bmp-rle8-16384.bmp"))
    repeated_scans_jpeg(os.path.join(out, "jpeg-910-scans.jpg"), 910)


if __name__ == "__main__":
    main()
