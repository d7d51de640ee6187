// Japanese eras of the date picture: the built-in ones and up to three
// configured by the caller ("YYYYMMDD:L:CC:CCCC", first day, one-letter,
// one-character and two-character names, system code page).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct JobContext;

constexpr int ERA_DEFINITION_BYTES = 18;

struct EraName {
    int64_t firstDay = 0;      // YYYYMMDD
    std::string letter;        // 1 byte
    std::string character;     // one double-byte character
    std::string twoCharacters; // two double-byte characters
};

struct BuiltInEra {
    int64_t firstDay;
    const char *letter;
    const char *character;
    const char *twoCharacters;
    int64_t yearOffset; // year of the era = year - yearOffset
};

// Latest first.
constexpr BuiltInEra BUILT_IN_ERAS[] = {
    {20190501, "R", "\x97\xDF", "\x97\xDF\x98\x61", 2018}, // Reiwa
    {19890108, "H", "\x95\xBD", "\x95\xBD\x90\xAC", 1988}, // Heisei
    {19261225, "S", "\x8F\xBA", "\x8F\xBA\x98\x61", 1925}, // Showa
    {19120730, "T", "\x91\xE5", "\x91\xE5\x90\xB3", 1911}, // Taisho
    {18681023, "M", "\x96\xBE", "\x96\xBE\x8E\xA1", 1867}, // Meiji
};

// A stored definition as an era; false when its fields do not have exactly
// the lengths above or the first day is not eight digits.
bool parseEraDefinition(std::string_view definition, EraName &era);

// The era of `date` (year x 10000 + month x 100 + day) for the job:
// the configured era with the latest first day not after the date, else the
// built-in one. `eraYear` is the year of that era; without an era (before
// 1868-10-23) `era` is left empty and `eraYear` is the year itself.
void eraOfDate(const JobContext *job, int64_t date, int64_t year, EraName &era, int64_t &eraYear);

// String setting 54: a definition, full-width colons read as ':', of exactly
// 18 bytes then, kept in the first free slot. -2 for another length; 0 (and
// nothing kept) when all slots are taken.
int32_t storeEraDefinition(JobContext &job, const char *text);
