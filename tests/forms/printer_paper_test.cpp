// Captured printer jobs print on the form's paper: forms of the continuous
// papers (codes 9 and 10: 15 x 11 and 10 x 11 inches) and of user sizes
// (codes 11 and 12, upright and turned), each holding a frame 5 mm inside
// its paper, printed on the virtual printer. Every printed page (pdfinfo) is
// the form's size and shows all four sides of the frame where the form puts
// them, whether the form is loaded before the document or after a first
// page of another form.
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "form_job_fixture.h"
#include "support/page_raster.h"
#include "support/shell_command.h"

namespace {

constexpr int32_t PORTRAIT = 1, LANDSCAPE = 2;
constexpr int32_t INSET = 283;   // 5 mm in twips
constexpr int32_t FRAME_PEN = 5; // pen width code of the frame
constexpr int RENDER_DPI = 36;   // a dot is 40 twips
constexpr double POINTS_PER_TWIP = 1.0 / 20;

// A form's paper code and the printer's paper it maps to (long query 2).
struct Paper {
    const char *what;
    int32_t code, printerPaper, orientation, width, height; // twips
};
const Paper PAPERS[] = {
    {"15 x 11 in continuous", 9, 46, PORTRAIT, 21600, 15840},
    {"10 x 11 in continuous", 10, 45, PORTRAIT, 14400, 15840},
    {"user size 300 x 400 mm", 11, 256, PORTRAIT, 17008, 22677},
    {"user size 250 x 350 mm", 12, 256, PORTRAIT, 14173, 19843},
    {"user size 400 x 300 mm turned", 11, 256, LANDSCAPE, 22677, 17008},
};
const Paper A4{"A4", 5, 9, PORTRAIT, 11906, 16838};
const Paper A3{"A3", 3, 8, PORTRAIT, 16838, 23811};
const Paper A5{"A5", 7, 11, PORTRAIT, 8391, 11906};
const Paper A4_TURNED{"A4 landscape", 5, 9, LANDSCAPE, 16838, 11906};

fb::Form paperForm(const Paper &p) {
    fb::Form f = plainForm();
    fb::Section &s = f.sections[0];
    s.paperCode = p.code;
    s.orientation = p.orientation;
    s.paperWidth = s.areaWidth = p.width;
    s.paperHeight = s.areaHeight = p.height;
    s.marginLeft = s.marginTop = 0;
    s.items = {fb::box(INSET, INSET, p.width - 2 * INSET, p.height - 2 * INSET, FRAME_PEN)};
    return f;
}

// The size in points of every page of a PDF file, by pdfinfo.
std::vector<std::pair<double, double>> pageSizes(const std::string &pdf) {
    const std::string info = kbtest::runShell("pdfinfo -f 1 -l 9 '" + pdf + "'");
    std::vector<std::pair<double, double>> sizes;
    const std::regex line(R"(Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts)");
    for (std::sregex_iterator i(info.begin(), info.end(), line), end; i != end; ++i)
        sizes.emplace_back(std::stod((*i)[1]), std::stod((*i)[2]));
    return sizes;
}

// Whether the page shows the frame's four sides where the form puts them:
// ink within two dots of each side's line, a third and two thirds along it.
void expectWholeFrame(const kbtest::Raster &r, const Paper &p) {
    auto dots = [](int32_t twips) { return static_cast<int>(int64_t{twips} * RENDER_DPI / 1440); };
    const int left = dots(INSET), top = dots(INSET), right = dots(p.width - INSET),
              bottom = dots(p.height - INSET);
    auto inkNear = [&](int x, int y) { return kbtest::inkCount(r, kbtest::grown({x, y, x, y}, 2)) > 0; };
    for (const double along : {1.0 / 3, 2.0 / 3}) {
        const int x = left + static_cast<int>((right - left) * along);
        const int y = top + static_cast<int>((bottom - top) * along);
        EXPECT_TRUE(inkNear(x, top)) << p.what << ": the top side at " << x;
        EXPECT_TRUE(inkNear(x, bottom)) << p.what << ": the bottom side at " << x;
        EXPECT_TRUE(inkNear(left, y)) << p.what << ": the left side at " << y;
        EXPECT_TRUE(inkNear(right, y)) << p.what << ": the right side at " << y;
    }
}

void expectPageOf(const std::pair<double, double> &size, const Paper &p) {
    EXPECT_NEAR(size.first, p.width * POINTS_PER_TWIP, 1.5) << p.what;
    EXPECT_NEAR(size.second, p.height * POINTS_PER_TWIP, 1.5) << p.what;
}

class PrinterPaper : public FormJobTest {
protected:
    PrinterPaper() { keepPagesVariable = "KB_PRINTER_PAPER_DUMP"; }
    // A captured printer job on the virtual printer writing `name`.
    int32_t capturedJob(const std::string &name, KBHDC windowDc = static_cast<KBHDC>(-1)) {
        const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, windowDc, 0, 0, path(name).c_str());
        EXPECT_GT(h, 0) << kbGetOpenError();
        if (h > 0) {
            handles.push_back(h);
            EXPECT_EQ(kbSetString(h, KB_STRING_CAPTURE_FOLDER, dir.c_str()), 0);
        }
        return h;
    }
    void drawForm(int32_t h, const Paper &p) {
        const std::string form = write(paperForm(p), "paper" + std::to_string(++forms) + ".frm");
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
        ASSERT_EQ(kbEndPage(h), 0);
    }
    int forms = 0;
};

