// Page-image jobs for the rendering tests: a PNG job with an open page, its
// page bitmap read back as pixels, and the box of its ink.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/form_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/cp932_text.h"
#include "support/page_bitmap.h"

// Opens jobs on a temporary page, reads the drawn bitmap back as pixels and measures where its
// dark pixels lie, so a test can check placement without a reference image. A test deriving from
// RenderJob calls openPage, draws through the returned handle, then calls readPage and asks the
// PagePixels for an Ink box or for row runs. The page must be read before the job is closed, as
// readPage looks the job up by its handle. Handles from openPage are kept in the fixture and
// closed in TearDown, while a job that a test creates itself is the test's to close.
struct Ink {
    int left = 0, top = 0, right = 0, bottom = 0; // right and bottom exclusive
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left; }
};

struct PagePixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb; // top-down rows of 24-bit pixels, 4-byte aligned
    // Rounds a row up to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    int stride() const { return (width * 3 + 3) & ~3; }
    // There is no bounds check, so callers keep x and y inside the page. One channel below 160 is
    // enough, so strongly coloured text counts as ink as well as black, while pale antialiased
    // edges do not.
    bool ink(int x, int y) const {
        const uint8_t *p = rgb.data() + static_cast<size_t>(y) * stride() + x * 3;
        return p[0] < 160 || p[1] < 160 || p[2] < 160;
    }
    // The box of the dark pixels inside (x0, y0)-(x1, y1).
    Ink inkBox(int x0 = 0, int y0 = 0, int x1 = -1, int y1 = -1) const {
        // A negative far edge stands for the page's own edge, so a computed edge that falls below
        // zero widens the search instead of emptying it.
        if (x1 < 0) x1 = width;
        if (y1 < 0) y1 = height;
        // Starts inside out, so the first dark pixel sets all four edges through min and max. A
        // right edge still at -1 afterwards means that nothing was found.
        Ink b{x1, y1, -1, -1};
        for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
                if (!ink(x, y)) continue;
                b.left = std::min(b.left, x);
                b.top = std::min(b.top, y);
                b.right = std::max(b.right, x + 1);
                b.bottom = std::max(b.bottom, y + 1);
            }
        // Gives the zero box, so that empty() holds; the inside-out start values never reach the
        // caller.
        if (b.right < 0) return Ink{};
        return b;
    }
};

class RenderJob : public ::testing::Test {
protected:
    void SetUp() override {
        printerDc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        ASSERT_NE(printerDc, nullptr);
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/kbrenderXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // Jobs go first, since they were created on printerDc, which is deleted next.
        for (int32_t h : jobs) kbClose(h);
        win::DeleteDC(printerDc);
        std::error_code ec;
        // With KB_RENDER_DUMP set the directory stays for inspection. The error_code overload
        // keeps a failed removal from throwing out of the teardown.
        if (!std::getenv("KB_RENDER_DUMP")) std::filesystem::remove_all(dir, ec);
    }
    // A PNG job on a 100 x 50 mm page with its page open.
    int32_t openPage() {
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        // The EXPECT above does not stop the method, and ASSERT cannot be used where a value is
        // returned. A failed handle therefore leaves here, before the job lookup and without being
        // listed for closing.
        if (h <= 0) return h;
        jobs.push_back(h);
        JobContext *job = lookupJobContext(h);
        // Twips: 100 mm is 5669.3 and 50 mm is 2834.6, each rounded to the nearest. They are
        // written into the form's section data before the document starts and the page opens, so
        // the page takes this size.
        const int32_t paper[2] = {5669, 2835};
        std::memcpy(job->formLayouts[0].sectionInfo + form::SI_PAPER_WIDTH, &paper[0], 4);
        std::memcpy(job->formLayouts[0].sectionInfo + form::SI_PAPER_HEIGHT, &paper[1], 4);
        const std::string out = (dir / ("page" + std::to_string(h) + ".png")).string();
        EXPECT_EQ(kbStartDoc(h, "doc", out.c_str()), 0);
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        return h;
    }
    static PagePixels readPage(int32_t h) {
        JobContext *job = lookupJobContext(h);
        PagePixels p;
        p.width = job->outputBitmapWidth;
        p.height = job->outputBitmapHeight;
        const PageBitmap b = readPageBitmap(*job);
        // Sized from the padded stride, so the padding bytes at the end of a row are defined as
        // well.
        p.rgb.assign(static_cast<size_t>(p.stride()) * p.height, 0xFF);
        for (int y = 0; y < p.height; ++y)
            for (int x = 0; x < p.width; ++x) {
                // The source has one 32-bit value per pixel and no row padding, so its index uses
                // the width where the copy below uses the stride.
                const uint32_t c = b.pixels[static_cast<size_t>(y) * p.width + x];
                uint8_t *px = p.rgb.data() + static_cast<size_t>(y) * p.stride() + x * 3;
                px[0] = uint8_t(c);
                px[1] = uint8_t(c >> 8);
                px[2] = uint8_t(c >> 16);
            }
        if (const char *dump = std::getenv("KB_RENDER_DUMP")) {
            // Debugging aid: the page as a binary PPM.
            std::string name = std::string(dump) + "/page" + std::to_string(h) + ".ppm";
            if (FILE *f = std::fopen(name.c_str(), "wb")) {
                std::fprintf(f, "P6 %d %d 255\n", p.width, p.height);
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x) {
                        const uint8_t *px = p.rgb.data() + static_cast<size_t>(y) * p.stride() + x * 3;
                        // PPM wants red first, while the copy holds the low byte of the pixel,
                        // blue, first.
                        const uint8_t rgb[3] = {px[2], px[1], px[0]};
                        std::fwrite(rgb, 1, 3, f);
                    }
                std::fclose(f);
            }
        }
        return p;
    }
    // Output dots of a length in hundredths of a millimetre, as the engine
    // places free text (twips first, then zoom and resolution).
    static int dotsOf(int32_t h, int32_t mm100) {
        JobContext *job = lookupJobContext(h);
        // Each division truncates in turn, so the order matters for matching to the dot. At zoom
        // 100, 2540 (one inch) gives 1440 twips and then exactly outputDpi dots. The product mm100
        // * 1000 is formed in 32 bits, so lengths must stay below about 21 m.
        return static_cast<int>(static_cast<int64_t>(job->zoom) * (mm100 * 1000 / 1763) / 100 * job->outputDpi /
                                1440);
    }
    win::HDC printerDc = nullptr;
    std::filesystem::path dir;
    std::vector<int32_t> jobs;
};

