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

constexpr int PDF_WARNING_FACE_SIZE = 34;
