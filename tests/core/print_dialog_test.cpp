// The print dialogs on the queues of a private scheduler: without a display
// the dialog answers as if OK was pressed; on a private X display the GTK
// print dialog is answered with keystrokes (xdotool), as a user would.
#include "core_fixture.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "jobs/print_dialogs.h"
#include "support/form_builder.h"
#include "support/print_server.h"
#include "support/x_display.h"

using kbtest::PrintServer;
using kbtest::XDisplay;

// GTK, GLib and their helpers keep caches for the life of the process.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions() {
    // LeakSanitizer looks this function up by name, hence the C linkage and the default
    // visibility. Each line of the string names a library, and a leak with that library in its
    // allocation stack is not reported.
    return "leak:libfontconfig.so\nleak:libgtk-3.so\nleak:libgdk-3.so\nleak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\nleak:libgio-2.0.so\nleak:libpango-1.0.so\nleak:libpangoft2-1.0.so\n"
           "leak:libpangocairo-1.0.so\nleak:libgdk_pixbuf-2.0.so\nleak:libatk-1.0.so\nleak:libprintbackend-"
           "cups.so\n"
           "leak:libprintbackend-file.so\nleak:libepoxy.so\nleak:libX11.so\n";
}

namespace {

using namespace std::chrono_literals;

// A file that cannot be opened reads as an empty string, so callers check the size before they use
// the bytes.
std::string readAll(const std::string &file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs each test against its own scheduler with two queues. They differ in paper and resolution,
// so a DC's measurements tell which queue was chosen, and kbq is the default that an unnamed
// printer resolves to.
class PrintDialogTest : public JobTest {
protected:
    void SetUp() override {
        JobTest::SetUp();
        // A skip or a failed ASSERT returns from this function alone. A derived SetUp has to ask
        // IsSkipped and HasFatalFailure before it goes on.
        if (!PrintServer::installed()) GTEST_SKIP() << "cupsd is not installed";
        ASSERT_TRUE(server.start()) << "private cupsd did not start";
        ASSERT_TRUE(server.addQueue("kbq", "na_letter_8.5x11in", "300dpi"));
        ASSERT_TRUE(server.addQueue("kbq2", "iso_a4_210x297mm", "600dpi"));
        ASSERT_TRUE(server.setDefault("kbq"));
        // With either variable set, a real dialog could open on the desktop of whoever runs the
        // tests and wait for an answer.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
    }
    // GoogleTest calls this after a skipped or failed SetUp too, so stop may run on a server that
    // was never started.
    void TearDown() override {
        server.stop();
        JobTest::TearDown();
    }
    // The -1 in place of a DC leaves the job without a printer: printerName stays empty until a
    // dialog or a settings call fills it.
    int32_t printerJob() { return kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr); }
    // kbPrintDialog on a fresh job; its text, or the result code.
    std::string dialog(const std::string &input, int32_t *result = nullptr) {
        const int32_t h = printerJob();
        if (h <= 0) return "no job";
        char text[KB_PRINT_DIALOG_TEXT_SIZE] = {};
        // The dialog writes its answer over its input, so the input is copied into a buffer of the
        // full size the call may use.
        std::snprintf(text, sizeof text, "%s", input.c_str());
        const int32_t rc = kbPrintDialog(h, text);
        if (result) *result = rc;
        kbClose(h);
        return rc >= 0 ? std::string(text) : "rc " + std::to_string(rc);
    }
    // Asks the private scheduler through its socket; without -h, lpoptions would talk to the
    // machine's own one.
    std::string options(const std::string &queue) {
        return server.run("lpoptions -h '" + server.socketPath() + "' -p " + queue);
    }

    // GoogleTest makes a new fixture object for each test, so defaults stored by one test do not
    // reach the next.
    PrintServer server;
};

TEST_F(PrintDialogTest, WithoutADisplayTheDialogTakesWhatItIsGiven) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    // The text's room and a fence after it.
    std::vector<char> text(KB_PRINT_DIALOG_TEXT_SIZE + 16, '#');
    std::strcpy(text.data(), "1,10,2,5,3,0,0");
    // The fields are minimum 1, maximum 10, pages 2 to 5, 3 copies and two switches. The result is
    // the length of the answer: "kbq,2,5,3" has 9 characters.
    EXPECT_EQ(kbPrintDialog(h, text.data()), 9);
    EXPECT_STREQ(text.data(), "kbq,2,5,3") << "the default printer, the range and the copies";
    // A write past KB_PRINT_DIALOG_TEXT_SIZE would have changed one of the 16 marks.
    for (size_t i = KB_PRINT_DIALOG_TEXT_SIZE; i < text.size(); ++i) ASSERT_EQ(text[i], '#');
    JobContext *job = lookupJobContext(h);
    EXPECT_STREQ(job->printerName, "kbq");
    ASSERT_NE(job->outputDc, nullptr);
    EXPECT_EQ(win::GetDeviceCaps(job->outputDc, win::TECHNOLOGY), win::DT_RASPRINTER);
    EXPECT_EQ(job->outputDpi, 300);
    // The DC made by the dialog belongs to the job, not to the caller.
    EXPECT_EQ(job->ownsOutputDc, 1);
    std::strcpy(text.data(), "");
    EXPECT_EQ(kbPrintDialog(h, text.data()), KB_ERR_PRINTER_CHOSEN) << "the printer is chosen";
    // The job prints on the printer chosen.
    ASSERT_EQ(kbStartDoc(h, "chosen", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    EXPECT_EQ(kbClose(h), 0);
    // The document reaches the queue's listener some time after the job is closed, so the test
    // waits up to 30 seconds for it.
    EXPECT_TRUE(server.listener("kbq")->waitFor(1, 30s));
}

TEST_F(PrintDialogTest, InputFieldsAsTheDialogReadsThem) {
    // Fields run minimum, maximum, from, to, copies, then two switches. In "1,4,0,9,1,0,0" the 0
    // is raised to 1 and the 9 cut to 4. In "1,9,2,,5,0,0" the empty "to" ends the reading, so
    // there is no range and the 5 copies are not seen. In "1234567890,5" the skipped 0 is followed
    // by a comma, which makes an empty field and ends the reading before the 5.
    const struct {
        const char *input, *result;
    } cases[] = {
        {"", "kbq,0,0,1"},
        {"1,4,0,9,1,0,0", "kbq,1,4,1"}, // all seven: the range within minimum and maximum
        {"0,0,2,3", "kbq,2,3,1"},       // four: no limits applied
        {"1,4,0,0,2", "kbq,0,0,2"},     // no range without both pages
        {"1,4,3,9,2,1,0", "kbq,0,0,2"}, // switch 6: no page numbers
        {"1,9,2,,5,0,0", "kbq,0,0,1"},  // reading stops at the empty field
        {"1234567890,5", "kbq,0,0,1"},  // nine characters, the tenth skipped, then nothing
        {"1,4,2,3,x", "kbq,2,3,1"},     // no digits: 0 copies, one printed
    };
    // Each case gets a fresh job from dialog(), because a job that has its printer refuses a
    // second dialog.
    for (const auto &c : cases) EXPECT_EQ(dialog(c.input), c.result) << c.input;
}

TEST_F(PrintDialogTest, ExtendedDialogReportsCollationAndHonoursTheSize) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    char out[64];
    std::memset(out, 'x', sizeof out);
    const std::string expected = "kbq,2,3,4,1";
    // Too small first: the size is reported and nothing is written ...
    const int32_t g = printerJob();
    // The answer has 11 characters, so 11 bytes lack room for the terminator and the call returns
    // the 12 it needs. A separate job is used so that h still has no printer when its own call
    // comes.
    EXPECT_EQ(kbPrintDialogEx(g, "1,9,2,3,4,1,1", static_cast<int32_t>(expected.size()), out),
              static_cast<int32_t>(expected.size() + 1));
    EXPECT_EQ(out[0], 'x');
    EXPECT_EQ(kbClose(g), 0);
    // ... then it fits.
    EXPECT_EQ(kbPrintDialogEx(h, "1,9,2,3,4,1,1", static_cast<int32_t>(expected.size() + 1), out), 0);
    // This variant returns 0 on success, where kbPrintDialog returns the length of the text.
    EXPECT_STREQ(out, expected.c_str());
    EXPECT_EQ(kbPrintDialogEx(h, "", sizeof out, out), KB_ERR_PRINTER_CHOSEN);
    EXPECT_EQ(kbClose(h), 0);
    // Switch 7 of 0 (or none) takes page numbers away; switch 6 of 0 is no collation.
    const int32_t e = printerJob();
    EXPECT_EQ(kbPrintDialogEx(e, "1,9,2,3,4", sizeof out, out), 0);
    // The given range 2 to 3 is dropped because the seventh field is missing. kbPrintDialog works
    // the other way round: there a missing switch keeps the range and a 1 in the sixth field drops
    // it.
    EXPECT_STREQ(out, "kbq,0,0,4,0");
    EXPECT_EQ(kbClose(e), 0);
}

TEST_F(PrintDialogTest, FormSectionPresetsPaperOrientationAndCopies) {
    fb::Form form;
    fb::Section s;
    s.name = "a4";
    s.paperCode = 5; // A4
    s.orientation = 2;
    form.sections.push_back(s);
    const std::string formFile = path("a4.frm");
    ASSERT_TRUE(fb::writeForm(form, formFile));
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    // The form has to be set before the dialog, which takes its paper and orientation from the
    // section.
    ASSERT_EQ(kbSetForm(h, formFile.c_str(), 1, nullptr, 100, 0, 0), 0);
    char text[KB_PRINT_DIALOG_TEXT_SIZE] = "0,0,0,0,2";
    EXPECT_EQ(kbPrintDialog(h, text), 9);
    EXPECT_STREQ(text, "kbq,0,0,2");
    JobContext *job = lookupJobContext(h);
    // 297 mm at 300 dpi is 3507.9 dots, rounded to 3508, and 210 mm gives 2480. The queue's own
    // Letter paper would be 2550 dots wide, so the size can only come from the form.
    EXPECT_EQ(win::GetDeviceCaps(job->outputDc, win::PHYSICALWIDTH), 3508)
        << "A4 landscape at the queue's 300 dpi";
    EXPECT_EQ(win::GetDeviceCaps(job->outputDc, win::PHYSICALHEIGHT), 2480);
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(PrintDialogTest, DialogSettingsBecomeTheDefaultsWhenAsked) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    // Set before the dialog; it makes the accepted settings the queue's own as well as the job's.
    ASSERT_EQ(kbSetLong(h, KB_LONG_DIALOG_AS_DEFAULT, 1), 0);
    char out[64];
    ASSERT_EQ(kbPrintDialogEx(h, "0,0,0,0,3,0,0", sizeof out, out), 0);
    EXPECT_STREQ(out, "kbq,0,0,3,0");
    // Read back with lpoptions, so the check does not depend on the library's own view of the
    // queue.
    EXPECT_NE(options("kbq").find("copies=3"), std::string::npos) << options("kbq");
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(PrintDialogTest, PrintSetupDialogGivesTheCallerADc) {
    char text[KB_PRINT_DIALOG_TEXT_SIZE] = "1,9,2,3,4";
    const int32_t dc = kbGetPrintDC(text);
    ASSERT_GT(dc, 0);
    EXPECT_STREQ(text, "kbq,2,3,4");
    // The API hands the DC over as a number; this turns it back into the handle type that the win
    // calls take.
    const auto printer = win::handleFromValue<win::HDC>(static_cast<uint32_t>(dc));
    EXPECT_EQ(win::GetDeviceCaps(printer, win::LOGPIXELSX), 300);
    // The caller owns this DC and gives it back exactly once. A second call, a zero and a DC that
    // is no printer's all get the same error code.
    EXPECT_EQ(kbDeletePrintDC(static_cast<KBHDC>(dc)), 0);
    EXPECT_EQ(kbDeletePrintDC(static_cast<KBHDC>(dc)), KB_ERR_DELETE_DC) << "deleted already";
    EXPECT_EQ(kbDeletePrintDC(0), KB_ERR_DELETE_DC);
    EXPECT_EQ(kbDeletePrintDC(asApi(screenDc)), KB_ERR_DELETE_DC) << "not a printer DC";
    EXPECT_EQ(kbGetPrintDC(nullptr), KB_ERR_FAILED);
}

TEST_F(PrintDialogTest, BadCallsGetTheirCodes) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    char text[KB_PRINT_DIALOG_TEXT_SIZE] = "";
    // h + 1000 is a number that belongs to no open job.
    EXPECT_EQ(kbPrintDialog(h + 1000, text), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbPrintDialogEx(h + 1000, "", sizeof text, text), KB_ERR_BAD_HANDLE);
    // A missing text buffer is reported with the memory code, not as a bad argument.
    EXPECT_EQ(kbPrintDialog(h, nullptr), KB_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(kbPrintDialogEx(h, "", sizeof text, nullptr), KB_ERR_OUT_OF_MEMORY);
    EXPECT_EQ(kbClose(h), 0);
    // Jobs of other kinds have no printer to choose.
    const int32_t pdf = kbCreate(KB_KIND_PDF, 0, 0, 0, 0, 0, path("doc.pdf").c_str());
    ASSERT_GT(pdf, 0);
    std::strcpy(text, "1,2,3");
    // For a PDF job the call succeeds with 0 and leaves the text as it was, so callers need not
    // check the kind first.
    EXPECT_EQ(kbPrintDialog(pdf, text), 0);
    EXPECT_STREQ(text, "1,2,3");
    kbClose(pdf);
}

TEST_F(PrintDialogTest, DisplayThatCannotBeOpenedFailsTheDialog) {
    // A display is named, so a dialog must be shown: printing without
    // asking would not be what the user was offered.
    setenv("DISPLAY", path("no-display").c_str(), 1);
    int32_t rc = 0;
    EXPECT_EQ(dialog("1,9,2,3,1,0,0", &rc), "rc -12");
    EXPECT_EQ(rc, KB_ERR_DIALOG_CANCELLED);
    // The same failure has a different result in each call: the cancelled code from kbPrintDialog,
    // the settings dialog code here, and 0 instead of a DC from kbGetPrintDC.
    EXPECT_EQ(kbMakeDevFile("kbq", path("x.dev").c_str()), KB_ERR_SETTINGS_DIALOG);
    EXPECT_FALSE(std::filesystem::exists(path("x.dev")));
    char text[KB_PRINT_DIALOG_TEXT_SIZE] = "1,9,2,3,4";
    EXPECT_EQ(kbGetPrintDC(text), 0);
    EXPECT_STREQ(text, "1,9,2,3,4");
    // The environment belongs to the whole process, so the false display name must not outlive
    // this test.
    unsetenv("DISPLAY");
}

TEST(PrintDialogSteps, CommaFieldsAreCutAtTheirMaximum) {
    const char *text = "12,345678,,9";
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    int32_t position = 0;
    char field[4];
    // The size 4 includes the terminator, so a field holds at most 3 characters. The result is the
    // field's length, and position moves past the separator: 0 to 3 here.
    EXPECT_EQ(nextCommaField(&position, length, text, 4, field), 2);
    EXPECT_STREQ(field, "12");
    EXPECT_EQ(nextCommaField(&position, length, text, 4, field), 3);
    EXPECT_STREQ(field, "345");
    // The character after a full field is skipped: "78" is the next field.
    EXPECT_EQ(nextCommaField(&position, length, text, 4, field), 2);
    EXPECT_STREQ(field, "78");
    // The empty field between the two commas. Its 0 is the same result as at the end of the text,
    // so the result alone does not tell the two apart.
    EXPECT_EQ(nextCommaField(&position, length, text, 4, field), 0);
    EXPECT_EQ(nextCommaField(&position, length, text, 4, field), 1);
    EXPECT_STREQ(field, "9");
    EXPECT_EQ(nextCommaField(&position, length, text, 4, field), 0) << "past the end";
}

TEST_F(PrintDialogTest, CopiesAreReportedOnlyWherePrintersCollate) {
    EXPECT_EQ(dialogCopyCount(1, "kbq"), 1);
    EXPECT_EQ(dialogCopyCount(3, "kbq"), 3);
    // A printer that does not collate, or a name that is no queue, gets one copy however many were
    // asked for.
    EXPECT_EQ(dialogCopyCount(3, win::VIRTUAL_PRINTER_NAME), 1);
    EXPECT_EQ(dialogCopyCount(3, "no-such-queue"), 1);
}

// ---- the GTK print dialog on a private display ----

class DesktopDialogTest : public PrintDialogTest {
protected:
    void SetUp() override {
        PrintDialogTest::SetUp();
        // The base SetUp may have skipped or failed, and its return does not stop this function.
        if (IsSkipped() || HasFatalFailure()) return;
        if (!XDisplay::installed()) GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed";
        std::string why;
        ASSERT_TRUE(display.start(&why)) << why;
        // Has to follow the base SetUp, which clears DISPLAY.
        setenv("DISPLAY", display.name().c_str(), 1);
        // No session bus here: no accessibility bridge, settings in memory.
        setenv("NO_AT_BRIDGE", "1", 1);
        setenv("GSETTINGS_BACKEND", "memory", 1);
    }
    void TearDown() override {
        // Joined first, because the thread still uses the display, and because destroying a
        // std::thread that is still joinable ends the process. If no dialog came up, this waits
        // until waitForWindow gives up after 60 seconds.
        if (user.joinable()) user.join();
        unsetenv("DISPLAY");
        display.stop();
        PrintDialogTest::TearDown();
    }
    // The user answers the dialog of that title with these keys (xdotool
    // commands), once its printers are listed.
    void answer(const std::string &title, std::vector<std::string> keys) {
        // The dialog call blocks the test's thread until it is answered, so the keys must come
        // from another one. Title and keys are held by value, since the thread outlives this call.
        // An earlier thread must be joined before the next answer(), as assigning over a running
        // one ends the process.
        user = std::thread([this, title, keys = std::move(keys)] {
            // The pattern is anchored at both ends, so "Print" does not match the "Printer
            // Settings" window.
            const unsigned long window = display.waitForWindow("^" + title + "$", 60s);
            if (!window) return;
            std::this_thread::sleep_for(2s);
            display.x("xdotool windowactivate --sync " + std::to_string(window));
            for (const std::string &k : keys) {
                display.x("xdotool " + k);
                // Gives the dialog time to move its focus before the next keys arrive.
                std::this_thread::sleep_for(300ms);
            }
            // Stays 0 when no window came. The test reads it after joining the thread, which is
            // why it needs no lock.
            shownWindow = window;
        });
    }
    // Keys that choose a printer by name in the dialog's list.
    static std::vector<std::string> choosePrinter(const std::string &name) {
        // Alt+A lands on the choice of all pages, Shift+Tab steps back from there into the printer
        // list, and typing searches the list. Escape then closes the search, not the dialog.
        return {"key alt+a", "key shift+Tab", "type --delay 60 " + name, "key Escape"};
    }

    XDisplay display;
    std::thread user;
    unsigned long shownWindow = 0;
};

TEST_F(DesktopDialogTest, UserChoosesPrinterPagesAndCopies) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    // After the printer, Alt+E goes to the page range and Alt+S to the copies. Ctrl+A selects the
    // old value in each so that typing replaces it, and Alt+P prints.
    std::vector<std::string> keys = choosePrinter("kbq2");
    for (const char *k : {"key alt+e", "key ctrl+a", "type --delay 60 2-4", "key alt+s", "key ctrl+a",
                          "type --delay 60 3", "key alt+p"})
        keys.emplace_back(k);
    answer("Print", keys);
    char text[KB_PRINT_DIALOG_TEXT_SIZE] = "1,9,0,0,1,0,0";
    const int32_t rc = kbPrintDialog(h, text);
    user.join();
    ASSERT_NE(shownWindow, 0u) << "the dialog was shown";
    EXPECT_STREQ(text, "kbq2,2,4,3");
    // "kbq2,2,4,3" has 10 characters.
    EXPECT_EQ(rc, 10);
    EXPECT_FALSE(display.windowShown(shownWindow)) << "the dialog is gone";
    JobContext *job = lookupJobContext(h);
    EXPECT_STREQ(job->printerName, "kbq2");
    // kbq would give 300, so 600 shows that the DC was made for the queue picked in the dialog.
    EXPECT_EQ(win::GetDeviceCaps(job->outputDc, win::LOGPIXELSX), 600) << "the chosen queue's DC";
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(DesktopDialogTest, RangeOutsideTheLimitsIsBroughtInsideAndCollationReported) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    // All pages first, so that choosing pages moves to their entry.
    answer("Print", {"key alt+a", "key alt+e", "key ctrl+a", "type --delay 60 2-7", "key alt+s", "key ctrl+a",
                     "type --delay 60 2", "key alt+p"});
    char out[64] = {};
    // The limits are 1 to 5, and the two switches ask for collation and for page numbers. The
    // typed 2-7 therefore comes back as 2 to 5.
    ASSERT_EQ(kbPrintDialogEx(h, "1,5,1,1,1,1,1", sizeof out, out), 0);
    user.join();
    EXPECT_STREQ(out, "kbq,2,5,2,1") << "the default printer; pages 2 to the maximum 5; collated";
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(DesktopDialogTest, CancelledDialogLeavesTheJobWithoutPrinter) {
    const int32_t h = printerJob();
    ASSERT_GT(h, 0);
    answer("Print", {"key Escape"});
    char text[KB_PRINT_DIALOG_TEXT_SIZE] = "1,9,2,3,1,0,0";
    EXPECT_EQ(kbPrintDialog(h, text), KB_ERR_DIALOG_CANCELLED);
    user.join();
    ASSERT_NE(shownWindow, 0u);
    // A cancelled dialog changes neither the text nor the job, so the same buffer can serve as
    // input for the next call.
    EXPECT_STREQ(text, "1,9,2,3,1,0,0") << "the text stays";
    EXPECT_STREQ(lookupJobContext(h)->printerName, "");
    // The next dialog is shown again.
    answer("Print", {"key alt+p"});
    // Alt+P alone accepts what the dialog was preset with: the default printer, pages 2 to 3 and
    // one copy.
    EXPECT_EQ(kbPrintDialog(h, text), 9);
    user.join();
    EXPECT_STREQ(text, "kbq,2,3,1");
    EXPECT_EQ(kbClose(h), 0);
}

// Whether the shown print dialog offers a range of pages to type: its
// "Pages:" choice is looked up by the name GTK's own description gives it,
// on GTK's thread while the dialog runs. -1 when it was not found.
class PageRangeProbe {
public:
    // Asked from the user's thread; the answer comes from the dialog's loop.
    int offered(std::chrono::milliseconds timeout) {
        // RTLD_NOLOAD gives a handle only if GTK is already in the process, so the probe uses the
        // copy the dialog runs on and never loads one itself.
        void *gtk = dlopen("libgtk-3.so.0", RTLD_NOW | RTLD_NOLOAD);
        if (!gtk) return -1;
        // dlsym also searches the libraries GTK depends on, so the GLib names are found through
        // the same handle.
        auto idleAdd = reinterpret_cast<unsigned (*)(int (*)(void *), void *)>(dlsym(gtk, "g_idle_add"));
        bind(gtk);
        // -2 means no answer yet. It has to be stored before look is queued, or it could overwrite
        // the answer.
        answer_ = -2;
        if (!idleAdd || !ready_) return -1;
        // Widgets may be touched only on the thread that runs GTK's loop. g_idle_add may be called
        // from another thread and has look run inside that loop.
        idleAdd(&PageRangeProbe::look, this);
        const auto until = std::chrono::steady_clock::now() + timeout;
        while (answer_ == -2 && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(50ms);
        dlclose(gtk);
        return answer_;
    }

private:
    using Object = void *;
    // Mirrors the layout of GLib's GList; the order of the three members must stay.
    struct List {
        Object data;
        List *next;
        List *prev;
    };
    // One missing symbol clears ready_ for good, so offered() gives up before a null function
    // pointer could be called.
    template <class F> void fn(void *lib, const char *name, F *f) {
        *f = reinterpret_cast<F>(dlsym(lib, name));
        ready_ = ready_ && *f;
    }
    void bind(void *lib) {
        ready_ = true;
        fn(lib, "gtk_window_list_toplevels", &toplevels_);
        fn(lib, "g_list_free", &listFree_);
        fn(lib, "gtk_container_forall", &forall_);
        fn(lib, "gtk_container_get_type", &containerType_);
        fn(lib, "g_type_check_instance_is_a", &isA_);
        fn(lib, "gtk_buildable_get_name", &name_);
        fn(lib, "gtk_widget_is_visible", &visible_);
        fn(lib, "gtk_widget_is_sensitive", &sensitive_);
    }
    // Visits a widget and then, if it is a container, its children, with this same function as the
    // callback. gtk_container_forall also reaches the internal children that gtk_container_foreach
    // leaves out.
    static void walk(Object w, void *data) {
        auto *p = static_cast<PageRangeProbe *>(data);
        // Widgets that were not built from a description may have no name, hence the null test.
        if (const char *n = p->name_(w); n && std::strcmp(n, "page_range_radio") == 0)
            p->found_ = p->visible_(w) && p->sensitive_(w) ? 1 : 0;
        if (p->isA_(w, p->containerType_())) p->forall_(w, walk, p);
    }
    static int look(void *data) {
        auto *p = static_cast<PageRangeProbe *>(data);
        p->found_ = -1;
        List *all = p->toplevels_();
        for (List *l = all; l; l = l->next) walk(l->data, p);
        // Frees the list alone; the windows in it still belong to GTK.
        p->listFree_(all);
        // Stored last, as it releases the waiting thread. found_ itself is used on the dialog's
        // thread only.
        p->answer_ = p->found_;
        // Returning 0 removes the idle callback, so it runs once.
        return 0;
    }

    bool ready_ = false;
    int found_ = -1;
    // Shared by the two threads, hence atomic: -2 while waiting, then -1 for not found, 0 for not
    // offered or 1 for offered.
    std::atomic<int> answer_{-2};
    List *(*toplevels_)() = nullptr;
    void (*listFree_)(List *) = nullptr;
    void (*forall_)(Object, void (*)(Object, void *), void *) = nullptr;
    // Stands for GType, an integer as wide as a pointer.
    unsigned long (*containerType_)() = nullptr;
    int (*isA_)(Object, unsigned long) = nullptr;
    const char *(*name_)(Object) = nullptr;
    int (*visible_)(Object) = nullptr;
    int (*sensitive_)(Object) = nullptr;
};

// The page range is offered exactly where page numbers are asked for; a
// range the user could type would otherwise be dropped.
TEST_F(DesktopDialogTest, PageRangeIsOfferedOnlyWherePageNumbersAreAsked) {
    struct Case {
        const char *input; // kbPrintDialogEx: switch 7 0 asks for no page numbers
        int offered;
        const char *result;
    };
    const Case cases[] = {
        {"1,9,0,0,4,1,0", 0, "kbq,0,0,4,1"},
        {"1,9,2,3,4,1,1", 1, "kbq,2,3,4,1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.input);
        const int32_t h = printerJob();
        ASSERT_GT(h, 0);
        // A value the probe cannot return, so a failure shows whether the probe ran at all.
        int offered = -3;
        // The lambda holds the test's locals by reference, so the join below must come before they
        // go out of scope. The probe has to look before Alt+P, while the dialog is still running.
        user = std::thread([&] {
            const unsigned long window = display.waitForWindow("^Print$", 60s);
            if (!window) return;
            std::this_thread::sleep_for(2s);
            PageRangeProbe probe;
            offered = probe.offered(10s);
            display.x("xdotool windowactivate --sync " + std::to_string(window));
            display.x("xdotool key alt+p");
            shownWindow = window;
        });
        char out[64] = {};
        EXPECT_EQ(kbPrintDialogEx(h, c.input, sizeof out, out), 0);
        user.join();
        EXPECT_EQ(offered, c.offered);
        EXPECT_STREQ(out, c.result);
        EXPECT_EQ(kbClose(h), 0);
    }
}

TEST_F(DesktopDialogTest, PrinterSettingsDialogMakesTheSettingsFile) {
    const std::string file = path("chosen.dev");
    answer("Printer Settings", {"key alt+s", "key ctrl+a", "type --delay 60 4", "key alt+p"});
    // Success is 1 here, not 0.
    ASSERT_EQ(kbMakeDevFile("kbq2", file.c_str()), 1);
    user.join();
    ASSERT_NE(shownWindow, 0u);
    const std::string bytes = readAll(file);
    // The copy below reads a whole DEVMODEA, so a shorter file has to stop the test first.
    ASSERT_GE(bytes.size(), sizeof(win::DEVMODEA));
    win::DEVMODEA dm;
    // The bytes of a string need not be aligned for the record, so they are copied instead of
    // cast.
    std::memcpy(&dm, bytes.data(), sizeof dm);
    EXPECT_EQ(dm.dmCopies, 4);
    EXPECT_EQ(dm.dmPaperSize, win::DMPAPER_A4) << "the queue's paper";
    // Cancelled: no file is written.
    answer("Printer Settings", {"key Escape"});
    EXPECT_EQ(kbMakeDevFile("kbq2", path("cancelled.dev").c_str()), KB_ERR_SETTINGS_DIALOG);
    user.join();
    EXPECT_FALSE(std::filesystem::exists(path("cancelled.dev")));
}

} // namespace
