// The text part of the job record: the text context, the last item font and
// the faces the PDF font map has handed to the PDF writer.
#pragma once

#include <cstdint>
#include <string>

#include "core/text_context.h"
#include "platform/win_types.h"

struct TextJobState {
    TextContext textContext;
    int32_t verticalFaceFlag = 0;   // the item face begins with '@'
    int32_t barcodeFaceFlag = 0;    // the item face is the barcode face
    uint8_t lastLogFont[60] = {};   // LOGFONTA of the last version-2 item font
    int32_t rotatedGlyphHeight = 0; // sideways glyph fonts of Unicode mode
    int32_t rotatedGlyphWidth = 0;
    // A memory DC for measuring, with the font selected into it and what
    // that font replaced.
    win::HDC memoryDc = nullptr;
    win::HFONT memoryDcFont = nullptr;
    win::HGDIOBJ memoryDcOldFont = nullptr;

    // The PDF font map: faces registered with the PDF writer, and the face
    // last selected in it for text with its values (its substitutes are
    // looked up by this face).
    int32_t mappedPdfFaceCount = 0;
    char mappedPdfFaces[100][32] = {};
    char pdfFaceName[34] = {};
    int32_t pdfFaceSize = 0;
    int32_t pdfFaceItalic = 0;
    int32_t pdfFaceBold = 0;
    int32_t pdfFaceWidth = 0;
    int32_t pdfFaceAngle = 0;
    // The logical font the face came with (an item's font entry): its pitch
    // and family and character set, by which unknown faces are substituted,
    // and whether it keeps the face's natural width.
    int32_t pdfFacePitchAndFamily = 0;
    int32_t pdfFaceCharSet = 1;
    bool pdfFaceNaturalWidth = false;

    // Settings the layout reads: long settings 90 and 91, string setting 55.
    int32_t scriptGap = 0;
    int32_t pitchPerByte = 0;
    std::string fontMapText;
};
