// The records a job keeps for its loaded form and for the item drawers.
#pragma once

#include <cstdint>

#include "forms/form_format.h"

// GDI state last selected for items, so that consecutive items with equal
// settings reuse the selected objects. -1 means unknown.
struct ItemDrawState {
    int32_t penWidthCode = -1;
    int32_t penStyle = -1;
    int32_t penCap = -1;
    int32_t penJoin = -1;
    int32_t penColour = -1;
    int32_t brushColour1 = -1;
    int32_t brushColour2 = -1;
    int32_t backgroundColour = -1;
    int32_t backgroundMode = -1;
    int32_t fillCode = -1;
    // Font key of text items.
    int32_t fontIndex = -1;
    int32_t fontSize = -1;
    int32_t fontWidth = -1;
    int32_t fontAngle = -1;
    int32_t fontBold = -1;
    int32_t fontItalic = -1;
};

constexpr int FORM_FILE_NAME_SIZE = 261;     // at most 260 bytes
constexpr int FORM_SECTION_NAME_SIZE = 261;

// The last kbSetForm call, kept for kbSetSection and the recorder.
struct FormSelection {
    char fileName[FORM_FILE_NAME_SIZE] = {};
    int32_t sectionNumber = 0;
    char sectionName[FORM_SECTION_NAME_SIZE] = {};
    int32_t zoom = 0;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
};

// The form's kinsoku lists as the text layout reads them: double-byte up to
// their NUL with byte counts, and in UTF-16 with unit counts.
struct FormKinsoku {
    char notAtStart[form::KINSOKU_START_SIZE] = {};
    int32_t notAtStartBytes = 0;
    char notAtEnd[form::KINSOKU_END_SIZE] = {};
    int32_t notAtEndBytes = 0;
    char16_t notAtStartW[form::KINSOKU_START_SIZE] = {};
    int32_t notAtStartUnits = 0;
    char16_t notAtEndW[form::KINSOKU_END_SIZE] = {};
    int32_t notAtEndUnits = 0;
};

constexpr int PDF_WARNING_FACE_SIZE = 34;
