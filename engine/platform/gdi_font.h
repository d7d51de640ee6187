// Fonts and text output of the platform layer: logical fonts, their metrics
// and raw tables, text extents and TextOut on memory bitmaps and printer pages.
#pragma once

#include "platform/win_types.h"

namespace win {

constexpr int LF_FACESIZE = 32;

constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE SYMBOL_CHARSET = 2;
constexpr BYTE SHIFTJIS_CHARSET = 128;
constexpr BYTE HANGUL_CHARSET = 129;
constexpr BYTE JOHAB_CHARSET = 130;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE CHINESEBIG5_CHARSET = 136;
constexpr BYTE GREEK_CHARSET = 161;
constexpr BYTE TURKISH_CHARSET = 162;
constexpr BYTE VIETNAMESE_CHARSET = 163;
constexpr BYTE HEBREW_CHARSET = 177;
constexpr BYTE ARABIC_CHARSET = 178;
constexpr BYTE BALTIC_CHARSET = 186;
constexpr BYTE RUSSIAN_CHARSET = 204;
constexpr BYTE THAI_CHARSET = 222;
constexpr BYTE EASTEUROPE_CHARSET = 238;
constexpr BYTE OEM_CHARSET = 255;

// The code page of eight-bit text in a font of this character set: 1252
// for ANSI_CHARSET, the set's own for the others that have one, else the
// system's (932: DEFAULT_CHARSET, OEM_CHARSET, SYMBOL_CHARSET and unknown
// sets).
UINT codePageOfCharset(BYTE charSet);

constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE OUT_TT_PRECIS = 4;
constexpr BYTE OUT_TT_ONLY_PRECIS = 7;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE NONANTIALIASED_QUALITY = 3;

constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;
constexpr BYTE FF_SCRIPT = 0x40;
constexpr BYTE FF_DECORATIVE = 0x50;

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;

struct LOGFONTA {
    LONG lfHeight;
    LONG lfWidth;
    LONG lfEscapement;
    LONG lfOrientation;
    LONG lfWeight;
    BYTE lfItalic;
    BYTE lfUnderline;
    BYTE lfStrikeOut;
    BYTE lfCharSet;
    BYTE lfOutPrecision;
    BYTE lfClipPrecision;
    BYTE lfQuality;
    BYTE lfPitchAndFamily;
    CHAR lfFaceName[LF_FACESIZE];
};
static_assert(sizeof(LOGFONTA) == 60);

struct TEXTMETRICA {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    BYTE tmFirstChar;
    BYTE tmLastChar;
    BYTE tmDefaultChar;
    BYTE tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// tmPitchAndFamily bits
constexpr BYTE TMPF_FIXED_PITCH = 0x01; // set for variable pitch, as on the home system
constexpr BYTE TMPF_VECTOR = 0x02;
constexpr BYTE TMPF_TRUETYPE = 0x04;

struct PANOSE {
    BYTE bFamilyType, bSerifStyle, bWeight, bProportion, bContrast, bStrokeVariation, bArmStyle, bLetterform,
        bMidline, bXHeight;
};

// The string members hold byte offsets from the start of the structure to
// NUL-terminated names stored after it, as the home system fills them.
struct OUTLINETEXTMETRICA {
    UINT otmSize;
    TEXTMETRICA otmTextMetrics;
    BYTE otmFiller;
    PANOSE otmPanoseNumber;
    UINT otmfsSelection;
    UINT otmfsType;
    int otmsCharSlopeRise;
    int otmsCharSlopeRun;
    int otmItalicAngle;
    UINT otmEMSquare;
    int otmAscent;
    int otmDescent;
    UINT otmLineGap;
    UINT otmsCapEmHeight;
    UINT otmsXHeight;
    RECT otmrcFontBox;
    int otmMacAscent;
    int otmMacDescent;
    UINT otmMacLineGap;
    UINT otmusMinimumPPEM;
    POINT otmptSubscriptSize;
    POINT otmptSubscriptOffset;
    POINT otmptSuperscriptSize;
    POINT otmptSuperscriptOffset;
    UINT otmsStrikeoutSize;
    int otmsStrikeoutPosition;
    int otmsUnderscoreSize;
    int otmsUnderscorePosition;
    char *otmpFamilyName;
    char *otmpFaceName;
    char *otmpStyleName;
    char *otmpFullName;
};

struct ABC {
    int abcA;
    UINT abcB;
    int abcC;
};

HFONT CreateFontIndirectA(const LOGFONTA *font);
HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCSTR face);

// The face really used by the selected font, in code page 932 ('@' kept for
// vertical faces). Returns the bytes copied without the NUL, or with a null
// buffer the size needed including it; 0 on failure.
int GetTextFaceA(HDC dc, int size, LPSTR out);
BOOL GetTextMetricsA(HDC dc, TEXTMETRICA *out);
// With a null buffer: the size needed. Otherwise the bytes written, 0 when
// the buffer is too small.
UINT GetOutlineTextMetricsA(HDC dc, UINT size, OUTLINETEXTMETRICA *out);
// Characters first..last of code page 932; values above 0xFF are double-byte
// codes (lead byte high).
BOOL GetCharABCWidthsA(HDC dc, UINT first, UINT last, ABC *out);
// Raw bytes of a table of the selected face (table 0: the whole file); the
// tag is the table name's four bytes read as a little-endian DWORD. With a
// null buffer or size 0: the table's size. GDI_ERROR when there is none.
DWORD GetFontData(HDC dc, DWORD table, DWORD offset, LPVOID buffer, DWORD size);

// Glyph outlines. FIXED is a 16.16 value (fraction first, as the structure
// lays it out); outline points are in the font's pixels, y up from the
// glyph's origin on the baseline.
struct FIXED {
    WORD fract;
    SHORT value;
};
struct MAT2 {
    FIXED eM11, eM12, eM21, eM22;
};
struct POINTFX {
    FIXED x, y;
};
struct GLYPHMETRICS {
    UINT gmBlackBoxX, gmBlackBoxY;
    POINT gmptGlyphOrigin;
    SHORT gmCellIncX, gmCellIncY;
};
// A contour: its header (cb bytes, the header included), then curve records
// up to cb; the contour closes back to pfxStart.
struct TTPOLYGONHEADER {
    DWORD cb;
    DWORD dwType; // TT_POLYGON_TYPE
    POINTFX pfxStart;
};
// cpfx points: TT_PRIM_LINE a polyline; TT_PRIM_QSPLINE quadratic B-spline
// control points, the last on the curve (between two control points lies
// the on-curve point halfway); TT_PRIM_CSPLINE cubic Beziers, three points
// each (two control points and the end point).
struct TTPOLYCURVE {
    WORD wType;
    WORD cpfx;
    POINTFX apfx[1];
};
constexpr DWORD TT_POLYGON_TYPE = 24;
constexpr WORD TT_PRIM_LINE = 1;
constexpr WORD TT_PRIM_QSPLINE = 2;
constexpr WORD TT_PRIM_CSPLINE = 3;
constexpr UINT GGO_METRICS = 0;
constexpr UINT GGO_NATIVE = 2;
constexpr UINT GGO_GLYPH_INDEX = 0x80;
constexpr UINT GGO_UNHINTED = 0x100;
// GGO_METRICS fills only the metrics; GGO_NATIVE also writes the outline in
// the face's own curves (quadratic for TrueType outlines, cubic for CFF
// ones). The character is a glyph index of the selected face with
// GGO_GLYPH_INDEX. The matrix turns the outline (it must be given). Returns
// the outline's size in bytes (with a null buffer or size 0 too), GDI_ERROR
// as a DWORD when the font, glyph or format is unknown or the buffer too
// small.
DWORD GetGlyphOutlineW(HDC dc, UINT c, UINT format, GLYPHMETRICS *metrics, DWORD size, LPVOID buffer,
                       const MAT2 *matrix);

constexpr DWORD makeTableTag(char a, char b, char c, char d) {
    return static_cast<DWORD>(static_cast<BYTE>(a)) | static_cast<DWORD>(static_cast<BYTE>(b)) << 8 |
           static_cast<DWORD>(static_cast<BYTE>(c)) << 16 | static_cast<DWORD>(static_cast<BYTE>(d)) << 24;
}

// Extents are sums of the characters' advances (no kerning); the height is
// the font's cell height.
BOOL GetTextExtentPoint32A(HDC dc, LPCSTR text, int length, SIZE *out);
BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE *out);
// Text with its cell's top-left corner at (x, y), turned by the font's
// escapement about that corner. OPAQUE mode paints the cells in the
// background colour first. With a path open the outlines join the path.
BOOL TextOutA(HDC dc, int x, int y, LPCSTR text, int length);
BOOL TextOutW(HDC dc, int x, int y, LPCWSTR text, int length);

