// GRID items: the cells of the rows set for the page, each in its text box,
// and the ruled lines of the table. One drawer keeps the record's font for
// every cell; the other takes a font per column from the GridSpec, with cell
// overrides, vertical layout, column insets and raised lines.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/char_codes.h"
#include "core/command_recorder.h"
#include "core/form_format.h"
#include "core/form_layout.h"
#include "core/form_position.h"
#include "core/grid_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/text_attributes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "draw/item_pen.h"
#include "forms/field_overrides.h"
#include "forms/form_draw.h"
#include "forms/grid_description.h"
#include "forms/grid_values.h"
#include "forms/item_drawers.h"
#include "forms/item_values.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"
#include "text/item_font.h"
#include "text/pdf_font_map.h"
#include "text/recorded_glyphs.h"
#include "text/text_box.h"
#include "text/text_chars.h"

using namespace form;

namespace {

constexpr int32_t FILL_NONE = 1;
constexpr int32_t PDF_FILL_SOLID = 1;
constexpr int32_t PDF_CAP_FLAT = 2;
constexpr uint8_t LINE_MODE_DEFAULT = 2;
constexpr int16_t RULE_OFFSET_NONE = 50;
// Passed to CreatePen as a style, where 5 is the null pen, so shapes drawn with it get no outline.
constexpr int32_t PEN_NONE = 5;
constexpr size_t CELL_BYTES_MAX = 271;
constexpr size_t CELL_UNITS_MAX = 263;
constexpr int32_t MM_WIDTH_BASE = 65536;      // pen width codes in hundredths of a mm
constexpr int32_t STRIP_UNIT_CODE = 65566;    // 0.30 mm
constexpr int32_t OUTER_CODE_GREEN_FIRST = 6; // raised lines with the green band
// A COLORREF holds blue, green, red from the high byte down: here blue 0x27, green 0x8A, red 0x09.
constexpr win::COLORREF BAND_GREEN = 0x278A09;
constexpr win::COLORREF BAND_WHITE = 0xFFFFFF;
constexpr win::COLORREF SHADOW_GREY = 0x808080;
constexpr win::COLORREF HIGHLIGHT_GREY = 0xC0C0C0;

// The record's fields the drawers read.
struct GridRecord {
    // Twips on the form. They stay unscaled here; devX and devY turn them into device positions.
    int32_t x, y, width, height;
    uint32_t textColour, backgroundColour;
    int16_t fontIndex, fontSize, fontWidth;
    uint8_t charPitch, bold, italic;
};

GridRecord readRecord(const uint8_t *r) {
    GridRecord g{};
    g.x = readI32(r, GRID_X);
    g.y = readI32(r, GRID_Y);
    g.width = readI32(r, GRID_WIDTH);
    g.height = readI32(r, GRID_HEIGHT);
    g.textColour = static_cast<uint32_t>(readI32(r, GRID_TEXT_COLOUR));
    g.backgroundColour = static_cast<uint32_t>(readI32(r, GRID_BACKGROUND_COLOUR));
    g.fontIndex = static_cast<int16_t>(readI16(r, GRID_FONT_INDEX));
    g.fontSize = static_cast<int16_t>(readI16(r, GRID_FONT_SIZE));
    g.fontWidth = static_cast<int16_t>(readI16(r, GRID_FONT_WIDTH));
    g.charPitch = r[GRID_CHAR_PITCH];
    g.bold = r[GRID_BOLD];
    g.italic = r[GRID_ITALIC];
    return g;
}

// Callers add and multiply in 64 bits, and the sum is clamped here, so an oversized table ends at
// the int32_t limit instead of wrapping to the other side of the page.
int32_t devX(const JobContext &job, int64_t x) { return formToDeviceX(job, saturateToInt32(x)); }
int32_t devY(const JobContext &job, int64_t y) { return formToDeviceY(job, saturateToInt32(y)); }
int16_t toI16(int64_t v) { return static_cast<int16_t>(std::clamp<int64_t>(v, INT16_MIN, INT16_MAX)); }
// Clamps instead of wrapping: 300 becomes 255 and -1 becomes 0.
uint8_t toU8(int64_t v) { return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, UINT8_MAX)); }

// One row's text as the drawers read it: UTF-16 when set, else ANSI.
struct RowText {
    // Both pointers are borrowed from the value slot and at most one is set. The slot's row texts
    // must stay in place while a RowText is in use.
    const char *ansi = nullptr;
    const char16_t *wide = nullptr;
    bool present() const { return ansi != nullptr || wide != nullptr; }
};

RowText rowText(const GridValueSlot &slot, int64_t row) {
    // Rows count from 1. A row past the slot's arrays gives an empty RowText, just like one
    // without a text, so callers need a single test.
    if (row < 1 || row > GRID_VALUE_ROWS) return {};
    const auto k = static_cast<size_t>(row - 1);
    if (slot.rowTextW[k] != nullptr) return {nullptr, slot.rowTextW[k]};
    if (slot.rowText[k] != nullptr) return {slot.rowText[k], nullptr};
    return {};
}

// A row with a character other than BEL and space.
bool holdsValue(const RowText &t) {
    // Looks at the whole row, not at one cell. A row of nothing but separators and spaces counts
    // as blank, while a blank cell in a row that has another value is still drawn.
    if (t.wide != nullptr) {
        for (const char16_t *p = t.wide; *p; ++p)
            if (*p != u' ' && *p != static_cast<char16_t>(GRID_CELL_SEPARATOR)) return true;
    } else if (t.ansi != nullptr) {
        for (const char *p = t.ansi; *p; ++p)
            if (*p != ' ' && *p != GRID_CELL_SEPARATOR) return true;
    }
    return false;
}

// Cell i of a row, cut to the cell work area (a double-byte character is not split).
std::string ansiCell(const char *row, int64_t i) {
    std::string cell = cellOfText(std::string(row), i, GRID_CELL_SEPARATOR);
    if (cell.size() > CELL_BYTES_MAX) {
        size_t cut = CELL_BYTES_MAX;
        // If the last byte kept would be the first half of a double-byte character, the cut moves
        // one byte back, to 270 bytes.
        if (isLeadByteAt(cell.c_str(), static_cast<int32_t>(cut - 1)) != 0) --cut;
        cell.resize(cut);
    }
    return cell;
}

