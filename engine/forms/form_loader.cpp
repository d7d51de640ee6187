/*
 * Reads a form from a callback-based reader into memory: header, section and font tables, then the
 * item arrays of one chosen section. loadForm runs these steps in order. The tables follow the
 * header directly, so readFormTables relies on the position readFormHeader leaves; the section
 * body is reached by a seek. Table and array sizes are compared with the bytes left before
 * anything is allocated, so a damaged count cannot ask for huge blocks. On success the caller owns
 * the blocks, and on failure the functions release what they allocated.
 */
#include "forms/form_loader.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include "forms/item_extents.h"

using namespace form;

namespace {

// Near the end it hands over what is left, and 0 bytes once the position is at or past the size.
// Callers notice the short count.
uint32_t readMemory(void *source, void *buffer, uint32_t bytes) {
    auto *m = static_cast<MemoryFormSource *>(source);
    const size_t left = m->position < m->size ? m->size - m->position : 0;
    const size_t n = bytes < left ? bytes : left;
    if (n > 0) std::memcpy(buffer, m->data + m->position, n);
    m->position += n;
    return static_cast<uint32_t>(n);
}

// An offset past the end is accepted; the next read then returns 0 bytes.
bool seekMemory(void *source, int64_t offset) {
    auto *m = static_cast<MemoryFormSource *>(source);
    if (offset < 0) return false;
    m->position = static_cast<size_t>(offset);
    return true;
}

// The blocks come from malloc or calloc and are later handed to tables released with std::free, so
// delete must not be used on them.
struct FreeDeleter {
    void operator()(void *p) const { std::free(p); }
};
using Block = std::unique_ptr<uint8_t, FreeDeleter>;

// A request for 0 bytes becomes 1, so a null result can only mean that memory ran out.
Block allocBlock(size_t bytes, bool zero) {
    return Block(
        static_cast<uint8_t *>(zero ? std::calloc(bytes ? bytes : 1, 1) : std::malloc(bytes ? bytes : 1)));
}

int64_t bytesLeft(const FormReader &reader) {
    return reader.size > reader.position ? reader.size - reader.position : 0;
}

// formRead takes a 32-bit count; a larger request is refused rather than shortened by the cast.
bool readExactly(FormReader &reader, void *buffer, int64_t bytes) {
    if (bytes < 0 || bytes > UINT32_MAX) return false;
    return formRead(reader, buffer, static_cast<uint32_t>(bytes)) == static_cast<uint32_t>(bytes);
}

bool isKnownVersion(int version) {
    switch (version) {
    case FORM_VERSION_101:
    case FORM_VERSION_201:
    case FORM_VERSION_501:
    case FORM_VERSION_701:
    case FORM_VERSION_801:
    case FORM_VERSION_901: return true;
    default: return false;
    }
}

// Texts the file may leave unterminated are cut at the end of their field.
void terminateHeaderTexts(uint8_t *header) {
    header[HDR_FORM_STRING1 + FORM_STRING_SIZE - 1] = 0;
    header[HDR_FORM_STRING2 + FORM_STRING_SIZE - 1] = 0;
    header[HDR_FORM_STRING3 + FORM_STRING_SIZE - 1] = 0;
    header[HDR_KINSOKU_START + KINSOKU_START_SIZE - 1] = 0;
    header[HDR_KINSOKU_END + KINSOKU_END_SIZE - 1] = 0;
}

} // namespace

// The reader keeps a pointer to `source`, which must outlive it, and starts at the source's
// current position, not at 0.
FormReader memoryFormReader(MemoryFormSource &source) {
    FormReader r{};
    r.source = &source;
    r.read = readMemory;
    r.seek = seekMemory;
    r.size = static_cast<int64_t>(source.size);
    r.position = static_cast<int64_t>(source.position);
    return r;
}

uint32_t formRead(FormReader &reader, void *buffer, uint32_t bytes) {
    if (bytes == 0) return 0;
    const uint32_t n = reader.read(reader.source, buffer, bytes);
    reader.position += n;
    return n;
}

// The position moves only after the callback succeeded, so bytesLeft stays in step with the
// source.
bool formSeek(FormReader &reader, int64_t offset) {
    if (offset < 0 || !reader.seek(reader.source, offset)) return false;
    reader.position = offset;
    return true;
}

void freeFormTables(FormTables &tables) {
    std::free(tables.sections);
    std::free(tables.fonts);
    // Clearing the pointers makes a second call harmless, as freeing null does nothing.
    tables = FormTables{};
}

