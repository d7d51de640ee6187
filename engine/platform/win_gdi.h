// GDI and USER services of the platform layer: device contexts, bitmaps,
// objects, device capabilities, colours and modes, printing documents.
// Drawing primitives, fonts and metafiles extend this header in their own files.
#pragma once

#include "platform/win_types.h"

namespace win {

// ---- device contexts ----
HDC CreateCompatibleDC(HDC dc); // null: compatible with the screen
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const void *devMode);
BOOL DeleteDC(HDC dc);
HDC GetDC(HWND window); // null window: the screen (96 dpi)
int ReleaseDC(HWND window, HDC dc);
HWND GetDesktopWindow();
BOOL IsWindow(HWND window);
int SaveDC(HDC dc);
BOOL RestoreDC(HDC dc, int saved);

// GetDeviceCaps indexes
constexpr int DRIVERVERSION = 0;
constexpr int TECHNOLOGY = 2;
constexpr int HORZSIZE = 4;
constexpr int VERTSIZE = 6;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int RASTERCAPS = 38;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int PHYSICALWIDTH = 110;
constexpr int PHYSICALHEIGHT = 111;
constexpr int PHYSICALOFFSETX = 112;
constexpr int PHYSICALOFFSETY = 113;
constexpr int DT_PLOTTER = 0;
constexpr int DT_RASDISPLAY = 1;
constexpr int DT_RASPRINTER = 2;
constexpr int DT_METAFILE = 5;
int GetDeviceCaps(HDC dc, int index);

// ---- objects ----
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int SYSTEM_FONT = 13;
constexpr int DEFAULT_GUI_FONT = 17;
HGDIOBJ GetStockObject(int index);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj); // the replaced object, null on failure
BOOL DeleteObject(HGDIOBJ obj);
HGDIOBJ GetCurrentObject(HDC dc, UINT type);
constexpr UINT OBJ_PEN = 1;
constexpr UINT OBJ_BRUSH = 2;
constexpr UINT OBJ_DC = 3;
constexpr UINT OBJ_FONT = 6;
constexpr UINT OBJ_BITMAP = 7;
constexpr UINT OBJ_REGION = 8;
constexpr UINT OBJ_MEMDC = 10;
constexpr UINT OBJ_ENHMETADC = 12;
constexpr UINT OBJ_ENHMETAFILE = 13;
DWORD GetObjectType(HGDIOBJ obj);
BOOL UnrealizeObject(HGDIOBJ obj);

constexpr UINT BS_SOLID = 0;
constexpr UINT BS_NULL = 1;
constexpr UINT BS_HOLLOW = BS_NULL;
constexpr UINT BS_HATCHED = 2;
constexpr UINT BS_PATTERN = 3;
constexpr UINT BS_DIBPATTERN = 5;
constexpr UINT BS_DIBPATTERNPT = 6;
struct LOGBRUSH {
    UINT lbStyle;
    COLORREF lbColor;
    uintptr_t lbHatch;
};
constexpr int HS_HORIZONTAL = 0;
constexpr int HS_VERTICAL = 1;
constexpr int HS_FDIAGONAL = 2;
constexpr int HS_BDIAGONAL = 3;
constexpr int HS_CROSS = 4;
constexpr int HS_DIAGCROSS = 5;
HBRUSH CreateSolidBrush(COLORREF colour);
HBRUSH CreateHatchBrush(int hatch, COLORREF colour);
HBRUSH CreatePatternBrush(HBITMAP bitmap);
HBRUSH CreateBrushIndirect(const LOGBRUSH *brush);
HBRUSH CreateDIBPatternBrushPt(const void *packedDib, UINT usage);

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;
constexpr int PS_DASHDOT = 3;
constexpr int PS_DASHDOTDOT = 4;
constexpr int PS_NULL = 5;
constexpr int PS_INSIDEFRAME = 6;
constexpr int PS_STYLE_MASK = 0x0F;
constexpr int PS_ENDCAP_ROUND = 0x000;
constexpr int PS_ENDCAP_SQUARE = 0x100;
constexpr int PS_ENDCAP_FLAT = 0x200;
constexpr int PS_ENDCAP_MASK = 0xF00;
constexpr int PS_JOIN_ROUND = 0x0000;
constexpr int PS_JOIN_BEVEL = 0x1000;
constexpr int PS_JOIN_MITER = 0x2000;
constexpr int PS_JOIN_MASK = 0xF000;
constexpr int PS_COSMETIC = 0x00000;
constexpr int PS_GEOMETRIC = 0x10000;
constexpr int PS_TYPE_MASK = 0xF0000;
HPEN CreatePen(int style, int width, COLORREF colour);
HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH *brush, DWORD styleCount, const DWORD *styles);

