// Printers, their strings and flags, printer-settings texts and files and
// kbSetDevMode on the queues of a private scheduler, whose own tools
// (lpstat, lpoptions, ipptool) and poppler say what really happened.
#include "core_fixture.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>

#include "jobs/printer_queries.h"
#include "jobs/printer_settings_text.h"
#include "support/form_builder.h"
#include "support/print_server.h"

using kbtest::PrintServer;
using kbtest::runShell;

namespace {

// An upper limit; a wait ends as soon as the document is there.
constexpr auto ARRIVAL = std::chrono::seconds(30);

// A missing file reads as an empty string, which the size checks of the callers then reject.
std::string readAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Two queues that differ in every default the settings text shows.
class PrinterSettingsTest : public JobTest {
protected:
    // Letter, 300 dpi, one portrait copy on kbq stand against A4, 600 dpi, two-sided, two
    // uncollated landscape copies on kbq2 (orientation 4 is landscape in IPP). A setting taken
    // from the wrong queue therefore shows in the result. kbq is the default, which an empty
    // printer name stands for.
    void SetUp() override {
        JobTest::SetUp();
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kbq", "na_letter_8.5x11in", "300dpi"));
        ASSERT_TRUE(server.addQueue(
            "kbq2", "iso_a4_210x297mm", "600dpi",
            {"sides-default=two-sided-long-edge", "copies-default=2", "orientation-requested-default=4",
             "multiple-document-handling-default=separate-documents-uncollated-copies"}));
        ASSERT_TRUE(server.setDefault("kbq"));
        // Keeps printer calls from opening a dialog on the desktop of whoever runs the tests.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    void TearDown() override {
        server.stop();
        JobTest::TearDown();
    }
    // The queue's options as lpoptions lists them, one "name=value" each.
    std::string options(const std::string &queue) {
        // lpoptions separates its options with spaces. They become line breaks, and one more goes
        // in front, so that hasOption can look for a complete line.
        std::string out = server.run("lpoptions -h '" + server.socketPath() + "' -p " + queue);
        for (char &c : out)
            if (c == ' ') c = '\n';
        return "\n" + out;
    }
    bool hasOption(const std::string &queue, const std::string &option) {
        // The line breaks on both sides make the match exact: "copies=3" is not found in
        // "copies=30" or at the end of a longer option name.
        return options(queue).find("\n" + option + "\n") != std::string::npos;
    }
    // A job attribute as the scheduler keeps it (ipptool).
    std::string jobAttribute(const char *queue, int id, const std::string &name) {
        const std::string test = path("attr.test");
        // The stream is a temporary, so the file is closed at the end of this statement and
        // complete before ipptool reads it.
        std::ofstream(test) << "{\n OPERATION Get-Job-Attributes\n GROUP operation-attributes-tag\n"
                               " ATTR charset attributes-charset utf-8\n"
                               " ATTR naturalLanguage attributes-natural-language en\n"
                               " ATTR uri printer-uri $uri\n ATTR integer job-id "
                            << id << "\n ATTR name requesting-user-name root\n STATUS successful-ok\n DISPLAY "
                            << name << "\n}\n";
        const std::string out = runShell("ipptool -tv '" + server.queueUri(queue) + "' '" + test + "'");
        std::smatch m;
        // ipptool prints "name (type) = value"; the group takes the value up to the end of the
        // line.
        if (!std::regex_search(out, m, std::regex(name + " \\([^)]*\\) = ([^\\n]*)"))) return "?";
        return m[1];
    }
    // The document that reached a queue, kept as a file; its page sizes in points.
    std::vector<std::string> arrivedPageSizes(const char *queue, size_t index = 0) {
        // The index counts from 0, so document 0 needs one arrival. A timeout returns an empty
        // list, which equals none of the expected ones.
        if (!server.listener(queue)->waitFor(index + 1, ARRIVAL)) return {};
        const std::string pdf = path(std::string(queue) + std::to_string(index) + ".pdf");
        std::ofstream(pdf, std::ios::binary) << server.listener(queue)->documents()[index];
        return pageSizes(pdf);
    }
    // Page sizes in whole points (the printer's dots make fractions).
    std::vector<std::string> pageSizes(const std::string &pdf) {
        // With -f and -l pdfinfo prints a numbered size line for each page, the form the pattern
        // below needs.
        const std::string info = runShell("pdfinfo -f 1 -l 99 '" + pdf + "'");
        std::vector<std::string> sizes;
        const std::regex size("Page +[0-9]+ size: +([0-9.]+) x ([0-9.]+) pts");
        // Rounding hides the dots: A4's long side of 3508 dots at 300 dpi is 841.92 points and is
        // listed as 842.
        for (auto it = std::sregex_iterator(info.begin(), info.end(), size); it != std::sregex_iterator(); ++it)
            sizes.push_back(std::to_string(std::lround(std::stod((*it)[1]))) + " x " +
                            std::to_string(std::lround(std::stod((*it)[2]))));
        return sizes;
    }
    int32_t printerJob(const char *printer) {
        const int32_t h = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
        // Writes the name straight into the job, where a dialog would have put it. A null printer
        // leaves the job without one, for kbSetDevMode to fill in.
        if (h > 0 && printer) std::snprintf(lookupJobContext(h)->printerName, PRINTER_NAME_SIZE, "%s", printer);
        return h;
    }
    // Prints `pages` empty pages of a job started already and closes it.
    void finishJob(int32_t h, int pages) {
        // kbStartDoc has already opened the first page. kbEndPage opens no new one, so from the
        // second page on a harmless setting is made first.
        for (int i = 0; i < pages; ++i) {
            if (i > 0) {
                ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 0), 0) << "opens the next page";
            }
            ASSERT_EQ(kbEndPage(h), 0);
        }
        ASSERT_EQ(kbEndDoc(h), 0);
        ASSERT_EQ(kbClose(h), 0);
    }
    std::string printerString(const char *name, int32_t type) {
        // The call may succeed and write nothing; the text "untouched" then comes back and tells
        // that apart from an answer.
        char buf[512] = "untouched";
        const int32_t rc = kbGetPrinterString(name, type, sizeof buf, buf);
        return rc == 0 ? std::string(buf) : "rc " + std::to_string(rc);
    }
    std::string settingsText(const char *name) {
        // The buffer is cleared first, and an error code comes back as "rc" and its number, so it
        // can never look like a settings text.
        char buf[128] = {};
        const int32_t rc = kbGetPrinterDevMode(name, sizeof buf, buf);
        return rc == 0 ? std::string(buf) : "rc " + std::to_string(rc);
    }

    PrintServer server;
};

