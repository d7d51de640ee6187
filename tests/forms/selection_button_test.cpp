// Selection buttons (DATA2 items of button styles 11 to 19) on real pages:
// a form of every style on and off printed to a PNG page image (read back
// with libpng), to PDF (rendered by pdftoppm, pictures listed by pdfimages)
// and to a printer page; the marks sit where their placement puts them,
// show the state set, and the outputs agree.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

#include "core/big_format.h"
#include "core/form_format.h"
#include "core/form_position.h"
#include "form_job_fixture.h"
#include "forms/form_draw.h"
#include "support/page_raster.h"
#include "support/shell_command.h"

using namespace form;

namespace {

constexpr int32_t ZOOM = 250;
constexpr int RASTER_DPI = 96;             // the virtual printer's, and the PDF rendering's
constexpr int MARK_DPI = 240;              // at the zoom
constexpr uint32_t RING_COLOUR = 0xFF0000; // blue, 0x00BBGGRR
constexpr int SIZE_CODE = 13;              // 4.5 mm marks (6.75 mm long side of the ellipses)
constexpr int RING_CODE = 13;              // 0.6 mm rings
constexpr int CENTRE = 12, LEFT = 11, RIGHT = 13;

// Dots with a channel below 240 are ink.
constexpr int INK_BELOW = 240;

using kbtest::Box;
using kbtest::inkIn;
using kbtest::Raster;
using kbtest::show;

Raster readPng(const std::string &path) {
    Raster r = kbtest::readPngRaster(path);
    r.inkBelow = INK_BELOW;
    return r;
}

// One button of the page: its item box (twips), style, placement, the
// value set and whether it should show as on.
struct Button {
    std::string name;
    int style;
    int32_t x, y, w, h;
    int placeX = CENTRE, placeY = CENTRE;
    enum Setter { NONE, TEXT, TEXT_W } setter = NONE;
    std::string value;
    bool on = false;
    std::string mask = "&";
};

// Marks in 0.01 mm by style at SIZE_CODE.
int markWidth(int style) { return style == 18 ? 675 : 450; }
int markHeight(int style) { return style == 19 ? 675 : 450; }
int markDots(int mm100) { return mm100 * MARK_DPI / 2540; }

// Rows of every style: on, "0", never set, on through the UTF-16 setter;
// then marks placed at the edges of boxes too narrow or exactly as wide.
std::vector<Button> buttons() {
    std::vector<Button> out;
    for (int style = 11; style <= 19; ++style) {
        const int32_t x = 120 + (style - 11) * 500;
        const std::string s = std::to_string(style);
        out.push_back({"ON" + s, style, x, 120, 440, 440, CENTRE, CENTRE, Button::TEXT, "1", true});
        out.push_back({"ZERO" + s, style, x, 620, 440, 440, CENTRE, CENTRE, Button::TEXT, "0", false});
        out.push_back({"UNSET" + s, style, x, 1120, 440, 440, CENTRE, CENTRE, Button::NONE, "", false});
        out.push_back({"WIDE" + s, style, x, 1620, 440, 440, CENTRE, CENTRE, Button::TEXT_W, "1", true});
        out.push_back({"EMPTY" + s, style, x, 2120, 440, 440, CENTRE, CENTRE, Button::TEXT, "", false});
    }
    // 3 mm wide (more than 1 mm narrower than the 4.5 mm mark): at the left
    // edge whatever the placement; 10 mm high, placed at the bottom.
    out.push_back({"NARROW", 14, 120, 2700, 170, 567, RIGHT, RIGHT, Button::TEXT, "1", true});
    // 10 mm wide, placed left and top: 1 mm in from both edges.
    out.push_back({"LEFTTOP", 17, 1120, 2700, 567, 567, LEFT, LEFT, Button::TEXT, "1", true});
    // As wide as the mark (the nearest twips give 4.51 mm), placed right:
    // 1 mm left of the box's left edge.
    out.push_back({"EXACT", 15, 620, 2700, 256, 440, RIGHT, CENTRE, Button::TEXT, "1", true});
    // A mask of its own longer than the one character "1": set in code
    // page 932 and as UTF-16 the button is on.
    out.push_back({"MASKED", 14, 2620, 2700, 440, 440, CENTRE, CENTRE, Button::TEXT, "1", true, "@@@@@"});
    out.push_back({"MASKEDW", 14, 3120, 2700, 440, 440, CENTRE, CENTRE, Button::TEXT_W, "1", true, "@@@@@"});
    out.push_back({"NUMBERW", 11, 3620, 2700, 440, 440, CENTRE, CENTRE, Button::TEXT_W, "1", true, "####"});
    // Placement codes outside the table draw nothing.
    out.push_back({"BADPLACE", 14, 2120, 2700, 440, 440, 14, CENTRE, Button::TEXT, "1", false});
    return out;
}

fb::Item buttonItem(const Button &b) {
    return fb::item(KIND_DATA2)
        .i16(24, 100)
        .u8(BUTTON_PLACE_X, static_cast<uint8_t>(b.placeX))
        .u8(BUTTON_PLACE_Y, static_cast<uint8_t>(b.placeY))
        .u8(35, static_cast<uint8_t>(b.style))
        .u8(BUTTON_SIZE, SIZE_CODE)
        .u8(BUTTON_RING, RING_CODE)
        .i32(BUTTON_X, b.x)
        .i32(BUTTON_Y, b.y)
        .i32(BUTTON_WIDTH, b.w)
        .i32(BUTTON_HEIGHT, b.h)
        .i32(BUTTON_COLOUR, RING_COLOUR)
        .withText(b.name + "\t" + b.mask);
}

fb::Form buttonForm(const std::vector<Button> &all, bool colour) {
    fb::Form f = plainForm();
    f.colorOutput = colour ? 1 : 0;
    f.fonts = {fb::Font{0, 0, "IPAGothic"}};
    fb::Section &s = f.sections[0];
    s.marginLeft = 0;
    s.marginTop = 0;
    s.items.clear();
    for (const Button &b : all) s.items.push_back(buttonItem(b));
    f.page = s;
    return f;
}

std::u16string wide(const std::string &s) { return std::u16string(s.begin(), s.end()); }

// One output: its raster at 96 dpi and where a form box lands on it.
struct Output {
    std::string what;
    Raster r;
    std::function<Box(int32_t x, int32_t y, int32_t w, int32_t h)> box;
    // Page images of a form without colour are written in grey: the
    // rings' blue shows as its grey, not as black.
    bool grey = false;
};

Box jobBox(const JobContext &job, double scale, int32_t x, int32_t y, int32_t w, int32_t h) {
    auto s = [scale](int v) { return static_cast<int>(v * scale + 0.5); };
    return {s(formToDeviceX(job, x)), s(formToDeviceY(job, y)), s(formToDeviceX(job, x + w)) - 1,
            s(formToDeviceY(job, y + h)) - 1};
}

int meanLight(const Raster &r, int x, int y) {
    int sum = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) sum += r.light(x + dx, y + dy);
    return sum / 9;
}

