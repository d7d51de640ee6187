// The launcher on a private desktop with the real spreadsheet application:
// the workbook it opens, the strip it shows, the dialog, and its failures.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "desktop_session.h"

namespace launchertest {
namespace {

using namespace std::chrono_literals;

constexpr char TITLE[] = "みるとそソフトランチャー";
constexpr char PICKING[] = "エクセルファイル選択ダイアログ表示";
constexpr char CREATED[] = "Excel起動中";
// Message boxes: headline, line feed, what happened.
constexpr char MESSAGE_PROPERTY[] = "_KB_LAUNCHER_MESSAGE";
constexpr char CANNOT_START[] = "Excelを起動できません";
constexpr char NOT_FOUND[] = "表計算ソフト（soffice）が見つかりません。";
constexpr char NOT_EXECUTABLE[] = "表計算ソフト（soffice）を実行できません。";
constexpr char REFUSED_NAME[] = "このブック名は使えません";
constexpr char NOT_OPENED[] = "ブックを開けません";
constexpr int STRIP_WIDTH = 628;
constexpr int STRIP_HEIGHT = 32;

// A cold start of the spreadsheet application with a new profile.
constexpr auto APPLICATION_START = 120s;
constexpr auto LAUNCHER_END = 60s;
constexpr auto DIALOG_SHOWN = 60s;

std::string calcWindow(const std::string &fileName) {
    std::string regex = "^";
    for (char c : fileName) {
        if (c == '.') regex += '\\';
        regex += c;
    }
    return regex + " - LibreOffice Calc$";
}

class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        ASSERT_TRUE(session.start(&why)) << why;
    }

    void TearDown() override {
        if (HasFailure()) std::cerr << "launcher output:\n" << session.log("launcher.log");
        session.stop();
        EXPECT_TRUE(session.liveProcesses().empty());
    }

    void makeWorkbooks(const std::vector<std::string> &paths) {
        std::string why;
        ASSERT_TRUE(session.makeWorkbooks(paths, &why)) << why;
    }

    pid_t launch(const std::vector<std::string> &args, const std::string &path = "") {
        std::vector<std::string> argv = {KB_LAUNCHER_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
        mark = session.statusCount();
        return session.spawn(argv, path, "launcher.log");
    }

    // The status texts of the strip of the last launch, in order.
    std::vector<std::string> statuses() const {
        std::vector<std::string> texts;
        for (const StatusEntry &e : session.statusesSince(mark)) texts.push_back(e.text);
        return texts;
    }

    unsigned long strip() const {
        const std::vector<StatusEntry> entries = session.statusesSince(mark);
        return entries.empty() ? 0 : entries.front().window;
    }

    bool waitForStatus(const std::string &text, std::chrono::milliseconds timeout) const {
        return waitUntil(
            [&] {
                const std::vector<std::string> seen = statuses();
                return std::find(seen.begin(), seen.end(), text) != seen.end();
            },
            timeout);
    }

    unsigned long waitForWindow(const std::string &regex, std::chrono::milliseconds timeout) const {
        unsigned long found = 0;
        waitUntil(
            [&] {
                const std::vector<unsigned long> windows = session.windowsNamed(regex);
                if (!windows.empty()) found = windows.front();
                return found != 0;
            },
            timeout);
        return found;
    }

    // A dialog window of the launcher's (not its strip).
    unsigned long waitForDialog(std::chrono::milliseconds timeout) const {
        unsigned long found = 0;
        waitUntil(
            [&] {
                for (unsigned long w : session.windowsNamed(std::string("^") + TITLE + "$"))
                    if (w != strip() &&
                        session.property(w, "_NET_WM_WINDOW_TYPE").find("_NET_WM_WINDOW_TYPE_DIALOG") !=
                            std::string::npos)
                        found = w;
                return found != 0;
            },
            timeout);
        return found;
    }

    // Presses a key in a window until the launcher has ended, a few times at
    // most (the spreadsheet application may take the focus meanwhile).
    int pressUntilEnded(unsigned long window, const std::string &keys, pid_t pid) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            session.x("xdotool windowactivate --sync " + std::to_string(window) + " key " + keys);
            const int status = session.waitExit(pid, 10s);
            if (status != -1) return status;
        }
        return session.waitExit(pid, LAUNCHER_END);
    }

    void expectStripShape(unsigned long window) const {
        const WindowGeometry g = session.geometry(window);
        EXPECT_EQ(g.width, STRIP_WIDTH);
        EXPECT_EQ(g.height, STRIP_HEIGHT);
        EXPECT_EQ(g.x, (DesktopSession::SCREEN_WIDTH - STRIP_WIDTH) / 2);
        EXPECT_EQ(g.y, (DesktopSession::SCREEN_HEIGHT - STRIP_HEIGHT) / 2);
        EXPECT_EQ(session.property(window, "_MOTIF_WM_HINTS").find("not found"), std::string::npos)
            << "the strip asks for no border";
    }

    bool keptAbove(unsigned long window) const {
        return session.property(window, "_NET_WM_STATE").find("_NET_WM_STATE_ABOVE") != std::string::npos;
    }

    bool spreadsheetRunning() const {
        for (const auto &[pid, name] : session.liveProcesses())
            if (name.rfind("soffice", 0) == 0 || name == "oosplash") return true;
        return false;
    }

    std::string docPath(const std::string &name) const { return session.documents() + "/" + name; }

    std::string message(unsigned long dialog) const { return session.textProperty(dialog, MESSAGE_PROPERTY); }

    // A folder for PATH whose only program is an "soffice" running this
    // script (empty: a file that cannot be executed).
    std::string standInBin(const std::string &script) const {
        const std::string bin = session.home() + "/standin";
        std::filesystem::create_directories(bin);
        std::filesystem::remove(bin + "/soffice");
        std::ofstream(bin + "/soffice") << script;
        std::filesystem::permissions(bin + "/soffice", script.empty() ? std::filesystem::perms::owner_read
                                                                      : std::filesystem::perms::owner_all);
        return bin;
    }

    DesktopSession session;
    size_t mark = 0;
};

