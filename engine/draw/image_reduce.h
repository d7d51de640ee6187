// Pictures decoded no larger than the dots they are drawn on. A decoder
// told how a picture is drawn keeps, on each side, no more of it than the
// drawn side's dots (times the detail a PDF page asks for), reducing its
// rows one at a time as they come out of the library; the decoding is
// charged to the job's page budget before anything is decoded, and a
// picture the budget does not cover is not decoded at all.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/win.h"

struct PictureSize {
    int32_t width = 0, height = 0;
    int64_t dots() const { return int64_t{width} * height; }
};

// Page-budget work of a decoding (the units of effect_pictures.h): each dot
// of the file's picture passes the decoder once; each dot kept is
// converted, held and drawn; each dot a decoder must hold whole before its
// rows come out (interlaced PNG, progressive JPEG, TIFF through libtiff's
// RGBA reader) is held and read again.
constexpr int64_t IMAGE_WORK_PER_SOURCE_DOT = 1;
constexpr int64_t IMAGE_WORK_PER_KEPT_DOT = 4;
constexpr int64_t IMAGE_WORK_PER_HELD_DOT = 4;

// Pictures on PDF pages keep two dots for each of the page's 1/144-inch
// units across and down (288 dots per inch): sharper than the page image,
// which draws at 96, and still a small share of the page's budget.
constexpr int32_t PDF_PICTURE_DOTS_PER_UNIT = 2;

// What a decoder is asked and what it tells back.
struct ImageDetail {
    int32_t handle = 0;          // the job whose page budget pays; 0: none
    int32_t dotsPerDrawnDot = 0; // kept dots a drawn dot each way; 0: the picture's own size
    // Filled in by the decoder once it has read the header.
    int32_t sourceWidth = 0, sourceHeight = 0;
    bool refused = false; // the page budget did not cover the decoding
};

// The size kept of a sw x sh picture placed in the w x h box as
// placeImageRect places it (signs ignored): each side the drawn side times
// the detail, at least 1 and at most the picture's own; the picture's own
// size without a detail. Notes the picture's size in `detail`.
PictureSize keptSize(ImageDetail *detail, int32_t sw, int32_t sh, int32_t zoom, int32_t dpi, int32_t imageDpi,
                     int32_t w, int32_t h, int32_t fit);
// Takes the decoding's work from the job's page budget (nothing without a
// job); false, with `refused` set, when what is left does not cover it.
bool chargeDecoding(ImageDetail *detail, PictureSize kept, int64_t heldDots = 0);
inline bool isReduced(const ImageDetail *detail, PictureSize kept) {
    return detail && (kept.width < detail->sourceWidth || kept.height < detail->sourceHeight);
}

// A picture's rows reduced, one source row at a time, to a smaller size:
// each kept dot is the mean of the block of source dots that StretchDIBits'
// HALFTONE stretching averages for it, or (`nearest`) the source dot under
// its centre, the one PlgBlt takes; so the kept picture drawn at the size it
// was reduced for gives the dots the whole picture would give.
class RowReducer {
public:
    // Rows of `channelsIn` bytes a dot (1 grey, 3 blue-green-red, 4 with a
    // fourth byte) into rows of `channelsOut` (the same, or 3 for grey
    // spread), `stride` bytes apart from `out`, top row first or, with
    // `bottomUp`, last. False when the sizes are unsound or memory runs out.
    bool begin(int32_t sourceWidth, int32_t sourceHeight, PictureSize kept, int channelsIn, int channelsOut,
               bool nearest, uint8_t *out, size_t stride, bool bottomUp);
    // Source row `y`: every row once, top first or bottom first throughout.
    // `set` (may be null) is 0 at the dots the picture leaves unset, which
    // count for nothing.
    void add(int32_t y, const uint8_t *row, const uint8_t *set = nullptr);
    // Source row `y` of one bit a dot, most significant bit first, the
    // dots of 0 bits `zero` grey and those of 1 bits `one` (grey rows only).
    void addBilevel(int32_t y, const uint8_t *bits, uint8_t zero, uint8_t one);
    // Source row `y` left wholly unset.
    void addUnset(int32_t y);
    // After the last row: one byte a kept dot, top row first, 0 where no set
    // source dot lies under it (such dots are white) and 255 elsewhere;
    // empty when every kept dot has one.
    std::vector<uint8_t> finish();

private:
    template <int C> void addRow(int32_t keptRow, const uint8_t *row, const uint8_t *set);
    void flush();
    void note(int32_t keptRow);
    int32_t sourceWidth_ = 0, sourceHeight_ = 0;
    PictureSize kept_;
    int channelsIn_ = 3, channelsOut_ = 3;
    bool nearest_ = false, bottomUp_ = false, anyUnset_ = false;
    uint8_t *out_ = nullptr;
    size_t stride_ = 0;
    std::vector<int32_t> columnStart_; // kept column i: source columns [start[i], start[i + 1])
    std::vector<int32_t> keptRowOf_;   // each source row's kept row (nearest: -1 for rows not taken)
    std::vector<uint64_t> sums_;
    std::vector<uint32_t> counts_;
    std::vector<uint8_t> set_; // kept dots with a set source dot
    int32_t current_ = -1;
};

// A row of 1, 4 or 8-bit colour-table indices as dots: grey levels
// (`channels` 1) or blue-green-red (3). An index past the table is black,
// as StretchDIBits takes it.
void indexedRowToDots(const uint8_t *row, uint32_t bits, int32_t width, const win::RGBQUAD *table,
                      uint32_t entries, int channels, uint8_t *out);
// Whether every entry is a grey (red, green and blue alike).
bool tableIsGrey(const win::RGBQUAD *table, uint32_t entries);
// The 256 greys of an 8-bit grey picture's colour table.
void greyTable(win::RGBQUAD table[256]);