std::u16string wideCell(const char16_t *row, int64_t i) {
    std::u16string cell = cellOfText(std::u16string(row), i, static_cast<char16_t>(GRID_CELL_SEPARATOR));
    // The wide limit counts UTF-16 units, not bytes, and is therefore applied apart from the ANSI
    // one.
    if (cell.size() > CELL_UNITS_MAX) cell.resize(CELL_UNITS_MAX);
    return cell;
}

int32_t fontFlagOf(const JobContext &job, int32_t fontIndex) {
    return itemFontEntry(job, fontIndex).outlineFlag;
}

// The face, styles and angle of the fonts just made, handed to the PDF
// writer; on printer and PDF jobs the measuring font goes back on the output.
void selectGridPdfFont(int32_t handle, JobContext &job, const TextAttributes &a) {
    if (isPdf(job)) {
        selectItemPdfFace(handle, itemFontEntry(job, a.fontIndex), a);
        PdfDocument *doc = job.pdfDocument;
        pdfSetTextOutline(doc, 0);
        pdfSetFillKind(doc, PDF_FILL_SOLID);
        pdfSetLineCap(doc, PDF_CAP_FLAT);
    }
    // Text output goes on with the measuring font of the text context. Both grid drawers select it
    // again before each cell, after the background call.
    if (isPrinterOrPdf(job) && job.textContext.measureFont != nullptr)
        devSelectObject(handle, job.outputDc, job.textContext.measureFont);
}

// Makes the fonts of a cell's attributes unless the font key holds them.
void setGridCellFont(int32_t handle, const TextAttributes &a, bool version2) {
    JobContext *job = liveJob(handle);
    // A recording makes no fonts; drawCellText hands it the glyph attributes and the text instead.
    if (job == nullptr || isRecording(*job)) return;
    makeItemFontSet(handle, a, version2);
    selectGridPdfFont(handle, *job, a);
}

// Line codes: pen width in dots and pen style.
int32_t gridLineWidth(int32_t handle, int32_t code) {
    // Codes 1 to 5 go through as they are. Codes 6 to 10 mean 0.20 to 1.00 mm and 15 to 19 mean
    // 0.10 to 0.90 mm, both in steps of 0.20: code 8 gives 65536 + 60, or 0.60 mm, and code 17
    // gives 65536 + 10 + 40, or 0.50 mm. The remaining codes get width 0, which the dotted and
    // dashed styles need, as GDI draws those styles with thin pens.
    if (code >= 1 && code <= 5) return penWidthToDots(handle, code);
    if (code >= 6 && code <= 10) return penWidthToDots(handle, MM_WIDTH_BASE + 20 * (code - 5));
    if (code >= 15 && code <= 19) return penWidthToDots(handle, MM_WIDTH_BASE + 10 + 20 * (code - 15));
    return 0;
}

int32_t gridLineStyle(int32_t code) {
    if (code >= 1 && code <= 10) return win::PS_SOLID;
    if (code >= 15 && code <= 19) return win::PS_SOLID;
    switch (code) {
    case 0: return win::PS_DOT;
    case 11: return win::PS_DASH;
    case 12: return win::PS_DOT;
    case 13: return win::PS_DASHDOT;
    case 14: return win::PS_DASHDOTDOT;
    // A code outside 0 to 19 selects the null pen, so its lines do not show.
    default: return PEN_NONE;
    }
}

// A millimetre width code in dots without zoom.
double gridUnitToDots(const JobContext &job, int32_t widthCode) {
    const double hundredths = static_cast<double>(widthCode) - MM_WIDTH_BASE;
    // The divisor is 2540000 / 144, so PDF output is measured at 144 units to the inch: 0.30 mm
    // gives 30000 / 17638.89, about 1.70. A device of 600 dpi gives about 7.09 dots for the same
    // width.
    if (isPdf(job)) return hundredths * 1000.0 / 17638.88888888889;
    // Avoids a division by zero; raisedSizes lifts the 0.0 to one dot.
    if (job.outputDpi <= 0) return 0.0;
    return hundredths * 1000.0 / (2540000.0 / job.outputDpi);
}

// The pen of one kind of ruled line, selected on the output and in the PDF writer.
class LinePen {
public:
    // Selects nothing yet. The first use() makes a pen, each later change of code replaces it, and
    // the destructor puts the earlier objects back, so the LinePen must end before the job or its
    // output does.
    LinePen(int32_t handle, JobContext &job, win::COLORREF colour)
        : handle_(handle), job_(job), colour_(colour) {}
    ~LinePen() { release(); }
    LinePen(const LinePen &) = delete;
    LinePen &operator=(const LinePen &) = delete;

    void use(int32_t code) {
        // A code whose pen could not be made is tried again on the next call, because selected_ is
        // still false.
        if (selected_ && code == code_) return;
        // The old pen has to go first: old1_ and old2_ hold the objects from before the grid, and
        // a second selection on top would overwrite them with this class's own pen.
        release();
        const int32_t style = gridLineStyle(code), width = gridLineWidth(handle_, code);
        const win::HPEN pen = win::CreatePen(style, width, colour_);
        if (pen != nullptr) {
            devSelectPair(handle_, job_.outputDc, pen, &old1_, &old2_);
            selected_ = true;
        }
        code_ = code;
        if (isPdf(job_)) {
            PdfDocument *doc = job_.pdfDocument;
            pdfSetDashStyle(doc, style);
            // The PDF writer is given the width in hundredths, so 2 dots become 200.
            pdfSetLineWidth(doc, saturateToInt32(int64_t{width} * 100));
            pdfSetStrokeColor(doc, colour_);
        }
    }
    void line(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        devMoveToEx(handle_, job_.outputDc, x1, y1);
        devLineTo(handle_, job_.outputDc, x2, y2);
        // The moves and lines above build a path in the PDF document, which shows once it is
        // stroked. frame() strokes once, after all four sides.
        if (isPdf(job_)) pdfStrokePath(job_.pdfDocument);
    }
    void frame(int32_t l, int32_t t, int32_t r, int32_t b) {
        const win::HDC dc = job_.outputDc;
        devMoveToEx(handle_, dc, l, t);
        // Runs down the left side, along the bottom, up the right side and back along the top,
        // ending at its starting corner.
        devLineTo(handle_, dc, l, b);
        devLineTo(handle_, dc, r, b);
        devLineTo(handle_, dc, r, t);
        devLineTo(handle_, dc, l, t);
        if (isPdf(job_)) pdfStrokePath(job_.pdfDocument);
    }

private:
    void release() {
        // Puts the earlier objects back and deletes the pen in one step; GDI does not delete a pen
        // that is still selected.
        if (selected_) devRestorePairDelete(handle_, job_.outputDc, old1_, old2_);
        selected_ = false;
    }
    int32_t handle_;
    JobContext &job_;
    win::COLORREF colour_;
    win::HGDIOBJ old1_ = nullptr, old2_ = nullptr;
    bool selected_ = false;
    int32_t code_ = 0;
};

