// Writes form files for tests from a short description. Items are given by
// kind with their first record's fields set by offset (the offsets of
// core/form_format.h); texts, points and group members are spread over the
// continuation records the way the form designer stores them.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/form_format.h"

namespace fb {

struct Item {
    int kind = 0;
    std::vector<uint8_t> record; // first record; in-use 1 unless changed
    std::string text;            // text, grid spec or BIG parameter text
    bool hasText = false;
    std::vector<std::pair<int32_t, int32_t>> points; // POLYGON, POLYGON2
    std::vector<std::pair<int, int32_t>> members;    // GROUP: kind, index
    bool inOrder = true;                             // gets a draw-order entry of its own

    Item &i16(int offset, int32_t v) {
        form::writeI16(record.data(), offset, v);
        return *this;
    }
    Item &i32(int offset, int64_t v) {
        form::writeI32(record.data(), offset, v);
        return *this;
    }
    Item &u8(int offset, uint8_t v) {
        record[offset] = v;
        return *this;
    }
    Item &withText(std::string t) {
        text = std::move(t);
        hasText = true;
        return *this;
    }
    Item &withPoints(std::vector<std::pair<int32_t, int32_t>> p) {
        points = std::move(p);
        return *this;
    }
    // A field of the ItemEffects block of a version-2 record (form::FX_...).
    Item &fxU8(int field, uint8_t v) { return u8(effectsOffset() + field, v); }
    Item &fxI16(int field, int32_t v) { return i16(effectsOffset() + field, v); }
    Item &fxI32(int field, int64_t v) { return i32(effectsOffset() + field, v); }
    int effectsOffset() const { return form::ITEM_RECORD_SIZES[kind] - form::ITEM_EFFECTS_SIZE; }
    Item &withMembers(std::vector<std::pair<int, int32_t>> m) {
        members = std::move(m);
        return *this;
    }
    Item &notInOrder() {
        inOrder = false;
        return *this;
    }
};

// A record of `kind`, zero except in-use 1.
Item item(int kind);
// Common shapes, coordinates in twips. Texts and data fields are 10 pt at the
// face's normal width (100 %), as a form designer stores them.
Item line(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t penWidthCode = 1);
Item box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode = 1);
Item text(int32_t x, int32_t y, int32_t w, int32_t h, const std::string &t, int fontIndex = 0);
Item data(int32_t x, int32_t y, int32_t w, int32_t h, const std::string &nameMaskFormula, int fontIndex = 0);
Item big(int subKind, bool fixedContent, const std::string &parameters);
// A BIG item's parameter text: `name`, then TAB-separated fields by their
// number (from 1); fields not given are empty.
std::string bigParameters(const std::string &name, const std::vector<std::pair<int, std::string>> &fields);
Item group(std::vector<std::pair<int, int32_t>> members);
// Version-2 shapes, coordinates in twips, a solid pen of the code and
// colour (0x00BBGGRR), transparent background, white background colour:
// LINE2 from (x, y) by (dx, dy); BOX2, CIRCLE2 and ARC2 in their box with
// the fill code (ARC2 a pie by default, radials relative to the box);
// POLYGON2 through the points (point 0 absolute, the others relative).
Item line2(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t penWidthCode, uint32_t colour);
Item box2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour, int32_t fill);
Item circle2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour, int32_t fill);
Item arc2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour, int32_t fill,
          int32_t mode, std::pair<int32_t, int32_t> start, std::pair<int32_t, int32_t> end);
Item polygon2(std::vector<std::pair<int32_t, int32_t>> points, bool closed, bool straight, int32_t penWidthCode,
              uint32_t colour, int32_t fill);

struct OrderEntry {
    int inUse = 1;
    int kind = 0;
    int32_t index = 0;
};

struct Font {
    int index = 0;
    int flag = 0;
    std::string face;
    int faceLength = -1; // -1: face.size()
    uint8_t pitchAndFamily = 0;
    uint8_t charset = 128;
};

struct Section {
    std::string name;
    // A4 upright: paper code 5 (the printer's A4), the size in twips.
    int32_t paperCode = 5, orientation = 1;
    int32_t paperWidth = 11906, paperHeight = 16838;
    int32_t areaWidth = 11906, areaHeight = 16838;
    int32_t marginLeft = 0, marginTop = 0;
    int32_t labelSheet = 0, labelColumns = 0, labelRows = 0;
    int32_t labelWidth = 0, labelHeight = 0, labelGapX = 0, labelGapY = 0;
    std::string sectionText;
    int32_t height = 0; // version 901: the section height in twips
    std::vector<Item> items;
    bool autoOrder = true;         // one entry per item marked inOrder, in order
    std::vector<OrderEntry> order; // entries after the automatic ones
    // Stored counts replaced by these (kind, count), e.g. to claim more records.
    std::vector<std::pair<int, int32_t>> countOverrides;
    std::vector<uint8_t> trailing; // extra bytes after the record arrays
};

struct Form {
    int version = 801;
    uint16_t signature = form::FORM_SIGNATURE;
    std::string string1, string2, string3;
    std::string kinsokuStart, kinsokuEnd;
    int32_t fontBackgrounds = 0, clipTextToBox = 0, colorOutput = 1;
    int32_t sectionBase = 0;
    uint8_t formFlags = 0;
    int16_t directDraw = 0;
    std::vector<Font> fonts;
    std::vector<Section> sections;
    // Version 901: the page geometry common to all sections.
    Section page;
    // Stored values replaced when set (for broken files).
    bool overrideCheck = false;
    int32_t checkValue = 0;
    bool overrideSectionCount = false;
    int32_t sectionCount = 0;
    bool overrideFontCount = false;
    int32_t fontCount = 0;
};

// A form of `version` with one A4 section "MAIN" holding `items`.
Form onePage(int version, std::vector<Item> items = {});

// Index of each item of a section in its kind's array, in the order given.
std::vector<int32_t> itemIndexes(const Section &section);

std::vector<uint8_t> buildForm(const Form &form);
// Writes the form to `path`; false when the file cannot be written.
bool writeForm(const Form &form, const std::string &path);
bool writeBytes(const std::vector<uint8_t> &bytes, const std::string &path);

// Size of the header as stored by `version`.
int storedHeaderSize(int version);

} // namespace fb
