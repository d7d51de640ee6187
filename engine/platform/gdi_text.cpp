// Text output: laying characters out as glyphs of the realised font,
// extents, and drawing on memory bitmaps, printer pages and open paths.
#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/emf_format.h"
#include "platform/gdi_deferred.h"
#include "platform/gdi_emf_record.h"
#include "platform/gdi_internal.h"
#include "platform/gdi_region.h"
#include "platform/variation_selectors.h"
#include "platform/win_font_link.h"

namespace win::gdi {

namespace {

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

// The slant given to a face without an italic design: a third of a unit
// across for each unit up, the slant PDF pages give such faces too.
constexpr double SYNTHETIC_SLANT = 0.33;

// A cairo face per FreeType face and synthesis of bold, made once. cairo
// hands back the face it already has for the same FreeType face and
// options, and marking that one bold would embolden the plain face too; so
// both are made together, the bold one first, while cairo has neither.
cairo_font_face_t *cairoFace(const FaceEntry &face, bool bold) {
    static std::mutex lock;
    static auto &faces = *new std::map<const FaceEntry *, std::pair<cairo_font_face_t *, cairo_font_face_t *>>;
    std::lock_guard<std::mutex> g(lock);
    auto it = faces.find(&face);
    if (it == faces.end()) {
        cairo_font_face_t *emboldened = cairo_ft_font_face_create_for_ft_face(face.ft, FT_LOAD_NO_HINTING);
        cairo_ft_font_face_set_synthesize(emboldened, CAIRO_FT_SYNTHESIZE_BOLD);
        cairo_font_face_t *plain = cairo_ft_font_face_create_for_ft_face(face.ft, FT_LOAD_NO_HINTING);
        it = faces.emplace(&face, std::make_pair(plain, emboldened)).first;
    }
    return bold ? it->second.second : it->second.first;
}

// One glyph ready for cairo: its face, its font matrix, its origin and the
// character it shows (0 for none known).
struct DrawGlyph {
    cairo_font_face_t *face;
    cairo_matrix_t matrix;
    double x, y;
    unsigned long glyph;
    char32_t character;
};

struct TextGeometry {
    std::vector<DrawGlyph> glyphs;
    double cell[4][2]; // the text's cells: top-left, top-right, bottom-right, bottom-left
    double emPx = 0;
    std::vector<std::array<double, 8>> lines; // underline and strikeout, four corners each
};

// Along the baseline and down the cell, in device space (y down).
struct TextAxes {
    double dx, dy, ux, uy;
};
TextAxes axesOf(const RealizedFont &font) {
    const double ca = std::cos(font.angle), sa = std::sin(font.angle);
    return TextAxes{ca, -sa, sa, ca};
}

// The glyphs of a run with the top-left corner of its first cell at (x, y).
TextGeometry placeText(const RealizedFont &font, const std::vector<PlacedGlyph> &run, double x, double y) {
    TextGeometry t;
    t.emPx = font.emPx * std::max(1.0, font.xScale);
    const TextAxes a = axesOf(font);
    const double dx = a.dx, dy = a.dy, ux = a.ux, uy = a.uy;
    const double bx = x + font.ascent * ux, by = y + font.ascent * uy;
    long long pen = 0;
    for (const PlacedGlyph &g : run) {
        if (g.ignorable) continue;
        DrawGlyph d{};
        d.face = cairoFace(*g.face, g.synthBold);
        d.glyph = g.glyph;
        d.character = g.character;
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
        if (g.synthItalic) {
            // Slanted about the glyph's origin before it is scaled and turned.
            cairo_matrix_t shear;
            cairo_matrix_init(&shear, 1, 0, -SYNTHETIC_SLANT, 1, 0, 0);
            cairo_matrix_multiply(&d.matrix, &shear, &d.matrix);
        }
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
    // Lines across the whole run, at offsets from the baseline.
    auto line = [&](double offset, double size) {
        const double top = font.ascent + offset - size / 2, bottom = top + size;
        const double q[4][2] = {{0, top}, {w, top}, {w, bottom}, {0, bottom}};
        std::array<double, 8> c{};
        for (int i = 0; i < 4; ++i) {
            c[2 * i] = x + q[i][0] * dx + q[i][1] * ux;
            c[2 * i + 1] = y + q[i][0] * dy + q[i][1] * uy;
        }
        t.lines.push_back(c);
    };
    if (font.underline) line(font.underlineOffset, font.underlineSize);
    if (font.strikeOut) line(font.strikeoutOffset, font.strikeoutSize);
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

// A character in UTF-8, through the platform's own converter; empty for
// none or for what is no character.
std::string utf8Of(char32_t c) {
    if (c == 0 || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return {};
    char16_t units[2];
    int n = 1;
    if (c < 0x10000) {
        units[0] = static_cast<char16_t>(c);
    } else {
        units[0] = static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
        units[1] = static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        n = 2;
    }
    char bytes[8];
    const int length = WideCharToMultiByte(CP_UTF8, 0, units, n, bytes, sizeof bytes, nullptr, nullptr);
    return length > 0 ? std::string(bytes, static_cast<size_t>(length)) : std::string();
}

// A glyph shown together with the character it stands for, so that a
// document keeping text (a printer's PDF page) gives that character back
// even for a glyph the font has for no character of its own, such as a
// vertical form.
void showWithText(cairo_t *cr, const cairo_glyph_t &g, char32_t character) {
    const std::string text = utf8Of(character);
    if (text.empty()) {
        cairo_show_glyphs(cr, &g, 1);
        return;
    }
    const cairo_text_cluster_t cluster{static_cast<int>(text.size()), 1};
    cairo_show_text_glyphs(cr, text.data(), static_cast<int>(text.size()), &g, 1, &cluster, 1,
                           static_cast<cairo_text_cluster_flags_t>(0));
}

// How glyphs() puts glyphs down.
enum class GlyphMarks { Outlines, Shown, ShownWithText };

// Glyphs as outlines (large sizes, paths) or as shown glyphs, with their
// characters where the surface keeps text.
void glyphs(cairo_t *cr, const TextGeometry &t, GlyphMarks marks) {
    for (const DrawGlyph &d : t.glyphs) {
        cairo_set_font_face(cr, d.face);
        cairo_set_font_matrix(cr, &d.matrix);
        cairo_glyph_t g{d.glyph, d.x, d.y};
        if (marks == GlyphMarks::Outlines) cairo_glyph_path(cr, &g, 1);
        else if (marks == GlyphMarks::ShownWithText) showWithText(cr, g, d.character);
        else cairo_show_glyphs(cr, &g, 1);
    }
}

void linesPath(cairo_t *cr, const TextGeometry &t) {
    for (const auto &c : t.lines) {
        cairo_move_to(cr, c[0], c[1]);
        for (int i = 1; i < 4; ++i) cairo_line_to(cr, c[2 * i], c[2 * i + 1]);
        cairo_close_path(cr);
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

// The outlines of one glyph, flattened to lines, in the path's coordinates.
// cairo leaves out glyphs lying some ems beyond its surface, so the glyph is
// placed at the small work surface and its points read back where it is.
void appendGlyphToPath(PathRecord &path, cairo_t *cr, const DrawGlyph &glyph) {
    using Point = PathPoint;
    cairo_new_path(cr);
    cairo_identity_matrix(cr);
    cairo_translate(cr, -glyph.x, -glyph.y);
    cairo_set_font_face(cr, glyph.face);
    cairo_set_font_matrix(cr, &glyph.matrix);
    cairo_glyph_t g{glyph.glyph, glyph.x, glyph.y};
    cairo_glyph_path(cr, &g, 1);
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
}

void appendToPath(PathRecord &path, const TextGeometry &t) {
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t *cr = cairo_create(s);
    setFontOptions(cr, false);
    for (const DrawGlyph &d : t.glyphs) appendGlyphToPath(path, cr, d);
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

// What ExtTextOut was asked to draw.
struct TextCall {
    int x = 0, y = 0;
    UINT options = 0;
    const RECT *rect = nullptr;
    std::u32string text;       // characters, or glyph indexes
    std::vector<int> advances; // one a character; empty: the font's own
};

std::vector<PlacedGlyph> glyphIndexRun(const RealizedFont &font, const std::u32string &ids) {
    std::vector<PlacedGlyph> out;
    const FaceEntry &face = *font.choice.face;
    const long glyphs = face.ft ? face.ft->num_glyphs : 0;
    for (char32_t id : ids) {
        PlacedGlyph g;
        g.face = &face;
        g.synthBold = font.choice.synthBold;
        g.synthItalic = font.choice.synthItalic;
        g.glyph = static_cast<long>(id) < glyphs ? id : 0;
        g.advance = font.advancePx(g.glyph ? glyphAdvance(face, g.glyph) : 0, face.unitsPerEm);
        out.push_back(g);
    }
    return out;
}

// The cell's top-left corner for a reference point under the alignment.
void alignedOrigin(const RealizedFont &font, UINT align, double width, double x, double y, double *ox,
                   double *oy) {
    const TextAxes a = axesOf(font);
    double along = 0, down = 0;
    if ((align & TA_CENTER) == TA_CENTER) along = width / 2;
    else if (align & TA_RIGHT) along = width;
    if ((align & TA_BASELINE) == TA_BASELINE) down = font.ascent;
    else if (align & TA_BOTTOM) down = font.height;
    *ox = x - along * a.dx - down * a.ux;
    *oy = y - along * a.dy - down * a.uy;
}

void fillSolidRect(DcRecord &dc, const RECT &r, COLORREF colour) {
    BrushRecord b;
    b.colour = colour;
    fillDeviceRect(dc,
                   RECT{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                        std::max(r.top, r.bottom)},
                   b);
}

void paintGlyphs(DcRecord &dc, const TextGeometry &t, bool asPath) {
    if (deferDraw(dc, [t, asPath](DcRecord &d) { paintGlyphs(d, t, asPath); })) return;
    const DcState &s = dc.state;
    if (dc.kind == DcKind::Memory) {
        BitmapRecord *b = surfaceOf(dc);
        if (!b) return;
        RECT box = boundsOf(t, b->width, b->height);
        if (s.bkMode == OPAQUE)
            paintMask(dc, *b, box, s.bkColour, [&](cairo_t *cr) {
                cellPath(cr, t);
                cairo_fill(cr);
            });
        paintMask(dc, *b, box, s.textColour, [&](cairo_t *cr) {
            if (asPath) {
                glyphs(cr, t, GlyphMarks::Outlines);
                cairo_fill(cr);
            } else {
                glyphs(cr, t, GlyphMarks::Shown);
            }
            linesPath(cr, t);
            cairo_fill(cr);
        });
        return;
    }
    if (dc.kind == DcKind::Printer && dc.printer && dc.printer->cr) {
        cairo_t *cr = dc.printer->cr;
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
        glyphs(cr, t, GlyphMarks::ShownWithText);
        linesPath(cr, t);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    // Displays keep no pixels; outside a page a printer draws nothing.
}

BOOL drawText(HDC dc, const TextCall &call) {
    DcRecord *rec = findDc(dc);
    if (!rec) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    FontRecord *fr = fontTable().get(rec->state.font);
    const RealizedFont *font = fr ? realizeFont(*fr) : nullptr;
    if (!font) return FALSE;
    const UINT align = rec->state.textAlign;
    const bool updateCp = (align & TA_UPDATECP) != 0;
    const double x = updateCp ? rec->state.position.x : call.x;
    const double y = updateCp ? rec->state.position.y : call.y;
    if ((call.options & ETO_OPAQUE) && call.rect) fillSolidRect(*rec, *call.rect, rec->state.bkColour);
    const bool byIndex = (call.options & ETO_GLYPH_INDEX) != 0;
    std::vector<PlacedGlyph> run = byIndex ? glyphIndexRun(*font, call.text) : layoutGlyphs(*font, call.text);
    // Glyph indexes of another face than the one asked for would show the
    // wrong characters: the text keeps its place but shows nothing.
    if (byIndex && !font->faceAsked) run.clear();
    if (call.advances.size() == run.size())
        for (size_t i = 0; i < run.size(); ++i) run[i].advance = call.advances[i];
    long long width = 0;
    for (const PlacedGlyph &g : run) width += g.advance;
    if (updateCp) {
        const TextAxes a = axesOf(*font);
        const double move = (align & TA_CENTER) == TA_CENTER ? 0
                            : (align & TA_RIGHT)             ? -static_cast<double>(width)
                                                             : static_cast<double>(width);
        rec->state.position = POINT{static_cast<LONG>(std::lround(std::clamp(x + move * a.dx, -2e9, 2e9))),
                                    static_cast<LONG>(std::lround(std::clamp(y + move * a.dy, -2e9, 2e9)))};
    }
    if (run.empty()) return TRUE;
    double ox = 0, oy = 0;
    alignedOrigin(*font, align, static_cast<double>(width), x, y, &ox, &oy);
    TextGeometry t = placeText(*font, run, ox, oy);
    // Glyphs smaller than a pixel or taller than any page show nothing
    // (cairo refuses such scales).
    const bool drawable = font->emPx * font->xScale >= 0.5 && font->emPx >= 0.5 && t.emPx <= LARGEST_DRAWN_EM;
    if (!drawable) return TRUE;
    if (addToOpenPath(*rec, t)) return TRUE;
    const bool asPath = t.emPx > LARGEST_GLYPH_BITMAP;
    if ((call.options & ETO_CLIPPED) && call.rect) {
        // Inside the rectangle only, for this call.
        const bool wasClipped = rec->state.clipped;
        std::vector<RECT> before = rec->state.clip;
        const RECT &r = *call.rect;
        setClipBands(rec->state,
                     combineBands(clipBandsOf(*rec),
                                  bandsOf({RECT{std::min(r.left, r.right), std::min(r.top, r.bottom),
                                                std::max(r.left, r.right), std::max(r.top, r.bottom)}}),
                                  RGN_AND));
        paintGlyphs(*rec, t, asPath);
        rec->state.clipped = wasClipped;
        rec->state.clip = std::move(before);
        return TRUE;
    }
    paintGlyphs(*rec, t, asPath);
    return TRUE;
}

// Characters of UTF-16 text with the UTF-16 units each one took.
std::u32string codePointsCounted(const char16_t *s, size_t n, std::vector<int> *units) {
    std::u32string out;
    for (size_t i = 0; i < n; ++i) {
        char32_t c = s[i];
        int k = 1;
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
            k = 2;
        }
        out += c;
        units->push_back(k);
    }
    return out;
}

// Advances given per unit (or per x/y pair) summed per character.
std::vector<int> advancesOf(const INT *dx, const std::vector<int> &units, bool pairs) {
    std::vector<int> out;
    if (!dx) return out;
    size_t at = 0;
    for (int k : units) {
        long long sum = 0;
        for (int i = 0; i < k; ++i, ++at) sum += dx[pairs ? 2 * at : at];
        out.push_back(static_cast<int>(std::clamp<long long>(sum, -(1LL << 30), 1LL << 30)));
    }
    return out;
}

// ANSI text on a metafile DC: recorded as UTF-16, each character's advance
// (the sum of its bytes' advances) on its first unit.
BOOL recordAnsiText(DcRecord &dc, int x, int y, UINT options, const RECT *rect, const char *text, UINT count,
                    const INT *dx) {
    const size_t per = (options & ETO_PDY) ? 2 : 1;
    std::u16string units;
    std::vector<INT> advances;
    for (UINT i = 0; i < count;) {
        UINT k = 1;
        char16_t w[2] = {u'?', 0};
        int n = 1;
        if (options & ETO_GLYPH_INDEX) {
            w[0] = static_cast<unsigned char>(text[i]);
        } else {
            k = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < count ? 2 : 1;
            n = MultiByteToWideChar(CP_932, 0, text + i, static_cast<int>(k), w, 2);
            if (n <= 0) {
                w[0] = u'?';
                n = 1;
            }
        }
        for (int u = 0; u < n; ++u) {
            units.push_back(w[u]);
            for (size_t p = 0; p < per; ++p) {
                long long sum = 0;
                if (dx && u == 0)
                    for (UINT b = i; b < i + k; ++b) sum += dx[b * per + p];
                advances.push_back(static_cast<INT>(std::clamp<long long>(sum, -(1LL << 30), 1LL << 30)));
            }
        }
        i += k;
    }
    return emfrec::text(dc, x, y, options, rect, units.data(), units.size(), dx ? advances.data() : nullptr);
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
    const bool bold = font.choice.bold, italic = font.choice.italic;
    for (char32_t c : text) {
        PlacedGlyph g;
        g.face = &primary;
        g.character = c;
        // A selector leaves the character before it in the face's own
        // form, which every output draws alike.
        if (isVariationSelector(c)) {
            g.ignorable = true;
            out.push_back(g);
            continue;
        }
        g.glyph = glyphIndex(primary, c);
        g.synthBold = font.choice.synthBold;
        g.synthItalic = font.choice.synthItalic;
        if (g.glyph == 0) {
            // A character from another face keeps the line's bold and slant.
            if (const FaceEntry *f = fallbackFaceFor(c, primary, bold, italic)) {
                g.face = f;
                g.glyph = glyphIndex(*f, c);
                g.synthBold = bold && !f->bold;
                g.synthItalic = italic && !f->italic;
            }
        }
        if (font.vertical && g.glyph != 0) {
            g.glyph = verticalGlyph(*g.face, c, g.glyph);
            g.turned = IsCharUprightInVertical(c) != FALSE;
        }
        g.advance = font.advancePx(glyphAdvance(*g.face, g.glyph), g.face->unitsPerEm);
        out.push_back(g);
    }
    return out;
}

} // namespace win::gdi

namespace win {

using namespace gdi;

// The full-width characters in the home system's sense: a double-byte
// character of code page 932, or for characters outside it the wide East
// Asian ranges.
BOOL IsCharUprightInVertical(UINT c) {
    if (c < 0x80 || c > 0x10FFFF) return FALSE;
    if (c < 0x10000) {
        char16_t w = static_cast<char16_t>(c);
        char bytes[4];
        BOOL usedDefault = FALSE;
        int n = WideCharToMultiByte(CP_932, 0, &w, 1, bytes, sizeof bytes, nullptr, &usedDefault);
        if (n > 0 && !usedDefault) return n == 2;
    }
    if (c >= 0xFF61 && c <= 0xFFDC) return FALSE;
    if (c >= 0xFFE8 && c <= 0xFFEE) return FALSE;
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) ||
           c >= 0x20000;
}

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
    return ExtTextOutA(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length) {
    if (length < 0 || (length > 0 && !text)) return FALSE;
    return ExtTextOutW(dc, x, y, 0, nullptr, text, static_cast<UINT>(length), nullptr);
}

UINT SetTextAlign(HDC dc, UINT align) {
    DcRecord *rec = findDc(dc);
    if (!rec) return static_cast<UINT>(GDI_ERROR);
    if (isMetafileDc(*rec)) emfrec::mode(*rec, emf::SETTEXTALIGN, align & TA_MASK);
    return std::exchange(rec->state.textAlign, align & TA_MASK);
}

UINT GetTextAlign(HDC dc) {
    DcRecord *rec = findDc(dc);
    return rec ? rec->state.textAlign : static_cast<UINT>(GDI_ERROR);
}

// Longer runs than this are refused, as no line of any page holds them.
constexpr UINT MAX_TEXT_UNITS = 1u << 20;

BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT *rect, LPCWSTR text, UINT count,
                 const INT *dx) {
    if (count > MAX_TEXT_UNITS || (count > 0 && !text)) return FALSE;
    if (DcRecord *m = metafileDc(dc))
        if (auto r =
                emfrec::recorded(*m, [&] { return emfrec::text(*m, x, y, options, rect, text, count, dx); }))
            return *r;
    TextCall call;
    call.x = x;
    call.y = y;
    call.options = options;
    call.rect = rect;
    std::vector<int> units;
    if (options & ETO_GLYPH_INDEX) {
        for (UINT i = 0; i < count; ++i) call.text += static_cast<char32_t>(text[i]);
        units.assign(count, 1);
    } else {
        call.text = codePointsCounted(text, count, &units);
    }
    call.advances = advancesOf(dx, units, (options & ETO_PDY) != 0);
    return drawText(dc, call);
}

BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const INT *dx) {
    if (count > MAX_TEXT_UNITS || (count > 0 && !text)) return FALSE;
    if (DcRecord *m = metafileDc(dc))
        if (auto r =
                emfrec::recorded(*m, [&] { return recordAnsiText(*m, x, y, options, rect, text, count, dx); }))
            return *r;
    TextCall call;
    call.x = x;
    call.y = y;
    call.options = options;
    call.rect = rect;
    std::vector<int> units; // bytes a character
    if (options & ETO_GLYPH_INDEX) {
        for (UINT i = 0; i < count; ++i)
            call.text += static_cast<char32_t>(static_cast<unsigned char>(text[i]));
        units.assign(count, 1);
    } else {
        for (UINT i = 0; i < count;) {
            const int k = IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < count ? 2 : 1;
            const std::u32string c = codePointsAnsi(text + i, k);
            call.text += c.empty() ? U'?' : c[0];
            units.push_back(k);
            i += static_cast<UINT>(k);
        }
    }
    call.advances = advancesOf(dx, units, (options & ETO_PDY) != 0);
    return drawText(dc, call);
}

} // namespace win