// The expected box of the mark (dots): the placement within the item's box.
Box markBox(const Output &o, const Button &b) {
    const Box item = o.box(b.x, b.y, b.w, b.h);
    const int mw = markDots(markWidth(b.style)), mh = markDots(markHeight(b.style));
    const int margin = markDots(100);
    auto place = [&](int start, int side, int mark, int code) {
        if (side + margin < mark) return start;
        if (code == LEFT) return start + margin;
        if (code == RIGHT) return start + side - mark - margin;
        return start + (side - mark) / 2;
    };
    const int left = place(item.left, item.width(), mw, b.placeX);
    const int top = place(item.top, item.height(), mh, b.placeY);
    return {left, top, left + mw - 1, top + mh - 1};
}

// Where to look for a button's ink: its item box and its mark, a little grown.
Box around(const Output &o, const Button &b) {
    const Box item = o.box(b.x, b.y, b.w, b.h), mark = markBox(o, b);
    return {std::min(item.left, mark.left) - 4, std::min(item.top, mark.top) - 4,
            std::max(item.right, mark.right) + 4, std::max(item.bottom, mark.bottom) + 4};
}

// Every button of one output: nothing for rings that are off or codes
// outside the tables; else the mark at its place, a picture showing its
// style and state, a ring hollow in the item's colour.
void expectButtons(const Output &o, const std::vector<Button> &all) {
    SCOPED_TRACE(o.what);
    for (const Button &b : all) {
        SCOPED_TRACE(b.name);
        const Box ink = inkIn(o.r, around(o, b));
        const bool ring = b.style >= 17;
        if ((ring && !b.on) || b.name == "BADPLACE") {
            EXPECT_TRUE(ink.empty()) << show(ink);
            continue;
        }
        ASSERT_FALSE(ink.empty()) << show(around(o, b));
        const Box want = markBox(o, b);
        const int pen = ring ? markDots(60) / 2 + 1 : 0, tol = 2 + pen;
        EXPECT_NEAR(ink.left, want.left, tol) << show(ink) << " want " << show(want);
        EXPECT_NEAR(ink.top, want.top, tol) << show(ink) << " want " << show(want);
        EXPECT_NEAR(ink.right, want.right, tol) << show(ink) << " want " << show(want);
        EXPECT_NEAR(ink.bottom, want.bottom, tol) << show(ink) << " want " << show(want);
        auto at = [&](double fx, double fy) {
            return meanLight(o.r, ink.left + static_cast<int>(fx * (ink.width() - 1) + 0.5),
                             ink.top + static_cast<int>(fy * (ink.height() - 1) + 0.5));
        };
        const int midY = (ink.top + ink.bottom) / 2;
        if (ring) {
            EXPECT_GT(at(0.5, 0.5), 230) << "a ring is hollow";
            const uint32_t edge = o.r.at(ink.left + pen / 2 + 1, midY);
            if (o.grey) {
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(static_cast<int>((edge >> (8 * i)) & 0xFF), 29, 8) << std::hex << edge;
            } else {
                EXPECT_LT(edge >> 16, 80u) << std::hex << edge;
                EXPECT_LT((edge >> 8) & 0xFF, 80u) << std::hex << edge;
                EXPECT_GT(edge & 0xFF, 160u) << std::hex << edge;
            }
            continue;
        }
        const int kind = (b.style - 11) % 3; // 0 tick, 1 cross, 2 radio
        const bool raised = b.style <= 13;
        // The left band: light grey when raised, black when flat; the right
        // band black on both.
        const int leftBand = o.r.light(ink.left + 1, midY), rightBand = o.r.light(ink.right - 1, midY);
        if (raised) {
            EXPECT_GT(leftBand, 140) << "raised: lit from the left";
            EXPECT_LT(leftBand, 235);
        } else {
            EXPECT_LT(leftBand, 100) << "flat: a black edge";
        }
        EXPECT_LT(rightBand, 100);
        if (kind == 2) {
            EXPECT_EQ(at(0.5, 0.5) < 100, b.on) << "radio dot " << at(0.5, 0.5);
            EXPECT_GT(at(0.5, 0.3), 200) << "white inside the ring";
        } else {
            EXPECT_EQ(at(0.30, 0.30) < 120, b.on && kind == 1) << "cross arm " << at(0.30, 0.30);
            EXPECT_EQ(at(0.42, 0.70) < 120, b.on && kind == 0) << "tick corner " << at(0.42, 0.70);
            EXPECT_GT(at(0.5, 0.2), 200) << "white above the mark";
        }
    }
}