TEST_F(PrinterSettingsTest, NamesAreListedAndJoinedWithCommas) {
    const std::string expected = "kbq,kbq2," + std::string(win::VIRTUAL_PRINTER_NAME);
    // Size 0 with no buffer asks for the room needed. Each name counts its length plus 1; that
    // extra character is the comma after it or, for the last name, the terminator.
    const int32_t needed = kbGetPrinterName(0, nullptr);
    ASSERT_EQ(needed, static_cast<int32_t>(expected.size() + 1)) << "the sum of name length + 1";
    std::vector<char> buf(static_cast<size_t>(needed), 'x');
    EXPECT_EQ(kbGetPrinterName(needed - 1, buf.data()), needed) << "too small: nothing written";
    EXPECT_EQ(buf[0], 'x');
    ASSERT_EQ(kbGetPrinterName(needed, buf.data()), 0);
    EXPECT_EQ(std::string(buf.data()), expected);
    // Once a size is given, a null buffer is an error and no longer a question for the size.
    EXPECT_EQ(kbGetPrinterName(needed, nullptr), KB_ERR_OUT_OF_MEMORY);
    // The scheduler agrees on its queues.
    const std::string queues = server.run("lpstat -h '" + server.socketPath() + "' -e");
    // The virtual printer is missing here because it is the library's own and no queue of the
    // scheduler.
    EXPECT_EQ(queues, "kbq\nkbq2\n");
}

TEST_F(PrinterSettingsTest, StringsAreReadAndWrittenThroughTheQueue) {
    EXPECT_EQ(printerString("kbq", KB_PRINTER_STRING_SERVER), "untouched") << "a local queue has no server";
    EXPECT_EQ(printerString("kbq", KB_PRINTER_STRING_PROCESSOR), "winprint");
    EXPECT_EQ(printerString("kbq", KB_PRINTER_STRING_DATATYPE), "RAW");
    EXPECT_EQ(printerString(nullptr, KB_PRINTER_STRING_SERVERS), "untouched") << "only local printers";
    EXPECT_EQ(printerString("", KB_PRINTER_STRING_PROCESSORS), "winprint");
    // The name is "server,processor"; the empty part before the comma means this machine.
    EXPECT_EQ(printerString(",winprint", KB_PRINTER_STRING_DATATYPES), "RAW,TEXT");

    EXPECT_EQ(kbSetPrinterString("kbq2", KB_PRINTER_STRING_DATATYPE, "TEXT"), 0);
    EXPECT_EQ(printerString("kbq2", KB_PRINTER_STRING_DATATYPE), "TEXT");
    // The data type is kept as an option of the queue in the scheduler, so it does not depend on
    // this process.
    EXPECT_TRUE(hasOption("kbq2", "spooler-datatype=TEXT")) << options("kbq2");
    EXPECT_EQ(printerString("kbq", KB_PRINTER_STRING_DATATYPE), "RAW") << "the other queue keeps its own";
    // An empty name is the default printer.
    EXPECT_EQ(kbSetPrinterString("", KB_PRINTER_STRING_DATATYPE, "text"), 0);
    // Written as "text" and read back as "TEXT": the case is made uniform.
    EXPECT_EQ(printerString("kbq", KB_PRINTER_STRING_DATATYPE), "TEXT");
    EXPECT_EQ(printerString("", KB_PRINTER_STRING_DATATYPE), "TEXT");
    EXPECT_EQ(kbSetPrinterString("kbq", KB_PRINTER_STRING_PROCESSOR, "winprint"), 0);

    // Sizes: the text and its terminator, exactly.
    char small[5] = "abc";
    // "winprint" has 8 characters and needs 9 with its terminator, so a size of 8 gets the 9 back
    // and the buffer keeps its text.
    EXPECT_EQ(kbGetPrinterString("kbq", KB_PRINTER_STRING_PROCESSOR, 8, small), 9);
    EXPECT_EQ(kbGetPrinterString("kbq", KB_PRINTER_STRING_PROCESSOR, 9, nullptr), KB_ERR_OUT_OF_MEMORY);
    EXPECT_STREQ(small, "abc");
}

