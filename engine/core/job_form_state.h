// The forms part of the job record: the loaded form, the item drawers' state
// and the field settings.
#pragma once

#include <cstdint>
#include <vector>

#include "core/form_format.h"
#include "core/form_layout.h"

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

constexpr int FORM_FILE_NAME_SIZE = 261; // at most 260 bytes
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

// A field property set for the page with kbSetFieldLong (DATA, DATA2 or a
// GRID's cells); column and row count from 1, 0 standing for all.
struct FieldOverride {
    int32_t itemIndex; // the item's first record in its kind's array
    int32_t itemKind;
    int32_t column;
    int32_t row;
    int32_t property; // 1 to 10
    int32_t value;
};

// Configured eras of the date picture: three slots of 18 bytes and a NUL.
constexpr int ERA_SLOT_COUNT = 3;
constexpr int ERA_SLOT_SIZE = 19;

// The loaded form, its drawing state and the settings its fields read.
struct FormJobState {
    ItemDrawState itemDrawState;
    FormLayout formLayouts[2] = {};
    int32_t layoutSlot = 0;
    uint8_t *sectionTable = nullptr; // FormSectionEntry array as read
    int32_t sectionTableCount = 0;
    uint8_t *fontTable = nullptr; // FormFontEntry table re-placed by index
    int32_t fontTableEntries = 0;
    int32_t formSignatureAlt = 0;
    int32_t barcodeWholeDots = 0;
    int32_t multibyteFontMode = 0;
    int32_t formOffsetX = 0; // 0.01 mm, as given to kbSetForm
    int32_t formOffsetY = 0;
    FormSelection formSelection;
    int32_t formResendPending = 0;
    int32_t labelStartCell = 0;
    int32_t labelCellX = 0; // twips
    int32_t labelCellY = 0;
    int32_t drawMode = 0;
    // The first barcode item of a kbDrawForm call whose data its symbol
    // refused (-65 or -66), 0 when none was.
    int32_t barcodeItemFailure = 0;
    int32_t colorFixedByCaller = 0; // long setting 6 given
    int32_t callerColorOutput = 0;  // its colour flag
    char sectionName[FORM_SECTION_NAME_SIZE] = {};
    // Copy of the loaded form's header (its colour flag is the job's).
    uint8_t formHeader[form::FORM_HEADER_SIZE] = {};

    // Field values: long setting 9, string settings 3 and 54.
    int32_t truncateValues = 0;                              // 1: a value longer than its fill mask is cut
    char maskOptionChar = 0;                                 // fills a number picture the value overflows
    char eraDefinitions[ERA_SLOT_COUNT][ERA_SLOT_SIZE] = {}; // "YYYYMMDD:L:CC:CCCC"

    // Field overrides of the page, in the order they were set.
    std::vector<FieldOverride> fieldOverrides;
};

// Words of the loaded form's header, read in place.
inline int32_t formHeaderI32(const FormJobState &job, int offset) {
    return form::readI32(job.formHeader, offset);
}
inline void setFormHeaderI32(FormJobState &job, int offset, int32_t v) {
    form::writeI32(job.formHeader, offset, v);
}
inline int32_t colorOutput(const FormJobState &job) { return formHeaderI32(job, form::HDR_COLOR_OUTPUT); }
inline void setColorOutput(FormJobState &job, int32_t v) { setFormHeaderI32(job, form::HDR_COLOR_OUTPUT, v); }