// ---- bitmaps ----
struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};
static_assert(sizeof(BITMAPINFOHEADER) == 40);
struct RGBQUAD {
    BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};
#pragma pack(push, 2)
struct BITMAPFILEHEADER {
    WORD bfType;
    DWORD bfSize;
    WORD bfReserved1;
    WORD bfReserved2;
    DWORD bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPFILEHEADER) == 14);
struct BITMAP {
    LONG bmType, bmWidth, bmHeight, bmWidthBytes;
    WORD bmPlanes, bmBitsPixel;
    LPVOID bmBits;
};
constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_RLE8 = 1;
constexpr DWORD BI_RLE4 = 2;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;
constexpr UINT DIB_PAL_COLORS = 1;

// A fresh memory DC holds a 1x1 monochrome bitmap, so a bitmap compatible
// with it is monochrome (1 bit per pixel); others are 32 bits BGRX.
HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height);
HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
HBITMAP CreateDIBSection(HDC dc, const BITMAPINFO *info, UINT usage, void **bits, HANDLE section, DWORD offset);
int GetObjectA(HGDIOBJ obj, int size, void *out);
// Rows of a bitmap into a DIB layout (the engine reads 24-bit rows); with a
// null bits pointer and biBitCount 0 it fills in the header.
int GetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, void *bits, BITMAPINFO *info, UINT usage);
int SetDIBits(HDC dc, HBITMAP bitmap, UINT start, UINT lines, const void *bits, const BITMAPINFO *info,
              UINT usage);
COLORREF GetPixel(HDC dc, int x, int y);
COLORREF SetPixel(HDC dc, int x, int y, COLORREF colour);
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

// ---- colours, modes and mapping ----
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;
COLORREF SetTextColor(HDC dc, COLORREF colour); // previous, CLR_INVALID on failure
COLORREF GetTextColor(HDC dc);
COLORREF SetBkColor(HDC dc, COLORREF colour);
COLORREF GetBkColor(HDC dc);
int SetBkMode(HDC dc, int mode); // previous, 0 on failure
int GetBkMode(HDC dc);
constexpr int R2_COPYPEN = 13;
int SetROP2(HDC dc, int mode);
int GetROP2(HDC dc);
constexpr int MM_TEXT = 1;
int SetMapMode(HDC dc, int mode);
int GetMapMode(HDC dc);
BOOL SetBrushOrgEx(HDC dc, int x, int y, POINT *previous);
constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;
int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);
int FillRect(HDC dc, const RECT *rect, HBRUSH brush);

// ---- printing documents ----
struct DOCINFOA {
    int cbSize;
    LPCSTR lpszDocName;
    LPCSTR lpszOutput;
    LPCSTR lpszDatatype;
    DWORD fwType;
};
// DOCINFOA.fwType: lpszOutput is a new name for a file private to its user
// (mode 0600), as a temporary file is, and OpenPrintedFile reads it back
// after EndDoc. Where the file system allows, the document goes to a file
// without a name in lpszOutput's folder, which never gets one; elsewhere to
// lpszOutput itself, created only where no file has that name. A document
// that fails or is aborted removes it.
constexpr DWORD DI_PRIVATE_OUTPUT = 0x80000000u;
// Any other output file is written as CreateOutputFileA writes (a new file
// put onto lpszOutput at EndDoc, once complete); a document that fails or
// is aborted leaves the name as it was. A name that is a folder, a device,
// a FIFO or a socket is refused.
int StartDocA(HDC dc, const DOCINFOA *info); // job id (>0) or <= 0
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
// The private output file (DI_PRIVATE_OUTPUT) the DC's last finished
// document was written to, opened for reading from its start: that file
// itself, whatever has since been renamed in its folder.
// INVALID_HANDLE_VALUE when the last document went to no such file, or a
// document has been started since.
HANDLE OpenPrintedFile(HDC dc);
constexpr int SP_ERROR = -1;
constexpr int SP_OUTOFDISK = -4;
constexpr int SP_OUTOFMEMORY = -5;
HDC ResetDCA(HDC dc, const void *devMode);