struct LineCodes {
    int32_t outer = 0, rows = 0, columns = 0;
};

// Row and column codes count only after the codes before them are given.
LineCodes readLineCodes(const GridSpec &spec) {
    LineCodes codes;
    const int64_t c = spec.columns;
    codes.outer = spec.number(spec::outerLine(c));
    // An empty row field also leaves the column code at 0, even if the column field holds a
    // number.
    if (!spec.at(spec::outerLine(c)).empty()) {
        codes.rows = spec.number(spec::rowLine(c));
        if (!spec.at(spec::rowLine(c)).empty()) codes.columns = spec.number(spec::columnLine(c));
    }
    return codes;
}

// The text box of one cell (twips), with its alignment and margins.
struct CellBox {
    int64_t x, y, width, height;
};

void drawCellText(int32_t handle, JobContext &job, const TextAttributes2 &cell, const RowText &row,
                  int64_t column, int32_t fontIndex) {
    // Works on a copy, as the length set below belongs to this one cell's text.
    TextAttributes2 block = cell;
    const uint8_t effects[::ITEM_EFFECTS_SIZE] = {};
    const auto flag = static_cast<int16_t>(fontFlagOf(job, fontIndex));
    // The glyph attributes must reach the recording before the characters they apply to.
    if (isRecording(job)) {
        GlyphAttributes g = textItemGlyphAttributes(cell.base);
        g.fontIndex = fontIndex;
        setGlyphAttributes(handle, g);
    }
    if (row.wide != nullptr) {
        const std::u16string text = wideCell(row.wide, column);
        // The length is in UTF-16 units here and in bytes in the ANSI branch, matching the text
        // box function each branch calls.
        block.base.textLength = toI16(static_cast<int64_t>(text.size()));
        if (isRecording(job)) embedUserCharsW(handle, text.c_str());
        else drawTextBox2W(handle, job.textContext, block, effects, flag, text.c_str(), block.base.alignment);
    } else {
        const std::string text = ansiCell(row.ansi, column);
        block.base.textLength = toI16(static_cast<int64_t>(text.size()));
        if (isRecording(job)) embedUserCharsA(handle, text.c_str());
        else drawTextBox2A(handle, job.textContext, block, effects, flag, text.c_str(), block.base.alignment);
    }
}

void placeBox(TextAttributes2 &block, const CellBox &box) {
    // The box is worked out in 64 bits; each part is clamped by itself to what the attributes
    // hold.
    block.base.x = saturateToInt32(box.x);
    block.base.y = saturateToInt32(box.y);
    block.base.width = saturateToInt32(box.width);
    block.base.height = saturateToInt32(box.height);
}

void setColumnLayout(TextAttributes2 &block, const GridSpec &spec, int64_t i) {
    // Sets the column's own alignment. In drawGridCellFonts a cell override may replace it later,
    // before the text box is computed from it.
    block.base.alignment = toI16(spec.number(spec::columnAlignment(i)));
    block.base.marginX = toI16(spec.number(spec::columnMarginX(i)));
    block.base.marginY = toI16(spec.number(spec::columnMarginY(i)));
}

// Text colour and background mode at the start of a grid; the colour drawn.
win::COLORREF beginGridText(int32_t handle, JobContext &job, const GridRecord &g) {
    if (job.itemDrawState.backgroundMode != win::TRANSPARENT)
        devSetBkMode(handle, job.outputDc, win::TRANSPARENT);
    // Without colour output the text is black. The returned colour is what both drawers set again
    // after a cell with its own colour.
    const win::COLORREF c = colorOutput(job) != 0 ? g.textColour : 0;
    devSetTextColor(handle, job.outputDc, c);
    return c;
}

void endGrid(JobContext &job, win::COLORREF c, int32_t savedClip) {
    // Undoes the change to clipping, so every way out of a drawer past beginGridText must come
    // through here. The transparent mode noted below lets the next beginGridText leave out its own
    // mode call.
    job.textContext.clipTextToBox = savedClip;
    job.itemDrawState.brushColour2 = static_cast<int32_t>(c);
    job.itemDrawState.backgroundMode = win::TRANSPARENT;
}

// The override text colour of a cell, set on the output for the cell.
bool applyCellColour(int32_t handle, JobContext &job, int32_t index, int64_t column, int64_t row) {
    int32_t colour = 0;
    // A result other than 0 means there is no override for this cell; the output colour is then
    // untouched and the caller has nothing to put back.
    if (findFieldOverride(handle, KIND_GRID, OVERRIDE_TEXT_COLOUR, index, saturateToInt32(column),
                          saturateToInt32(row), &colour) != 0)
        return false;
    devSetTextColor(handle, job.outputDc, static_cast<win::COLORREF>(colour));
    return true;
}

// ---- Raised lines ----------------------------------------------------------

struct StripWidths {
    int32_t a, b; // margins, hundredths of a mm
    int32_t p, q; // thin strip and band, in units of 0.30 mm
};