// The ink of every button of one output where the other puts it.
void expectSameInk(const Output &a, const Output &b, const std::vector<Button> &all, int tol) {
    SCOPED_TRACE(a.what + " against " + b.what);
    for (const Button &button : all) {
        const Box ca = around(a, button), cb = around(b, button);
        const Box ia = inkIn(a.r, ca), ib = inkIn(b.r, cb);
        ASSERT_EQ(ia.empty(), ib.empty()) << button.name;
        if (ia.empty()) continue;
        const int dx = ca.left - cb.left, dy = ca.top - cb.top;
        EXPECT_NEAR(ia.left, ib.left + dx, tol) << button.name << show(ia) << show(ib);
        EXPECT_NEAR(ia.top, ib.top + dy, tol) << button.name << show(ia) << show(ib);
        EXPECT_NEAR(ia.right, ib.right + dx, tol) << button.name << show(ia) << show(ib);
        EXPECT_NEAR(ia.bottom, ib.bottom + dy, tol) << button.name << show(ia) << show(ib);
        // Pictures dot by dot: ink of either with no ink of the other within
        // two dots (the outputs scale them from different resolutions). Rings
        // take their pen's width rounded at each output's resolution: their
        // boxes are compared above.
        if (button.style >= 17) continue;
        auto near = [](const Raster &r, int x, int y) {
            for (int v = -2; v <= 2; ++v)
                for (int u = -2; u <= 2; ++u)
                    if (r.inked(x + u, y + v)) return true;
            return false;
        };
        // The marks laid on each other by their ink's top-left corner.
        const int mx = ia.left - ib.left, my = ia.top - ib.top;
        int inked = 0, stray = 0;
        for (int y = ca.top; y <= ca.bottom; ++y)
            for (int x = ca.left; x <= ca.right; ++x) {
                const bool inA = a.r.inked(x, y), inB = b.r.inked(x - mx, y - my);
                inked += inA;
                stray += (inA && !near(b.r, x - mx, y - my)) || (inB && !near(a.r, x, y));
            }
        EXPECT_LE(stray * 100, inked * 4) << button.name << ": " << stray << " of " << inked << " dots";
    }
}

