// The metafile recorder: every kind of GDI call the engine makes, drawn once
// straight onto a bitmap and once into a metafile DC that is then played onto
// a bitmap of the same size; the two pictures must agree pixel for pixel
// (nearly: curves through the player's own figures may move by one pixel).
// emf2svg-conv, a reader nobody here wrote, must read every one of these
// metafiles. Then the header, the object table over reused handles, the
// metafile file made afresh, and the DC's answers.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/emf_format.h"
#include "platform/little_endian.h"
#include "platform/win.h"
#include "support/memory_surface.h"
#include "support/shell_command.h"

using namespace win;

namespace {

constexpr COLORREF WHITE = RGB(255, 255, 255);
constexpr COLORREF BLACK = RGB(0, 0, 0);
constexpr COLORREF RED = RGB(255, 0, 0);
constexpr COLORREF GREEN = RGB(0, 160, 0);
// Colours are compared as whole COLORREF values throughout, so a test that draws with one of these
// expects exactly the same value back from GetPixel.
constexpr COLORREF BLUE = RGB(0, 0, 255);

// A 96-dpi picture 480 x 384 pixels is 127 x 101.6 mm: the frame maps onto
// the same pixels when played into a rectangle of that size.
constexpr int W = 480, H = 384;
// CreateEnhMetaFile takes its frame in hundredths of a millimetre: 480 / 96 * 25.4 = 127.00 mm
// gives 12700, and 384 / 96 * 25.4 = 101.60 mm gives 10160. W, H and FRAME have to change
// together, or playback is scaled and the pixel comparison loses its meaning.
constexpr RECT FRAME{0, 0, 12700, 10160};

// A scratch folder for the test's files, removed when it ends.
struct Scratch {
    // Empty when the folder could not be made; the destructor then removes nothing.
    std::string dir;
    Scratch() {
        std::string t = testing::TempDir();
        if (!t.empty() && t.back() != '/') t += '/';
        dir = t + "emfrecXXXXXX";
        // mkdtemp writes the chosen letters over the six X's in place, which is why it gets the
        // string's own buffer.
        if (!mkdtemp(dir.data())) dir.clear();
    }
    ~Scratch() {
        // The error_code overload reports a failed removal here instead of throwing out of a
        // destructor.
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
};

// A file that cannot be opened comes back as an empty vector, the same as an empty file, so
// callers check the size or the contents rather than an error.
std::vector<uint8_t> readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The pixels of a surface, top row first.
std::vector<COLORREF> pixelsOf(const MemorySurface &s) {
    std::vector<COLORREF> out;
    for (int y = 0; y < s.h; ++y)
        for (int x = 0; x < s.w; ++x) out.push_back(GetPixel(s.dc, x, y));
    return out;
}

// A 24-bit bottom-up DIB of w x h pixels, colour(x, y) with y counted from the top.
std::vector<uint8_t> dib24(int w, int h, const std::function<COLORREF(int, int)> &colour) {
    // DIB rows are padded to a multiple of four bytes: 30 pixels take 90 bytes, and (90 + 3) / 4 *
    // 4 = 92.
    const int stride = (w * 3 + 3) / 4 * 4;
    std::vector<uint8_t> d(sizeof(BITMAPINFOHEADER) + static_cast<size_t>(stride) * h, 0);
    auto *hd = reinterpret_cast<BITMAPINFOHEADER *>(d.data());
    *hd = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, static_cast<DWORD>(stride * h), 0, 0, 0, 0};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height means the bottom row is stored first, so row y goes to place h - 1
            // - y: with h = 20, the top row is stored as row 19.
            uint8_t *p = d.data() + sizeof(BITMAPINFOHEADER) + static_cast<size_t>(h - 1 - y) * stride + x * 3;
            const COLORREF c = colour(x, y);
            // DIB pixels are stored blue, green, red, the reverse of the order in which RGB()
            // takes them.
            p[0] = GetBValue(c);
            p[1] = GetGValue(c);
            p[2] = GetRValue(c);
        }
    return d;
}

// An 8-bit DIB with a four-colour table, top-down.
std::vector<uint8_t> dib8(int w, int h) {
    const int stride = (w + 3) / 4 * 4;
    // 40 bytes of header and four table entries of 4 bytes put the first pixel at offset 56, the
    // offset the callers add for the bits. The negative height below makes row 0 the top one, so
    // no row is flipped here.
    std::vector<uint8_t> d(sizeof(BITMAPINFOHEADER) + 4 * 4 + static_cast<size_t>(stride) * h, 0);
    auto *hd = reinterpret_cast<BITMAPINFOHEADER *>(d.data());
    *hd = BITMAPINFOHEADER{40, w, -h, 1, 8, BI_RGB, static_cast<DWORD>(stride * h), 0, 0, 4, 0};
    // RGBQUAD lists blue first: index 0 is red, 1 green, 2 blue and 3 black.
    const RGBQUAD table[4] = {{0, 0, 255, 0}, {0, 200, 0, 0}, {255, 0, 0, 0}, {0, 0, 0, 0}};
    std::memcpy(d.data() + 40, table, sizeof table);
    // Blocks of 4 x 4 pixels step through the table along the diagonals: x = 9, y = 6 gives (2 +
    // 1) % 4 = 3, black. A flip or a wrong offset therefore changes the picture.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d[56 + static_cast<size_t>(y) * stride + x] = static_cast<uint8_t>((x / 4 + y / 4) % 4);
    return d;
}

