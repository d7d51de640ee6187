#include "jobs/job_store.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "platform/little_endian.h"
#include "platform/win.h"

namespace {

using namespace store;

// One named shared-memory object, mapped whole.
struct SharedArea {
    win::HANDLE mapping = nullptr;
    uint8_t *view = nullptr;
    uint32_t size = 0;
    bool existed = false;

    bool open(const char *name, uint32_t bytes, win::NamedObjectAccess &access) {
        mapping =
            win::CreateFileMappingA(win::INVALID_HANDLE_VALUE, &access, win::PAGE_READWRITE, 0, bytes, name);
        if (!mapping) return false;
        existed = win::GetLastError() == win::ERROR_ALREADY_EXISTS;
        // The view is the size asked for; an existing object that is
        // smaller cannot be mapped.
        view = static_cast<uint8_t *>(win::MapViewOfFile(mapping, win::FILE_MAP_ALL_ACCESS, 0, 0, bytes));
        size = bytes;
        return view != nullptr;
    }
    // Still as long as its view: another holder may have shortened it.
    bool whole() const { return win::mappedViewIsWhole(view) != win::FALSE; }
    void close() {
        if (view) win::UnmapViewOfFile(view);
        if (mapping) win::CloseHandle(mapping);
        view = nullptr;
        mapping = nullptr;
    }
};

struct JobStoreClient {
    win::NamedObjectAccess access;
    win::HANDLE mutex = nullptr;
    SharedArea header, slots, data;
    uint32_t areaSize = 0;
    uint32_t slotCount = 0;

    ~JobStoreClient() { close(); }
    void close() {
        data.close();
        slots.close();
        header.close();
        if (mutex) win::CloseHandle(mutex);
        mutex = nullptr;
    }
};

// A decimal registry value within [1, limit]; `fallback` otherwise.
uint32_t configValue(win::HKEY key, const char *name, uint32_t limit, uint32_t fallback) {
    char text[32] = {};
    win::DWORD type = 0, bytes = sizeof text - 1;
    if (win::RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<win::LPBYTE>(text), &bytes) != 0)
        return fallback;
    char *end = nullptr;
    const unsigned long long v = std::strtoull(text, &end, 10);
    if (end == text || v < 1 || v > limit) return fallback;
    return static_cast<uint32_t>(v);
}

void readConfiguration(uint32_t &areaSize, uint32_t &slotCount) {
    areaSize = DEFAULT_AREA_SIZE;
    slotCount = DEFAULT_SLOT_COUNT;
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, CONFIG_KEY, 0, win::KEY_READ, &key) != 0) return;
    areaSize = configValue(key, "MemSize", MAX_AREA_MIB, DEFAULT_AREA_SIZE / 1048576) * 1048576u;
    slotCount = configValue(key, "MaxRdfNum", MAX_SLOT_COUNT, DEFAULT_SLOT_COUNT);
    win::RegCloseKey(key);
}

// The access of the store's objects: this user alone, or with the group
// that the value "ServiceGroup" names; false for a group the system does
// not know.
bool readStoreAccess(win::NamedObjectAccess &access) {
    char group[256] = {};
    win::HKEY key = nullptr;
    if (win::RegOpenKeyExA(win::HKEY_LOCAL_MACHINE, CONFIG_KEY, 0, win::KEY_READ, &key) == 0) {
        win::DWORD type = 0, bytes = sizeof group - 1;
        if (win::RegQueryValueExA(key, GROUP_VALUE, nullptr, &type, reinterpret_cast<win::LPBYTE>(group),
                                  &bytes) != 0)
            group[0] = '\0';
        win::RegCloseKey(key);
    }
    group[sizeof group - 1] = '\0';
    return win::namedObjectAccessFor(group, access);
}

bool sizesUsable(uint32_t areaSize, uint32_t slotCount) {
    return areaSize >= 1 && areaSize <= MAX_AREA_MIB * 1048576u && slotCount >= 1 &&
           slotCount <= MAX_SLOT_COUNT;
}

