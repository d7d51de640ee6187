// Metafiles of the corpus built here, record by record, in the ways office,
// drawing and statistics programs write them.
#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "../platform/emf_builder.h"
#include "emf_corpus_documents.h"

namespace emfcorpus {

namespace {

using emftest::EmfBuilder;
namespace emf = win::emf;

constexpr double PI = 3.14159265358979323846;
// Colours are COLORREF values, 0x00BBGGRR, with red in the lowest byte: ORANGE 0x0080FF is red
// 255, green 128, blue 0.
constexpr uint32_t BLACK = 0x000000, WHITE = 0xFFFFFF, RED = 0x0000FF, GREEN = 0x00A000, BLUE = 0xFF0000,
                   YELLOW = 0x00FFFF, GREY = 0x808080, ORANGE = 0x0080FF;
// The round cap and round join are both 0, so OR-ing them into a style changes no bits and just
// spells out the choice.
constexpr uint32_t PS_SOLID = 0, PS_NULL = 5, PS_GEOMETRIC = 0x10000, PS_ENDCAP_ROUND = 0,
                   PS_ENDCAP_FLAT = 0x200, PS_JOIN_ROUND = 0, PS_JOIN_MITER = 0x2000, PS_JOIN_BEVEL = 0x1000;

using Points = std::vector<std::pair<int32_t, int32_t>>;

// A metafile of width x height millimetres on a reference device of four
// pixels a millimetre, its bounds the whole frame.
EmfBuilder frame(int widthMm, int heightMm) {
    // The frame is given in 0.01 mm, hence the factor 100. The device has 1000 pixels over 250 mm,
    // which gives the four pixels a millimetre that the page functions count on for their
    // coordinates.
    EmfBuilder b(0, 0, widthMm * 100, heightMm * 100, 1000, 1000, 250, 250, 24);
    // Bounds include their last pixel, so a frame 80 mm wide, 320 pixels, ends at 319.
    b.bounds(0, 0, widthMm * 4 - 1, heightMm * 4 - 1);
    return b;
}

// Writes the payload shared by the poly records: 16 zero bytes in place of the bounds rectangle,
// the point count, then the points. The flag small must agree with the record type, since a 16-bit
// type is read with 4 bytes a point and a 32-bit type with 8. With small set, coordinates have to
// fit in int16_t.
void points(EmfBuilder &b, uint32_t type, const Points &pts, bool small) {
    std::vector<uint8_t> p(16, 0);
    EmfBuilder::appendWord(p, static_cast<uint32_t>(pts.size()));
    for (const auto &[x, y] : pts) {
        if (small) {
            for (int16_t v : {static_cast<int16_t>(x), static_cast<int16_t>(y)}) {
                p.push_back(static_cast<uint8_t>(v));
                // Little-endian, low byte first. Going through uint16_t makes the shift work on
                // the plain bit pattern: -900 is 0xFC7C and goes out as 7C FC.
                p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            }
        } else {
            EmfBuilder::appendWord(p, static_cast<uint32_t>(x));
            EmfBuilder::appendWord(p, static_cast<uint32_t>(y));
        }
    }
    b.raw(type, p);
}

// The layout is zero bounds, number of polygons, total points, the count of each polygon, then the
// points of them all in the same order. Two rectangles give 2, 8, 4, 4 and eight points, 64 bytes
// in all.
void polyPolygon16(EmfBuilder &b, const std::vector<Points> &polys) {
    std::vector<uint8_t> p(16, 0);
    size_t total = 0;
    for (const Points &q : polys) total += q.size();
    EmfBuilder::appendWord(p, static_cast<uint32_t>(polys.size()));
    EmfBuilder::appendWord(p, static_cast<uint32_t>(total));
    for (const Points &q : polys) EmfBuilder::appendWord(p, static_cast<uint32_t>(q.size()));
    for (const Points &q : polys)
        for (const auto &[x, y] : q)
            for (int16_t v : {static_cast<int16_t>(x), static_cast<int16_t>(y)}) {
                p.push_back(static_cast<uint8_t>(v));
                p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
            }
    b.raw(emf::POLYPOLYGON16, p);
}

// Yields 2 * tips corners, outer radius at even i and inner at odd. The quarter turn subtracted
// puts the first tip straight above the centre where y runs down: star(0, 0, 900, 380, 8) starts
// at (0, -900) and steps by 22.5 degrees. The first point is not repeated at the end, so a
// polyline needs it added.
Points star(int cx, int cy, int outer, int inner, int tips, double turn = 0) {
    Points out;
    for (int i = 0; i < 2 * tips; ++i) {
        const double a = turn + PI * i / tips - PI / 2;
        const int r = i % 2 ? inner : outer;
        out.emplace_back(static_cast<int32_t>(std::lround(cx + r * std::cos(a))),
                         static_cast<int32_t>(std::lround(cy + r * std::sin(a))));
    }
    return out;
}

// A bottom-up 24-bit DIB (header and bits) of a colour ramp with a dark
// diagonal.
std::vector<uint8_t> dib(int w, int h) {
    // Both sizes must be at least 2, because the ramps divide by w - 1 and h - 1.
    std::vector<uint8_t> v;
    for (uint32_t word :
         {40u, static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1u | (24u << 16), 0u, 0u, 0u, 0u, 0u, 0u})
        EmfBuilder::appendWord(v, word);
    // DIB rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and a stride of 16,
    // while 12 pixels fill their 36 exactly.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    for (int row = 0; row < h; ++row) {
        // A positive height in the header means the bottom row is stored first, so row 0 holds the
        // picture's last y.
        const int y = h - 1 - row;
        std::vector<uint8_t> line;
        for (int x = 0; x < w; ++x) {
            // Compares without dividing. For 12 x 8 the test is |8x - 12y| <= 12, so the top row
            // is dark at x = 0 and 1.
            const bool diagonal = std::abs(x * h - y * w) <= w;
            // Bytes go in blue, green, red order: blue is constant, green grows downwards and red
            // to the right.
            line.insert(line.end(), {static_cast<uint8_t>(diagonal ? 30 : 128),
                                     static_cast<uint8_t>(diagonal ? 30 : y * 255 / (h - 1)),
                                     static_cast<uint8_t>(diagonal ? 30 : x * 255 / (w - 1))});
        }
        line.resize(stride, 0);
        v.insert(v.end(), line.begin(), line.end());
    }
    return v;
}

// The 40 is the length of the header that dib() puts in front of the pixels; the two must change
// together.
void stretchDibits(EmfBuilder &b, int x, int y, int cx, int cy, int w, int h, uint32_t rop) {
    b.stretchDibits(x, y, cx, cy, dib(w, h), 40, w, h, rop);
}

// A star and rays through an anisotropic window of 2000 units about the
// origin, then again through a viewport scaled to a quarter.
std::vector<uint8_t> anisotropicStarburst() {
    EmfBuilder b = frame(80, 60);
    // The mapping mode has to come first, because GDI ignores window and viewport extents in the
    // fixed modes.
    b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC});
    b.rec(emf::SETWINDOWORGEX, {-1000, -1000}).rec(emf::SETWINDOWEXTEX, {2000, 2000});
    // 2000 units map to 320 x 240 pixels, 0.16 across and 0.12 down, so the star comes out wider
    // than high and the origin lands at (160, 120).
    b.rec(emf::SETVIEWPORTORGEX, {0, 0}).rec(emf::SETVIEWPORTEXTEX, {320, 240});
    b.solidBrush(1, RED).pen(2, PS_SOLID, 30, BLACK).select(1).select(2);
    points(b, emf::POLYGON16, star(0, 0, 900, 380, 8), true);
    b.solidBrush(3, YELLOW).select(3).rec(emf::ELLIPSE, {-250, -250, 250, 250});
    b.pen(4, PS_SOLID, 12, BLUE).select(4);
    // Sixteen rays 22.5 degrees apart, running from radius 300 to 600 and so starting clear of the
    // circle of radius 250.
    for (int i = 0; i < 16; ++i) {
        const double a = PI * i / 8;
        points(b, emf::POLYLINE16,
               {{static_cast<int32_t>(300 * std::cos(a)), static_cast<int32_t>(300 * std::sin(a))},
                {static_cast<int32_t>(600 * std::cos(a)), static_cast<int32_t>(600 * std::sin(a))}},
               true);
    }
    // The pairs are numerator and denominator for x, then y, so the extent becomes 80 x 60. With
    // the new origin the window's centre falls on (220 + 40, 150 + 30) = (260, 180). Pen 6 is
    // twice as wide as pen 2 in units, yet half as wide on the device.
    b.rec(emf::SCALEVIEWPORTEXTEX, {1, 4, 1, 4}).rec(emf::SETVIEWPORTORGEX, {220, 150});
    b.solidBrush(5, GREEN).pen(6, PS_SOLID, 60, BLACK).select(5).select(6);
    points(b, emf::POLYGON16, star(0, 0, 900, 380, 5), true);
    return b.finish();
}