// Everything a case may draw from: a colour source, a monochrome mask and a
// monochrome picture, made afresh for each drawing.
struct Sources {
    MemorySurface colour{40, 30, true};
    MemorySurface mono{40, 30, false};
    Sources() {
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x) {
                // The largest values are 39 * 6 = 234 and 29 * 8 = 232, so nothing wraps and no
                // two pixels share a colour; a blit shifted by one pixel shows up.
                SetPixel(colour.dc, x, y, RGB(x * 6, y * 8, 128));
                // A chessboard of 5 x 5 squares, black in the top left corner.
                SetPixel(mono.dc, x, y, ((x / 5 + y / 5) % 2) ? WHITE : BLACK);
            }
    }
};

// One drawing, run several times on different DCs. It has to draw the same thing each time, so it
// may depend on nothing but the DC and the Sources it is given.
struct Case {
    const char *what;
    std::function<void(HDC, Sources &)> draw;
    // The default demands an exact match. 0.01 of the 480 x 384 = 184320 pixels lets 1843 differ,
    // 0.004 lets 737.
    double allowed = 0; // share of pixels that may differ
};

HPEN pen(int style, int width, COLORREF c) { return CreatePen(style, width, c); }

// Takes over the pen and the brush: they are selected, used by draw, selected out again and
// deleted, so the caller must not use them afterwards. Either may be null, which leaves the DC's
// own object in place. Stock objects may be passed too, as GDI allows DeleteObject on them without
// harm.
void withObjects(HDC dc, HGDIOBJ p, HGDIOBJ b, const std::function<void()> &draw) {
    HGDIOBJ op = p ? SelectObject(dc, p) : nullptr;
    HGDIOBJ ob = b ? SelectObject(dc, b) : nullptr;
    draw();
    // The old objects go back before the deletes below, because GDI does not delete a pen or brush
    // that is still selected into a DC.
    if (op) SelectObject(dc, op);
    if (ob) SelectObject(dc, ob);
    if (p) DeleteObject(p);
    if (b) DeleteObject(b);
}

// The escapement is in tenths of a degree, so 450 is 45 degrees, and it is passed as the
// orientation as well. The Shift-JIS character set is what makes TextOutA read its bytes as code
// page 932.
HFONT font(const char *face, int height, int escapement = 0, int weight = 400) {
    return CreateFontA(height, 0, escapement, escapement, weight, 0, 0, 0, SHIFTJIS_CHARSET, 0, 0, 0, 0, face);
}

