// The job's command recording: the header being built, the three sections,
// the indexes of embedded forms and images, the page index and the packed
// recording kept for the caller.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct RecordingIndexItem {
    int32_t offset = 0; // in its section
    int32_t size = 0;
    int32_t nameOffset = 0; // in its section's names text
    int32_t nameLength = 0;
};

// The font and colour of the text whose user-defined characters are being
// recorded: the form's font table index (-1 when the face is named), size
// 0.1 pt, width percent, angle in degrees, colour 0x00BBGGRR, and the text
// kind (0 double-byte, 1 UTF-16).
struct GlyphAttributes {
    int32_t fontIndex = -1;
    char face[34] = {};
    int32_t size = 0, italic = 0, bold = 0, width = 100, angle = 0, colour = 0, textKind = 0;
};

struct JobRecordingState {
    std::array<uint8_t, 224> recordingHeader{};
    std::vector<uint8_t> recordingSections[3]; // forms, images, commands
    std::vector<RecordingIndexItem> recordedForms;
    std::string recordedFormNames;
    std::vector<RecordingIndexItem> recordedImages;
    std::string recordedImageNames;
    std::vector<std::array<uint8_t, 32>> recordingPages;
    int32_t commandRunOffset = 0;
    int32_t commandRunSize = 0;
    int32_t recordingPageWidth = 0; // twips
    int32_t recordingPageHeight = 0;
    int16_t pageSizeCode = 0;
    int16_t recordedPrinterValues[6] = {};
    // Numbers the names of image data; it runs on across the documents of
    // one recording so no two data images share a name.
    int32_t recordingDataImages = 0;
    // Documents ended in the recording so far.
    int32_t recordedDocumentsEnded = 0;
    std::vector<std::array<uint8_t, 68>> glyphRecords;
    GlyphAttributes glyphAttributes;
    std::vector<uint8_t> packedRecording;
};
