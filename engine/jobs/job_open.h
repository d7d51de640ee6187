// Opening and closing jobs (kbOpen, kbCreate, kbCreateBitmap, kbClose).
#pragma once

#include <cstddef>

// The default printer's name: WIN.INI [windows] device=, else (when
// `registryToo`) the registry's Device value of the user's Windows key.
bool defaultPrinterName(char *out, size_t size, bool registryToo);