// Text alignment: the reference point of TextOut and ExtTextOut on the text,
// along the text's direction (left, centre, right) and across it (top of
// the cell, baseline, bottom of the cell). TA_UPDATECP draws at the current
// position and moves it past the text.
constexpr UINT TA_NOUPDATECP = 0;
constexpr UINT TA_UPDATECP = 1;
constexpr UINT TA_LEFT = 0;
constexpr UINT TA_RIGHT = 2;
constexpr UINT TA_CENTER = 6;
constexpr UINT TA_TOP = 0;
constexpr UINT TA_BOTTOM = 8;
constexpr UINT TA_BASELINE = 24;
constexpr UINT TA_RTLREADING = 256;
constexpr UINT TA_MASK = TA_BASELINE | TA_CENTER | TA_UPDATECP | TA_RTLREADING;
// The previous alignment; GDI_ERROR (as a UINT) for a handle that names no DC.
UINT SetTextAlign(HDC dc, UINT align);
UINT GetTextAlign(HDC dc);

constexpr UINT ETO_OPAQUE = 0x0002;
constexpr UINT ETO_CLIPPED = 0x0004;
constexpr UINT ETO_GLYPH_INDEX = 0x0010;
constexpr UINT ETO_PDY = 0x2000;
// Text as TextOut draws it, and: ETO_OPAQUE fills `rect` with the background
// colour first (also with no text), ETO_CLIPPED keeps the text inside it;
// `dx` gives each character's advance in pixels (pairs of x and y advances
// with ETO_PDY); ETO_GLYPH_INDEX takes the text as glyph indexes of the
// font's own face, drawn only when the face asked for is the one installed.
BOOL ExtTextOutW(HDC dc, int x, int y, UINT options, const RECT *rect, LPCWSTR text, UINT count, const INT *dx);
BOOL ExtTextOutA(HDC dc, int x, int y, UINT options, const RECT *rect, LPCSTR text, UINT count, const INT *dx);

} // namespace win
