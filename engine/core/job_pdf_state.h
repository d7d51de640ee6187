// The PDF part of the job record: the document of a PDF job, the settings
// kept for it and the warnings of its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pdf {
class PdfDocument;
}
using pdf::PdfDocument;

constexpr int PDF_WARNING_FACE_SIZE = 34;

struct PdfJobState {
    PdfDocument *pdfDocument = nullptr;
    std::vector<std::string> embedFaces; // string setting 29, at most 100
    int32_t pdfSetting70 = 0;
    // A character the writer could not show (-1 and the character), and a
    // face it could not embed.
    int32_t pdfTextFailure = 0;
    uint16_t pdfFailedChar = 0;
    int32_t pdfFontWarning = 0;
    char pdfFontWarningFace[PDF_WARNING_FACE_SIZE] = {};
};