// 0 opened; -1 no print service holds the store; -4, -5, -6; 0 without
// the mutex. Objects that break the access rule are not opened, so nothing
// is written into them.
int32_t openJobStore(JobStoreClient &c) {
    if (!readStoreAccess(c.access)) return 0;
    c.mutex = win::CreateMutexA(&c.access, win::FALSE, MUTEX_NAME);
    if (!c.mutex) return 0;
    if (!c.header.open(HEADER_NAME, HEADER_SIZE, c.access)) return NO_HEADER;
    if (!c.header.existed) {
        uint32_t area = 0, count = 0;
        readConfiguration(area, count);
        std::memset(c.header.view, 0, HEADER_SIZE);
        writeI32(c.header.view, H_AREA_SIZE, area);
        writeI32(c.header.view, H_SLOT_COUNT, count);
        // Nobody takes jobs out of a store the engine made itself.
        return REFUSED;
    }
    c.areaSize = readU32(c.header.view, H_AREA_SIZE);
    c.slotCount = readU32(c.header.view, H_SLOT_COUNT);
    if (!sizesUsable(c.areaSize, c.slotCount)) return NO_SLOTS;
    if (!c.slots.open(SLOTS_NAME, c.slotCount * SLOT_SIZE, c.access)) return NO_SLOTS;
    if (!c.slots.existed) std::memset(c.slots.view, 0, c.slots.size);
    if (!c.data.open(DATA_NAME, c.areaSize, c.access)) return NO_DATA;
    // A slot table or data area made just now belongs to no print service.
    if (!c.slots.existed || !c.data.existed) return REFUSED;
    return 0;
}

struct Block {
    uint32_t slot;
    int64_t offset;
    int64_t size;
};

// The used slots, each checked against the area, in offset order; false
// for a slot outside the area or blocks that overlap.
bool gatherBlocks(const JobStoreClient &c, std::vector<Block> &blocks) {
    for (uint32_t i = 0; i < c.slotCount; ++i) {
        const uint8_t *s = c.slots.view + size_t{i} * SLOT_SIZE;
        if (readU32(s, S_STATE) != SLOT_USED) continue;
        const Block b{i, int64_t{readU32(s, S_OFFSET)}, int64_t{readU32(s, S_SIZE)}};
        if (b.offset + b.size > int64_t{c.areaSize}) return false;
        blocks.push_back(b);
    }
    std::stable_sort(blocks.begin(), blocks.end(),
                     [](const Block &a, const Block &b) { return a.offset < b.offset; });
    for (size_t i = 1; i < blocks.size(); ++i)
        if (blocks[i - 1].offset + blocks[i - 1].size > blocks[i].offset) return false;
    return true;
}

// First fit in offset order, else after the last block; -1 when no gap fits.
int64_t firstFit(const std::vector<Block> &blocks, int64_t areaSize, int64_t size) {
    int64_t end = 0;
    for (const Block &b : blocks) {
        if (b.offset - end >= size) return end;
        end = b.offset + b.size;
    }
    return areaSize - end >= size ? end : -1;
}

// Moves every block down over the gaps before it; the end of the last one.
int64_t compact(JobStoreClient &c, std::vector<Block> &blocks) {
    int64_t end = 0;
    for (Block &b : blocks) {
        if (b.offset > end) {
            std::memmove(c.data.view + end, c.data.view + b.offset, static_cast<size_t>(b.size));
            b.offset = end;
            writeI32(c.slots.view + size_t{b.slot} * SLOT_SIZE, S_OFFSET, end);
        }
        end += b.size;
    }
    return end;
}

bool idInUse(const JobStoreClient &c, int32_t id) {
    for (uint32_t i = 0; i < c.slotCount; ++i)
        if (readI32(c.slots.view + size_t{i} * SLOT_SIZE, S_JOB_ID) == id) return true;
    return false;
}

// A job id from the system's random source that no slot holds; 0 when none
// was found in a few draws.
int32_t drawJobId(const JobStoreClient &c) {
    for (int attempt = 0; attempt < 64; ++attempt) {
        uint32_t r = 0;
        if (!win::RtlGenRandom(&r, sizeof r)) return 0;
        const auto id = static_cast<int32_t>(r % static_cast<uint32_t>(MAX_JOB_ID)) + 1;
        if (!idInUse(c, id)) return id;
    }
    return 0;
}

