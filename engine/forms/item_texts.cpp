/*
 * Reads texts that are spread over consecutive records of one kind and finds items by the name at
 * the start of such a text. One table of offsets and chunk sizes serves all the functions, so a
 * kind missing from it counts as having no text.
 */
#include "forms/item_texts.h"

#include <algorithm>

#include "forms/field_values.h"

using namespace form;

namespace {

struct Chunks {
    int lengthOffset;
    int chunkOffset;
    int chunkSize;
};

bool chunksOf(int kind, Chunks &c) {
    switch (kind) {
    case KIND_DATA:
    case KIND_DATA2: c = {TEXT_LENGTH, TEXT_CHUNK, TEXT_CHUNK_SIZE}; return true;
    case KIND_GRID: c = {GRID_SPEC_LENGTH, GRID_SPEC_CHUNK, GRID_SPEC_CHUNK_SIZE}; return true;
    case KIND_BIG: c = {BIG_PARAM_LENGTH, BIG_PARAM_CHUNK, BIG_PARAM_CHUNK_SIZE}; return true;
    default: return false;
    }
}

} // namespace

bool isNamedKind(int kind) {
    Chunks c{};
    return chunksOf(kind, c);
}

bool hasItemText(const uint8_t *record, int kind) {
    Chunks c{};
    if (record == nullptr || !chunksOf(kind, c)) return false;
    return readI16(record, ITEM_IN_USE) == 1 && readI16(record, c.lengthOffset) > 0;
}

std::string readItemText(const FormLayout &layout, int kind, int32_t index) {
    Chunks c{};
    const uint8_t *record = layoutRecord(layout, kind, index);
    if (record == nullptr || !chunksOf(kind, c)) return {};
    const int32_t length = readI16(record, c.lengthOffset);
    if (length <= 0) return {};
    // Rounds up to whole records, then cuts to those left in the array. With chunks of 100 bytes,
    // a length of 250 asks for 3 records; if only 2 remain, 200 bytes are read.
    const int64_t records =
        std::min<int64_t>((length + c.chunkSize - 1) / c.chunkSize, layout.counts[kind] - index);
    const size_t stored = static_cast<size_t>(std::min<int64_t>(length, records * c.chunkSize));
    const size_t size = static_cast<size_t>(itemRecordSize(kind));
    std::string text;
    text.reserve(stored);
    for (size_t at = 0; at < stored; at += static_cast<size_t>(c.chunkSize)) {
        const uint8_t *chunk = record + (at / static_cast<size_t>(c.chunkSize)) * size + c.chunkOffset;
        text.append(reinterpret_cast<const char *>(chunk), std::min<size_t>(c.chunkSize, stored - at));
    }
    return text;
}

// The view points into the record itself, so it must not outlive the layout's records.
std::string_view storedFieldName(const uint8_t *record, int kind) {
    Chunks c{};
    if (record == nullptr || !chunksOf(kind, c)) return {};
    const uint8_t *text = record + c.chunkOffset;
    const int end = findFieldNameEnd(text);
    return std::string_view(reinterpret_cast<const char *>(text), static_cast<size_t>(end));
}

int32_t findNamedItem(const FormLayout &layout, int kind, std::string_view name) {
    // An empty name is refused here because records without a usable name also yield an empty view
    // and would match it.
    if (name.empty() || layout.items[kind] == nullptr) return -1;
    for (int32_t i = 0; i < layout.counts[kind]; ++i) {
        const uint8_t *record = layoutRecord(layout, kind, i);
        if (hasItemText(record, kind) && storedFieldName(record, kind) == name) return i;
    }
    return -1;
}