StripWidths stripWidths(int32_t outer) {
    // Codes 6 to 11 repeat the sizes of 0 to 5 and differ in colour. Codes 3 and 9, for example,
    // give margins of 0.60 and 0.90 mm, a thin strip of 2 units (0.60 mm) and a band of 3 units
    // (0.90 mm).
    switch (outer) {
    case 0:
    case 6: return {30, 30, 1, 1};
    case 1:
    case 7: return {30, 60, 1, 2};
    case 2:
    case 8: return {60, 60, 2, 2};
    case 3:
    case 9: return {60, 90, 2, 3};
    case 4:
    case 10: return {60, 120, 2, 4};
    case 5:
    case 11: return {90, 120, 3, 4};
    default: return {30, 0, 1, 1};
    }
}

// The strips' sizes: twips for the text boxes, dots for the strips.
struct Raised {
    // While off, the sizes stay 0, so cellTextBox serves plain grids with the same formulas.
    bool on = false;
    // A is the free margin on each side of a cell's text. Bt is the room taken by the band, shared
    // between neighbouring cells as B1 and B2.
    int32_t A = 0, Bt = 0, B1 = 0, B2 = 0;
    // P is the thickness of the shadow and highlight strips and Q that of the band. Of Q, qa lies
    // to the right of or below an inner line and qb to its left or above it.
    int32_t P = 0, Q = 0, qa = 0, qb = 0;
};

Raised raisedSizes(const JobContext &job, int32_t outer) {
    Raised r;
    r.on = true;
    const StripWidths w = stripWidths(outer);
    r.A = hundredthMmToTwips(w.a);
    r.Bt = hundredthMmToTwips(w.b);
    r.B1 = r.Bt / 2;
    // The second half takes the remainder, so B1 + B2 is exactly Bt for an odd size too; qa and qb
    // split Q in the same way.
    r.B2 = r.Bt - r.B1;
    const double p = gridUnitToDots(job, STRIP_UNIT_CODE);
    double P = p * w.p, Q = p * w.q;
    // gridUnitToDots leaves zoom out, so it is applied here, except on PDF jobs.
    if (!isPdf(job)) {
        P = P * job.zoom / 100.0;
        Q = Q * job.zoom / 100.0;
    }
    // Keeps strips visible at small zooms: each is at least one dot thick.
    P = std::max(P, 1.0);
    Q = std::max(Q, 1.0);
    // Rounds to the nearest dot, capped at a million so that the conversion to int32_t cannot
    // overflow. Outer code 0 at 600 dpi and zoom 100 gives 7.09 for P and Q, hence 7 each, with qb
    // 3 and qa 4.
    r.P = static_cast<int32_t>(std::min(std::trunc(P + 0.5), 1e6));
    r.Q = static_cast<int32_t>(std::min(std::trunc(Q + 0.5), 1e6));
    r.qb = r.Q / 2;
    r.qa = r.Q - r.qb;
    return r;
}

enum class Strip { Band, Shadow, Highlight };

// Holds the brushes and the null pen for a whole set of raised lines. The constructor selects
// them, rect() changes brushes, and the destructor puts the earlier objects back, so it must
// outlive every strip drawn with it.
class StripPainter {
public:
    StripPainter(int32_t handle, JobContext &job, int32_t outer) : handle_(handle), job_(job) {
        const bool green = outer >= OUTER_CODE_GREEN_FIRST;
        bandColour_ = green ? BAND_GREEN : BAND_WHITE;
        highlightColour_ = green ? BAND_WHITE : HIGHLIGHT_GREY;
        band_ = green ? win::CreateSolidBrush(BAND_GREEN)
                      : static_cast<win::HBRUSH>(win::GetStockObject(win::WHITE_BRUSH));
        // The green brush is created here and must be deleted; the others are stock objects, which
        // are not owned.
        ownBand_ = green;
        shadow_ = static_cast<win::HBRUSH>(win::GetStockObject(win::GRAY_BRUSH));
        highlight_ =
            static_cast<win::HBRUSH>(win::GetStockObject(green ? win::WHITE_BRUSH : win::LTGRAY_BRUSH));
        // With a null pen GDI fills a rectangle one dot less wide and high. The +1 on the right
        // and bottom edges in the calls to rect() makes up for that.
        const win::HPEN pen = win::CreatePen(PEN_NONE, 0, 0);
        if (pen != nullptr) {
            devSelectPair(handle, job.outputDc, pen, &penOld1_, &penOld2_);
            penSelected_ = true;
        }
        if (band_ != nullptr) {
            devSelectPair(handle, job.outputDc, band_, &brushOld1_, &brushOld2_);
            brushSelected_ = true;
        }
        if (isPdf(job)) {
            PdfDocument *doc = job.pdfDocument;
            pdfSetDashStyle(doc, PEN_NONE);
            pdfSetLineWidth(doc, 0);
            pdfSetStrokeColor(doc, 0xFFFFFF);
            pdfSetFillKind(doc, PDF_FILL_SOLID);
        }
    }
    ~StripPainter() {
        // The brush is deselected before its deletion below, because GDI does not delete a
        // selected object.
        if (brushSelected_) devRestorePair(handle_, job_.outputDc, brushOld1_, brushOld2_);
        if (penSelected_) devRestorePairDelete(handle_, job_.outputDc, penOld1_, penOld2_);
        if (ownBand_ && band_ != nullptr) win::DeleteObject(band_);
    }
    StripPainter(const StripPainter &) = delete;
    StripPainter &operator=(const StripPainter &) = delete;

    void rect(Strip s, int64_t l, int64_t t, int64_t r, int64_t b) {
        win::HBRUSH brush = s == Strip::Band ? band_ : s == Strip::Shadow ? shadow_ : highlight_;
        const win::COLORREF colour = s == Strip::Band     ? bandColour_
                                     : s == Strip::Shadow ? SHADOW_GREY
                                                          : highlightColour_;
        // The PDF writer takes its fill colour from this call, the device from the brush selected
        // next; both have to name the same strip.
        if (isPdf(job_)) pdfSetFillColor(job_.pdfDocument, colour);
        if (brush != nullptr) devSelectBoth(handle_, job_.outputDc, brush);
        devRectangle(handle_, job_.outputDc, saturateToInt32(l), saturateToInt32(t), saturateToInt32(r),
                     saturateToInt32(b));
    }

private:
    int32_t handle_;
    JobContext &job_;
    win::HBRUSH band_ = nullptr, shadow_ = nullptr, highlight_ = nullptr;
    win::COLORREF bandColour_ = 0, highlightColour_ = 0;
    bool ownBand_ = false;
    win::HGDIOBJ penOld1_ = nullptr, penOld2_ = nullptr, brushOld1_ = nullptr, brushOld2_ = nullptr;
    bool penSelected_ = false, brushSelected_ = false;
};