TEST_F(PrinterSettingsTest, FlagsAreReadWrittenAndKeptByTheScheduler) {
    // What the scheduler does by itself: spool whole documents, print them first.
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_SPOOLING), KB_SPOOL_AFTER_LAST_PAGE);
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_HOLD_MISMATCHED), 0);
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_COMPLETE_FIRST), 1);
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_KEEP_PRINTED), 0);
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_ADVANCED_FEATURES), 1);

    // The three modes exclude one another, so each write has to replace the option left by the one
    // before.
    const struct {
        int32_t value;
        const char *option;
    } spooling[] = {{KB_SPOOL_DIRECT, "spooler-mode=direct"},
                    {KB_SPOOL_IMMEDIATE, "spooler-mode=immediate"},
                    {KB_SPOOL_AFTER_LAST_PAGE, "spooler-mode=queued"}};
    for (const auto &s : spooling) {
        EXPECT_EQ(kbSetPrinterLong("kbq", KB_PRINTER_LONG_SPOOLING, s.value), 0);
        EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_SPOOLING), s.value);
        EXPECT_TRUE(hasOption("kbq", s.option)) << options("kbq");
    }
    // Each flag is set to the opposite of its default read above, so a write that did nothing
    // would show. The advanced features flag is stored the other way round: 0 becomes
    // raw-only=true and 1 becomes raw-only=false.
    const struct {
        int32_t type, value;
        const char *option;
    } flags[] = {
        {KB_PRINTER_LONG_HOLD_MISMATCHED, 1, "spooler-hold-mismatched=true"},
        {KB_PRINTER_LONG_COMPLETE_FIRST, 0, "spooler-complete-first=false"},
        {KB_PRINTER_LONG_KEEP_PRINTED, 1, "spooler-keep-printed=true"},
        {KB_PRINTER_LONG_ADVANCED_FEATURES, 0, "spooler-raw-only=true"},
        {KB_PRINTER_LONG_ADVANCED_FEATURES, 1, "spooler-raw-only=false"},
    };
    for (const auto &f : flags) {
        EXPECT_EQ(kbSetPrinterLong("kbq", f.type, f.value), 0) << f.option;
        EXPECT_EQ(kbGetPrinterLong("kbq", f.type), f.value) << f.option;
        EXPECT_TRUE(hasOption("kbq", f.option)) << options("kbq");
    }
    // Each setting is the queue's own.
    EXPECT_EQ(kbGetPrinterLong("kbq2", KB_PRINTER_LONG_HOLD_MISMATCHED), 0);
    // Set first in the list above, and still there after the later flags were written.
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_HOLD_MISMATCHED), 1) << "kept beside the others";
}

TEST_F(PrinterSettingsTest, RefusedChangesAreReportedAndChangeNothing) {
    const int32_t h = printerJob(nullptr);
    ASSERT_GT(h, 0);
    // From here on the scheduler turns down changes to its queues, while reading and printing jobs
    // are still possible.
    ASSERT_TRUE(server.refuseQueueChanges(true));
    EXPECT_EQ(kbSetPrinterLong("kbq", KB_PRINTER_LONG_KEEP_PRINTED, 1), KB_ERR_PRINTER_REFUSED);
    EXPECT_EQ(kbSetPrinterString("kbq", KB_PRINTER_STRING_DATATYPE, "TEXT"), KB_ERR_PRINTER_REFUSED);
    // Reading needs no permission to administer.
    EXPECT_EQ(kbGetPrinterLong("kbq", KB_PRINTER_LONG_KEEP_PRINTED), 0);
    EXPECT_EQ(printerString("kbq", KB_PRINTER_STRING_DATATYPE), "RAW");
    EXPECT_EQ(settingsText("kbq"), "1,1,,,,1,,300,1,,300,,1");
    // The defaults are refused; the job's printer has the settings all the same.
    EXPECT_EQ(kbSetDevMode(h, KB_DEVMODE_ALSO_DEFAULTS, "kbq", "2,9"), KB_ERR_PRINTER_REFUSED);
    // The result code only says that the printer refused; the cause is kept for kbGetOpenError.
    EXPECT_NE(kbGetOpenError(), 0) << "the refusal's reason is kept";
    JobContext *job = lookupJobContext(h);
    // kbSetDevMode has two effects here. The job's own DC gets A4 landscape, 297 mm or 3508 dots
    // at 300 dpi, although storing the same settings as defaults failed.
    EXPECT_EQ(win::GetDeviceCaps(job->outputDc, win::PHYSICALWIDTH), 3508) << "A4 landscape at 300 dpi";
    EXPECT_EQ(settingsText("kbq"), "1,1,,,,1,,300,1,,300,,1");
    EXPECT_FALSE(hasOption("kbq", "media=iso_a4_210x297mm")) << options("kbq");
    EXPECT_EQ(kbClose(h), 0);

    ASSERT_TRUE(server.refuseQueueChanges(false));
    // The same call as above now succeeds, so the earlier refusal came from the scheduler and not
    // from the arguments.
    EXPECT_EQ(kbSetPrinterLong("kbq", KB_PRINTER_LONG_KEEP_PRINTED, 1), 0);
}

