// Weak stand-ins for the code-page calls the writer makes, so that it links
// and runs on its own; the platform layer's definitions take precedence
// wherever they are linked in.
#include <cerrno>
#include <iconv.h>

#include "pdf/pdf_platform.h"

namespace win {

__attribute__((weak)) int32_t IsDBCSLeadByte(uint8_t b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// Code page 932 (or UTF-8, 65001) to UTF-16; 0 when the text does not convert
// or does not fit.
__attribute__((weak)) int MultiByteToWideChar(uint32_t codePage, uint32_t, const char *in,
                                              int inLength, char16_t *out, int outUnits) {
    if (!in) return 0;
    if (inLength < 0) {
        inLength = 0;
        while (in[inLength]) ++inLength;
        ++inLength;
    }
    iconv_t cd = iconv_open("UTF-16LE", codePage == 65001 ? "UTF-8" : "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
    char16_t units[512];
    int total = 0;
    char *source = const_cast<char *>(in);
    size_t left = static_cast<size_t>(inLength);
    while (left > 0) {
        char *target = reinterpret_cast<char *>(units);
        size_t room = sizeof units;
        size_t rc = iconv(cd, &source, &left, &target, &room);
        int made = static_cast<int>((sizeof units - room) / 2);
        for (int i = 0; i < made; ++i, ++total) {
            if (outUnits <= 0) continue;
            if (total >= outUnits) { iconv_close(cd); return 0; }
            out[total] = units[i];
        }
        if (rc == static_cast<size_t>(-1) && errno != E2BIG) { iconv_close(cd); return 0; }
    }
    iconv_close(cd);
    return total;
}

} // namespace win
