// libFuzzer target over the customer barcode's address normalisation: the
// input as an address text (code page 932 bytes up to the first NUL). A
// converted address always has a complete code string of code characters
// and a readable form of digits, hyphens and letters.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "barcode/customer_address.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string address(reinterpret_cast<const char *>(data), size);
    CustomerAddress out;
    if (normalizeCustomerAddress(address.c_str(), out) != 0) return 0;
    if (out.codes.size() != static_cast<size_t>(CUSTOMER_CODE_LENGTH)) __builtin_trap();
    for (const char c : out.codes)
        if (std::string_view(CUSTOMER_CODE_SET).find(c) == std::string_view::npos) __builtin_trap();
    for (const char c : out.readable)
        if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '-')) __builtin_trap();
    return 0;
}
