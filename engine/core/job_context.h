// The per-job record behind every job handle. Each subsystem reads and
// writes its own fields; the groups below follow the record's purposes, and
// the fields later work needs are added to their group when it arrives.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/device_kind.h"
#include "pdf/pdf_facade.h"
#include "platform/win_types.h"
#include "forms/form_job_state.h"
#include "forms/form_layout.h"
#include "text/text_context.h"
#include "draw/dc_attributes.h"

// Sizes of the fixed text fields, terminator included.
constexpr size_t PRINTER_NAME_SIZE = 257;
constexpr size_t PATH_FIELD_SIZE = 261;     // at most 260 characters
constexpr size_t DOCUMENT_NAME_SIZE = 33;   // the DOCINFO title: first 32 characters
constexpr size_t CAPTURE_FILE_NAME_SIZE = 310;
constexpr size_t PAGE_TITLE_UNITS = 101;
constexpr size_t FONT_FACE_SIZE = 34;

constexpr int32_t ANGLE_TABLE_SIZE = 361;

// Box of the item being rasterised, device dots of the page bitmap.
struct RasterBox {
    int32_t left, top, width, height;
};
constexpr RasterBox RASTER_BOX_EMPTY{100000, 100000, -200000, -200000};

// Configured eras of the date picture: three slots of 18 bytes and a NUL.
constexpr int ERA_SLOT_COUNT = 3;
constexpr int ERA_SLOT_SIZE = 19;

struct JobContext {
    // 1. Devices and resolutions.
    PdfDocument *pdfDocument = nullptr;
    win::HWND window = nullptr;
    win::HDC windowDc = nullptr;
    win::HDC outputDc = nullptr;
    win::HDC pageBitmapDc = nullptr;
    win::HDC savedOutputDc = nullptr;
    win::HDC referenceDc = nullptr;
    int32_t formSignatureAlt = 0;
    int32_t outputDpi = 0;
    int32_t referenceDpi = 0;
    int32_t dotDpi = 0;
    int32_t deviceKind = 0;
    int32_t outputUnitsPerDot = 0;
    int32_t referenceUnitsPerDot = 0;
    int32_t effectUnitsPerDot = 0;
    int32_t zoom = 0;
    int32_t layoutSlot = 0;

    // 2. Placement on the page, twips.
    int32_t originOffsetX = 0;
    int32_t originOffsetY = 0;
    int32_t sectionOffsetX = 0;
    int32_t sectionOffsetY = 0;

    // 3. Loaded form and item drawing state (forms subsystem).
    ItemDrawState itemDrawState;
    FormLayout formLayouts[2] = {};
    uint8_t *sectionTable = nullptr;     // FormSectionEntry array as read
    int32_t sectionTableCount = 0;
    uint8_t *fontTable = nullptr;        // FormFontEntry table re-placed by index
    int32_t fontTableEntries = 0;
    int32_t barcodeWholeDots = 0;
    int32_t multibyteFontMode = 0;
    int32_t formOffsetX = 0;             // 0.01 mm, as given to kbSetForm
    int32_t formOffsetY = 0;
    FormSelection formSelection;
    int32_t formResendPending = 0;
    int32_t labelStartCell = 0;
    int32_t labelCellX = 0;              // twips
    int32_t labelCellY = 0;
    int32_t drawMode = 0;
    int32_t drawOnBoth = 0;
    int32_t colorFixedByCaller = 0;      // long setting 6 given
    int32_t callerColorOutput = 0;       // its colour flag
    int32_t pdfTextFailure = 0;
    uint16_t pdfFailedChar = 0;
    int32_t pdfFontWarning = 0;
    char pdfFontWarningFace[PDF_WARNING_FACE_SIZE] = {};
    char sectionName[FORM_SECTION_NAME_SIZE] = {};

