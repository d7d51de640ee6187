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

} // namespace win
