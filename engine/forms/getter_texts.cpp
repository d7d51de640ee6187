/*
 * Converts code-page texts for the job's string mode and hands them to a caller's buffer whole or
 * not at all. The conversion runs twice over the same input, once to measure and once to fill.
 */
#include "forms/getter_texts.h"

#include <climits>
#include <cstring>

#include "core/job_context.h"
#include "core/string_modes.h"

std::string resultText(const JobContext &job, std::string_view ansi) {
    // The limit leaves room for four UTF-8 bytes per input byte within int32_t; a longer text
    // comes back unconverted.
    if (job.stringMode != STRING_MODE_UTF8 || ansi.empty() || ansi.size() > INT32_MAX / 4)
        return std::string(ansi);
    const auto length = static_cast<int32_t>(ansi.size());
    char probe = 0;
    const int32_t needed = ansiToUtf8(ansi.data(), length, &probe, 0);
    if (needed <= 0) return {};
    std::string utf8(static_cast<size_t>(needed), '\0');
    ansiToUtf8(ansi.data(), length, utf8.data(), needed);
    return utf8;
}

int32_t handOutText(std::string_view text, int32_t size, char *buffer, bool sizeQuery) {
    if (text.size() >= INT32_MAX) return GETTER_NO_BUFFER;
    const auto needed = static_cast<int32_t>(text.size() + 1);
    if (buffer == nullptr) return sizeQuery && size <= 0 ? needed : GETTER_NO_BUFFER;
    if (size < needed) return needed;
    copyText(text, buffer);
    return 0;
}

void copyText(std::string_view text, char *buffer) {
    if (!text.empty()) std::memcpy(buffer, text.data(), text.size());
    buffer[text.size()] = '\0';
}