// The built-in virtual printer, always listed.
inline constexpr const char *VIRTUAL_PRINTER_NAME = "Microsoft XPS Document Writer";
// A printer's page on a paper larger than A3 holds at most this many dots
// (A4 at about 420 dpi): such a paper is printed at the largest whole
// fraction of the printer's resolution that keeps it within them, so that a
// large page and its pictures cost what an ordinary page's do. Papers up to
// A3 keep the printer's resolution.
inline constexpr long long PRINTER_LARGE_PAPER_DOTS = 1LL << 24;
inline constexpr long long A3_AREA_TENTHS_MM = 2970LL * 4200;

// ---- further object, device and mode definitions ----
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr UINT OBJ_PAL = 5;
constexpr UINT OBJ_EXTPEN = 11;
constexpr int PS_USERSTYLE = 7;
constexpr int PS_ALTERNATE = 8;

struct LOGPEN {
    UINT lopnStyle;
    POINT lopnWidth;
    COLORREF lopnColor;
};
struct EXTLOGPEN {
    DWORD elpPenStyle;
    DWORD elpWidth;
    UINT elpBrushStyle;
    COLORREF elpColor;
    uintptr_t elpHatch;
    DWORD elpNumEntries;
    DWORD elpStyleEntry[1];
};

constexpr int RC_BITBLT = 0x0001;
constexpr int RC_BANDING = 0x0002;
constexpr int RC_SCALING = 0x0004;
constexpr int RC_BITMAP64 = 0x0008;
constexpr int RC_DI_BITMAP = 0x0080;
constexpr int RC_DIBTODEV = 0x0200;
constexpr int RC_STRETCHBLT = 0x0800;
constexpr int RC_STRETCHDIB = 0x2000;

constexpr int R2_BLACK = 1;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOP = 11;
constexpr int R2_MASKPEN = 9;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

BOOL MoveToEx(HDC dc, int x, int y, POINT *previous);
BOOL GetCurrentPositionEx(HDC dc, POINT *out);
BOOL GetBrushOrgEx(HDC dc, POINT *out);

// Turns the system's user-defined characters on or off; here there are none.
BOOL EnableEUDC(BOOL enable);

