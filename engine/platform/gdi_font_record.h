// Font records behind HFONT handles and the realised font a record stands
// for once it is used: the chosen face and the font's pixel metrics.
// Platform-internal; the GDI records include it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/font_faces.h"
#include "platform/gdi_font.h"

namespace win::gdi {

struct RealizedFont {
    FaceChoice choice;
    bool vertical = false; // '@' face: vertical forms, full-width glyphs turned
    double emPx = 16;      // em height in pixels
    double xScale = 1;     // horizontal scale from lfWidth
    double angle = 0;      // escapement, radians counter-clockwise
    int ascent = 0;
    int descent = 0;
    int height = 0; // cell height = ascent + descent
    int internalLeading = 0;
    int externalLeading = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    BYTE charSet = DEFAULT_CHARSET;
    BYTE pitchAndFamily = 0;
    std::string faceName;   // code page 932, as GetTextFaceA reports it
    bool faceAsked = false; // the installed face is the one the font names
    // Underline and strikeout: offsets from the baseline (down positive) and
    // thicknesses, pixels.
    double underlineOffset = 0, underlineSize = 1;
    double strikeoutOffset = 0, strikeoutSize = 1;

    // A glyph advance in pixels: font units scaled, then rounded, so that
    // extents are sums of whole-pixel advances.
    int advancePx(int fontUnits, int unitsPerEm) const;
};

struct FontRecord {
    // Stock fonts are described by these three; made fonts by `log`.
    std::string face;
    int height = 0;
    int weight = 400;
    bool hasLog = false;
    LOGFONTA log{};
    std::shared_ptr<const RealizedFont> realized; // made at first use
    bool stock = false;
    bool deletePending = false;
    int selectCount = 0;
};

// The realised font of a record (made on first use); null when no face at
// all can be had.
const RealizedFont *realizeFont(FontRecord &font);
// The realised font selected into a DC, or null (setting the error).
const RealizedFont *selectedFont(HDC dc);

// GetObjectA of a font: its LOGFONTA.
int fontObject(FontRecord &font, int size, void *out);

// One character of a run as it will be drawn.
struct PlacedGlyph {
    const FaceEntry *face = nullptr;
    unsigned glyph = 0;
    int advance = 0;     // pixels along the baseline
    bool turned = false; // vertical face: full-width glyph turned 90 degrees
    // Bold and slant drawn onto a face that lacks the design the font asks
    // for (its own face, or the one a missing character falls back on).
    bool synthBold = false, synthItalic = false;
    // The character the glyph shows (0 for glyphs given by their index),
    // which documents that keep text take with it.
    char32_t character = 0;
    // A variation selector: no glyph, no room.
    bool ignorable = false;
};
// One glyph a character, in order.
std::vector<PlacedGlyph> layoutGlyphs(const RealizedFont &font, const std::u32string &text);

} // namespace win::gdi
