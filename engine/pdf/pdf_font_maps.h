// The CMaps a font entry gets at the document's end, over the codes it
// showed: a Japanese CID entry's encoding (the writer's CMap restricted to
// those codes, so that readers without the Japanese CMaps read the codes)
// and every entry's ToUnicode map (so that copied text is the text drawn).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace pdf {

// How an entry's codes are read.
enum class CodeSpace {
    CodePage,   // 90ms-RKSJ: one byte, or a lead byte and a trail byte
    Ucs2,       // UniJIS-UCS2: one UTF-16 unit
    SingleByte, // a standard font's WinAnsi bytes
};

struct ShownCode {
    int32_t cid = 0;     // the CID the encoding gives the code (CID entries)
    std::u16string text; // the characters the code was shown for
};
// Codes as numbers: a double-byte code with its lead byte high, a surrogate
// pair with its high surrogate in the upper 16 bits.
using ShownCodes = std::map<uint32_t, ShownCode>;

// The name of the writer's CMap of a code space, horizontal or vertical.
const char *encodingName(CodeSpace space, bool vertical);

// The CMap program of an encoding of the Adobe-Japan1 collection named by
// encodingName, each code shown to its CID.
std::string encodingCMap(CodeSpace space, bool vertical, const ShownCodes &codes);

// The ToUnicode map: each code shown to its characters.
std::string toUnicodeCMap(CodeSpace space, const ShownCodes &codes);

} // namespace pdf
