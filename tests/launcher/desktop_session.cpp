/*
 * Builds a throwaway X desktop out of child processes and tears it down again, tracking ownership
 * by an environment entry instead of by pid alone. start() must succeed first: it makes the
 * folder, from which the mark, the log paths and the child environment all derive, then brings up
 * Xvfb, then the window manager. A watcher thread with its own X connection appends to statuses_
 * under statusMutex_, while the test's thread runs programs and queries windows through
 * command-line tools. stop() undoes this in reverse, ending the programs before the watcher and
 * the watcher before the display.
 */
#include "desktop_session.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/shell_command.h"

extern char **environ;

namespace launchertest {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// With the session's folder path appended this is a complete environment entry. Children inherit
// it, so liveProcesses() also finds grandchildren whose pids spawn() never saw.
constexpr char SESSION_MARK[] = "KB_DESKTOP_SESSION=";
constexpr char STATUS_PROPERTY[] = "_KB_LAUNCHER_STATUS";

// A file that cannot be opened reads as empty. The /proc readers rely on this, because a process
// may vanish between being listed and being read.
std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The environ file holds NUL-separated entries, and a whole entry must match: a mark ending in
// "-abc" is not found in one ending in "-abcd".
bool hasEnvironmentEntry(pid_t pid, const std::string &entry) {
    const std::string env = readFile("/proc/" + std::to_string(pid) + "/environ");
    size_t start = 0;
    while (start < env.size()) {
        size_t end = env.find('\0', start);
        if (end == std::string::npos) end = env.size();
        if (env.compare(start, end - start, entry) == 0) return true;
        start = end + 1;
    }
    return false;
}

// "R", "S", "Z" ...; empty when the process is gone.
std::string processState(pid_t pid) {
    const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
    // The program name stands in parentheses and may itself hold spaces or ')', so the last ')' is
    // the one to search for. In "12 (a) b) S 1" it is followed by a space and then the state, "S",
    // two characters on.
    const size_t paren = stat.rfind(')');
    return paren == std::string::npos || paren + 2 >= stat.size() ? "" : stat.substr(paren + 2, 1);
}

// A window can be destroyed before a request about it arrives, and Xlib's default handler would
// then end the whole test process. With this handler the failed call merely reports no data.
int ignoreXError(Display *, XErrorEvent *) { return 0; }

// Gives the property's raw bytes, or an empty text when the window or property is missing or the
// items are not 8-bit. The length limit counts 32-bit units, so up to 262144 bytes are read.
std::string windowText(Display *display, Window window, Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::string text;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                           &count, &after, &data) == Success &&
        data) {
        if (format == 8) text.assign(reinterpret_cast<char *>(data), count);
        XFree(data);
    }
    return text;
}

} // namespace