Raster renderPdf(const std::string &pdf, int dpi) {
    Raster r = kbtest::renderPdfPage(pdf, dpi);
    r.inkBelow = INK_BELOW;
    return r;
}

class SelectionButtons : public FormJobTest {
protected:
    // KB_BUTTONS_DUMP=<folder> keeps the pages.
    SelectionButtons() { keepPagesVariable = "KB_BUTTONS_DUMP"; }
    // The form printed on a new job of `kind` into `file`, the buttons set
    // (in UTF-8 mode when asked); the job is closed.
    JobContext print(int32_t kind, const std::string &file, bool utf8 = false, bool colour = true) {
        const std::vector<Button> all = buttons();
        PrintSteps steps;
        if (utf8) {
            steps.beforeForm = [](int32_t h) {
                EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
            };
        }
        steps.fill = [&all](int32_t h) {
            for (const Button &b : all) {
                if (b.setter == Button::TEXT) {
                    EXPECT_EQ(kbSetFieldText(h, b.name.c_str(), b.value.c_str()), 0) << b.name;
                } else if (b.setter == Button::TEXT_W) {
                    const std::u16string name = wide(b.name), value = wide(b.value);
                    EXPECT_EQ(kbSetFieldTextW(h, reinterpret_cast<const uint16_t *>(name.c_str()),
                                              reinterpret_cast<const uint16_t *>(value.c_str())),
                              0)
                        << b.name;
                }
            }
        };
        return printed(kind, buttonForm(all, colour), file, ZOOM, steps);
    }
};

