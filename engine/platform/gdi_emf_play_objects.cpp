// The metafile player's objects: the object table, and the pens and fonts
// made for the target under the transform they are drawn with.
#include <cmath>
#include <cstring>
#include <functional>

#include "platform/emf_play.h"

namespace win::gdi::emfplay {

namespace {

// Made pens and fonts kept before the lot is thrown away and made afresh.
constexpr size_t MAX_MADE = 256;
constexpr int LARGEST_STOCK = 17;

// The table does not grow here: an index past its end gives null, and callers skip the record. The
// pointer holds only while pl.objects is not resized.
Object *slot(Player &pl, uint32_t index) {
    // Index 0 stands for the metafile itself.
    if (index == 0 || index >= pl.objects.size()) return nullptr;
    return &pl.objects[index];
}

// Takes over obj.brush: without a slot for it the brush is deleted here, so callers need not clean
// up.
void store(Player &pl, uint32_t index, Object obj) {
    Object *s = slot(pl, index);
    if (!s) {
        if (obj.brush) DeleteObject(obj.brush);
        return;
    }
    // A record may reuse an index that was never deleted; the old brush would leak otherwise.
    if (s->brush) DeleteObject(s->brush);
    *s = std::move(obj);
}

// Adds the raw bytes of one value. Adding a structure field by field keeps its padding out of the
// key.
template <class T> void appendBytes(std::string &key, const T &v) {
    key.append(reinterpret_cast<const char *>(&v), sizeof v);
}

// The sign survives, since a negative font height has its own meaning. A height of -12 at scale
// 0.02 rounds to 0 and comes back as -1. The clamp keeps the result within a LONG.
LONG scaledSize(LONG given, double scale) {
    if (given == 0) return 0;
    const double v = std::clamp(std::round(given * scale), -1e7, 1e7);
    // A size that shrinks below a pixel stays a pixel: 0 would mean the
    // default size.
    if (v == 0) return given < 0 ? -1 : 1;
    return static_cast<LONG>(v);
}

// Selects a made object (or makes it): key -> handle.
void selectMade(Player &pl, std::map<std::string, HGDIOBJ> &made, const std::string &key, HGDIOBJ stockFallback,
                const std::function<HGDIOBJ()> &make) {
    auto it = made.find(key);
    if (it == made.end()) {
        if (made.size() >= MAX_MADE) {
            // The DC may still hold one of the made objects, so a stock one is selected before
            // they are deleted.
            SelectObject(pl.dc, stockFallback);
            for (auto &[k, h] : made) DeleteObject(h);
            made.clear();
        }
        HGDIOBJ h = make();
        // A failed make is not cached, and the DC keeps its selection, which is the stock object
        // if the cache was just emptied.
        if (!h) return;
        it = made.emplace(key, h).first;
    }
    SelectObject(pl.dc, it->second);
}

// A pen for the target.
struct PenRequest {
    // Sizes in a request are already in target pixels; ensurePen fills it and makePen only passes
    // it on.
    DWORD style;
    DWORD width;
    LOGBRUSH brush;
    // Dash lengths, filled only for PS_USERSTYLE; otherwise ExtCreatePen gets a count of 0 and a
    // null pointer.
    std::vector<DWORD> styles;
    bool extended;
};

HGDIOBJ makePen(const PenRequest &q) {
    HPEN h = nullptr;
    if (q.extended)
        h = ExtCreatePen(q.style, q.width, &q.brush, static_cast<DWORD>(q.styles.size()),
                         q.styles.empty() ? nullptr : q.styles.data());
    else h = CreatePen(static_cast<int>(q.style & PS_STYLE_MASK), static_cast<int>(q.width), q.brush.lbColor);
    // Styles the platform refuses draw as plain solid pens of their colour.
    if (!h) h = CreatePen(PS_SOLID, static_cast<int>(std::min<DWORD>(q.width, 1u << 20)), q.brush.lbColor);
    // Still null if the plain pen fails too; selectMade then leaves the selection alone.
    return h;
}

} // namespace

// No GDI pen is made here. The slot holds the description in logical units, and ensurePen makes
// the pen once the transform at drawing time is known.
void createPen(Player &pl, const Record &r) {
    if (!r.has(emf::PEN_SIZE)) return;
    Object o;
    o.kind = Object::Pen;
    o.pen.style = r.u32(emf::PEN_STYLE);
    o.pen.width = std::max(0, r.i32(emf::PEN_WIDTH));
    o.pen.colour = r.u32(emf::PEN_COLOUR);
    // makePen takes the colour from the brush even for plain pens, so it must be set here too.
    o.pen.brush = LOGBRUSH{BS_SOLID, o.pen.colour, 0};
    store(pl, r.u32(emf::OBJECT_INDEX), std::move(o));
}

void createExtPen(Player &pl, const Record &r) {
    if (!r.has(emf::EXTPEN_STYLES)) return;
    Object o;
    o.kind = Object::Pen;
    LogicalPen &p = o.pen;
    p.extended = true;
    p.style = r.u32(emf::EXTPEN_STYLE);
    p.width = std::min<uint32_t>(r.u32(emf::EXTPEN_WIDTH), 1u << 30);
    p.colour = r.u32(emf::EXTPEN_COLOUR);
    p.brush = LOGBRUSH{r.u32(emf::EXTPEN_BRUSH_STYLE), p.colour, r.u32(emf::EXTPEN_HATCH)};
    // Pattern pens carry a bitmap; they draw in their colour here.
    if (p.brush.lbStyle != BS_SOLID && p.brush.lbStyle != BS_NULL && p.brush.lbStyle != BS_HATCHED)
        p.brush = LOGBRUSH{BS_SOLID, p.colour, 0};
    if ((p.style & PS_STYLE_MASK) == static_cast<DWORD>(PS_USERSTYLE)) {
        const uint64_t entries = r.u32(emf::EXTPEN_ENTRIES);
        // Returns before store, so a bad dash count leaves the slot as it was. The count is
        // bounded before the lengths are read.
        if (entries == 0 || entries > 16 || !r.has(emf::EXTPEN_STYLES + entries * 4)) return;
        for (uint32_t i = 0; i < entries; ++i)
            p.styles.push_back(std::min<uint32_t>(r.u32(emf::EXTPEN_STYLES + i * 4), 1u << 30));
    }
    store(pl, r.u32(emf::OBJECT_INDEX), std::move(o));
}

// Brushes do not scale with the transform, so unlike pens and fonts the GDI object is made at once
// and the table owns it.
void createBrush(Player &pl, const Record &r) {
    if (!r.has(emf::BRUSH_SIZE)) return;
    const LOGBRUSH lb{r.u32(emf::BRUSH_STYLE), r.u32(emf::BRUSH_COLOUR), r.u32(emf::BRUSH_HATCH)};
    // The other styles need bitmaps that this record does not carry.
    if (lb.lbStyle != BS_SOLID && lb.lbStyle != BS_NULL && lb.lbStyle != BS_HATCHED) return;
    Object o;
    o.kind = Object::Brush;
    o.brush = CreateBrushIndirect(&lb);
    if (o.brush) store(pl, r.u32(emf::OBJECT_INDEX), std::move(o));
}

void createDibBrush(Player &pl, const Record &r, bool mono) {
    if (!r.has(emf::DIBBRUSH_SIZE)) return;
    PackedDib dib;
    if (!copyDib(r, r.u32(emf::DIBBRUSH_BMI_OFFSET), r.u32(emf::DIBBRUSH_BMI_SIZE),
                 r.u32(emf::DIBBRUSH_BITS_OFFSET), r.u32(emf::DIBBRUSH_BITS_SIZE), false, true, dib))
        return;
    Object o;
    o.kind = Object::Brush;
    if (mono) {
        // A monochrome pattern takes the DC's text and background colours.
        HBITMAP bm = monoBitmapOf(dib);
        if (!bm) return;
        o.brush = CreatePatternBrush(bm);
        // The pattern brush keeps its own copy of the bitmap, so this one can go.
        DeleteObject(bm);
    } else {
        // The usage value says whether the colour table holds colours or palette indexes.
        o.brush = CreateDIBPatternBrushPt(dib.words.data(), r.u32(emf::DIBBRUSH_USAGE));
    }
    if (o.brush) store(pl, r.u32(emf::OBJECT_INDEX), std::move(o));
}

// Reads the wide LOGFONT field by field into the ANSI one. Sizes stay in logical units until
// ensureFont scales them.
void createFont(Player &pl, const Record &r) {
    if (!r.has(emf::FONT_LOGFONT + emf::LOGFONTW_SIZE)) return;
    const uint32_t at = emf::FONT_LOGFONT;
    Object o;
    o.kind = Object::Font;
    LOGFONTA &lf = o.font;
    lf.lfHeight = r.i32(at);
    lf.lfWidth = r.i32(at + 4);
    lf.lfEscapement = r.i32(at + 8);
    lf.lfOrientation = r.i32(at + 12);
    lf.lfWeight = r.i32(at + 16);
    lf.lfItalic = r.p[at + 20];
    lf.lfUnderline = r.p[at + 21];
    lf.lfStrikeOut = r.p[at + 22];
    lf.lfCharSet = r.p[at + 23];
    lf.lfOutPrecision = r.p[at + 24];
    lf.lfClipPrecision = r.p[at + 25];
    lf.lfQuality = r.p[at + 26];
    lf.lfPitchAndFamily = r.p[at + 27];
    char16_t face[LF_FACESIZE] = {};
    int n = 0;
    // Stops at the terminator or after LF_FACESIZE - 1 characters, so a name without a terminator
    // cannot run on.
    while (n < LF_FACESIZE - 1) {
        const char16_t c = readU16(r.p + at + emf::LOGFONTW_FACE + 2 * n);
        if (c == 0) break;
        face[n++] = c;
    }
    if (n > 0) {
        const int got =
            WideCharToMultiByte(CP_932, 0, face, n, lf.lfFaceName, LF_FACESIZE - 1, nullptr, nullptr);
        // The conversion is given a length and so writes no terminator. It returns 0 when it
        // fails, and the name is then empty.
        lf.lfFaceName[got > 0 ? got : 0] = 0;
    }
    store(pl, r.u32(emf::OBJECT_INDEX), std::move(o));
}

// The table keeps ownership: the handle is good until its slot is deleted or reused.
HGDIOBJ brushAt(Player &pl, uint32_t index) {
    Object *s = slot(pl, index);
    return s && s->kind == Object::Brush ? s->brush : nullptr;
}

// Brushes go into the DC straight away. Pens and fonts are only noted in the state and marked
// dirty, so several selections in a row create at most one object, when something is drawn.
void selectObject(Player &pl, const Record &r) {
    if (!r.has(emf::OBJECT_INDEX + 4)) return;
    const uint32_t index = r.u32(emf::OBJECT_INDEX);
    // Stock objects are numbered apart from the table, with the flag bit set, and are never stored
    // in a slot.
    if (index & emf::STOCK_FLAG) {
        const uint32_t stockIndex = index & ~emf::STOCK_FLAG;
        if (stockIndex > LARGEST_STOCK) return;
        HGDIOBJ obj = GetStockObject(static_cast<int>(stockIndex));
        if (!obj) return;
        switch (GetObjectType(obj)) {
        case OBJ_PEN:
            // A stock handle takes precedence in ensurePen, which selects it unscaled and ignores
            // the empty description.
            pl.state.pen = PenChoice{obj, {}};
            pl.penDirty = true;
            break;
        case OBJ_FONT:
            pl.state.font = FontChoice{obj, {}};
            pl.fontDirty = true;
            break;
        default: SelectObject(pl.dc, obj); break;
        }
        return;
    }
    Object *s = slot(pl, index);
    if (!s) return;
    switch (s->kind) {
    case Object::Pen:
        // The null stock handle makes ensurePen build from the description.
        pl.state.pen = PenChoice{nullptr, s->pen};
        pl.penDirty = true;
        break;
    case Object::Font:
        pl.state.font = FontChoice{nullptr, s->font};
        pl.fontDirty = true;
        break;
    case Object::Brush: SelectObject(pl.dc, s->brush); break;
    case Object::None: break;
    }
}

// Empties the slot without shrinking the table, so the other indexes keep their meaning.
void deleteObject(Player &pl, const Record &r) {
    if (!r.has(emf::OBJECT_INDEX + 4)) return;
    Object *s = slot(pl, r.u32(emf::OBJECT_INDEX));
    if (!s) return;
    // A selected brush is only marked; it goes when it is deselected. A
    // selected pen or font stays selected as the metafile described it.
    if (s->brush) DeleteObject(s->brush);
    *s = Object{};
}

// Brings the DC's pen in line with the state. It has work to do only after a selection or a change
// of transform.
void ensurePen(Player &pl) {
    if (!pl.penDirty) return;
    // Cleared before the work, so a pen that cannot be made is not tried again until the next
    // change.
    pl.penDirty = false;
    const PenChoice &c = pl.state.pen;
    if (c.stock) {
        SelectObject(pl.dc, c.stock);
        return;
    }
    const LogicalPen &p = c.pen;
    const DWORD dash = p.style & PS_STYLE_MASK;
    // Plain pens count as geometric: their width is in logical units and scales with the page.
    const bool geometric = p.extended ? (p.style & PS_TYPE_MASK) == static_cast<DWORD>(PS_GEOMETRIC) : true;
    PenRequest q;
    q.extended = p.extended;
    q.style = p.style;
    q.brush = p.brush;
    q.width = 0;
    // Width 3 under scales 2 and 8 becomes 12 pixels, and anything thinner than a pixel becomes 1.
    // A plain pen of width 0 keeps 0, which CreatePen draws one pixel wide.
    if (geometric && p.width > 0)
        q.width = static_cast<DWORD>(std::clamp(std::round(deviceLength(pl, p.width)), 1.0, 1e6));
    if (p.extended && !geometric) {
        q.width = 1; // cosmetic pens are a pixel wide in their colour
        q.brush = LOGBRUSH{BS_SOLID, p.colour, 0};
    }
    if (p.extended && geometric && q.width == 0) q.width = 1;
    // Dashes of geometric pens scale like the width; cosmetic ones pass unchanged.
    if (dash == static_cast<DWORD>(PS_USERSTYLE))
        for (DWORD v : p.styles)
            q.styles.push_back(
                geometric ? static_cast<DWORD>(std::clamp(std::round(deviceLength(pl, v)), 1.0, 1e6)) : v);
    // The key must cover every field makePen reads. A field added to PenRequest but not here would
    // let different pens share one handle.
    std::string key;
    appendBytes(key, q.extended);
    appendBytes(key, q.style);
    appendBytes(key, q.width);
    appendBytes(key, q.brush.lbStyle);
    appendBytes(key, q.brush.lbColor);
    appendBytes(key, q.brush.lbHatch);
    for (DWORD v : q.styles) appendBytes(key, v);
    selectMade(pl, pl.madePens, key, GetStockObject(BLACK_PEN), [&] { return makePen(q); });
}

// Also sets textAngle and textScale, so drawText calls it before it works out the advances.
void ensureFont(Player &pl) {
    if (!pl.fontDirty) return;
    pl.fontDirty = false;
    const FontChoice &c = pl.state.font;
    const LOGFONTA &lf = c.font;
    // The baseline runs counter-clockwise on the page by the escapement,
    // whichever way the logical y axis points; glyphs stay upright.
    const double e = (c.stock ? 0 : lf.lfEscapement) / 10.0 * 3.14159265358979323846 / 180.0;
    // Sets the sign of the baseline's logical y so that it rises on the target. At 90 degrees,
    // unscaled with y down, ly is -1 and dy is -1; with y flipped ly is 1 and dy is again -1.
    const double ly = mirrored(pl) ? std::sin(e) : -std::sin(e);
    const Affine &t = pl.toDevice;
    const double dx = t.m11 * std::cos(e) + t.m21 * ly, dy = t.m12 * std::cos(e) + t.m22 * ly;
    // Device y grows downwards, so dy is negated to get a counter-clockwise angle.
    pl.textAngle = std::atan2(-dy, dx);
    // Target pixels per logical unit along the baseline, which turns logical advances into pixels
    // even when the axes scale differently.
    pl.textScale = std::hypot(dx, dy);
    // A stock font is not scaled or turned, but the angle and scale above are still needed for
    // spacing.
    if (c.stock) {
        SelectObject(pl.dc, c.stock);
        return;
    }
    LOGFONTA d = lf;
    // Height follows the scale of the logical y axis and width that of the x axis, so uneven
    // scaling stretches the glyphs.
    d.lfHeight = scaledSize(lf.lfHeight, t.lengthOf(0, 1));
    d.lfWidth = scaledSize(lf.lfWidth, t.lengthOf(1, 0));
    long tenths = std::lround(pl.textAngle * 1800 / 3.14159265358979323846);
    // Brings the angle into 0 to 3599, as % keeps the sign: -900 becomes 2700. Equal directions
    // then give equal keys.
    tenths = ((tenths % 3600) + 3600) % 3600;
    d.lfEscapement = d.lfOrientation = static_cast<LONG>(tenths);
    // The key is the scaled font, so different logical fonts that come out the same share one
    // handle.
    std::string key(reinterpret_cast<const char *>(&d), sizeof d);
    selectMade(pl, pl.madeFonts, key, GetStockObject(SYSTEM_FONT),
               [&]() -> HGDIOBJ { return CreateFontIndirectA(&d); });
}

// Frees what the player owns: the made pens and fonts and the table's brushes. Stock handles are
// never in these containers. Clearing them makes a second call harmless.
void releaseObjects(Player &pl) {
    for (auto &[k, h] : pl.madePens) DeleteObject(h);
    for (auto &[k, h] : pl.madeFonts) DeleteObject(h);
    pl.madePens.clear();
    pl.madeFonts.clear();
    for (Object &o : pl.objects)
        if (o.brush) DeleteObject(o.brush);
    pl.objects.clear();
}

} // namespace win::gdi::emfplay