// Built once and shared by the two playback tests, so a case added here is checked directly,
// through emf2svg-conv and through a metafile within a metafile. The second of those tests adds
// its own slack to the allowed share.
const std::vector<Case> &cases() {
    static const std::vector<Case> all = {
        {"lines in pen styles and widths",
         [](HDC dc, Sources &) {
             int y = 20;
             // y is captured by reference and moved on by 40 inside the callback, which
             // withObjects runs at once. The five lines start at 20, 60, 100, 140 and 180, and the
             // last ends at 210, above the zigzag.
             for (int style : {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT})
                 withObjects(dc, pen(style, 1, BLUE), nullptr, [&] {
                     MoveToEx(dc, 20, y, nullptr);
                     LineTo(dc, 400, y + 30);
                     y += 40;
                 });
             // Flat ends and mitred joins show at this width, so a pen whose cap or join style got
             // lost would change the picture.
             LOGBRUSH lb{BS_SOLID, RED, 0};
             withObjects(dc, ExtCreatePen(PS_GEOMETRIC | PS_ENDCAP_FLAT | PS_JOIN_MITER, 9, &lb, 0, nullptr),
                         nullptr, [&] {
                             const POINT zig[] = {{40, 260}, {120, 330}, {200, 260}, {280, 330}};
                             Polyline(dc, zig, 4);
                         });
         }},
        {"rectangles, ellipses and rounded rectangles in solid and null brushes",
         [](HDC dc, Sources &) {
             withObjects(dc, pen(PS_SOLID, 3, BLUE), CreateSolidBrush(RED), [&] {
                 Rectangle(dc, 20, 20, 180, 120);
                 Ellipse(dc, 200, 20, 400, 160);
                 RoundRect(dc, 20, 180, 220, 340, 60, 40);
             });
             withObjects(dc, GetStockObject(NULL_PEN), CreateSolidBrush(GREEN),
                         [&] { Rectangle(dc, 260, 200, 420, 330); });
             // The ellipse lies inside the green rectangle just drawn, so a null brush recorded as
             // a filled one would cover the green.
             withObjects(dc, pen(PS_SOLID, 1, BLACK), GetStockObject(NULL_BRUSH),
                         [&] { Ellipse(dc, 300, 220, 380, 300); });
             // Corners given the other way round.
             withObjects(dc, pen(PS_SOLID, 2, RED), CreateSolidBrush(BLUE), [&] {
                 Rectangle(dc, 240, 370, 200, 340);
                 Ellipse(dc, 460, 380, 420, 340);
                 Pie(dc, 190, 380, 140, 345, 190, 362, 165, 345);
             });
         }},
        {"hatched brushes, transparent and opaque",
         [](HDC dc, Sources &) {
             int x = 10;
             // The loop relies on the hatch styles being consecutive numbers. Six boxes 70 wide at
             // steps of 78 run from 10 to 470 and stay inside the picture.
             for (int hatch = HS_HORIZONTAL; hatch <= HS_DIAGCROSS; ++hatch) {
                 // Odd styles fill the gaps between the hatch lines with the yellow background
                 // colour, even ones leave the white page showing.
                 SetBkMode(dc, hatch % 2 ? OPAQUE : TRANSPARENT);
                 SetBkColor(dc, RGB(255, 255, 0));
                 withObjects(dc, pen(PS_SOLID, 1, BLACK), CreateHatchBrush(hatch, BLUE),
                             [&] { Rectangle(dc, x, 30, x + 70, 200); });
                 x += 78;
             }
         }},
        {"pattern brushes: monochrome in the DC's colours and a DIB pattern",
         [](HDC dc, Sources &) {
             // Rows of a CreateBitmap picture are aligned to 16 bits. On a little-endian machine
             // the low byte comes first and holds the eight pixels, the high byte is padding; the
             // result is a chessboard of 4 x 4 squares.
             const WORD rows[8] = {0x0F, 0x0F, 0x0F, 0x0F, 0xF0, 0xF0, 0xF0, 0xF0};
             HBITMAP bits = CreateBitmap(8, 8, 1, 1, rows);
             // A monochrome pattern has no colours of its own: its 0 bits take the DC's text
             // colour and its 1 bits the background colour, so the first four pixels of the top
             // row are red. Both colours have to reach the metafile for the playback to match.
             SetTextColor(dc, RED);
             SetBkColor(dc, RGB(200, 200, 255));
             withObjects(dc, GetStockObject(NULL_PEN), CreatePatternBrush(bits),
                         [&] { Rectangle(dc, 20, 20, 220, 180); });
             DeleteObject(bits);
             const std::vector<uint8_t> pattern =
                 dib24(8, 8, [](int x, int y) { return (x + y) % 4 < 2 ? GREEN : RGB(255, 128, 0); });
             withObjects(dc, pen(PS_SOLID, 2, BLACK), CreateDIBPatternBrushPt(pattern.data(), DIB_RGB_COLORS),
                         [&] { Ellipse(dc, 240, 20, 460, 200); });
             // Moves the start of the tiling by (3, 5). With an 8 x 8 pattern this shifts the
             // stripes, so a lost brush origin is visible in the rectangle below.
             SetBrushOrgEx(dc, 3, 5, nullptr);
             withObjects(dc, GetStockObject(NULL_PEN), CreateDIBPatternBrushPt(pattern.data(), DIB_RGB_COLORS),
                         [&] { Rectangle(dc, 20, 220, 460, 360); });
         }},
        {"arcs, pies and chords in both arc directions",
         [](HDC dc, Sources &) {
             // The same start and end points give complementary shapes in the two directions: from
             // the right-hand point to the top, the pie is a quarter counterclockwise (upper row)
             // and three quarters clockwise (lower row).
             for (int dir : {AD_COUNTERCLOCKWISE, AD_CLOCKWISE}) {
                 SetArcDirection(dc, dir);
                 const int y = dir == AD_CLOCKWISE ? 190 : 10;
                 withObjects(dc, pen(PS_SOLID, 2, BLUE), CreateSolidBrush(GREEN), [&] {
                     Arc(dc, 10, y, 150, y + 150, 150, y + 75, 80, y);
                     Pie(dc, 160, y, 310, y + 150, 310, y + 75, 235, y);
                     Chord(dc, 320, y, 470, y + 150, 470, y + 20, 320, y + 130);
                 });
             }
         },
         0.01},
        {"polygons in both fill modes, polylines and Bezier curves",
         [](HDC dc, Sources &) {
             // The five points are joined in an order that makes the edges cross. ALTERNATE leaves
             // the pentagon in the middle empty, while WINDING, used for the copy 200 pixels to
             // the right, fills it, so a lost fill mode shows.
             const POINT star[] = {{100, 20}, {160, 180}, {20, 80}, {180, 80}, {40, 180}};
             withObjects(dc, pen(PS_SOLID, 1, BLACK), CreateSolidBrush(RED), [&] {
                 SetPolyFillMode(dc, ALTERNATE);
                 Polygon(dc, star, 5);
                 POINT moved[5];
                 for (int i = 0; i < 5; ++i) moved[i] = POINT{star[i].x + 200, star[i].y};
                 SetPolyFillMode(dc, WINDING);
                 Polygon(dc, moved, 5);
             });
             withObjects(dc, pen(PS_SOLID, 2, BLUE), nullptr, [&] {
                 // PolyBezier wants one starting point and three more for each curve: seven points
                 // make two curves that meet at (300, 250).
                 const POINT curve[] = {{20, 250},  {100, 180}, {200, 360}, {300, 250},
                                        {340, 210}, {400, 300}, {460, 250}};
                 PolyBezier(dc, curve, 7);
                 // PolyBezierTo starts at the current position and leaves it at its last point,
                 // (380, 330), where the LineTo below goes on. The case thus checks that the
                 // position carries over from call to call.
                 MoveToEx(dc, 20, 360, nullptr);
                 const POINT to[] = {{120, 300}, {240, 380}, {380, 330}};
                 PolyBezierTo(dc, to, 3);
                 LineTo(dc, 460, 370);
             });
         },
         0.01},
        {"paths stroked and filled, and a path as the clip",
         [](HDC dc, Sources &) {
             withObjects(dc, pen(PS_SOLID, 3, BLUE), CreateSolidBrush(RGB(255, 200, 0)), [&] {
                 // Between BeginPath and EndPath the calls add to the path instead of drawing. The
                 // path holds two figures, the closed curve and the rectangle, and
                 // StrokeAndFillPath uses it up, so the clip path further down starts from
                 // nothing.
                 BeginPath(dc);
                 MoveToEx(dc, 40, 40, nullptr);
                 LineTo(dc, 220, 60);
                 const POINT c[] = {{260, 120}, {160, 200}, {60, 160}};
                 PolyBezierTo(dc, c, 3);
                 // Joins (60, 160) back to (40, 40), so the corner is a join rather than two line
                 // ends.
                 CloseFigure(dc);
                 Rectangle(dc, 280, 40, 440, 180);
                 EndPath(dc);
                 StrokeAndFillPath(dc);
                 BeginPath(dc);
                 Ellipse(dc, 40, 220, 440, 370);
                 EndPath(dc);
                 // The clip becomes the ellipse's inside. The rectangle after it ends at x = 240,
                 // the middle of the ellipse, so what shows is its left half.
                 SelectClipPath(dc, RGN_COPY);
                 Rectangle(dc, 0, 200, 240, 384);
                 // A null region takes the clip away altogether.
                 SelectClipRgn(dc, nullptr);
             });
         },
         0.01},
        {"clip regions: selected, intersected, excluded and moved",
         [](HDC dc, Sources &) {
             HRGN r = CreateRectRgn(40, 40, 300, 300);
             SelectClipRgn(dc, r);
             // SelectClipRgn works with a copy of the region, so the handle can go at once.
             DeleteObject(r);
             // After this call and the next the clip is x 40 to 260, y 40 to 300, with the square
             // from 100 to 200 cut out.
             ExcludeClipRect(dc, 100, 100, 200, 200);
             IntersectClipRect(dc, 0, 0, 260, 400);
             withObjects(dc, GetStockObject(NULL_PEN), CreateSolidBrush(RED),
                         [&] { Rectangle(dc, 0, 0, W, H); });
             // The whole clip moves, the hole included: it now covers x 220 to 440, y 100 to 360,
             // with the hole at x 280 to 380, y 160 to 260.
             OffsetClipRgn(dc, 180, 60);
             withObjects(dc, GetStockObject(NULL_PEN), CreateSolidBrush(BLUE),
                         [&] { Ellipse(dc, 150, 60, 480, 384); });
             SelectClipRgn(dc, nullptr);
             // The line at y = 380 lies below the moved clip, so it appears only if the clip was
             // really removed.
             withObjects(dc, pen(PS_SOLID, 1, BLACK), nullptr, [&] {
                 MoveToEx(dc, 0, 380, nullptr);
                 LineTo(dc, W, 380);
             });
         }},
        {"DIBs stretched: 24-bit, 8-bit top-down, shrunk and enlarged",
         [](HDC dc, Sources &) {
             const std::vector<uint8_t> a = dib24(30, 20, [](int x, int y) { return RGB(x * 8, y * 12, 200); });
             const auto *ai = reinterpret_cast<const BITMAPINFO *>(a.data());
             // The same picture is drawn at its own size, enlarged five times each way, and then
             // as a 15 x 10 part of it enlarged six times.
             StretchDIBits(dc, 10, 10, 30, 20, 0, 0, 30, 20, a.data() + 40, ai, DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(dc, 60, 10, 150, 100, 0, 0, 30, 20, a.data() + 40, ai, DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(dc, 230, 10, 90, 60, 5, 4, 15, 10, a.data() + 40, ai, DIB_RGB_COLORS, SRCCOPY);
             const std::vector<uint8_t> b = dib8(32, 32);
             const auto *bi = reinterpret_cast<const BITMAPINFO *>(b.data());
             StretchDIBits(dc, 20, 140, 128, 128, 0, 0, 32, 32, b.data() + 56, bi, DIB_RGB_COLORS, SRCCOPY);
             // The mode matters for the shrinking from 32 x 32 to 16 x 16 that follows; it is
             // changed again before the mirrored pictures.
             SetStretchBltMode(dc, HALFTONE);
             StretchDIBits(dc, 200, 140, 16, 16, 0, 0, 32, 32, b.data() + 56, bi, DIB_RGB_COLORS, SRCCOPY);
             SetStretchBltMode(dc, COLORONCOLOR);
             // Upside down, and part of the picture upside down.
             StretchDIBits(dc, 250, 300, 90, -60, 0, 0, 30, 20, a.data() + 40, ai, DIB_RGB_COLORS, SRCCOPY);
             // With a negative height the picture extends upwards from the given y, so 300 and -60
             // cover the rows from about 240 to 300.
             StretchDIBits(dc, 360, 300, 90, -60, 5, 4, 15, 10, a.data() + 40, ai, DIB_RGB_COLORS, SRCCOPY);
             StretchDIBits(dc, 250, 380, 64, -64, 8, 0, 16, 24, b.data() + 56, bi, DIB_RGB_COLORS, SRCCOPY);
         }},
        {"blits from memory DCs: colour and monochrome sources, stretched, and a pattern blit",
         [](HDC dc, Sources &s) {
             BitBlt(dc, 10, 10, 40, 30, s.colour.dc, 0, 0, SRCCOPY);
             StretchBlt(dc, 70, 10, 160, 120, s.colour.dc, 0, 0, 40, 30, SRCCOPY);
             // A monochrome source takes its colours from the destination DC: black pixels become
             // the text colour, white ones the background colour. They must be set before the blit
             // from the monochrome surface.
             SetTextColor(dc, RED);
             SetBkColor(dc, RGB(220, 220, 255));
             BitBlt(dc, 250, 10, 40, 30, s.mono.dc, 0, 0, SRCCOPY);
             // A source rectangle reaching outside the source is cut to it.
             BitBlt(dc, 300, 10, 60, 50, s.colour.dc, 10, 10, SRCCOPY);
             withObjects(dc, nullptr, CreateHatchBrush(HS_CROSS, GREEN),
                         [&] { PatBlt(dc, 20, 200, 200, 120, PATCOPY); });
             // BLACKNESS reads neither a source nor a brush, so the source DC may be null.
             BitBlt(dc, 260, 200, 100, 100, nullptr, 0, 0, BLACKNESS);
         }},
        {"parallelogram blits with and without a mask",
         [](HDC dc, Sources &s) {
             // The points are where the source's upper left, upper right and lower left corners
             // go. The fourth corner follows from them: (180 + 40 - 100, 100 + 120 - 40) = (120,
             // 180).
             const POINT turned[3] = {{100, 40}, {180, 100}, {40, 120}};
             PlgBlt(dc, turned, s.colour.dc, 0, 0, 40, 30, nullptr, 0, 0);
             // PlgBlt takes the mask as a bitmap handle, while the chessboard is held by a
             // surface's DC, so it is copied into a bitmap of its own. Compatibility with the
             // monochrome DC is what makes that bitmap monochrome.
             HBITMAP mask = CreateCompatibleBitmap(s.mono.dc, 40, 30);
             HDC m = CreateCompatibleDC(nullptr);
             HGDIOBJ old = SelectObject(m, mask);
             BitBlt(m, 0, 0, 40, 30, s.mono.dc, 0, 0, SRCCOPY);
             // The mask leaves its DC before PlgBlt is handed the bitmap.
             SelectObject(m, old);
             DeleteDC(m);
             // An upright target four times the source's size, 160 x 120. Where the mask is 1
             // (white) the source is copied, where it is 0 the page stays as it was.
             const POINT straight[3] = {{250, 200}, {410, 200}, {250, 320}};
             PlgBlt(dc, straight, s.colour.dc, 0, 0, 40, 30, mask, 0, 0);
             DeleteObject(mask);
         },
         0.01},
        {"text: TextOutA in code page 932, ExtTextOutW with an opaque box and spacing, alignment, escapement",
         [](HDC dc, Sources &) {
             HFONT gothic = font("IPAGothic", 28);
             HGDIOBJ old = SelectObject(dc, gothic);
             SetBkMode(dc, TRANSPARENT);
             SetTextColor(dc, BLUE);
             const char sjis[] = "\x93\xfa\x96\x7b\x8c\xea Text"; // 日本語
             // The length counts bytes, not characters: three double-byte characters and five
             // single-byte ones make 11.
             TextOutA(dc, 20, 20, sjis, static_cast<int>(std::strlen(sjis)));
             SetBkColor(dc, RGB(255, 230, 160));
             const std::u16string wide = u"Spaced out";
             // A fixed advance of 22 pixels for each of the ten characters takes 220 pixels in
             // place of the font's own widths, ending at 244, within the box.
             std::vector<INT> dx(wide.size(), 22);
             // ETO_OPAQUE fills this box with the background colour even though the background
             // mode is transparent at this point.
             const RECT box{20, 70, 300, 110};
             ExtTextOutW(dc, 24, 74, ETO_OPAQUE | ETO_CLIPPED, &box, wide.data(),
                         static_cast<UINT>(wide.size()), dx.data());
             // From here the point given to TextOutW is the right end of the baseline; two lines
             // on it becomes the middle of the bottom edge.
             SetTextAlign(dc, TA_RIGHT | TA_BASELINE);
             TextOutW(dc, 460, 160, u"Right", 5);
             SetTextAlign(dc, TA_CENTER | TA_BOTTOM);
             SetBkMode(dc, OPAQUE);
             TextOutW(dc, 240, 220, u"Centre", 6);
             SetTextAlign(dc, TA_LEFT | TA_TOP);
             // Bold and turned by 45 degrees. Selecting it also releases the first font; old still
             // holds the DC's original one, so putting that back below frees both fonts for
             // deletion.
             HFONT turned = font("IPAMincho", 32, 450, 700);
             SelectObject(dc, turned);
             SetBkMode(dc, TRANSPARENT);
             TextOutW(dc, 60, 360, u"\u6A2A\u5411\u304D 45", 6);
             SelectObject(dc, old);
             DeleteObject(gothic);
             DeleteObject(turned);
         },
         0.004},
        {"pixels, FillRect and raster operations",
         [](HDC dc, Sources &) {
             for (int i = 0; i < 50; ++i) SetPixel(dc, 20 + i * 3, 20 + i, RGB(i * 5, 0, 255 - i * 5));
             const RECT r{200, 20, 420, 120};
             HBRUSH b = CreateSolidBrush(GREEN);
             FillRect(dc, &r, b);
             DeleteObject(b);
             withObjects(dc, pen(PS_SOLID, 8, BLACK), CreateSolidBrush(RED), [&] {
                 // R2_NOT inverts what is already on the page and ignores the colours of pen and
                 // brush: white turns black, and the green part (0, 160, 0) turns (255, 95, 255).
                 // The result is right only if everything beneath was drawn before it.
                 SetROP2(dc, R2_NOT);
                 Rectangle(dc, 150, 60, 300, 200);
                 SetROP2(dc, R2_COPYPEN);
                 Rectangle(dc, 20, 200, 120, 300);
             });
         }},
        {"saved states: objects, colours and clip put back",
         [](HDC dc, Sources &) {
             withObjects(dc, pen(PS_SOLID, 2, BLUE), CreateSolidBrush(RED), [&] {
                 // The level returned here is the one restored later, across a second SaveDC, so
                 // both saved states are dropped in one step.
                 const int level = SaveDC(dc);
                 HBRUSH g = CreateSolidBrush(GREEN);
                 HGDIOBJ before = SelectObject(dc, g);
                 IntersectClipRect(dc, 0, 0, 200, 200);
                 SaveDC(dc);
                 // Drawn with the green brush and cut to the 200 x 200 clip. The rectangle after
                 // RestoreDC must be red again and unclipped; it reaches to 450, 350.
                 Rectangle(dc, 20, 20, 300, 300);
                 RestoreDC(dc, level);
                 Rectangle(dc, 250, 150, 450, 350);
                 // RestoreDC has already put the red brush back, so this changes nothing visible;
                 // it makes sure green is not selected when it is deleted.
                 SelectObject(dc, before);
                 DeleteObject(g);
             });
         }},
    };
    return all;
}

// The case drawn straight onto a white surface.
std::vector<COLORREF> drawnDirectly(const Case &c) {
    WhiteSurface s(W, H);
    Sources src;
    c.draw(s.dc, src);
    return pixelsOf(s);
}

// The case recorded (white background first) and played back.
std::vector<COLORREF> drawnThroughMetafile(const Case &c, const std::string &file,
                                           std::vector<uint8_t> *bytes) {
    HDC rec = CreateEnhMetaFileA(nullptr, file.c_str(), &FRAME, nullptr);
    // EXPECT and not ASSERT: gtest's fatal checks return without a value and so cannot be used in
    // a function that returns one.
    EXPECT_NE(rec, nullptr);
    Sources src;
    const RECT all{0, 0, W, H};
    FillRect(rec, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    c.draw(rec, src);
    HENHMETAFILE emf = CloseEnhMetaFile(rec);
    EXPECT_NE(emf, nullptr);
    *bytes = readFile(file);
    WhiteSurface s(W, H);
    // The target has the frame's size in pixels, so one recorded pixel falls on one played pixel.
    EXPECT_TRUE(PlayEnhMetaFile(s.dc, emf, &all));
    // This frees the handle, while the file on disk stays for the caller to read or convert.
    DeleteEnhMetaFile(emf);
    return pixelsOf(s);
}

TEST(EmfRecorder, PlaybackDrawsWhatTheCallsDrewDirectly) {
    const Scratch scratch;
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        // A file for each case, so a converted picture cannot be mistaken for that of an earlier
        // case.
        const std::string file = scratch.path("case" + std::to_string(n++) + ".emf");
        std::vector<uint8_t> bytes;
        const std::vector<COLORREF> direct = drawnDirectly(c);
        const std::vector<COLORREF> played = drawnThroughMetafile(c, file, &bytes);
        ASSERT_EQ(direct.size(), played.size());
        // firstAt starts at the pixel count, which is no valid index and stands for no difference
        // found yet.
        size_t differ = 0, firstAt = direct.size();
        for (size_t i = 0; i < direct.size(); ++i)
            if (direct[i] != played[i]) {
                ++differ;
                if (firstAt == direct.size()) firstAt = i;
            }
        const double share = static_cast<double>(differ) / static_cast<double>(direct.size());

        // The message turns the index into coordinates: 4850 is x = 4850 % 480 = 50, y = 4850 /
        // 480 = 10.
        EXPECT_LE(share, c.allowed) << differ << " pixels differ, the first at (" << firstAt % W << ","
                                    << firstAt / W << ")";
        // The file holds exactly the metafile the handle had.
        ASSERT_GE(bytes.size(), emf::header::FULL_SIZE);
        EXPECT_EQ(readU32(bytes.data()), emf::HEADER);
        EXPECT_EQ(readU32(bytes.data(), emf::header::BYTES), bytes.size());
        // An outside reader takes it.
        int status = -1;
        // The shell command quotes the paths, and its output becomes the failure message if the
        // converter does not exit with 0.
        const std::string log =
            kbtest::runShell("emf2svg-conv -i '" + file + "' -o '" + file + ".svg'", &status);
        EXPECT_EQ(status, 0) << log;
        // The exit status alone would not show a missing or nearly empty result: readFile gives an
        // empty vector for a missing file.
        EXPECT_GT(readFile(file + ".svg").size(), 200u);
    }
}

TEST(EmfRecorder, AMetafilePlayedIntoAMetafileDrawsTheSame) {
    // The player's own calls on a metafile DC are recorded too: a page that
    // draws a picture from a metafile keeps it.
    const Scratch scratch;
    int n = 0;
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes;
        const std::vector<COLORREF> once =
            drawnThroughMetafile(c, scratch.path("once" + std::to_string(n++) + ".emf"), &bytes);
        // The metafile goes from file bytes back to a handle, so this test also covers loading
        // what the recorder wrote.
        HENHMETAFILE inner = SetEnhMetaFileBits(static_cast<UINT>(bytes.size()), bytes.data());
        ASSERT_NE(inner, nullptr);
        HDC outer = CreateEnhMetaFileA(nullptr, nullptr, &FRAME, nullptr);
        const RECT all{0, 0, W, H};
        EXPECT_TRUE(PlayEnhMetaFile(outer, inner, &all));
        // The inner metafile is deleted before the outer one is closed, so the outer recording has
        // to stand on its own.
        DeleteEnhMetaFile(inner);
        HENHMETAFILE twice = CloseEnhMetaFile(outer);
        ASSERT_NE(twice, nullptr);
        WhiteSurface s(W, H);
        EXPECT_TRUE(PlayEnhMetaFile(s.dc, twice, &all));
        DeleteEnhMetaFile(twice);
        const std::vector<COLORREF> played = pixelsOf(s);
        size_t differ = 0;
        for (size_t i = 0; i < once.size(); ++i) differ += once[i] != played[i];
        // The comparison is with the once-played picture, not the direct drawing. A second passage
        // gets a further 0.002, about 368 pixels, even in cases that allow no difference the first
        // time.
        EXPECT_LE(static_cast<double>(differ) / static_cast<double>(once.size()), c.allowed + 0.002) << differ;
    }
}

// The records of a metafile in order: type and offset.
std::vector<std::pair<uint32_t, size_t>> recordsOf(const std::vector<uint8_t> &b) {
    std::vector<std::pair<uint32_t, size_t>> out;
    for (size_t at = 0; at + 8 <= b.size();) {
        const uint32_t size = readU32(b.data(), at + 4);
        out.emplace_back(readU32(b.data(), at), at);
        // A size below 8 cannot be right, and 0 would keep the loop on the same spot for ever. The
        // broken record is still listed, so it ends the list.
        if (size < 8) break;
        at += size;
    }
    return out;
}

std::vector<uint8_t> bytesOf(HENHMETAFILE emf) {
    // Called without a buffer, GetEnhMetaFileBits returns the size needed; the second call fills
    // the vector.
    std::vector<uint8_t> b(GetEnhMetaFileBits(emf, 0, nullptr));
    GetEnhMetaFileBits(emf, static_cast<UINT>(b.size()), b.data());
    return b;
}

TEST(EmfRecorder, HeaderTellsBoundsFrameDeviceObjectsAndRecords) {
    HDC printer = CreateDCA("WINSPOOL", VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    ASSERT_NE(printer, nullptr);
    // 210 x 297 mm, an A4 page, in hundredths of a millimetre.
    const RECT frame{0, 0, 21000, 29700};
    // The description is two texts, each ended by a NUL, and one more NUL to close. The literal's
    // own terminator is that last one: 3 + 1 + 7 + 1 + 1 = 13 characters, the count checked below.
    HDC dc = CreateEnhMetaFileA(printer, nullptr, &frame, "app\0picture\0");
    ASSERT_NE(dc, nullptr);
    // Questions are answered as the reference printer answers them.
    for (int index : {LOGPIXELSX, LOGPIXELSY, HORZRES, VERTRES, PHYSICALWIDTH, PHYSICALOFFSETX, TECHNOLOGY})
        EXPECT_EQ(GetDeviceCaps(dc, index), GetDeviceCaps(printer, index)) << index;
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), OBJ_ENHMETADC);
    withObjects(dc, pen(PS_SOLID, 1, RED), CreateSolidBrush(BLUE), [&] { Rectangle(dc, 100, 200, 1100, 700); });
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(GetObjectType(reinterpret_cast<HGDIOBJ>(dc)), 0u) << "the DC is gone";
    const std::vector<uint8_t> b = bytesOf(emf);
    namespace hd = emf::header;
    EXPECT_EQ(readU32(b.data(), hd::SIGNATURE_AT), emf::SIGNATURE);
    EXPECT_EQ(readU32(b.data(), hd::BYTES), b.size());
    const auto records = recordsOf(b);
    // The count includes the header and the end record, as recordsOf does.
    EXPECT_EQ(readU32(b.data(), hd::RECORDS), records.size());
    EXPECT_EQ(records.back().first, emf::EOF_RECORD);
    // The rectangle is stored as left, top, right, bottom in 32-bit fields, so offset 8 is its
    // right edge and 12 its bottom edge.
    EXPECT_EQ(readI32(b.data(), hd::FRAME + 8), 21000);
    EXPECT_EQ(readI32(b.data(), hd::FRAME + 12), 29700);
    // Bounds: the rectangle (right and bottom excluded) and its pen.
    EXPECT_NEAR(readI32(b.data(), hd::BOUNDS), 100, 2);
    EXPECT_NEAR(readI32(b.data(), hd::BOUNDS + 4), 200, 2);
    EXPECT_NEAR(readI32(b.data(), hd::BOUNDS + 8), 1099, 2);
    EXPECT_NEAR(readI32(b.data(), hd::BOUNDS + 12), 699, 2);
    EXPECT_EQ(readI32(b.data(), hd::DEVICE), GetDeviceCaps(printer, HORZRES));
    EXPECT_EQ(readI32(b.data(), hd::MILLIMETERS), GetDeviceCaps(printer, HORZSIZE));
    // Micrometres against whole millimetres: the device size may have been rounded, hence the
    // tolerance of one millimetre.
    EXPECT_NEAR(readI32(b.data(), hd::MICROMETERS) / 1000.0, GetDeviceCaps(printer, HORZSIZE), 1.0);
    EXPECT_EQ(readU16(b.data(), hd::HANDLES), 3) << "the pen and the brush, and index 0";
    const uint32_t chars = readU32(b.data(), hd::DESCRIPTION_CHARS);
    ASSERT_EQ(chars, 13u) << "both texts, their NULs and the closing NUL";
    const size_t at = readU32(b.data(), hd::DESCRIPTION_OFFSET);
    EXPECT_EQ(readU16(b.data(), at), u'a');
    // The text is stored in 16-bit units and the offset counts bytes. Index 4, after "app" and its
    // NUL, is the first letter of "picture".
    EXPECT_EQ(readU16(b.data(), at + 2 * 4), u'p');
    DeleteEnhMetaFile(emf);
    DeleteDC(printer);
}

