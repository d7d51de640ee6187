// A job's PDF page as poppler and Ghostscript show it against the page image
// of the same job.
#include <gtest/gtest.h>

#include "forms/basic_item_format.h"
#include "kbrapi101.h"
#include "support/page_agreement.h"
#include "support/sample_form.h"

namespace {

using agreement::Outputs;
using agreement::Scene;

struct Filled {
    const char *name;
    const char *value;
};

const Filled kInvoice[] = {
    {"CUSTOMER", "株式会社 山田商事"}, {"DATE", "2026/12/18"}, {"NO", "2026-0042"},  {"ITEM1", "ボールペン 黒"},
    {"QTY1", "120"},                   {"PRICE1", "85"},       {"AMOUNT1", "10200"}, {"ITEM2", "ノート A4"},
    {"QTY2", "50"},                    {"PRICE2", "230"},      {"AMOUNT2", "11500"}, {"ITEM3", "封筒 長形3号"},
    {"QTY3", "400"},                   {"PRICE3", "12"},       {"AMOUNT3", "4800"},  {"TOTAL", "26500"},
};

std::string cp932(const char *utf8) { return fb::toCodePage932(utf8); }
const uint16_t *units(const std::u16string &text) { return reinterpret_cast<const uint16_t *>(text.c_str()); }

// An A4 page without margins whose font table holds `faces` (UTF-8).
fb::Form page(const std::vector<const char *> &faces = {}, std::vector<fb::Item> items = {}) {
    fb::Form f;
    f.version = 501;
    for (size_t i = 0; i < faces.size(); ++i) f.fonts.push_back({static_cast<int>(i), 0, cp932(faces[i])});
    fb::Section s;
    s.name = "MAIN";
    s.items = std::move(items);
    f.sections = {s};
    return f;
}

// A version-1 text item of one line, `size` in tenths of a point.
fb::Item textItem(int kind, int32_t x, int32_t y, int32_t w, int32_t h, const std::string &text, int face,
                  int size, int angle = 0, int direction = 0) {
    fb::Item it = kind == form::KIND_TEXT ? fb::text(x, y, w, h, text, face) : fb::data(x, y, w, h, text, face);
    return it.i16(8, 1).i16(20, angle).i16(22, direction).i16(24, size).u8(28, 128).u8(29, 128).i32(60, 0);
}

class PageAgreement : public ::testing::Test {
protected:
    agreement::Folder folder{"kbagree"};

