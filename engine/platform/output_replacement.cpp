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

// Only a regular file the caller may write, or a link to one, is ever
// replaced; nothing at the name is opened to find out, so a FIFO cannot
// block.
bool targetAccepted(const std::string &target) {
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
        // The rename would pass over a file's own write protection.
        if (S_ISREG(st.st_mode) && ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0) return true;
        errno = EACCES;
        return false;
    }
    if (errno != ENOENT) return false;
    if (::lstat(target.c_str(), &st) == 0) { // a link to nothing
        errno = EACCES;
        return false;
    }
    return true;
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

} // namespace

bool openReplacement(const std::string &target, bool privateFile, OutputReplacement &out) {
    out = OutputReplacement{};
    if (target.empty() || target.back() == '/') {
        errno = target.empty() ? ENOENT : EACCES;
        return false;
    }
    if (!targetAccepted(target)) return false;
    // The names are held before the file exists, so nothing is left behind
    // when memory runs out.
    out.target = target;
    for (int attempt = 0; attempt < NAME_ATTEMPTS; ++attempt) {
        const std::string random = randomPart();
        if (random.empty()) {
            errno = EIO;
            break;
        }
        out.temp = besideTarget(target, random);
        int fd;
        do {
            fd = ::open(out.temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, privateFile ? 0600 : 0666);
        } while (fd < 0 && errno == EINTR);
        if (fd >= 0) {
            out.fd = fd;
            return true;
        }
        if (errno != EEXIST) break;
    }
    const int error = errno;
    out = OutputReplacement{};
    errno = error;
    return false;
}

bool commitReplacement(OutputReplacement &r) {
    if (r.temp.empty() || r.fd < 0) {
        errno = EBADF;
        return false;
    }
    int error = 0;
    if (syncRetry(r.fd) != 0) error = errno;
    // What took the name meanwhile is checked again; a new file that is no
    // longer under its own name (moved by someone else) is not put in place.
    else if (!targetAccepted(r.target)) error = errno;
    else if (!sameFile(r.fd, r.temp)) error = ESTALE;
    else if (::rename(r.temp.c_str(), r.target.c_str()) != 0) error = errno;
    if (error == 0) {
        r.temp.clear();
        return true;
    }
    discardReplacement(r);
    errno = error;
    return false;
}

void discardReplacement(OutputReplacement &r) {
    if (r.temp.empty()) return;
    const int error = errno;
    // Only our own new file goes, never one someone put under its name.
    if (r.fd >= 0 && sameFile(r.fd, r.temp)) ::unlink(r.temp.c_str());
    r.temp.clear();
    errno = error;
}

} // namespace win
