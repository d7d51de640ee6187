// The metafile collection file: a 320-byte head, a table of one 12-byte
// entry per page, then the pages' enhanced metafiles one after another. All
// numbers are little-endian. Shared by the writer, the player and the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace cmf {

constexpr uint32_t MAGIC = 0x037C8098;

// The head.
constexpr size_t HEAD_SIZE = 320;
constexpr size_t MAGIC_AT = 0;
constexpr size_t RESERVED_AT = 4;
constexpr size_t PAGE_WIDTH_AT = 8;   // i32, 0.01 mm
constexpr size_t PAGE_HEIGHT_AT = 12; // i32, 0.01 mm
constexpr size_t PAGE_COUNT_AT = 16;  // i32, at least 1
constexpr size_t DOCUMENT_NAME_AT = 20;
constexpr size_t DOCUMENT_NAME_SIZE = 34; // NUL-terminated, at most 32 characters
constexpr size_t TEXTS_AT = 54;           // string settings 11 to 15
constexpr size_t TEXT_SIZE = 33;          // each NUL-terminated, at most 32 characters
constexpr size_t TEXT_COUNT = 5;
constexpr size_t SETTINGS_AT = 219; // the printer-settings text
constexpr size_t SETTINGS_SIZE = 101;
static_assert(SETTINGS_AT + SETTINGS_SIZE == HEAD_SIZE);
static_assert(TEXTS_AT + TEXT_SIZE * TEXT_COUNT == SETTINGS_AT);

// A page's entry: where its metafile starts in the page data (after the
// table), its size, and the byte count handed to the metafile loader.
constexpr size_t ENTRY_SIZE = 12;
constexpr size_t ENTRY_OFFSET_AT = 0;
constexpr size_t ENTRY_SIZE_AT = 4;
constexpr size_t ENTRY_BYTES_AT = 8;

// Bytes a collection's output name leaves free of the 260 a name may have
// (KB_CMF_TEMP_SUFFIX_LENGTH).
constexpr size_t SUFFIX_LENGTH = 8;

// kbPrintCMF's list of files.
constexpr char LIST_SEPARATOR = '\t';
constexpr size_t LIST_ENTRY_MAX = 255;
constexpr int LIST_FILES_MAX = 50; // played per copy

} // namespace cmf

// A page's entry as the writer keeps it and the player reads it.
struct CollectionPageEntry {
    uint32_t offset = 0;
    uint32_t size = 0;
    uint32_t byteCount = 0;
};

// The head's fields.
struct CollectionHeader {
    int32_t pageWidth = 0;
    int32_t pageHeight = 0;
    int32_t pageCount = 0;
    char documentName[cmf::DOCUMENT_NAME_SIZE] = {};
    char texts[cmf::TEXT_COUNT][cmf::TEXT_SIZE] = {};
    char printerSettings[cmf::SETTINGS_SIZE] = {};
};

// The head as stored, and back; reading takes a magic and a page count as
// they are (the player checks them) and ends every text within its field.
void encodeCollectionHeader(const CollectionHeader &header, uint8_t out[cmf::HEAD_SIZE]);
uint32_t decodeCollectionHeader(const uint8_t in[cmf::HEAD_SIZE], CollectionHeader *header); // the magic
void encodeCollectionEntry(const CollectionPageEntry &entry, uint8_t out[cmf::ENTRY_SIZE]);
CollectionPageEntry decodeCollectionEntry(const uint8_t in[cmf::ENTRY_SIZE]);