// A page drawn through a world transform turned by 20 degrees, text and a
// picture on it, and a left-multiplied scale for a small copy.
std::vector<uint8_t> worldTransformPage() {
    EmfBuilder b = frame(100, 70);
    const double a = 20 * PI / 180, c = std::cos(a), s = std::sin(a);
    const double cx = 200, cy = 140;
    // Since x' = c*x - s*y + dx and y' = s*x + c*y + dy, these offsets keep the page centre (200,
    // 140) in place. With y downwards the turn looks clockwise.
    b.xform(static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s), static_cast<float>(c),
            static_cast<float>(cx - c * cx + s * cy), static_cast<float>(cy - s * cx - c * cy));
    b.pen(1, PS_SOLID, 4, BLUE).selectStock(5 /*NULL_BRUSH*/).select(1).rectangle(60, 50, 340, 230);
    b.solidBrush(2, ORANGE).select(2).rec(emf::ELLIPSE, {80, 70, 160, 150});
    stretchDibits(b, 200, 70, 120, 80, 12, 8, 0x00CC0020);
    b.font(3, -28, u"Liberation Sans").select(3).rec(emf::SETBKMODE, {1}).rec(emf::SETTEXTCOLOR, {BLACK});
    b.text(80, 170, u"Turned page", 0, {0, 0, 0, 0}, {}, 2);
    // The first LINETO has no MOVETOEX before it and ends at (0, 0), the initial current position.
    // The pair after it draws a diagonal of the rectangle.
    b.rec(emf::LINETO, {0, 0}).rec(emf::MOVETOEX, {60, 230}).rec(emf::LINETO, {340, 50});
    // Left-multiplying applies the new matrix before the one in force: points are scaled and
    // shifted first, then turned. Corner (340, 230) becomes (156, 112) and goes through the 20
    // degree turn from there.
    b.xform(0.4f, 0, 0, 0.4f, 20, 20, emf::MWT_LEFTMULTIPLY);
    b.solidBrush(4, GREEN).select(4).rectangle(60, 50, 340, 230);
    b.text(80, 170, u"Small", 0, {0, 0, 0, 0}, {}, 2);
    return b.finish();
}