TEST_F(LauncherTest, OpensTheXlsmWorkbookBeforeTheXls) {
    makeWorkbooks({"book.xlsm", "book.xls"});
    const pid_t pid = launch({"book"});
    ASSERT_GT(pid, 0);

    // The strip as the window manager has it: centred, borderless, 628 x 32,
    // and kept above the other windows once the application is started.
    ASSERT_TRUE(waitForStatus("book 起動中", 30s)) << testing::PrintToString(statuses());
    expectStripShape(strip());
    EXPECT_TRUE(waitUntil([&] { return keptAbove(strip()); }, 30s));

    EXPECT_NE(waitForWindow(calcWindow("book.xlsm"), APPLICATION_START), 0u);
    EXPECT_EQ(session.waitExit(pid, LAUNCHER_END), 0);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"book 起動中", CREATED, docPath("book.xlsm") + "起動中"}));
    EXPECT_TRUE(session.windowsNamed(calcWindow("book.xls")).empty());
    // The application stays open after the launcher has ended.
    EXPECT_FALSE(session.windowsNamed(calcWindow("book.xlsm")).empty());
}

TEST_F(LauncherTest, OpensTheXlsThenANameWithItsExtensionInTheRunningApplication) {
    makeWorkbooks({"old.xls", "book.xlsm", "book.xlsm.xlsm"});

    pid_t pid = launch({"old"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(waitForWindow(calcWindow("old.xls"), APPLICATION_START), 0u);
    EXPECT_EQ(session.waitExit(pid, LAUNCHER_END), 0);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"old 起動中", CREATED, docPath("old.xls") + "起動中"}));

    // The name is taken whole: book.xlsm looks for book.xlsm.xlsm.
    pid = launch({"book.xlsm"});
    ASSERT_GT(pid, 0);
    EXPECT_NE(waitForWindow(calcWindow("book.xlsm.xlsm"), APPLICATION_START), 0u);
    EXPECT_EQ(session.waitExit(pid, LAUNCHER_END), 0);
    EXPECT_EQ(statuses(),
              (std::vector<std::string>{"book.xlsm 起動中", CREATED, docPath("book.xlsm.xlsm") + "起動中"}));
    EXPECT_TRUE(session.windowsNamed(calcWindow("book.xlsm")).empty());
}

TEST_F(LauncherTest, CancellingTheFileDialogOpensNothing) {
    const pid_t pid = launch({"missing"});
    ASSERT_GT(pid, 0);
    const unsigned long dialog = waitForDialog(DIALOG_SHOWN);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"missing 起動中", CREATED, PICKING}));
    EXPECT_FALSE(session.isViewable(strip())) << "the strip hides behind the dialog";

    // The application comes up with its start window, and stays open.
    ASSERT_NE(waitForWindow("^LibreOffice$", APPLICATION_START), 0u);
    EXPECT_EQ(pressUntilEnded(dialog, "Escape", pid), 0);
    std::this_thread::sleep_for(2s);
    EXPECT_TRUE(session.windowsNamed("LibreOffice Calc$").empty());
    EXPECT_TRUE(spreadsheetRunning());
}

