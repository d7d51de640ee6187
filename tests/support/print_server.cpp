#include "print_server.h"

#include <arpa/inet.h>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbtest {

namespace {

constexpr const char *CUPSD = "/usr/sbin/cupsd";

// Single quotes switch off all shell expansion, so only a quote itself needs care: it closes the
// string, adds an escaped quote and reopens it. For example it's becomes 'it'\''s'.
std::string shellQuoted(const std::string &s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'') out += "'\\''";
        else out += c;
    }
    return out + "'";
}

bool writeFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

// Probes by connecting and closing at once, sending nothing. The address starts zeroed and the
// copy stops one byte short, so the path stays terminated.
bool answers(const std::string &socketPath) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof addr.sun_path - 1);
    const bool ok = connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0;
    close(fd);
    return ok;
}

// Takes bytes as unsigned, so that one above 0x7F gives valid table indexes. A slash, 0x2F, picks
// hex[2] and hex[15] and becomes %2F.
std::string percentEncoded(const std::string &s) {
    static const char *hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : s) {
        if (std::isalnum(c) || c == '.' || c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

} // namespace

// ---- capture listener ----

CaptureListener::CaptureListener() {
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel choose a free port, so several listeners can run side by side;
    // getsockname() below reads back which one it chose.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    // If any step fails, port_ stays 0, which addListenedQueue() takes as failure.
    if (listenFd_ >= 0 && bind(listenFd_, reinterpret_cast<sockaddr *>(&addr), sizeof addr) == 0 &&
        listen(listenFd_, 8) == 0 && getsockname(listenFd_, reinterpret_cast<sockaddr *>(&addr), &len) == 0)
        port_ = ntohs(addr.sin_port);
    // Started last, since run() uses the descriptor without setting it up itself.
    thread_ = std::thread([this] { run(); });
}

// The lock is released before the join because run() needs the mutex to see stop_. The descriptor
// is closed after the join, so the thread cannot poll a closed or reused one.
CaptureListener::~CaptureListener() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    thread_.join();
    if (listenFd_ >= 0) close(listenFd_);
}

// Serves one connection at a time; others wait in the listen backlog. Documents are therefore
// stored in the order their connections were accepted.
void CaptureListener::run() {
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stop_ || listenFd_ < 0) return;
        }
        pollfd pfd{listenFd_, POLLIN, 0};
        // The 100 ms limit bounds how long an idle thread takes to notice stop_.
        if (poll(&pfd, 1, 100) <= 0) continue;
        const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::string data;
        std::array<char, 65536> buf{};
        for (;;) {
            pollfd cp{fd, POLLIN, 0};
            const int r = poll(&cp, 1, 100);
            if (r < 0 && errno != EINTR) break;
            if (r == 0) {
                // A silent but open connection is kept, since a sender may pause, unless the
                // listener is stopping. In that case what has arrived so far is still stored.
                std::lock_guard<std::mutex> lock(mutex_);
                if (stop_) break;
                continue;
            }
            const ssize_t n = read(fd, buf.data(), buf.size());
            if (n < 0 && errno == EINTR) continue;
            // Zero bytes means the sender closed its side, which is what ends a document.
            if (n <= 0) break;
            data.append(buf.data(), static_cast<size_t>(n));
        }
        close(fd);
        std::lock_guard<std::mutex> lock(mutex_);
        documents_.push_back(std::move(data));
        arrived_.notify_all();
    }
}

// Counts all documents since construction, not new ones: after two jobs, wait for 3 to catch the
// next. Documents that are already there satisfy it at once.
bool CaptureListener::waitFor(size_t count, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, timeout, [&] { return documents_.size() >= count; });
}

// Returns a copy made under the lock, so the caller can read it while more documents arrive.
std::vector<std::string> CaptureListener::documents() {
    std::lock_guard<std::mutex> lock(mutex_);
    return documents_;
}

// ---- scheduler ----

bool PrintServer::installed() { return access(CUPSD, X_OK) == 0 && access("/usr/sbin/lpadmin", X_OK) == 0; }

PrintServer::~PrintServer() { stop(); }

