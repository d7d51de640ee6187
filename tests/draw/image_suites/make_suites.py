"""Writes the image suites into a folder: the images, their expected pixels
and manifest.tsv, one row an image:

    kind  file  result  memory-result  tolerance  expected-from-file  expected-from-memory  flags

Usage: make_suites.py FOLDER [KIND ...]   (kinds: png tiff jpeg bmp; all by default)
"""

import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import png_suite  # noqa: E402
import bmp_suite  # noqa: E402
import jpeg_suite  # noqa: E402
import tiff_suite  # noqa: E402

SUITES = {"png": png_suite, "tiff": tiff_suite, "jpeg": jpeg_suite, "bmp": bmp_suite}


def main():
    out = sys.argv[1]
    kinds = sys.argv[2:] or list(SUITES)
    os.makedirs(out, exist_ok=True)
    rows = []
    for kind in kinds:
        rows += SUITES[kind].make(out).rows
    with open(os.path.join(out, "manifest.tsv"), "w") as f:
        f.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
