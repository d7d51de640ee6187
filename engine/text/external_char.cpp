#include "text/external_char.h"

#include "platform/win.h"

int32_t isExternalCharA(const char *text) {
    if (!text) return 0;
    const uint8_t b = static_cast<uint8_t>(text[0]);
    return b >= 0xF0 && b <= 0xF9 ? 1 : 0;
}

int32_t isExternalCharW(const char16_t *text) {
    if (!text) return 0;
    return text[0] >= u'\uE000' && text[0] <= LAST_MAPPED_PRIVATE_USE ? 1 : 0;
}

uint16_t externalCharCodeA(const char *text) {
    if (!isExternalCharA(text)) return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(text[0]) << 8) | static_cast<uint8_t>(text[1]));
}

uint16_t externalCharCodeW(const char16_t *text) {
    if (!isExternalCharW(text)) return 0;
    char bytes[2] = {};
    if (win::WideCharToMultiByte(win::CP_ACP, 0, text, 1, bytes, 2, nullptr, nullptr) != 2) return 0;
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[0]) << 8) | static_cast<uint8_t>(bytes[1]));
}

int32_t isStoredExternalChar(int32_t handle, const char *text, const char16_t *wideText) {
    const uint16_t code = text ? externalCharCodeA(text) : externalCharCodeW(wideText);
    if (code == 0) return 0;
    // No external-character file is read, so no picture is listed: every
    // external character is drawn from the font.
    (void)handle;
    return 0;
}