int readFormHeader(FormReader &reader, int sectionNumber, const char *sectionName, uint8_t *header) {
    // Fields that a shorter, older header does not store stay 0.
    std::memset(header, 0, FORM_HEADER_SIZE);
    if (!readExactly(reader, header, FORM_HEADER_PREFIX)) return -43;
    const int version = readI16(header, HDR_VERSION);
    // Versions other than 901 need a section number from 1 or a name of 1 to SECTION_NAME_MAX
    // bytes. strnlen stops one byte past the limit, enough to tell a name is too long. This runs
    // before the signature check, so a bad argument gives -22 whatever the data is.
    if (version != FORM_VERSION_901 && sectionNumber < 1) {
        if (sectionName == nullptr || sectionName[0] == 0 ||
            strnlen(sectionName, SECTION_NAME_MAX + 1) > SECTION_NAME_MAX)
            return -22;
    }
    int stored;
    switch (version) {
    case FORM_VERSION_201:
    case FORM_VERSION_501: stored = FORM_HEADER_STORED_501; break;
    case FORM_VERSION_701:
    case FORM_VERSION_801: stored = FORM_HEADER_STORED_801; break;
    case FORM_VERSION_901: stored = FORM_HEADER_STORED_901; break;
    // An unknown version is read in the 101 layout first and refused with -41 further down; data
    // too short for that layout gives -43 instead.
    default: stored = FORM_HEADER_STORED_101; break;
    }
    // The 101 header lies in one piece in the file but belongs in two places in memory; the gap
    // between them keeps its zeros.
    if (stored == FORM_HEADER_STORED_101) {
        if (!readExactly(reader, header + FORM_HEADER_PREFIX, FORM_HEADER_101_SPLIT - FORM_HEADER_PREFIX) ||
            !readExactly(reader, header + FORM_HEADER_101_TAIL, FORM_HEADER_101_TAIL_SIZE))
            return -43;
    } else if (!readExactly(reader, header + FORM_HEADER_PREFIX, stored - FORM_HEADER_PREFIX)) {
        return -43;
    }
    if (version == FORM_VERSION_101 || version == FORM_VERSION_201 || version == FORM_VERSION_501)
        writeI16(header, HDR_DIRECT_DRAW, 1);

    const uint16_t signature = readU16(header, HDR_SIGNATURE);
    if (signature != FORM_SIGNATURE && signature != FORM_SIGNATURE_ALT) return -40;
    if (!isKnownVersion(version)) return -41;
    const int32_t sections = readI32(header, HDR_SECTION_COUNT);
    const uint32_t fonts = readU32(header, HDR_FONT_COUNT);
    // The section count is signed, so a negative one fails the lower bound. The font count is
    // unsigned, so a negative one reads as a huge number and fails the upper bound. Later size
    // calculations rely on both limits.
    if (sections < 1 || sections > FORM_MAX_SECTIONS || fonts > FORM_MAX_FONTS) return -40;
    // The check value ties signature, version and both counts together. A mismatch gives -4, the
    // code the later steps use for a failed allocation.
    const int32_t check = formCheckValue(readI16(header, HDR_SIGNATURE), static_cast<int16_t>(version),
                                         sections, static_cast<int32_t>(fonts));
    if (check != readI32(header, HDR_CHECK_VALUE)) return -4;
    terminateHeaderTexts(header);
    return 0;
}

