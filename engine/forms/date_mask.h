// Date pictures of data fields: the picture letters Y, M, D (digit groups 1
// to 3 of the value), H, N, S (groups 4 to 6, or 1 to 3 for a bare time), E
// (year of the era) and G (era name) in runs, other characters as they are.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct JobContext;

constexpr int DATE_MAX_GROUPS = 6;
constexpr int DATE_MAX_GROUP_DIGITS = 9;
constexpr int DATE_MAX_RUNS = 7;
constexpr int DATE_MAX_RUN_LENGTH = 9;

// Builds the date text of `value` through `mask` into `out` (empty when the
// mask or the value is empty). 0, or -72 when the text would be longer than
// `outMax` bytes (out is then empty). `job` supplies the configured eras and
// may be null.
int fillDateMask(const JobContext *job, std::string_view mask, std::string_view value, std::string &out,
                 size_t outMax);
