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
    SETPIXELV = 15,
    SETMAPPERFLAGS = 16,
    SETPOLYFILLMODE = 19,
    SETTEXTALIGN = 22,
    SETCOLORADJUSTMENT = 23,
    OFFSETCLIPRGN = 26,
    SETMETARGN = 28,
    EXCLUDECLIPRECT = 29,
    SCALEVIEWPORTEXTEX = 31,
    SCALEWINDOWEXTEX = 32,
    SETWORLDTRANSFORM = 35,
    MODIFYWORLDTRANSFORM = 36,
    ANGLEARC = 41,
    SELECTPALETTE = 48,
    CREATEPALETTE = 49,
    REALIZEPALETTE = 52,
    ARCTO = 55,
    POLYDRAW = 56,
    SETMITERLIMIT = 58,
    FLATTENPATH = 65,
    WIDENPATH = 66,
    SELECTCLIPPATH = 67,
    GDICOMMENT = 70,
    FILLRGN = 71,
    FRAMERGN = 72,
    INVERTRGN = 73,
    PAINTRGN = 74,
    MASKBLT = 78,
    PLGBLT = 79,
    SETDIBITSTODEVICE = 80,
    EXTTEXTOUTA = 83,
    POLYDRAW16 = 92,
    CREATEMONOBRUSH = 93,
    POLYTEXTOUTA = 96,
    POLYTEXTOUTW = 97,
    SETICMMODE = 98,
    SETLAYOUT = 115,
    ALPHABLEND = 114,
    TRANSPARENTBLT = 116,
    GRADIENTFILL = 118,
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

// CREATEMONOBRUSH: the same fields as CREATEDIBPATTERNBRUSHPT.

// RESTOREDC: the relative level at 8.
// EXTSELECTCLIPRGN: data size at 8, mode at 12, region data at 16 (device
// units of the reference device).
constexpr uint32_t CLIP_DATA_SIZE = 8, CLIP_MODE = 12, CLIP_DATA = 16;
constexpr uint32_t RGN_AND = 1, RGN_OR = 2, RGN_XOR = 3, RGN_DIFF = 4, RGN_COPY = 5;
constexpr uint32_t RGNDATA_HEADER_SIZE = 32; // dwSize, iType, nCount, nRgnSize, rcBound
constexpr uint32_t RGNDATA_COUNT = 8;        // nCount inside the header
// FILLRGN: bounds at 8, data size at 24, brush index at 28, region at 32.
// FRAMERGN: the same with the frame's width and height at 32, region at 40.
// INVERTRGN, PAINTRGN: data size at 24, region at 28. Logical units.
namespace rgn {
constexpr uint32_t SIZE = 24, BRUSH = 28, FILL_DATA = 32, FRAME_STROKE = 32, FRAME_DATA = 40, PAINT_DATA = 28;
}

// SETWORLDTRANSFORM: XFORM (six FLOATs eM11, eM12, eM21, eM22, eDx, eDy) at
// 8; MODIFYWORLDTRANSFORM: the same and the mode at 32.
constexpr uint32_t XFORM_AT = 8, XFORM_SIZE = 24, XFORM_MODE = 32;
constexpr uint32_t MWT_IDENTITY = 1, MWT_LEFTMULTIPLY = 2, MWT_RIGHTMULTIPLY = 3, MWT_SET = 4;
// SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX: x numerator and denominator, y
// numerator and denominator from 8.
constexpr uint32_t SCALE_X_NUM = 8, SCALE_X_DENOM = 12, SCALE_Y_NUM = 16, SCALE_Y_DENOM = 20;
// SETPIXELV: point at 8, colour at 16.
constexpr uint32_t PIXEL_COLOUR = 16;
// ANGLEARC: centre at 8, radius at 16, start and sweep angles (FLOAT) at 20, 24.
constexpr uint32_t ANGLEARC_RADIUS = 16, ANGLEARC_START = 20, ANGLEARC_SWEEP = 24;
// POLYDRAW: as poly records, the point types (bytes) after the points.
// SETMITERLIMIT: the limit at 8 (a FLOAT; some writers store an integer).
// SELECTCLIPPATH: the mode at 8. OFFSETCLIPRGN: the offset at 8 (logical).
// GDICOMMENT: data size at 8, data from 12; EMF+ records begin with "EMF+".
constexpr uint32_t COMMENT_SIZE = 8, COMMENT_DATA = 12;
constexpr uint32_t COMMENT_EMFPLUS = 0x2B464D45;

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
// MASKBLT: as BITBLT up to the source bits, then the mask.
namespace mask {
constexpr uint32_t X_MASK = 100, Y_MASK = 104, USAGE = 108, BMI_OFFSET = 112, BMI_SIZE = 116, BITS_OFFSET = 120,
                   BITS_SIZE = 124, RECORD_SIZE = 128;
}
// PLGBLT: three destination points, the source rectangle, its bitmap and a mask.
namespace plg {
constexpr uint32_t POINTS = 24, X_SRC = 48, Y_SRC = 52, CX_SRC = 56, CY_SRC = 60, BK_COLOUR = 88, USAGE = 92,
                   BMI_OFFSET = 96, BMI_SIZE = 100, BITS_OFFSET = 104, BITS_SIZE = 108, X_MASK = 112,
                   Y_MASK = 116, MASK_USAGE = 120, MASK_BMI_OFFSET = 124, MASK_BMI_SIZE = 128,
                   MASK_BITS_OFFSET = 132, MASK_BITS_SIZE = 136, RECORD_SIZE = 140;
}
// SETDIBITSTODEVICE.
namespace dibdev {
constexpr uint32_t X = 24, Y = 28, X_SRC = 32, Y_SRC = 36, CX_SRC = 40, CY_SRC = 44, BMI_OFFSET = 48,
                   BMI_SIZE = 52, BITS_OFFSET = 56, BITS_SIZE = 60, USAGE = 64, START_SCAN = 68, SCANS = 72,
                   RECORD_SIZE = 76;
}
// ALPHABLEND and TRANSPARENTBLT have the STRETCHBLT layout; the ROP field
// holds the BLENDFUNCTION bytes or the transparent colour.
// GRADIENTFILL: vertex count at 24, mesh count at 28, mode at 32, then the
// vertices (16 bytes: x, y, red, green, blue, alpha) and the mesh entries
// (8 bytes a rectangle, 12 a triangle).
namespace gradient {
constexpr uint32_t VERTICES = 24, MESHES = 28, MODE = 32, DATA = 36, VERTEX_SIZE = 16, RECT_SIZE = 8,
                   TRIANGLE_SIZE = 12;
}