// A bar chart in 0.01 mm with y upwards: bars, axes, a title centred on
// its baseline, category labels turned by 45 degrees, a y label upright
// along the axis, and values spaced by their advances.
std::vector<uint8_t> himetricChart() {
    EmfBuilder b = frame(120, 80);
    // MM_HIMETRIC has y upwards from the viewport origin, so the origin is moved to the bottom
    // edge, 80 mm * 4 = 320 pixels down. Without this, positive y would lie above the page.
    b.rec(emf::SETMAPMODE, {emf::MM_HIMETRIC}).rec(emf::SETVIEWPORTORGEX, {0, 320});
    b.pen(1, PS_SOLID, 30, BLACK).select(1);
    const int heights[5] = {2500, 4200, 3100, 5600, 1800};
    b.solidBrush(2, 0xCC8844).select(2);
    // Bars are 1200 wide at a pitch of 1800, their tops the larger y. Bar 3 covers x 7600 to 8800
    // and y 1500 to 7100.
    for (int i = 0; i < 5; ++i) b.rectangle(2200 + i * 1800, 1500 + heights[i], 3400 + i * 1800, 1500);
    b.rec(emf::MOVETOEX, {2000, 7200}).rec(emf::LINETO, {2000, 1500}).rec(emf::LINETO, {11500, 1500});
    b.rec(emf::SETBKMODE, {1}).rec(emf::SETTEXTCOLOR, {BLACK});
    b.font(3, -500, u"Liberation Sans", 0, 700).select(3);
    b.rec(emf::SETTEXTALIGN, {24 | 6}); // baseline, centre
    b.text(6500, 7400, u"Sales by region");
    // Escapement is in tenths of a degree. The anchor is the label's top right corner, under the
    // middle of its bar, so the turned text hangs down to the left of it.
    b.font(4, -300, u"Liberation Sans", 450).select(4).rec(emf::SETTEXTALIGN, {0 | 2}); // top, right
    const char16_t *labels[5] = {u"North", u"South", u"East", u"West", u"Central"};
    for (int i = 0; i < 5; ++i) b.text(2800 + i * 1800, 1300, labels[i]);
    b.font(5, -300, u"Liberation Serif", 900).select(5).rec(emf::SETTEXTALIGN, {8 | 6}); // bottom, centre
    b.text(1500, 4500, u"Units sold");
    b.font(6, -280, u"Liberation Sans").select(6).rec(emf::SETTEXTALIGN, {24});
    // The texts run from "120" to "124" and don't follow the bar heights. Three advances of 220
    // make 660 units, which fits above a bar of 1200.
    for (int i = 0; i < 5; ++i)
        b.text(2400 + i * 1800, 1600 + heights[i], std::u16string(u"12" + std::u16string(1, u'0' + i)), 0,
               {0, 0, 0, 0}, {220, 220, 220});
    return b.finish();
}

