// The customer barcode's address normalisation: worked addresses and hand
// cases (numerals, address words, full-width characters, floors, letters
// at the 13-character cut, filling), refusals, long texts, the field check,
// and the bars of the code strings against zint's Japan Post symbol.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "barcode/barcode_checks.h"
#include "barcode/barcode_support.h"
#include "barcode/customer_address.h"
#include "barcode/customer_symbol.h"
#include "kbrapi101.h"
#include "support/cp932_text.h"

namespace {

struct Conversion {
    std::u16string address;
    const char *readable;
    const char *codes; // null: checked through zint only
};

// The worked conversions, and hand cases.
const Conversion WORKED[] = {
    {u"4600001 1丁目2番地3号", "1-2-3", "<46000011-2-3%%%%%%%%3>"},
    {u"263-0023 東市西区緑町3丁目30-8 中央ビル403号", "3-30-8-403", "<26300233-30-8-403%%%5>"},
    {u"1500001 二十三番地五", "23-5", "<150000123-5%%%%%%%%%@>"},
    {u"4600001 三十五", "35", "<460000135%%%%%%%%%%%*>"},
    {u"4600001 十丁目二十番地", "10-20", "<460000110-20%%%%%%%%+>"},
    {u"100-0013 南市北町1-3-2 本館A棟6F", "1-3-2A6", "<10000131-3-2!06%%%%%&>"},
    {u"4600001 四谷1-2", "1-2", "<46000011-2%%%%%%%%%%7>"},
    {u"4600001 AB-12", "12", "<460000112%%%%%%%%%%%3>"},
    {u"4600001", "", "<4600001%%%%%%%%%%%%%+>"},
};

const Conversion HAND[] = {
    // Every numeral, the separator の between them; the code is cut at 13.
    {u"4600001 一の二の三の四の五の六の七の八の九", "1-2-3-4-5-6-7-8-9", nullptr},
    {u"4600001 壱番弐号参", "1-2-3", nullptr},
    {u"4600001 拾五番地", "15", nullptr},
    {u"4600001 百二十三", "123", nullptr},
    {u"4600001 千二百三十四", "1234", nullptr},
    {u"4600001 二千十", "2010", nullptr},
    {u"4600001 三百", "300", nullptr},
    {u"4600001 百十", "110", nullptr},
    {u"4600001 千", "1000", nullptr},
    {u"4600001 一二三", "123", nullptr},
    {u"4600001 九千九百九十九", "9999", nullptr},
    {u"4600001 二一四七四八三六四七", "2147483647", nullptr},
    // 〇 is the zero of the numerals written digit by digit.
    {u"4600001 二〇三", "203", nullptr},
    {u"4600001 二〇三番地一〇", "203-10", nullptr},
    {u"4600001 千〇五", "1005", nullptr},
    {u"4600001 〇", "0", nullptr},
    // Address words.
    {u"4600001 5丁3番", "5-3", nullptr},
    {u"4600001 2線4号", "2-4", nullptr},
    {u"0280000 三地割12", "3-12", nullptr},
    {u"4600001 1ノ2", "1-2", nullptr},
    {u"4600001 七丁目八番地九号", "7-8-9", nullptr},
    // Full-width and half-width digits and hyphens.
    {u"４６０－０００１ １－２－３", "1-2-3", "<46000011-2-3%%%%%%%%3>"},
    {u"460-0001 1-2-3", "1-2-3", "<46000011-2-3%%%%%%%%3>"},
    {u"46-00-001 12－34", "12-34", nullptr},
    {u"4600001-1-2", "1-2", nullptr},
    // Floors.
    {u"4600001 1-2-3 5F", "1-2-3-5", nullptr},
    {u"4600001 12F-3", "12-3", nullptr},
    {u"4600001 1-2 3F4", "1-2-3-4", nullptr},
    {u"4600001 1-2 ３Ｆ", "1-2-3", nullptr},
    {u"4600001 1-2 3階", "1-2-3", nullptr},
    // A kanji numeral joined to the floor word reads as part of a name.
    {u"4600001 1-2 三階", "1-2", nullptr},
    // Letters: single ones stay, runs vanish, full-width and lower-case fold.
    {u"4600001 1-2 B棟", "1-2B", "<46000011-2!1%%%%%%%%4>"},
    {u"4600001 1-2c", "1-2C", nullptr},
    {u"4600001 1－2Ｋ", "1-2K", "<46000011-2#0%%%%%%%%4>"},
    {u"4600001 1ｚ", "1Z", nullptr},
    {u"4600001 1-AB-2", "1-2", nullptr},
    {u"4600001 1AB", "1", nullptr},
    {u"4600001 U1", "U1", nullptr},
    // Letters at the 13-character cut: a pair that fits, one that keeps
    // only its control code, one past the cut.
    {u"4600001 1-2-3-4-5-6A", "1-2-3-4-5-6A", "<46000011-2-3-4-5-6!02>"},
    {u"4600001 1-2-3-4-5-67A", "1-2-3-4-5-67A", "<46000011-2-3-4-5-67!%>"},
    {u"4600001 1-2-3-4-5-6-7A", "1-2-3-4-5-6-7A", nullptr},
    {u"4600001 1-2-3-4-5-6-78Z", "1-2-3-4-5-6-78Z", nullptr},
    // Filling.
    {u"4600001 1", "1", "<46000011%%%%%%%%%%%%->"},
    // Dropped signs, spaces, kana whose trail bytes look like letters.
    {u"4600001 1・2", "12", nullptr},
    {u"4600001 1/2.3&4", "1234", nullptr},
    {u"4600001 1 2", "1-2", nullptr},
    {u"4600001 3ア", "3", nullptr},
    {u"4600001 3ソ4", "3-4", nullptr},
    {u"4600001 ｱｲ1", "1", nullptr},
};

// The check character as the symbol's rules compute it.
char checkOf(const std::string &codes) {
    const std::string set = "0123456789-!#$%&+*@";
    int sum = 0;
    for (char c : codes) sum += static_cast<int>(set.find(c));
    return set[(19 - sum % 19) % 19];
}

CustomerAddress convert(const std::string &address) {
    CustomerAddress out;
    EXPECT_EQ(normalizeCustomerAddress(address.c_str(), out), 0) << address;
    return out;
}

void expectConversion(const Conversion &c) {
    const std::string address = cp932Of(c.address);
    const CustomerAddress out = convert(address);
    EXPECT_EQ(out.readable, c.readable) << address;
    ASSERT_EQ(out.codes.size(), 23u) << address;
    EXPECT_EQ(out.codes.front(), '<');
    EXPECT_EQ(out.codes.back(), '>');
    EXPECT_EQ(out.codes[21], checkOf(out.codes.substr(1, 20))) << address;
    if (c.codes) {
        EXPECT_EQ(out.codes, c.codes) << address;
    }
}

TEST(CustomerAddress, WorkedConversions) {
    for (const Conversion &c : WORKED) expectConversion(c);
}

TEST(CustomerAddress, HandCases) {
    for (const Conversion &c : HAND) expectConversion(c);
}

TEST(CustomerAddress, Refusals) {
    const struct {
        std::u16string address;
        int32_t reason;
    } cases[] = {
        {u"460-000", ERR_BARCODE_LENGTH},                      // 7 bytes, 6 digits
        {u"46000", ERR_BARCODE_LENGTH},                        // short
        {u"", ERR_BARCODE_LENGTH},                             // nothing
        {u"460 0001 1-2", ERR_BARCODE_CHAR},                   // a space among the digits
        {u"460A001", ERR_BARCODE_CHAR},                        // a letter among them
        {u"〒4600001", ERR_BARCODE_CHAR},                      // a postal mark before them
        {u"460ー0001", ERR_BARCODE_CHAR},                      // a long-vowel mark is not a hyphen
        {u"４６０ ０００１", ERR_BARCODE_CHAR},                // full-width digits, a space
        {u"4600001 二一四七四八三六四八", ERR_BARCODE_LENGTH}, // 2^31
        {u"4600001 一二三四五六七八九一二三四五六七八九一二三四五六七", ERR_BARCODE_LENGTH},
        {u"4600001 1-2 "
         u"九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九九"
         u"九九九九九九九九九九九九九九九九九",
         ERR_BARCODE_LENGTH},
    };
    for (const auto &c : cases) {
        const std::string address = cp932Of(c.address);
        CustomerAddress out{"kept", "kept"};
        EXPECT_EQ(normalizeCustomerAddress(address.c_str(), out), ERR_CUSTOMER_ADDRESS) << address;
        EXPECT_EQ(convertCustomerAddress(address.c_str(), out), c.reason) << address;
        EXPECT_EQ(out.codes, "kept");
        EXPECT_EQ(out.readable, "kept");
    }
}

// Texts beyond any fixed work buffer: long names, long numerals whose value
// still fits, long readable forms, a lead byte without its trail byte.
TEST(CustomerAddress, LongTextsAndBrokenCharacters) {
    std::u16string names = u"4600001 ";
    for (int i = 0; i < 3000; ++i) names += u"東";
    names += u"1-2";
    expectConversion({names, "1-2", "<46000011-2%%%%%%%%%%7>"});

    std::u16string thousands = u"4600001 ";
    for (int i = 0; i < 120; ++i) thousands += u"千";
    expectConversion({thousands, "120000", nullptr});

    std::string ones = "4600001 ";
    std::string readable;
    for (int i = 0; i < 400; ++i) {
        ones += "1-";
        readable += i ? "-1" : "1";
    }
    const CustomerAddress out = convert(ones);
    EXPECT_EQ(out.readable, readable);
    const std::string cut = "4600001" + std::string("1-1-1-1-1-1-1");
    EXPECT_EQ(out.codes, "<" + cut + checkOf(cut) + ">");

    // A lead byte at the end stands alone: a hyphen in the address, a
    // character outside the postal code.
    const std::string broken = "4600001 1-2\x88";
    EXPECT_EQ(convert(broken).readable, "1-2");
    const std::string brokenPostal = "460000\x88";
    CustomerAddress none;
    EXPECT_EQ(convertCustomerAddress(brokenPostal.c_str(), none), ERR_BARCODE_CHAR);
}

// The barcode-field check hands back the readable form and refuses what
// the symbol cannot be drawn from.
TEST(CustomerAddress, FieldCheck) {
    char text[64];
    const std::string worked = cp932Of(u"263-0023 東市西区緑町3丁目30-8 中央ビル403号");
    EXPECT_EQ(normalizeBarcodeData(KB_BARCODE_CUSTOMER, 0, worked.c_str(), text, sizeof text), 0);
    EXPECT_STREQ(text, "3-30-8-403");
    const struct {
        std::u16string data;
        int32_t result;
    } refused[] = {
        {u"460-000", KB_ERR_BARCODE_LENGTH},
        {u"460 0001 1-2", KB_ERR_BARCODE_CHAR},
        {u"4600001 二一四七四八三六四八", KB_ERR_BARCODE_LENGTH},
    };
    for (const auto &c : refused) {
        std::strcpy(text, "kept");
        const std::string data = cp932Of(c.data);
        EXPECT_EQ(normalizeBarcodeData(KB_BARCODE_CUSTOMER, 0, data.c_str(), text, sizeof text), c.result)
            << data;
        EXPECT_STREQ(text, "kept");
    }
    // A readable form longer than the buffer is refused, the buffer untouched.
    std::strcpy(text, "kept");
    const std::string longForm = "4600001 " + std::string(70, '1');
    EXPECT_EQ(normalizeBarcodeData(KB_BARCODE_CUSTOMER, 0, longForm.c_str(), text, sizeof text),
              KB_ERR_BARCODE_LENGTH);
    EXPECT_STREQ(text, "kept");
}

// zint's Japan Post symbol from the postal code and the address characters
// of a code string, letters given as letters.
std::vector<int> zintBars(const std::string &codes) {
    std::string input = codes.substr(1, 7);
    for (size_t i = 8; i < 21 && codes[i] != '%'; ++i) {
        const char c = codes[i];
        if (c == '!' || c == '#' || c == '$') {
            input += static_cast<char>((c == '!' ? 'A' : c == '#' ? 'K' : 'U') + codes[++i] - '0');
        } else {
            input += c;
        }
    }
    return bctest::zintJapanPostBars(input);
}

// A code string whose last address place holds a lone control code has no
// zint input (zint takes only whole letters).
bool zintCanSay(const std::string &codes) {
    for (size_t i = 8; i < 21; ++i)
        if (codes[i] == '!' || codes[i] == '#' || codes[i] == '$') {
            if (i == 20) return false;
            ++i;
        }
    return true;
}

void expectZintBars(const std::string &codes, const std::string &what) {
    std::vector<CustomerBarKind> kinds;
    ASSERT_TRUE(customerBarKinds(codes, kinds)) << what;
    ASSERT_EQ(kinds.size(), 67u) << what;
    const std::vector<int> ours(kinds.begin(), kinds.end());
    EXPECT_EQ(ours, zintBars(codes)) << what << " " << codes;
}

TEST(CustomerAddress, BarsEqualZint) {
    for (const Conversion &c : WORKED) expectZintBars(convert(cp932Of(c.address)).codes, cp932Of(c.address));
    for (const Conversion &c : HAND) {
        const std::string codes = convert(cp932Of(c.address)).codes;
        if (zintCanSay(codes)) expectZintBars(codes, cp932Of(c.address));
    }
}

// Addresses put together at random from numerals, address words, digits,
// letters, names and signs: every check value comes up, so every control
// code's bars are compared.
TEST(CustomerAddress, RandomAddressesEqualZint) {
    const std::u16string pieces[] = {
        u"一", u"二", u"三", u"四", u"五",   u"六",   u"七",   u"八",   u"九", u"壱", u"弐",
        u"参", u"十", u"拾", u"百", u"千",   u"丁目", u"番地", u"号",   u"の", u"ノ", u"線",
        u"丁", u"番", u"-",  u"－", u"1",    u"23",   u"４",   u"５６", u"A",  u"ｂ", u"Ｑ",
        u"Z",  u"F",  u"3F", u"階", u"ビル", u"東",   u" ",    u"・",   u"/",
    };
    std::mt19937 random(22);
    std::set<char> checks;
    int compared = 0;
    for (int n = 0; n < 400; ++n) {
        std::u16string address;
        for (int i = 0; i < 7; ++i) address += static_cast<char16_t>(u'0' + random() % 10);
        address += u" ";
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) address += pieces[random() % std::size(pieces)];
        const std::string text = cp932Of(address);
        CustomerAddress out;
        ASSERT_EQ(normalizeCustomerAddress(text.c_str(), out), 0) << text;
        EXPECT_EQ(out.codes[21], checkOf(out.codes.substr(1, 20))) << text;
        if (!zintCanSay(out.codes)) continue;
        expectZintBars(out.codes, text);
        checks.insert(out.codes[21]);
        ++compared;
    }
    EXPECT_GT(compared, 300);
    EXPECT_EQ(checks.size(), 19u);
}

} // namespace