// EXTTEXTOUTW/A: the graphics mode at 24, then EMRTEXT at 36.
namespace text {
constexpr uint32_t GRAPHICS_MODE = 24;
constexpr uint32_t REFERENCE = 36, CHARS = 44, STRING_OFFSET = 48, OPTIONS = 52, RECT = 56, DX_OFFSET = 72,
                   RECORD_SIZE = 76;
// Inside an EMRTEXT: the rectangle is left out when the options say
// NO_RECT, which moves the dx offset up by 16.
constexpr uint32_t EMRTEXT_REFERENCE = 0, EMRTEXT_CHARS = 8, EMRTEXT_STRING = 12, EMRTEXT_OPTIONS = 16,
                   EMRTEXT_RECT = 20, EMRTEXT_DX = 36, EMRTEXT_SIZE = 40, RECT_SIZE = 16;
constexpr uint32_t OPTION_NO_RECT = 0x0100;
// POLYTEXTOUTW/A: the string count at 36, the EMRTEXTs from 40.
constexpr uint32_t POLY_COUNT = 36, POLY_TEXTS = 40;
} // namespace text

// Mapping modes the player understands.
constexpr uint32_t MM_TEXT = 1, MM_LOMETRIC = 2, MM_HIMETRIC = 3, MM_LOENGLISH = 4, MM_HIENGLISH = 5,
                   MM_TWIPS = 6, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8;

// The header with both of its extensions, as written here: the pixel
// format fields and the reference device in micrometres follow the fields
// above.
namespace header {
constexpr uint32_t PIXEL_FORMAT_SIZE = 88, PIXEL_FORMAT_OFFSET = 92, OPENGL = 96, MICROMETERS = 100;
constexpr uint32_t FULL_SIZE = 108;
} // namespace header
// The end record: palette entries at 8, their offset at 12, and the
// record's own size again at 16.
namespace eof {
constexpr uint32_t PALETTE_ENTRIES = 8, PALETTE_OFFSET = 12, SIZE_LAST = 16, RECORD_SIZE = 20;
}
// Records whose bounds rectangle comes first (paths painted, shapes of
// points, text, blits, regions): at 8, device units, inclusive.
constexpr uint32_t BOUNDS = 8;
// The source transform of the blits (an XFORM).
namespace blt {
constexpr uint32_t XFORM = 52;
}
namespace plg {
constexpr uint32_t XFORM = 64;
}
// EXTTEXTOUTW: the page-to-0.01 mm scales after the graphics mode.
namespace text {
constexpr uint32_t EX_SCALE = 28, EY_SCALE = 32;
constexpr uint32_t GM_COMPATIBLE = 1;
} // namespace text
// POLYDRAW: the point types follow the points, one byte each.
// Sizes of fixed records.
constexpr uint32_t CREATEPEN_SIZE = PEN_SIZE, CREATEBRUSH_SIZE = BRUSH_SIZE;
constexpr uint32_t EXTPEN_SIZE = EXTPEN_STYLES;
constexpr uint32_t FONT_RECORD_SIZE = FONT_LOGFONT + LOGFONTW_SIZE;

} // namespace win::emf