// Expects a header that readFormHeader accepted, and changes its font count. `tables` is filled
// only at the end, so every early return leaves it empty while the Block objects free themselves.
int readFormTables(FormReader &reader, uint8_t *header, FormTables &tables) {
    tables = FormTables{};
    const int32_t sectionCount = readI32(header, HDR_SECTION_COUNT);
    const int32_t fontCount = readI32(header, HDR_FONT_COUNT);
    // Counts are at most 10000 here; a table the file cannot hold is short.
    const int64_t sectionBytes = int64_t{sectionCount} * SECTION_ENTRY_SIZE;
    if (sectionBytes > bytesLeft(reader)) return -43;
    Block sections = allocBlock(static_cast<size_t>(sectionBytes), false);
    if (!sections) return -4;
    if (!readExactly(reader, sections.get(), sectionBytes)) return -43;
    for (int i = 0; i < sectionCount; ++i)
        sections.get()[i * SECTION_ENTRY_SIZE + SEC_NAME + SECTION_NAME_SIZE - 1] = 0;

    Block table;
    int32_t entries = 0;
    if (fontCount > 0) {
        const int64_t fontBytes = int64_t{fontCount} * FONT_ENTRY_SIZE;
        if (fontBytes > bytesLeft(reader)) return -43;
        Block read = allocBlock(static_cast<size_t>(fontBytes), false);
        if (!read) return -4;
        if (!readExactly(reader, read.get(), fontBytes)) return -43;
        // The fonts are rearranged so that a font's number is its position. Numbers 3 and 7 give a
        // largest of 7 and a table of 8 entries, with the other six all zero.
        int largest = 0;
        for (int i = 0; i < fontCount; ++i) {
            const int index = readI16(read.get() + i * FONT_ENTRY_SIZE, FONT_INDEX);
            if (index <= FORM_MAX_FONT_INDEX && index > largest) largest = index;
        }
        entries = largest + 1;
        table = allocBlock(static_cast<size_t>(entries) * FONT_ENTRY_SIZE, true);
        if (!table) return -4;
        for (int i = 0; i < fontCount; ++i) {
            const uint8_t *entry = read.get() + i * FONT_ENTRY_SIZE;
            const int index = readI16(entry, FONT_INDEX);
            // A number outside the table has no place in it: the entry is dropped.
            if (index < 0 || index > FORM_MAX_FONT_INDEX) continue;
            uint8_t *slot = table.get() + index * FONT_ENTRY_SIZE;
            // When two entries carry the same number, the later one replaces the earlier.
            std::memcpy(slot, entry, FONT_ENTRY_SIZE);
            int faceLength = readI16(slot, FONT_FACE_LENGTH);
            // The length is held to 0 to FONT_FACE_SIZE, so code that uses it stays inside the
            // face field.
            if (faceLength < 0) faceLength = 0;
            if (faceLength > FONT_FACE_SIZE) faceLength = FONT_FACE_SIZE;
            writeI16(slot, FONT_FACE_LENGTH, faceLength);
        }
        // From here on the header's count is the size of the table, gaps included, and no longer
        // the number of entries in the file. The check value was computed from the old count, so
        // it must be tested before this step.
        writeI32(header, HDR_FONT_COUNT, entries);
    }
    // release() passes ownership to `tables`; freeFormTables is then the way to free them.
    tables.sections = sections.release();
    tables.sectionCount = sectionCount;
    tables.fonts = table.release();
    tables.fontEntries = entries;
    return 0;
}

// The NUL right after the compared bytes makes the match exact: "Page" does not match a section
// called "Page2". Case matters.
bool sectionNameMatches(const uint8_t *entry, const char *name) {
    const size_t length = strnlen(name, SECTION_NAME_SIZE);
    if (length >= SECTION_NAME_SIZE) return false;
    return std::memcmp(entry + SEC_NAME, name, length) == 0 && entry[SEC_NAME + length] == 0;
}

// Returns a section number from 1, or a negative code. Version 901 ignores the requested number
// and takes section 1 unless SECTION_BY_NAME is given. Among sections with equal names the first
// wins.
int chooseFormSection(const FormTables &tables, int version, int sectionNumber, const char *sectionName) {
    if (version == FORM_VERSION_901 && sectionNumber != SECTION_BY_NAME) return 1;
    if (sectionNumber < 1) {
        if (sectionName == nullptr) return -22;
        for (int i = 0; i < tables.sectionCount; ++i)
            if (sectionNameMatches(tables.sections + i * SECTION_ENTRY_SIZE, sectionName)) return i + 1;
        return -22;
    }
    if (sectionNumber > tables.sectionCount) return -21;
    return sectionNumber;
}

// `number` counts from 1 and must be within the table, as chooseFormSection returns it. The sum is
// formed in 64 bits, so two large offsets cannot wrap.
int64_t sectionBodyOffset(const FormTables &tables, const uint8_t *header, int number) {
    const uint8_t *entry = tables.sections + (number - 1) * SECTION_ENTRY_SIZE;
    return int64_t{readI32(entry, SEC_BODY_OFFSET)} + readI32(header, HDR_SECTION_BASE);
}

