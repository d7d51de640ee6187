/*
 * Builds the text of two CMap programs from the codes an entry showed: one maps codes to CIDs, the
 * other maps codes to UTF-16 text. Both are put together in the same order: a fixed prologue, the
 * code space ranges, blocks of entries, and a shared ending. The code space passed in decides both
 * the declared ranges and the width each code is written at, so the two must stay in step. Nothing
 * is kept between calls.
 */
#include "pdf/pdf_font_maps.h"

#include <cstdio>

namespace pdf {
namespace {

// CMap operators take at most this many entries a block.
constexpr size_t kBlockEntries = 100;

std::string codeSpaceRanges(CodeSpace space) {
    switch (space) {
    case CodeSpace::CodePage:
        return "4 begincodespacerange\r\n<00> <80>\r\n<8140> <9ffc>\r\n<a0> <df>\r\n<e040> <fcfc>\r\n"
               "endcodespacerange\r\n";
    case CodeSpace::Ucs2:
        return "2 begincodespacerange\r\n<0000> <d7ff>\r\n<e000> <ffff>\r\nendcodespacerange\r\n";
    case CodeSpace::SingleByte: break;
    }
    return "1 begincodespacerange\r\n<00> <ff>\r\nendcodespacerange\r\n";
}

// A code as the hex digits of its bytes.
std::string codeText(CodeSpace space, uint32_t code) {
    // The digit count tells a reader how many bytes the code has: in the code page space 0x41
    // becomes <41> and 0x8140 becomes <8140>, while the UCS-2 space writes 0x41 as <0041>.
    char text[16];
    const bool wide = space == CodeSpace::Ucs2 || (space == CodeSpace::CodePage && code > 0xFF);
    if (wide) std::snprintf(text, sizeof text, "<%04x>", code & 0xFFFF);
    else std::snprintf(text, sizeof text, "<%02x>", code & 0xFF);
    return text;
}

// Each unit takes four digits, so a character outside the BMP comes out as its surrogate pair:
// U+20BB7 gives <d842dfb7>.
std::string unitsText(std::u16string_view units) {
    std::string out = "<";
    for (char16_t unit : units) {
        char text[8];
        std::snprintf(text, sizeof text, "%04x", static_cast<unsigned>(unit));
        out += text;
    }
    return out + ">";
}

// The entries in blocks of the operator `name` ("cidchar", "bfchar").
template <class Entry> std::string blocks(const ShownCodes &codes, const char *name, Entry &&entry) {
    std::string out;
    auto it = codes.begin();
    while (it != codes.end()) {
        // The operator is preceded by its entry count, so a block is collected before its header
        // is written. Entries returned empty do not count: 250 usable codes give blocks of 100,
        // 100 and 50.
        std::string block;
        size_t n = 0;
        for (; it != codes.end() && n < kBlockEntries; ++it) {
            const std::string line = entry(it->first, it->second);
            if (line.empty()) continue;
            block += line;
            ++n;
        }
        // Reached with nothing collected only when all the remaining codes were skipped; no block
        // with a count of 0 is written.
        if (n == 0) continue;
        out += std::to_string(n) + " begin" + name + "\r\n" + block + "end" + name + "\r\n";
    }
    return out;
}

// The two closing "end" lines match the two "begin" lines that open both prologues.
constexpr const char *kCMapEnd = "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend\r\nend\r\n";

} // namespace

const char *encodingName(CodeSpace space, bool vertical) {
    switch (space) {
    case CodeSpace::CodePage: return vertical ? "90ms-RKSJ-V" : "90ms-RKSJ-H";
    case CodeSpace::Ucs2: return vertical ? "UniJIS-UCS2-V" : "UniJIS-UCS2-H";
    case CodeSpace::SingleByte: break;
    }
    return "WinAnsiEncoding";
}

std::string encodingCMap(CodeSpace space, bool vertical, const ShownCodes &codes) {
    std::string m = "%!PS-Adobe-3.0 Resource-CMap\r\n/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\n"
                    "begincmap\r\n/CIDSystemInfo 3 dict dup begin\r\n/Registry (Adobe) def\r\n"
                    "/Ordering (Japan1) def\r\n/Supplement 4 def\r\nend def\r\n";
    m += std::string("/CMapName /") + encodingName(space, vertical) + " def\r\n/CMapType 1 def\r\n";
    // The writing mode has to agree with the -H or -V name chosen from the same flag.
    m += vertical ? "/WMode 1 def\r\n" : "/WMode 0 def\r\n";
    m += codeSpaceRanges(space);
    m += blocks(codes, "cidchar", [&](uint32_t code, const ShownCode &shown) {
        return shown.cid > 0 ? codeText(space, code) + " " + std::to_string(shown.cid) + "\r\n" : std::string();
    });
    return m + kCMapEnd;
}

std::string toUnicodeCMap(CodeSpace space, const ShownCodes &codes) {
    std::string m = "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n"
                    "/CIDSystemInfo 3 dict dup begin\r\n/Registry (Adobe) def\r\n/Ordering (UCS) def\r\n"
                    "/Supplement 0 def\r\nend def\r\n/CMapName /Adobe-Identity-UCS def\r\n/CMapType 2 def\r\n";
    m += codeSpaceRanges(space);
    m += blocks(codes, "bfchar", [&](uint32_t code, const ShownCode &shown) {
        return shown.text.empty() ? std::string()
                                  : codeText(space, code) + " " + unitsText(shown.text) + "\r\n";
    });
    return m + kCMapEnd;
}

} // namespace pdf