TEST_F(PrinterSettingsTest, SettingsTextOfEachQueueSaysItsDefaults) {
    // orientation, paper, -, -, -, copies, -, quality, colour, duplex, y dpi, -, collate
    EXPECT_EQ(settingsText("kbq"), "1,1,,,,1,,300,1,,300,,1");
    // Landscape, A4, 2 copies, 600 dpi, colour code 1, duplex code 2 for the long edge, 600 dpi
    // vertically, not collated. kbq has no two-sided default, so its duplex field stays empty.
    EXPECT_EQ(settingsText("kbq2"), "2,9,,,,2,,600,1,2,600,,0");
    EXPECT_TRUE(hasOption("kbq2", "sides=two-sided-long-edge")) << options("kbq2");
    const std::string text = "1,1,,,,1,,300,1,,300,,1";
    // sizeof counts the literal's terminator, and the 1 taken off leaves 23 bytes: room for the
    // text but not for its end. The call therefore returns 24.
    char exact[sizeof "1,1,,,,1,,300,1,,300,,1" - 1];
    static_assert(sizeof exact == 23);
    std::memset(exact, 'x', sizeof exact);
    EXPECT_EQ(kbGetPrinterDevMode("kbq", sizeof exact, exact), static_cast<int32_t>(text.size() + 1))
        << "a buffer as long as the text is too small";
    EXPECT_EQ(exact[0], 'x');
    EXPECT_EQ(kbGetPrinterDevMode("kbq", 100, nullptr), KB_ERR_OUT_OF_MEMORY);
    // The virtual printer has no queue to ask, yet it gives a full text, with A4 paper, 600 dpi
    // and colour code 2.
    EXPECT_EQ(settingsText(win::VIRTUAL_PRINTER_NAME), "1,9,,,,1,,600,2,,600,,1");
}

TEST_F(PrinterSettingsTest, SettingsFileChangesPaperOrientationAndCopiesOfWhatIsPrinted) {
    const std::string file = path("kbq2.dev");
    ASSERT_EQ(kbMakeDevFile("kbq2", file.c_str()), 1);
    const std::string bytes = readAll(file);
    // The file is the record itself followed by its 1024 private bytes, with nothing around them.
    ASSERT_EQ(bytes.size(), sizeof(win::DEVMODEA) + 1024) << "dmSize + dmDriverExtra";
    // Going through c_str() cuts the bytes at the first zero, which ends the name field at the
    // start of the record.
    EXPECT_EQ(std::string(bytes.c_str()), "kbq2") << "the device name leads the file";

    // Applied to a job on the other queue: the file's paper, orientation and copies.
    const int32_t h = printerJob(nullptr);
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbq", file.c_str()), 0);
    EXPECT_STREQ(lookupJobContext(h)->printerName, "kbq");
    ASSERT_EQ(kbStartDoc(h, "from a file", nullptr), 0);
    // The number has to be read now: it is there once the document has started, and finishJob
    // closes the job.
    const int32_t id = lookupJobContext(h)->spoolJobId;
    finishJob(h, 1);
    // A4 landscape, where kbq's own Letter paper would give 612 x 792. The paper came from the
    // file and the queue from the call.
    EXPECT_EQ(arrivedPageSizes("kbq"), std::vector<std::string>{"842 x 595"});
    EXPECT_EQ(jobAttribute("kbq", id, "media"), "iso_a4_210x297mm");
    EXPECT_EQ(jobAttribute("kbq", id, "orientation-requested"), "landscape");
    // The 2 copies are kbq2's default, carried over by the file; kbq's own default is 1.
    EXPECT_EQ(jobAttribute("kbq", id, "copies"), "2");

    // Without a printer name the file names the printer.
    const int32_t g = printerJob(nullptr);
    ASSERT_GT(g, 0);
    ASSERT_EQ(kbSetDevMode(g, KB_DEVMODE_JOB_ONLY, "", file.c_str()), 0);
    // With an empty printer name, the device name stored in the file picks the queue.
    EXPECT_STREQ(lookupJobContext(g)->printerName, "kbq2");
    ASSERT_EQ(kbStartDoc(g, "named by the file", nullptr), 0);
    finishJob(g, 1);
    // A first document on kbq2, hence index 0, although it is the second job of this test.
    EXPECT_EQ(arrivedPageSizes("kbq2"), std::vector<std::string>{"842 x 595"});
}

