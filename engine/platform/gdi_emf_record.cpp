// The metafile recorder: metafile DCs, the record buffer, the header and the
// end record, the object table and the state records. The drawing records
// are made in gdi_emf_record_draw.cpp.
#include "platform/gdi_emf_record.h"

#include <cmath>
#include <cstring>
#include <new>

#include "platform/emf_format.h"
#include "platform/gdi_emf.h"
#include "platform/gdi_font.h"
#include "platform/gdi_raster.h"
#include "platform/little_endian.h"

namespace win::gdi {

// A DC dropped before CloseEnhMetaFile still owns its output file, so the handle is closed here.
// CloseEnhMetaFile resets `file` once it has dealt with it, which keeps the handle from being
// closed twice.
EmfRecorder::~EmfRecorder() {
    if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
}

void EmfRecorderDelete::operator()(EmfRecorder *recorder) const { delete recorder; }

DcRecord *metafileDc(HDC dc) {
    DcRecord *rec = findDc(dc);
    return rec && isMetafileDc(*rec) ? rec : nullptr;
}

namespace emfrec {

// The size written here covers only the fixed part. appendRecord sets it again, since append may
// have made the record longer by then. `fixedSize` must be at least 8 to hold the two words.
RecordBytes::RecordBytes(uint32_t type, uint32_t fixedSize) : bytes(fixedSize, 0) {
    u32(0, type);
    u32(4, fixedSize);
}

void RecordBytes::u32(uint32_t at, uint32_t v) { writeI32(bytes.data(), at, v); }

// Copies the bit pattern through memcpy; a plain conversion to uint32_t would store the
// rounded-down number instead of the float.
void RecordBytes::f32(uint32_t at, float v) {
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    u32(at, bits);
}

void RecordBytes::rect(uint32_t at, const RECT &r) {
    i32(at, r.left);
    i32(at + 4, r.top);
    i32(at + 8, r.right);
    i32(at + 12, r.bottom);
}

// The offset returned is the size before the data goes in, and the padding comes after it.
// Appending 6 bytes to a 44-byte record returns 44 and leaves 52 bytes, so the next append starts
// on a 4-byte boundary. Callers store the unpadded data size themselves.
uint32_t RecordBytes::append(const void *data, size_t size) {
    const size_t at = bytes.size();
    const auto *p = static_cast<const uint8_t *>(data);
    if (size > 0) bytes.insert(bytes.end(), p, p + size);
    while (bytes.size() % 4) bytes.push_back(0);
    return static_cast<uint32_t>(at);
}

void appendRecord(EmfRecorder &m, RecordBytes &&r) {
    // Failure is sticky: once set, later records are dropped, and CloseEnhMetaFile reports the
    // error. The recording functions therefore don't check each append.
    if (m.failed) return;
    // The fixed header and the end record are counted although they are only built in assemble, so
    // that the limit applies to more than the records alone.
    const size_t total = emf::header::FULL_SIZE + m.records.size() + r.bytes.size() + emf::eof::RECORD_SIZE;
    if (total > MAX_EMF_BYTES) {
        m.failed = true;
        return;
    }
    r.u32(4, r.size());
    try {
        // The count goes up only after the bytes are in, so it matches `records` even when the
        // insertion runs out of memory.
        m.records.insert(m.records.end(), r.bytes.begin(), r.bytes.end());
        ++m.count;
    } catch (const std::bad_alloc &) {
        m.failed = true;
    }
}

// A null pen reaches nowhere. A geometric pen of width 4 gives 2 + 1 = 3, the extra pixel being a
// margin beyond half the width.
double penReach(const DcState &s) {
    const PenSpec pen = penOf(s);
    if (pen.null) return 0;
    return pen.cosmetic ? 1 : std::ceil(pen.width / 2) + 1;
}

namespace {

// Converting a double outside the range of LONG is undefined, so huge coordinates are pinned to
// the limits first.
LONG clampLong(double v) { return static_cast<LONG>(std::clamp(v, -2147483648.0, 2147483647.0)); }

void widen(bool &has, RECT &box, const RECT &add) {
    // The first box is copied, not merged: merging with the initial zero rectangle would pull the
    // origin into the bounds.
    if (!has) {
        box = add;
        has = true;
        return;
    }
    box.left = std::min(box.left, add.left);
    box.top = std::min(box.top, add.top);
    box.right = std::max(box.right, add.right);
    box.bottom = std::max(box.bottom, add.bottom);
}

} // namespace

void includeBox(DcRecord &dc, double left, double top, double right, double bottom, bool outlined) {
    // The caller must pass a metafile DC, as `metafile` is dereferenced without a check.
    EmfRecorder &m = *dc.metafile;
    const double reach = outlined ? penReach(dc.state) : 0;
    // Corners may come in either order, and rounding goes outwards. With left 10.2, right 3.5 and
    // a reach of 1, the box runs from floor(2.5) = 2 to ceil(11.2) = 12.
    const RECT add{clampLong(std::floor(std::min(left, right) - reach)),
                   clampLong(std::floor(std::min(top, bottom) - reach)),
                   clampLong(std::ceil(std::max(left, right) + reach)),
                   clampLong(std::ceil(std::max(top, bottom) + reach))};
    // Figures of an open path are kept apart because building a path draws nothing yet; an
    // abandoned path must not enlarge the metafile's bounds.
    if (dc.path.recording) widen(m.hasPathBounds, m.pathBounds, add);
    else widen(m.hasBounds, m.bounds, add);
}

// ---- the object table ----

namespace {

// Finds the lowest entry without holders, or adds one. The entry still has no holder on return, so
// the caller must set its count before asking again, or it gets the same index. 0 means the table
// is full, as entry 0 is reserved.
uint32_t freeIndex(EmfRecorder &m) {
    for (size_t i = 1; i < m.holders.size(); ++i)
        if (m.holders[i] == 0) return static_cast<uint32_t>(i);
    if (m.holders.size() >= 0xFFFF) return 0; // the header counts them in 16 bits
    m.holders.push_back(0);
    return static_cast<uint32_t>(m.holders.size() - 1);
}

int stockIndexOf(uint32_t object) {
    for (int i = 0; i <= DEFAULT_GUI_FONT; ++i) {
        HGDIOBJ stock = GetStockObject(i);
        // Indices for which there is no stock object give null and are skipped.
        if (stock && value(stock) == object) return i;
    }
    return -1;
}

// Colour table entries are stored blue, green, red and a zero byte, the reverse of the COLORREF
// byte order.
void putColourTable(std::vector<uint8_t> &info, COLORREF c) {
    info.push_back(GetBValue(c));
    info.push_back(GetGValue(c));
    info.push_back(GetRValue(c));
    info.push_back(0);
}

} // namespace

bool dibOfBitmap(const BitmapRecord &b, int x, int y, int w, int h, COLORREF zero, COLORREF one,
                 DibBytes *out) {
    // The limits on both sides keep the stride and size arithmetic in range. Both early returns
    // leave `out` untouched.
    if (w <= 0 || h <= 0 || w > (1 << 16) || h > (1 << 16)) return false;
    const bool mono = b.bitsPerPixel == 1;
    // Rows are padded to 4 bytes: a monochrome row of 33 pixels takes (33 + 31) / 32 * 4 = 8
    // bytes, a 24-bit row of 5 pixels takes (15 + 3) / 4 * 4 = 16.
    const size_t stride = mono ? (static_cast<size_t>(w) + 31) / 32 * 4
                               : (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    const size_t bytes = stride * static_cast<size_t>(h);
    if (bytes > MAX_EMF_BYTES) return false;
    out->info.assign(sizeof(BITMAPINFOHEADER), 0);
    uint8_t *hd = out->info.data();
    writeI32(hd, 0, sizeof(BITMAPINFOHEADER));
    writeI32(hd, 4, w);
    writeI32(hd, 8, h); // bottom-up
    writeI16(hd, 12, 1);
    writeI16(hd, 14, mono ? 1 : 24);
    writeI32(hd, 16, BI_RGB);
    writeI32(hd, 20, static_cast<int64_t>(bytes));
    // Only the monochrome form has a colour table; its two entries follow the 40-byte header
    // directly, which makes `info` 48 bytes long.
    if (mono) {
        writeI32(hd, 32, 2);
        putColourTable(out->info, zero);
        putColourTable(out->info, one);
    }
    out->bits.assign(bytes, 0);
    for (int row = 0; row < h; ++row) {
        // The top source row goes to the end of the buffer: with h = 3, row 0 is written at 2 *
        // stride and row 2 at 0.
        uint8_t *dst = out->bits.data() + static_cast<size_t>(h - 1 - row) * stride;
        const int sy = y + row;
        const bool inside = sy >= 0 && sy < b.height;
        for (int col = 0; col < w; ++col) {
            const int sx = x + col;
            const bool here = inside && sx >= 0 && sx < b.width;
            if (mono) {
                const uint8_t *src = here ? b.pixels.data() + static_cast<size_t>(sy) * b.stride : nullptr;
                // The leftmost pixel is the top bit: column 10 sets 0x80 >> 2 = 0x20 in byte 1.
                // `src` is null outside the bitmap, so `!here` has to be tested before monoBit.
                if (!here || monoBit(src, sx)) dst[col >> 3] |= static_cast<uint8_t>(0x80u >> (col & 7));
                continue;
            }
            uint32_t px = 0x00FFFFFFu;
            if (here)
                px = reinterpret_cast<const uint32_t *>(b.pixels.data() +
                                                        static_cast<size_t>(sy) * b.stride)[sx];
            // The low byte of the 32-bit pixel goes first, and its top byte is dropped.
            dst[col * 3] = static_cast<uint8_t>(px);
            dst[col * 3 + 1] = static_cast<uint8_t>(px >> 8);
            dst[col * 3 + 2] = static_cast<uint8_t>(px >> 16);
        }
    }
    return true;
}

namespace {

// The info and bits follow the fixed part, and their offsets are only known once append has
// returned them, so those fields are filled in last.
void writeDibRecord(EmfRecorder &m, uint32_t type, uint32_t index, const DibBytes &dib) {
    RecordBytes r(type, emf::DIBBRUSH_SIZE);
    r.u32(emf::OBJECT_INDEX, index);
    r.u32(emf::DIBBRUSH_USAGE, DIB_RGB_COLORS);
    const uint32_t infoAt = r.append(dib.info.data(), dib.info.size());
    const uint32_t bitsAt = r.append(dib.bits.data(), dib.bits.size());
    r.u32(emf::DIBBRUSH_BMI_OFFSET, infoAt);
    r.u32(emf::DIBBRUSH_BMI_SIZE, static_cast<uint32_t>(dib.info.size()));
    r.u32(emf::DIBBRUSH_BITS_OFFSET, bitsAt);
    r.u32(emf::DIBBRUSH_BITS_SIZE, static_cast<uint32_t>(dib.bits.size()));
    appendRecord(m, std::move(r));
}

// A true result means the record was built. Whether it also fitted into the metafile shows in
// `m.failed`, not here; the same goes for writeBrush and writeFont.
bool writePen(EmfRecorder &m, uint32_t index, const PenRecord &p) {
    if (!p.extended) {
        RecordBytes r(emf::CREATEPEN, emf::CREATEPEN_SIZE);
        r.u32(emf::OBJECT_INDEX, index);
        r.u32(emf::PEN_STYLE, p.style);
        r.i32(emf::PEN_WIDTH, p.width);
        r.u32(emf::PEN_COLOUR, p.colour);
        appendRecord(m, std::move(r));
        return true;
    }
    RecordBytes r(emf::EXTCREATEPEN, emf::EXTPEN_SIZE);
    r.u32(emf::OBJECT_INDEX, index);
    r.u32(emf::EXTPEN_STYLE, p.style);
    r.i32(emf::EXTPEN_WIDTH, p.width);
    // Pattern brushes of pens are not kept: the pen's colour draws.
    const UINT brushStyle = p.brush.lbStyle == BS_HATCHED || p.brush.lbStyle == BS_NULL ? p.brush.lbStyle
                                                                                        : BS_SOLID;
    r.u32(emf::EXTPEN_BRUSH_STYLE, brushStyle);
    r.u32(emf::EXTPEN_COLOUR, p.brush.lbColor);
    r.u32(emf::EXTPEN_HATCH, brushStyle == BS_HATCHED ? static_cast<uint32_t>(p.brush.lbHatch) : 0);
    r.u32(emf::EXTPEN_ENTRIES, static_cast<uint32_t>(p.userStyle.size()));
    // The dash lengths follow the fixed part as one 4-byte word each, as many as the entry count
    // above says.
    for (DWORD d : p.userStyle) {
        uint8_t word[4];
        writeI32(word, 0, d);
        r.append(word, 4);
    }
    appendRecord(m, std::move(r));
    return true;
}

bool writeBrush(EmfRecorder &m, uint32_t index, const BrushRecord &b) {
    if (b.pattern) {
        DibBytes dib;
        const bool mono = b.pattern->bitsPerPixel == 1;
        // The whole pattern is copied into the record, so later changes to the bitmap don't reach
        // the metafile. In a monochrome pattern 0 bits are black and 1 bits white.
        if (!dibOfBitmap(*b.pattern, 0, 0, b.pattern->width, b.pattern->height, RGB(0, 0, 0),
                         RGB(255, 255, 255), &dib))
            return false;
        // A monochrome pattern takes the colours of the DC it fills.
        writeDibRecord(m, mono ? emf::CREATEMONOBRUSH : emf::CREATEDIBPATTERNBRUSHPT, index, dib);
        return true;
    }
    RecordBytes r(emf::CREATEBRUSHINDIRECT, emf::CREATEBRUSH_SIZE);
    r.u32(emf::OBJECT_INDEX, index);
    // Any style other than hatched or null is recorded as solid, with the brush's colour.
    const UINT style = b.style == BS_HATCHED || b.style == BS_NULL ? b.style : BS_SOLID;
    r.u32(emf::BRUSH_STYLE, style);
    r.u32(emf::BRUSH_COLOUR, b.colour);
    r.u32(emf::BRUSH_HATCH, style == BS_HATCHED ? static_cast<uint32_t>(b.hatch) : 0);
    appendRecord(m, std::move(r));
    return true;
}

bool writeFont(EmfRecorder &m, uint32_t index, const FontRecord &f) {
    LOGFONTA lf{};
    if (f.hasLog) {
        lf = f.log;
    } else {
        lf.lfHeight = f.height;
        lf.lfWeight = f.weight;
        lf.lfCharSet = DEFAULT_CHARSET;
        // At most LF_FACESIZE - 1 bytes are copied into a zeroed structure, so a long name is cut
        // but still ends in a NUL.
        std::strncpy(lf.lfFaceName, f.face.c_str(), LF_FACESIZE - 1);
    }
    RecordBytes r(emf::EXTCREATEFONTINDIRECTW, emf::FONT_RECORD_SIZE);
    r.u32(emf::OBJECT_INDEX, index);
    const uint32_t at = emf::FONT_LOGFONT;
    r.i32(at, lf.lfHeight);
    r.i32(at + 4, lf.lfWidth);
    r.i32(at + 8, lf.lfEscapement);
    r.i32(at + 12, lf.lfOrientation);
    r.i32(at + 16, lf.lfWeight);
    const BYTE flags[8] = {lf.lfItalic,       lf.lfUnderline,     lf.lfStrikeOut, lf.lfCharSet,
                           lf.lfOutPrecision, lf.lfClipPrecision, lf.lfQuality,   lf.lfPitchAndFamily};
    // These eight one-byte fields fill offsets 20 to 27 of the font description, right after the
    // five 4-byte values.
    std::memcpy(r.bytes.data() + at + 20, flags, sizeof flags);
    // The face in UTF-16, as the wide record holds it.
    char face[LF_FACESIZE + 1] = {};
    // The buffer is one byte longer than the field, so the name is terminated even if it fills the
    // whole field.
    std::memcpy(face, lf.lfFaceName, LF_FACESIZE);
    char16_t wide[LF_FACESIZE] = {};
    const int n = MultiByteToWideChar(CP_932, 0, face, static_cast<int>(strnlen(face, LF_FACESIZE)), wide,
                                      LF_FACESIZE - 1);
    // If the conversion fails, `n` is 0 and the face stays all zeros. The last unit is left zero
    // as the terminator.
    for (int i = 0; i < n && i < LF_FACESIZE - 1; ++i)
        writeI16(r.bytes.data(), at + emf::LOGFONTW_FACE + 2 * static_cast<size_t>(i), wide[i]);
    appendRecord(m, std::move(r));
    return true;
}

// The creation record of a pen, brush or font at `index`.
bool writeObject(EmfRecorder &m, uint32_t index, uint32_t object) {
    // A handle that no longer has an object gives false before anything is appended. The callers
    // rely on that to give the index back without leaving a trace in the records.
    switch (familyOfHandle(object)) {
    case HandleFamily::Pen:
        if (const PenRecord *p = penTable().get(object)) return writePen(m, index, *p);
        return false;
    case HandleFamily::Brush:
        if (const BrushRecord *b = brushTable().get(object)) return writeBrush(m, index, *b);
        return false;
    case HandleFamily::Font:
        if (const FontRecord *f = fontTable().get(object)) return writeFont(m, index, *f);
        return false;
    default: return false;
    }
}

void writeIndexRecord(EmfRecorder &m, uint32_t type, uint32_t index) {
    RecordBytes r(type, 12);
    r.u32(emf::OBJECT_INDEX, index);
    appendRecord(m, std::move(r));
}

// Index 0 stands for stock objects in a selection, which have no entry to count.
void hold(EmfRecorder &m, uint32_t index) {
    if (index > 0 && index < m.holders.size()) ++m.holders[index];
}

// The result is used as an index into `selected`, so its values must match the order of that
// array.
int kindOf(uint32_t object) {
    switch (familyOfHandle(object)) {
    case HandleFamily::Pen: return EmfRecorder::PEN;
    case HandleFamily::Brush: return EmfRecorder::BRUSH;
    case HandleFamily::Font: return EmfRecorder::FONT;
    default: return -1;
    }
}

} // namespace

void releaseObject(EmfRecorder &m, uint32_t index) {
    if (index == 0 || index >= m.holders.size() || m.holders[index] <= 0) return;
    // The delete record is written only when the last holder lets go. A pen that is selected and
    // also held by one saved state has 2 holders and survives being replaced in the DC.
    if (--m.holders[index] == 0) writeIndexRecord(m, emf::DELETEOBJECT, index);
}

uint32_t temporaryBrush(EmfRecorder &m, uint32_t brush) {
    const uint32_t index = freeIndex(m);
    if (index == 0 || !brushTable().get(brush)) return 0;
    // The single holder is the caller, who must call releaseObject after appending the record that
    // uses the brush.
    m.holders[index] = 1;
    if (!writeObject(m, index, brush)) {
        m.holders[index] = 0;
        return 0;
    }
    return index;
}

// ---- state records ----

void mode(DcRecord &dc, uint32_t type, uint32_t v) {
    RecordBytes r(type, 12);
    r.u32(emf::PARAM, v);
    appendRecord(*dc.metafile, std::move(r));
}

void point(DcRecord &dc, uint32_t type, int x, int y) {
    RecordBytes r(type, 16);
    r.i32(emf::PARAM, x);
    r.i32(emf::PARAM + 4, y);
    appendRecord(*dc.metafile, std::move(r));
}

// The clamp keeps the value positive and small enough for the unsigned cast; a limit of 2.5 is
// stored as 3, and 0 as 1.
void miterLimit(DcRecord &dc, double limit) {
    // Stored as a whole number, which every reader takes.
    mode(dc, emf::SETMITERLIMIT, static_cast<uint32_t>(std::lround(std::clamp(limit, 1.0, 1e6))));
}

void saveDc(DcRecord &dc) {
    EmfRecorder &m = *dc.metafile;
    bare(dc, emf::SAVEDC);
    // The saved copy counts as a holder of its own, so replacing an object afterwards doesn't
    // delete one that restoreDc will need.
    for (const EmfRecorder::Selected &s : m.selected) hold(m, s.index);
    m.saved.push_back(m.selected);
}

void restoreDc(DcRecord &dc, int relative) {
    EmfRecorder &m = *dc.metafile;
    // Negated in 64 bits because the lowest int has no positive counterpart in 32.
    const size_t back = static_cast<size_t>(-static_cast<int64_t>(relative));
    // Going back further than the saved states is ignored, with no record written.
    if (relative >= 0 || back > m.saved.size()) return;
    RecordBytes r(emf::RESTOREDC, 12);
    r.i32(emf::PARAM, relative);
    appendRecord(m, std::move(r));
    // The states above the one restored are dropped; the restored one
    // becomes the selection.
    for (size_t i = 1; i < back; ++i) {
        // With `relative` -2, one state is released and dropped here, and the next becomes the
        // selection below.
        for (const EmfRecorder::Selected &s : m.saved.back()) releaseObject(m, s.index);
        m.saved.pop_back();
    }
    // RESTOREDC has already been appended, so any delete records written here come after the
    // player has put the older objects back.
    for (const EmfRecorder::Selected &s : m.selected) releaseObject(m, s.index);
    // The holders counted by saveDc pass to the current selection along with the state, so nothing
    // is counted again.
    m.selected = m.saved.back();
    m.saved.pop_back();
    // Objects the DC could not take back stay as they were: record what it holds.
    selected(dc, dc.state.pen);
    selected(dc, dc.state.brush);
    selected(dc, dc.state.font);
}

void selected(DcRecord &dc, uint32_t object) {
    EmfRecorder &m = *dc.metafile;
    const int kind = kindOf(object);
    if (kind < 0) return;
    EmfRecorder::Selected &current = m.selected[static_cast<size_t>(kind)];
    // Selecting the object already current adds no record. restoreDc depends on this when it
    // passes all three objects again.
    if (current.handle == object) return;
    EmfRecorder::Selected next{object, 0};
    const int stock = stockIndexOf(object);
    // Stock objects need no creation record: the flag tells the player to take the index as a
    // stock number, not as a table entry.
    if (stock >= 0) {
        writeIndexRecord(m, emf::SELECTOBJECT, emf::STOCK_FLAG | static_cast<uint32_t>(stock));
    } else {
        const uint32_t index = freeIndex(m);
        if (index == 0) return;
        m.holders[index] = 1;
        // If the object can't be written, the entry is freed and the previous selection stays
        // current, with its holder intact.
        if (!writeObject(m, index, object)) {
            m.holders[index] = 0;
            return;
        }
        writeIndexRecord(m, emf::SELECTOBJECT, index);
        next.index = index;
    }
    // The old object is released last, after the new one's select record, so a delete record
    // doesn't name an object the player still has selected. It also means freeIndex can't have
    // handed out the old entry.
    releaseObject(m, current.index);
    current = next;
}

void clipRect(DcRecord &dc, uint32_t type, int left, int top, int right, int bottom) {
    RecordBytes r(type, 24);
    r.rect(emf::PARAM, RECT{left, top, right, bottom});
    appendRecord(*dc.metafile, std::move(r));
}

void clipRegion(DcRecord &dc, const std::vector<RECT> *rects, int clipMode) {
    RecordBytes r(emf::EXTSELECTCLIPRGN, emf::CLIP_DATA);
    r.u32(emf::CLIP_MODE, static_cast<uint32_t>(clipMode));
    // Without rectangles only the mode is recorded and the data size stays 0. An empty list is
    // different: it writes a region header with a count of 0 and a zero box.
    if (rects) {
        std::vector<uint8_t> data(emf::RGNDATA_HEADER_SIZE, 0);
        RECT box{0, 0, 0, 0};
        bool any = false;
        for (const RECT &c : *rects) widen(any, box, c);
        writeI32(data.data(), 0, emf::RGNDATA_HEADER_SIZE);
        writeI32(data.data(), 4, RDH_RECTANGLES);
        writeI32(data.data(), emf::RGNDATA_COUNT, static_cast<int64_t>(rects->size()));
        // Each rectangle takes four 4-byte values, so three of them make 48 bytes.
        writeI32(data.data(), 12, static_cast<int64_t>(rects->size() * 16));
        writeI32(data.data(), 16, box.left);
        writeI32(data.data(), 20, box.top);
        writeI32(data.data(), 24, box.right);
        writeI32(data.data(), 28, box.bottom);
        for (const RECT &c : *rects)
            for (LONG v : {c.left, c.top, c.right, c.bottom}) {
                uint8_t word[4];
                writeI32(word, 0, v);
                data.insert(data.end(), word, word + 4);
            }
        r.append(data.data(), data.size());
        r.u32(emf::CLIP_DATA_SIZE, static_cast<uint32_t>(data.size()));
    }
    appendRecord(*dc.metafile, std::move(r));
}

void bare(DcRecord &dc, uint32_t type) {
    EmfRecorder &m = *dc.metafile;
    // A path that begins or is abandoned starts from empty bounds, or boxes left from an earlier
    // one would be carried over.
    if (type == emf::BEGINPATH || type == emf::ABORTPATH) m.hasPathBounds = false;
    appendRecord(m, RecordBytes(type, 8));
}

} // namespace emfrec

namespace {

int millimetres(int dots, int dpi) {
    if (dpi <= 0) return 0;
    // Adding half the divisor rounds to nearest: 1024 dots at 96 dpi give (260096 + 480) / 960 =
    // 271, where the exact value is about 270.9.
    return static_cast<int>((static_cast<long long>(dots) * 254 + dpi * 5) / (dpi * 10LL));
}

int micrometres(int dots, int dpi) {
    if (dpi <= 0) return 0;
    // This one truncates: 1024 dots at 96 dpi give 270933. The multiplication is done in 64 bits
    // because it can exceed an int.
    return static_cast<int>(static_cast<long long>(dots) * 25400 / dpi);
}

// The frame of a metafile made without one: what was drawn, in 0.01 mm.
RECT frameOfBounds(const DeviceCaps &c, const RECT &b) {
    auto mm100 = [](double px, int dpi) { return dpi > 0 ? px * 2540.0 / dpi : 0.0; };
    // The bounds are inclusive, so 1 is added to the right and bottom to take in the last pixel.
    // Bounds from 0 to 95 at 96 dpi give a frame from 0 to 2540, one inch.
    return RECT{static_cast<LONG>(std::floor(mm100(b.left, c.dpiX))),
                static_cast<LONG>(std::floor(mm100(b.top, c.dpiY))),
                static_cast<LONG>(std::ceil(mm100(b.right + 1.0, c.dpiX))),
                static_cast<LONG>(std::ceil(mm100(b.bottom + 1.0, c.dpiY)))};
}

// Header, records and end record.
std::vector<uint8_t> assemble(const DcRecord &dc) {
    namespace hd = emf::header;
    const EmfRecorder &m = *dc.metafile;
    const DeviceCaps &c = dc.device;
    std::vector<uint8_t> description;
    for (char16_t u : m.description) {
        description.push_back(static_cast<uint8_t>(u));
        description.push_back(static_cast<uint8_t>(u >> 8));
    }
    while (description.size() % 4) description.push_back(0);
    // The description sits between the fixed header and the first record and counts as part of the
    // header record, hence its padding to 4 bytes.
    const size_t headerSize = hd::FULL_SIZE + description.size();
    const size_t total = headerSize + m.records.size() + emf::eof::RECORD_SIZE;
    std::vector<uint8_t> out(headerSize, 0);
    out.reserve(total);
    uint8_t *p = out.data();
    // Right and bottom of -1 mark inclusive bounds that contain no pixel; 0, 0, 0, 0 would mean
    // one pixel at the origin.
    const RECT bounds = m.hasBounds ? m.bounds : RECT{0, 0, -1, -1};
    // A frame given at creation wins over one worked out from the drawing.
    const RECT frame = m.hasFrame ? m.frame : m.hasBounds ? frameOfBounds(c, bounds) : RECT{0, 0, -1, -1};
    writeI32(p, 0, emf::HEADER);
    writeI32(p, 4, static_cast<int64_t>(headerSize));
    for (int i = 0; i < 4; ++i) {
        const LONG b[4] = {bounds.left, bounds.top, bounds.right, bounds.bottom};
        const LONG f[4] = {frame.left, frame.top, frame.right, frame.bottom};
        writeI32(p, hd::BOUNDS + 4 * static_cast<size_t>(i), b[i]);
        writeI32(p, hd::FRAME + 4 * static_cast<size_t>(i), f[i]);
    }
    writeI32(p, hd::SIGNATURE_AT, emf::SIGNATURE);
    writeI32(p, hd::VERSION_AT, emf::VERSION);
    writeI32(p, hd::BYTES, static_cast<int64_t>(total));
    // The two extra records are the header and the end record, which `count` leaves out.
    writeI32(p, hd::RECORDS, m.count + 2);
    // The count includes the reserved entry 0. freeIndex stops the table at 0xFFFF entries so that
    // it fits here.
    writeI16(p, hd::HANDLES, static_cast<int32_t>(m.holders.size()));
    if (!m.description.empty()) {
        writeI32(p, hd::DESCRIPTION_CHARS, static_cast<int64_t>(m.description.size()));
        writeI32(p, hd::DESCRIPTION_OFFSET, hd::FULL_SIZE);
        std::memcpy(p + hd::FULL_SIZE, description.data(), description.size());
    }
    writeI32(p, hd::DEVICE, c.horzRes);
    writeI32(p, hd::DEVICE + 4, c.vertRes);
    writeI32(p, hd::MILLIMETERS, millimetres(c.horzRes, c.dpiX));
    writeI32(p, hd::MILLIMETERS + 4, millimetres(c.vertRes, c.dpiY));
    writeI32(p, hd::MICROMETERS, micrometres(c.horzRes, c.dpiX));
    writeI32(p, hd::MICROMETERS + 4, micrometres(c.vertRes, c.dpiY));
    out.insert(out.end(), m.records.begin(), m.records.end());
    uint8_t end[emf::eof::RECORD_SIZE] = {};
    writeI32(end, 0, emf::EOF_RECORD);
    writeI32(end, 4, emf::eof::RECORD_SIZE);
    // No palette: its offset names where one would begin.
    writeI32(end, emf::eof::PALETTE_OFFSET, emf::eof::SIZE_LAST);
    // The record's size is repeated in its last word, so it can also be found from the end of the
    // metafile.
    writeI32(end, emf::eof::SIZE_LAST, emf::eof::RECORD_SIZE);
    out.insert(out.end(), end, end + sizeof end);
    return out;
}

// "application\0picture\0\0" in code page 932 as UTF-16, both NULs kept.
std::u16string descriptionOf(LPCSTR text) {
    std::u16string out;
    if (!text) return out;
    // "App\0Pic\0\0" gives 3 + 1 + 3 + 1 + 1 = 9 units. A part that is empty or can't be converted
    // still adds its NUL, so the second part stays second.
    for (int part = 0; part < 2; ++part) {
        const size_t n = strnlen(text, 4096);
        std::u16string wide(n + 1, u'\0');
        const int got =
            n ? MultiByteToWideChar(CP_932, 0, text, static_cast<int>(n), wide.data(), static_cast<int>(n)) : 0;
        out.append(wide.data(), got > 0 ? static_cast<size_t>(got) : 0);
        out.push_back(u'\0');
        text += n + 1;
    }
    out.push_back(u'\0');
    return out;
}

// A short write counts as failure even if WriteFile itself succeeds.
bool writeAllTo(HANDLE file, const std::vector<uint8_t> &bytes) {
    DWORD done = 0;
    return WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &done, nullptr) &&
           done == bytes.size();
}

} // namespace

} // namespace win::gdi

