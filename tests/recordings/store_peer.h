// The print service's side of the job store, for the tests: it creates the
// store, takes stored jobs out and frees their slots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"

namespace peer {

struct TakenJob {
    int32_t id = 0;
    uint32_t offset = 0;
    std::vector<uint8_t> bytes;
};

class ServiceStore {
public:
    // Creates the mutex and the three objects under the access given (this
    // user alone by default), as the engine opens them; false when any is
    // missing.
    bool create(uint32_t areaSize, uint32_t slotCount, win::NamedObjectAccess access = {});
    ~ServiceStore();
    // Every stored job, taken out (slot freed, counts lowered) under the mutex.
    std::vector<TakenJob> takeAll();
    uint8_t *header() const { return header_; }
    uint8_t *slots() const { return slots_; }
    uint8_t *data() const { return data_; }
    uint32_t areaSize() const { return areaSize_; }
    uint32_t slotCount() const { return slotCount_; }
    void lock();
    void unlock();

private:
    win::HANDLE mutex_ = nullptr;
    win::HANDLE maps_[3] = {};
    uint8_t *header_ = nullptr, *slots_ = nullptr, *data_ = nullptr;
    uint32_t areaSize_ = 0, slotCount_ = 0;
};

// The variable that gives a run named objects of its own, and the file of
// one of this run's store objects in /dev/shm ("ZUDUVAIDXNUM",
// "ZUDUVAMUTEX.lock").
constexpr const char *OBJECT_PREFIX_VARIABLE = "KBRAPI101_OBJECT_PREFIX";
std::string objectFile(const std::string &name);

uint32_t get32(const uint8_t *p, int at);
void put32(uint8_t *p, int at, uint32_t v);

} // namespace peer