TEST_F(PrinterSettingsTest, SettingsFileIsFoundInTheFormFolderFirst) {
    const std::string folder = path("forms");
    std::filesystem::create_directories(folder);
    ASSERT_EQ(kbMakeDevFile("kbq2", (folder + "/paper.dev").c_str()), 1);
    const int32_t h = printerJob(nullptr);
    ASSERT_GT(h, 0);
    // Has to be set before kbSetDevMode, which looks the file up while it runs.
    ASSERT_EQ(kbSetString(h, KB_STRING_FORM_FOLDER, folder.c_str()), 0);
    // "paper.dev" names nothing in the working folder; the form folder has it.
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbq", "elsewhere\\paper.dev"), 0);
    // The file's A4 landscape at its 600 dpi.
    EXPECT_EQ(win::GetDeviceCaps(lookupJobContext(h)->outputDc, win::LOGPIXELSX), 600);
    // 297 mm at 600 dpi is 7015.7 dots, rounded to 7016. kbq itself has 300 dpi, so both numbers
    // show that the file was found and applied.
    EXPECT_EQ(win::GetDeviceCaps(lookupJobContext(h)->outputDc, win::PHYSICALWIDTH), 7016);
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(PrinterSettingsTest, SettingsTextBetweenPagesChangesTheNextPage) {
    const int32_t h = printerJob("kbq");
    ASSERT_GT(h, 0);
    ASSERT_EQ(kbStartDoc(h, "three papers", nullptr), 0);
    // Read while the job is open; the attribute check at the end needs it after kbClose.
    const int32_t id = lookupJobContext(h)->spoolJobId;
    // During page 1: from page 2 on, A4 landscape.
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbq2", "2,9"), 0);
    EXPECT_STREQ(lookupJobContext(h)->printerName, "kbq") << "the document's printer stays";
    ASSERT_EQ(kbEndPage(h), 0);
    // Opens page 2, which takes the settings given during page 1.
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 0), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    // Between pages: A5 portrait, fields in quotes.
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "", "\"1\",\"11\""), 0);
    // Opens page 3 with the settings given after page 2 had ended.
    ASSERT_EQ(kbSetLong(h, KB_LONG_FILL, 0), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    // Page 1 keeps kbq's Letter, 612 x 792. Page 2 is A4 landscape from "2,9". Page 3 is A5
    // portrait from "1","11", whose quotes are taken off: 148 by 210 mm is 420 by 595 points.
    EXPECT_EQ(arrivedPageSizes("kbq"), (std::vector<std::string>{"612 x 792", "842 x 595", "420 x 595"}));
    EXPECT_EQ(jobAttribute("kbq", id, "media"), "na_letter_8.5x11in")
        << "the job was made with the first paper";
}

TEST_F(PrinterSettingsTest, ModeOtherThanOneAlsoSetsThePrintersDefaults) {
    const int32_t h = printerJob(nullptr);
    ASSERT_GT(h, 0);
    // Counted by position, this sets portrait, paper 8 (A3), 3 copies, duplex 1 (one-sided) and
    // collation 1. The fields left empty are not touched.
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_ALSO_DEFAULTS, "kbq2", "1,8,,,,3,,,,1,,,1"), 0);
    EXPECT_EQ(kbClose(h), 0);
    // The 600 dpi and the colour code are those kbq2 had before, since their fields were empty in
    // the text.
    EXPECT_EQ(settingsText("kbq2"), "1,8,,,,3,,600,1,1,600,,1");
    for (const char *option :
         {"media=iso_a3_297x420mm", "copies=3", "orientation-requested=3", "sides=one-sided",
          "multiple-document-handling=separate-documents-collated-copies"})
        EXPECT_TRUE(hasOption("kbq2", option)) << option << options("kbq2");
    EXPECT_EQ(settingsText("kbq"), "1,1,,,,1,,300,1,,300,,1") << "only the printer named";
}

TEST_F(PrinterSettingsTest, CapturedJobPrintsOnTheFormsPaper) {
    fb::Form form;
    fb::Section s;
    s.name = "a3";
    // Form sections number papers differently from settings texts: A3 is 3 here but 8 there, and
    // A4 is 5 here but 9 there.
    s.paperCode = 3; // A3
    s.orientation = 2;
    // In twentieths of a point and already turned to landscape: 23811 / 20 is 1190.55 points,
    // which pageSizes rounds to 1191, and 16838 / 20 gives 842.
    s.paperWidth = s.areaWidth = 23811;
    s.paperHeight = s.areaHeight = 16838;
    form.sections.push_back(s);
    const std::string formFile = path("a3.frm");
    ASSERT_TRUE(fb::writeForm(form, formFile));
    const std::string out = path("captured.pdf");
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    // A captured job writes a file, but takes its device from the printer named here.
    ASSERT_EQ(kbSetString(h, KB_STRING_CAPTURE_PRINTER, "kbq"), 0);
    ASSERT_EQ(kbSetForm(h, formFile.c_str(), 1, "", 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "captured", nullptr), 0);
    // No printer settings were applied with kbSetDevMode, so the A3 page checked below comes from
    // the form.
    EXPECT_EQ(lookupJobContext(h)->devModeApplied, 0);
    finishJob(h, 1);
    EXPECT_EQ(pageSizes(out), std::vector<std::string>{"1191 x 842"}) << "A3 landscape";
}

