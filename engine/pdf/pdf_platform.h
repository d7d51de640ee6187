// The platform calls the writer makes, declared as platform/win_kernel.h
// declares them (same names, types and linkage). Kept to these two so the
// writer does not depend on the rest of the platform headers.
#pragma once

#include <cstdint>

namespace win {
constexpr uint32_t kPdfCodePageAcp = 0;        // CP_ACP
constexpr uint32_t kPdfMbPrecomposed = 0x01;   // MB_PRECOMPOSED
int32_t IsDBCSLeadByte(uint8_t b);
int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char *in, int inLength,
                        char16_t *out, int outUnits);
} // namespace win
