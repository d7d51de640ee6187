// Names and holder locks of named mutexes and mappings.
#include "platform/win_kernel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

constexpr off_t HOLDER_BYTE = 0;
constexpr off_t GUARD_BYTE = 1;

int lockByte(int fd, int cmd, short type, off_t at) {
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = at;
    fl.l_len = 1;
    int r;
    do {
        r = ::fcntl(fd, cmd, &fl);
    } while (r != 0 && errno == EINTR);
    // A lock that cannot be tested counts as held: better keep an object
    // than remove one that is in use.
    if (cmd == F_OFD_GETLK) return r != 0 || fl.l_type != F_UNLCK ? 1 : 0;
    return r;
}

bool startsWith(const char *s, const char *prefix) { return strncasecmp(s, prefix, std::strlen(prefix)) == 0; }

// A folder only this user can enter: owned by the effective user, with no
// rights for group or others (st as lstat or stat gave it).
bool privateFolder(const struct stat &st) {
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

} // namespace

bool namedObjectName(LPCSTR name, std::string &out) {
    out.clear();
    if (!name) return true;
    if (startsWith(name, "Global\\")) name += 7;
    else if (startsWith(name, "Local\\")) name += 6;
    for (const char *p = name; *p; ++p) out += (*p == '/' || *p == '\\') ? '_' : *p;
    // "." and ".." would name folders; anything longer than a file name fails.
    return out != "." && out != ".." && out.size() <= 250;
}

std::string runtimeDirectory() {
    const char *dir = std::getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (dir && dir[0] == '/' && ::stat(dir, &st) == 0 && privateFolder(st)) return dir;
    // Else a folder of the user's own under /dev/shm, made private; one that
    // is a link, belongs to somebody else or lets others in is not used.
    const std::string own = "/dev/shm/kbrapi101-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return "";
    if (::lstat(own.c_str(), &st) != 0 || !privateFolder(st)) return "";
    return own;
}

void lockNamedObjectGuard(int fd) { lockByte(fd, F_OFD_SETLKW, F_WRLCK, GUARD_BYTE); }

void unlockNamedObjectGuard(int fd) { lockByte(fd, F_OFD_SETLK, F_UNLCK, GUARD_BYTE); }

bool namedObjectHeldByOthers(int fd) { return lockByte(fd, F_OFD_GETLK, F_WRLCK, HOLDER_BYTE) == 1; }

void holdNamedObject(int fd) { lockByte(fd, F_OFD_SETLK, F_RDLCK, HOLDER_BYTE); }

void releaseNamedObject(int fd) { lockByte(fd, F_OFD_SETLK, F_UNLCK, HOLDER_BYTE); }

} // namespace win
