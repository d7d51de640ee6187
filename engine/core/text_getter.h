// The getter rule of the exports without a job: the whole text and its
// terminator when it fits below `size` (0), else the size it needs (length
// + 1) and the buffer untouched; a text that would fit with no buffer to
// take it is -4.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

inline int32_t handOverText(const std::string &text, int32_t size, char *buffer) {
    if (size > 0 && text.size() < static_cast<size_t>(size)) {
        if (!buffer) return -4;
        std::memcpy(buffer, text.c_str(), text.size() + 1);
        return 0;
    }
    return text.size() >= INT32_MAX ? INT32_MAX : static_cast<int32_t>(text.size() + 1);
}
