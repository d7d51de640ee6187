// PDF and printer pages come out the same whether the page bitmap is made
// as each page opens or only when something reads it: the sample invoice,
// and a page whose shadowed boxes read back what lies under them, printed in
// both modes to a PDF job and to the virtual printer printing to a file (its
// page bitmap kept). Deferred, the invoice's page bitmap is never painted,
// the logo drawn beside it included.
// The files are compared byte for byte apart from their dates.
#include <fstream>
#include <iterator>
#include <regex>

#include "core/shape2_item_format.h"
#include "draw/image_samples.h"
#include "draw/page_bitmap_mode.h"
#include "form_job_fixture.h"
#include "platform/win_deferred.h"
#include "support/sample_form.h"

using namespace form;

namespace {

constexpr uint32_t BLUE = 0xFF0000, GREY = 0x808080;
constexpr int32_t FILL_SOLID_CODE = 1;

std::string readAll(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The document without the times it was made.
std::string withoutDates(std::string pdf) {
    static const std::regex dates(R"(/(CreationDate|ModDate) ?\([^)]*\))");
    return std::regex_replace(pdf, dates, "/$1 ()");
}

// Two shadowed boxes over rules, a box and a text: their pictures hold
// what lies beneath them.
fb::Form shadowsOverRules() {
    fb::Form f = plainForm();
    f.fonts = {fb::Font{0, 0, fb::toCodePage932("ＭＳ ゴシック")}};
    fb::Section &s = f.sections[0];
    s.items.push_back(fb::text(0, 300, 6000, 400, "Shadows over text"));
    s.items.push_back(fb::line(0, 500, 6000, 0));
    for (int i = 0; i < 2; ++i)
        s.items.push_back(fb::box2(300 + 2400 * i, 200, 1600, 1200, 2, BLUE, FILL_SOLID_CODE)
                              .fxU8(FX_SHADOW_ON, 1)
                              .fxU8(FX_SHADOW_KIND, 4)
                              .fxU8(FX_SHADOW_SCALE, 100)
                              .fxI32(FX_SHADOW_COLOUR, GREY)
                              .fxI16(FX_SHADOW_X, 200)
                              .fxI16(FX_SHADOW_Y, 200)
                              .fxI16(FX_SHADOW_SOFTNESS, 100 * i));
    return f;
}

struct Case {
    const char *name;
    fb::Form (*form)();
    bool invoiceValues;
    bool readsPage; // something on the page reads the page bitmap back
};

const Case kCases[] = {
    {"invoice", fb::sampleForm, true, false},
    {"shadows", shadowsOverRules, false, true},
};

class PageBitmapModes : public FormJobTest, public ::testing::WithParamInterface<int32_t> {
protected:
    void TearDown() override {
        resetPageBitmapMode();
        FormJobTest::TearDown();
    }
    // Two pages of the form on a new job of `kind`; the file written.
    std::string print(int32_t kind, const Case &c, const std::string &file) {
        const int32_t h = open(kind);
        const std::string out = path(file);
        EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
        EXPECT_EQ(kbSetForm(h, write(c.form(), file + ".frm").c_str(), 1, nullptr, 100, 0, 0), 0);
        // The invoice prints straight on printers; here the printer keeps its page bitmap.
        if (kind != DEVICE_PDF) {
            EXPECT_EQ(kbSetLong(h, KB_LONG_DIRECT_MODE, KB_DIRECT_OFF), 0);
        }
        EXPECT_EQ(kbStartDoc(h, "modes", kind == DEVICE_PDF ? nullptr : out.c_str()), 0);
        for (int page = 0; page < 2; ++page) {
            if (c.invoiceValues) {
                EXPECT_EQ(kbSetFieldText(h, "CUSTOMER", "株式会社 山田商事"), 0);
                EXPECT_EQ(kbSetFieldText(h, "DATE", "2026/12/18"), 0);
                EXPECT_EQ(kbSetFieldText(h, "TOTAL", "26500"), 0);
            }
            EXPECT_EQ(kbDrawForm(h, 1), 0);
            if (c.invoiceValues) {
                // A logo beside the form: opaque pictures are kept too.
                const std::vector<uint8_t> logo = imagesample::bmp(24, 12, 200, 30, 30);
                EXPECT_EQ(kbDrawImageData(h, 1000, 14000, 3000, 15000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                                          static_cast<int32_t>(logo.size()), logo.data()),
                          0);
            }
            // Deferred, a page whose bitmap nobody reads never paints it.
            const JobContext *job = liveJob(h);
            EXPECT_TRUE(job && job->pageBitmap);
            if (job && job->pageBitmap) {
                EXPECT_EQ(win::IsBitmapDeferred(job->pageBitmap) != 0, !eagerPageBitmap() && !c.readsPage);
            }
            EXPECT_EQ(kbEndPage(h), 0);
        }
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::find(handles.begin(), handles.end(), h));
        if (kind == DEVICE_PDF) std::filesystem::rename(path("out" + std::to_string(handles.size())), out);
        return out;
    }
};

TEST_P(PageBitmapModes, SameFileInBothModes) {
    const int32_t kind = GetParam();
    for (const Case &c : kCases) {
        SCOPED_TRACE(c.name);
        setEagerPageBitmap(true);
        const std::string eager = readAll(print(kind, c, std::string(c.name) + "-eager.pdf"));
        setEagerPageBitmap(false);
        const std::string deferred = readAll(print(kind, c, std::string(c.name) + "-deferred.pdf"));
        ASSERT_GT(eager.size(), 1000u);
        EXPECT_EQ(eager.compare(0, 5, "%PDF-"), 0);
        EXPECT_TRUE(withoutDates(eager) == withoutDates(deferred))
            << "sizes " << eager.size() << " and " << deferred.size();
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, PageBitmapModes,
                         ::testing::Values(int32_t{DEVICE_PDF}, int32_t{DEVICE_PRINTER}),
                         [](const auto &info) { return info.param == DEVICE_PDF ? "Pdf" : "Printer"; });

} // namespace
