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
    std::vector<uint8_t> packedRecording;
};