TEST_F(PrinterPaper, ACapturedPageIsTheFormsPaper) {
    for (const Paper &p : PAPERS) {
        SCOPED_TRACE(p.what);
        const std::string name = "paper" + std::to_string(&p - PAPERS) + ".pdf";
        const int32_t h = capturedJob(name);
        ASSERT_GT(h, 0);
        const std::string form = write(paperForm(p), "form" + std::to_string(&p - PAPERS) + ".frm");
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbGetLong(h, KB_QUERY_PAPER), p.printerPaper);
        ASSERT_EQ(kbStartDoc(h, "paper", nullptr), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
        // The printer's paper (0.1 mm).
        EXPECT_NEAR(kbGetLong(h, KB_QUERY_PHYSICAL_WIDTH), p.width * 254 / 1440, 2);
        EXPECT_NEAR(kbGetLong(h, KB_QUERY_PHYSICAL_HEIGHT), p.height * 254 / 1440, 2);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        const auto sizes = pageSizes(path(name));
        ASSERT_EQ(sizes.size(), 1u);
        expectPageOf(sizes[0], p);
        expectWholeFrame(kbtest::renderPdfPage(path(name), RENDER_DPI), p);
    }
}

TEST_F(PrinterPaper, AFormLoadedAfterAFirstPageTakesItsPaperForTheNextPage) {
    const int32_t h = capturedJob("pages.pdf");
    ASSERT_GT(h, 0);
    const std::string a4 = write(paperForm(A4), "a4.frm");
    ASSERT_EQ(kbSetForm(h, a4.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "pages", nullptr), 0);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
    ASSERT_EQ(kbEndPage(h), 0);
    const Paper &user = PAPERS[2];
    drawForm(h, user);
    ASSERT_EQ(kbEndDoc(h), 0);
    const auto sizes = pageSizes(path("pages.pdf"));
    ASSERT_EQ(sizes.size(), 2u);
    expectPageOf(sizes[0], A4);
    expectPageOf(sizes[1], user);
    expectWholeFrame(kbtest::renderPdfPage(path("pages.pdf"), RENDER_DPI, 2), user);
}

// One page a form, each form loaded before its page: every page is its own
// form's paper, whatever the pages before it were, with or without a window
// DC given.
TEST_F(PrinterPaper, EveryCapturedPageIsItsOwnFormsPaper) {
    const std::vector<std::vector<const Paper *>> runs = {
        {&A4, &A3, &A5, &PAPERS[2], &A4_TURNED},
        {&A4, &A4, &A3, &A5},
    };
    int n = 0;
    for (const KBHDC windowDc : {static_cast<KBHDC>(-1), KBHDC{0}}) {
        for (const auto &papers : runs) {
            SCOPED_TRACE("window DC " + std::to_string(static_cast<intptr_t>(windowDc)) + ", run of " +
                         std::to_string(papers.size()));
            const std::string name = "run" + std::to_string(++n) + ".pdf";
            const int32_t h = capturedJob(name, windowDc);
            ASSERT_GT(h, 0);
            const std::string first = write(paperForm(*papers[0]), "first" + std::to_string(n) + ".frm");
            ASSERT_EQ(kbSetForm(h, first.c_str(), 1, nullptr, 100, 0, 0), 0);
            ASSERT_EQ(kbStartDoc(h, "run", nullptr), 0);
            ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), KB_OK);
            ASSERT_EQ(kbEndPage(h), 0);
            for (size_t i = 1; i < papers.size(); ++i) drawForm(h, *papers[i]);
            ASSERT_EQ(kbEndDoc(h), 0);
            const auto sizes = pageSizes(path(name));
            ASSERT_EQ(sizes.size(), papers.size());
            for (size_t i = 0; i < papers.size(); ++i) {
                SCOPED_TRACE("page " + std::to_string(i + 1));
                expectPageOf(sizes[i], *papers[i]);
                expectWholeFrame(kbtest::renderPdfPage(path(name), RENDER_DPI, static_cast<int>(i) + 1),
                                 *papers[i]);
            }
        }
    }
}

} // namespace
