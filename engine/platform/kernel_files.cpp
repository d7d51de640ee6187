// Files by name over POSIX calls, the old 16-bit file calls, temporary names.
//
// A file handle (family File) owns one descriptor. HFILE values are the same
// numbers as the handles. Sharing modes are not enforced: POSIX has none.
#include "platform/win_kernel.h"
#include "platform/codepage_text.h"
#include "platform/handle_table.h"
#include "platform/native_paths.h"
#include "platform/output_replacement.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

// Owned by the handle table once issued. The descriptor lives exactly as long as this object, so
// no other code may close it while the handle is in use.
struct FileObject {
    int fd = -1;
    // An output file not yet put in place (closed without CommitOutputFile,
    // it goes), or a scratch file's private folder.
    OutputReplacement output;
    // The order matters: output is discarded while the descriptor is still open, and released only
    // after it is closed. For output and scratch files fd equals output.fd, and this is where it
    // gets closed.
    ~FileObject() {
        discardReplacement(output);
        if (fd >= 0) ::close(fd);
        releaseReplacement(output);
    }
};

// Built on first use, so a file call made during static initialisation elsewhere still finds a
// constructed table.
HandleTable<FileObject> &files() {
    static HandleTable<FileObject> table(HandleFamily::File);
    return table;
}

// The pointer is borrowed from the table and must not be used after the handle is removed. The
// last error is already set when this returns null, so callers just return their own failure
// value.
FileObject *findFile(HANDLE h) {
    FileObject *f = files().get(handleValue(h));
    if (!f) SetLastError(ERROR_INVALID_HANDLE);
    return f;
}

// Names the conversion leaves alone keep their separators the code page
// 932 way: a trail byte of a double-byte character may be 0x5C and is not a
// separator.
std::string separatorsOnly(LPCSTR in) {
    std::string out;
    for (const char *p = in; *p; ++p) {
        BYTE b = static_cast<BYTE>(*p);
        // The pair 0x83 0x5C is copied whole, leaving its second byte a backslash. The test of
        // p[1] keeps a lone lead byte at the end of the string from taking the NUL as its partner
        // and running past it.
        if (IsDBCSLeadByte(b) && p[1]) {
            out += *p++;
            out += *p;
        } else {
            out += b == '\\' ? '/' : *p;
        }
    }
    return out;
}

// ENOENT means "path not found" when the folder itself is missing.
void setOpenError(int err, const std::string &path) {
    if (err == ENOENT) {
        std::string::size_type slash = path.rfind('/');
        // A name without a slash lies in the current folder, and one whose only slash comes first
        // lies in the root, so neither needs the folder check. For "maps/a.dat" the folder tested
        // is "maps".
        if (slash != std::string::npos && slash > 0) {
            struct stat st;
            if (::stat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
                SetLastError(ERROR_PATH_NOT_FOUND);
                return;
            }
        }
    }
    SetLastError(errorFromErrno(err));
}