// The recorder must tie a table entry to an object, not to the value of its handle. If the red
// pen's entry outlived the pen, a blue pen given the same handle value would be played back in
// red.
TEST(EmfRecorder, AHandleIssuedAgainNeverMeetsTheEntryOfTheObjectItOnceNamed) {
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, &FRAME, nullptr);
    ASSERT_NE(dc, nullptr);
    const RECT all{0, 0, W, H};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    HPEN red = pen(PS_SOLID, 5, RED);
    HGDIOBJ old = SelectObject(dc, red);
    MoveToEx(dc, 10, 50, nullptr);
    LineTo(dc, 400, 50);
    SelectObject(dc, old);
    DeleteObject(red);
    // Enough pens made and deleted that the freed handle comes round again.
    HPEN blue = nullptr;
    // The previous pen is deleted before the next is made, and the loop ends while the pen with
    // the wanted value is still alive. After 200 tries without a match the check below fails.
    for (int i = 0; i < 200 && blue != red; ++i) {
        if (blue) DeleteObject(blue);
        blue = pen(PS_SOLID, 5, BLUE);
    }
    EXPECT_EQ(blue, red) << "the table hands the old value out again";
    old = SelectObject(dc, blue);
    MoveToEx(dc, 10, 150, nullptr);
    LineTo(dc, 400, 150);
    SelectObject(dc, old);
    DeleteObject(blue);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    WhiteSurface s(W, H);
    PlayEnhMetaFile(s.dc, emf, &all);
    EXPECT_EQ(GetPixel(s.dc, 200, 50), RED);
    EXPECT_EQ(GetPixel(s.dc, 200, 150), BLUE);
    // Each entry is deleted once nothing holds it: the table stays small.
    const std::vector<uint8_t> b = bytesOf(emf);
    // Index 0 is reserved for the metafile itself, so a count of 2 means that one single entry
    // served the brush and both pens in turn.
    EXPECT_EQ(readU16(b.data(), emf::header::HANDLES), 2);
    int deletes = 0;
    for (auto [type, at] : recordsOf(b)) deletes += type == emf::DELETEOBJECT;
    EXPECT_EQ(deletes, 3) << "FillRect's brush and the two pens";
    DeleteEnhMetaFile(emf);
}

