/*
 * Fills date masks from the digit groups of a value and checks the text, the result code and the
 * era chosen. Table rows go through expectDates, which converts them to code page 932 and passes
 * on the job whose configured eras apply; a null job leaves the built-in ones. The configured-era
 * test is one sequence on a single JobContext, so its later rows depend on what was stored before
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/job_context.h"
#include "forms/date_mask.h"
#include "forms/era_table.h"
#include "mask_test_text.h"

namespace {

struct DateCase {
    std::string mask; // UTF-8
    std::string value;
    std::string out; // UTF-8
};

void expectDates(const JobContext *job, const std::vector<DateCase> &cases) {
    for (const DateCase &c : cases) {
        // Stale text shows that the call replaces the output even where the result is empty.
        std::string out = "junk";
        EXPECT_EQ(fillDateMask(job, sjis(c.mask), sjis(c.value), out, 2063), 0) << c.mask << " " << c.value;
        EXPECT_EQ(out, sjis(c.out)) << c.mask << " " << c.value;
    }
}

// A group shorter than its run gets leading zeros, a longer one is written whole. Letters pick the
// group, so 20240501 is one eight-digit year and the absent month and day become 00. With the time
// shift 9:5 under HH:NN is hour and minute; under five runs 1:2 stays year and month.
TEST(DateMask, LetterRunsAndDigitGroups) {
    expectDates(nullptr, {
                             {"YYYY/MM/DD", "2024/5/1", "2024/05/01"},
                             {"yyyy/mm/dd", "2024/5/1", "2024/05/01"},
                             {"YYYY/MM/DD", "20240501", "20240501/00/00"},
                             {"YY/M/D", "2024/12/31", "2024/12/31"}, // never cut
                             {"MM/DD", "05/01", "01/00"},            // month and day are groups 2 and 3
                             {"Y-M", "1234567890", "123456789-0"},   // a tenth digit starts a group
                             {"YYYY年MM月DD日", "2024年5月1日", "2024年05月01日"},
                             {"ABC", "x", "ABC"},
                             {"ABC", "", ""},
                             {"", "2024", ""},
                             // time shift: at most 4 runs and 3 groups
                             {"HH:NN", "9:5", "09:05"},
                             {"HH:NN:SS", "9:5:7", "09:05:07"},
                             {"YYYY/MM/DD HH:NN", "2024/05/01 09:30", "2024/05/01 09:30"},
                             {"YYYY/MM/DD HH:NN:SS", "2024/5/1 9:30:5", "2024/05/01 09:30:05"},
                             {"YY MM DD HH NN", "1:2", "01 02 00 00 00"},
                             {"HH:NN", "2024/5/1 9:5", "09:05"}, // five groups: hours are group 4
                             // runs past the seventh are not padded
                             {"YY/MM/DD HH:NN:SS EE MM", "2024/5/1 9:3:7", "2024/05/01 09:03:07 06 5"},
                         });
}

// The starting year counts as 1, so 2024 gives 2024 - 2019 + 1 = 6. One G writes the Latin letter,
// two the short name, three the full name. Before the first era E falls back to the western year
// and G writes nothing.
TEST(DateMask, BuiltInErasFromTheirFirstDays) {
    expectDates(nullptr, {
                             {"GGGE年M月D日", "2024/5/1", "令和6年5月1日"},
                             {"GE", "1989/1/7", "S64"},
                             {"GE", "1989/1/8", "H1"},
                             {"GGGEE", "2019/5/1", "令和01"},
                             {"GGGEE", "2019/4/30", "平成31"},
                             {"GGGE", "1989/1/8", "平成1"},
                             {"GGGE", "1926/12/25", "昭和1"},
                             {"GGGE", "1926/12/24", "大正15"},
                             {"GGGE", "1912/7/30", "大正1"},
                             {"GGGE", "1912/7/29", "明治45"},
                             {"GGGE", "1868/10/23", "明治1"},
                             {"GGGE", "1868/10/22", "1868"}, // no era before Meiji
                             {"GG", "1868/1/1", ""},
                             {"GG", "1926/12/25", "昭"},
                             {"G", "1912/7/30", "T"},
                             {"G", "1868/10/23", "M"},
                             {"GGGG", "2024/1/1", ""}, // no name of four letters
                         });
}

TEST(DateMask, ConfiguredEras) {
    JobContext job;
    const std::string era = "20300101:X:" + sjis("新") + ":" + sjis("新元");
    // Date 8, letter 1, short name 2, full name 4 and three colons, counted in code page 932
    // bytes.
    ASSERT_EQ(era.size(), 18u);
    EXPECT_EQ(storeEraDefinition(job, era.c_str()), 0);
    expectDates(&job, {
                          {"E", "2031/6/1", "2"},
                          {"E", "2029/12/31", "11"},
                          {"GE", "2030/1/1", "X1"},
                          {"GG", "2030/1/1", "新"},
                          {"GGGE年", "2035/1/1", "新元6年"},
                          {"GGGE", "2029/12/31", "令和11"},
                      });

    // A full-width colon is a colon; a wrong length is refused.
    const std::string wide = "19000101" + sjis("：") + "Y" + sjis("：") + sjis("旧") + sjis("：") +
                             sjis("旧元");
    // These 21 bytes shrink to 18 once the three two-byte colons are narrowed, so the length has
    // to be judged after that.
    EXPECT_EQ(storeEraDefinition(job, wide.c_str()), 0);
    EXPECT_EQ(std::string(job.eraDefinitions[1]), "19000101:Y:" + sjis("旧") + ":" + sjis("旧元"));
    EXPECT_EQ(storeEraDefinition(job, "20300101:X:AB:CDE"), -2);
    // The configured eras come before the built-in ones.
    expectDates(&job, {{"GE", "2024/5/1", "Y125"}, {"GE", "1899/12/31", "M32"}});

    // A definition with fields of other lengths takes no part; a fourth is
    // not kept.
    std::memcpy(job.eraDefinitions[2], "2040010:XX:AB:CDEF", 19);
    // The planted text also has 18 bytes, but a seven-digit date and two letters, so the total
    // length alone does not qualify it. The year still counts from 2030: 2041 - 2030 + 1 = 12.
    expectDates(&job, {{"GE", "2041/1/1", "X12"}});
    std::memset(job.eraDefinitions[2], 0, sizeof job.eraDefinitions[2]);
    EXPECT_EQ(storeEraDefinition(job, ("20500101:Z:" + sjis("未") + ":" + sjis("未来")).c_str()), 0);
    // The table is full here, yet the call still reports 0.
    EXPECT_EQ(storeEraDefinition(job, ("20600101:W:" + sjis("後") + ":" + sjis("後年")).c_str()), 0);
    // Z in the third slot wins over X in the first: among configured eras the latest start counts,
    // not the slot order. Had W been kept, this would read W11.
    expectDates(&job, {{"GE", "2070/1/1", "Z21"}});
}

TEST(DateMask, HugeGroupsAndLongOutputs) {
    std::string out;
    // Nine-digit groups make dates beyond 32 bits.
    EXPECT_EQ(fillDateMask(nullptr, "GE/MM/DD", "999999999/999999999/999999999", out, 2063), 0);
    EXPECT_EQ(out, "R999997981/999999999/999999999");
    // A picture whose text passes the bound is refused.
    std::string mask;
    // Every Y run repeats the nine-digit year, so the text would need 300 x 10 = 3000 bytes
    // against a bound of 2063.
    for (int i = 0; i < 300; ++i) mask += "Y/";
    EXPECT_EQ(fillDateMask(nullptr, mask, "123456789", out, 2063), -72);
    EXPECT_EQ(out, "");
    // The result has 10 bytes: the bound is inclusive, and no shortened date is returned.
    EXPECT_EQ(fillDateMask(nullptr, "YYYY/MM/DD", "2024/5/1", out, 9), -72);
    EXPECT_EQ(fillDateMask(nullptr, "YYYY/MM/DD", "2024/5/1", out, 10), 0);
    EXPECT_EQ(out, "2024/05/01");
}

} // namespace
