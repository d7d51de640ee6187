// The installed faces behind logical fonts: the table of the home system's
// usual face names, fontconfig lookups with fallback by family and charset,
// and the FreeType and HarfBuzz objects of each face file (kept for the
// life of the process).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/win_types.h"

typedef struct FT_FaceRec_ *FT_Face;
typedef struct hb_font_t hb_font_t;

namespace win::gdi {

struct FaceEntry {
    std::string path;   // the font file
    int index = 0;      // face index inside the file
    std::string family; // fontconfig's (first) family name, UTF-8
    FT_Face ft = nullptr;
    hb_font_t *hb = nullptr; // unscaled: positions in font units
    int unitsPerEm = 1000;
    int ascender = 800;  // hhea, font units
    int descender = 200; // hhea, positive below the baseline
    int lineGap = 0;
    int avgCharWidth = 500; // OS/2 xAvgCharWidth
    int weightClass = 400;
    bool bold = false; // the face itself is bold / italic
    bool italic = false;
    bool fixedPitch = false;
    bool serif = false; // for fallback of missing characters
};

struct FaceChoice {
    const FaceEntry *face = nullptr;
    bool synthBold = false;
    bool synthItalic = false;
    bool bold = false, italic = false; // the styles the font asks for
};

// The face for a logical font's face name (UTF-16, without a leading '@'),
// weight and italic. Mapped names go to their installed families; a name
// fontconfig does not know falls back by charset and pitch/family.
FaceChoice chooseFace(std::u16string_view name, int charSet, int pitchAndFamily, int weight, bool italic);

// The installed family a home-system face name stands for, or empty.
std::string mappedFamily(std::u16string_view name);

// The face that shows a character the primary face lacks, in the bold or
// italic design of its family where one is installed; null when none does
// or for private-use characters, which are never substituted.
const FaceEntry *fallbackFaceFor(char32_t c, const FaceEntry &primary, bool bold = false, bool italic = false);

// Glyph index of a character in a face, 0 when it has none.
unsigned glyphIndex(const FaceEntry &face, char32_t c);
// Unscaled horizontal advance of a glyph, font units.
int glyphAdvance(const FaceEntry &face, unsigned glyph);

bool isPrivateUse(char32_t c);

} // namespace win::gdi
