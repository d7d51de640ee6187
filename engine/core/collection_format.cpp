/*
 * Converts the head and page entries of a metafile collection between structs and their stored
 * little-endian bytes. Both directions take their offsets from the cmf constants, so a field moved
 * there moves for writer and reader alike. The decoders check nothing; the magic comes back as the
 * result for the caller to compare.
 */
#include "core/collection_format.h"

#include <cstring>

#include "platform/little_endian.h"

namespace {

// A text field of the head: at most size - 1 bytes and a terminator.
void putText(uint8_t *at, size_t size, const char *text) {
    // Clearing first supplies the terminator and zeroes the unused tail; in a 33-byte field a
    // 40-character text keeps 32 bytes.
    std::memset(at, 0, size);
    std::memcpy(at, text, strnlen(text, size - 1));
}

void takeText(char *out, const uint8_t *at, size_t size) {
    std::memcpy(out, at, size);
    // A stored field may be full to its last byte, so that byte is overwritten to end the text.
    out[size - 1] = '\0';
}

} // namespace

void encodeCollectionHeader(const CollectionHeader &h, uint8_t out[cmf::HEAD_SIZE]) {
    // Also zeroes the reserved bytes at 4, which no field below writes.
    std::memset(out, 0, cmf::HEAD_SIZE);
    writeI32(out, cmf::MAGIC_AT, cmf::MAGIC);
    writeI32(out, cmf::PAGE_WIDTH_AT, h.pageWidth);
    writeI32(out, cmf::PAGE_HEIGHT_AT, h.pageHeight);
    writeI32(out, cmf::PAGE_COUNT_AT, h.pageCount);
    putText(out + cmf::DOCUMENT_NAME_AT, cmf::DOCUMENT_NAME_SIZE, h.documentName);
    for (size_t i = 0; i < cmf::TEXT_COUNT; ++i)
        putText(out + cmf::TEXTS_AT + i * cmf::TEXT_SIZE, cmf::TEXT_SIZE, h.texts[i]);
    putText(out + cmf::SETTINGS_AT, cmf::SETTINGS_SIZE, h.printerSettings);
}

uint32_t decodeCollectionHeader(const uint8_t in[cmf::HEAD_SIZE], CollectionHeader *h) {
    h->pageWidth = readI32(in, cmf::PAGE_WIDTH_AT);
    h->pageHeight = readI32(in, cmf::PAGE_HEIGHT_AT);
    h->pageCount = readI32(in, cmf::PAGE_COUNT_AT);
    takeText(h->documentName, in + cmf::DOCUMENT_NAME_AT, cmf::DOCUMENT_NAME_SIZE);
    for (size_t i = 0; i < cmf::TEXT_COUNT; ++i)
        takeText(h->texts[i], in + cmf::TEXTS_AT + i * cmf::TEXT_SIZE, cmf::TEXT_SIZE);
    takeText(h->printerSettings, in + cmf::SETTINGS_AT, cmf::SETTINGS_SIZE);
    return readU32(in, cmf::MAGIC_AT);
}

void encodeCollectionEntry(const CollectionPageEntry &e, uint8_t out[cmf::ENTRY_SIZE]) {
    writeI32(out, cmf::ENTRY_OFFSET_AT, e.offset);
    writeI32(out, cmf::ENTRY_SIZE_AT, e.size);
    writeI32(out, cmf::ENTRY_BYTES_AT, e.byteCount);
}

CollectionPageEntry decodeCollectionEntry(const uint8_t in[cmf::ENTRY_SIZE]) {
    return CollectionPageEntry{readU32(in, cmf::ENTRY_OFFSET_AT), readU32(in, cmf::ENTRY_SIZE_AT),
                               readU32(in, cmf::ENTRY_BYTES_AT)};
}
