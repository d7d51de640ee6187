// A private X desktop for the launcher's tests: Xvfb on a free display with a
// window manager, HOME in a temporary folder whose XDG Documents folder the
// test fills, and a record of the status texts that windows publish. Every
// process started on it carries a mark in its environment, so stopping the
// session ends all of them, the spreadsheet application included.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace launchertest {

using std::chrono::seconds;

struct StatusEntry {
    unsigned long window;
    std::string text;
};

struct WindowGeometry {
    int x = -1, y = -1, width = -1, height = -1;
};

class DesktopSession {
public:
    static constexpr int SCREEN_WIDTH = 1280;
    static constexpr int SCREEN_HEIGHT = 1024;

    DesktopSession() = default;
    ~DesktopSession();
    DesktopSession(const DesktopSession &) = delete;
    DesktopSession &operator=(const DesktopSession &) = delete;

    // Starts the display, the window manager and the status watch; false
    // with the reason in `why`.
    bool start(std::string *why);
    // Ends every process started on the desktop and removes the folder.
    void stop();

    const std::string &home() const { return home_; }
    const std::string &documents() const { return documents_; }
    // A folder holding no programs, for a PATH without the spreadsheet application.
    const std::string &emptyBin() const { return emptyBin_; }

    // Starts a program on the desktop with `path` as PATH (the test's own
    // PATH when empty); its output goes to `log`. The pid, or -1.
    pid_t spawn(const std::vector<std::string> &argv, const std::string &path, const std::string &log);
    // The exit status of a program started by spawn, or -1 when it has not
    // ended within `timeout` (or ended by a signal).
    int waitExit(pid_t pid, std::chrono::milliseconds timeout);

    // What the programs started with this log name wrote.
    std::string log(const std::string &name) const;

    // Runs an X tool command line (xdotool, xprop, xwininfo) on the display.
    std::string x(const std::string &command, int *status = nullptr) const;

    // Workbooks the spreadsheet application writes from a small table, at
    // these paths under the Documents folder (".xlsm" or ".xls" at the end).
    bool makeWorkbooks(const std::vector<std::string> &paths, std::string *why);

    size_t statusCount() const;
    std::vector<StatusEntry> statusesSince(size_t from) const;

    // Processes started on the desktop that are still alive: pid and name.
    std::vector<std::pair<pid_t, std::string>> liveProcesses() const;

    // Visible windows whose title matches the extended regular expression.
    std::vector<unsigned long> windowsNamed(const std::string &regex) const;
    WindowGeometry geometry(unsigned long window) const;
    std::string property(unsigned long window, const std::string &name) const;
    // A window's 8-bit text property as its bytes (UTF-8 texts unescaped).
    std::string textProperty(unsigned long window, const std::string &name) const;
    bool isViewable(unsigned long window) const;

private:
    std::vector<std::string> environment(const std::string &path) const;
    bool startDisplay(std::string *why);
    bool startWindowManager(std::string *why);
    void watchStatuses();
    void endProcesses(const std::vector<pid_t> &keep, int signal);
    bool waitGone(const std::vector<pid_t> &keep, std::chrono::milliseconds timeout);

    std::string dir_, home_, documents_, emptyBin_, display_, mark_;
    pid_t xvfb_ = -1;
    std::vector<pid_t> children_;
    std::thread watcher_;
    std::atomic<bool> stopWatch_{false};
    int wakeWatch_[2] = {-1, -1};
    mutable std::mutex statusMutex_;
    std::vector<StatusEntry> statuses_;
};

// Checks `done` every 100 ms until it holds; false on time-out.
bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout);

// A text quoted for the shell.
std::string shellQuoted(const std::string &text);

} // namespace launchertest