// ---- drawing: lines, shapes, paths, clipping and blits (gdi_draw, gdi_path,
// gdi_region, gdi_blit) ----
constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;
int SetArcDirection(HDC dc, int direction);
int GetArcDirection(HDC dc);
BOOL LineTo(HDC dc, int x, int y);
BOOL Rectangle(HDC dc, int left, int top, int right, int bottom);
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom);
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height);
BOOL Arc(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL ArcTo(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Pie(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Chord(HDC dc, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd);
BOOL Polygon(HDC dc, const POINT *points, int count);
BOOL Polyline(HDC dc, const POINT *points, int count);
BOOL PolyBezier(HDC dc, const POINT *points, DWORD count);
BOOL PolyBezierTo(HDC dc, const POINT *points, DWORD count);

BOOL BeginPath(HDC dc);
BOOL EndPath(HDC dc);
BOOL AbortPath(HDC dc);
BOOL CloseFigure(HDC dc);
BOOL StrokeAndFillPath(HDC dc);
BOOL StrokePath(HDC dc);
BOOL FillPath(HDC dc);

constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;
HRGN CreateRectRgn(int left, int top, int right, int bottom);
int SelectClipRgn(HDC dc, HRGN region); // null region: no clipping
int GetClipBox(HDC dc, RECT *out);

constexpr DWORD SRCCOPY = 0x00CC0020;
constexpr DWORD SRCPAINT = 0x00EE0086;
constexpr DWORD SRCAND = 0x008800C6;
constexpr DWORD SRCINVERT = 0x00660046;
constexpr DWORD SRCERASE = 0x00440328;
constexpr DWORD NOTSRCCOPY = 0x00330008;
constexpr DWORD NOTSRCERASE = 0x001100A6;
constexpr DWORD MERGECOPY = 0x00C000CA;
constexpr DWORD MERGEPAINT = 0x00BB0226;
constexpr DWORD PATCOPY = 0x00F00021;
constexpr DWORD PATPAINT = 0x00FB0A09;
constexpr DWORD PATINVERT = 0x005A0049;
constexpr DWORD DSTINVERT = 0x00550009;
constexpr DWORD BLACKNESS = 0x00000042;
constexpr DWORD WHITENESS = 0x00FF0062;
BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, DWORD rop);
BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop);
BOOL PatBlt(HDC dest, int x, int y, int width, int height, DWORD rop);
// Scan lines drawn, 0 (GDI_ERROR for bad arguments) on failure.
int StretchDIBits(HDC dest, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop);
// points: the destination of the source's upper-left, upper-right and
// lower-left corners. mask: a monochrome bitmap, 1 bits copy the source.
BOOL PlgBlt(HDC dest, const POINT *points, HDC source, int sourceX, int sourceY, int width, int height,
            HBITMAP mask, int maskX, int maskY);
constexpr int GDI_ERROR = -1;

// ---- enhanced metafiles (gdi_emf.cpp, gdi_emf_play.cpp) ----
struct SIZEL {
    LONG cx;
    LONG cy;
};
struct ENHMETAHEADER {
    DWORD iType;
    DWORD nSize;
    RECT rclBounds; // device units, inclusive
    RECT rclFrame;  // 0.01 mm, inclusive
    DWORD dSignature;
    DWORD nVersion;
    DWORD nBytes;
    DWORD nRecords;
    WORD nHandles;
    WORD sReserved;
    DWORD nDescription;
    DWORD offDescription;
    DWORD nPalEntries;
    SIZEL szlDevice;      // reference device, pixels
    SIZEL szlMillimeters; // reference device, millimetres
    DWORD cbPixelFormat;
    DWORD offPixelFormat;
    DWORD bOpenGL;
    SIZEL szlMicrometers;
};
static_assert(sizeof(ENHMETAHEADER) == 108);
// A copy of size bytes holding a metafile; null when the header is not one.
HENHMETAFILE SetEnhMetaFileBits(UINT size, const BYTE *data);
HENHMETAFILE GetEnhMetaFileA(LPCSTR path);
// With a null buffer: the metafile's size; else the bytes copied (0 when
// the buffer is too small).
UINT GetEnhMetaFileBits(HENHMETAFILE emf, UINT size, LPBYTE out);
UINT GetEnhMetaFileHeader(HENHMETAFILE emf, UINT size, ENHMETAHEADER *out);
BOOL DeleteEnhMetaFile(HENHMETAFILE emf);
// A DC that records what is drawn on it (gdi_emf_record*.cpp). It answers
// GetDeviceCaps as the reference DC (the screen when null), whose pixels its
// coordinates are. frame: the picture's extent in 0.01 mm (null: what was
// drawn); file: where CloseEnhMetaFile writes the metafile (null: memory
// only), opened now as CreateOutputFileA opens it and put in place once the
// metafile is whole (a failure keeps the earlier file); description: the
// application and the picture's name, each NUL-terminated, or null. Null on
// failure.
HDC CreateEnhMetaFileA(HDC reference, LPCSTR file, const RECT *frame, LPCSTR description);
// Ends the recording: the DC is deleted and the metafile returned (and
// written to its file); null when it could not be completed.
HENHMETAFILE CloseEnhMetaFile(HDC dc);
// Plays the records onto dc, the metafile's frame filling rect. The DC's
// state is the same afterwards.
BOOL PlayEnhMetaFile(HDC dc, HENHMETAFILE emf, const RECT *rect);

} // namespace win

