// Reading form files: the header and its checks, the section and font
// tables, and one section body into a FormLayout image. These steps know
// nothing of jobs, so that kbSetForm, kbSetSection and the tests share them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/form_layout.h"

// Where form bytes come from: an open file or a block in memory.
struct FormReader {
    void *source;
    // Reads up to `bytes` at the current position; the bytes actually read.
    uint32_t (*read)(void *source, void *buffer, uint32_t bytes);
    // Moves to an absolute offset; false when that is not possible.
    bool (*seek)(void *source, int64_t offset);
    int64_t size;     // bytes in the file
    int64_t position; // kept by formRead / formSeek
};

struct MemoryFormSource {
    const uint8_t *data;
    size_t size;
    size_t position;
};
FormReader memoryFormReader(MemoryFormSource &source);

uint32_t formRead(FormReader &reader, void *buffer, uint32_t bytes);
bool formSeek(FormReader &reader, int64_t offset);

// The section and font tables of a loaded form (malloc'd, owned by whoever
// holds them; freeFormTables releases them).
struct FormTables {
    uint8_t *sections; // sectionCount x 44 bytes as stored (names terminated)
    int32_t sectionCount;
    uint8_t *fonts; // re-placed by index; null without fonts
    int32_t fontEntries;
};
void freeFormTables(FormTables &tables);

constexpr int SECTION_BY_NAME = -1234;

// Reads and checks the header into `header` (672 bytes, zero-filled first).
// Results: 0, -43 short, -22 no usable section choice (versions other than
// 901), -40 signature or counts, -41 version, -4 check value.
int readFormHeader(FormReader &reader, int sectionNumber, const char *sectionName, uint8_t *header);

// Reads the section table and the font table behind the header. The font
// count in `header` becomes the re-placed table's entry count. 0, -4, -43.
int readFormTables(FormReader &reader, uint8_t *header, FormTables &tables);

// The section number to load: `sectionNumber` when 1 or more (version 901:
// section 1 unless chosen by name), else the first entry named
// `sectionName`. -22 no such name, -21 number beyond the table.
int chooseFormSection(const FormTables &tables, int version, int sectionNumber, const char *sectionName);

// Whether a section table entry holds exactly `name` and a NUL.
bool sectionNameMatches(const uint8_t *entry, const char *name);

// File offset of the body of section `number` (from 1).
int64_t sectionBodyOffset(const FormTables &tables, const uint8_t *header, int number);

// Reads a section body at `fileOffset` (negative: the current position) into
// the zero-filled `image`: counts, SectionInfo (version 901: the header's page
// geometry and the section height) and every kind's records, with the zeroed
// value arrays of kinds 8, 9, 10 and 20. 0, -2 short section header, -4 out
// of memory, -43 short or oversized record array. On failure `image` is empty.
int readSectionArrays(FormReader &reader, const uint8_t *header, int64_t fileOffset, FormLayout &image);

// Header, tables, section choice and body in one go, as kbSetForm does them.
// On success `tables` and `image` hold the form; on failure both are empty.
int loadForm(FormReader &reader, int sectionNumber, const char *sectionName, uint8_t *header,
             FormTables &tables, FormLayout &image);
