/*
 * Puts together the text of an item that is spread over consecutive records, cuts the mask out of
 * it and sorts masks into kinds. readDataItemText takes its record count from itemTextRecords, so
 * it stays inside the kind's array even when the stored length asks for more. Both mask getters
 * share itemMask and differ in the kind they pass.
 */
#include "forms/field_item_mask.h"

#include <algorithm>

#include "platform/win.h"

using namespace form;

int32_t itemTextRecords(const FormLayout &layout, int kind, int32_t index) {
    const uint8_t *record = layoutRecord(layout, kind, index);
    if (record == nullptr) return 0;
    const int32_t length = readI16(record, TEXT_LENGTH);
    // Rounds up: TEXT_CHUNK_SIZE + 1 bytes need 2 records.
    const int32_t wanted = length <= 0 ? 1 : (length + TEXT_CHUNK_SIZE - 1) / TEXT_CHUNK_SIZE;
    const int32_t available = layout.counts[kind] - index;
    return wanted < available ? wanted : available;
}

std::string readDataItemText(const FormLayout &layout, int kind, int32_t index) {
    std::string text;
    const uint8_t *record = layoutRecord(layout, kind, index);
    if (record == nullptr) return text;
    const int32_t length = readI16(record, TEXT_LENGTH);
    if (length <= 0) return text;
    const int32_t records = itemTextRecords(layout, kind, index);
    const int32_t stored = std::min(length, records * TEXT_CHUNK_SIZE);
    const bool dropLineBreaks = record[DATA_LINE_MODE] >= 2 && record[DATA_LINE_MODE] <= 4;
    const int size = itemRecordSize(kind);
    text.reserve(static_cast<size_t>(stored));
    for (int32_t i = 0; i < stored; ++i) {
        // Each record carries one chunk at the same offset, so the quotient picks the record and
        // the remainder the byte in its chunk.
        const uint8_t *chunk = record + static_cast<size_t>(i / TEXT_CHUNK_SIZE) * size + TEXT_CHUNK;
        const char c = static_cast<char>(chunk[i % TEXT_CHUNK_SIZE]);
        // Dropped breaks still count towards the stored length, so the result can be shorter than
        // it.
        if (dropLineBreaks && (c == '\r' || c == '\n')) continue;
        text.push_back(c);
    }
    return text;
}

namespace {

int itemMask(const FormLayout &layout, int kind, int32_t index, std::string &mask) {
    mask = readDataItemText(layout, kind, index);
    // A NUL ends the stored text.
    const size_t nul = mask.find('\0');
    // Cut before the TAB search, so that a TAB behind the NUL is not taken for a separator.
    if (nul != std::string::npos) mask.resize(nul);
    const size_t tab = mask.find('\t');
    if (tab == std::string::npos) return 0;
    const size_t end = mask.find('\t', tab + 1);
    // In "A\tB\tC" the TABs are at 1 and 3, which gives one byte from position 2, "B". Without a
    // second TAB the mask runs to the end, and a TAB at the very end gives an empty mask, still
    // with result 1.
    mask = mask.substr(tab + 1, end == std::string::npos ? std::string::npos : end - tab - 1);
    return 1;
}

} // namespace

int getDataItemMask(const FormLayout &layout, int32_t index, std::string &mask) {
    return itemMask(layout, KIND_DATA, index, mask);
}

int getData2ItemMask(const FormLayout &layout, int32_t index, std::string &mask) {
    return itemMask(layout, KIND_DATA2, index, mask);
}

MaskKind maskKind(std::string_view mask) {
    // '!' has this meaning in first place alone; further on it makes the mask Other.
    if (!mask.empty() && mask[0] == '!') return MaskKind::Ignore;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (win::IsDBCSLeadByte(static_cast<unsigned char>(c))) {
            // Trail bytes in code page 932 can equal '@' (0x40), so they must be skipped and not
            // compared. "YYYY/MM/DD" reaches the end and is a date, while "#,##0" stops at its
            // first character.
            ++i;
            continue;
        }
        switch (c) {
        case '\n':
        case '\r':
        case '!':
        case '#':
        case '&':
        case ',':
        case '.':
        case '0':
        case '@': return MaskKind::Other;
        default: break;
        }
    }
    return MaskKind::Date;
}
