// Writing a finished output (PDF, TIFF) to the file the caller named.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates or replaces the file and writes all bytes; 0, or -1 when the file
// cannot be created or the write falls short.
int32_t writeWholeFile(const char *name, const uint8_t *bytes, size_t size);
