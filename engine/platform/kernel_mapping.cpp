// Memory mappings: named ones over POSIX shared memory under the access rule
// of win_kernel.h, unnamed ones over an anonymous memory file.
#include "platform/win_kernel.h"
#include "platform/handle_table.h"

#include <cerrno>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace win {

namespace {

struct Mapping {
    int fd = -1;
    std::string shmName; // "/NAME" for a named object
    bool writable = true;

    ~Mapping() {
        if (fd < 0) return;
        if (!shmName.empty()) releaseSharedObject(fd, shmName);
        ::close(fd);
    }
};

HandleTable<Mapping> &mappings() {
    static HandleTable<Mapping> table(HandleFamily::Mapping);
    return table;
}

// A view keeps its own descriptor of the object, so that its size can be
// checked after the mapping handle is closed.
struct View {
    size_t length = 0;
    uint64_t end = 0; // offset + length in the object
    int fd = -1;
};

std::mutex viewsLock;
std::map<const void *, View> &views() {
    static std::map<const void *, View> v;
    return v;
}

HANDLE issue(std::unique_ptr<Mapping> m) {
    uint32_t v = mappings().add(std::move(m));
    if (!v) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HANDLE>(v);
}

// Opens "/NAME" under the access rule; with create, a missing or leftover
// object is made new with the given size. existed tells whether another
// holder had it.
std::unique_ptr<Mapping> openShared(const std::string &name, bool create, off_t size,
                                    const NamedObjectAccess &access, bool &existed) {
    std::string shmName = "/" + name;
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool created = false;
        int fd = openSharedObject(shmName, create, access, created);
        if (fd < 0) return nullptr;
        lockNamedObjectGuard(fd);
        struct stat st;
        if (::fstat(fd, &st) != 0 || st.st_nlink == 0) {
            // Removed by its last holder between our open and the guard.
            unlockNamedObjectGuard(fd);
            ::close(fd);
            continue;
        }
        // Creators size the object before they mark it held, so an empty
        // one is new whatever the locks say.
        existed = st.st_size > 0 && namedObjectHeldByOthers(fd);
        if (!existed) {
            if (!create) {
                unlockNamedObjectGuard(fd);
                ::close(fd);
                SetLastError(ERROR_FILE_NOT_FOUND);
                return nullptr;
            }
            // New, or left over by holders that died: start zeroed.
            if (::ftruncate(fd, 0) != 0 || ::ftruncate(fd, size) != 0) {
                int err = errno;
                unlockNamedObjectGuard(fd);
                ::close(fd);
                SetLastError(errorFromErrno(err));
                return nullptr;
            }
        }
        holdNamedObject(fd);
        unlockNamedObjectGuard(fd);
        auto m = std::make_unique<Mapping>();
        m->fd = fd;
        m->shmName = shmName;
        return m;
    }
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
}

} // namespace

HANDLE CreateFileMappingA(HANDLE file, LPVOID security, DWORD protect, DWORD sizeHigh, DWORD sizeLow,
                          LPCSTR name) {
    std::string clean;
    if (!namedObjectName(name, clean)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    uint64_t size = (static_cast<uint64_t>(sizeHigh) << 32) | sizeLow;
    if (size > static_cast<uint64_t>(INT64_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool writable = protect != PAGE_READONLY;
    if (file != INVALID_HANDLE_VALUE) {
        // The engine maps only memory; views of files are not provided.
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER); // memory mappings need a size
        return nullptr;
    }
    std::unique_ptr<Mapping> m;
    bool existed = false;
    if (clean.empty()) {
        int fd = ::memfd_create("kbrapi101-mapping", MFD_CLOEXEC);
        if (fd < 0 || ::ftruncate(fd, static_cast<off_t>(size)) != 0) {
            SetLastError(errorFromErrno(errno));
            if (fd >= 0) ::close(fd);
            return nullptr;
        }
        m = std::make_unique<Mapping>();
        m->fd = fd;
    } else {
        const NamedObjectAccess access = security ? *static_cast<const NamedObjectAccess *>(security)
                                                  : NamedObjectAccess{};
        m = openShared(clean, true, static_cast<off_t>(size), access, existed);
        if (!m) return nullptr;
    }
    m->writable = writable;
    HANDLE h = issue(std::move(m));
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenFileMappingA(DWORD access, BOOL, LPCSTR name) {
    std::string clean;
    if (!name || !namedObjectName(name, clean) || clean.empty()) {
        SetLastError(name ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    bool existed = false;
    std::unique_ptr<Mapping> m = openShared(clean, false, 0, NamedObjectAccess{}, existed);
    if (!m) return nullptr;
    m->writable = (access & FILE_MAP_WRITE) != 0;
    return issue(std::move(m));
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
    Mapping *m = mappings().get(handleValue(mapping));
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    bool write = (access & FILE_MAP_WRITE) != 0;
    if (write && !m->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    uint64_t offset = (static_cast<uint64_t>(offsetHigh) << 32) | offsetLow;
    if (offset % ALLOCATION_GRANULARITY) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    struct stat st;
    if (::fstat(m->fd, &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return nullptr;
    }
    uint64_t size = static_cast<uint64_t>(st.st_size);
    // Never map past the end: touching such pages would kill the process.
    if (offset >= size || (bytes && bytes > size - offset)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    size_t length = bytes ? bytes : static_cast<size_t>(size - offset);
    const int fd = ::fcntl(m->fd, F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        return nullptr;
    }
    void *p = ::mmap(nullptr, length, PROT_READ | (write ? PROT_WRITE : 0), MAP_SHARED, m->fd,
                     static_cast<off_t>(offset));
    if (p == MAP_FAILED) {
        SetLastError(errorFromErrno(errno));
        ::close(fd);
        return nullptr;
    }
    std::lock_guard<std::mutex> g(viewsLock);
    views()[p] = View{length, offset + length, fd};
    return p;
}

BOOL UnmapViewOfFile(LPCVOID view) {
    View v;
    {
        std::lock_guard<std::mutex> g(viewsLock);
        auto it = views().find(view);
        if (it == views().end()) {
            SetLastError(ERROR_INVALID_ADDRESS);
            return FALSE;
        }
        v = it->second;
        views().erase(it);
    }
    ::munmap(const_cast<void *>(view), v.length);
    ::close(v.fd);
    return TRUE;
}

BOOL mappedViewIsWhole(LPCVOID view) {
    std::lock_guard<std::mutex> g(viewsLock);
    auto it = views().find(view);
    if (it == views().end()) {
        SetLastError(ERROR_INVALID_ADDRESS);
        return FALSE;
    }
    struct stat st;
    if (::fstat(it->second.fd, &st) != 0) {
        SetLastError(errorFromErrno(errno));
        return FALSE;
    }
    return static_cast<uint64_t>(st.st_size) >= it->second.end ? TRUE : FALSE;
}

BOOL closeMappingHandle(HANDLE h) {
    if (!mappings().remove(handleValue(h))) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

} // namespace win
