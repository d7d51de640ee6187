// Named mutexes over flock, so that a holder that dies releases the mutex.
// A mutex is the user's own lock file, or given an access a shared memory
// object under the access rule (win_kernel.h).
//
// All handles of one process to one name share a NamedMutex: ownership is
// per thread as on the home system (the owning thread may wait again and
// counts its waits), and the flock is held from the first wait of the owner
// to its last release.
#include "platform/win_kernel.h"
#include "platform/handle_table.h"

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace win {

namespace {

struct NamedMutex {
    std::string name; // empty for an unnamed mutex, which has no file
    int fd = -1;
    std::mutex lock;
    std::condition_variable changed;
    std::thread::id owner;
    unsigned count = 0;
    bool acquiring = false; // a thread of this process is taking the flock

    std::string sharedName; // "/NAME.lock" of a shared lock object

    ~NamedMutex() {
        if (fd < 0) return;
        if (!sharedName.empty()) releaseSharedObject(fd, sharedName);
        ::close(fd); // drops the flock and the holder lock
    }
};

struct MutexHandle {
    std::shared_ptr<NamedMutex> mutex;
};

HandleTable<MutexHandle> &mutexHandles() {
    static HandleTable<MutexHandle> table(HandleFamily::Mutex);
    return table;
}

std::mutex registryLock;
std::map<std::string, std::weak_ptr<NamedMutex>> &registry() {
    static std::map<std::string, std::weak_ptr<NamedMutex>> names;
    return names;
}

HANDLE issue(std::shared_ptr<NamedMutex> m) {
    auto h = std::make_unique<MutexHandle>();
    h->mutex = std::move(m);
    uint32_t v = mutexHandles().add(std::move(h));
    if (!v) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return handleFromValue<HANDLE>(v);
}

int flockRetry(int fd, int op) {
    int r;
    do {
        r = ::flock(fd, op);
    } while (r != 0 && errno == EINTR);
    return r;
}

// The lock file of a name in the user's own runtime folder: mode 0600 in a
// private folder, so every such name is one per user and nobody else can
// open, let alone hold, it. -1 with the last error set.
int openOwnLockFile(const std::string &name, bool create) {
    const std::string folder = runtimeDirectory();
    if (folder.empty()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    std::string path = folder + "/" + name + ".lock";
    int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    int fd;
    do {
        fd = ::open(path.c_str(), flags, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        SetLastError(errorFromErrno(errno));
        return -1;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    if ((st.st_mode & 077) != 0) ::fchmod(fd, 0600);
    return fd;
}

// The registry's key of a mutex: shared ones apart from the user's own.
std::string registryKey(const std::string &name, const NamedObjectAccess *shared) {
    return shared ? "/" + name : name;
}

// Opens (create: or creates) the lock of a name: the user's own lock file,
// or with `shared` the shared memory object "/NAME.lock" under its access
// rule. existed tells whether another process holds it. Call with
// registryLock held.
std::shared_ptr<NamedMutex> openNamed(const std::string &name, const NamedObjectAccess *shared, bool create,
                                      bool &existed) {
    const std::string sharedName = shared ? "/" + name + ".lock" : "";
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        bool created = false;
        fd = shared ? openSharedObject(sharedName, create, *shared, created) : openOwnLockFile(name, create);
        if (fd < 0) return nullptr;
        lockNamedObjectGuard(fd);
        struct stat st;
        if (shared && (::fstat(fd, &st) != 0 || st.st_nlink == 0)) {
            // Removed by its last holder between our open and the guard.
            unlockNamedObjectGuard(fd);
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    existed = namedObjectHeldByOthers(fd);
    if (!existed && !create) {
        unlockNamedObjectGuard(fd);
        ::close(fd);
        SetLastError(ERROR_FILE_NOT_FOUND); // a leftover file names no mutex
        return nullptr;
    }
    holdNamedObject(fd);
    unlockNamedObjectGuard(fd);
    auto m = std::make_shared<NamedMutex>();
    m->name = registryKey(name, shared);
    m->sharedName = sharedName;
    m->fd = fd;
    registry()[m->name] = m;
    return m;
}

DWORD waitFor(NamedMutex &m, DWORD milliseconds) {
    using Clock = std::chrono::steady_clock;
    const bool forever = milliseconds == INFINITE;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(forever ? 0 : milliseconds);
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock<std::mutex> guard(m.lock);
    if (m.count && m.owner == self) {
        if (m.count == 0xFFFFFFFFu) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return WAIT_FAILED;
        }
        ++m.count;
        return WAIT_OBJECT_0;
    }
    auto free = [&] { return m.count == 0 && !m.acquiring; };
    if (forever) m.changed.wait(guard, free);
    else if (!m.changed.wait_until(guard, deadline, free)) return WAIT_TIMEOUT;
    if (m.fd >= 0) {
        m.acquiring = true;
        guard.unlock();
        bool got;
        int err = 0;
        if (forever) {
            got = flockRetry(m.fd, LOCK_EX) == 0;
            if (!got) err = errno;
        } else {
            // Other processes are only visible by polling.
            for (;;) {
                got = flockRetry(m.fd, LOCK_EX | LOCK_NB) == 0;
                if (got) break;
                err = errno;
                if (err != EWOULDBLOCK) break;
                Clock::time_point now = Clock::now();
                if (now >= deadline) break;
                std::this_thread::sleep_for(
                    std::min<Clock::duration>(deadline - now, std::chrono::milliseconds(2)));
            }
        }
        guard.lock();
        m.acquiring = false;
        if (!got) {
            m.changed.notify_all();
            if (err == EWOULDBLOCK) return WAIT_TIMEOUT;
            SetLastError(errorFromErrno(err));
            return WAIT_FAILED;
        }
    }
    m.owner = self;
    m.count = 1;
    return WAIT_OBJECT_0;
}

} // namespace

HANDLE CreateMutexA(LPVOID security, BOOL initialOwner, LPCSTR name) {
    std::string clean;
    if (!namedObjectName(name, clean)) {
        SetLastError(ERROR_INVALID_NAME);
        return nullptr;
    }
    const auto *shared = static_cast<const NamedObjectAccess *>(security);
    std::shared_ptr<NamedMutex> m;
    bool existed = false;
    if (clean.empty()) {
        m = std::make_shared<NamedMutex>();
    } else {
        std::lock_guard<std::mutex> g(registryLock);
        const std::string key = registryKey(clean, shared);
        m = registry()[key].lock();
        existed = m != nullptr;
        if (!m) m = openNamed(clean, shared, true, existed);
        if (!m) {
            registry().erase(key);
            return nullptr;
        }
    }
    // Only the creator takes the initial ownership.
    if (initialOwner && !existed) waitFor(*m, INFINITE);
    HANDLE h = issue(std::move(m));
    if (h) SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return h;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    std::string clean;
    if (!name || !namedObjectName(name, clean) || clean.empty()) {
        SetLastError(name ? ERROR_INVALID_NAME : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::shared_ptr<NamedMutex> m;
    {
        std::lock_guard<std::mutex> g(registryLock);
        m = registry()[clean].lock();
        bool existed = false;
        if (!m) m = openNamed(clean, nullptr, false, existed);
        if (!m) {
            registry().erase(clean);
            return nullptr;
        }
    }
    return issue(std::move(m));
}

DWORD WaitForSingleObject(HANDLE h, DWORD milliseconds) {
    std::shared_ptr<NamedMutex> m;
    if (MutexHandle *mh = mutexHandles().get(handleValue(h))) m = mh->mutex;
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    return waitFor(*m, milliseconds);
}

BOOL ReleaseMutex(HANDLE h) {
    std::shared_ptr<NamedMutex> m;
    if (MutexHandle *mh = mutexHandles().get(handleValue(h))) m = mh->mutex;
    if (!m) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> guard(m->lock);
    if (m->count == 0 || m->owner != std::this_thread::get_id()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    if (--m->count == 0) {
        if (m->fd >= 0) flockRetry(m->fd, LOCK_UN);
        m->owner = std::thread::id();
        m->changed.notify_all();
    }
    return TRUE;
}

BOOL closeMutexHandle(HANDLE h) {
    std::unique_ptr<MutexHandle> mh = mutexHandles().remove(handleValue(h));
    if (!mh) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::lock_guard<std::mutex> g(registryLock);
    std::string name = mh->mutex->name;
    mh.reset(); // the last handle closes the file
    if (!name.empty()) {
        auto it = registry().find(name);
        if (it != registry().end() && it->second.expired()) registry().erase(it);
    }
    return TRUE;
}

} // namespace win
