// The system's random source and memory wiping that the compiler keeps.
#include "platform/win_kernel.h"

#include <cerrno>
#include <cstring>
#include <sys/random.h>

namespace win {

// getrandom may hand back fewer bytes than asked for, so the loop goes on after the last byte
// written, and a call that a signal interrupted is made again. A length of 0 succeeds, even with a
// null buffer.
BOOLEAN RtlGenRandom(PVOID buffer, ULONG length) {
    if (!buffer && length) return FALSE;
    auto *out = static_cast<unsigned char *>(buffer);
    size_t done = 0;
    while (done < length) {
        const ssize_t n = getrandom(out + done, length - done, 0);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno != EINTR) {
            SetLastError(errorFromErrno(errno));
            return FALSE;
        }
    }
    return TRUE;
}

void SecureZeroMemory(PVOID buffer, SIZE_T length) {
    if (buffer && length) explicit_bzero(buffer, length);
}

} // namespace win