inline const std::string &minchoFace() {
    // Converted once and kept for the whole run, so a c_str() taken from it stays valid.
    static const std::string face = cp932Of(u"ＭＳ 明朝");
    return face;
}

#include "text/text_box.h"

// A version-2 free-text record for a box in hundredths of a millimetre at
// the job's current free-text font (kbSetFont).
inline TextAttributes2 boxRecord(int32_t h, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    JobContext *job = lookupJobContext(h);
    TextAttributes2 r{};
    TextAttributes &a = r.base;
    a.inUse = 1;
    a.textMode = 1;
    a.fillPattern = 1;
    a.widthPercent = static_cast<int16_t>(job->fontWidth);
    a.angle = static_cast<int16_t>(job->fontAngle);
    a.size = static_cast<int16_t>(job->fontSize);
    // Pitches are stored with a bias of 128, so this is a pitch of zero points.
    a.charPitch = 128;
    a.linePitch = 128;
    a.x = left * 1000 / 1763;
    a.y = top * 1000 / 1763;
    // Both edges are converted before subtracting, so the right edge rounds by itself. A box from
    // 3000 to 6000 runs from 1701 to 3403 and is 1702 wide; converting the 3000 directly would
    // give 1701.
    a.width = right * 1000 / 1763 - a.x;
    a.height = bottom * 1000 / 1763 - a.y;
    return r;
}

// Draws with every effect byte zero, using the job's own text context. Alignment is passed from
// the record, so a test changes the record between boxRecord and this call.
inline int32_t drawBox(int32_t h, const TextAttributes2 &r, const std::string &text) {
    static const uint8_t none[ITEM_EFFECTS_SIZE] = {};
    JobContext *job = lookupJobContext(h);
    return drawTextBox2A(h, job->textContext, r, none, 1, text.c_str(), r.base.alignment);
}

// The UTF-16 counterpart of drawBox; the record and effects are the same, only the text's encoding
// and the entry point differ.
inline int32_t drawBoxW(int32_t h, const TextAttributes2 &r, const std::u16string &text) {
    static const uint8_t none[ITEM_EFFECTS_SIZE] = {};
    JobContext *job = lookupJobContext(h);
    return drawTextBox2W(h, job->textContext, r, none, 1, text.c_str(), r.base.alignment);
}

// Rows of a column range that hold ink, grouped into runs of rows.
inline std::vector<std::pair<int, int>> inkRowRuns(const PagePixels &p, int x0, int x1, int y0, int y1) {
    // Runs are half-open: ink in rows 10, 11, 12 and 15 gives {10, 13} and {15, 16}. Unlike inkBox
    // this does not clip, so the ranges must lie inside the page.
    std::vector<std::pair<int, int>> runs;
    for (int y = y0; y < y1; ++y) {
        bool any = false;
        for (int x = x0; x < x1 && !any; ++x) any = p.ink(x, y);
        if (!any) continue;
        // The last run ends just past its final row, so equality with y means the rows touch.
        if (!runs.empty() && runs.back().second == y) runs.back().second = y + 1;
        else runs.push_back({y, y + 1});
    }
    return runs;
}
