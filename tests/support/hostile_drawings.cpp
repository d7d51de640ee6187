/*
 * Makes heavy drawing jobs from short data. The two metafile builders start from frameMetafile,
 * which fixes the frame and bounds, select their pen and brush, add shapes reaching far outside,
 * and return what finish gives. The two form builders start from a one-page form, add the same
 * item count times to its section, and then copy the section into page, so both hold the same
 * geometry.
 */
#include "support/hostile_drawings.h"

#include "core/form_format.h"
#include "core/shape2_item_format.h"
#include "platform/emf_builder.h"
#include "platform/win_gdi.h"

namespace hostile {

namespace {

namespace emf = win::emf;

constexpr int32_t FRAME_UNITS = 1000;
constexpr uint32_t RED = 0x0000FF, BLUE = 0xFF0000, BLACK = 0;
constexpr uint32_t TRANSPARENT_MODE = 1;
// The form's paper code of A4.
constexpr int32_t PAPER_A4 = 5;

// The frame in 0.01 mm, on a reference device of ten units a millimetre.
emftest::EmfBuilder frameMetafile() {
    // The frame is counted in hundredths of a millimetre, the device in units: 1000 units times 10
    // give 10000, which is 100 mm, and match the 100 mm device size passed last.
    emftest::EmfBuilder b(0, 0, FRAME_UNITS * 10, FRAME_UNITS * 10, FRAME_UNITS, FRAME_UNITS, 100, 100);
    b.bounds(0, 0, FRAME_UNITS - 1, FRAME_UNITS - 1);
    return b;
}

} // namespace

std::vector<uint8_t> farEllipsesMetafile(int count, bool hatched) {
    emftest::EmfBuilder b = frameMetafile();
    b.rec(emf::SETBKMODE, {TRANSPARENT_MODE});
    if (hatched) {
        b.hatchBrush(1, win::HS_DIAGCROSS, RED).select(1);
        b.pen(2, win::PS_SOLID, 1, BLACK).select(2);
    } else {
        b.selectStock(win::NULL_BRUSH);
        b.pen(2, win::PS_DASH, 1, BLUE).select(2);
    }
    for (int i = 0; i < count; ++i) {
        // Multiplying before dividing spreads the steps evenly: a count of 4 gives left ends at
        // 10, 255, 500 and 745.
        const int32_t left = 10 + (FRAME_UNITS - 20) * i / count;
        // Top and bottom lie equally far from y = 500, so each ellipse has its leftmost point at
        // half the frame's height.
        b.rec(emf::ELLIPSE, {left, -FAR_REACH, FAR_REACH, FAR_REACH + FRAME_UNITS});
    }
    return b.finish();
}

std::vector<uint8_t> farControlBezierMetafile(int points) {
    emftest::EmfBuilder b = frameMetafile();
    b.pen(1, win::PS_SOLID, 1, BLACK).select(1);
    // The record starts with its bounds and the point count; the loop then adds an x and a y for
    // each point.
    std::vector<int64_t> words = {0, 0, FRAME_UNITS, FRAME_UNITS, points};
    // Each curve piece takes three points after the first. Seven points make two pieces, whose
    // ends fall at (100, 100), (500, 900) and (900, 100).
    const int32_t pieces = (points - 1) / 3;
    for (int i = 0; i < points; ++i) {
        const int piece = i / 3, at = i % 3;
        if (at == 0) {
            // An end: across the frame and back, a zigzag of the pieces.
            words.push_back(100 + (FRAME_UNITS - 200) * piece / std::max(pieces, 1));
            words.push_back(piece % 2 ? FRAME_UNITS - 100 : 100);
        } else {
            // The sum picks one of four far corners. A piece's two control points have
            // neighbouring values, so they never share a corner: piece 0 uses 1 and 2, the upper
            // left and the lower right.
            const int32_t side = (piece + at) % 4;
            words.push_back(side < 2 ? -FAR_REACH : FAR_REACH);
            words.push_back(side % 2 ? -FAR_REACH : FAR_REACH);
        }
    }
    b.words(emf::POLYBEZIER, words);
    return b.finish();
}

fb::Form hatchedBoxesOnContinuousPaper(int count) {
    constexpr int32_t WIDTH = 15 * 1440, HEIGHT = 11 * 1440;
    // The form's paper code of continuous 15 x 11 inch paper.
    constexpr int32_t HATCH_FORWARD_DIAGONAL = 7, PAPER_15X11 = 9;
    fb::Form f = fb::onePage(801);
    fb::Section &s = f.sections[0];
    s.paperCode = PAPER_15X11;
    s.paperWidth = s.areaWidth = WIDTH;
    s.paperHeight = s.areaHeight = HEIGHT;
    for (int i = 0; i < count; ++i)
        s.items.push_back(fb::box2(0, 0, WIDTH, HEIGHT, 1, RED, HATCH_FORWARD_DIAGONAL));
    // Copied last, so that page gets the paper size and the items set above.
    f.page = s;
    return f;
}

fb::Form bevelledDecoratedTexts(int count) {
    using namespace form;
    fb::Form f = fb::onePage(801);
    f.fonts = {{0, 0, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.paperCode = PAPER_A4;
    for (int i = 0; i < count; ++i)
        s.items.push_back(fb::item(KIND_TEXT2)
                              .i16(6, 1)
                              .i16(8, 1)
                              .u8(28, 128)
                              .u8(29, 128)
                              .i16(16, 100)
                              .i16(24, 4000)
                              .i32(44, 0)
                              .i32(48, 0)
                              .i32(52, s.paperWidth)
                              .i32(56, s.paperHeight)
                              .i32(60, 0xC04020)
                              .i32(64, 0xFFFFFF)
                              .fxU8(FX_DECO_SHAPE, 13)
                              .fxU8(FX_WARP_STRENGTH, 60)
                              .fxU8(FX_BEVEL_KIND, 1)
                              .fxU8(FX_BEVEL_STRENGTH, 25)
                              .fxI16(FX_BEVEL_DEPTH, 1000)
                              .withText("WWWW"));
    f.page = s;
    return f;
}

} // namespace hostile
