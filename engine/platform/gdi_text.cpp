// Text output: laying characters out as glyphs of the realised font,
// extents, and drawing on memory bitmaps, printer pages and open paths.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <cmath>
#include <map>
#include <mutex>

#include "platform/gdi_internal.h"

namespace win::gdi {

namespace {

// Full-width in the home system's sense: a double-byte character of code
// page 932, or for characters outside it the wide East Asian ranges.
bool isFullWidth(char32_t c) {
    if (c < 0x80) return false;
    if (c < 0x10000) {
        char16_t w = static_cast<char16_t>(c);
        char bytes[4];
        BOOL usedDefault = FALSE;
        int n = WideCharToMultiByte(CP_932, 0, &w, 1, bytes, sizeof bytes, nullptr, &usedDefault);
        if (n > 0 && !usedDefault) return n == 2;
    }
    if (c >= 0xFF61 && c <= 0xFFDC) return false;
    if (c >= 0xFFE8 && c <= 0xFFEE) return false;
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           c >= 0x20000;
}

// The vertical form of a character's glyph (the font's 'vert' feature).
unsigned verticalGlyph(const FaceEntry &face, char32_t c, unsigned plain) {
    hb_buffer_t *buf = hb_buffer_create();
    const uint32_t cp = c;
    hb_buffer_add_utf32(buf, &cp, 1, 0, 1);
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_set_script(buf, HB_SCRIPT_HAN);
    hb_buffer_set_language(buf, hb_language_from_string("ja", -1));
    hb_feature_t vert;
    hb_feature_from_string("vert", -1, &vert);
    hb_shape(face.hb, buf, &vert, 1);
    unsigned len = 0;
    hb_glyph_info_t *info = hb_buffer_get_glyph_infos(buf, &len);
    unsigned g = len == 1 ? info[0].codepoint : plain;
    hb_buffer_destroy(buf);
    return g;
}

std::u32string codePoints(const char16_t *s, size_t n) {
    std::u32string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        out += c;
    }
    return out;
}

std::u32string codePointsAnsi(const char *s, int n) {
    if (n <= 0) return {};
    std::u16string w(static_cast<size_t>(n), u'\0');
    int units = MultiByteToWideChar(CP_932, 0, s, n, w.data(), n);
    if (units <= 0) return {};
    return codePoints(w.data(), static_cast<size_t>(units));
}

// A cairo face per FreeType face and synthesis, made once.
cairo_font_face_t *cairoFace(const FaceEntry &face, bool bold, bool italic) {
    static std::mutex lock;
    static auto &faces = *new std::map<std::tuple<const FaceEntry *, bool, bool>, cairo_font_face_t *>;
    std::lock_guard<std::mutex> g(lock);
    auto key = std::make_tuple(&face, bold, italic);
    if (auto it = faces.find(key); it != faces.end()) return it->second;
    cairo_font_face_t *cf = cairo_ft_font_face_create_for_ft_face(face.ft, FT_LOAD_NO_HINTING);
    unsigned flags = (bold ? CAIRO_FT_SYNTHESIZE_BOLD : 0) | (italic ? CAIRO_FT_SYNTHESIZE_OBLIQUE : 0);
    if (flags) cairo_ft_font_face_set_synthesize(cf, flags);
    faces.emplace(key, cf);
    return cf;
}

// One glyph ready for cairo: its face, its font matrix and its origin.
struct DrawGlyph {
    cairo_font_face_t *face;
    cairo_matrix_t matrix;
    double x, y;
    unsigned long glyph;
};

struct TextGeometry {
    std::vector<DrawGlyph> glyphs;
    double cell[4][2]; // the text's cells: top-left, top-right, bottom-right, bottom-left
    double emPx = 0;
};

TextGeometry placeText(const RealizedFont &font, const std::vector<PlacedGlyph> &run, int x, int y) {
    TextGeometry t;
    t.emPx = font.emPx * std::max(1.0, font.xScale);
    const double ca = std::cos(font.angle), sa = std::sin(font.angle);
    // Along the baseline and down the cell, in device space (y down).
    const double dx = ca, dy = -sa, ux = sa, uy = ca;
    const double bx = x + font.ascent * ux, by = y + font.ascent * uy;
    long long pen = 0;
    const bool synthBold = font.choice.synthBold;
    const bool synthItalic = font.choice.synthItalic;
    for (const PlacedGlyph &g : run) {
        DrawGlyph d{};
        d.face = cairoFace(*g.face, synthBold, synthItalic);
        d.glyph = g.glyph;
        cairo_matrix_init_rotate(&d.matrix, -font.angle);
        double ox = static_cast<double>(pen), oy = 0; // origin in the line's frame
        if (g.turned) {
            // Turned 90 degrees counter-clockwise about the cell's centre.
            cairo_matrix_rotate(&d.matrix, -3.14159265358979323846 / 2);
            const double cx = pen + g.advance / 2.0, cy = (font.descent - font.ascent) / 2.0;
            const double lx = g.advance / 2.0, ly = (font.descent - font.ascent) / 2.0;
            // Rccw(lx, ly) = (ly, -lx)
            ox = cx - ly;
            oy = cy + lx;
        }
        cairo_matrix_scale(&d.matrix, font.emPx * font.xScale, font.emPx);
        d.x = bx + ox * dx + oy * ux;
        d.y = by + ox * dy + oy * uy;
        t.glyphs.push_back(d);
        pen += g.advance;
    }
    const double w = static_cast<double>(pen), h = font.height;
    const double pts[4][2] = {{0, 0}, {w, 0}, {w, h}, {0, h}};
    for (int i = 0; i < 4; ++i) {
        t.cell[i][0] = x + pts[i][0] * dx + pts[i][1] * ux;
        t.cell[i][1] = y + pts[i][0] * dy + pts[i][1] * uy;
    }
    return t;
}

void setFontOptions(cairo_t *cr, bool antialias) {
    cairo_font_options_t *o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, antialias ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

void cellPath(cairo_t *cr, const TextGeometry &t) {
    cairo_move_to(cr, t.cell[0][0], t.cell[0][1]);
    for (int i = 1; i < 4; ++i) cairo_line_to(cr, t.cell[i][0], t.cell[i][1]);
    cairo_close_path(cr);
}

// Glyphs as outlines (large sizes, paths) or as shown glyphs.
void glyphs(cairo_t *cr, const TextGeometry &t, bool asPath) {
    for (const DrawGlyph &d : t.glyphs) {
        cairo_set_font_face(cr, d.face);
        cairo_set_font_matrix(cr, &d.matrix);
        cairo_glyph_t g{d.glyph, d.x, d.y};
        if (asPath) cairo_glyph_path(cr, &g, 1);
        else cairo_show_glyphs(cr, &g, 1);
    }
}

void setColour(cairo_t *cr, COLORREF c) {
    cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
}

// Renders a coverage mask of the bitmap area `box` and paints the covered
// pixels in a colour, inside the DC's clip rectangles.
template <class Draw> void paintMask(DcRecord &dc, BitmapRecord &b, RECT box, COLORREF colour, Draw &&draw) {
    const int w = box.right - box.left, h = box.bottom - box.top;
    if (w <= 0 || h <= 0) return;
    cairo_surface_t *mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return;
    }
    cairo_t *cr = cairo_create(mask);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    setFontOptions(cr, false);
    cairo_translate(cr, -box.left, -box.top);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    draw(cr);
    cairo_destroy(cr);
    cairo_surface_flush(mask);
    const unsigned char *data = cairo_image_surface_get_data(mask);
    const int stride = cairo_image_surface_get_stride(mask);
    const uint32_t pixel = pixelFromColour(plainColour(colour));
    const bool white = monoNearest(colour);
    forEachClipPiece(dc.state, box, [&](RECT p) {
        for (int yy = p.top; yy < p.bottom; ++yy) {
            const unsigned char *m = data + static_cast<size_t>(yy - box.top) * stride;
            for (int xx = p.left; xx < p.right; ++xx) {
                if (m[xx - box.left] < 128) continue;
                if (b.bitsPerPixel == 1) setMonoBit(monoRow(b, yy), xx, white);
                else colourRow(b, yy)[xx] = pixel;
            }
        }
    });
    cairo_surface_destroy(mask);
}

RECT boundsOf(const TextGeometry &t, int width, int height) {
    double x0 = t.cell[0][0], x1 = x0, y0 = t.cell[0][1], y1 = y0;
    for (auto &p : t.cell) {
        x0 = std::min(x0, p[0]);
        x1 = std::max(x1, p[0]);
        y0 = std::min(y0, p[1]);
        y1 = std::max(y1, p[1]);
    }
    // Italics, turned glyphs and marks may reach past the cells.
    const double m = t.emPx / 2 + 2;
    auto clamp = [](double v, int hi) {
        return static_cast<LONG>(std::max(0.0, std::min(v, static_cast<double>(hi))));
    };
    return RECT{clamp(std::floor(x0 - m), width), clamp(std::floor(y0 - m), height),
                clamp(std::ceil(x1 + m), width), clamp(std::ceil(y1 + m), height)};
}

void appendToPath(PathRecord &path, const TextGeometry &t) {
    using Point = PathPoint;
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(s);
    setFontOptions(cr, false);
    glyphs(cr, t, true);
    // Paths hold polylines: outlines are flattened to lines here.
    cairo_path_t *p = cairo_copy_path_flat(cr);
    if (p && p->status == CAIRO_STATUS_SUCCESS) {
        double startX = 0, startY = 0;
        for (int i = 0; i < p->num_data; i += p->data[i].header.length) {
            const cairo_path_data_t *d = &p->data[i];
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                startX = d[1].point.x;
                startY = d[1].point.y;
                path.points.push_back({Point::Move, startX, startY});
                break;
            case CAIRO_PATH_LINE_TO: path.points.push_back({Point::Line, d[1].point.x, d[1].point.y}); break;
            case CAIRO_PATH_CURVE_TO: break; // not in a flattened path
            case CAIRO_PATH_CLOSE_PATH: path.points.push_back({Point::Close, startX, startY}); break;
            }
        }
    }
    if (p) cairo_path_destroy(p);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

// With a path open, text only adds its outlines to the path.
bool addToOpenPath(DcRecord &dc, const TextGeometry &t) {
    if (!dc.path.recording) return false;
    appendToPath(dc.path, t);
    return true;
}

// Glyph bitmaps beyond this size would be huge; such text is filled as outlines.
constexpr double LARGEST_GLYPH_BITMAP = 1024;
// cairo's scaled fonts leak (and draw nothing useful) from a scale of 2^16
// on; no page is that large.
constexpr double LARGEST_DRAWN_EM = 65535;

BOOL drawText(HDC dc, int x, int y, const std::u32string &text) {
    DcRecord *rec = findDc(dc);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FontRecord *fr = fontTable().get(rec->state.font);
    const RealizedFont *font = fr ? realizeFont(*fr) : nullptr;
    if (!font) return FALSE;
    if (text.empty()) return TRUE;
    std::vector<PlacedGlyph> run = layoutGlyphs(*font, text);
    TextGeometry t = placeText(*font, run, x, y);
    const DcState &s = rec->state;
    // Glyphs smaller than a pixel or taller than any page show nothing
    // (cairo refuses such scales).
    const bool drawable = font->emPx * font->xScale >= 0.5 && font->emPx >= 0.5 && t.emPx <= LARGEST_DRAWN_EM;
    if (!drawable) return TRUE;
    if (addToOpenPath(*rec, t)) return TRUE;
    const bool asPath = t.emPx > LARGEST_GLYPH_BITMAP;
    if (rec->kind == DcKind::Memory) {
        BitmapRecord *b = surfaceOf(*rec);
        if (!b) return TRUE;
        RECT box = boundsOf(t, b->width, b->height);
        if (s.bkMode == OPAQUE)
            paintMask(*rec, *b, box, s.bkColour, [&](cairo_t *cr) {
                cellPath(cr, t);
                cairo_fill(cr);
            });
        paintMask(*rec, *b, box, s.textColour, [&](cairo_t *cr) {
            if (asPath) {
                glyphs(cr, t, true);
                cairo_fill(cr);
            } else {
                glyphs(cr, t, false);
            }
        });
        return TRUE;
    }
    if (rec->kind == DcKind::Printer && rec->printer && rec->printer->cr) {
        cairo_t *cr = rec->printer->cr;
        cairo_save(cr);
        if (s.clipped) {
            for (const RECT &c : s.clip)
                cairo_rectangle(cr, c.left, c.top, static_cast<double>(c.right) - c.left,
                                static_cast<double>(c.bottom) - c.top);
            cairo_clip(cr);
        }
        setFontOptions(cr, true);
        if (s.bkMode == OPAQUE) {
            setColour(cr, s.bkColour);
            cellPath(cr, t);
            cairo_fill(cr);
        }
        setColour(cr, s.textColour);
        glyphs(cr, t, false);
        cairo_restore(cr);
    }
    // Displays keep no pixels; outside a page a printer draws nothing.
    return TRUE;
}

SIZE extentOf(const RealizedFont &font, const std::u32string &text) {
    long long w = 0;
    for (const PlacedGlyph &g : layoutGlyphs(font, text)) w += g.advance;
    return SIZE{static_cast<LONG>(std::min<long long>(w, 0x7FFFFFFF)), font.height};
}

} // namespace