// Circles, pies, chords and arcs through a window centred in the viewport,
// both arc directions.
std::vector<uint8_t> arcs() {
    EmfBuilder b = frame(100, 50);
    // Both axes map at 0.2 pixels a unit, so circles stay round, and the origin is the middle of
    // the 400 x 200 frame.
    b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWEXTEX, {2000, 1000});
    b.rec(emf::SETVIEWPORTEXTEX, {400, 200}).rec(emf::SETVIEWPORTORGEX, {200, 100});
    b.pen(1, PS_SOLID, 12, BLACK).selectStock(5).select(1).rec(emf::ELLIPSE, {-450, -450, 450, 450});
    // The last four numbers are points whose directions from the centre set the start and end. The
    // default direction is counter-clockwise, so the sweep is a quarter turn from just above the
    // right to just left of the top.
    b.solidBrush(2, RED).select(2).rec(emf::PIE, {-400, -400, 400, 400, 400, -100, -100, -400});
    // Clockwise, the chord runs from lower left over the top to lower right and takes the larger
    // segment; the other direction would leave the small one at the bottom.
    b.rec(emf::SETARCDIRECTION, {2});
    b.solidBrush(3, BLUE).select(3).rec(emf::CHORD, {-300, -300, 300, 300, -300, 100, 300, 100});
    b.rec(emf::SETARCDIRECTION, {1}).pen(4, PS_SOLID, 25, GREEN).select(4);
    // Counter-clockwise again: top to bottom gives a left half ellipse here, and bottom to top
    // gives a right half below.
    b.rec(emf::ARC, {-900, -450, -500, 450, -700, -450, -700, 450});
    b.rec(emf::ARC, {500, -450, 900, 450, 700, 450, 700, -450});
    return b.finish();
}

