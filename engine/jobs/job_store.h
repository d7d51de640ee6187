// The print-service job store: shared memory that the print service creates
// and empties, into which recording jobs store their packed recordings.
#pragma once

#include <cstdint>

namespace store {

constexpr const char *MUTEX_NAME = "ZUDUVAMUTEX";
constexpr const char *HEADER_NAME = "Global\\ZUDUVAIDXNUM";
constexpr const char *SLOTS_NAME = "Global\\ZUDUVAINFO";
constexpr const char *DATA_NAME = "Global\\ZUDUVADATA";
constexpr const char *CONFIG_KEY = "Software\\KOBA\\ZudUva";
// The group that shares the store with this user (a print service running
// as another user): its objects and its lock are then made mode 0660 of
// that group; without it, 0600.
constexpr const char *GROUP_VALUE = "ServiceGroup";

constexpr uint32_t HEADER_SIZE = 28;
constexpr uint32_t SLOT_SIZE = 20;

// JobStoreHeader offsets.
constexpr int H_AREA_SIZE = 0;
constexpr int H_BYTES_IN_USE = 4;
constexpr int H_SLOT_COUNT = 8;
constexpr int H_SLOTS_IN_USE = 12;
constexpr int H_JOBS_STORED = 16;
constexpr int H_JOBS_REJECTED = 20;

// JobStoreSlot offsets.
constexpr int S_STATE = 0;
constexpr int S_TICKS = 4;
constexpr int S_OFFSET = 8;
constexpr int S_SIZE = 12;
constexpr int S_JOB_ID = 16;
constexpr uint32_t SLOT_FREE = 0;
constexpr uint32_t SLOT_USED = 1;

constexpr uint32_t DEFAULT_AREA_SIZE = 1048576;
constexpr uint32_t DEFAULT_SLOT_COUNT = 1000;
// The largest store the engine maps: what a site may configure, and what it
// accepts from a header in shared memory.
constexpr uint32_t MAX_AREA_MIB = 1024;
constexpr uint32_t MAX_SLOT_COUNT = 100000;
constexpr int32_t MAX_JOB_ID = 32767 * 32767;

// Results besides the job id.
constexpr int32_t REFUSED = -1; // full, or no print service
constexpr int32_t NO_HEADER = -4; // these three: not mapped, or shortened
constexpr int32_t NO_SLOTS = -5;
constexpr int32_t NO_DATA = -6;
constexpr int32_t STAGE_SEARCH = -13;
constexpr int32_t STAGE_COMPACT = -14;
constexpr int32_t STAGE_COPY = -15;
constexpr int32_t STAGE_SLOT = -16;
constexpr int32_t STAGE_HEADER = -18;
constexpr int32_t STAGE_ID = -19;
constexpr int32_t STAGE_MEMORY = -20;
constexpr int32_t STAGE_GATHER = -21;

} // namespace store

// Stores one packed recording: the job id (above 0), -1 refused or no print
// service, -4/-5/-6 a store object not mapped or, under the lock, found
// shorter than its view, a stage code, or 0 when the store's mutex cannot be
// had.
int32_t sendJobToPrintService(int32_t size, const uint8_t *bytes);
