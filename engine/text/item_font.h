// Fonts of text items: the measuring and output fonts made from an item's
// attributes and its entry in the form's font table, and the three-font set
// the item drawers keep for the item being drawn.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"
#include "platform/win_types.h"

struct JobContext;

// The fields of a form font-table entry that the font code reads.
struct ItemFontEntry {
    const char *face = nullptr; // not terminated
    int32_t faceLength = 0;
    uint8_t pitchAndFamily = 0;
    uint8_t charset = 0;
    int16_t outlineFlag = 0; // nonzero: outline-capable, ORs 4 into the pitch byte
};

// The entry of fontIndex in the job's font table (42-byte records placed by
// index); an empty entry when the form has no such font.
ItemFontEntry itemFontEntry(const JobContext &job, int32_t fontIndex);

// The pitch-and-family byte of an entry's logical fonts: the entry's own,
// with 4 added when its outline flag is set; their character set is always
// DEFAULT_CHARSET.
uint8_t itemPitchAndFamily(const ItemFontEntry &entry);
inline constexpr int32_t ITEM_FONT_CHARSET = 1;
// Whether an item's fonts with sizes as cell heights keep the face's natural
// width: an entry of another character set than Shift-JIS at 100 %.
bool itemNaturalWidth(const ItemFontEntry &entry, const TextAttributes &a);

// Faces with a meaning of their own.
inline constexpr const char *BARCODE_FACE = "CN-EAN128S";
// "@ＭＳ 明朝" or "@ＭＳ ゴシック", also as "@MS Mincho" and "@MS Gothic".
bool isVerticalItemFace(const char *face);

// Version-1 item font: unit is 144000 / the target resolution, factor a
// height factor in percent; outVertical gets 1 for the vertical faces;
// upright 1 makes the escapement 0. Always 0; outFont is null on failure.
int32_t createItemFont(int32_t handle, win::HFONT *outFont, const TextAttributes &a, int32_t unit,
                       int32_t factor, const ItemFontEntry &entry, int32_t *outVertical, int32_t upright);
// Version-2 item font: as above, with the vertical escapement and the job's
// copies of the font description and the rotated-glyph sizes.
int32_t createItemFont2(int32_t handle, win::HFONT *outFont, const TextAttributes &a, int32_t unit,
                        int32_t factor, const ItemFontEntry &entry, int32_t *outVertical, int32_t upright,
                        int32_t vertical);

// Height factor of the measuring font: 2304000, 1152000 or 576000 by size,
// divided by the measuring resolution.
int32_t measuringFactor(int32_t size, int32_t measureDpi);

// Makes the measuring, upright measuring and output fonts of an item unless
// the job already holds them for the same keys (printer and PDF jobs always
// rebuild). version2 chooses createItemFont2. 0, or -3 for a dead handle.
int32_t makeItemFontSet(int32_t handle, const TextAttributes &a, bool version2);