TEST_F(PrinterSettingsTest, FileOfAnotherDriverLeavesThePrintersSettings) {
    const std::string file = path("other.dev");
    ASSERT_EQ(kbMakeDevFile("kbq2", file.c_str()), 1);
    std::string bytes = readAll(file);
    // Changes the driver version alone. The sizes in the record still agree with the file, so it
    // is read as well formed.
    bytes[offsetof(win::DEVMODEA, dmDriverVersion)] = 7;
    std::ofstream(file, std::ios::binary) << bytes;
    const int32_t h = printerJob(nullptr);
    ASSERT_GT(h, 0);
    // Settings of another driver version are no error. The call returns 0 and the job gets kbq's
    // own settings, where Letter is 8.5 * 300 = 2550 dots wide.
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbq", file.c_str()), 0);
    EXPECT_EQ(win::GetDeviceCaps(lookupJobContext(h)->outputDc, win::PHYSICALWIDTH), 2550) << "Letter stays";
    EXPECT_EQ(kbClose(h), 0);
}

// ---- bad input ----

TEST_F(PrinterSettingsTest, BadPrinterQueriesGetTheirCodes) {
    // 300 characters are more than a printer name may have; such a name gets the same code as an
    // unknown queue.
    const std::string longName(300, 'q');
    char buf[64];
    // -128 stands for a printer, server or processor that is not there, and -2 for a type outside
    // the known ones, here 0 and 7.
    const struct {
        const char *name;
        int32_t type, result;
    } strings[] = {
        {"no-such-queue", KB_PRINTER_STRING_PROCESSOR, -128},
        {longName.c_str(), KB_PRINTER_STRING_DATATYPE, -128},
        {"kbq", 0, -2},
        {"kbq", 7, -2},
        {"\\\\elsewhere", KB_PRINTER_STRING_PROCESSORS, -128},
        {",nosuch", KB_PRINTER_STRING_DATATYPES, -128},
        {"elsewhere,winprint", KB_PRINTER_STRING_DATATYPES, -128},
    };
    for (const auto &c : strings)
        EXPECT_EQ(kbGetPrinterString(c.name, c.type, sizeof buf, buf), c.result) << c.name << " " << c.type;
    const std::string longText(300, 'T');
    // -2 is a call that makes no sense, such as setting the server or passing no text. -129 is a
    // value that is turned down: an unknown processor or a text that is too long. -128 is again an
    // unknown printer.
    const struct {
        const char *name;
        int32_t type;
        const char *text;
        int32_t result;
    } sets[] = {
        {"kbq", KB_PRINTER_STRING_SERVER, "x", -2},
        {"kbq", KB_PRINTER_STRING_DATATYPE, nullptr, -2},
        {"kbq", KB_PRINTER_STRING_PROCESSOR, "lpr", -129},
        {"kbq", KB_PRINTER_STRING_DATATYPE, longText.c_str(), -129},
        {"no-such-queue", KB_PRINTER_STRING_DATATYPE, "RAW", -128},
        {longName.c_str(), KB_PRINTER_STRING_DATATYPE, "RAW", -128},
    };
    for (const auto &c : sets) EXPECT_EQ(kbSetPrinterString(c.name, c.type, c.text), c.result) << c.type;
    // An unusable name or type fails both ways. With a good name and type but a bad value, only
    // the setting fails, and the get column holds the queue's present value: 3 for the spooling
    // mode, 0 for holding, 1 for advanced features.
    const struct {
        const char *name;
        int32_t type, value, get, set;
    } longs[] = {
        {nullptr, 1, 1, -2, -2},
        {"", 2, 1, -2, -2},
        {"kbq", 0, 1, -2, -2},
        {"kbq", 6, 1, -2, -2},
        {"kbq", 1, 0, 3, -2},
        {"kbq", 1, 4, 3, -2},
        {"kbq", 2, 2, 0, -2},
        {"kbq", 5, -1, 1, -2},
        {"no-such-queue", 2, 1, -128, -128},
        {longName.c_str(), 2, 1, -128, -128},
    };
    for (const auto &c : longs) {
        // Read before the set. The second row for spooling still expects 3, which shows that the
        // refused 0 of the row before changed nothing.
        EXPECT_EQ(kbGetPrinterLong(c.name, c.type), c.get) << c.type << " " << c.value;
        EXPECT_EQ(kbSetPrinterLong(c.name, c.type, c.value), c.set) << c.type << " " << c.value;
    }
    EXPECT_EQ(kbGetPrinterDevMode("no-such-queue", sizeof buf, buf), KB_ERR_PRINTER_SETTINGS_UNREAD);
    EXPECT_EQ(kbGetPrinterDevMode(longName.c_str(), sizeof buf, buf), KB_ERR_PRINTER_SETTINGS_UNREAD);
    // A null name is an error here and does not stand for the default printer.
    EXPECT_EQ(kbGetPrinterDevMode(nullptr, sizeof buf, buf), KB_ERR_PRINTER_SETTINGS_UNREAD);
    EXPECT_EQ(kbMakeDevFile("", path("x.dev").c_str()), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbMakeDevFile("kbq", ""), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbMakeDevFile("no-such-queue", path("x.dev").c_str()), KB_ERR_PRINTER_NOT_OPENED);
    // Each stage has its own code: empty arguments first, then a printer that does not open, and
    // last a file that cannot be created.
    EXPECT_EQ(kbMakeDevFile("kbq", path("no/such/folder/x.dev").c_str()), KB_ERR_FILE_NOT_CREATED);
}

