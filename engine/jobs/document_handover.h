// Handing a job's finished output to the caller (kbGetDocument, declared in
// the public header).
#pragma once

#include <cstdint>

// Result of a capture file that is missing, empty or unreadable.
inline constexpr int32_t ERR_NO_CAPTURE_FILE = -130;
// Result of a buffer that is missing.
inline constexpr int32_t ERR_BAD_BUFFER = -4;
