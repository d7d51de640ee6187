#include "platform/output_replacement.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win_kernel.h"

namespace win {

namespace {

constexpr int NAME_ATTEMPTS = 16;
constexpr size_t NAME_LIMIT = NAME_MAX;
constexpr const char *SHORT_BASE = "kbrapi101";
constexpr mode_t PERMISSION_BITS = 0777;

int openRetry(const char *path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string folderOf(const std::string &name) {
    const std::string::size_type slash = name.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : name.substr(0, slash);
}

// A folder others may add names to, whose names only their owners (and the
// folder's owner) may take away: a name another user owns there is not
// ours to replace, whoever we are.
bool othersName(const std::string &target, const struct stat &name) {
    struct stat folder {};
    if (::stat(folderOf(target).c_str(), &folder) != 0) return false;
    const bool shared = (folder.st_mode & S_ISVTX) && (folder.st_mode & (S_IWGRP | S_IWOTH));
    return shared && name.st_uid != ::geteuid() && name.st_uid != folder.st_uid;
}

// Only a regular file the caller may write, or a link to one, is ever
// replaced; nothing at the name is opened to find out, so a FIFO cannot
// block. `exists` tells whether a file has the name.
bool targetAccepted(const std::string &target, bool &exists) {
    exists = false;
    struct stat st {};
    if (::lstat(target.c_str(), &st) != 0) return errno == ENOENT;
    if (othersName(target, st)) {
        errno = EACCES;
        return false;
    }
    // The rename would pass over a file's own write protection.
    if (::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) {
        exists = true;
        return true;
    }
    errno = EACCES; // not a file, or a link to nothing
    return false;
}

std::string randomPart() {
    uint64_t value = 0;
    if (!RtlGenRandom(&value, sizeof value)) return {};
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// ".<name>.<16 hex digits>.tmp" beside the target, hidden from listings; a
// name too long for that takes a short fixed base instead.
std::string besideTarget(const std::string &target, const std::string &random) {
    const std::string::size_type slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    const std::string tail = "." + random + ".tmp";
    if (base.empty() || 1 + base.size() + tail.size() > NAME_LIMIT) base = SHORT_BASE;
    return folder + "." + base + tail;
}

// Runs `attempt` on fresh random names beside `target` until one is not
// taken yet; the name it took, or empty with errno set.
template <class Attempt> std::string underRandomName(const std::string &target, Attempt attempt) {
    for (int i = 0; i < NAME_ATTEMPTS; ++i) {
        const std::string random = randomPart();
        if (random.empty()) {
            errno = EIO;
            return {};
        }
        const std::string name = besideTarget(target, random);
        if (attempt(name)) return name;
        if (errno != EEXIST) return {};
    }
    return {};
}

// A new file under a random name beside `target`, created exclusively into
// `fd`; the name, or empty with errno set.
std::string createBeside(const std::string &target, mode_t mode, int &fd) {
    return underRandomName(target, [&](const std::string &name) {
        fd = openRetry(name.c_str(), O_RDWR | O_CREAT | O_EXCL, mode);
        return fd >= 0;
    });
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in `folder`; `linkable` asks that it can be given
// one later (through /proc, where every user may link their own unnamed
// files). -1 where the file system or the kernel has no such files.
int openUnnamed(const std::string &folder, mode_t mode, bool linkable) {
#ifdef O_TMPFILE
    const int fd = openRetry(folder.c_str(), O_TMPFILE | O_RDWR, mode);
    if (fd < 0 || !linkable) return fd;
    char seen[PATH_MAX];
    if (::readlink(procPath(fd).c_str(), seen, sizeof seen) >= 0) return fd;
    ::close(fd);
#else
    (void)folder, (void)mode, (void)linkable;
#endif
    errno = EOPNOTSUPP;
    return -1;
}

bool linkUnnamed(int fd, const std::string &name) {
    return ::linkat(AT_FDCWD, procPath(fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

bool sameFile(int fd, const std::string &name) {
    struct stat own {};
    struct stat there {};
    return ::fstat(fd, &own) == 0 && ::lstat(name.c_str(), &there) == 0 && own.st_dev == there.st_dev &&
           own.st_ino == there.st_ino;
}

int syncRetry(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// The file that had the name passes its permission bits on, and its group
// where the caller may give it (a group the caller is not in stays behind).
bool keepEarlierMode(int fd, const std::string &target) {
    struct stat earlier {};
    struct stat own {};
    if (::stat(target.c_str(), &earlier) != 0 || ::fstat(fd, &own) != 0) return true; // a new name
    if (own.st_gid != earlier.st_gid) {
        const int regrouped = ::fchown(fd, static_cast<uid_t>(-1), earlier.st_gid);
        (void)regrouped; // a group the caller may not give: the file keeps its own
    }
    return ::fchmod(fd, earlier.st_mode & PERMISSION_BITS) == 0;
}

// What has the name now, if anything, is checked and passes its mode on.
bool readyForTarget(const OutputReplacement &r, bool &exists) {
    return targetAccepted(r.target, exists) && keepEarlierMode(r.fd, r.target);
}

// An unnamed new file given a name: straight the target's where nobody has
// it (true with `temp` empty), else a random one beside it.
bool nameUnnamed(OutputReplacement &r, bool exists) {
    if (!exists) {
        if (linkUnnamed(r.fd, r.target)) return true;
        // Taken meanwhile: checked like any earlier file.
        if (errno != EEXIST || !readyForTarget(r, exists)) return false;
    }
    r.temp = underRandomName(r.target, [&](const std::string &name) { return linkUnnamed(r.fd, name); });
    return !r.temp.empty();
}

bool putInPlace(OutputReplacement &r) {
    bool exists = false;
    if (!readyForTarget(r, exists) || syncRetry(r.fd) != 0) return false;
    if (r.temp.empty()) {
        if (!nameUnnamed(r, exists)) return false;
        if (r.temp.empty()) return true; // linked at the name itself
    }
    // A new file that is no longer under its own name (moved by someone
    // else) is not put in place.
    if (!sameFile(r.fd, r.temp)) {
        errno = ESTALE;
        return false;
    }
    return ::rename(r.temp.c_str(), r.target.c_str()) == 0;
}

// A name a file can have: not empty, not a folder's.
bool fileName(const std::string &name) {
    if (!name.empty() && name.back() != '/') return true;
    errno = name.empty() ? ENOENT : EACCES;
    return false;
}

// The new file opened, or `out` emptied with errno kept.
bool opened(OutputReplacement &out) {
    if (out.fd >= 0) {
        out.pending = true;
        return true;
    }
    const int error = errno;
    out = OutputReplacement{};
    errno = error;
    return false;
}

} // namespace

bool openReplacement(const std::string &target, OutputReplacement &out) {
    out = OutputReplacement{};
    if (!fileName(target)) return false;
    bool exists = false;
    if (!targetAccepted(target, exists)) return false;
    // The names are held before the file exists, so nothing is left behind
    // when memory runs out.
    out.target = target;
    // A file without a name nobody else reaches takes the umask's mode; one
    // named beside an earlier file is private until it takes that file's.
    out.fd = openUnnamed(folderOf(target), 0666, true);
    if (out.fd < 0) out.temp = createBeside(target, exists ? 0600 : 0666, out.fd);
    return opened(out);
}

bool openPrivateFile(const std::string &name, OutputReplacement &out) {
    out = OutputReplacement{};
    if (!fileName(name)) return false;
    out.target = name;
    out.privateFile = true;
    out.fd = openUnnamed(folderOf(name), 0600, false);
    if (out.fd < 0) {
        out.temp = name;
        out.fd = openRetry(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    }
    return opened(out);
}

bool commitReplacement(OutputReplacement &r) {
    if (!r.pending || r.fd < 0) {
        errno = EBADF;
        return false;
    }
    if (r.privateFile) { // already where it stays
        r.pending = false;
        return true;
    }
    if (putInPlace(r)) {
        r.pending = false;
        return true;
    }
    const int error = errno;
    discardReplacement(r);
    errno = error;
    return false;
}

void discardReplacement(OutputReplacement &r) {
    if (!r.pending) return;
    r.pending = false;
    if (r.temp.empty()) return; // an unnamed file goes with its descriptor
    const int error = errno;
    // Only our own new file goes, never one someone put under its name.
    if (r.fd >= 0 && sameFile(r.fd, r.temp)) ::unlink(r.temp.c_str());
    errno = error;
}

int openScratchFile(const std::string &besideName) {
    int fd = openUnnamed(folderOf(besideName), 0600, false);
    if (fd >= 0) return fd;
    const std::string name = createBeside(besideName, 0600, fd);
    if (name.empty()) return -1;
    if (sameFile(fd, name)) ::unlink(name.c_str());
    return fd;
}

} // namespace win