TEST_F(PrinterSettingsTest, BadSettingsGetTheirCodes) {
    const std::string good = path("good.dev");
    ASSERT_EQ(kbMakeDevFile("kbq2", good.c_str()), 1);
    const std::string bytes = readAll(good);
    // Writes a changed copy of the good file under a new name and returns its path, so the table
    // below can hold it as a settings argument.
    auto damaged = [&](const std::string &name, std::string content) {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    };
    std::string claimsMore = bytes;
    // The field has 16 bits, low byte first. Replacing the high byte turns 1024 (0x0400) into 4096
    // (0x1000), so the record claims more private bytes than the file holds.
    claimsMore[offsetof(win::DEVMODEA, dmDriverExtra) + 1] = 0x10; // 4096 + 1024 private bytes
    const std::string longName(300, 'q');
    // -10 is a printer that does not open, -2 an empty settings text and -43 a file that is no
    // whole record. The damaged files end inside the fixed part (20 and 43 bytes), lack the last
    // byte, claim more than they hold, or are 200,000 zero bytes.
    const struct {
        const char *printer;
        std::string settings;
        int32_t result;
    } cases[] = {
        {"no-such-queue", "1,9", -10},
        {longName.c_str(), "1,9", -10},
        {"kbq", "", -2},
        {"kbq", damaged("short.dev", bytes.substr(0, 20)), -43},
        {"kbq", damaged("header.dev", bytes.substr(0, 43)), -43},
        {"kbq", damaged("cut.dev", bytes.substr(0, bytes.size() - 1)), -43},
        {"kbq", damaged("claims.dev", claimsMore), -43},
        {"kbq", damaged("huge.dev", std::string(200000, '\0')), -43},
    };
    for (const auto &c : cases) {
        // A new job for each case, so a DC found below could only have been made by the failing
        // call.
        const int32_t h = printerJob(nullptr);
        ASSERT_GT(h, 0);
        EXPECT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, c.printer, c.settings.c_str()), c.result) << c.settings;
        EXPECT_EQ(lookupJobContext(h)->outputDc, nullptr) << "no printer DC made";
        EXPECT_EQ(kbClose(h), 0);
    }
    const int32_t h = printerJob(nullptr);
    EXPECT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "kbq", nullptr), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetDevMode(h + 1000, KB_DEVMODE_JOB_ONLY, "kbq", "1,9"), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbClose(h), 0);
    // Jobs of other kinds take no printer settings.
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, path("doc.pdf").c_str());
    ASSERT_GT(pdf, 0);
    // The unknown queue gives no error, because a PDF job ignores the call without looking the
    // printer up.
    EXPECT_EQ(kbSetDevMode(pdf, KB_DEVMODE_JOB_ONLY, "no-such-queue", "1,9"), 0);
    kbClose(pdf);
}

// ---- the text routines ----

