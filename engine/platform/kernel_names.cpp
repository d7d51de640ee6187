// Names and holder locks of named mutexes and mappings.
#include "platform/win_kernel.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <fcntl.h>
#include <grp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

constexpr const char *OBJECT_PREFIX_VARIABLE = "KBRAPI101_OBJECT_PREFIX";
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
    if (!*name) return true;
    // The names of a run of their own.
    const char *prefix = std::getenv(OBJECT_PREFIX_VARIABLE);
    const std::string whole = std::string(prefix ? prefix : "") + name;
    for (const char c : whole) out += (c == '/' || c == '\\') ? '_' : c;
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

void releaseSharedObject(int fd, const std::string &shmName) {
    releaseNamedObject(fd);
    lockNamedObjectGuard(fd);
    if (!namedObjectHeldByOthers(fd)) ::shm_unlink(shmName.c_str());
    unlockNamedObjectGuard(fd);
}

bool namedObjectAccessFor(const char *groupName, NamedObjectAccess &out) {
    out = NamedObjectAccess{};
    if (!groupName || !groupName[0]) return true;
    char *end = nullptr;
    const unsigned long n = std::strtoul(groupName, &end, 10);
    const bool number = *end == '\0' && groupName[0] >= '0' && groupName[0] <= '9';
    if (number && n >= 0xFFFFFFFFul) return false; // no gid (-1 is "none" to chown)
    const group *g = number ? ::getgrgid(static_cast<gid_t>(n)) : ::getgrnam(groupName);
    if (!g) return false;
    out.withGroup = true;
    out.group = g->gr_gid;
    return true;
}

bool namedObjectAccessAllows(const NamedObjectAccess &access, unsigned uid, unsigned gid, unsigned mode) {
    if ((mode & 0007) != 0) return false;
    const bool ourGroup = access.withGroup && gid == access.group;
    if ((mode & 0070) != 0 && !ourGroup) return false;
    return uid == ::geteuid() || ourGroup;
}

namespace {

// A file this call made: its mode and group as the access says.
bool applyAccess(int fd, const NamedObjectAccess &access) {
    if (access.withGroup && ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(access.group)) != 0)
        return false;
    return ::fchmod(fd, access.withGroup ? 0660 : 0600) == 0;
}

} // namespace

int openSharedObject(const std::string &shmName, bool create, const NamedObjectAccess &access, bool &created) {
    created = false;
    int fd = -1;
    if (create) {
        fd = ::shm_open(shmName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0) {
            created = true;
            if (!applyAccess(fd, access)) {
                const int err = errno;
                ::shm_unlink(shmName.c_str());
                ::close(fd);
                SetLastError(errorFromErrno(err));
                return -1;
            }
        } else if (errno != EEXIST) {
            SetLastError(errorFromErrno(errno));
            return -1;
        }
    }
    if (fd < 0) fd = ::shm_open(shmName.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : errorFromErrno(errno));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        !namedObjectAccessAllows(access, st.st_uid, st.st_gid, st.st_mode & 0777)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

} // namespace win
