/*
 * Builds a one-page invoice as a Form, with its item rows either as separate data fields or as one
 * GRID. invoiceForm() collects the fixed texts, rules and boxes from headerItems(), adds the
 * chosen kind of rows and puts the total last. Frame, rules, grid and field boxes are computed
 * from the same column and row constants in twips, which keeps them aligned. Fields take their
 * places from sampleFieldBoxes() by name, so the boxes callers see are those on the form. Japanese
 * texts, masks and face names pass through toCodePage932() on the way in.
 */
#include "support/sample_form.h"

#include <iconv.h>

#include <stdexcept>

#include "core/basic_item_format.h"
#include "core/big_format.h"
#include "core/grid_format.h"

using namespace form;

namespace fb {

namespace {

// Positions inside a text item's record, used by both labels and fields. Each goes with a setter
// of a certain width: 28, 29 and 30 are neighbours and are set with u8.
constexpr int TEXT_FILL = 8;       // fill code of the characters: 1 solid
constexpr int TEXT_ALIGNMENT = 14; // 0 start, 1 end, 2 centre
constexpr int TEXT_WIDTH_PERCENT = 16;
constexpr int TEXT_SIZE = 24;       // tenths of a point
constexpr int TEXT_LINE_PITCH = 28; // points + 128
constexpr int TEXT_CHAR_PITCH = 29;
constexpr int TEXT_BOLD = 30;
constexpr int TEXT_COLOUR = 60;

// Face numbers that must match the entries of the form's font list in invoiceForm().
constexpr int GOTHIC = 0;
constexpr int MINCHO = 1;

// Column edges of the item table, in twips from the section's left edge.
constexpr int32_t COL_ITEM = 0, COL_QTY = 5103, COL_PRICE = 6803, COL_AMOUNT = 8503, COL_END = 10772;
// A row is 567 twips, 1 cm, and the table starts 8 cm down. The heading takes the first row, so
// the item rows begin at 4536 + 567 = 5103.
constexpr int32_t TABLE_TOP = 4536, ROW_HEIGHT = 567, ITEM_ROWS = 3;
constexpr int32_t PAD = 113; // 2 mm inside each cell

// Common base of the boxes; callers vary the place, pen, colour and fill code, while the
// background colour stays white.
Item shaped(int kind, int32_t x, int32_t y, int32_t w, int32_t h, int32_t penCode, uint32_t colour,
            int32_t fill) {
    return item(kind)
        .i16(ITEM_BACKGROUND_MODE, 1)
        .i16(SHAPE_FILL_CODE, fill)
        .i32(SHAPE_PEN_WIDTH, penCode)
        .i32(SHAPE_X, x)
        .i32(SHAPE_Y, y)
        .i32(SHAPE_WIDTH, w)
        .i32(SHAPE_HEIGHT, h)
        .i32(SHAPE_PEN_COLOUR, colour)
        .i32(SHAPE_BACKGROUND_COLOUR, 0xFFFFFF);
}

// Gives a label or field its full set of text attributes; a caller can still change one
// afterwards, as the bold title does. Size is in tenths of a point, so 105 is 10.5 points, and a
// line pitch of 128 stands for 0 points.
Item styled(Item it, int size, int alignment) {
    return it.i16(TEXT_FILL, 1)
        .i16(TEXT_SIZE, size)
        .i16(TEXT_WIDTH_PERCENT, 100)
        .i16(TEXT_ALIGNMENT, alignment)
        .u8(TEXT_LINE_PITCH, 128)
        .u8(TEXT_CHAR_PITCH, 128)
        .i32(TEXT_COLOUR, 0x000000);
}

// A fixed text; `utf8` is stored in code page 932.
Item label(int32_t x, int32_t y, int32_t w, int32_t h, const std::string &utf8, int face, int size,
           int alignment = 0) {
    return styled(text(x, y, w, h, toCodePage932(utf8), face), size, alignment);
}

// A data field "name<TAB>mask"; `maskUtf8` is stored in code page 932.
Item field(const FieldBox &b, const std::string &maskUtf8, int face, int size, int alignment = 0) {
    // Name and mask share one string, parted by a tab: QTY1 is stored as "QTY1", a tab and
    // "#,##0". Only the mask is converted, as names are ASCII.
    return styled(data(b.x, b.y, b.w, b.h, std::string(b.name) + "\t" + toCodePage932(maskUtf8), face), size,
                  alignment);
}

// An unknown name throws while the form is being built, so a field without a box cannot slip
// through. The reference stays valid because the boxes are static.
const FieldBox &boxOf(const char *name) {
    for (const FieldBox &b : sampleFieldBoxes())
        if (std::string(b.name) == name) return b;
    throw std::logic_error(name);
}

// The title, the sender, the table's frame, heading and rules, the total's
// box and the CUSTOMER, DATE and NO fields.
std::vector<Item> headerItems() {
    // The heading row plus three item rows: 4536 + 567 * 4 = 6804.
    const int32_t tableBottom = TABLE_TOP + ROW_HEIGHT * (ITEM_ROWS + 1);
    // The title is centred on the 10772 wide area: (10772 - 3968) / 2 = 3402. A line with height 0
    // is horizontal, one with width 0 vertical.
    std::vector<Item> items = {
        label(3402, 0, 3968, 794, "請求書", MINCHO, 240, 2).u8(TEXT_BOLD, 1),
        line(3402, 850, 3968, 0, 3),
        line(0, 2211, 5670, 0, 2), // under the customer
        label(5783, 1814, 850, 397, "御中", MINCHO, 120),
        label(6236, 1134, 1077, 340, "請求日", GOTHIC, 100),
        label(6236, 1531, 1077, 340, "請求番号", GOTHIC, 100),
        label(0, 2778, 7370, 340, "下記のとおりご請求申し上げます。", MINCHO, 105),
        label(7370, 2778, 3402, 340, "株式会社 見本商会", GOTHIC, 105),
        // the item table: a shaded heading row, the frame and the rules
        shaped(KIND_BOX, 0, TABLE_TOP, COL_END, ROW_HEIGHT, 2, 0x000000, 4),
        shaped(KIND_BOX, 0, TABLE_TOP, COL_END, tableBottom - TABLE_TOP, 3, 0x000000, 0),
        label(COL_ITEM + PAD, TABLE_TOP + PAD, COL_QTY - COL_ITEM - 2 * PAD, ROW_HEIGHT - 2 * PAD, "品名",
              GOTHIC, 105, 2),
        label(COL_QTY + PAD, TABLE_TOP + PAD, COL_PRICE - COL_QTY - 2 * PAD, ROW_HEIGHT - 2 * PAD, "数量",
              GOTHIC, 105, 2),
        label(COL_PRICE + PAD, TABLE_TOP + PAD, COL_AMOUNT - COL_PRICE - 2 * PAD, ROW_HEIGHT - 2 * PAD, "単価",
              GOTHIC, 105, 2),
        label(COL_AMOUNT + PAD, TABLE_TOP + PAD, COL_END - COL_AMOUNT - 2 * PAD, ROW_HEIGHT - 2 * PAD, "金額",
              GOTHIC, 105, 2),
    };
    // The inner column rules run from the top of the heading to the table's bottom; the outer
    // edges belong to the frame.
    for (int32_t x : {COL_QTY, COL_PRICE, COL_AMOUNT})
        items.push_back(line(x, TABLE_TOP, 0, tableBottom - TABLE_TOP, 1));
    // These rules lie at the top of each item row, at 5103, 5670 and 6237. The bottom edge at 6804
    // is the frame's.
    for (int r = 1; r <= ITEM_ROWS; ++r) items.push_back(line(0, TABLE_TOP + r * ROW_HEIGHT, COL_END, 0, -2));
    // the total under the amounts, with a double rule above it
    const int32_t totalTop = tableBottom + 57;
    // The box starts 57 twips, 1 mm, below the table, at 6861. The TOTAL entry in
    // sampleFieldBoxes() adds the same 57, so both must change together.
    items.push_back(shaped(KIND_BOX, COL_PRICE, totalTop, COL_END - COL_PRICE, ROW_HEIGHT, 3, 0x000000, 0));
    items.push_back(line(COL_AMOUNT, totalTop, 0, ROW_HEIGHT, 1));
    items.push_back(label(COL_PRICE + PAD, totalTop + PAD, COL_AMOUNT - COL_PRICE - 2 * PAD,
                          ROW_HEIGHT - 2 * PAD, "合計", GOTHIC, 105, 2));

    items.push_back(field(boxOf("CUSTOMER"), std::string(24, '&'), MINCHO, 160));
    items.push_back(field(boxOf("DATE"), "GGGE年M月D日", GOTHIC, 100));
    items.push_back(field(boxOf("NO"), std::string(12, '&'), GOTHIC, 100));
    return items;
}

// The item rows as one GRID: its columns the table's, each cell's text 2 mm
// from its column's edges and 3 mm below its top, the rules the table's
// own lines.
Item rowsGrid(int32_t tableTop) {
    struct Column {
        std::string mask;
        int32_t width;
        int alignment, face;
    };
    // The widths are differences of the column edges, 5103, 1700, 1700 and 2269, which add up to
    // the table's 10772.
    const Column columns[] = {{std::string(24, '&'), COL_QTY - COL_ITEM, 0, MINCHO},
                              {"#,##0", COL_PRICE - COL_QTY, 1, GOTHIC},
                              {"##,##0", COL_AMOUNT - COL_PRICE, 1, GOTHIC},
                              {"#,###,##0", COL_END - COL_AMOUNT, 1, GOTHIC}};
    auto n = [](auto v) { return std::to_string(v); };
    // The description is a list of values parted by tabs and told apart by position, so even an
    // unused one needs its place. The 4 is the column count and must agree with the array above.
    std::string spec = std::string(SAMPLE_GRID_NAME) + "\t4\t" + n(ITEM_ROWS);
    // A right-aligned column takes a negative offset, moving its text inwards from the right edge:
    // the quantity column gives "#,##0", 1700, 1, -20, 30.
    for (const Column &c : columns)
        spec += "\t" + c.mask + "\t" + n(c.width) + "\t" + n(c.alignment) + "\t" +
                n(c.alignment == 1 ? -20 : 20) + "\t30"; // text offsets in 0.1 mm
    spec += "\t0\t0\t0\t0\t0\t0";                        // no lines of its own, horizontal layout
    // The counter is raised before use, so the columns are called col1 to col4.
    int k = 0;
    for (const Column &c : columns)
        spec += "\tcol" + n(++k) + "\t" + n(c.face) + "\t105\t100\t0\t0\t0\t128\t128\t0";
    for (size_t i = 0; i < std::size(columns); ++i) spec += "\t0";
    // The grid starts below the heading row, at 5103, and is 1701 high. Its rows therefore fall
    // between the rules drawn by headerItems().
    return item(KIND_GRID)
        .withText(spec)
        .i32(GRID_X, COL_ITEM)
        .i32(GRID_Y, tableTop + ROW_HEIGHT)
        .i32(GRID_WIDTH, COL_END - COL_ITEM)
        .i32(GRID_HEIGHT, ROW_HEIGHT * ITEM_ROWS)
        .i16(GRID_FONT_INDEX, -1)
        .i16(GRID_FONT_SIZE, 105)
        .i16(GRID_FONT_WIDTH, 100)
        .u8(GRID_CHAR_PITCH, 128)
        .i32(GRID_TEXT_COLOUR, 0x000000)
        .i32(GRID_BACKGROUND_COLOUR, 0xFFFFFF);
}

// The QR Code of the invoice number, 18 mm square, right of the sender.
Item invoiceQr() {
    // The two tabs in a row hold an empty value, which keeps the last one in its position.
    const std::string params = std::string(SAMPLE_QR_NAME) + "\t10\t1\t0\t8\t180\t\t0";
    // The right edge, 9752 + 1020 = 10772, is flush with the table's, and the bottom, 3300 + 1020
    // = 4320, stays clear of the table's top at 4536.
    return big(BIG_SUB_BARCODE, false, params)
        .i32(BIG_X, SAMPLE_QR_X)
        .i32(BIG_Y, SAMPLE_QR_Y)
        .i32(BIG_WIDTH, 1020)
        .i32(BIG_HEIGHT, 1020);
}

// Both variants share the header and the total, so a change to either reaches both forms.
Form invoiceForm(bool gridRows) {
    Form f;
    f.version = 501;
    f.fonts = {Font{GOTHIC, 0, toCodePage932("ＭＳ ゴシック")}, Font{MINCHO, 0, toCodePage932("ＭＳ 明朝")}};
    Section s;
    s.name = "MAIN";
    s.marginLeft = SAMPLE_MARGIN_LEFT; // 1 cm
    s.marginTop = SAMPLE_MARGIN_TOP;
    // An A4 page is 11906 by 16838 twips. Less both margins the width is 10772, equal to COL_END,
    // so the table fills the area exactly.
    s.areaWidth = 11906 - 2 * SAMPLE_MARGIN_LEFT;
    s.areaHeight = 16838 - 2 * SAMPLE_MARGIN_TOP;
    s.items = headerItems();
    std::vector<Item> &items = s.items;
    if (gridRows) {
        items.push_back(rowsGrid(TABLE_TOP));
        items.push_back(invoiceQr());
    } else {
        // Field names count from 1. Raising ITEM_ROWS alone makes boxOf() throw for ITEM4 until
        // sampleFieldBoxes() has the new row.
        for (int r = 1; r <= ITEM_ROWS; ++r) {
            const std::string n = std::to_string(r);
            items.push_back(field(boxOf(("ITEM" + n).c_str()), std::string(24, '&'), MINCHO, 105));
            items.push_back(field(boxOf(("QTY" + n).c_str()), "#,##0", GOTHIC, 105, 1));
            items.push_back(field(boxOf(("PRICE" + n).c_str()), "##,##0", GOTHIC, 105, 1));
            items.push_back(field(boxOf(("AMOUNT" + n).c_str()), "#,###,##0", GOTHIC, 105, 1));
        }
    }
    items.push_back(field(boxOf("TOTAL"), "#,###,##0", GOTHIC, 120, 1).u8(TEXT_BOLD, 1));
    // The section is copied here, so its items must be complete by this point.
    f.sections = {s};
    return f;
}

} // namespace

// Throws when the system has no such converter or the text has a character the code page lacks,
// instead of storing a damaged text.
std::string toCodePage932(const std::string &utf8) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter");
    // Ample room, as a character takes at most two bytes in the code page and at least one in
    // UTF-8. For 請求書, 9 bytes in, the buffer is 22; 16 remain unused and the result is cut to 6.
    std::string out(utf8.size() * 2 + 4, '\0');
    char *in = const_cast<char *>(utf8.data());
    size_t inLeft = utf8.size();
    char *o = out.data();
    size_t outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
    // Closed before the result is checked, so the throw below does not leak the converter.
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) throw std::runtime_error("not in code page 932: " + utf8);
    out.resize(out.size() - outLeft);
    return out;
}