// Paths outlined by wide geometric pens: a lightning bolt filled and
// outlined with mitred joins, a star outlined with round joins, a zigzag
// with flat caps and bevelled joins; a polygon with a hole.
std::vector<uint8_t> widePens() {
    EmfBuilder b = frame(120, 80);
    b.rec(emf::SETMAPMODE, {emf::MM_ANISOTROPIC}).rec(emf::SETWINDOWEXTEX, {12000, 8000});
    b.rec(emf::SETVIEWPORTEXTEX, {480, 320});
    b.extPen(1, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 120, BLACK)
        .solidBrush(2, YELLOW)
        .select(1)
        .select(2);
    b.rec(emf::SETMITERLIMIT, {EmfBuilder::floatBits(10)});
    // Between BEGINPATH and ENDPATH the polygon is collected, not drawn. The pen and brush
    // selected when the path is stroked and filled are the ones used.
    b.rec(emf::BEGINPATH, {});
    points(b, emf::POLYGON16,
           {{1800, 400}, {600, 2800}, {1600, 3000}, {900, 5200}, {3100, 2300}, {2000, 2100}, {2900, 400}},
           true);
    b.rec(emf::ENDPATH, {}).rec(emf::STROKEANDFILLPATH, {0, 0, 0, 0});
    b.extPen(3, PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 160, RED).select(3);
    b.rec(emf::BEGINPATH, {});
    Points s = star(6000, 2600, 2000, 800, 5);
    // A polyline doesn't close itself, so the first corner is repeated. CLOSEFIGURE, which must
    // come before ENDPATH, then turns the meeting ends into a join instead of two caps.
    s.push_back(s.front());
    points(b, emf::POLYLINE16, s, true);
    b.rec(emf::CLOSEFIGURE, {}).rec(emf::ENDPATH, {}).rec(emf::STROKEPATH, {0, 0, 0, 0});
    b.extPen(4, PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_BEVEL, 200, BLUE).select(4);
    points(b, emf::POLYLINE16, {{9000, 600}, {10000, 2200}, {11000, 600}, {11500, 2800}}, true);
    b.selectStock(8 /*NULL_PEN*/).solidBrush(5, GREEN).select(5);
    // Both rings run the same way round, so the hole depends on the default alternate fill mode;
    // winding mode would fill it.
    polyPolygon16(b, {{{4000, 5600}, {7000, 5600}, {7000, 7800}, {4000, 7800}},
                      {{4800, 6200}, {6200, 6200}, {6200, 7200}, {4800, 7200}}});
    b.extPen(6, PS_GEOMETRIC | PS_ENDCAP_ROUND | PS_JOIN_ROUND, 60, BLACK).select(6);
    points(b, emf::POLYBEZIER16, {{7800, 7600}, {8500, 4500}, {10500, 8500}, {11600, 5200}}, true);
    return b.finish();
}

// Fills cut by a clip rectangle, a path and a region, with a saved state.
std::vector<uint8_t> clipping() {
    EmfBuilder b = frame(100, 80);
    b.selectStock(8).rec(emf::INTERSECTCLIPRECT, {20, 20, 380, 300});
    b.solidBrush(1, BLUE).select(1).rectangle(0, 0, 400, 320);
    // Saves the clip rectangle, so that the ellipse ANDed into it below can be dropped again by
    // RESTOREDC with -1, the latest saved state.
    b.rec(emf::SAVEDC, {});
    b.rec(emf::BEGINPATH, {}).rec(emf::ELLIPSE, {40, 40, 360, 280}).rec(emf::ENDPATH, {});
    b.rec(emf::SELECTCLIPPATH, {emf::RGN_AND});
    b.solidBrush(2, RED).select(2).rectangle(0, 130, 400, 190);
    b.rec(emf::RESTOREDC, {-1});
    // ANDed with the restored rectangle, the two boxes shrink to (300, 200)-(380, 300) and (20,
    // 250)-(120, 300), and the green fill shows just there.
    b.clipRegion({{{300, 200, 390, 310}}, {{10, 250, 120, 310}}}, emf::RGN_AND);
    b.solidBrush(3, GREEN).select(3).rectangle(0, 0, 400, 320);
    // An empty region with RGN_COPY removes the clipping; otherwise the outline below would be cut
    // to the two boxes.
    b.rec(emf::EXTSELECTCLIPRGN, {0, emf::RGN_COPY});
    b.pen(4, PS_SOLID, 3, BLACK).select(4).selectStock(5).rectangle(20, 20, 380, 300);
    return b.finish();
}