// Overwrites `image` without freeing it, so it must not own arrays on entry.
int readSectionArrays(FormReader &reader, const uint8_t *header, int64_t fileOffset, FormLayout &image) {
    std::memset(&image, 0, sizeof image);
    // An offset before the file's start can be reached by no read.
    if (fileOffset >= 0 && !formSeek(reader, fileOffset)) return -2;
    const int version = readI16(header, HDR_VERSION);
    int headerSize;
    int countsStored = FORM_KIND_COUNT;
    if (version < 500) {
        headerSize = SECTION_HEADER_SMALL;
        countsStored = SECTION_COUNTS_OLD;
    } else if (version == FORM_VERSION_501) {
        headerSize = SECTION_HEADER_501;
        countsStored = SECTION_COUNTS_OLD;
    } else if (version == FORM_VERSION_901) {
        headerSize = SECTION_HEADER_901;
    } else {
        headerSize = SECTION_HEADER_LARGE;
    }
    uint8_t body[SECTION_HEADER_LARGE] = {};
    if (!readExactly(reader, body, headerSize)) return -2;

    // Older versions store fewer counts; the remaining kinds keep the 0 set at the top.
    for (int k = 0; k < countsStored; ++k) image.counts[k] = readI32(body, 4 * k);
    const uint8_t *info = body + 4 * countsStored;
    // Version 901 takes its page geometry from the file header, and only the height comes from the
    // section body. Other versions store the whole block right after the counts.
    if (version == FORM_VERSION_901) {
        std::memcpy(image.sectionInfo, header + HDR_PAGE_GEOMETRY, PAGE_GEOMETRY_SIZE);
        writeI32(image.sectionInfo, SI_LABEL_HEIGHT, readI32(body, SECTION_HEIGHT_901));
    } else {
        std::memcpy(image.sectionInfo, info, headerSize - 4 * countsStored);
    }
    image.sectionInfo[SI_SECTION_TEXT + SECTION_TEXT_SIZE - 1] = 0;

    // Counts below 1 mean no records; kinds 11 to 13 carry none. Every array
    // must fit in what is left of the file, which also keeps count x size
    // far from overflowing.
    int64_t needed = 0;
    for (int k = 0; k < FORM_KIND_COUNT; ++k) {
        // Cleared before the sum, so a negative count cannot lower `needed` and hide an oversized
        // array.
        if (image.counts[k] < 1 || itemRecordSize(k) == 0) image.counts[k] = 0;
        needed += int64_t{image.counts[k]} * itemRecordSize(k);
    }
    if (needed > bytesLeft(reader)) {
        std::memset(&image, 0, sizeof image);
        return -43;
    }
    for (int k = 0; k < FORM_KIND_COUNT; ++k) {
        if (image.counts[k] == 0) continue;
        image.items[k] =
            static_cast<uint8_t *>(std::malloc(static_cast<size_t>(image.counts[k]) * itemRecordSize(k)));
        // Value slots are not in the file. They start as zeros, so no slot holds a stray pointer.
        if (valueSlotSize(k) > 0)
            image.values[k] =
                static_cast<uint8_t *>(std::calloc(static_cast<size_t>(image.counts[k]), valueSlotSize(k)));
        if (image.items[k] == nullptr || (valueSlotSize(k) > 0 && image.values[k] == nullptr)) {
            // Works on a half-built image too, because the arrays not yet allocated are still
            // null.
            freeLayoutArrays(image);
            return -4;
        }
    }
    // The arrays lie back to back in kind order, so they must be read in this order and without
    // skipping any that have records.
    for (int k = 0; k < FORM_KIND_COUNT; ++k) {
        if (image.counts[k] == 0) continue;
        if (!readExactly(reader, image.items[k], int64_t{image.counts[k]} * itemRecordSize(k))) {
            freeLayoutArrays(image);
            return -43;
        }
    }
    // Runs last, since it needs the records of all kinds in memory.
    clampItemExtents(image);
    return 0;
}

int loadForm(FormReader &reader, int sectionNumber, const char *sectionName, uint8_t *header,
             FormTables &tables, FormLayout &image) {
    // Both outputs are emptied first, so they hold no stray pointers even when the header is
    // refused. Anything they owned must be freed by the caller beforehand.
    tables = FormTables{};
    std::memset(&image, 0, sizeof image);
    int r = readFormHeader(reader, sectionNumber, sectionName, header);
    if (r != 0) return r;
    r = readFormTables(reader, header, tables);
    if (r != 0) return r;
    const int number = chooseFormSection(tables, readI16(header, HDR_VERSION), sectionNumber, sectionName);
    if (number < 0) {
        // The tables are already owned here, so each failure from this point on has to free them.
        // readSectionArrays cleans up only its own arrays.
        freeFormTables(tables);
        return number;
    }
    r = readSectionArrays(reader, header, sectionBodyOffset(tables, header, number), image);
    if (r != 0) freeFormTables(tables);
    return r;
}