    // 4. The text context.
    TextContext textContext;
    // Text rendering: the last item font made, and the faces the PDF font
    // map has registered with the PDF writer.
    int32_t verticalFaceFlag = 0;          // the item face begins with '@'
    int32_t barcodeFaceFlag = 0;           // the item face is the barcode face
    uint8_t lastLogFont[60] = {};          // LOGFONTA of the last version-2 item font
    int32_t rotatedGlyphHeight = 0;        // sideways glyph fonts of Unicode mode
    int32_t rotatedGlyphWidth = 0;
    int32_t mappedPdfFaceCount = 0;
    char mappedPdfFaces[100][32] = {};
    // The face last selected in the PDF writer for text, with its values;
    // the font map looks its substitutes up by this face.
    char pdfFaceName[34] = {};
    int32_t pdfFaceSize = 0;
    int32_t pdfFaceItalic = 0;
    int32_t pdfFaceBold = 0;
    int32_t pdfFaceWidth = 0;
    int32_t pdfFaceAngle = 0;

    // 5. Copy of the loaded form's header (its colour flag is the job's).
    uint8_t formHeader[form::FORM_HEADER_SIZE] = {};

    // 6. Lifecycle and printer.
    int32_t ready = 0;
    int32_t documentStarted = 0;
    int32_t pageOpen = 0;
    int32_t ownsWindowDc = 0;
    int32_t ownsOutputDc = 0;
    win::HDC ownedPrinterDc = nullptr;
    int32_t ownsPrinterDc = 0;
    int32_t spoolJobId = 0;
    int32_t metafileMode = 0;
    char printerName[PRINTER_NAME_SIZE] = {};
    // Later: the DC attributes put aside by saveDcAttributes.
    win::HBITMAP outputBitmap = nullptr;
    win::HBITMAP outputBitmapOld = nullptr;

    // 7. Drawing state and settings. Later: pen, brush, colours, free-text
    //    font and the settings by key; only the open's defaults live here now.
    int32_t imageFit = 0;
    char fieldSeparator = 0;
    char documentName[DOCUMENT_NAME_SIZE] = {};
    int32_t outputBitmapWidth = 0;
    int32_t outputBitmapHeight = 0;
    char outputName[PATH_FIELD_SIZE] = {};
    char16_t pageTitle[PAGE_TITLE_UNITS] = {};

    // 8. Later: metafile collection, recording and label-sheet state.

    // 9. Effects and the device layer. Later: gradients, saved objects,
    //    brush cache, page bitmap and raster box of the device layer.
    int32_t osPlatformId = 0;
    double cosTable[ANGLE_TABLE_SIZE] = {};
    double sinTable[ANGLE_TABLE_SIZE] = {};
    int32_t effectResolution = 0;
    int32_t effectZoomPercent = 0;
    int32_t directMode = 0;
    // The device layer (draw/device_layer.h): the page bitmap kept beside a
    // printer or PDF page, the item being rasterised and the PDF images it names.
    win::HBITMAP pageBitmap = nullptr;
    win::HGDIOBJ pageBitmapOld = nullptr;
    int32_t pageBitmapWidth = 0;
    int32_t pageBitmapHeight = 0;
    int32_t pageEnded = 0;
    int32_t pdfCaptureActive = 0;
    RasterBox rasterBox = RASTER_BOX_EMPTY;
    int32_t imageNameCounter = 0;

    // 10. Per-job bookkeeping.
    int32_t createPageWidth = 0;   // 0.01 mm, as given to kbCreate
    int32_t createPageHeight = 0;
    int32_t lastWinError = 0;
    int32_t documentFetched = 0;
    int32_t sectionOffsetTwips = 0;
    int32_t sectionPosition = 0;
    int32_t dataImageCounter = 0;
    int32_t keepRecording = 0;
    int32_t writeKeptRecording = 0;
    int32_t documentAborted = 0;
    int32_t pageCount = 0;
    int32_t formZoom = 0;
    std::vector<uint8_t> outputBytes;  // finished page image or TIFF file
    int32_t captureOutput = 0;
    char captureFileName[CAPTURE_FILE_NAME_SIZE] = {};
    char captureFolder[PATH_FIELD_SIZE] = {};
    char capturePrinter[PATH_FIELD_SIZE] = {};
    // Later: field overrides, glyph records, recordings, PDF warnings, the
    // TIFF writer and the settings they come with.