int32_t placeJobData(JobStoreClient &c, int32_t size, const uint8_t *bytes, uint32_t slotIndex) {
    std::vector<Block> blocks;
    try {
        blocks.reserve(c.slotCount);
    } catch (const std::bad_alloc &) {
        return STAGE_MEMORY;
    }
    if (!gatherBlocks(c, blocks)) return STAGE_GATHER;
    int64_t at = firstFit(blocks, c.areaSize, size);
    if (at < 0) {
        at = compact(c, blocks);
        if (int64_t{c.areaSize} - at < size) return STAGE_COMPACT;
    }
    std::memcpy(c.data.view + at, bytes, static_cast<size_t>(size));
    uint8_t *slot = c.slots.view + size_t{slotIndex} * SLOT_SIZE;
    writeI32(slot, S_OFFSET, at);
    writeI32(slot, S_SIZE, size);
    writeI32(slot, S_STATE, SLOT_USED);
    writeI32(slot, S_TICKS, win::GetTickCount());
    const int32_t id = drawJobId(c);
    if (id <= 0) {
        writeI32(slot, S_STATE, SLOT_FREE);
        return STAGE_HEADER;
    }
    uint8_t *h = c.header.view;
    writeI32(h, H_BYTES_IN_USE, int64_t{readU32(h, H_BYTES_IN_USE)} + size);
    writeI32(h, H_SLOTS_IN_USE, int64_t{readU32(h, H_SLOTS_IN_USE)} + 1);
    writeI32(slot, S_JOB_ID, id);
    return id;
}

int32_t firstFreeSlot(const JobStoreClient &c) {
    for (uint32_t i = 0; i < c.slotCount; ++i)
        if (readU32(c.slots.view + size_t{i} * SLOT_SIZE, S_STATE) == SLOT_FREE) return static_cast<int32_t>(i);
    return -1;
}

void countRejected(JobStoreClient &c) {
    writeI32(c.header.view, H_JOBS_REJECTED, int64_t{readU32(c.header.view, H_JOBS_REJECTED)} + 1);
}

int32_t storeLocked(JobStoreClient &c, int32_t size, const uint8_t *bytes) {
    // The objects were mapped before the lock was had; one shortened since
    // then is not touched.
    if (!c.header.whole()) return NO_HEADER;
    if (!c.slots.whole()) return NO_SLOTS;
    if (!c.data.whole()) return NO_DATA;
    // The sizes the views were made for are the only ones trusted.
    if (readU32(c.header.view, H_AREA_SIZE) != c.areaSize ||
        readU32(c.header.view, H_SLOT_COUNT) != c.slotCount)
        return STAGE_GATHER;
    const int64_t inUse = readU32(c.header.view, H_BYTES_IN_USE);
    const int32_t slot = firstFreeSlot(c);
    if (int64_t{size} + inUse > int64_t{c.areaSize} || readU32(c.header.view, H_SLOTS_IN_USE) >= c.slotCount ||
        slot < 0) {
        countRejected(c);
        return REFUSED;
    }
    const int32_t r = placeJobData(c, size, bytes, static_cast<uint32_t>(slot));
    if (r > 0) writeI32(c.header.view, H_JOBS_STORED, int64_t{readU32(c.header.view, H_JOBS_STORED)} + 1);
    return r;
}

int32_t storeJob(JobStoreClient &c, int32_t size, const uint8_t *bytes) {
    const win::DWORD w = win::WaitForSingleObject(c.mutex, win::INFINITE);
    if (w != win::WAIT_OBJECT_0 && w != win::WAIT_ABANDONED) return 0;
    int32_t r = 0;
    try {
        r = storeLocked(c, size, bytes);
    } catch (...) {
        r = STAGE_MEMORY;
    }
    win::ReleaseMutex(c.mutex);
    return r;
}

} // namespace

int32_t sendJobToPrintService(int32_t size, const uint8_t *bytes) {
    if (size <= 0 || !bytes) return REFUSED;
    JobStoreClient c;
    const int32_t status = openJobStore(c);
    if (status != 0 || !c.mutex) return status;
    return storeJob(c, size, bytes);
}
