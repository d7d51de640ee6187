// The job's document and pages: lifecycle, printer and spooler job, the
// output file and the finished bytes, and the captured printer output.
#pragma once

#include <cstdint>
#include <vector>

#include "core/job_field_sizes.h"
#include "platform/win_types.h"

struct JobDocumentState {
    int32_t ready = 0;
    int32_t documentStarted = 0;
    int32_t pageOpen = 0;
    // Opens the next page of the started document: the page lifecycle's step,
    // set when the job is opened and run by beginPageIfNeeded.
    int32_t (*openNextPage)(int32_t handle) = nullptr;
    // Puts the job's drawing settings (pens, brush, colours, background,
    // free-text font) back on the device of the open page; set with
    // openNextPage and run by reapplyJobDrawingState.
    int32_t (*reapplyDrawingState)(int32_t handle) = nullptr;
    int32_t documentAborted = 0;
    int32_t documentFetched = 0;
    int32_t pageCount = 0;
    int32_t spoolJobId = 0;
    int32_t lastWinError = 0;
    int32_t metafileMode = 0;
    int32_t keepRecording = 0;
    int32_t writeKeptRecording = 0;
    char printerName[PRINTER_NAME_SIZE] = {};
    char documentName[DOCUMENT_NAME_SIZE] = {};
    char docInfoDatatype[PATH_FIELD_SIZE] = {};
    int32_t devModeApplied = 0;
    char outputName[PATH_FIELD_SIZE] = {};
    char16_t pageTitle[PAGE_TITLE_UNITS] = {};

    // Sections placed one below the other (kbDrawSection) and the form's zoom.
    int32_t sectionOffsetTwips = 0;
    int32_t sectionPosition = 0;
    int32_t formZoom = 0;

    // Page images: the encoders' settings and the finished page image or
    // TIFF file.
    int16_t jpegQuality = 0;
    int16_t jpegProgressive = 0;
    int32_t tiffUncompressed = 0;
    std::vector<uint8_t> outputBytes;

    // Printer output captured in a file.
    int32_t captureOutput = 0;
    char captureFileName[CAPTURE_FILE_NAME_SIZE] = {};
    // The file the printer wrote the last document to, held open: null
    // until a document has ended.
    win::HANDLE capturedDocument = nullptr;
    char captureFolder[PATH_FIELD_SIZE] = {};
    char capturePrinter[PATH_FIELD_SIZE] = {};
};