    void expectAgreement(const Scene &scene) {
        const Outputs out = agreement::drawScene(scene, folder.path());
        ASSERT_GT(out.dpi, 0);
        for (const agreement::Reader &reader : agreement::readers()) {
            SCOPED_TRACE(reader.name);
            const agreement::Raster render = reader.render(out.pdf, out.dpi);
            agreement::writeComparison(out.image, render,
                                       folder.file(scene.name + "." + reader.name + ".compare.ppm"));
            const auto faults = agreement::disagreeingCells(out.image, render);
            EXPECT_TRUE(faults.empty()) << scene.name << ": " << agreement::describe(faults);
        }
    }
};

TEST_F(PageAgreement, FilledInvoice) {
    for (const bool utf8 : {true, false}) {
        Scene scene;
        scene.name = utf8 ? "invoice-utf8" : "invoice-cp932";
        scene.form = fb::sampleForm();
        if (utf8) scene.settings = [](int32_t h) { EXPECT_EQ(kbSetLong(h, 46, 2), 0); };
        scene.draw = [utf8](int32_t h) {
            for (const Filled &f : kInvoice) {
                const std::string value = utf8 ? f.value : fb::toCodePage932(f.value);
                EXPECT_EQ(kbSetFieldText(h, f.name, value.c_str()), 0) << f.name;
            }
            EXPECT_EQ(kbDrawForm(h, 1), 0);
        };
        expectAgreement(scene);
    }
}

TEST_F(PageAgreement, FreeTextInEveryKindOfFace) {
    Scene scene;
    scene.name = "free-text";
    scene.form = page();
    scene.draw = [](int32_t h) {
        struct Line {
            const char *face;
            int size;
            const char *text;
        };
        const Line lines[] = {
            {"ＭＳ 明朝", 160, "株式会社 見本商会 Latin ABC xyz 123"},
            {"ＭＳ ゴシック", 120, "ｶﾀｶﾅ ﾃｽﾄ half-width 12,345 全角　空白"},
            {"ＭＳ Ｐゴシック", 120, "Proportional Latin ilWM in P ゴシック"},
            {"Arial", 120, "Latin ABC xyz 123 in Arial"},
            {"Helvetica", 120, "Helvetica ABC xyz 123"},
            {"Times-Roman", 140, "Times-Roman Quick brown fox"},
            {"Courier", 120, "Courier 0123 - ASCII hyphen"},
            {"ＭＳ 明朝", 300, "大きな文字 Big"},
        };
        int32_t y = 1000;
        for (const Line &l : lines) {
            EXPECT_EQ(kbSetFont(h, cp932(l.face).c_str(), l.size, 0, 0, 100, 0), 0) << l.face;
            EXPECT_EQ(kbDrawText(h, 1000, y, 20000, y + 2000, 0, 0, 0, 0, 0, 0, 0, cp932(l.text).c_str()), 0)
                << l.text;
            y += l.size * 5 + 200;
        }
        EXPECT_EQ(kbSetFont(h, cp932("ＭＳ 明朝").c_str(), 140, 0, 0, 100, 0), 0);
        EXPECT_EQ(kbDrawTextW(h, 1000, y, 20000, y + 2000, 0, 0, 0, 0, 0, 0, 0,
                              units(u"UTF-16 全角ＡＢＣ half abc 漢字 - end")),
                  0);
    };
    expectAgreement(scene);
}

TEST_F(PageAgreement, VerticalText) {
    Scene scene;
    scene.name = "vertical";
    scene.form = page();
    scene.draw = [](int32_t h) {
        EXPECT_EQ(kbSetFont(h, cp932("@ＭＳ 明朝").c_str(), 160, 0, 0, 100, 0), 0);
        EXPECT_EQ(kbDrawText(h, 2000, 2000, 3000, 20000, 0, 0, 0, 1, 0, 0, 0,
                             cp932("縦書き（テスト）です。、「括弧」ABC１２").c_str()),
                  0);
        EXPECT_EQ(kbDrawTextW(h, 5000, 2000, 6000, 20000, 0, 0, 0, 1, 0, 0, 0,
                              units(u"縦書き（テスト）です。、「括弧」ABC１２")),
                  0);
    };
    expectAgreement(scene);
}

TEST_F(PageAgreement, RotatedFreeText) {
    Scene scene;
    scene.name = "rotated-free";
    scene.form = page();
    scene.draw = [](int32_t h) {
        const int angles[] = {0, 30, 90, 180, 270};
        for (int i = 0; i < 5; ++i) {
            EXPECT_EQ(kbSetFont(h, cp932("ＭＳ ゴシック").c_str(), 140, 0, 0, 100, angles[i]), 0);
            const int32_t x = 3000 + (i % 3) * 6000, y = 4000 + (i / 3) * 9000;
            EXPECT_EQ(kbDrawText(h, x, y, x + 5000, y + 1000, 0, 0, 0, 0, 0, 0, 0, cp932("回転Ab12").c_str()), 0);
        }
    };
    expectAgreement(scene);
}

TEST_F(PageAgreement, RotatedItems) {
    std::vector<fb::Item> items;
    const int angles[] = {0, 30, 90, 180, 270};
    for (int i = 0; i < 5; ++i) {
        const int32_t x = 1700 + (i % 3) * 3400, y = 2000 + (i / 3) * 5000;
        items.push_back(textItem(form::KIND_TEXT, x, y, 2000, 400, cp932("文字Ab12"), 0, 140, angles[i]));
        items.push_back(textItem(form::KIND_DATA, x, y + 2200, 2000, 400, "F" + std::to_string(i) + "\t&&&&&&&&",
                                 0, 140, angles[i]));
    }
    Scene scene;
    scene.name = "rotated-items";
    scene.form = page({"ＭＳ ゴシック"}, items);
    scene.draw = [](int32_t h) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(kbSetFieldText(h, ("F" + std::to_string(i)).c_str(), cp932("値Xy9").c_str()), 0);
        EXPECT_EQ(kbDrawForm(h, 1), 0);
    };
    expectAgreement(scene);
}

TEST_F(PageAgreement, BarcodeFaceText) {
    Scene scene;
    scene.name = "barcode-face";
    scene.form = page({"CN-EAN128S"}, {textItem(form::KIND_TEXT, 1440, 1440, 4000, 600, "ABC123", 0, 240)});
    scene.draw = [](int32_t h) { EXPECT_EQ(kbDrawForm(h, 1), 0); };
    expectAgreement(scene);
}

} // namespace