// Opens without waiting: a FIFO would block the open until someone opened
// its other end. Only regular files and devices are kept (directories are
// refused by the callers); a FIFO or socket is refused as access denied.
int openRetry(const char *path, int flags, mode_t mode) {
    int fd;
    do {
        // O_NONBLOCK is wanted for the open alone and is taken off again below, so later reads and
        // writes on a kept device wait as usual. O_CLOEXEC keeps the descriptor out of programs
        // started later.
        fd = ::open(path, flags | O_CLOEXEC | O_NONBLOCK, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return fd;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
        ::close(fd);
        // Set after the close, which may itself change errno; callers read errno as the reason for
        // the refusal.
        errno = EACCES;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// Opens a regular file only (also through a link): a FIFO, device, socket
// or folder is refused as access denied, not opened at all where its name
// shows it, and never waited for where the name changes meanwhile.
int openRegularFile(const std::string &path, int flags, mode_t mode) {
    struct stat st;
    // Follows links, so a link to a regular file passes. A failing stat is not reported here: the
    // name may be free and about to be created, and otherwise the open gives the reason.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = EACCES;
        return -1;
    }
    const int fd = openRetry(path.c_str(), flags, mode);
    if (fd < 0) return fd;
    // The name may have come to mean something else since the stat above. Asking the descriptor
    // tells what was really opened.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Opens for writing only a regular file of the caller's own at the name
// itself, made where the name is free: a link, another user's file, a FIFO,
// a device, a socket or a folder is refused as access denied, and nothing
// is cut before the file is known to be the caller's.
int openOwnRegularFile(const std::string &path, int flags, mode_t mode) {
    struct stat st;
    if (::lstat(path.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid())) {
        errno = EACCES;
        return -1;
    }
    // O_TRUNC is held back because open would empty the file before its owner is known; ftruncate
    // does it below once the checks pass. O_NOFOLLOW makes a link at the last part of the path
    // fail with ELOOP.
    const int fd = openRetry(path.c_str(), (flags & ~O_TRUNC) | O_NOFOLLOW, mode);
    if (fd < 0) {
        if (errno == ELOOP) errno = EACCES; // a link put at the name meanwhile
        return -1;
    }
    // Stays EACCES if the type or owner check fails and becomes the errno of ftruncate if that
    // fails. It is kept in a variable because close may change errno.
    int error = EACCES;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
        if (!(flags & O_TRUNC) || ::ftruncate(fd, 0) == 0) return fd;
        error = errno;
    }
    ::close(fd);
    errno = error;
    return -1;
}

// Takes the object over even when it fails: the table's refusal, a zero value, destroys it and
// closes its descriptor. Callers must not close the descriptor themselves after
// INVALID_HANDLE_VALUE.
HANDLE issueObject(std::unique_ptr<FileObject> f) {
    const uint32_t h = files().add(std::move(f));
    if (!h) {
        SetLastError(ERROR_TOO_MANY_OPEN_FILES);
        return INVALID_HANDLE_VALUE;
    }
    return handleFromValue<HANDLE>(h);
}

HANDLE issueFile(int fd) {
    auto f = std::make_unique<FileObject>();
    f->fd = fd;
    return issueObject(std::move(f));
}

bool isDirectory(int fd) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
}

// Repeats short reads until the buffer is full or the file ends. With 10 bytes left and 16 wanted,
// it reads 10, then 0, and returns true with got at 10. On failure got still counts what arrived
// before the error.
bool readAll(int fd, void *buffer, size_t want, size_t &got) {
    got = 0;
    auto *p = static_cast<char *>(buffer);
    while (got < want) {
        ssize_t n = ::read(fd, p + got, want - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            // The handle has already been looked up, so EBADF here means the descriptor was opened
            // for writing only. That is a matter of access, not of a bad handle.
            SetLastError(errno == EISDIR || errno == EBADF ? ERROR_ACCESS_DENIED : errorFromErrno(errno));
            return false;
        }
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    return true;
}

// One write call may take only part of the data, so the rest is offered again from p + done. After
// an error, done tells how much had already been accepted.
bool writeAll(int fd, const void *buffer, size_t want, size_t &done) {
    done = 0;
    auto *p = static_cast<const char *>(buffer);
    while (done < want) {
        ssize_t n = ::write(fd, p + done, want - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            SetLastError(errno == EBADF ? ERROR_ACCESS_DENIED : errorFromErrno(errno));
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// Conversion comes before the separators are changed, since in the ANSI form a 0x5C byte may be
// half a character. If the name cannot be converted, its bytes are kept and only real separators
// change. Null gives an empty path, which createNativeFile refuses.
std::string nativePath(LPCSTR name) {
    if (!name) return {};
    std::string utf8;
    if (!utf8FromAnsi(name, &utf8)) return separatorsOnly(name);
    // In UTF-8 a 0x5C byte is always the backslash itself.
    for (char &c : utf8)
        if (c == '\\') c = '/';
    return utf8;
}

std::string ansiPath(const std::string &native) { return ansiOrBytes(native); }

std::string toNativePath(LPCSTR in) { return nativePath(in); }

void toNativePath(LPCSTR in, char *out, size_t outSize) {
    if (!out || outSize == 0) return;
    std::string s = nativePath(in);
    // Cuts to outSize - 1 bytes to leave room for the NUL: with outSize 5, "data/x" becomes
    // "data". Callers get no sign that the path was shortened.
    size_t n = s.size() < outSize - 1 ? s.size() : outSize - 1;
    std::memcpy(out, s.data(), n);
    out[n] = '\0';
}

// The unnamed parameters, for sharing, security and template, have no effect. Everything else is
// decided in createNativeFile, which takes a path already in native form.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPVOID, DWORD disposition, DWORD flags, HANDLE) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    return createNativeFile(nativePath(name), access, disposition, flags);
}

HANDLE createNativeFile(const std::string &path, DWORD access, DWORD disposition, DWORD flags) {
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    int oflags;
    // Access with neither generic flag set is treated as reading.
    if ((access & GENERIC_READ) && (access & GENERIC_WRITE)) oflags = O_RDWR;
    else if (access & GENERIC_WRITE) oflags = O_WRONLY;
    else oflags = O_RDONLY;
    switch (disposition) {
    case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
    case CREATE_ALWAYS: oflags |= O_CREAT | O_TRUNC; break;
    case OPEN_EXISTING: break;
    case OPEN_ALWAYS: oflags |= O_CREAT; break;
    case TRUNCATE_EXISTING:
        oflags |= O_TRUNC;
        // Truncating needs write access; POSIX leaves O_TRUNC together with O_RDONLY undefined.
        if (!(access & GENERIC_WRITE)) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    bool existed = false;
    if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) {
        struct stat st;
        // Has to be asked before the open, because after an open with O_CREAT an old file and a
        // new one look alike. It only decides the last error reported on success.
        existed = ::stat(path.c_str(), &st) == 0;
    }
    // These permissions count only if the open creates the file, and the process umask still
    // reduces them. Read-only wins when both attributes are given.
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : (flags & FILE_ATTRIBUTE_TEMPORARY) ? 0600 : 0666;
    if (flags & FILE_FLAG_OPEN_REPARSE_POINT) oflags |= O_NOFOLLOW;
    // What the engine reads is a file: a device or a pipe there would be
    // read without end or waited on.
    const bool reading = !(access & GENERIC_WRITE);
    // A write open goes through openRetry directly, so devices stay allowed there, while read-only
    // opens accept regular files alone.
    int fd = reading ? openRegularFile(path, oflags, mode) : openRetry(path.c_str(), oflags, mode);
    if (fd < 0) {
        setOpenError(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    if (isDirectory(fd)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE h = issueFile(fd);
    if (h == INVALID_HANDLE_VALUE) return h;
    // Success also sets the last error: with CREATE_ALWAYS or OPEN_ALWAYS the caller can tell a
    // file that was already there from a new one. OPEN_EXISTING leaves existed false and so
    // reports ERROR_SUCCESS.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

// Ownership of fd passes to the handle, and fd is closed even if no handle could be issued.
HANDLE adoptNativeFile(int fd) { return issueFile(fd); }

namespace {

// A new output or scratch file, owned by its object from the start:
// whatever fails later removes it.
HANDLE issueNewFile(LPCSTR name, bool (*open)(const std::string &, OutputReplacement &)) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::string path = nativePath(name);
    auto f = std::make_unique<FileObject>();
    if (!open(path, f->output)) {
        setOpenError(errno, path);
        return INVALID_HANDLE_VALUE;
    }
    f->fd = f->output.fd;
    const HANDLE h = issueObject(std::move(f));
    if (h != INVALID_HANDLE_VALUE) SetLastError(ERROR_SUCCESS);
    return h;
}

} // namespace

HANDLE CreateOutputFileA(LPCSTR name) { return issueNewFile(name, openReplacement); }

// Uses up the handle whether or not the commit succeeds, so the caller must not close it
// afterwards. Only a handle that findFile does not know is left alone.
BOOL CommitOutputFile(HANDLE file) {
    FileObject *f = findFile(file);
    if (!f) return FALSE;
    if (!f->output.pending) {
        files().remove(handleValue(file));
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const bool put = commitReplacement(f->output);
    // The code is worked out before the handle is removed, because destroying the object makes
    // system calls that may change errno. It is stored only after the removal for the same reason.
    const DWORD error = put ? ERROR_SUCCESS : errorFromErrno(errno);
    files().remove(handleValue(file));
    SetLastError(error);
    return put ? TRUE : FALSE;
}

HANDLE CreateScratchFileA(LPCSTR besideName) { return issueNewFile(besideName, openScratchFile); }

// Reaching the end of the file is a success with fewer bytes than asked for, down to zero. A
// caller detects the end by the count, not by the return value.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPVOID) {
    if (read) *read = 0;
    FileObject *f = findFile(file);
    if (!f) return FALSE;
    if (!buffer && toRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t got = 0;
    bool ok = readAll(f->fd, buffer, toRead, got);
    if (read) *read = static_cast<DWORD>(got);
    return ok ? TRUE : FALSE;
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPVOID) {
    if (written) *written = 0;
    FileObject *f = findFile(file);
    if (!f) return FALSE;
    // A null buffer is accepted when no bytes are to be written, and the call then succeeds with a
    // count of zero.
    if (!buffer && toWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    size_t done = 0;
    bool ok = writeAll(f->fd, buffer, toWrite, done);
    if (written) *written = static_cast<DWORD>(done);
    return ok ? TRUE : FALSE;
}

// Works out the absolute target first and then moves with a single lseek, so a refused request
// leaves the position where it was.
DWORD SetFilePointer(HANDLE file, LONG distance, LONG *distanceHigh, DWORD method) {
    FileObject *f = findFile(file);
    if (!f) return INVALID_SET_FILE_POINTER;
    int whence;
    switch (method) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return INVALID_SET_FILE_POINTER;
    }
    // With distanceHigh the two halves form one signed 64-bit number, so the low half must not be
    // sign-extended: high 0 and distance -1 mean 4294967295. Without it, distance -1 simply means
    // one byte back.
    int64_t offset = distanceHigh ? static_cast<int64_t>(
                                        (static_cast<uint64_t>(static_cast<uint32_t>(*distanceHigh)) << 32) |
                                        static_cast<uint32_t>(distance))
                                  : static_cast<int64_t>(distance);
    off_t base = 0;
    if (whence == SEEK_CUR) base = ::lseek(f->fd, 0, SEEK_CUR);
    else if (whence == SEEK_END) {
        struct stat st;
        // The -1 sends a failed fstat to the same error branch as a failed lseek, with errno still
        // holding the reason.
        base = ::fstat(f->fd, &st) == 0 ? st.st_size : -1;
    }
    if (base < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    int64_t target = static_cast<int64_t>(base) + offset;
    if (target < 0) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    // Without distanceHigh the result must fit the 32-bit return value, and 0xFFFFFFFF is taken as
    // the failure mark, so 0xFFFFFFFE is the furthest position allowed.
    if (!distanceHigh && target > 0xFFFFFFFELL) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    if (::lseek(f->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_SET_FILE_POINTER;
    }
    // A target of 0x100000005 is returned as high 1 and low 5.
    if (distanceHigh) *distanceHigh = static_cast<LONG>(static_cast<uint64_t>(target) >> 32);
    DWORD low = static_cast<DWORD>(static_cast<uint64_t>(target) & 0xFFFFFFFFu);
    if (low == INVALID_SET_FILE_POINTER) SetLastError(ERROR_SUCCESS); // tells it from a failure
    return low;
}

DWORD GetFileSize(HANDLE file, LPDWORD high) {
    FileObject *f = findFile(file);
    if (!f) return INVALID_FILE_SIZE;
    struct stat st;
    if (::fstat(f->fd, &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return INVALID_FILE_SIZE;
    }
    // A size of 5368709120 bytes, 0x140000000, is split into high 1 and low 0x40000000. Files of 4
    // GiB or more need the high pointer to be measured fully.
    uint64_t size = static_cast<uint64_t>(st.st_size);
    if (high) *high = static_cast<DWORD>(size >> 32);
    DWORD low = static_cast<DWORD>(size & 0xFFFFFFFFu);
    // A real size may have this low half; clearing the last error lets the caller tell it from a
    // failure.
    if (low == INVALID_FILE_SIZE) SetLastError(ERROR_SUCCESS);
    return low;
}

// The family is read from the handle value itself, so the right table is chosen without searching
// the others. A file handle that is no longer in its table leaves the switch and gets the same
// error as an unknown family.
BOOL CloseHandle(HANDLE h) {
    uint32_t v = handleValue(h);
    switch (familyOfHandle(v)) {
    case HandleFamily::File:
        if (files().remove(v)) return TRUE;
        break;
    case HandleFamily::Mutex: return closeMutexHandle(h);
    case HandleFamily::Mapping: return closeMappingHandle(h);
    default: break;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
}

BOOL CopyFileA(LPCSTR from, LPCSTR to, BOOL failIfExists) {
    if (!from || !to || !*from || !*to) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    std::string src = nativePath(from), dst = nativePath(to);
    int in = openRegularFile(src, O_RDONLY, 0);
    if (in < 0) {
        setOpenError(errno, src);
        return FALSE;
    }
    struct stat sst;
    if (::fstat(in, &sst) != 0) {
        ::close(in);
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    // No O_TRUNC here, as the destination may turn out to be the source under another name. A new
    // file takes the source's permission bits, less the umask.
    int out = openRetry(dst.c_str(), O_WRONLY | O_CREAT | (failIfExists ? O_EXCL : 0), sst.st_mode & 0777);
    if (out < 0) {
        int err = errno;
        ::close(in);
        if (err == EEXIST) SetLastError(ERROR_FILE_EXISTS);
        else setOpenError(err, dst);
        return FALSE;
    }
    struct stat dst_st;
    // Device and inode together identify a file, so this also catches hard links, symbolic links
    // and different spellings of one path.
    if (::fstat(out, &dst_st) != 0 || S_ISDIR(dst_st.st_mode) ||
        (dst_st.st_dev == sst.st_dev && dst_st.st_ino == sst.st_ino)) {
        // Copying a file onto itself would truncate it to nothing.
        ::close(in);
        ::close(out);
        SetLastError(S_ISDIR(dst_st.st_mode) ? ERROR_ACCESS_DENIED : ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    // Emptied now that the two files are known to differ. Without it, copying 40 bytes over a
    // 100-byte file would leave the last 60 old bytes in place.
    bool ok = ::ftruncate(out, 0) == 0;
    if (!ok) SetLastError(errorFromErrno(errno));
    char buffer[65536];
    while (ok) {
        size_t got = 0, done = 0;
        if (!readAll(in, buffer, sizeof buffer, got)) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (!writeAll(out, buffer, got, done)) ok = false;
    }
    ::close(in);
    // Closing may be the first moment a delayed write error shows, so a failure here fails the
    // copy. An earlier error keeps its own code because ok is already false.
    if (::close(out) != 0 && ok) {
        SetLastError(errorFromErrno(errno));
        ok = false;
    }
    if (!ok) {
        DWORD err = GetLastError();
        ::unlink(dst.c_str()); // no half copy left behind as if it were whole
        SetLastError(err);
        return FALSE;
    }
    return TRUE;
}

// The caller owns the stream and closes it with fclose. Returns null with the last error set on
// failure.
std::FILE *openFileStream(LPCSTR name, const char *mode) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return nullptr;
    }
    int flags;
    // A null mode is turned into a NUL character and refused by the default case, so the strchr
    // below never receives null.
    switch (mode ? mode[0] : '\0') {
    case 'r': flags = O_RDONLY; break;
    case 'w': flags = O_WRONLY | O_CREAT | O_TRUNC; break;
    case 'a': flags = O_WRONLY | O_CREAT | O_APPEND; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
    // Modes such as "r+" are refused because the flags chosen above open the file in one direction
    // only.
    if (std::strchr(mode, '+')) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string path = nativePath(name);
    // Reading may pass through a link to any regular file, while writing and appending demand a
    // file of the caller's own at the name itself.
    const int fd = flags == O_RDONLY ? openRegularFile(path, flags, 0666)
                                     : openOwnRegularFile(path, flags, 0666);
    if (fd < 0) {
        setOpenError(errno, path);
        return nullptr;
    }
    // On success the stream takes over the descriptor. On failure it still belongs to this
    // function and is closed here.
    std::FILE *f = ::fdopen(fd, mode);
    if (!f) {
        SetLastError(errorFromErrno(errno));
        ::close(fd);
    }
    return f;
}

BOOL DeleteFileA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return FALSE;
    }
    return deleteNativeFile(nativePath(name));
}

BOOL deleteNativeFile(const std::string &path) {
    // Only files and links are deleted: a folder, a device, a pipe or a
    // socket is refused as the home system refuses deleting its devices.
    struct stat st;
    // Uses lstat so that a link is judged as a link; unlink then removes the link and leaves its
    // target. If lstat fails, unlink is tried anyway and supplies the error.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::unlink(path.c_str()) != 0) {
        setOpenError(errno, path);
        return FALSE;
    }
    return TRUE;
}

DWORD GetFileAttributesA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return INVALID_FILE_ATTRIBUTES;
    }
    std::string path = nativePath(name);
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        setOpenError(errno, path);
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Read-only means that nobody has write permission: 0444 gets the flag, 0644 does not. It does
    // not tell whether this process may write.
    if ((st.st_mode & 0222) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL stands alone, used only when no other attribute applies.
    return attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
}

DWORD GetTempPathA(DWORD size, LPSTR buffer) {
    const char *env = std::getenv("TMPDIR");
    std::string path = ansiPath(env && *env ? env : "/tmp");
    if (path.back() != '/') path += '/';
    // Two different counts are returned: the size needed with the NUL if the buffer is too small
    // or null, otherwise the length without it. For "/tmp/" that is 6 in the first case and 5 in
    // the second.
    if (path.size() + 1 > size || !buffer) return static_cast<DWORD>(path.size() + 1);
    std::memcpy(buffer, path.c_str(), path.size() + 1);
    return static_cast<DWORD>(path.size());
}

UINT GetTempFileNameA(LPCSTR path, LPCSTR prefix, UINT unique, LPSTR out) {
    if (!path || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::string base = nativePath(path);
    if (!base.empty() && base.back() != '/') base += '/';
    base += prefix ? prefix : "";
    auto nameFor = [&](UINT n) {
        static const char hex[] = "0123456789ABCDEF";
        std::string s = base;
        // Writes four hex digits from the highest down, so 0xA3F gives "0A3F.TMP" after the
        // prefix.
        for (int shift = 12; shift >= 0; shift -= 4) s += hex[(n >> shift) & 0xF];
        return s + ".TMP";
    };
    // The name handed back is the A form of the one made.
    if (ansiPath(base).size() + 8 >= MAX_PATH) { // 4 digits and ".TMP", plus the NUL
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    // A number supplied by the caller only forms the name: no file is created and nothing checks
    // whether the name is taken.
    if (unique != 0) {
        unique &= 0xFFFF;
        const std::string name = ansiPath(nameFor(unique));
        std::memcpy(out, name.c_str(), name.size() + 1);
        return unique;
    }
    // Start somewhere that differs between processes and calls; walk on
    // while the names are taken.
    UINT start = (GetTickCount() ^ (static_cast<UINT>(::getpid()) * 2654435761u)) & 0xFFFF;
    // Zero is skipped because a return value of 0 means failure.
    if (start == 0) start = 1;
    UINT n = start;
    do {
        std::string name = nameFor(n);
        // O_EXCL makes testing and claiming the name one step, so two processes cannot both get
        // it. The empty file is left behind to hold the name for the caller.
        int fd = openRetry(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd >= 0) {
            ::close(fd);
            const std::string made = ansiPath(name);
            std::memcpy(out, made.c_str(), made.size() + 1);
            return n;
        }
        // Only a taken name is worth another try; a missing folder or denied access would fail for
        // the other numbers too.
        if (errno != EEXIST) {
            setOpenError(errno, name);
            return 0;
        }
        // Wraps from 0xFFFF to 1, so the walk tries the 65535 possible numbers once and stops on
        // returning to start.
        n = n == 0xFFFF ? 1 : n + 1;
    } while (n != start);
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

HFILE _lopen(LPCSTR name, int mode) {
    DWORD access;
    // Only the low two bits select the access; higher bits of mode are ignored.
    switch (mode & 3) {
    case OF_READ: access = GENERIC_READ; break;
    case OF_WRITE: access = GENERIC_WRITE; break;
    case OF_READWRITE: access = GENERIC_READ | GENERIC_WRITE; break;
    default: SetLastError(ERROR_INVALID_PARAMETER); return HFILE_ERROR;
    }
    HANDLE h = CreateFileA(name, access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    // The handle's number is the HFILE, so the result works with CloseHandle and ReadFile as well
    // as with the calls below.
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(handleValue(h));
}

// Empties an existing file. Of the attributes only bit 0, read-only, is used, and the new handle
// can still be written because permissions are checked at open.
HFILE _lcreat(LPCSTR name, int attributes) {
    HANDLE h = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           (attributes & 1) ? FILE_ATTRIBUTE_READONLY : FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? HFILE_ERROR : static_cast<HFILE>(handleValue(h));
}

UINT _lread(HFILE file, LPVOID buffer, UINT bytes) {
    DWORD got = 0;
    // A failed read returns HFILE_ERROR even if some bytes arrived before the error; that partial
    // count is dropped.
    if (!ReadFile(handleFromValue<HANDLE>(static_cast<uint32_t>(file)), buffer, bytes, &got, nullptr))
        return static_cast<UINT>(HFILE_ERROR);
    return got;
}

UINT _lwrite(HFILE file, LPCSTR buffer, UINT bytes) {
    DWORD done = 0;
    if (!WriteFile(handleFromValue<HANDLE>(static_cast<uint32_t>(file)), buffer, bytes, &done, nullptr))
        return static_cast<UINT>(HFILE_ERROR);
    return done;
}

LONG _llseek(HFILE file, LONG offset, int origin) {
    DWORD pos = SetFilePointer(handleFromValue<HANDLE>(static_cast<uint32_t>(file)), offset, nullptr,
                               static_cast<DWORD>(origin));
    // 0xFFFFFFFF alone does not prove a failure; the last error decides, which is why
    // SetFilePointer clears it for a valid position with that low half.
    if (pos == INVALID_SET_FILE_POINTER && GetLastError() != ERROR_SUCCESS) return HFILE_ERROR;
    // A position past 0x7FFFFFFF would turn negative as a LONG and could be mistaken for an error.
    if (pos > 0x7FFFFFFFu) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return HFILE_ERROR;
    }
    return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE file) {
    uint32_t v = static_cast<uint32_t>(file);
    // The sign test stops HFILE_ERROR, which is negative, before any lookup. The family test
    // refuses mutex and mapping handles, which CloseHandle would accept.
    if (file < 0 || familyOfHandle(v) != HandleFamily::File || !files().remove(v)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return HFILE_ERROR;
    }
    return 0;
}

} // namespace win
