// Files sent to a printer unchanged (kbPrintFile).
#pragma once

#include <cstddef>

// Bytes read from the file and written to the printer at a time.
constexpr size_t RAW_PRINT_BLOCK_SIZE = 4096;