struct Frame {
    // Device positions of the outer line's middle, before the strips spread to both sides of it.
    int64_t L, T, R, B;
};

void raisedFrame(StripPainter &s, const Frame &f, const Raised &z) {
    const int64_t L = f.L, T = f.T, R = f.R, B = f.B, P = z.P, qa = z.qa, qb = z.qb;
    // Each band reaches qb outside the frame and qa inside it, and the four overlap at the
    // corners.
    s.rect(Strip::Band, L - qb, T - qb, L + qa + 1, B + qb + 1);
    s.rect(Strip::Band, L - qb, T - qb, R + qb + 1, T + qa + 1);
    s.rect(Strip::Band, L - qb, B - qa, R + qb + 1, B + qb + 1);
    s.rect(Strip::Band, R - qa, T - qb, R + qb + 1, B + qb + 1);
    // Shadow lies inside the left and top bands and outside the bottom and right ones; highlight
    // takes the opposite sides. Where the two kinds meet, one of them ends P short, so neither
    // covers the other at a corner.
    s.rect(Strip::Shadow, L + qa, T + qa, L + qa + P + 1, B - qa - P + 1);
    s.rect(Strip::Shadow, L + qa, T + qa, R - qa - P + 1, T + qa + P + 1);
    s.rect(Strip::Shadow, L - qb, B + qb, R + qb + P + 1, B + qb + P + 1);
    s.rect(Strip::Shadow, R + qb, T - qb, R + qb + P + 1, B + qb + 1);
    s.rect(Strip::Highlight, L - qb - P, T - qb - P, L - qb + 1, B + qb + P + 1);
    s.rect(Strip::Highlight, L - qb - P, T - qb - P, R + qb + P + 1, T - qb + 1);
    s.rect(Strip::Highlight, L + qa, B - qa - P, R - qa + 1, B - qa + 1);
    s.rect(Strip::Highlight, R - qa - P, T + qa, R - qa + 1, B - qa - P + 1);
}

void raisedHorizontal(StripPainter &s, const Frame &f, const Raised &z, int64_t U, bool rowLine) {
    const int64_t P = z.P, qa = z.qa, qb = z.qb;
    // The line keeps between the inner edges of the frame's bands and is laid around U: highlight
    // above, band on it, shadow below. A row line's shadow runs the full inner width, while a
    // column line's ends P earlier at the right.
    s.rect(Strip::Highlight, f.L + qa, U - qb - P, f.R - qa + 1, U - qb + 1);
    s.rect(Strip::Band, f.L + qa, U - qb, f.R - qa + 1, U + qa + 1);
    s.rect(Strip::Shadow, f.L + qa, U + qa, (rowLine ? f.R - qa : f.R - qa - P) + 1, U + qa + P + 1);
}

void raisedVertical(StripPainter &s, const Frame &f, const Raised &z, int64_t U) {
    const int64_t P = z.P, qa = z.qa, qb = z.qb;
    // The upright counterpart: highlight to the left of U, band on it, shadow to the right, ending
    // P above the inner bottom edge.
    s.rect(Strip::Highlight, U - qb - P, f.T + qa, U - qb + 1, f.B - qa + 1);
    s.rect(Strip::Band, U - qb, f.T + qa, U + qa + 1, f.B - qa + 1);
    s.rect(Strip::Shadow, U + qa, f.T + qa, U + qa + P + 1, f.B - qa - P + 1);
}

// ---- The grid with column fonts --------------------------------------------

struct CellGrid {
    int32_t index;
    GridRecord g;
    const GridSpec *spec;
    bool vertical;
    int64_t rows, columns;
    // The last entry is the far edge of the last column, so inner column lines use all entries but
    // that one.
    std::vector<int64_t> boundaries; // form position after each column
};

int64_t rowStart(const CellGrid &c, int64_t k) {
    // Row k from 0: its top (horizontal) or, from the right, its left (vertical).
    if (c.vertical) return int64_t{c.g.x} + (c.rows - 1 - k) * c.g.width / c.rows;
    // Multiplying before dividing keeps rounding from adding up: a height of 100 in 3 rows starts
    // them at 0, 33 and 66. In a vertical grid of width 900 with 3 rows, row 0 starts at 600 and
    // row 2 at 0.
    return int64_t{c.g.y} + k * c.g.height / c.rows;
}

