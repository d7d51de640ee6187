// Formula fields of a drawn form: each kbDrawForm computes them in their
// calculation order from the data fields and grid cells and stores the
// results through the fields' masks; printed to PDF, pdftotext finds the
// computed values at their boxes.
//
// Grid rows have no setter here yet, so the tests put the rows of the grid
// the formulas read into its value slot directly.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "form_job_fixture.h"
#include "forms/field_values.h"
#include "forms/item_values.h"
#include "support/pdf_words.h"
#include "support/sample_form.h"

using namespace form;

namespace {

constexpr int TEXT_FILL = 8;
constexpr int TEXT_ALIGNMENT = 14;
constexpr int TEXT_LINE_PITCH = 28;
constexpr int TEXT_CHAR_PITCH = 29;
constexpr int BOX_X = 1134, BOX_W = 4536, BOX_H = 340, ROW = 454, TOP = 567;

struct Field {
    const char *text;  // name, mask, formula
    int32_t order;     // calculation order word
    const char *shown; // the value after kbDrawForm; nullptr: none
};

// Data fields with and without formulas, one a row, in record order.
const Field FIELDS[] = {
    {"price\t#,##0", 0, "1,200"},
    {"qty\t###", 0, "  3"},
    {"a\t@@@@@", 0, "  1.5"},
    {"b\t@@@@@", 0, " 2.25"},
    {"amount\t#,##0\tprice*qty\t", 1, "3,600"},
    {"third\t#,##0.00\t10/3\t", 2, "    3.33"},
    {"twothirds\t#,##0.00\t2/3\t", 3, "    0.66"},
    {"chain\t#,##0\tamount+1\t", 4, "3,601"},
    {"sum\t@@@@@\t(a+b)*2\t", 5, "  7.5"},
    {"cell\t#,##0\ttotal[2:3]*2\t", 6, "   42"},
    {"pastgrid\t#,##0\ttotal[4:3]+1\t", 7, "    1"},
    {"negate\t###\t-qty+5\t", 8, "  2"},
    {"times\t###\t3*-2\t", 9, " -6"},
    {"spaced\t###\t3 * -2\t", 10, "  9"}, // an error: the value set by the caller stays
    {"zero\t#,##0\ta-a\t", 11, "    0"},
    {"zeronone\t###\ta-a\t", 12, nullptr},
    {"nofield\t###\tmissing*2+1\t", 13, "  1"},
    {"overflow\t###\t99999999999999*10\t", 14, "  9"},
    {"order\t###\ta)(b\t", 15, "  9"},
    {"nomask\t\t5+5\t", 16, nullptr},
    {"same1\t###\t7\t", 17, "  7"},
    {"same2\t###\t8\t", 17, nullptr},      // same order: only the first is computed
    {"early\t###\tlate*2\t", 20, nullptr}, // reads late before late is computed
    {"late\t###\t5\t", 21, "  5"},
    {"zero1\t###\t10+1\t", 0, " 11"},      // the first order-0 record with a formula
    {"zero2\t###\t20+1\t", 3001, nullptr}, // 3001 counts as 0: not computed
    {"minus\t#,##0.0\tprice/-1000-2\t", 22, "   -3.2"},
    // Cut toward zero, a negative value keeps its sign.
    {"negzero\t#,##0.00\t0-1/1000\t", 23, "   -0.00"},
    {"negunits\t#,##0\t0-1/2\t", 24, "   -0"},
};

fb::Item field(const Field &f, int row) {
    return fb::data(BOX_X, TOP + row * ROW, BOX_W, BOX_H, f.text)
        .i16(TEXT_FILL, 1)
        .i16(TEXT_ALIGNMENT, 0)
        .u8(TEXT_LINE_PITCH, 128)
        .u8(TEXT_CHAR_PITCH, 128)
        .i16(DATA_ORDER, f.order);
}

fb::Form formulaForm() {
    fb::Form f;
    f.version = 501;
    f.fonts = {fb::Font{0, 0, fb::toCodePage932("ＭＳ ゴシック")}};
    fb::Section s;
    s.name = "MAIN";
    int row = 0;
    for (const Field &fd : FIELDS) s.items.push_back(field(fd, row++));
    // The grid "total": 3 columns, 5 rows.
    s.items.push_back(
        fb::item(KIND_GRID)
            .i32(12, BOX_X)
            .i32(16, TOP + row * ROW)
            .i32(20, BOX_W)
            .i32(24, 1000)
            .withText("total\t3\t5\t@@@\t1000\t0\t0\t0\t####\t1000\t0\t0\t0\t&&&\t1000\t0\t0\t0"));
    f.sections = {s};
    return f;
}

class ComputedFields : public FormJobTest {
protected:
    // A started job on the formula form with the caller's values set and
    // row 3 of the grid filled.
    int32_t started(int32_t kind) {
        const int32_t h = open(kind);
        EXPECT_EQ(kbSetForm(h, write(formulaForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "formulas", kind == DEVICE_PDF ? nullptr : path("page.png").c_str()), 0);
        const char *values[][2] = {{"price", "1200"}, {"qty", "3"},      {"a", "1.5"},   {"b", "2.25"},
                                   {"spaced", "9"},   {"overflow", "9"}, {"order", "9"}, {"nomask", "x"}};
        for (const auto &v : values) EXPECT_LE(kbSetFieldText(h, v[0], v[1]), 0) << v[0];
        setGridRow(h, 3, "x\a  21\ay");
        return h;
    }
    void setGridRow(int32_t h, int row, const char *text) {
        auto *slots = reinterpret_cast<GridValueSlot *>(job(h).formLayouts[0].values[KIND_GRID]);
        ASSERT_NE(slots, nullptr);
        std::free(slots[0].rowText[row - 1]);
        slots[0].rowText[row - 1] = strdup(text);
    }
    // The value stored for a field, or nullopt.
    std::optional<std::string> value(int32_t h, const std::string &name) {
        int kind = 0;
        const int32_t i = findDataField(job(h), name, kind);
        EXPECT_GE(i, 0) << name;
        const DataValueSlot &s = dataValueSlots(job(h).formLayouts[0], kind)[i];
        if (s.length <= 0) return std::nullopt;
        return getDataValueText(0, &s, job(h).formLayouts[0].counts[kind] - i);
    }
    static std::string nameOf(const Field &f) { return std::string(f.text, std::strchr(f.text, '\t')); }
};

TEST_F(ComputedFields, DrawingComputesEachFormulaInCalculationOrder) {
    const int32_t h = started(DEVICE_PDF);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    for (const Field &f : FIELDS) {
        const std::optional<std::string> v = value(h, nameOf(f));
        if (f.shown == nullptr) EXPECT_FALSE(v.has_value()) << nameOf(f) << " holds '" << v.value_or("") << "'";
        else EXPECT_EQ(v.value_or("<none>"), f.shown) << nameOf(f);
    }
    // Out-of-range orders are 0 in the loaded form now.
    int kind = 0;
    const int32_t zero2 = findDataField(job(h), "zero2", kind);
    EXPECT_EQ(readI16(layoutRecord(job(h).formLayouts[0], KIND_DATA, zero2), DATA_ORDER), 0);

    // Drawn again, the formulas start from the first results: early now sees
    // late, and chain its own earlier input again.
    ASSERT_EQ(kbSetFieldText(h, "qty", "4"), 0);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    EXPECT_EQ(value(h, "early").value_or("<none>"), " 10");
    EXPECT_EQ(value(h, "amount").value_or("<none>"), "4,800");
    EXPECT_EQ(value(h, "chain").value_or("<none>"), "4,801");
}

TEST_F(ComputedFields, RecordingJobsComputeNothing) {
    // A kept recording, so that closing the job stores nothing in a job store.
    const int32_t h = kbCreate(DEVICE_RECORDING_KEPT, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
    ASSERT_GT(h, 0) << "open error " << kbGetOpenError();
    handles.push_back(h);
    ASSERT_EQ(kbSetForm(h, write(formulaForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "formulas", nullptr), 0);
    ASSERT_EQ(kbSetFieldText(h, "price", "1200"), 0);
    ASSERT_EQ(kbSetFieldText(h, "qty", "3"), 0);
    EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    EXPECT_FALSE(value(h, "amount").has_value());
}

TEST_F(ComputedFields, ValuesSetInUtf8ModeAndGridCellsFeedTheFormulas) {
    const int32_t h = open(DEVICE_PDF);
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    ASSERT_EQ(kbSetForm(h, write(formulaForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "formulas", nullptr), 0);
    // UTF-8 values are kept as UTF-16; formulas read them in code page 932.
    ASSERT_EQ(kbSetFieldText(h, "price", "25"), 0);
    ASSERT_EQ(kbSetFieldText(h, "qty", "4"), 0);
    setGridRow(h, 3, "x\a-2.5\ay");
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    EXPECT_EQ(value(h, "amount").value_or("<none>"), "  100") << "stored in the code page, whatever the mode";
    EXPECT_EQ(value(h, "cell").value_or("<none>"), "   -5");
}

using Word = kbtest::PdfWord;
using kbtest::pdfWords;

TEST_F(ComputedFields, PdfShowsTheComputedValuesInTheirBoxes) {
    const std::string pdf = path("out0");
    const int32_t h = started(DEVICE_PDF);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    handles.clear();

    const std::vector<Word> words = pdfWords(pdf);
    ASSERT_FALSE(words.empty());
    int row = 0;
    for (const Field &f : FIELDS) {
        SCOPED_TRACE(nameOf(f));
        const double left = BOX_X / 20.0, top = (TOP + row * ROW) / 20.0;
        ++row;
        std::string text;
        for (const Word &w : words)
            if (w.cx() >= left && w.cx() <= left + BOX_W / 20.0 && w.cy() >= top &&
                w.cy() <= top + BOX_H / 20.0)
                text += w.text;
        std::string want = f.shown ? f.shown : "";
        want.erase(std::remove(want.begin(), want.end(), ' '), want.end());
        // Poppler gives the half-width hyphen of the code-page text as U+2011.
        text = std::regex_replace(text, std::regex("\xE2\x80\x91"), "-");
        EXPECT_EQ(text, want);
    }
}

} // namespace