TEST(EmfRecorder, TheFileIsMadeAfreshNeverWrittenThroughALink) {
    const Scratch scratch;
    const std::string victim = scratch.path("victim"), file = scratch.path("page.emf");
    { std::ofstream(victim) << "keep me"; }
    // The metafile's name is a link to another file; opening it for writing in the ordinary way
    // would follow the link and overwrite that file.
    ASSERT_EQ(symlink(victim.c_str(), file.c_str()), 0);
    HDC dc = CreateEnhMetaFileA(nullptr, file.c_str(), &FRAME, nullptr);
    ASSERT_NE(dc, nullptr);
    Rectangle(dc, 1, 1, 20, 20);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    DeleteEnhMetaFile(emf);
    struct stat st {};
    // lstat looks at the name itself, whereas stat would follow a link and report a regular file
    // even if the link were still there.
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << "the link was replaced by the metafile";
    EXPECT_EQ(readU32(readFile(file).data()), emf::HEADER);
    const std::vector<uint8_t> kept = readFile(victim);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "keep me");
    // A file that cannot be made gives no DC; a DC that is no metafile's
    // gives no metafile.
    EXPECT_EQ(CreateEnhMetaFileA(nullptr, scratch.path("no/such/folder.emf").c_str(), &FRAME, nullptr),
              nullptr);
    HDC memory = CreateCompatibleDC(nullptr);
    EXPECT_EQ(CloseEnhMetaFile(memory), nullptr);
    DeleteDC(memory);
    EXPECT_EQ(CreateEnhMetaFileA(reinterpret_cast<HDC>(0x00ABCDEF), nullptr, &FRAME, nullptr), nullptr);
}

