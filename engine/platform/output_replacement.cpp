#include "platform/output_replacement.h"

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "platform/win_kernel.h"

namespace win {

namespace {

constexpr int NAME_ATTEMPTS = 16;
constexpr size_t NAME_LIMIT = NAME_MAX;
constexpr const char *SHORT_BASE = "kbrapi101";
// The new file's name inside its private folder.
constexpr const char *INNER_NAME = "new";
constexpr mode_t PERMISSION_BITS = 0777;
constexpr mode_t NEW_FILE_MODE = 0666;

int openRetry(int at, const char *path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::openat(at, path, flags | O_CLOEXEC, mode);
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

bool sameInode(const struct stat &a, const struct stat &b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` (in the folder `at`) is the file open as `fd`.
bool sameFile(int fd, int at, const std::string &name) {
    struct stat own {};
    struct stat there {};
    return ::fstat(fd, &own) == 0 && ::fstatat(at, name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0 &&
           sameInode(own, there);
}

// The folder the new file's own name is in.
int folderOfTemp(const OutputReplacement &r) { return r.folderFd >= 0 ? r.folderFd : AT_FDCWD; }

bool ownPrivateFolder(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

// A folder beside the target that only the caller may enter, so that nobody
// else can put, swap or take away a name in it: made under a random hidden
// name, opened without following a link, and checked to be the caller's
// own and private (someone may have put his own under the name meanwhile).
bool makePrivateFolder(OutputReplacement &r) {
    int fd = -1;
    int openError = 0;
    std::string name = underRandomName(r.target, [&](const std::string &candidate) {
        if (::mkdir(candidate.c_str(), 0700) != 0) return false;
        fd = openRetry(AT_FDCWD, candidate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW, 0);
        openError = errno;
        return true;
    });
    if (name.empty()) return false;
    // Whatever the umask took from the folder, the caller may use it.
    if (fd >= 0 && ownPrivateFolder(fd) && ::fchmod(fd, 0700) == 0) {
        r.folder = std::move(name);
        r.folderFd = fd;
        return true;
    }
    if (fd >= 0) {
        ::close(fd);
        errno = EACCES;
    } else {
        ::rmdir(name.c_str()); // the empty folder made, unless a link has its name now
        errno = openError == ELOOP ? EACCES : openError;
    }
    return false;
}

// The private folder goes, by its name while that still is the folder's
// (one moved away is left where it was put), and only once empty. Some file
// systems (FUSE, NFS) keep a removed file that is still open under a hidden
// name until it is closed: such a folder stays for `last`, the call made
// once the new file's descriptor is closed.
void removePrivateFolder(OutputReplacement &r, bool last) {
    if (r.folderFd < 0) return;
    struct stat own {};
    struct stat there {};
    if (::fstat(r.folderFd, &own) == 0 && ::lstat(r.folder.c_str(), &there) == 0 && sameInode(own, there) &&
        ::rmdir(r.folder.c_str()) != 0 && (errno == ENOTEMPTY || errno == EEXIST) && !last)
        return;
    ::close(r.folderFd);
    r.folderFd = -1;
    r.folder.clear();
}

// A new file in a private folder beside the target, created exclusively
// with `mode` (less the umask); false with errno set and nothing left.
bool createInPrivateFolder(OutputReplacement &r, mode_t mode) {
    if (!makePrivateFolder(r)) return false;
    r.fd = openRetry(r.folderFd, INNER_NAME, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, mode);
    if (r.fd >= 0) {
        r.temp = INNER_NAME;
        return true;
    }
    const int error = errno;
    removePrivateFolder(r, true);
    errno = error;
    return false;
}

std::string procPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// A file without a name in `folder`; `linkable` asks that it can be given
// one later (through /proc, where every user may link their own unnamed
// files). -1 where the file system or the kernel has no such files.
int openUnnamed(const std::string &folder, mode_t mode, bool linkable) {
#ifdef O_TMPFILE
    const int fd = openRetry(AT_FDCWD, folder.c_str(), O_TMPFILE | O_RDWR, mode);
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

bool linkUnnamed(int fd, int at, const std::string &name) {
    return ::linkat(AT_FDCWD, procPath(fd).c_str(), at, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

int syncRetry(int fd) {
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// A regular file of the caller's own at the name itself passes its
// permission bits on, and its group where the caller may give it (a group
// the caller is not in stays behind). Another user's file, or whatever a
// link at the name leads to, lends nothing: the new file keeps the mode it
// was made with, 0666 less the umask, as on a new name.
bool keepEarlierMode(int fd, const std::string &target) {
    struct stat earlier {};
    struct stat own {};
    if (::lstat(target.c_str(), &earlier) != 0 || !S_ISREG(earlier.st_mode) || earlier.st_uid != ::geteuid() ||
        ::fstat(fd, &own) != 0)
        return true;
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
// it (true with `temp` empty), else one in a private folder beside it.
bool nameUnnamed(OutputReplacement &r, bool exists) {
    if (!exists) {
        if (linkUnnamed(r.fd, AT_FDCWD, r.target)) return true;
        // Taken meanwhile: checked like any earlier file.
        if (errno != EEXIST || !readyForTarget(r, exists)) return false;
    }
    if (!makePrivateFolder(r) || !linkUnnamed(r.fd, r.folderFd, INNER_NAME)) return false;
    r.temp = INNER_NAME;
    return true;
}

// The new file moves from its private folder onto the name, through the
// folder's descriptor: what is moved is the file in the folder made for it,
// whatever someone did to the folder's name meanwhile.
bool putInPlace(OutputReplacement &r) {
    bool exists = false;
    if (!readyForTarget(r, exists) || syncRetry(r.fd) != 0) return false;
    if (r.temp.empty()) {
        if (!nameUnnamed(r, exists)) return false;
        if (r.temp.empty()) return true; // linked at the name itself
    }
    // A new file that is no longer under its own name is not put in place.
    if (!sameFile(r.fd, folderOfTemp(r), r.temp)) {
        errno = ESTALE;
        return false;
    }
    if (::renameat(folderOfTemp(r), r.temp.c_str(), AT_FDCWD, r.target.c_str()) != 0) return false;
    r.temp.clear();
    return true;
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
    // Nobody else reaches the new file, without a name or in its private
    // folder: it takes the umask's mode, and the earlier file's at commit.
    out.fd = openUnnamed(folderOf(target), NEW_FILE_MODE, true);
    if (out.fd < 0) createInPrivateFolder(out, NEW_FILE_MODE);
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
        out.fd = openRetry(AT_FDCWD, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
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
        removePrivateFolder(r, false);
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
    const int error = errno;
    // An unnamed file goes with its descriptor; a named one only when it is
    // our own, never one someone put under its name.
    if (!r.temp.empty() && r.fd >= 0 && sameFile(r.fd, folderOfTemp(r), r.temp))
        ::unlinkat(folderOfTemp(r), r.temp.c_str(), 0);
    r.temp.clear();
    removePrivateFolder(r, false);
    errno = error;
}

void releaseReplacement(OutputReplacement &r) { removePrivateFolder(r, true); }

bool openScratchFile(const std::string &besideName, OutputReplacement &out) {
    out = OutputReplacement{};
    out.target = besideName;
    out.fd = openUnnamed(folderOf(besideName), 0600, false);
    if (out.fd < 0 && !createInPrivateFolder(out, 0600)) return opened(out);
    if (!out.temp.empty()) ::unlinkat(out.folderFd, out.temp.c_str(), 0);
    out.temp.clear();
    removePrivateFolder(out, false);
    return true;
}

} // namespace win
