// Message boxes never wait for anyone: the text goes to standard error.
#include "platform/win_kernel.h"

#include <cstdio>

namespace win {

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT) {
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "Error", text ? text : "");
    std::fflush(stderr);
    return IDOK;
}

} // namespace win
