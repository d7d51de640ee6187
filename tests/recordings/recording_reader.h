// A reader of command recordings for the tests, written from the format's
// layout: it unpacks a packed recording, checks every size and offset, and
// splits the command stream into records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recread {

struct IndexEntry {
    int32_t offset, size, nameOffset, nameLength;
};

struct PageEntry {
    int32_t offset, size, width, height, heightSum;
    int16_t printer[6];
};

struct Record {
    uint16_t opcode = 0;
    std::vector<uint8_t> block;
    std::vector<std::string> strings; // bytes as stored
    std::vector<std::u16string> wide; // opcodes 41 to 44
    int32_t u16(size_t at) const { return block[at] | (block[at + 1] << 8); }
    int32_t i16(size_t at) const { return static_cast<int16_t>(u16(at)); }
    int32_t i32(size_t at) const {
        return static_cast<int32_t>(uint32_t(block[at]) | uint32_t(block[at + 1]) << 8 |
                                    uint32_t(block[at + 2]) << 16 | uint32_t(block[at + 3]) << 24);
    }
};

struct Recording {
    int32_t packedCode = 0;
    int32_t code = 0;
    int32_t pageWidth = 0, pageHeight = 0;
    std::string headerTexts[5];
    std::vector<IndexEntry> forms, images;
    std::vector<PageEntry> pages;
    std::vector<std::vector<uint8_t>> glyphs;
    int32_t glyphResolution = 0;
    std::string formNames, imageNames;
    std::vector<uint8_t> formSection, imageSection, commands;
    std::vector<Record> records;
    std::vector<size_t> recordOffsets; // of each record in the command stream

    std::string formName(size_t i) const { return formNames.substr(forms[i].nameOffset, forms[i].nameLength); }
    std::string imageName(size_t i) const {
        return imageNames.substr(images[i].nameOffset, images[i].nameLength);
    }
    std::vector<uint8_t> formBytes(size_t i) const;
    std::vector<uint8_t> imageBytes(size_t i) const;
    std::vector<uint16_t> opcodes() const;
    // The records without the settings (opcodes 6, 7, 10, 41) that every
    // page opening carries.
    std::vector<Record> calls() const;
    std::vector<uint16_t> callOpcodes() const;
    // Offset in the command stream just after the n-th record (from 0) of
    // an opcode; -1 when there is none.
    int64_t offsetAfter(uint16_t opcode, int n = 0) const;
};

// Unpacks and parses; false with the reason in `error`.
bool readPacked(const std::vector<uint8_t> &packed, Recording &out, std::string &error);
bool readUnpacked(const std::vector<uint8_t> &bytes, Recording &out, std::string &error);
// The unpacked bytes of a packed recording (empty on failure).
std::vector<uint8_t> unpack(const std::vector<uint8_t> &packed);

} // namespace recread
