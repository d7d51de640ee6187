// Writing a finished output (PDF, TIFF, page images) to the file the caller
// named.
#pragma once

#include <cstddef>
#include <cstdint>

// Creates or replaces the file and writes all bytes; 0, or -1 when the file
// cannot be created or the write falls short, with what was written removed.
int32_t writeWholeFile(const char *name, const uint8_t *bytes, size_t size);
// A file whose writing failed goes, so no cut copy is taken for the output.
void removePartialFile(const char *name);