TEST_F(LauncherTest, OpensTheWorkbookPickedInTheFileDialog) {
    makeWorkbooks({"pick.xlsm"});
    // Without an argument the names tested are ".xlsm" and ".xls".
    const pid_t pid = launch({});
    ASSERT_GT(pid, 0);
    const unsigned long dialog = waitForDialog(DIALOG_SHOWN);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(statuses(), (std::vector<std::string>{" 起動中", CREATED, PICKING}));
    ASSERT_NE(waitForWindow("^LibreOffice$", APPLICATION_START), 0u);

    // The dialog starts in the Documents folder: the bare name is found there.
    session.x("xdotool windowactivate --sync " + std::to_string(dialog) + " key ctrl+l type pick.xlsm");
    EXPECT_EQ(pressUntilEnded(dialog, "Return", pid), 0);
    EXPECT_NE(waitForWindow(calcWindow("pick.xlsm"), APPLICATION_START), 0u);
}

TEST_F(LauncherTest, WithoutTheApplicationOnPathShowsTheMessageAndEnds) {
    makeWorkbooks({"book.xlsm"});
    const pid_t pid = launch({"book"}, session.emptyBin());
    ASSERT_GT(pid, 0);
    const unsigned long dialog = waitForDialog(DIALOG_SHOWN);
    ASSERT_NE(dialog, 0u);
    EXPECT_EQ(statuses(), (std::vector<std::string>{"book 起動中"}));
    EXPECT_EQ(message(dialog), std::string(CANNOT_START) + "\n" + NOT_FOUND);
    expectStripShape(strip());
    EXPECT_TRUE(session.isViewable(strip()));
    EXPECT_EQ(pressUntilEnded(dialog, "Return", pid), 1);
    EXPECT_FALSE(spreadsheetRunning());
}

// Only a name inside the Documents folder is looked up; each of these would
// reach an existing workbook elsewhere.
TEST_F(LauncherTest, RefusesAnArgumentThatIsAPath) {
    makeWorkbooks({"../book.xlsm", "sub/book.xlsm", "sub\\book.xlsm", "...xlsm", "book.xlsm"});
    for (const std::string &arg : {std::string("../book"), std::string("sub/book"), std::string(".."),
                                   std::string("sub\\book"), docPath("book")}) {
        SCOPED_TRACE(arg);
        const pid_t pid = launch({arg});
        ASSERT_GT(pid, 0);
        const unsigned long dialog = waitForDialog(DIALOG_SHOWN);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(statuses(), (std::vector<std::string>{arg + " 起動中"}));
        EXPECT_EQ(message(dialog),
                  std::string(REFUSED_NAME) + "\n「" + arg +
                      "」: ドキュメントフォルダーの中のブックの名前を、フォルダーを付けずに指定してください。")
            << "nothing was started";
        EXPECT_EQ(pressUntilEnded(dialog, "Return", pid), 1);
    }
    EXPECT_FALSE(spreadsheetRunning());
}

// With a scripted "soffice" on PATH each failure names what happened.
TEST_F(LauncherTest, EachFailureHasItsOwnMessage) {
    std::ofstream(docPath("book.xlsm")) << "not a workbook";
    struct Case {
        const char *name;
        std::string script;
        std::string lastStatus; // the strip's status when the message shows
        std::string message;
    };
    const std::vector<Case> cases = {
        {"not executable", "", "book 起動中", std::string(CANNOT_START) + "\n" + NOT_EXECUTABLE},
        // Starts, then refuses every workbook handed to it.
        {"open refused", "#!/bin/sh\n[ $# -eq 0 ] && exec /bin/sleep 600\nexit 1\n",
         docPath("book.xlsm") + "起動中", std::string(NOT_OPENED) + "\n" + docPath("book.xlsm")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const pid_t pid = launch({"book"}, standInBin(c.script));
        ASSERT_GT(pid, 0);
        const unsigned long dialog = waitForDialog(DIALOG_SHOWN);
        ASSERT_NE(dialog, 0u);
        ASSERT_FALSE(statuses().empty());
        EXPECT_EQ(statuses().back(), c.lastStatus);
        EXPECT_EQ(message(dialog), c.message);
        EXPECT_EQ(pressUntilEnded(dialog, "Return", pid), 1);
    }
}

} // namespace
} // namespace launchertest
