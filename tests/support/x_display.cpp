/*
 * Starts an Xvfb server and openbox as child processes, runs X tools against them through the
 * shell, and takes both down again. start() makes a temporary folder for the logs, reads the
 * display number from a pipe and polls until the window manager answers; the window queries need
 * that display number. stop() ends the processes and removes the folder, and the destructor calls
 * it, so a start() that failed halfway is cleaned up too.
 */
#include "x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include "shell_command.h"

extern char **environ;

namespace kbtest {

namespace {

using namespace std::chrono_literals;

// Single quotes keep the shell from expanding the text. A quote inside closes the string, adds an
// escaped quote and opens it again: it's becomes 'it'\''s'.
std::string quoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Starts a program found through PATH with no input, its output and errors appended to `log`, and
// `extraFd`, unless negative, as its descriptor 3. Returns -1 when the spawn fails; otherwise the
// caller has to reap the pid, which end() does.
pid_t spawnLogged(std::vector<std::string> argv, const std::string &log, int extraFd,
                  const std::string &display) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (extraFd >= 0) posix_spawn_file_actions_adddup2(&actions, extraFd, 3);
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env;
    // The test's own DISPLAY is dropped, so that an empty `display` leaves the program without
    // one.
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    std::vector<char *> envp;
    // Pointers are taken once `env` is complete, as a growing vector would move its strings.
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Tested before the clock, so even a zero timeout gives one try.
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(100ms);
    }
}

// SIGTERM first, then SIGKILL after five seconds. The pid becomes -1, so a second call does
// nothing.
void end(pid_t &pid) {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    if (!waitUntil([&] { return waitpid(pid, nullptr, WNOHANG) == pid; }, 5s)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    pid = -1;
}

} // namespace

XDisplay::~XDisplay() { stop(); }

bool XDisplay::installed() {
    int status = 0;
    runShell("command -v Xvfb && command -v openbox && command -v xdotool", &status);
    return status == 0;
}

bool XDisplay::start(std::string *why) {
    char tmpl[] = "/tmp/kbxdisplayXXXXXX";
    if (!mkdtemp(tmpl)) {
        *why = "no temporary folder";
        return false;
    }
    dir_ = tmpl;
    int fds[2];
    if (pipe(fds) != 0) {
        *why = "no pipe";
        return false;
    }
    xvfb_ = spawnLogged({"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
                        dir_ + "/xvfb.log", fds[1], "");
    // With the parent's write end closed, read() sees the end of the pipe if Xvfb exits early.
    close(fds[1]);
    // Xvfb writes the display number it took once it takes clients.
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // The number may come in pieces; the newline marks it whole, and "99\n" becomes ":99".
    while (xvfb_ > 0 && number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *why = "Xvfb gave no display";
        return false;
    }
    number.resize(number.find('\n'));
    display_ = std::string(1, ':') + number;
    windowManager_ = spawnLogged({"openbox"}, dir_ + "/openbox.log", -1, display_);
    if (windowManager_ <= 0 ||
        !waitUntil(
            [&] { return x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
            30s)) {
        *why = "the window manager did not come up";
        return false;
    }
    return true;
}

void XDisplay::stop() {
    // The window manager is a client of the display, so it ends before the server.
    end(windowManager_);
    end(xvfb_);
    if (!dir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
}

std::string XDisplay::x(const std::string &command, int *status) const {
    return runShell("DISPLAY=" + display_ + " " + command, status);
}

unsigned long XDisplay::waitForWindow(const std::string &title, std::chrono::milliseconds timeout) const {
    unsigned long found = 0;
    waitUntil(
        [&] {
            const std::string out = x("xdotool search --onlyvisible --name " + quoted(title));
            // xdotool prints one id per line and the first is taken; empty output reads as 0.
            found = std::strtoul(out.c_str(), nullptr, 10);
            return found != 0;
        },
        timeout);
    return found;
}

bool XDisplay::windowShown(unsigned long window) const {
    return x("xwininfo -id " + std::to_string(window)).find("IsViewable") != std::string::npos;
}

} // namespace kbtest