namespace win {

// ---- fill modes, polygons and paths (gdi_draw, gdi_path) ----
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;
int SetPolyFillMode(HDC dc, int mode);
int GetPolyFillMode(HDC dc);
// The longest miter a geometric pen's join may have, in multiples of the
// pen's width (10 for a new DC).
BOOL SetMiterLimit(HDC dc, FLOAT limit, FLOAT *previous);
BOOL GetMiterLimit(HDC dc, FLOAT *limit);
BOOL PolyPolygon(HDC dc, const POINT *points, const INT *counts, int polygons);
BOOL PolyPolyline(HDC dc, const POINT *points, const DWORD *counts, DWORD polylines);
BOOL PolylineTo(HDC dc, const POINT *points, DWORD count);
constexpr BYTE PT_CLOSEFIGURE = 0x01;
constexpr BYTE PT_LINETO = 0x02;
constexpr BYTE PT_BEZIERTO = 0x04;
constexpr BYTE PT_MOVETO = 0x06;
BOOL PolyDraw(HDC dc, const POINT *points, const BYTE *types, int count);
// A line from the current position to the arc's start, then the arc of the
// circle about (x, y); angles in degrees, counter-clockwise on the page.
BOOL AngleArc(HDC dc, int x, int y, DWORD radius, FLOAT startAngle, FLOAT sweepAngle);
// Turns the path into the outline of what the selected pen would paint.
BOOL WidenPath(HDC dc);
BOOL FlattenPath(HDC dc);

// ---- regions and clipping (gdi_region) ----
// Regions are device pixels: a polygon region holds the pixels whose
// top-left corner lies inside it (edges on the left and top count).
constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;
HRGN CreateRectRgnIndirect(const RECT *rect);
HRGN CreatePolygonRgn(const POINT *points, int count, int fillMode);
HRGN CreatePolyPolygonRgn(const POINT *points, const INT *counts, int polygons, int fillMode);
// dest = a op b (RGN_COPY: a); the kind of the result, ERROR on failure.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode);
int OffsetRgn(HRGN region, int dx, int dy);
int GetRgnBox(HRGN region, RECT *out);
BOOL PtInRegion(HRGN region, int x, int y);
BOOL EqualRgn(HRGN a, HRGN b);
struct RGNDATAHEADER {
    DWORD dwSize;   // 32
    DWORD iType;    // RDH_RECTANGLES
    DWORD nCount;   // rectangles
    DWORD nRgnSize; // bytes of rectangles
    RECT rcBound;
};
struct RGNDATA {
    RGNDATAHEADER rdh;
    char Buffer[1]; // nCount RECTs
};
constexpr DWORD RDH_RECTANGLES = 1;
// The region as a header and its rectangles (bands, top to bottom). With a
// null buffer: the bytes needed; else the bytes written, 0 when too small.
DWORD GetRegionData(HRGN region, DWORD size, RGNDATA *out);
// A region from rectangles as GetRegionData gives them (any order); the
// transform is not supported and must be null.
HRGN ExtCreateRegion(const void *transform, DWORD size, const RGNDATA *data);
// Clipping: the clip region combined with a region (null with RGN_COPY:
// no clipping), a rectangle kept or cut out, or the region moved.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom);
int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom);
int OffsetClipRgn(HDC dc, int dx, int dy);
// 1 and the clip region copied into `region`; 0 when the DC is not clipped.
int GetClipRgn(HDC dc, HRGN region);
// The closed path as a region (the DC's fill mode), or as the clip.
HRGN PathToRegion(HDC dc);
BOOL SelectClipPath(HDC dc, int mode);
BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush);
BOOL PaintRgn(HDC dc, HRGN region); // with the selected brush
BOOL InvertRgn(HDC dc, HRGN region);
// A frame width x height pixels wide inside the region's edges.
BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height);

// ---- blending, gradients and masked transfers (gdi_blend) ----
constexpr BYTE AC_SRC_OVER = 0;
constexpr BYTE AC_SRC_ALPHA = 1;
struct BLENDFUNCTION {
    BYTE BlendOp;
    BYTE BlendFlags;
    BYTE SourceConstantAlpha;
    BYTE AlphaFormat;
};
// Source over destination; with AC_SRC_ALPHA the source's fourth byte is its
// (premultiplied) alpha.
BOOL AlphaBlend(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, BLENDFUNCTION blend);
// Source pixels of the colour `transparent` leave the destination alone.
BOOL TransparentBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                    int sourceWidth, int sourceHeight, UINT transparent);
// rop4: the foreground operation (where the mask is 1) in bits 16..23, the
// background one in bits 24..31; without a mask the foreground one applies.
BOOL MaskBlt(HDC dest, int x, int y, int width, int height, HDC source, int sourceX, int sourceY, HBITMAP mask,
             int maskX, int maskY, DWORD rop4);
constexpr DWORD makeRop4(DWORD fore, DWORD back) { return ((back << 8) & 0xFF000000u) | fore; }
using COLOR16 = USHORT;
struct TRIVERTEX {
    LONG x, y;
    COLOR16 Red, Green, Blue, Alpha; // 0 .. 0xFF00
};
struct GRADIENT_RECT {
    ULONG UpperLeft, LowerRight;
};
struct GRADIENT_TRIANGLE {
    ULONG Vertex1, Vertex2, Vertex3;
};
constexpr ULONG GRADIENT_FILL_RECT_H = 0;
constexpr ULONG GRADIENT_FILL_RECT_V = 1;
constexpr ULONG GRADIENT_FILL_TRIANGLE = 2;
// mesh: GRADIENT_RECT or GRADIENT_TRIANGLE entries indexing the vertices.
BOOL GradientFill(HDC dc, const TRIVERTEX *vertices, ULONG vertexCount, const void *mesh, ULONG meshCount,
                  ULONG mode);
// Rows startScan .. startScan + lines - 1 of a DIB (counted from its first
// stored row), the source rectangle drawn 1:1 at (x, y).
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY, UINT startScan,
                      UINT lines, const void *bits, const BITMAPINFO *info, UINT usage);

} // namespace win