TEST_F(SelectionButtons, EveryStyleOnAndOffOnPngPdfAndPrinterPages) {
    const std::vector<Button> all = buttons();
    const JobContext pngJob = print(DEVICE_PNG, "buttons.png");
    ASSERT_EQ(pngJob.outputDpi * pngJob.zoom / 100, MARK_DPI);
    const Output png{"PNG page", readPng(path("buttons.png")), [&](int32_t x, int32_t y, int32_t w, int32_t h) {
                         return jobBox(pngJob, 1.0, x, y, w, h);
                     }};
    ASSERT_GT(png.r.width, 0);

    const JobContext pdfJob = print(DEVICE_PDF, "buttons.pdf");
    const Output pdf{"PDF page", renderPdf(path("buttons.pdf"), MARK_DPI),
                     [&](int32_t x, int32_t y, int32_t w, int32_t h) {
                         // The PDF page keeps the zoom of the form at 100: rendered at the marks' resolution.
                         return jobBox(pdfJob, MARK_DPI / (pdfJob.outputDpi * pdfJob.zoom / 100.0), x, y, w, h);
                     }};
    ASSERT_GT(pdf.r.width, 0);

    const JobContext printerJob = print(DEVICE_PRINTER, "printer.pdf");
    const Output printer{"printer page", renderPdf(path("printer.pdf"), RASTER_DPI),
                         [&](int32_t x, int32_t y, int32_t w, int32_t h) {
                             return jobBox(printerJob, double(RASTER_DPI) / printerJob.outputDpi, x, y, w, h);
                         }};
    ASSERT_GT(printer.r.width, 0);

    expectButtons(png, all);
    expectButtons(pdf, all);
    expectButtons(printer, all);
    expectSameInk(png, pdf, all, 2);
    expectSameInk(png, printer, all, 3); // the printer works at 600 dpi, the page image at 96

    // Each picture of a style, state and size is one image object of the
    // PDF, placed again for every button that shows it.
    int status = 0;
    const std::string list = kbtest::runShell("pdfimages -list '" + path("buttons.pdf") + "'", &status);
    ASSERT_EQ(status, 0) << list;
    std::istringstream rows(list);
    std::string row;
    int placed = 0;
    std::set<std::string> objects;
    while (std::getline(rows, row)) {
        std::istringstream f(row);
        std::vector<std::string> cells{std::istream_iterator<std::string>(f), {}};
        if (cells.size() < 12 || cells[0] != "1" || cells[2] != "image") continue;
        ++placed;
        objects.insert(cells[10]);
    }
    int pictures = 0;
    for (const Button &b : all) pictures += b.style <= 16 && b.name != "BADPLACE";
    EXPECT_EQ(placed, pictures) << list;
    EXPECT_EQ(objects.size(), 12u) << list;
}

// In UTF-8 mode the text setter stores UTF-16 values: "1" still turns the
// buttons on, anything else leaves them off.
TEST_F(SelectionButtons, Utf8ModeTurnsButtonsOnLikeCodePage932) {
    const std::vector<Button> all = buttons();
    const JobContext pngJob = print(DEVICE_PNG, "utf8.png", true);
    const Output png{
        "PNG page in UTF-8 mode", readPng(path("utf8.png")),
        [&](int32_t x, int32_t y, int32_t w, int32_t h) { return jobBox(pngJob, 1.0, x, y, w, h); }};
    ASSERT_GT(png.r.width, 0);
    expectButtons(png, all);
}

// A form printed without colour keeps the rings in the item's colour
// (not the black of the other items' monochrome pens).
TEST_F(SelectionButtons, RingsKeepTheirColourWithoutColourOutput) {
    const std::vector<Button> all = buttons();
    const JobContext pngJob = print(DEVICE_PNG, "mono.png", false, false);
    const Output png{
        "PNG page without colour", readPng(path("mono.png")),
        [&](int32_t x, int32_t y, int32_t w, int32_t h) { return jobBox(pngJob, 1.0, x, y, w, h); }, true};
    ASSERT_GT(png.r.width, 0);
    expectButtons(png, all);
}

} // namespace
