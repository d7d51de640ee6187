// How the form getters hand texts to the caller: in the job's string mode,
// and by the buffer rule of the getters that take a size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct JobContext;

constexpr int32_t GETTER_NO_BUFFER = -4;

// A text result in the job's string mode: converted to UTF-8 in mode 2,
// else the system-code-page text as it is.
std::string resultText(const JobContext &job, std::string_view ansi);

// The buffer rule: 0 after copying `text` and its terminating zero into
// `buffer`; the needed size (length + 1) and nothing copied when `size` is
// not larger than the length; -4 without a buffer, except that with
// `sizeQuery` a null buffer and a size of 0 or less asks for the size.
int32_t handOutText(std::string_view text, int32_t size, char *buffer, bool sizeQuery);

// Copies `text` and its terminating zero into a buffer known to hold it.
void copyText(std::string_view text, char *buffer);
