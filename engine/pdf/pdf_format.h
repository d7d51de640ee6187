// Fixed parts of the PDF files this writer produces, shared by the writer and
// its tests.
#pragma once

#include <cstdint>

namespace pdf {

constexpr const char *kLineEnd = "\r\n";
constexpr const char *kFileHeader = "%PDF-1.4\r\n\r\n";
constexpr const char *kDefaultProducer = "KOBA REPORT PDF LIBRARY 10.0";

// Objects every document begins with.
constexpr int32_t kCatalogObject = 1;
constexpr int32_t kInfoObject = 2;
constexpr int32_t kOutlinesObject = 3;
constexpr int32_t kPagesObject = 4;
constexpr int32_t kPatternResourcesObject = 5;  // << /ProcSet [/PDF] >> of every hatch cell
constexpr int32_t kPatternColorSpaceObject = 6; // [/Pattern /DeviceRGB], named /Cs5 on pages

// Field sizes of the document settings, terminating zero included.
constexpr int kPasswordFieldSize = 33;
constexpr int kInfoFieldSize = 257;
// At most this many UTF-16 units of a page title reach its bookmark.
constexpr int kMaxBookmarkTitleUnits = 257;

// PdfFillKind
constexpr int32_t kFillNone = 0;
constexpr int32_t kFillSolid = 1;
constexpr int32_t kFirstHatchKind = 6;
constexpr int32_t kLastHatchKind = 11;

constexpr int32_t kNullPenStyle = 5;

// Images placed with this raster operation key out white.
constexpr uint32_t kRopSrcAnd = 0x008800C6; // SRCAND
constexpr const char *kGreyWhiteMask = "/Mask [255 255]\r\n";
constexpr const char *kRgbWhiteMask = "/Mask [255 255 255 255 255 255]\r\n";
// Samples shorter than this are written ASCII85-encoded, longer ones deflated.
constexpr int32_t kAscii85ImageLimit = 10;

// Hatch pattern cells of kinds 6 to 11: bounding box size and cell content.
struct HatchCell {
    int32_t box;
    const char *content;
};
constexpr HatchCell kHatchCells[6] = {
    {5, "[] 0 d 0 w 0 j 0 J\r\n0 w 0 0 m\r\n5 5 l\r\ns\r\n"},
    {5, "[] 0 d 0 w 0 j 0 J\r\n5 0 m\r\n0 5 l\r\ns\r\n"},
    {4, "[] 0 d 0 w 0 j 0 J\r\n0 2 m\r\n4 2 l\r\ns\r\n"},
    {4, "[] 0 d 0 w 0 j 0 J\r\n2 0 m\r\n2 4 l\r\ns\r\n"},
    {4, "[] 0 d 0 w 0 j 0 J\r\n2 0 m\r\n2 4 l\r\ns\r\n0 2 m\r\n4 2 l\r\ns\r\n"},
    {5, "[] 0 d 0 w 0 j 0 J\r\n5 0 m\r\n0 5 l\r\ns\r\n0 0 m\r\n5 5 l\r\ns\r\n"},
};
constexpr int32_t kHatchStep = 4;

} // namespace pdf