// Bitmaps stretched, shrunk and mirrored.
std::vector<uint8_t> bitmaps() {
    EmfBuilder b = frame(100, 80);
    stretchDibits(b, 10, 10, 180, 120, 12, 8, 0x00CC0020);
    stretchDibits(b, 220, 20, 60, 40, 12, 8, 0x00CC0020);
    // A negative width mirrors the picture, which covers x from 390 leftwards to 300.
    stretchDibits(b, 390, 90, -90, 60, 12, 8, 0x00CC0020);
    stretchDibits(b, 20, 170, 360, 140, 24, 10, 0x00CC0020);
    return b.finish();
}

// Text at marked points in every alignment, text that moves the current
// position, spaced text, text on an opaque box, turned text and Japanese.
std::vector<uint8_t> alignedText() {
    EmfBuilder b = frame(100, 80);
    b.pen(1, PS_SOLID, 1, GREY).select(1);
    const int xs[3] = {60, 200, 340};
    const int ys[3] = {40, 90, 140};
    const uint32_t horizontal[3] = {0, 6, 2}; // left, centre, right
    const uint32_t vertical[3] = {0, 24, 8};  // top, baseline, bottom
    b.font(2, -24, u"Liberation Sans").select(2).rec(emf::SETBKMODE, {1});
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int x = xs[i], y = ys[j];
            // LINETO leaves out its end pixel, so -6 to +7 draws a cross reaching 6 pixels to
            // either side of the point.
            b.rec(emf::MOVETOEX, {x - 6, y}).rec(emf::LINETO, {x + 7, y});
            b.rec(emf::MOVETOEX, {x, y - 6}).rec(emf::LINETO, {x, y + 7});
            b.rec(emf::SETTEXTALIGN, {horizontal[i] | vertical[j]});
            b.text(x, y, u"Ag");
        }
    // With the update flag, text starts at the current position and moves it on, so the (0, 0)
    // passed below is ignored and the three words run on from (20, 190).
    b.rec(emf::SETTEXTALIGN, {1 | 24}).rec(emf::MOVETOEX, {20, 190}); // update CP, baseline
    b.text(0, 0, u"One ");
    b.text(0, 0, u"two ");
    b.text(0, 0, u"three");
    b.rec(emf::SETTEXTALIGN, {24});
    // One advance for each of the 11 characters, 20 for a letter and 6 for a space. The list must
    // stay as long as the text.
    b.text(20, 220, u"S p a c e d", 0, {0, 0, 0, 0}, {20, 6, 20, 6, 20, 6, 20, 6, 20, 6, 20});
    b.rec(emf::SETBKCOLOR, {YELLOW});
    // The option fills the given box with the background colour even though the background mode is
    // transparent.
    b.text(220, 220, u"Opaque", 2 /*ETO_OPAQUE*/, {210, 196, 380, 230});
    b.font(3, -22, u"Liberation Serif", 300).select(3).rec(emf::SETTEXTALIGN, {24 | 6});
    b.text(120, 290, u"Thirty degrees");
    b.font(4, -26, u"IPAGothic", 0, 400, 0, 0, 0, 128).select(4).rec(emf::SETTEXTALIGN, {0});
    b.text(240, 260, u"日本語テキスト");
    return b.finish();
}

} // namespace

// The metafiles are built anew on each call, and the names identify them to the caller.
std::vector<std::pair<std::string, std::vector<uint8_t>>> builtMetafiles() {
    return {
        {"built-anisotropic-starburst", anisotropicStarburst()},
        {"built-world-transform-page", worldTransformPage()},
        {"built-himetric-chart", himetricChart()},
        {"built-arcs", arcs()},
        {"built-wide-pens", widePens()},
        {"built-clipping", clipping()},
        {"built-bitmaps", bitmaps()},
        {"built-aligned-text", alignedText()},
    };
}

} // namespace emfcorpus