    // 11. Encoders and text.
    int16_t jpegQuality = 0;
    int16_t jpegProgressive = 0;
    int16_t offsetRule = 0;
    int32_t devModeApplied = 0;
    win::HDC memoryDc = nullptr;
    win::HFONT memoryDcFont = nullptr;     // font selected into memoryDc
    win::HGDIOBJ memoryDcOldFont = nullptr; // what that font replaced
    char docInfoDatatype[PATH_FIELD_SIZE] = {};
    int32_t stringMode = 0;                // 2: strings cross in UTF-8

    // Field values: long setting 9, string settings 3 and 54.
    int32_t truncateValues = 0;            // 1: a value longer than its fill mask is cut
    char maskOptionChar = 0;               // fills a number picture the value overflows
    char eraDefinitions[ERA_SLOT_COUNT][ERA_SLOT_SIZE] = {}; // "YYYYMMDD:L:CC:CCCC"

    // 12. Settings by key and brushes (kbSetLong, kbSetString; fill brushes).
    int32_t currentPenWidth = 0;           // 0.01 mm
    int32_t currentPenStyle = 0;
    int32_t currentLineCap = 0;
    int32_t currentLineJoin = 0;
    int32_t brushCode = 0;                 // fill code of the free-drawing brush
    int32_t fillShapes = 0;
    int32_t bkMode = 0;                    // 0 until set
    int32_t textColor = 0;                 // COLORREF
    int32_t backgroundColor = 0;
    int32_t dialogDevModeAsDefault = 0;
    int32_t tiffUncompressed = 0;
    int32_t qrModuleAdjust = 0;
    int32_t microQrModuleAdjust = 0;
    int32_t pdfSetting70 = 0;
    int32_t scriptGap = 0;
    int32_t pitchPerByte = 0;
    int32_t userCharColor = 0;             // colour of user-defined characters
    char formFolder[PATH_FIELD_SIZE] = {};
    char imageFolder[PATH_FIELD_SIZE] = {};
    char headerTexts[5][DOCUMENT_NAME_SIZE] = {};  // string settings 11-15
    char serviceText16[22] = {};
    char serviceText17[22] = {};
    char serviceText18[6] = {};
    char eudcFilePath[PATH_FIELD_SIZE] = {};
    std::vector<std::string> embedFaces;   // string setting 29, at most 100
    std::string fontMapText;               // string setting 55
    win::HBITMAP patternBitmaps[28] = {};  // fill codes 12-39
    uint8_t brushCacheKeys[16] = {};       // ItemEffects bytes 0-2, 5-7, 16-23 of the cached call
    int32_t brushCacheTextColour = -1;     // DC text colour the cached plain brush left

    // 13. Free-text font and the attributes kept over a page (draw/font_export,
    //     draw/dc_attributes). The GDI fonts live in the text context's slots.
    char fontFace[FONT_FACE_SIZE] = {};    // at most 33 bytes, code page 932
    int32_t fontSize = 0;                  // 0.1 pt
    int32_t fontItalic = 0;
    int32_t fontBold = 0;
    int32_t fontWidth = 0;                 // percent
    int32_t fontAngle = 0;                 // degrees counter-clockwise
    SavedDcAttributes savedDcAttributes;
};

// Words of the loaded form's header, read in place (offsets: form_format.h).
inline int32_t formHeaderI32(const JobContext &job, int offset) { return form::readI32(job.formHeader, offset); }
inline void setFormHeaderI32(JobContext &job, int offset, int32_t v) { form::writeI32(job.formHeader, offset, v); }
inline int32_t colorOutput(const JobContext &job) { return formHeaderI32(job, form::HDR_COLOR_OUTPUT); }
inline void setColorOutput(JobContext &job, int32_t v) { setFormHeaderI32(job, form::HDR_COLOR_OUTPUT, v); }