void raisedLines(int32_t handle, JobContext &job, const CellGrid &c, const LineCodes &codes, const Frame &f,
                 int64_t used) {
    const Raised z = raisedSizes(job, codes.outer);
    StripPainter s(handle, job, codes.outer);
    raisedFrame(s, f, z);
    const bool rowLines = codes.rows != 0;
    // Lines lie between rows, so used rows give used - 1 entries, and a single row gives none.
    std::vector<int64_t> rowAt; // device position of the line after row k (k from 1)
    for (int64_t k = 1; k < used; ++k)
        rowAt.push_back(c.vertical ? devX(job, int64_t{c.g.x} + (c.rows - k) * c.g.width / c.rows)
                                   : devY(job, int64_t{c.g.y} + k * c.g.height / c.rows));
    if (rowLines)
        for (const int64_t U : rowAt) {
            if (c.vertical) raisedVertical(s, f, z, U);
            else raisedHorizontal(s, f, z, U, true);
        }
    if (codes.columns == 0) return;
    const int64_t P = z.P, qa = z.qa, qb = z.qb;
    // Written as i + 1 < size so that an empty list ends the loop at once instead of wrapping
    // below zero.
    for (size_t i = 0; i + 1 < c.boundaries.size(); ++i) {
        const int64_t U = c.vertical ? devY(job, c.boundaries[i]) : devX(job, c.boundaries[i]);
        // With no row lines to cross, each column line can be drawn in one piece.
        if (!rowLines) {
            if (c.vertical) raisedHorizontal(s, f, z, U, false);
            else raisedVertical(s, f, z, U);
            continue;
        }
        if (!c.vertical) {
            // Row lines are already drawn, so a column line is laid in one segment per row. Each
            // starts qa below its upper line and stops at the band of the lower one, which leaves
            // the row's shadow and highlight unbroken beside it.
            int64_t start = f.T;
            for (int64_t k = 1; k <= used; ++k) {
                const int64_t e = devY(job, int64_t{c.g.y} + k * c.g.height / c.rows);
                // The last segment ends at the frame, whose bottom may have been moved up to the
                // last used row.
                const int64_t end = k == used ? f.B : e;
                s.rect(Strip::Highlight, U - qb - P, start + qa, U - qb + 1, end - qb);
                s.rect(Strip::Band, U - qb, start + qa, U + qa + 1, end - qb + 1);
                s.rect(Strip::Shadow, U + qa, start + qa, U + qa + P + 1, end - qb - P + 1);
                start = e;
            }
        } else {
            // Rows of a vertical grid run from right to left, so the segments start at the right
            // frame, and each one's left end becomes the next one's right end.
            int64_t e = f.R;
            for (int64_t k = 1; k <= used; ++k) {
                const int64_t st = k == used ? f.L
                                             : devX(job, int64_t{c.g.x} + (c.rows - k) * c.g.width / c.rows);
                // Segments after the first get a shadow one dot longer than the one at the right
                // frame.
                const int64_t extra = k > 1 ? 1 : 0;
                s.rect(Strip::Highlight, st + qa, U - qb - P, e - qa + 1, U - qb + 1);
                s.rect(Strip::Band, st + qa, U - qb, e - qa + 2, U + qa + 1);
                s.rect(Strip::Shadow, st + qa, U + qa, e - qa - P + 1 + extra, U + qa + P + 1);
                e = st;
            }
        }
    }
}

void plainLines(int32_t handle, JobContext &job, const CellGrid &c, const LineCodes &codes, const Frame &f,
                int64_t used) {
    LinePen pen(handle, job, c.g.textColour);
    // One pen serves the three kinds of line in turn, outer, rows, columns, and is remade where
    // the code changes.
    pen.use(codes.outer);
    const auto L = saturateToInt32(f.L), T = saturateToInt32(f.T), R = saturateToInt32(f.R),
               B = saturateToInt32(f.B);
    // Code 0 means no line of that kind, although gridLineStyle has a style for it.
    if (codes.outer != 0) pen.frame(L, T, R, B);
    if (codes.rows != codes.outer) pen.use(codes.rows);
    if (codes.rows != 0 && used > 1)
        for (int64_t k = 1; k < used; ++k) {
            // In a vertical grid the lines between rows are upright and counted from the right
            // edge; those between columns are level.
            if (c.vertical) {
                const int32_t x = devX(job, int64_t{c.g.x} + (c.rows - k) * c.g.width / c.rows);
                pen.line(x, T, x, B);
            } else {
                const int32_t y = devY(job, int64_t{c.g.y} + k * c.g.height / c.rows);
                pen.line(L, y, R, y);
            }
        }
    if (codes.columns != codes.rows) pen.use(codes.columns);
    if (codes.columns != 0 && c.columns > 1)
        for (size_t i = 0; i + 1 < c.boundaries.size(); ++i) {
            if (c.vertical) {
                const int32_t y = devY(job, c.boundaries[i]);
                pen.line(L, y, R, y);
            } else {
                const int32_t x = devX(job, c.boundaries[i]);
                pen.line(x, T, x, B);
            }
        }
}

// Holds what all columns share. Font, line mode and layout are filled in column by column, and
// each cell then works on its own copy.
TextAttributes2 columnTemplate(const GridRecord &g) {
    TextAttributes2 t{};
    t.base.fillPattern = FILL_NONE;
    t.base.lineMode = LINE_MODE_DEFAULT;
    t.base.underlineOffset = RULE_OFFSET_NONE;
    t.base.textColor = g.textColour;
    t.base.backColor = g.backgroundColour;
    return t;
}

void setColumnFont(TextAttributes2 &t, const GridSpec &spec, int64_t i) {
    const int64_t b = spec::columnBlock(spec.columns, i);
    t.base.fontIndex = toI16(spec.number(b + spec::BLOCK_FONT_INDEX));
    t.base.size = toI16(spec.number(b + spec::BLOCK_FONT_SIZE));
    t.base.widthPercent = toI16(spec.number(b + spec::BLOCK_FONT_WIDTH));
    t.base.italic = toU8(spec.number(b + spec::BLOCK_ITALIC));
    t.base.bold = toU8(spec.number(b + spec::BLOCK_BOLD));
}

void setColumnLineMode(TextAttributes2 &t, const GridSpec &spec, int64_t i) {
    const int64_t b = spec::columnBlock(spec.columns, i);
    // The field's codes are not the attribute's: 0 becomes 2 and 1 becomes 0, while 3 and 4 stay.
    // Any other number leaves the mode in t as it was.
    switch (spec.number(b + spec::BLOCK_LINE_MODE)) {
    case 0: t.base.lineMode = 2; break;
    case 1: t.base.lineMode = 0; break;
    case 3: t.base.lineMode = 3; break;
    case 4: t.base.lineMode = 4; break;
    default: break;
    }
    t.base.charPitch = toU8(spec.number(b + spec::BLOCK_CHAR_PITCH));
    t.base.linePitch = toU8(spec.number(b + spec::BLOCK_LINE_PITCH));
}