TEST(PrinterSettingsText, FieldsReadAndWrittenAsSigned16BitNumbers) {
    // A field that holds any text sets its flag, even when no number can be read: "x" gives 0 with
    // the orientation flag set. Reading stops at the first character that is no digit, so "9abc"
    // is 9. Only the low 16 bits are kept: 70000 - 65536 = 4464. Quotes keep a comma inside one
    // field, so "1,2" in quotes is a single field read as 1.
    const struct {
        const char *text;
        uint32_t flags;
        int16_t orientation, paper, quality, yResolution;
    } cases[] = {
        {"2,9", win::DM_ORIENTATION | win::DM_PAPERSIZE, 2, 9, 0, 0},
        {",,,,,,,-3,,,-3", win::DM_PRINTQUALITY | win::DM_YRESOLUTION, 0, 0, -3, -3}, // DMRES codes
        {"x,9abc", win::DM_ORIENTATION | win::DM_PAPERSIZE, 0, 9, 0, 0},
        {"70000,\"1,2\"", win::DM_ORIENTATION | win::DM_PAPERSIZE, 4464, 1, 0, 0},
        {"", 0, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const DevModeSettings s = parseDevModeSettings(c.text);
        EXPECT_EQ(s.flags, c.flags) << c.text;
        // The values are stored by their position in the text: 0 orientation, 1 paper, 7 quality,
        // 10 vertical resolution.
        EXPECT_EQ(s.values[0], c.orientation) << c.text;
        EXPECT_EQ(s.values[1], c.paper) << c.text;
        EXPECT_EQ(s.values[7], c.quality) << c.text;
        EXPECT_EQ(s.values[10], c.yResolution) << c.text;
    }
    // Only the members the DEVMODE says it carries, always 12 commas.
    win::DEVMODEA dm{};
    dm.dmSize = sizeof dm;
    dm.dmFields = win::DM_ORIENTATION | win::DM_PAPERSIZE;
    dm.dmOrientation = 2;
    dm.dmPaperSize = 9;
    // Set without its flag in dmFields, so the text leaves the copies empty.
    dm.dmCopies = 5;
    EXPECT_EQ(devModeSettingsText(&dm), "2,9,,,,,,,,,,,");
    dm.dmFields |= win::DM_PRINTQUALITY;
    dm.dmPrintQuality = -4;
    EXPECT_EQ(devModeSettingsText(&dm), "2,9,,,,,,-4,,,,,");
    // A DEVMODE too short for a member does not carry it.
    dm.dmSize = offsetof(win::DEVMODEA, dmPaperSize);
    // dmSize now ends just before dmPaperSize. Paper and quality vanish although their flags are
    // still set, while the orientation lies below the limit and stays.
    EXPECT_EQ(devModeSettingsText(&dm), "2,,,,,,,,,,,,");
}

TEST(PrinterSettingsText, ApplyingKeepsTheMembersTheTextDoesNotName) {
    // One block holds both records, the DEVMODE right behind the printer information that points
    // to it.
    std::vector<uint8_t> record(sizeof(win::PRINTER_INFO_2A) + sizeof(win::DEVMODEA), 0);
    auto *info = reinterpret_cast<win::PRINTER_INFO_2A *>(record.data());
    auto *dm = reinterpret_cast<win::DEVMODEA *>(record.data() + sizeof(win::PRINTER_INFO_2A));
    info->pDevMode = dm;
    dm->dmSize = sizeof *dm;
    dm->dmFields = win::DM_ORIENTATION | win::DM_PAPERSIZE | win::DM_PAPERWIDTH | win::DM_PAPERLENGTH |
                   win::DM_COPIES | win::DM_FORMNAME;
    dm->dmOrientation = 1;
    // 256 is the code for a paper of the user's own size, which is why width and length are given
    // too.
    dm->dmPaperSize = 256;
    dm->dmPaperWidth = 1000;
    dm->dmPaperLength = 1500;
    dm->dmCopies = 4;
    // Names the orientation and, in the eighth field, the quality.
    const DevModeSettings s = parseDevModeSettings("2,,,,,,,-1");
    applyDevModeSettings(info, &s, nullptr, 0);
    EXPECT_EQ(dm->dmOrientation, 2);
    EXPECT_EQ(dm->dmPrintQuality, -1);
    EXPECT_EQ(dm->dmCopies, 4);
    // Flags are added to those already there; the one for quality is the only new one.
    EXPECT_EQ(dm->dmFields, win::DM_ORIENTATION | win::DM_PAPERSIZE | win::DM_PAPERWIDTH | win::DM_PAPERLENGTH |
                                win::DM_COPIES | win::DM_FORMNAME | win::DM_PRINTQUALITY);
    // A paper code alone takes the old width and length with it.
    const DevModeSettings paper = parseDevModeSettings(",9");
    applyDevModeSettings(info, &paper, nullptr, 0);
    EXPECT_EQ(dm->dmPaperSize, 9);
    // Width and length take precedence over a paper code, so with their flags left on the page
    // would keep its old size instead of becoming A4.
    EXPECT_EQ(dm->dmFields & (win::DM_PAPERWIDTH | win::DM_PAPERLENGTH), 0u);
    // Nothing to apply to, nothing applied.
    applyDevModeSettings(nullptr, &s, nullptr, 0);
    info->pDevMode = nullptr;
    // Neither call has a result to check; the test is that both return when there is no record to
    // write to.
    applyDevModeSettings(info, &s, nullptr, 0);
}

TEST(PrinterSettingsText, AttributePropertiesFollowTheirBits) {
    // Property 1 is the spooling mode: 1 for direct, 3 for queued, 2 when neither bit is set. With
    // both bits set, direct wins.
    EXPECT_EQ(attributeProperty(win::PRINTER_ATTRIBUTE_DIRECT | win::PRINTER_ATTRIBUTE_QUEUED, 1), 1);
    EXPECT_EQ(attributeProperty(win::PRINTER_ATTRIBUTE_QUEUED, 1), 3);
    EXPECT_EQ(attributeProperty(0, 1), 2);
    // Property 5 is the opposite of its bit: raw only means no advanced features, hence 0.
    EXPECT_EQ(attributeProperty(win::PRINTER_ATTRIBUTE_RAW_ONLY, 5), 0);
    for (int32_t v : {1, 2, 3}) {
        // Starts with the direct bit set, so the values 2 and 3 also show that the old mode is
        // cleared.
        win::DWORD a = win::PRINTER_ATTRIBUTE_DIRECT | win::PRINTER_ATTRIBUTE_SHARED;
        ASSERT_TRUE(withAttributeProperty(&a, 1, v));
        EXPECT_EQ(attributeProperty(a, 1), v);
        EXPECT_TRUE(a & win::PRINTER_ATTRIBUTE_SHARED) << "other bits stay";
    }
    win::DWORD a = 0;
    // Property 2 is a switch and takes no 2, and there is no property 9; both are answered with
    // false.
    EXPECT_FALSE(withAttributeProperty(&a, 2, 2));
    EXPECT_FALSE(withAttributeProperty(&a, 9, 1));
}

} // namespace