bool PrintServer::start() {
    // mkdtemp() replaces the X characters in place, so this must be a writable array.
    char tmpl[] = "/tmp/kbcupsXXXXXX";
    if (!mkdtemp(tmpl)) return false;
    dir_ = tmpl;
    // The scheduler drops to the lp user for filters and backends.
    chmod(dir_.c_str(), 0755);
    for (const char *sub : {"conf", "spool", "cache", "state", "logs", "tmp"})
        std::filesystem::create_directories(dir_ + "/" + sub);
    // World-writable with the sticky bit, so filters running under another account can create
    // files here.
    chmod((dir_ + "/tmp").c_str(), 01777);
    socket_ = dir_ + "/cups.sock";
    // As root the scheduler must drop to an unprivileged user for filters and
    // backends; otherwise it runs as the caller, whose group administers it.
    const bool root = geteuid() == 0;
    const group *own = getgrgid(getegid());
    const std::string account = root ? "User lp\nGroup lp\nSystemGroup root\n"
                                     : std::string("SystemGroup ") + (own ? own->gr_name : "users") + "\n";
    const std::string files = account + "ServerRoot " + dir_ +
                              "/conf\n"
                              "RequestRoot " +
                              dir_ +
                              "/spool\n"
                              "CacheDir " +
                              dir_ +
                              "/cache\n"
                              "StateDir " +
                              dir_ +
                              "/state\n"
                              "TempDir " +
                              dir_ +
                              "/tmp\n"
                              "ErrorLog " +
                              dir_ +
                              "/logs/error_log\n"
                              "AccessLog " +
                              dir_ +
                              "/logs/access_log\n"
                              "PageLog " +
                              dir_ +
                              "/logs/page_log\n"
                              "Sandboxing Relaxed\n";
    if (!writeFile(dir_ + "/conf/cupsd.conf", configuration(false)) ||
        !writeFile(dir_ + "/conf/cups-files.conf", files))
        return false;

    // These strings are built before the fork, so the child has only system calls left to make
    // before it becomes cupsd.
    const std::string confPath = dir_ + "/conf/cupsd.conf";
    const std::string filesPath = dir_ + "/conf/cups-files.conf";
    const std::string logPath = dir_ + "/logs/stderr";
    pid_ = fork();
    if (pid_ == 0) {
        const int log = open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (log >= 0) {
            dup2(log, 1);
            dup2(log, 2);
        }
        // Its own process group keeps a Ctrl-C at the terminal from reaching the scheduler
        // directly; stop() ends it by process id.
        setpgid(0, 0);
        execl(CUPSD, "cupsd", "-f", "-c", confPath.c_str(), "-s", filesPath.c_str(),
              static_cast<char *>(nullptr));
        // Reached only if exec failed. _exit() skips the exit handlers and buffers inherited from
        // the test process, and the wait loop below sees the child end.
        _exit(127);
    }
    if (pid_ < 0) return false;
    // Copied before setenv() replaces the value, so that stop() can put it back.
    if (const char *old = std::getenv("CUPS_SERVER")) {
        hadServer_ = true;
        savedServer_ = old;
    }
    setenv("CUPS_SERVER", socket_.c_str(), 1);
    // Up to 200 tries 50 ms apart, about 10 seconds. A child that has already exited ends the wait
    // early, and pid_ is cleared because the id is reaped and may be reused. On time-out pid_
    // stays set, so stop() still ends the process.
    for (int i = 0; i < 200; ++i) {
        if (answers(socket_)) return true;
        int st = 0;
        if (waitpid(pid_, &st, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        usleep(50 * 1000);
    }
    return false;
}

// Used both for the first start and for a reload, so the two configurations differ only in the
// refusal block. That block names one operation; the others fall under Limit All.
std::string PrintServer::configuration(bool refuseChanges) const {
    // Nobody is the user the refusing policy wants, so nobody may change queues.
    const std::string refusal = refuseChanges ? "  <Limit CUPS-Add-Modify-Printer>\n    AuthType Default\n"
                                                "    Require user kb-nobody-may\n  </Limit>\n"
                                              : "";
    return "Listen " + socket_ +
           "\n"
           "LogLevel warn\n"
           "WebInterface No\n"
           "Browsing No\n"
           "DefaultAuthType None\n"
           "PreserveJobFiles Yes\n"
           "PreserveJobHistory Yes\n"
           "MaxJobTime 60\n"
           "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n"
           "<Policy default>\n" +
           refusal + "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
}

bool PrintServer::refuseQueueChanges(bool refuse) {
    if (pid_ <= 0 || !writeFile(dir_ + "/conf/cupsd.conf", configuration(refuse))) return false;
    if (kill(pid_, SIGHUP) != 0) return false;
    // The scheduler closes its socket while it reloads: wait until it
    // answers for the queues again.
    usleep(500 * 1000);
    // A successful connection alone does not prove the reload is over, so lpstat must also
    // succeed. The pause before the loop gives the scheduler time to act on the signal before the
    // first probe.
    for (int i = 0; i < 200; ++i) {
        int status = 0;
        if (answers(socket_)) {
            run("lpstat -h " + shellQuoted(socket_) + " -p", &status);
            if (status == 0) return true;
        }
        usleep(50 * 1000);
    }
    return false;
}

void PrintServer::stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int st = 0;
        bool gone = false;
        // Allows about 5 seconds for an orderly exit before SIGKILL. The blocking wait after that
        // reaps the process, so no zombie is left.
        for (int i = 0; i < 100 && !gone; ++i) {
            if (waitpid(pid_, &st, WNOHANG) == pid_) gone = true;
            else usleep(50 * 1000);
        }
        if (!gone) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &st, 0);
        }
        pid_ = -1;
    }
    // Done once the scheduler is gone. Each listener joins its thread here, and pointers handed
    // out by listener() become invalid.
    queues_.clear();
    // An empty dir_ means there is nothing to undo, so the destructor can follow an explicit
    // stop().
    if (!dir_.empty()) {
        if (hadServer_) setenv("CUPS_SERVER", savedServer_.c_str(), 1);
        else unsetenv("CUPS_SERVER");
        // With an error code remove_all() reports failure without throwing, which matters because
        // the destructor comes through here.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
        dir_.clear();
    }
}

