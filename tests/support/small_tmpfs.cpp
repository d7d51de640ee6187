#include "support/small_tmpfs.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace kbtest {

namespace {

bool writeText(const char *file, const std::string &text) {
    const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool whole = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return whole;
}

// A mount namespace of the child's own: as root directly, otherwise inside
// a user namespace where the caller is root.
bool privateMounts() {
    if (::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0) return true;
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    writeText("/proc/self/setgroups", "deny");
    return writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") &&
           writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
}

bool mountTmpfs(const std::string &folder, size_t bytes) {
    if (!privateMounts()) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    return ::mount("tmpfs", folder.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

} // namespace

int inSmallTmpfs(const std::string &folder, size_t bytes, const std::function<int()> &body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!mountTmpfs(folder, bytes)) ::_exit(NO_SMALL_TMPFS);
        ::prctl(PR_SET_DUMPABLE, 1); // the sanitizer reads /proc/self
        const int result = body();
        ::_exit(result < 0 || result >= NO_SMALL_TMPFS ? NO_SMALL_TMPFS - 1 : result);
    }
    if (pid < 0) return NO_SMALL_TMPFS;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : SMALL_TMPFS_CHILD_DIED;
}

long long fillFileSystem(const std::string &file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return -1;
    long long size = 0;
    // Large blocks first, then single bytes into the last page.
    std::vector<char> block(1 << 16, 'f');
    for (size_t piece = block.size(); piece > 0; piece /= 2) {
        for (;;) {
            const ssize_t n = ::write(fd, block.data(), piece);
            if (n <= 0) break;
            size += n;
        }
    }
    ::close(fd);
    return size;
}

namespace {

// Runs body in a child whose mounts `mountFor` changed first: body's result,
// NO_PRIVATE_MOUNTS when the mounts could not be made, 255 when it died.
int withMounts(const std::function<bool()> &mountFor, const std::function<void()> &unmount,
               const std::function<int()> &body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (!privateMounts() || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            !mountFor())
            ::_exit(NO_PRIVATE_MOUNTS);
        const int result = body();
        unmount();
        ::_exit(result < 0 || result >= NO_PRIVATE_MOUNTS ? NO_PRIVATE_MOUNTS - 1 : result);
    }
    if (pid < 0) return NO_PRIVATE_MOUNTS;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    return WIFEXITED(status) ? WEXITSTATUS(status) : 255;
}

bool sameDevice(const std::string &folder, dev_t device) {
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && st.st_dev == device;
}

// bindfs of `folder` onto itself, in the foreground of a process of its own
// that ends with the one that started it; its pid once the folder is
// mounted, else -1.
pid_t startBindfs(const std::string &folder) {
    struct stat before {};
    if (::stat(folder.c_str(), &before) != 0) return -1;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        ::execlp("bindfs", "bindfs", "-f", "--create-as-user", folder.c_str(), folder.c_str(),
                 static_cast<char *>(nullptr));
        ::_exit(127);
    }
    for (int wait = 0; pid > 0 && wait < 1000; ++wait) {
        if (!sameDevice(folder, before.st_dev)) return pid;
        if (::waitpid(pid, nullptr, WNOHANG) == pid) return -1;
        ::usleep(10000);
    }
    if (pid > 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
    }
    return -1;
}

} // namespace

int withoutProc(const std::function<int()> &body) {
    return withMounts([] { return ::umount2("/proc", MNT_DETACH) == 0; }, [] {}, body);
}

int onFuse(const std::string &folder, const std::function<int()> &body) {
    pid_t bindfs = -1;
    // A mount still in use (a file left open) is let go of and bindfs ended,
    // so that nothing waits for it.
    const auto unmount = [&] {
        if (::umount2(folder.c_str(), 0) != 0) {
            ::umount2(folder.c_str(), MNT_DETACH);
            ::kill(bindfs, SIGTERM);
        }
        ::waitpid(bindfs, nullptr, 0);
    };
    const auto mountFuse = [&] {
        bindfs = startBindfs(folder);
        if (bindfs > 0 && !makesUnnamedFiles(folder)) return true;
        if (bindfs > 0) unmount();
        return false;
    };
    return withMounts(mountFuse, unmount, body);
}

bool makesUnnamedFiles(const std::string &folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

} // namespace kbtest