// Applies the cell's font and box overrides to its copy; true when a font one was set.
bool applyCellOverrides(int32_t handle, int32_t index, int64_t column, int64_t row, TextAttributes2 &cell) {
    const int32_t col = saturateToInt32(column), r = saturateToInt32(row);
    int32_t v = 0;
    bool font = false;
    auto find = [&](int32_t property) {
        return findFieldOverride(handle, KIND_GRID, property, index, col, r, &v) == 0;
    };
    // Size, bold and italic change the font itself, so they tell the caller to make new fonts.
    // Alignment and rule overrides need no new font and do not set the flag.
    if (find(OVERRIDE_SIZE)) cell.base.size = toI16(v), font = true;
    if (find(OVERRIDE_BOLD)) cell.base.bold = toU8(v), font = true;
    if (find(OVERRIDE_ITALIC)) cell.base.italic = toU8(v), font = true;
    if (find(OVERRIDE_ALIGNMENT)) cell.base.alignment = toI16(v);
    if (find(OVERRIDE_RULE1)) cell.base.underlineStyle = toU8(v);
    if (find(OVERRIDE_RULE2)) cell.base.strikeStyle = toU8(v);
    if (find(OVERRIDE_RULE_OFFSET)) cell.base.underlineOffset = toI16(v);
    return font;
}

CellBox cellTextBox(const CellGrid &c, const Raised &z, int64_t originX, int64_t originY, int64_t extent,
                    int64_t inset, int32_t alignment) {
    // The offset along the column decides which side the inset falls on. With an extent of 1000,
    // an inset of 100 and no raised lines, the text gets 900: alignment 0 starts at 0, alignment 1
    // at 100, and 2 or 3 at 50.
    int64_t o = 0;
    switch (alignment) {
    case 0: o = z.B2 + z.A; break;
    case 1: o = inset + z.B1 + z.A; break;
    case 2:
    case 3: o = z.B2 + inset / 2 + z.A; break;
    default: o = z.B2 + z.A; break;
    }
    // The size of one row, across the direction in which the columns follow each other.
    const int64_t across = (c.vertical ? c.g.width : c.g.height) / c.rows;
    const int64_t along = extent - inset - z.Bt - 2 * int64_t{z.A};
    const int64_t thick = across - z.Bt - 2 * int64_t{z.A};
    // For vertical grids the two directions change places: the alignment offset moves the box
    // down, and the row's thickness becomes its width.
    if (c.vertical) return {originX + z.B2 + z.A, originY + o, thick, along};
    return {originX + o, originY + z.B2 + z.A, along, thick};
}

} // namespace

int32_t drawGridFixedFont(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    const FormLayout &layout = job->formLayouts[0];
    const uint8_t *record = layoutRecord(layout, KIND_GRID, index);
    const GridValueSlot *slot = gridValueSlot(layout, index);
    if (record == nullptr || slot == nullptr) return 0;
    const GridRecord g = readRecord(record);
    const GridSpec spec = readGridSpecFields(layout, index);
    const win::COLORREF c = beginGridText(handle, *job, g);

    TextAttributes a{};
    a.fontIndex = g.fontIndex;
    a.size = g.fontSize;
    a.widthPercent = g.fontWidth;
    a.bold = g.bold;
    a.italic = g.italic;
    // The record's font is made once, before the loops, since no cell changes it in this drawer.
    setGridCellFont(handle, a, false);

    TextContext &tc = job->textContext;
    const int32_t savedClip = tc.clipTextToBox;
    if (spec.columns >= 1 && spec.drawnRows >= 1) {
        TextAttributes2 t{};
        t.base.fillPattern = FILL_NONE;
        t.base.widthPercent = g.fontWidth;
        t.base.fontIndex = g.fontIndex;
        t.base.size = g.fontSize;
        t.base.charPitch = g.charPitch;
        t.base.bold = g.bold;
        t.base.italic = g.italic;
        t.base.lineMode = LINE_MODE_DEFAULT;
        t.base.underlineOffset = RULE_OFFSET_NONE;
        t.base.textColor = g.textColour;
        t.base.backColor = g.backgroundColour;
        // Clipping to the box is off while cells are drawn; endGrid sets the saved value again.
        tc.clipTextToBox = 0;

        CellGrid grid{index, g, &spec, false, spec.rows, spec.columns, {}};
        int64_t at = g.x;
        // The running sum turns column widths into right edges, used both as the next cell's left
        // side and for the column lines.
        for (int64_t i = 0; i < spec.columns; ++i) {
            at += spec.number(spec::columnWidth(i));
            grid.boundaries.push_back(at);
        }
        for (int64_t k = 0; k < spec.drawnRows; ++k) {
            const RowText row = rowText(*slot, k + 1);
            // A row without a text is passed over whole, override backgrounds included. The other
            // drawer paints the backgrounds first and then looks at the text.
            if (!row.present()) continue;
            int64_t left = g.x;
            for (int64_t i = 0; i < spec.columns; ++i) {
                const CellBox box{left, rowStart(grid, k), spec.number(spec::columnWidth(i)),
                                  g.height / spec.rows};
                // The box has already taken the old left edge, so it can move on to the next
                // column here.
                left = grid.boundaries[static_cast<size_t>(i)];
                drawOverrideBackground(handle, job->outputDc, KIND_GRID, index, saturateToInt32(i + 1),
                                       saturateToInt32(k + 1), saturateToInt32(box.x), saturateToInt32(box.y),
                                       saturateToInt32(box.width), saturateToInt32(box.height));
                // Set after the background call and before a cell's own colour, which would
                // otherwise be overwritten.
                if (isPdf(*job)) devSetTextColor(handle, job->outputDc, c);
                const bool coloured = applyCellColour(handle, *job, index, i + 1, k + 1);
                if (isPrinterOrPdf(*job) && tc.measureFont != nullptr)
                    devSelectObject(handle, job->outputDc, tc.measureFont);
                TextAttributes2 cell = t;
                setColumnLayout(cell, spec, i);
                placeBox(cell, box);
                drawCellText(handle, *job, cell, row, i, g.fontIndex);
                if (coloured) devSetTextColor(handle, job->outputDc, c);
            }
        }
        const LineCodes codes = readLineCodes(spec);
        const Frame f{devX(*job, g.x), devY(*job, g.y), devX(*job, int64_t{g.x} + g.width),
                      devY(*job, int64_t{g.y} + g.height)};
        // Lines come after the cells, so backgrounds do not cover them. Recordings take the texts
        // without the lines.
        if (!isRecording(*job)) plainLines(handle, *job, grid, codes, f, spec.drawnRows);
    }
    endGrid(*job, c, savedClip);
    return 0;
}

