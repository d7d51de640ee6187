// Which names the launcher accepts and which file a name finds.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "workbook.h"

namespace {

namespace fs = std::filesystem;
using launcher::findWorkbook;
using launcher::isBareWorkbookName;

// A dot pair is refused only as the whole name or as a step in a path, which is why "a..b" passes
// while ".." and "../book" do not.
TEST(WorkbookName, OnlyANameInsideTheFolderIsAccepted) {
    struct Case {
        std::string name;
        bool bare;
    };
    // The last entry needs its explicit length of 5: built from the literal alone, the string
    // would end at the zero byte and test the acceptable name "bo".
    const Case cases[] = {
        {"", true},
        {"book", true},
        {"book.xlsm", true},
        {"帳票", true},
        {"a..b", true},
        {"..", false},
        {"../book", false},
        {"sub/book", false},
        {"/book", false},
        {"sub\\book", false},
        {std::string("bo\0ok", 5), false},
    };
    for (const Case &c : cases) EXPECT_EQ(isBareWorkbookName(c.name), c.bare) << c.name;
}

class FindWorkbook : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at once out of each other's files. Tests
        // within one process share the folder, so TearDown has to empty it or leftovers would
        // change the next lookup.
        folder = fs::temp_directory_path() / ("kb-workbook-" + std::to_string(getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void touch(const std::string &name) { std::ofstream(folder / name) << "x"; }
    std::string path(const std::string &name) const { return (folder / name).string(); }

    fs::path folder;
};

TEST_F(FindWorkbook, XlsmComesBeforeXls) {
    // The .xls is created and found alone first, so the second lookup shows preference rather than
    // the only possible match.
    touch("book.xls");
    EXPECT_EQ(findWorkbook(folder, "book"), path("book.xls"));
    touch("book.xlsm");
    EXPECT_EQ(findWorkbook(folder, "book"), path("book.xlsm"));
}

TEST_F(FindWorkbook, TheNameIsTakenWhole) {
    // An extension is appended even to a name that has one: this lookup tries book.xlsm.xlsm and
    // book.xlsm.xls, and the existing book.xlsm is no match.
    touch("book.xlsm");
    EXPECT_EQ(findWorkbook(folder, "book.xlsm"), std::nullopt);
    touch("book.xlsm.xls");
    EXPECT_EQ(findWorkbook(folder, "book.xlsm"), path("book.xlsm.xls"));
    touch(".xlsm");
    EXPECT_EQ(findWorkbook(folder, ""), path(".xlsm"));
}

TEST_F(FindWorkbook, OnlyRegularFilesCount) {
    // A directory carrying the preferred name is passed over without ending the search, so the
    // .xls is still reached.
    fs::create_directories(folder / "book.xlsm");
    EXPECT_EQ(findWorkbook(folder, "book"), std::nullopt);
    touch("book.xls");
    EXPECT_EQ(findWorkbook(folder, "book"), path("book.xls"));
}

TEST_F(FindWorkbook, NoFolderFindsNothing) { EXPECT_EQ(findWorkbook("", "book"), std::nullopt); }

} // namespace