namespace win {

using namespace gdi;

HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT *frame, LPCSTR description) {
    DeviceCaps caps = screenCaps();
    if (reference) {
        DcRecord *ref = findDc(reference);
        if (!ref) {
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        caps = ref->device;
    }
    auto recorder = std::unique_ptr<EmfRecorder, EmfRecorderDelete>(new EmfRecorder);
    // An empty or inverted frame is treated as none, and assemble then derives one from the
    // bounds.
    if (frame && frame->right > frame->left && frame->bottom > frame->top) {
        recorder->hasFrame = true;
        recorder->frame = *frame;
    }
    recorder->description = descriptionOf(description);
    if (file && *file) {
        // The file takes the name only once the metafile is whole; a link
        // at the name is replaced, never written through.
        recorder->file = CreateOutputFileA(file);
        if (recorder->file == INVALID_HANDLE_VALUE) return nullptr; // CreateOutputFileA set the error
    }
    auto rec = std::make_unique<DcRecord>();
    rec->kind = DcKind::EnhMetaFile;
    rec->device = caps;
    initDcState(rec->state);
    // The starting objects get index 0 since no creation record exists for them; releaseObject
    // ignores that index when they are replaced. initDcState must have run first, as the handles
    // come from it.
    const EmfRecorder::Selected pen{rec->state.pen, 0}, brush{rec->state.brush, 0}, font{rec->state.font, 0};
    recorder->selected = {pen, brush, font};
    rec->metafile = std::move(recorder);
    const uint32_t h = addDc(std::move(rec));
    return handleFromValue<HDC>(h);
}

HENHMETAFILE CloseEnhMetaFile(HDC dc) {
    const uint32_t h = value(dc);
    DcRecord *rec = dcTable().get(h);
    if (!rec || !isMetafileDc(*rec)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    releaseSelections(h, *rec);
    // The DC leaves the table before the outcome is known, so its handle is gone after a failed
    // close too. `owned` keeps the recorder alive until the function returns.
    std::unique_ptr<DcRecord> owned = dcTable().remove(h);
    EmfRecorder &m = *owned->metafile;
    std::vector<uint8_t> bytes;
    bool ok = !m.failed;
    if (ok) {
        try {
            bytes = assemble(*owned);
        } catch (const std::bad_alloc &) {
            ok = false;
        }
    }
    if (m.file != INVALID_HANDLE_VALUE) {
        // A metafile not written whole is not put in place: the name keeps
        // what it had.
        if (ok && writeAllTo(m.file, bytes)) ok = CommitOutputFile(m.file) != FALSE;
        else {
            ok = false;
            CloseHandle(m.file);
        }
        // Both branches have finished with the handle, so it is cleared before the recorder's
        // destructor runs.
        m.file = INVALID_HANDLE_VALUE;
    }
    if (!ok) {
        SetLastError(m.failed ? ERROR_NOT_ENOUGH_MEMORY : ERROR_WRITE_FAULT);
        return nullptr;
    }
    return issueEnhMetaFile(std::move(bytes));
}

} // namespace win