TEST(EmfRecorder, TheFileTakesItsNameOnlyWhenTheMetafileIsWhole) {
    const Scratch scratch;
    const std::string file = scratch.path("page.emf"), fifo = scratch.path("fifo.emf");
    { std::ofstream(file) << "earlier"; }
    // A mode that can be recognised again: the finished metafile is expected to have it too.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Sorted because a directory is listed in no particular order, and two listings are compared.
    auto names = [&] {
        std::vector<std::string> all;
        for (const auto &e : std::filesystem::directory_iterator(scratch.dir))
            all.push_back(e.path().filename());
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> before = names();
    const std::vector<uint8_t> earlier = readFile(file);
    // Recording, and given up: the name keeps the earlier file.
    HDC dc = CreateEnhMetaFileA(nullptr, file.c_str(), &FRAME, nullptr);
    ASSERT_NE(dc, nullptr);
    Rectangle(dc, 1, 1, 20, 20);
    // While the recording runs, a reader of the name must still see the earlier contents in full.
    EXPECT_EQ(readFile(file), earlier);
    // DeleteDC instead of CloseEnhMetaFile abandons the recording: no metafile results and any
    // working file has to go with it.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_EQ(readFile(file), earlier);
    EXPECT_EQ(names(), before) << "nothing left beside the name";
    // Closed: the whole metafile, with the earlier file's mode.
    dc = CreateEnhMetaFileA(nullptr, file.c_str(), &FRAME, nullptr);
    ASSERT_NE(dc, nullptr);
    Rectangle(dc, 1, 1, 20, 20);
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    EXPECT_EQ(readFile(file), bytesOf(emf));
    DeleteEnhMetaFile(emf);
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // A FIFO at the name is refused and stays.
    EXPECT_EQ(CreateEnhMetaFileA(nullptr, fifo.c_str(), &FRAME, nullptr), nullptr);
    ASSERT_EQ(lstat(fifo.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// With no frame given, the recorder has to work it out from the bounds of the drawing, once the
// metafile is closed.
TEST(EmfRecorder, AMetafileWithoutAFrameTakesWhatWasDrawn) {
    HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(dc, nullptr);
    // Without a pen the rectangle covers pixels 96 to 191 across and 96 to 143 down, so the
    // picture is 96 x 48 pixels.
    withObjects(dc, GetStockObject(NULL_PEN), CreateSolidBrush(RED), [&] { Rectangle(dc, 96, 96, 193, 145); });
    HENHMETAFILE emf = CloseEnhMetaFile(dc);
    ASSERT_NE(emf, nullptr);
    const std::vector<uint8_t> b = bytesOf(emf);
    // 96 pixels are 25.4 mm on the 96-dpi screen.
    EXPECT_NEAR(readI32(b.data(), emf::header::FRAME), 2540, 30);
    // The right edge at 192 pixels is 50.8 mm, or 5080. The tolerance of 30 is a little more than
    // one pixel, which is about 26.5 units.
    EXPECT_NEAR(readI32(b.data(), emf::header::FRAME + 8), 5080, 30);
    WhiteSurface s(100, 50);
    // Twice as wide as high, like the 96 x 48 drawing. Had the frame begun at the page's corner
    // instead of the rectangle's, the middle of the target would not be sure to be red.
    const RECT target{0, 0, 100, 50};
    PlayEnhMetaFile(s.dc, emf, &target);
    EXPECT_EQ(GetPixel(s.dc, 50, 25), RED) << "the picture fills the rectangle";
    DeleteEnhMetaFile(emf);
}

} // namespace
