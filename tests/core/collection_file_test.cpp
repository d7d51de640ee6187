// Collection jobs and the collection file: the head and the table read by
// their layout, the pages as metafiles, the lifecycle edge cases, nothing
// left or used beside the output, pages that cannot be added and files that
// cannot be written, and the settings text the file carries for its
// reference printer.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <numeric>
#include <set>

#include "collection_fixture.h"
#include "jobs/metafile_collection.h"
#include "platform/emf_format.h"
#include "platform/little_endian.h"
#include "support/small_tmpfs.h"

namespace {

using CollectionFile = CollectionTest;

// Names beside an output that others may have made beforehand: the output's
// name with a suffix.
const char *const SUFFIXED_NAMES[] = {".$ctmp1$", ".$ctmp2$", ".$ctmp3$"};

// Uses lstat, which does not follow links, so a link whose target is gone still counts as
// existing.
bool exists(const std::string &p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

// Reads in binary so the bytes come back unchanged. A file that cannot be opened gives an empty
// string, not an error, so a missing file fails a comparison with its expected text.
std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A page of one rectangle and a line of text.
PageDrawing simplePage(int n) {
    // The page number is captured by value, because the drawing runs after this function has
    // returned. It both appears in the text and moves it 1000 units further down, so pages drawn
    // with different numbers have different content.
    return {"simple", [n](int32_t h, const std::string &) {
                ASSERT_EQ(kbSetFont(h, "IPAGothic", 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
                EXPECT_EQ(kbDrawText(h, 2000, 2000 + n * 1000, 15000, 4000 + n * 1000, 0, 0, KB_ALIGN_START,
                                     KB_DIRECTION_HORIZONTAL, KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF,
                                     KB_WORD_WRAP_OFF, ("Page " + std::to_string(n)).c_str()),
                          0);
            }};
}

// Nothing of the job's is left beside the output: no name but the output's
// own begins with the output's name, hidden or not (names the test made
// aside).
void expectNoTemporaryFiles(const std::string &out, const std::set<std::string> &madeByTheTest = {}) {
    // The output must be named with its folder: an empty parent path would make directory_iterator
    // throw.
    const std::filesystem::path file(out);
    const std::string base = file.filename().string();
    for (const auto &entry : std::filesystem::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name == base || madeByTheTest.count(name)) continue;
        // rfind with position 0 can only match at the start, so it returns 0 just for names that
        // begin with the base. With "three.cmf" as the output, "three.cmf.$ctmp1$" fails here,
        // while "victim.$ctmp1$" passes.
        EXPECT_NE(name.rfind(base, 0), 0u) << name;
        EXPECT_NE(name.rfind("." + base, 0), 0u) << name;
    }
}

// Every page a whole metafile of the page's frame, the table's offsets the
// running sum of the sizes, nothing after the last page.
void expectTrueTable(const CollectionBytes &c, int pages) {
    // The magic and the counts are asserted before the table is indexed. A failed assertion leaves
    // this function only, and the calling test goes on.
    ASSERT_EQ(c.magic, cmf::MAGIC);
    ASSERT_EQ(c.pageCount, pages);
    ASSERT_EQ(c.entries.size(), static_cast<size_t>(pages));
    EXPECT_EQ(c.headSize, 320u + 12u * static_cast<size_t>(pages));
    // Offsets count from the end of the head, not from the start of the file. Two pages of 1000
    // and 1200 bytes would have offsets 0 and 1000, in a file of 344 + 2200 = 2544 bytes.
    uint64_t sum = 0;
    for (int i = 0; i < pages; ++i) {
        const CollectionBytes::Entry &e = c.entries[static_cast<size_t>(i)];
        EXPECT_EQ(e.offset, sum) << "page " << i;
        EXPECT_EQ(e.byteCount, e.size) << "page " << i;
        sum += e.size;
        const std::vector<uint8_t> emf = c.page(static_cast<size_t>(i));
        // The size is asserted before the header fields are read straight from the raw bytes,
        // which a shorter page would not hold.
        ASSERT_GE(emf.size(), win::emf::header::FULL_SIZE) << "page " << i;
        EXPECT_EQ(readU32(emf.data()), win::emf::HEADER);
        EXPECT_EQ(readU32(emf.data(), win::emf::header::SIGNATURE_AT), win::emf::SIGNATURE);
        EXPECT_EQ(readU32(emf.data(), win::emf::header::BYTES), e.size);
        // The frame is four 32-bit values: left, top, right and bottom. Bytes 8 and 12 into it are
        // therefore the right and bottom edges, which match the page size when the frame starts at
        // 0.
        EXPECT_EQ(readI32(emf.data(), win::emf::header::FRAME + 8), c.pageWidth);
        EXPECT_EQ(readI32(emf.data(), win::emf::header::FRAME + 12), c.pageHeight);
    }
    EXPECT_EQ(c.bytes.size(), c.headSize + sum);
}

TEST_F(CollectionFile, HeadTableAndPagesAsTheLayoutSays) {
    const std::string out = path("three.cmf");
    const int32_t h = collectionJob(out, 21000, 29700);
    // Text i goes in under number 11 + i, so these are 11 to 15. The empty third one is never set
    // and must still read back as empty, without shifting the others; the fourth has 32 characters
    // and must come back whole.
    const char *texts[5] = {"first text", "second", "", "fourth: 32 characters exactly!!!", "fifth"};
    for (int i = 0; i < 5; ++i) {
        if (texts[i][0]) {
            ASSERT_EQ(kbSetString(h, 11 + i, texts[i]), 0);
        }
    }
    ASSERT_EQ(kbStartDoc(h, "the document", nullptr), 0);
    recordPages(h, {simplePage(1), simplePage(2), simplePage(3)});
    EXPECT_EQ(kbEndDoc(h), 0);
    // Checked before kbClose, so kbEndDoc by itself has to leave the folder tidy.
    expectNoTemporaryFiles(out);
    EXPECT_EQ(kbClose(h), 0);

    const CollectionBytes c = readCollection(out);
    expectTrueTable(c, 3);
    EXPECT_EQ(c.headSize, 356u) << "three pages: 320 + 3 x 12 before the page data";
    EXPECT_EQ(c.entries[0].offset, 0u);
    EXPECT_EQ(c.reserved, 0u);
    EXPECT_EQ(c.pageWidth, 21000);
    EXPECT_EQ(c.pageHeight, 29700);
    EXPECT_EQ(c.documentName, "") << "only printer jobs keep the document's name";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(c.texts[static_cast<size_t>(i)], texts[i]) << i;
    // The virtual printer: A4 portrait at 600 dpi.
    EXPECT_EQ(c.settings, "1,9,,,,,,600,,,600,,");
}

struct SettingsCase {
    const char *what;
    short orientation, paper, width, length; // DEVMODE members given (0: not given)
    const char *text;
};

// Calls collectionSettingsText directly on a device context, without a job. In the last case width
// 1000 and length 1500 come out length first, behind 256 in the paper's place, the number Windows
// uses for a user-defined size.
TEST_F(CollectionFile, TheSettingsTextDescribesTheReferencePrinter) {
    const SettingsCase cases[] = {
        {"A4 portrait", 0, 0, 0, 0, "1,9,,,,,,600,,,600,,"},
        {"A3 landscape", 2, 8, 0, 0, "2,8,,,,,,600,,,600,,"},
        {"B5", 1, 13, 0, 0, "1,13,,,,,,600,,,600,,"},
        {"a size of its own", 1, 0, 1000, 1500, "1,256,1500,1000,,,,600,,,600,,"},
    };
    for (const SettingsCase &c : cases) {
        win::DEVMODEA dm{};
        dm.dmSize = sizeof dm;
        dm.dmSpecVersion = win::DM_SPECVERSION;
        // A DEVMODE member counts only when its bit is set in dmFields. The first case sets none,
        // so its orientation 1 and paper 9 are the printer's own defaults.
        if (c.orientation) {
            dm.dmFields |= win::DM_ORIENTATION;
            dm.dmOrientation = c.orientation;
        }
        if (c.paper) {
            dm.dmFields |= win::DM_PAPERSIZE;
            dm.dmPaperSize = c.paper;
        }
        if (c.width) {
            dm.dmFields |= win::DM_PAPERWIDTH | win::DM_PAPERLENGTH;
            dm.dmPaperWidth = c.width;
            dm.dmPaperLength = c.length;
        }
        win::HDC dc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, &dm);
        ASSERT_NE(dc, nullptr) << c.what;
        char text[cmf::SETTINGS_SIZE] = {};
        collectionSettingsText(dc, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.what;
        // Empty fields keep their commas, so a value is found by its position: the resolution is
        // the eighth and the eleventh field whether or not a paper is given.
        EXPECT_EQ(std::count(text, text + std::strlen(text), ','), 12) << "thirteen fields";
        win::DeleteDC(dc);
    }
    // A reference without paper (the screen) gives its resolution alone.
    char text[cmf::SETTINGS_SIZE] = {};
    collectionSettingsText(screenDc, text, sizeof text);
    EXPECT_STREQ(text, ",,,,,,,96,,,96,,");
}

TEST_F(CollectionFile, OpenErrors) {
    // The whole path comes to 252 characters, one of them the separator after the folder, and an
    // eight-character suffix such as ".$ctmp1$" brings it to 260. With a folder of 20 characters
    // the name has 231. The folder must stay shorter than 251 characters, or the unsigned
    // subtraction leaves no name or wraps round.
    const std::string fits(260 - 8 - dir.string().size() - 1, 'n');
    const std::string tooLong = fits + "x";
    struct Case {
        const char *what;
        int32_t width, height;
        bool window;
        std::string name;
        int32_t openError;
    } cases[] = {
        {"no name", 21000, 29700, true, "", -2},
        {"no width", 0, 29700, true, "a.cmf", -2},
        {"negative height", 21000, -5, true, "a.cmf", -2},
        {"no window and no window DC", 21000, 29700, false, "a.cmf", -101},
        {"a name that fits with its suffixes", 21000, 29700, true, fits, 0},
        {"a name too long with its suffixes", 21000, 29700, true, tooLong, -2},
    };
    for (const Case &c : cases) {
        const std::string name = c.name.empty() ? "" : path(c.name);
        // An empty name in the table is passed as a null pointer, and a case without a window
        // passes 0 for that device context.
        const int32_t h = kbCreate(KB_KIND_COLLECTION, 0, asApi(printerDc), c.window ? asApi(screenDc) : 0,
                                   c.width, c.height, c.name.empty() ? nullptr : name.c_str());
        // kbCreate returns the same KB_ERR_FAILED for each of the refused cases; only
        // kbGetOpenError tells them apart.
        EXPECT_EQ(kbGetOpenError(), c.openError) << c.what;
        if (c.openError == 0) {
            EXPECT_GT(h, 0) << c.what;
            EXPECT_EQ(kbClose(h), 0);
        } else {
            EXPECT_EQ(h, KB_ERR_FAILED) << c.what;
        }
    }
}

TEST_F(CollectionFile, KindFourOnTheDefaultPrinterOfAFreshMachine) {
    // No printer DC: the default printer (the virtual one where the spooler
    // has none) is the reference.
    const std::string out = path("default.cmf");
    const int32_t h = kbCreate(KB_KIND_COLLECTION, 0, 0, asApi(screenDc), 21000, 29700, out.c_str());
    ASSERT_GT(h, 0) << kbGetOpenError();
    ASSERT_EQ(kbStartDoc(h, nullptr, nullptr), 0);
    simplePage(1).draw(h, dir.string());
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    const CollectionBytes c = readCollection(out);
    expectTrueTable(c, 1);
    // Only the number of fields is checked, since the values depend on which default printer the
    // machine has.
    EXPECT_EQ(std::count(c.settings.begin(), c.settings.end(), ','), 12) << c.settings;
}

TEST_F(CollectionFile, LifecycleEdgeCases) {
    struct Case {
        const char *what;
        std::function<void(int32_t h)> run;
        int pages; // in the file; -1: no file
    };
    // Each case starts with a document already open and may leave it open. The loop below then
    // closes the job and looks at the file, so the page count describes what remains after
    // kbClose.
    const std::vector<Case> cases = {
        {"kbEndDoc ends the open page itself",
         [&](int32_t h) {
             simplePage(1).draw(h, dir.string());
             EXPECT_EQ(kbEndDoc(h), 0);
         },
         1},
        {"a page ended twice",
         [&](int32_t h) {
             // Starting a document also opens its first page, so this succeeds with nothing drawn
             // and the blank page counts. The second call finds no open page, and kbEndDoc must
             // not add another one: the file has one page.
             EXPECT_EQ(kbEndPage(h), 0);
             EXPECT_EQ(kbEndPage(h), KB_ERR_NO_PAGE);
             EXPECT_EQ(kbEndDoc(h), 0);
         },
         1},
        {"a drawing call after kbEndPage opens the next page",
         [&](int32_t h) {
             // The first page is ended blank, the drawing opens the second and kbEndDoc ends that
             // one, which makes two.
             EXPECT_EQ(kbEndPage(h), 0);
             simplePage(2).draw(h, dir.string());
             EXPECT_EQ(kbEndDoc(h), 0);
         },
         2},
        {"kbAbortDoc leaves no file",
         [&](int32_t h) {
             // Pages already ended are discarded too. Afterwards the error is the one for a
             // missing document, not the one for a missing page.
             recordPages(h, {simplePage(1), simplePage(2)});
             EXPECT_EQ(kbAbortDoc(h), 0);
             EXPECT_EQ(kbEndPage(h), KB_ERR_NO_DOCUMENT);
         },
         -1},
        {"kbClose in the middle of a document leaves no file",
         [&](int32_t h) { simplePage(1).draw(h, dir.string()); }, -1},
        {"a second document writes a collection of its own",
         [&](int32_t h) {
             // Both documents go to the same output name. The second replaces the first instead of
             // adding to it, so one page is expected and not four.
             recordPages(h, {simplePage(1), simplePage(2), simplePage(3)});
             EXPECT_EQ(kbEndDoc(h), 0);
             ASSERT_EQ(kbStartDoc(h, "again", nullptr), 0);
             simplePage(4).draw(h, dir.string());
             EXPECT_EQ(kbEndDoc(h), 0);
         },
         1},
        {"a document started again after kbAbortDoc",
         [&](int32_t h) {
             // The page of the aborted document must not reach the next one: only the two pages
             // drawn after the restart count.
             simplePage(1).draw(h, dir.string());
             EXPECT_EQ(kbAbortDoc(h), 0);
             ASSERT_EQ(kbStartDoc(h, "again", nullptr), 0);
             recordPages(h, {simplePage(2), simplePage(3)});
             EXPECT_EQ(kbEndDoc(h), 0);
         },
         2},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has an output name of its own, so a file left by one cannot satisfy or spoil
        // the check of another.
        const std::string out = path("life" + std::to_string(n++) + ".cmf");
        const int32_t h = collectionJob(out);
        ASSERT_EQ(kbStartDoc(h, "life", nullptr), 0);
        c.run(h);
        // Between documents and pages the reference printer answers.
        EXPECT_EQ(win::GetDeviceCaps(liveJob(h)->outputDc, win::LOGPIXELSX), 600);
        EXPECT_EQ(kbClose(h), 0);
        expectNoTemporaryFiles(out);
        if (c.pages < 0) {
            EXPECT_FALSE(exists(out));
        } else {
            expectTrueTable(readCollection(out), c.pages);
        }
    }
}

TEST_F(CollectionFile, NamesBesideTheOutputAreNeitherUsedNorWrittenThrough) {
    const std::string out = path("linked.cmf");
    std::vector<std::string> victims;
    std::set<std::string> planted;
    // Each suffixed name is a link to a file with known text, so a job writing to that name would
    // change the file behind it. The targets begin with "victim" and so escape the leftover check;
    // the links begin with the output's name and have to be listed as planted.
    for (const char *suffix : SUFFIXED_NAMES) {
        const std::string victim = path(std::string("victim") + suffix);
        std::ofstream(victim) << "untouched";
        ASSERT_EQ(symlink(victim.c_str(), (out + suffix).c_str()), 0);
        victims.push_back(victim);
        planted.insert(std::string("linked.cmf") + suffix);
    }
    const int32_t h = collectionJob(out);
    ASSERT_EQ(kbStartDoc(h, "links", nullptr), 0);
    recordPages(h, {simplePage(1), simplePage(2)});
    EXPECT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    for (const std::string &v : victims) EXPECT_EQ(slurp(v), "untouched") << v;
    for (const char *suffix : SUFFIXED_NAMES) {
        // lstat looks at the link itself. This catches a job that deletes the link or puts a
        // regular file in its place, which the unchanged targets alone would not show.
        struct stat st {};
        EXPECT_TRUE(lstat((out + suffix).c_str(), &st) == 0 && S_ISLNK(st.st_mode)) << suffix;
    }
    expectTrueTable(readCollection(out), 2);
    expectNoTemporaryFiles(out, planted);
}

TEST_F(CollectionFile, APageThatCannotBeAddedIsLeftOutOfTheTable) {
    // The page data fills a small disk of its own at the second page.
    const std::string disk = path("disk");
    ASSERT_EQ(mkdir(disk.c_str(), 0700), 0);
    const std::string copy = path("gap.cmf");
    // The steps report by number because the lambda returns a value, and the fatal ASSERT macros
    // work only in functions returning void. The disk holds 2 MiB.
    const int verdict = kbtest::inSmallTmpfs(disk, size_t{2} << 20, [&] {
        const std::string out = disk + "/gap.cmf", filler = disk + "/filler";
        const int32_t h = collectionJob(out);
        if (h <= 0 || kbStartDoc(h, "gap", nullptr) != 0) return 1;
        simplePage(1).draw(h, dir.string());
        if (kbEndPage(h) != 0) return 2;
        // More than the room a page of the file system holds.
        for (int line = 0; line < 200; ++line) simplePage(2 + line).draw(h, dir.string());
        // The disk is filled after the second page is drawn but before it is ended, so it is the
        // ending that runs out of room. The filler is removed afterwards to leave space for the
        // third page and the finished file.
        if (kbtest::fillFileSystem(filler) < 0) return 3;
        if (kbEndPage(h) != KB_ERR_COLLECTION_PAGE) return 4;
        unlink(filler.c_str());
        simplePage(3).draw(h, dir.string());
        if (kbEndPage(h) != 0) return 5;
        // The document is reported short of a page.
        if (kbEndDoc(h) != KB_ERR_COLLECTION_PAGE) return 6;
        if (kbClose(h) != 0) return 7;
        // The result is copied off the small disk so that it can be read once the lambda is done.
        return std::filesystem::copy_file(out, copy) ? 0 : 8;
    });
    // This has to come before the assertion, which would otherwise report a machine without the
    // mount as a failed step.
    if (verdict == kbtest::NO_SMALL_TMPFS) GTEST_SKIP() << "no tmpfs can be mounted here";
    ASSERT_EQ(verdict, 0) << "the step that failed";
    // Pages one and three remain, and their offsets must follow on without a hole where the second
    // would have been.
    expectTrueTable(readCollection(copy), 2);
}

TEST_F(CollectionFile, ACollectionThatCannotBeWrittenIsReported) {
    // The output's name is taken by a folder: the file cannot be copied there.
    const std::string out = path("folder.cmf");
    ASSERT_EQ(mkdir(out.c_str(), 0700), 0);
    const int32_t h = collectionJob(out);
    ASSERT_EQ(kbStartDoc(h, "unwritten", nullptr), 0);
    recordPages(h, {simplePage(1)});
    // The failure is reported when the document ends, and the job can still be closed normally
    // after it.
    EXPECT_EQ(kbEndDoc(h), KB_ERR_END_DOC);
    EXPECT_EQ(kbClose(h), 0);
    expectNoTemporaryFiles(out);
}

TEST_F(CollectionFile, TheSamplePagesAreWritten) {
    const CollectionBytes c = sampleCollection(path("samples.cmf"));
    // The expected count comes from samplePages() itself, so a sample added there needs no change
    // here.
    expectTrueTable(c, static_cast<int>(samplePages().size()));
}

} // namespace
