// The text record that free text (kbDrawText, kbDrawTextW) lays out: the
// caller's box and switches on top of the job's current free-text font.
#pragma once

#include <cstdint>

#include "core/text_attributes.h"

// The kbSetFont values the record takes.
struct FreeTextFont {
    int32_t size = 0; // tenths of a point
    int32_t widthPercent = 0;
    int32_t angle = 0;
    int32_t bold = 0;
    int32_t italic = 0;
};

struct FreeTextRequest {
    int32_t left = 0, top = 0, right = 0, bottom = 0; // hundredths of a millimetre
    int32_t charPitch = 0, linePitch = 0;             // points, signed
    int32_t alignment = 0, direction = 0, lineMode = 0;
    int32_t kinsoku = 0, wordWrap = 0;
    int32_t textLength = 0; // bytes, or code units for UTF-16 text
};

// 0, or -2 for an alignment or direction outside 0-3, a line mode outside
// 0-2, a kinsoku or word-wrap switch other than 0 and 1, or a character or
// line pitch outside PITCH_MIN to PITCH_MAX points.
int32_t checkFreeTextArguments(const FreeTextRequest &request);

// Checks the request and fills a zeroed version-2 record for it (its effects
// block zero). 0 or -2; on -2 the record is left as it was.
int32_t buildFreeTextRecord(const FreeTextRequest &request, const FreeTextFont &font, TextAttributes2 &record);
