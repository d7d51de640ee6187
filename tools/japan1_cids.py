#!/usr/bin/env python3
"""Writes engine/pdf/pdf_japan1_cids.inc: the CIDs of the Adobe-Japan1
collection that the CMaps UniJIS-UCS2-H and 90ms-RKSJ-H give characters,
as ranges of codes with consecutive CIDs, and the codes their vertical
forms (the -V CMaps) give other CIDs. Only CIDs of Supplement 4, which the writer's CID fonts
name, are kept.

    tools/japan1_cids.py /usr/share/poppler/cMap/Adobe-Japan1 \\
        engine/pdf/pdf_japan1_cids.inc
"""
import re
import sys

# The last CID of Adobe-Japan1-4.
LAST_CID = 15443


def parse(path):
    text = open(path, encoding="latin-1").read()
    notice = [l[len("%%Copyright:"):].strip() for l in text.splitlines() if l.startswith("%%Copyright:")]
    cids = {}
    for block in re.findall(r"begincidrange(.*?)endcidrange", text, re.S):
        for first, last, cid in re.findall(r"<([0-9a-fA-F]+)>\s*<([0-9a-fA-F]+)>\s*(\d+)", block):
            first, last = int(first, 16), int(last, 16)
            for code in range(first, last + 1):
                cids[code] = int(cid) + code - first
    for block in re.findall(r"begincidchar(.*?)endcidchar", text, re.S):
        for code, cid in re.findall(r"<([0-9a-fA-F]+)>\s*(\d+)", block):
            cids[int(code, 16)] = int(cid)
    return {c: cid for c, cid in cids.items() if cid <= LAST_CID}, notice


def ranges(cids):
    out = []
    for code in sorted(cids):
        if out and out[-1][1] == code - 1 and cids[code] == out[-1][2] + code - out[-1][0]:
            out[-1][1] = code
        else:
            out.append([code, code, cids[code]])
    return out


def vertical_only(horizontal, vertical):
    return {c: cid for c, cid in vertical.items() if horizontal.get(c) != cid}


def table(kind, name, rows):
    lines = ["constexpr %s %s[] = {" % (kind, name)]
    for first, last, cid in rows:
        lines.append("    {0x%04X, 0x%04X, %d}," % (first, last, cid))
    lines.append("};")
    return "\n".join(lines)


def main():
    folder, out = sys.argv[1], sys.argv[2]
    unicode_cids, notice = parse(folder + "/UniJIS-UCS2-H")
    unicode_vertical, _ = parse(folder + "/UniJIS-UCS2-V")
    code_page_cids, _ = parse(folder + "/90ms-RKSJ-H")
    code_page_vertical, _ = parse(folder + "/90ms-RKSJ-V")
    with open(out, "w") as f:
        f.write("// Made by tools/japan1_cids.py from the CMaps UniJIS-UCS2-H/V and\n")
        f.write("// 90ms-RKSJ-H/V, which carry this notice:\n")
        for line in notice:
            f.write(("// " + line).rstrip() + "\n")
        f.write("\n")
        f.write(table("CidRange", "kUnicodeCids", ranges(unicode_cids)) + "\n\n")
        f.write(table("CidRange", "kUnicodeVerticalCids",
                      ranges(vertical_only(unicode_cids, unicode_vertical))) + "\n\n")
        f.write(table("CidRange", "kCodePageCids", ranges(code_page_cids)) + "\n\n")
        f.write(table("CidRange", "kCodePageVerticalCids",
                      ranges(vertical_only(code_page_cids, code_page_vertical))) + "\n")


main()