int32_t drawGridCellFonts(int32_t handle, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    // Clears the font index noted in the draw state, even when the item turns out to have no
    // record or slot.
    job->itemDrawState.fontIndex = -1;
    const FormLayout &layout = job->formLayouts[0];
    const uint8_t *record = layoutRecord(layout, KIND_GRID, index);
    const GridValueSlot *slot = gridValueSlot(layout, index);
    if (record == nullptr || slot == nullptr) return 0;
    const GridRecord g = readRecord(record);
    const GridSpec spec = readGridSpecFields(layout, index);
    if (isPdf(*job)) {
        pdfSetTextOutline(job->pdfDocument, 0);
        pdfSetFillKind(job->pdfDocument, PDF_FILL_SOLID);
    }
    const win::COLORREF c = beginGridText(handle, *job, g);
    TextContext &tc = job->textContext;
    const int32_t savedClip = tc.clipTextToBox;
    if (spec.columns < 1 || spec.drawnRows < 1) {
        // The text state has already been changed, so an empty grid must also pass through
        // endGrid.
        endGrid(*job, c, savedClip);
        return 0;
    }
    const bool version2 = job->multibyteFontMode != 1;
    const LineCodes codes = readLineCodes(spec);
    const int32_t flags = spec.number(spec::flags(spec.columns));
    // Without the 3D flag all strip sizes are 0, and plainLines draws the table at the end.
    const Raised z = (flags & spec::FLAG_3D) != 0 ? raisedSizes(*job, codes.outer) : Raised{};
    CellGrid grid{index, g, &spec, spec.number(spec::vertical(spec.columns)) == 1, spec.rows, spec.columns, {}};
    TextAttributes2 t = columnTemplate(g);
    if (grid.vertical) {
        t.base.angle = 270;
        t.base.direction = 1;
    }
    tc.clipTextToBox = 0;

    // Becomes the number of the last row holding a value; blank rows before it count as used.
    int64_t used = 0;
    int64_t start = grid.vertical ? g.y : g.x;
    // Columns form the outer loop because the font belongs to the column: it is made once and then
    // serves all of its rows.
    for (int64_t i = 0; i < spec.columns; ++i) {
        setColumnFont(t, spec, i);
        setGridCellFont(handle, t.base, version2);
        setColumnLineMode(t, spec, i);
        // The field is in tenths of a millimetre and is multiplied by 10 for the conversion: 5
        // becomes 50 hundredths, or 0.5 mm.
        const int64_t inset =
            hundredthMmToTwips(saturateToInt32(10 * int64_t{spec.number(spec::columnInset(spec.columns, i))}));
        const int64_t extent = spec.number(spec::columnWidth(i));
        setColumnLayout(t, spec, i);
        for (int64_t j = 1; j <= spec.drawnRows; ++j) {
            // Columns advance along start and rows along rowStart; in a vertical grid columns go
            // down the page and rows across it.
            const int64_t ox = grid.vertical ? rowStart(grid, j - 1) : start;
            const int64_t oy = grid.vertical ? start : rowStart(grid, j - 1);
            const int64_t w = grid.vertical ? g.width / spec.rows : extent;
            const int64_t h = grid.vertical ? extent : g.height / spec.rows;
            drawOverrideBackground(handle, job->outputDc, KIND_GRID, index, saturateToInt32(i + 1),
                                   saturateToInt32(j), saturateToInt32(ox), saturateToInt32(oy),
                                   saturateToInt32(w), saturateToInt32(h));
            if (isPdf(*job)) devSetTextColor(handle, job->outputDc, c);
            const RowText row = rowText(*slot, j);
            if (!holdsValue(row)) continue;
            used = std::max(used, j);
            TextAttributes2 cell = t;
            const bool fontOverride = applyCellOverrides(handle, index, i + 1, j, cell);
            // Must come before the measuring font is selected below, as it may replace that font.
            // The column's font is made again after the cell, or the next row would inherit the
            // override.
            if (fontOverride) setGridCellFont(handle, cell.base, version2);
            const bool coloured = applyCellColour(handle, *job, index, i + 1, j);
            if (isPrinterOrPdf(*job) && tc.measureFont != nullptr)
                devSelectObject(handle, job->outputDc, tc.measureFont);
            // Uses the cell's alignment after overrides, so an override also moves the inset to
            // the matching side.
            placeBox(cell, cellTextBox(grid, z, ox, oy, extent, inset, cell.base.alignment));
            drawCellText(handle, *job, cell, row, i, cell.base.fontIndex);
            if (coloured) devSetTextColor(handle, job->outputDc, c);
            if (fontOverride) setGridCellFont(handle, t.base, version2);
        }
        start += extent;
        grid.boundaries.push_back(start);
    }

    // Without this flag the lines cover all drawn rows, whether they hold values or not. With it,
    // a grid without values has used at 0 and gets no lines at all.
    if ((flags & spec::FLAG_USED_ROWS) == 0) used = spec.drawnRows;
    if (used > 0 && !isRecording(*job)) {
        Frame f{devX(*job, g.x), devY(*job, g.y), devX(*job, int64_t{g.x} + g.width),
                devY(*job, int64_t{g.y} + g.height)};
        if ((flags & spec::FLAG_USED_ROWS) != 0) {
            // A vertical grid fills from the right, so its left edge moves in. With a width of
            // 7200 twips, 10 rows and 4 used, 2880 twips remain, which is 1200 dots at zoom 100
            // and 600 dpi.
            if (grid.vertical) f.L = f.R - used * g.width / spec.rows * job->zoom / 100 * job->outputDpi / 1440;
            else f.B = devY(*job, int64_t{g.y} + used * g.height / spec.rows);
        }
        if (z.on) raisedLines(handle, *job, grid, codes, f, used);
        else plainLines(handle, *job, grid, codes, f, used);
    }
    endGrid(*job, c, savedClip);
    return 0;
}
