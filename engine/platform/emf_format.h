// Enhanced-metafile record layout: record types and the byte offsets of the
// fields the player reads. Shared by the player, the writer and the tests.
// All values are little-endian; every record starts with its type and its
// size in bytes (a multiple of 4, at least 8).
#pragma once

#include <cstdint>

namespace win::emf {

constexpr uint32_t SIGNATURE = 0x464D4520; // " EMF"
constexpr uint32_t VERSION = 0x00010000;
constexpr uint32_t STOCK_FLAG = 0x80000000; // object index naming a stock object
constexpr uint32_t HEADER_MIN_SIZE = 88;
constexpr uint32_t RECORD_MIN_SIZE = 8;

// Record types.
enum : uint32_t {
    HEADER = 1,
    POLYBEZIER = 2,
    POLYGON = 3,
    POLYLINE = 4,
    POLYBEZIERTO = 5,
    POLYLINETO = 6,
    POLYPOLYLINE = 7,
    POLYPOLYGON = 8,
    SETWINDOWEXTEX = 9,
    SETWINDOWORGEX = 10,
    SETVIEWPORTEXTEX = 11,
    SETVIEWPORTORGEX = 12,
    SETBRUSHORGEX = 13,
    EOF_RECORD = 14,
    SETMAPMODE = 17,
    SETBKMODE = 18,
    SETROP2 = 20,
    SETSTRETCHBLTMODE = 21,
    SETTEXTCOLOR = 24,
    SETBKCOLOR = 25,
    MOVETOEX = 27,
    INTERSECTCLIPRECT = 30,
    SAVEDC = 33,
    RESTOREDC = 34,
    SELECTOBJECT = 37,
    CREATEPEN = 38,
    CREATEBRUSHINDIRECT = 39,
    DELETEOBJECT = 40,
    ELLIPSE = 42,
    RECTANGLE = 43,
    ROUNDRECT = 44,
    ARC = 45,
    CHORD = 46,
    PIE = 47,
    LINETO = 54,
    SETARCDIRECTION = 57,
    BEGINPATH = 59,
    ENDPATH = 60,
    CLOSEFIGURE = 61,
    FILLPATH = 62,
    STROKEANDFILLPATH = 63,
    STROKEPATH = 64,
    ABORTPATH = 68,
    EXTSELECTCLIPRGN = 75,
    BITBLT = 76,
    STRETCHBLT = 77,
    STRETCHDIBITS = 81,
    EXTCREATEFONTINDIRECTW = 82,
    EXTTEXTOUTW = 84,
    POLYBEZIER16 = 85,
    POLYGON16 = 86,
    POLYLINE16 = 87,
    POLYBEZIERTO16 = 88,
    POLYLINETO16 = 89,
    POLYPOLYLINE16 = 90,
    POLYPOLYGON16 = 91,
    CREATEDIBPATTERNBRUSHPT = 94,
    EXTCREATEPEN = 95,
};

// Header record (ENHMETAHEADER).
namespace header {
constexpr uint32_t BOUNDS = 8; // RECTL, device units, inclusive
constexpr uint32_t FRAME = 24; // RECTL, 0.01 mm, inclusive
constexpr uint32_t SIGNATURE_AT = 40;
constexpr uint32_t VERSION_AT = 44;
constexpr uint32_t BYTES = 48; // whole metafile
constexpr uint32_t RECORDS = 52;
constexpr uint32_t HANDLES = 56; // u16, object table size incl. index 0
constexpr uint32_t DESCRIPTION_CHARS = 60;
constexpr uint32_t DESCRIPTION_OFFSET = 64;
constexpr uint32_t PALETTE_ENTRIES = 68;
constexpr uint32_t DEVICE = 72;      // SIZEL, reference device pixels
constexpr uint32_t MILLIMETERS = 80; // SIZEL, reference device millimetres
} // namespace header

// Records with a bounds rectangle and points: bounds at 8, count at 24,
// points at 28 (POINTL, or POINTS for the 16-bit forms).
constexpr uint32_t POLY_COUNT = 24;
constexpr uint32_t POLY_POINTS = 28;
// Poly-poly records: polygon count at 24, total points at 28, counts at 32.
constexpr uint32_t POLYPOLY_POLYS = 24;
constexpr uint32_t POLYPOLY_TOTAL = 28;
constexpr uint32_t POLYPOLY_COUNTS = 32;

// Simple parameter records: the value (DWORD, POINTL, SIZEL, RECTL) at 8.
constexpr uint32_t PARAM = 8;
// Arc, chord, pie: box at 8, start point at 24, end point at 32.
constexpr uint32_t ARC_START = 24;
constexpr uint32_t ARC_END = 32;
// Round rectangle: box at 8, corner size at 24.
constexpr uint32_t ROUNDRECT_CORNER = 24;

// Object records: the object index at 8.
constexpr uint32_t OBJECT_INDEX = 8;
// CREATEPEN: LOGPEN at 12 (style, width POINTL, colour).
constexpr uint32_t PEN_STYLE = 12, PEN_WIDTH = 16, PEN_COLOUR = 24, PEN_SIZE = 28;
// CREATEBRUSHINDIRECT: style, colour, hatch at 12.
constexpr uint32_t BRUSH_STYLE = 12, BRUSH_COLOUR = 16, BRUSH_HATCH = 20, BRUSH_SIZE = 24;
// EXTCREATEPEN: bitmap fields at 12..24, then the extended pen.
constexpr uint32_t EXTPEN_STYLE = 28, EXTPEN_WIDTH = 32, EXTPEN_BRUSH_STYLE = 36, EXTPEN_COLOUR = 40,
                   EXTPEN_HATCH = 44, EXTPEN_ENTRIES = 48, EXTPEN_STYLES = 52;
// CREATEDIBPATTERNBRUSHPT: usage, bitmap info and bits.
constexpr uint32_t DIBBRUSH_USAGE = 12, DIBBRUSH_BMI_OFFSET = 16, DIBBRUSH_BMI_SIZE = 20,
                   DIBBRUSH_BITS_OFFSET = 24, DIBBRUSH_BITS_SIZE = 28, DIBBRUSH_SIZE = 32;
// EXTCREATEFONTINDIRECTW: LOGFONTW (92 bytes) at 12.
constexpr uint32_t FONT_LOGFONT = 12, LOGFONTW_SIZE = 92, LOGFONTW_FACE = 28;

// RESTOREDC: the relative level at 8.
// EXTSELECTCLIPRGN: data size at 8, mode at 12, region data at 16.
constexpr uint32_t CLIP_DATA_SIZE = 8, CLIP_MODE = 12, CLIP_DATA = 16;
constexpr uint32_t RGN_AND = 1, RGN_COPY = 5;
constexpr uint32_t RGNDATA_HEADER_SIZE = 32; // dwSize, iType, nCount, nRgnSize, rcBound

// BITBLT / STRETCHBLT.
namespace blt {
constexpr uint32_t X = 24, Y = 28, CX = 32, CY = 36, ROP = 40, X_SRC = 44, Y_SRC = 48, BK_COLOUR = 76,
                   USAGE = 80, BMI_OFFSET = 84, BMI_SIZE = 88, BITS_OFFSET = 92, BITS_SIZE = 96,
                   RECORD_SIZE = 100, CX_SRC = 100, CY_SRC = 104, STRETCH_RECORD_SIZE = 108;
}
// STRETCHDIBITS.
namespace sdib {
constexpr uint32_t X = 24, Y = 28, X_SRC = 32, Y_SRC = 36, CX_SRC = 40, CY_SRC = 44, BMI_OFFSET = 48,
                   BMI_SIZE = 52, BITS_OFFSET = 56, BITS_SIZE = 60, USAGE = 64, ROP = 68, CX = 72, CY = 76,
                   RECORD_SIZE = 80;
}
// EXTTEXTOUTW: EMRTEXT at 36.
namespace text {
constexpr uint32_t REFERENCE = 36, CHARS = 44, STRING_OFFSET = 48, OPTIONS = 52, RECT = 56, DX_OFFSET = 72,
                   RECORD_SIZE = 76;
}

// Mapping modes the player understands.
constexpr uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                   MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

} // namespace win::emf