std::string shellQuoted(const std::string &text) {
    std::string out = "'";
    for (char c : text) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and a new quote opened: it's becomes 'it'\''s'.
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // The condition is tested before the clock, so it is checked at least once even with a zero
    // timeout, and once more after the last sleep. The call can therefore overrun by about one
    // sleep plus the time `done` takes.
    for (;;) {
        if (done()) return true;
        if (std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(100ms);
    }
}

// Also cleans up after a start() that failed halfway; after an explicit stop() it does nothing,
// since dir_ is empty by then.
DesktopSession::~DesktopSession() { stop(); }

bool DesktopSession::start(std::string *why) {
    // The status watch and the test's own look-ups talk to the display from
    // two threads.
    static const bool threadsReady = XInitThreads() != 0;
    (void)threadsReady;
    const char *tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/kb-launcher-XXXXXX";
    // mkdtemp replaces the X's in place, so `pattern` holds the real path afterwards. dir_ is set
    // only on success, which keeps stop() from touching anything when no folder was made.
    if (!mkdtemp(pattern.data())) {
        *why = "no temporary folder";
        return false;
    }
    dir_ = pattern;
    mark_ = SESSION_MARK + dir_;
    home_ = dir_ + "/home";
    // A Japanese folder name, as a Japanese desktop names it.
    documents_ = home_ + "/ドキュメント";
    emptyBin_ = dir_ + "/empty-bin";
    for (const std::string &d : {home_ + "/.config", documents_, emptyBin_, dir_ + "/tmp"})
        fs::create_directories(d);
    fs::create_directories(dir_ + "/run");
    // The XDG runtime directory has to be accessible to its owner alone.
    fs::permissions(dir_ + "/run", fs::perms::owner_all);
    // $HOME is written literally; whoever reads the file expands it to the HOME given by
    // environment().
    std::ofstream(home_ + "/.config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/ドキュメント\"\n";
    // Close-on-exec keeps the spawned programs from inheriting the watcher's wake-up pipe.
    if (pipe2(wakeWatch_, O_CLOEXEC) != 0) {
        *why = "no pipe";
        return false;
    }
    return startDisplay(why) && startWindowManager(why);
}

// This is the child's complete environment, not an addition to the test's own. A variable a
// program needs from outside must be passed on here by name, as the sanitizer options are.
std::vector<std::string> DesktopSession::environment(const std::string &path) const {
    std::vector<std::string> env = {
        mark_,
        "HOME=" + home_,
        "PATH=" +
            (path.empty() ? std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") : path),
        "DISPLAY=" + display_,
        "LANG=C.UTF-8",
        "TMPDIR=" + dir_ + "/tmp",
        "XDG_RUNTIME_DIR=" + dir_ + "/run",
        // No session bus here: no accessibility bridge, settings in memory.
        "NO_AT_BRIDGE=1",
        "GSETTINGS_BACKEND=memory",
    };
    for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS"})
        if (const char *value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    // fontconfig's caches are not leaks of the programs run here.
    const char *leakOptions = std::getenv("LSAN_OPTIONS");
    // Options are joined with ':', so a caller's "verbosity=1" becomes
    // "verbosity=1:suppressions=...", keeping both.
    env.push_back(std::string("LSAN_OPTIONS=") + (leakOptions ? std::string(leakOptions) + ":" : "") +
                  "suppressions=" + KB_LSAN_SUPPRESSIONS);
    return env;
}

pid_t DesktopSession::spawn(const std::vector<std::string> &argv, const std::string &path,
                            const std::string &log) {
    // The pointer arrays below refer into `env` and `argv`, so these strings must stay alive and
    // unchanged until posix_spawnp returns.
    std::vector<std::string> env = environment(path);
    std::vector<char *> args, envp;
    for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string logPath = dir_ + "/" + log;
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    // Must follow the opening of descriptor 1, as the actions run in order; error output then
    // lands in the same log. Appending lets several programs share one log name.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // The program is looked up on the test's PATH, not the child's.
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Remembered so that waitExit(), waitGone() or stop() can reap it.
    if (pid > 0) children_.push_back(pid);
    return pid;
}

// Does not end the program on time-out: the pid stays in children_ for a later wait or for stop().
// A pid that is no longer waitable counts as ended and gives -1, as its status is lost.
int DesktopSession::waitExit(pid_t pid, std::chrono::milliseconds timeout) {
    int result = -1;
    waitUntil(
        [&] {
            int status = 0;
            const pid_t r = waitpid(pid, &status, WNOHANG);
            if (r == 0) return false;
            if (r == pid && WIFEXITED(status)) result = WEXITSTATUS(status);
            children_.erase(std::remove(children_.begin(), children_.end(), pid), children_.end());
            return true;
        },
        timeout);
    return result;
}

std::string DesktopSession::log(const std::string &name) const { return readFile(dir_ + "/" + name); }

std::string DesktopSession::x(const std::string &command, int *status) const {
    return kbtest::runShell("DISPLAY=" + display_ + " " + command, status);
}

bool DesktopSession::startDisplay(std::string *why) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    const std::string log = dir_ + "/xvfb.log";
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Descriptor 3 is the one named to -displayfd in the argument list below.
    posix_spawn_file_actions_adddup2(&actions, fds[1], 3);
    const std::string screen = std::to_string(SCREEN_WIDTH) + "x" + std::to_string(SCREEN_HEIGHT) + "x24";
    std::vector<std::string> argv = {"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"};
    std::vector<char *> args;
    for (std::string &a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    std::vector<std::string> env = environment("");
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    const int rc = posix_spawnp(&xvfb_, "Xvfb", &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // With the test's copy of the write end closed, read() returns 0 once Xvfb exits, so an early
    // death ends the wait below at once instead of after 30 seconds.
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        // stop() signals xvfb_ only when it is positive, so a failed start must leave -1 here.
        xvfb_ = -1;
        *why = "Xvfb cannot be started";
        return false;
    }
    // Xvfb writes the display number it took once it accepts clients.
    std::string number;
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < end) {
        pollfd p{fds[0], POLLIN, 0};
        // Short polls let the loop look at the deadline again; the number may also arrive in
        // pieces, hence the search for the newline.
        if (poll(&p, 1, 200) <= 0) continue;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, size_t(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
        *why = "Xvfb gave no display: " + readFile(log);
        return false;
    }
    // "99\n" becomes ":99". The watcher reads display_ without a lock, so it may start only after
    // this assignment.
    display_ = ":" + number.substr(0, number.find('\n'));
    watcher_ = std::thread([this] { watchStatuses(); });
    return true;
}

bool DesktopSession::startWindowManager(std::string *why) {
    if (spawn({"openbox"}, "", "openbox.log") < 0) {
        *why = "openbox cannot be started";
        return false;
    }
    // A running window manager sets this root property to the id of a window of its own, so its
    // presence shows that the manager is ready, not merely started.
    if (!waitUntil(
            [&] { return x("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id") != std::string::npos; },
            30s)) {
        *why = "the window manager did not come up: " + readFile(dir_ + "/openbox.log");
        return false;
    }
    return true;
}

// Every new top-level window is watched for the status property; each value
// it takes is recorded in order.
void DesktopSession::watchStatuses() {
    Display *display = XOpenDisplay(display_.c_str());
    if (!display) return;
    XSetErrorHandler(ignoreXError);
    const Atom status = XInternAtom(display, STATUS_PROPERTY, False);
    // Reports the creation of direct children of the root window, which is where top-level windows
    // begin.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XFlush(display);
    auto record = [&](Window window) {
        const std::string text = windowText(display, window, status);
        std::lock_guard<std::mutex> lock(statusMutex_);
        // Searches backwards for this window's latest entry only: the values A, A, B, A are stored
        // as A, B, A. Entries of other windows in between do not matter.
        for (auto it = statuses_.rbegin(); it != statuses_.rend(); ++it)
            if (it->window == window) {
                if (it->text == text) return;
                break;
            }
        statuses_.push_back({window, text});
    };
    while (!stopWatch_) {
        pollfd p[2] = {{ConnectionNumber(display), POLLIN, 0}, {wakeWatch_[0], POLLIN, 0}};
        // XPending comes first because events may already sit in Xlib's queue, read in during an
        // earlier request, where poll() on the socket would not notice them. The 500 ms limit
        // makes stopWatch_ be looked at even when nothing happens.
        if (XPending(display) == 0 && poll(p, 2, 500) <= 0) continue;
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == CreateNotify) {
                XSelectInput(display, event.xcreatewindow.window, PropertyChangeMask);
                // The selection must be in force before the property is read. A value set earlier
                // is then caught by the read and a later one by an event; if both report it,
                // record() drops the repeat.
                XSync(display, False);
                if (!windowText(display, event.xcreatewindow.window, status).empty())
                    record(event.xcreatewindow.window);
            } else if (event.type == PropertyNotify && event.xproperty.atom == status &&
                       event.xproperty.state == PropertyNewValue) {
                record(event.xproperty.window);
            }
        }
    }
    XCloseDisplay(display);
}

size_t DesktopSession::statusCount() const {
    std::lock_guard<std::mutex> lock(statusMutex_);
    return statuses_.size();
}

// Take statusCount() before an action and pass it here afterwards to get just the entries added
// since. A `from` at or past the end gives an empty list.
std::vector<StatusEntry> DesktopSession::statusesSince(size_t from) const {
    std::lock_guard<std::mutex> lock(statusMutex_);
    return from < statuses_.size() ? std::vector<StatusEntry>(statuses_.begin() + long(from), statuses_.end())
                                   : std::vector<StatusEntry>{};
}

std::vector<std::pair<pid_t, std::string>> DesktopSession::liveProcesses() const {
    std::vector<std::pair<pid_t, std::string>> found;
    // Before start() there is no mark to look for.
    if (mark_.empty()) return found;
    std::error_code ec;
    for (const fs::directory_entry &entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
        const pid_t pid = pid_t(std::stol(name));
        if (!hasEnvironmentEntry(pid, mark_)) continue;
        const std::string state = processState(pid);
        // Zombies and dead entries no longer run; counting them would keep waitGone() waiting for
        // a process that only needs reaping.
        if (state.empty() || state == "Z" || state == "X") continue;
        // The kernel cuts this name to 15 characters, so compare long program names accordingly.
        std::string comm = readFile("/proc/" + name + "/comm");
        if (!comm.empty() && comm.back() == '\n') comm.pop_back();
        found.emplace_back(pid, comm);
    }
    return found;
}

// Works on one snapshot of the process list, so a program started just afterwards is missed;
// callers follow up with waitGone(), which looks again.
void DesktopSession::endProcesses(const std::vector<pid_t> &keep, int signal) {
    for (const auto &[pid, name] : liveProcesses())
        if (std::find(keep.begin(), keep.end(), pid) == keep.end()) kill(pid, signal);
}

bool DesktopSession::waitGone(const std::vector<pid_t> &keep, std::chrono::milliseconds timeout) {
    return waitUntil(
        [&] {
            // Reaps the direct children that have ended; descendants further down are not ours to
            // wait for and are judged by liveProcesses() alone.
            for (pid_t child : children_) waitpid(child, nullptr, WNOHANG);
            for (const auto &[pid, name] : liveProcesses())
                if (std::find(keep.begin(), keep.end(), pid) == keep.end()) return false;
            return true;
        },
        timeout);
}

void DesktopSession::stop() {
    if (dir_.empty()) return;
    // Programs first, while their display is still there, then the display.
    const std::vector<pid_t> display = {xvfb_};
    endProcesses(display, SIGTERM);
    if (!waitGone(display, 10s)) {
        endProcesses(display, SIGKILL);
        waitGone(display, 10s);
    }
    // The flag is set before the byte is written, so the woken watcher sees it. It is never reset,
    // so one object serves one session.
    stopWatch_ = true;
    if (wakeWatch_[1] >= 0) (void)!write(wakeWatch_[1], "x", 1);
    // The watcher must have closed its connection before Xvfb ends, because Xlib by default exits
    // the process when a display connection breaks.
    if (watcher_.joinable()) watcher_.join();
    if (xvfb_ > 0) {
        kill(xvfb_, SIGTERM);
        // Added to children_ so that waitGone() reaps it like the others.
        children_.push_back(xvfb_);
        if (!waitGone({}, 10s)) {
            endProcesses({}, SIGKILL);
            waitGone({}, 10s);
        }
    }
    for (pid_t child : children_) waitpid(child, nullptr, WNOHANG);
    // Closed only after the join, as the watcher polls the read end until then.
    for (int &fd : wakeWatch_)
        if (fd >= 0) close(fd), fd = -1;
    std::error_code ec;
    fs::remove_all(dir_, ec);
    // Marks the session as stopped, making a further call or the destructor return at once.
    dir_.clear();
}

bool DesktopSession::makeWorkbooks(const std::vector<std::string> &paths, std::string *why) {
    // One file of each kind, written by the spreadsheet application with its
    // own profile, copied to every name asked for.
    const std::string work = dir_ + "/workbooks";
    fs::create_directories(work);
    std::ofstream(work + "/seed.csv") << "品名,数量\n用紙,3\n";
    const std::vector<std::pair<std::string, std::string>> kinds = {
        {".xlsm", "xlsm:Calc MS Excel 2007 VBA XML"}, {".xls", "xls:MS Excel 97"}};
    for (const auto &[extension, filter] : kinds) {
        // Each kind is converted once, and only if some path ends in its extension; "a.xlsm" does
        // not count as ".xls", since the whole ending is compared.
        const bool wanted = std::any_of(paths.begin(), paths.end(), [&](const std::string &p) {
            return p.size() > extension.size() &&
                   p.compare(p.size() - extension.size(), extension.size(), extension) == 0;
        });
        if (!wanted) continue;
        const pid_t pid =
            spawn({"soffice", "--headless", "-env:UserInstallation=file://" + dir_ + "/convert-profile",
                   "--convert-to", filter, "--outdir", work, work + "/seed.csv"},
                  "", "convert.log");
        // A zero exit status alone is not enough: the output, named after seed.csv, must exist
        // too.
        if (pid < 0 || waitExit(pid, 120s) != 0 || !fs::exists(work + "/seed" + extension)) {
            *why = "the spreadsheet application wrote no " + extension + ": " + readFile(dir_ + "/convert.log");
            return false;
        }
    }
    for (const std::string &path : paths) {
        // Each path needs a dot, or substr() throws; "sub/a.xls" gives ".xls" and so picks
        // seed.xls. An extension without a seed file makes the copy fail and the call return
        // false.
        const std::string extension = path.substr(path.rfind('.'));
        // Paths must be relative, because joining with an absolute one would discard the Documents
        // folder.
        const fs::path target = fs::path(documents_) / path;
        fs::create_directories(target.parent_path());
        std::error_code ec;
        fs::copy_file(work + "/seed" + extension, target, fs::copy_options::overwrite_existing, ec);
        if (ec) {
            *why = "cannot write " + target.string();
            return false;
        }
    }
    return true;
}

std::vector<unsigned long> DesktopSession::windowsNamed(const std::string &regex) const {
    std::vector<unsigned long> windows;
    std::istringstream lines(x("xdotool search --onlyvisible --name " + shellQuoted(regex)));
    // Lines that are not purely digits are skipped, so stray messages cannot reach stoul(); no
    // match gives an empty list.
    for (std::string line; std::getline(lines, line);)
        if (!line.empty() && std::all_of(line.begin(), line.end(), ::isdigit))
            windows.push_back(std::stoul(line));
    return windows;
}

WindowGeometry DesktopSession::geometry(unsigned long window) const {
    // Fields stay -1 when the tool prints nothing usable, such as for a window that is gone.
    // "Position: 10,20" and "Geometry: 640x480" fill in 10, 20, 640 and 480.
    WindowGeometry g;
    const std::string out = x("xdotool getwindowgeometry " + std::to_string(window));
    const size_t position = out.find("Position: ");
    const size_t size = out.find("Geometry: ");
    if (position != std::string::npos) std::sscanf(out.c_str() + position, "Position: %d,%d", &g.x, &g.y);
    if (size != std::string::npos) std::sscanf(out.c_str() + size, "Geometry: %dx%d", &g.width, &g.height);
    return g;
}

std::string DesktopSession::property(unsigned long window, const std::string &name) const {
    return x("xprop -id " + std::to_string(window) + " " + shellQuoted(name));
}

std::string DesktopSession::textProperty(unsigned long window, const std::string &name) const {
    // Opens a connection for this call alone, so the watcher's connection is never shared between
    // threads.
    Display *display = XOpenDisplay(display_.c_str());
    if (!display) return "";
    XSetErrorHandler(ignoreXError);
    const std::string text = windowText(display, window, XInternAtom(display, name.c_str(), False));
    XCloseDisplay(display);
    return text;
}

bool DesktopSession::isViewable(unsigned long window) const {
    // Viewable means that the window and all its ancestors are mapped; a window that no longer
    // exists gives false.
    return x("xwininfo -id " + std::to_string(window)).find("Map State: IsViewable") != std::string::npos;
}

} // namespace launchertest
