// The chart engine's texts built from a BIG chart item's parameter fields:
// the form designer's face, colour, pattern and marker codes turned into
// the faces, colours, fill codes and markers kbDrawGraph reads.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "forms/form_fields.h"

struct BigChartTexts {
    int32_t type = 0;
    std::string fonts, options, series, items;
    int64_t valuesField = 0; // the field the stored values start at
};

BigChartTexts bigChartTexts(const TextFields &fields);

// The rest of `text` from the start of field `n` on (split as
// splitTextFields splits it); empty when the text has fewer fields.
std::string_view textFromField(std::string_view text, int64_t n, char separator = '\t');

// The designer's code tables.
uint32_t chartColourOfCode(int32_t code);
int32_t chartFillOfPattern(int32_t code);
int32_t chartMarkerOfCode(int32_t code);