// The command goes to the shell as it stands, so callers quote their own arguments.
std::string PrintServer::run(const std::string &command, int *status) const {
    return runShell("CUPS_SERVER=" + shellQuoted(socket_) + " " + command, status);
}

bool PrintServer::addQueue(const std::string &name, const std::string &media, const std::string &resolution) {
    return addQueue(name, media, resolution, {});
}

bool PrintServer::addQueue(const std::string &name, const std::string &media, const std::string &resolution,
                           const std::vector<std::string> &options) {
    // Empty defaults are left out altogether. Options are quoted whole, so a value with spaces
    // stays one argument.
    std::string settings = " -m raw";
    if (!media.empty()) settings += " -o media-default=" + shellQuoted(media);
    if (!resolution.empty()) settings += " -o printer-resolution-default=" + shellQuoted(resolution);
    for (const std::string &option : options) settings += " -o " + shellQuoted(option);
    return addListenedQueue(name, settings);
}

bool PrintServer::addDescribedQueue(const std::string &name, const std::string &ppd) {
    const std::string file = dir_ + "/" + name + ".ppd";
    // The temporary stream closes at the end of this statement, so the description is complete on
    // disk before lpadmin reads it. It lies in dir_ and goes away with it.
    std::ofstream(file, std::ios::binary) << ppd;
    return addListenedQueue(name, " -P " + shellQuoted(file));
}

// The listener comes first because the device address needs its port. It joins queues_ only after
// lpadmin succeeds; on failure it is destroyed on return. The -E after the queue name enables the
// queue and lets it accept jobs.
bool PrintServer::addListenedQueue(const std::string &name, const std::string &settings) {
    auto listener = std::make_unique<CaptureListener>();
    if (listener->port() <= 0) return false;
    const std::string cmd = "lpadmin -h " + shellQuoted(socket_) + " -p " + shellQuoted(name) +
                            " -E -v socket://127.0.0.1:" + std::to_string(listener->port()) + settings;
    int status = 0;
    run(cmd, &status);
    if (status != 0) return false;
    queues_.emplace_back(name, std::move(listener));
    return true;
}

bool PrintServer::setDefault(const std::string &name) {
    int status = 0;
    run("lpadmin -h " + shellQuoted(socket_) + " -d " + shellQuoted(name), &status);
    return status == 0;
}

// The pointer is still owned by queues_. Adding queues does not move the listener, as the vector
// holds only pointers to it; an unknown name gives null.
CaptureListener *PrintServer::listener(const std::string &queue) {
    for (auto &[n, l] : queues_)
        if (n == queue) return l.get();
    return nullptr;
}

std::string PrintServer::queueUri(const std::string &queue) const {
    return "ipp://" + percentEncoded(socket_) + "/printers/" + queue;
}

} // namespace kbtest
