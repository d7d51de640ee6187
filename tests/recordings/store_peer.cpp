/*
 * Plays the service end of a job store in shared memory: create() makes a mutex and three
 * mappings, then clears the header and slot table under the mutex. takeAll() walks the slots under
 * the same mutex, copies job bytes out of the data area and frees the slots. create() must succeed
 * first, since the other calls rely on its handle and pointers.
 */
#include "recordings/store_peer.h"

#include <cstdlib>
#include <cstring>

namespace peer {

std::string objectFile(const std::string &name) {
    const char *prefix = std::getenv(OBJECT_PREFIX_VARIABLE);
    return "/dev/shm/" + std::string(prefix ? prefix : "") + name;
}

uint32_t get32(const uint8_t *p, int at) {
    p += at;
    // Widening before the shift keeps a top byte of 0x80 or more out of the sign bit; bytes 78 56
    // 34 12 give 0x12345678.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void put32(uint8_t *p, int at, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

namespace {
uint8_t *mapNew(win::HANDLE &mapping, const char *name, uint32_t size, win::NamedObjectAccess &access) {
    mapping = win::CreateFileMappingA(win::INVALID_HANDLE_VALUE, &access, win::PAGE_READWRITE, 0, size, name);
    if (!mapping) return nullptr;
    return static_cast<uint8_t *>(win::MapViewOfFile(mapping, win::FILE_MAP_ALL_ACCESS, 0, 0, size));
}
} // namespace

bool ServiceStore::create(uint32_t areaSize, uint32_t slotCount, win::NamedObjectAccess access) {
    areaSize_ = areaSize;
    slotCount_ = slotCount;
    mutex_ = win::CreateMutexA(&access, win::FALSE, "ZUDUVAMUTEX");
    header_ = mapNew(maps_[0], "Global\\ZUDUVAIDXNUM", 28, access);
    slots_ = mapNew(maps_[1], "Global\\ZUDUVAINFO", slotCount * 20, access);
    data_ = mapNew(maps_[2], "Global\\ZUDUVADATA", areaSize, access);
    // Whatever was opened before a failure stays in the members for the destructor to release.
    if (!mutex_ || !header_ || !slots_ || !data_) return false;
    lock();
    std::memset(header_, 0, 28);
    std::memset(slots_, 0, size_t{slotCount} * 20);
    put32(header_, 0, areaSize);
    put32(header_, 8, slotCount);
    unlock();
    return true;
}

ServiceStore::~ServiceStore() {
    if (header_) win::UnmapViewOfFile(header_);
    if (slots_) win::UnmapViewOfFile(slots_);
    if (data_) win::UnmapViewOfFile(data_);
    for (win::HANDLE m : maps_)
        if (m) win::CloseHandle(m);
    if (mutex_) win::CloseHandle(mutex_);
}

void ServiceStore::lock() { win::WaitForSingleObject(mutex_, win::INFINITE); }
void ServiceStore::unlock() { win::ReleaseMutex(mutex_); }

std::vector<TakenJob> ServiceStore::takeAll() {
    std::vector<TakenJob> jobs;
    lock();
    for (uint32_t i = 0; i < slotCount_; ++i) {
        uint8_t *s = slots_ + size_t{i} * 20;
        // A slot holds its state at 0 (1 means stored), data offset at 8, size at 12 and id at 16.
        if (get32(s, 0) != 1) continue;
        TakenJob j;
        j.id = static_cast<int32_t>(get32(s, 16));
        j.offset = get32(s, 8);
        const uint32_t size = get32(s, 12);
        // The 64-bit sum cannot wrap: offset 0xFFFFFFF0 plus size 0x20 would be 0x10 in 32 bits
        // and pass. A job outside the area is still returned, with empty bytes.
        if (uint64_t{j.offset} + size <= areaSize_) j.bytes.assign(data_ + j.offset, data_ + j.offset + size);
        put32(s, 0, 0);
        put32(header_, 4, get32(header_, 4) - size);
        put32(header_, 12, get32(header_, 12) - 1);
        jobs.push_back(std::move(j));
    }
    unlock();
    return jobs;
}

} // namespace peer