std::vector<PlacedGlyph> layoutGlyphs(const RealizedFont &font, const std::u32string &text) {
    std::vector<PlacedGlyph> out;
    out.reserve(text.size());
    const FaceEntry &primary = *font.choice.face;
    for (char32_t c : text) {
        PlacedGlyph g;
        g.face = &primary;
        g.glyph = glyphIndex(primary, c);
        if (g.glyph == 0) {
            if (const FaceEntry *f = fallbackFaceFor(c, primary)) {
                g.face = f;
                g.glyph = glyphIndex(*f, c);
            }
        }
        if (font.vertical && g.glyph != 0) {
            g.glyph = verticalGlyph(*g.face, c, g.glyph);
            g.turned = isFullWidth(c);
        }
        g.advance = font.advancePx(glyphAdvance(*g.face, g.glyph), g.face->unitsPerEm);
        out.push_back(g);
    }
    return out;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE *out) {
    const RealizedFont *font = selectedFont(dc);
    if (!font || !out || length < 0 || (length > 0 && !text)) return FALSE;
    *out = extentOf(*font, codePointsAnsi(text, length));
    return TRUE;
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE *out) {
    const RealizedFont *font = selectedFont(dc);
    if (!font || !out || length < 0 || (length > 0 && !text)) return FALSE;
    *out = extentOf(*font, codePoints(text, static_cast<size_t>(length)));
    return TRUE;
}

BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return drawText(dc, x, y, codePointsAnsi(text, length));
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return drawText(dc, x, y, codePoints(text, static_cast<size_t>(length)));
}

} // namespace win