const std::vector<FieldBox> &sampleFieldBoxes() {
    // Rows count from 0 here, and the + 1 skips the heading: row(0) is 4536 + 567 + 113 = 5216.
    // Row ITEM_ROWS would be the one just below the table, which TOTAL uses.
    auto row = [](int r) { return TABLE_TOP + ROW_HEIGHT * (r + 1) + PAD; };
    const int32_t h = ROW_HEIGHT - 2 * PAD;
    // Built on the first call and kept, so references to the boxes stay valid for the rest of the
    // program.
    static const std::vector<FieldBox> boxes = {
        {"CUSTOMER", 0, 1701, 5670, 454},
        {"DATE", 7370, 1134, 3402, 340},
        {"NO", 7370, 1531, 3402, 340},
        {"ITEM1", COL_ITEM + PAD, row(0), COL_QTY - COL_ITEM - 2 * PAD, h},
        {"QTY1", COL_QTY + PAD, row(0), COL_PRICE - COL_QTY - 2 * PAD, h},
        {"PRICE1", COL_PRICE + PAD, row(0), COL_AMOUNT - COL_PRICE - 2 * PAD, h},
        {"AMOUNT1", COL_AMOUNT + PAD, row(0), COL_END - COL_AMOUNT - 2 * PAD, h},
        {"ITEM2", COL_ITEM + PAD, row(1), COL_QTY - COL_ITEM - 2 * PAD, h},
        {"QTY2", COL_QTY + PAD, row(1), COL_PRICE - COL_QTY - 2 * PAD, h},
        {"PRICE2", COL_PRICE + PAD, row(1), COL_AMOUNT - COL_PRICE - 2 * PAD, h},
        {"AMOUNT2", COL_AMOUNT + PAD, row(1), COL_END - COL_AMOUNT - 2 * PAD, h},
        {"ITEM3", COL_ITEM + PAD, row(2), COL_QTY - COL_ITEM - 2 * PAD, h},
        {"QTY3", COL_QTY + PAD, row(2), COL_PRICE - COL_QTY - 2 * PAD, h},
        {"PRICE3", COL_PRICE + PAD, row(2), COL_AMOUNT - COL_PRICE - 2 * PAD, h},
        {"AMOUNT3", COL_AMOUNT + PAD, row(2), COL_END - COL_AMOUNT - 2 * PAD, h},
        {"TOTAL", COL_AMOUNT + PAD, row(ITEM_ROWS) + 57, COL_END - COL_AMOUNT - 2 * PAD, h},
    };
    return boxes;
}

Form sampleForm() { return invoiceForm(false); }

// Of the boxes in sampleFieldBoxes(), only CUSTOMER, DATE, NO and TOTAL are fields on this form;
// the grid covers the others.
Form sampleGridForm() { return invoiceForm(true); }
} // namespace fb
