// The device drawing layer: every drawing call of the engine reaches a device
// context through these wrappers. On a printer job drawing goes to the
// printer and to a page bitmap kept in step with it (so effects can read back
// what lies under them); on a PDF job shapes, paths and drawing state go to
// the PDF writer and what needs pixels is drawn on a page bitmap; every other
// kind draws on the device context named. All but clearPageBitmap,
// fillDcWhite and dibSize24 take the job's API handle.
#pragma once

#include <cstdint>

#include "platform/win.h"

// ---- the page bitmap ----
void clearPageBitmap(win::HDC dc, int32_t width, int32_t height);
// Opens the page: StartPage's result on printers (-1 when it fails), else 1.
int32_t beginPageBitmap(int32_t handle);
// Closes the page: EndPage's result on printers.
int32_t endPageBitmap(int32_t handle, int32_t flags);
// Frees the page bitmap without EndPage; always 1.
int32_t discardPageBitmap(int32_t handle);
// Whether a page bitmap is open; freeing it when direct printing is chosen;
// making it again for the paper of a newly loaded form (printer jobs).
bool hasDevicePageBitmap(int32_t handle);
void deleteDevicePageBitmap(int32_t handle);
void renewPrinterPageBitmap(int32_t handle, int32_t paperWidth, int32_t paperHeight);
// Size in dots of the page bitmap a printer or PDF job keeps for a paper of
// paperWidth x paperHeight twips; 0 x 0 for jobs that keep none.
void devicePageBitmapSize(int32_t handle, int32_t paperWidth, int32_t paperHeight, int32_t *width,
                          int32_t *height);

// ---- resolvers: the device contexts a call is made on ----
void resolveDrawDc(int32_t handle, win::HDC named, win::HDC *primary, win::HDC *secondary);
void resolveStateDc(int32_t handle, win::HDC named, win::HDC *primary, win::HDC *secondary);
void resolveSelectDc(int32_t handle, win::HDC named, win::HDC *primary, win::HDC *secondary);

// ---- wrappers: GDI's arguments in GDI's order ----
int devSetROP2(int32_t handle, win::HDC dc, int mode);
int devSetBkMode(int32_t handle, win::HDC dc, int mode);
win::COLORREF devSetBkColor(int32_t handle, win::HDC dc, win::COLORREF colour);
win::COLORREF devSetTextColor(int32_t handle, win::HDC dc, win::COLORREF colour);
int devSetMapMode(int32_t handle, win::HDC dc, int mode);
int devSetArcDirection(int32_t handle, win::HDC dc, int direction);
int devSetStretchBltMode(int32_t handle, win::HDC dc, int mode);
void devSelectClipRgn(int32_t handle, win::HDC dc, win::HRGN region);
void devSetBrushOrgEx(int32_t handle, win::HDC dc, int x, int y);
win::BOOL devMoveToEx(int32_t handle, win::HDC dc, int x, int y);
win::BOOL devLineTo(int32_t handle, win::HDC dc, int x, int y);
win::BOOL devRectangle(int32_t handle, win::HDC dc, int left, int top, int right, int bottom);
// Coordinates in hundredths and thousandths of a dot.
win::BOOL devRectangle100(int32_t handle, win::HDC dc, int left, int top, int right, int bottom);
win::BOOL devRectangle1000(int32_t handle, win::HDC dc, int left, int top, int right, int bottom);
win::BOOL devEllipse(int32_t handle, win::HDC dc, int left, int top, int right, int bottom);
win::BOOL devArc(int32_t handle, win::HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                 int ye);
win::BOOL devArcTo(int32_t handle, win::HDC dc, int left, int top, int right, int bottom, int xs, int ys,
                   int xe, int ye);
win::BOOL devPie(int32_t handle, win::HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe,
                 int ye);
win::BOOL devChord(int32_t handle, win::HDC dc, int left, int top, int right, int bottom, int xs, int ys,
                   int xe, int ye);
win::BOOL devPolygon(int32_t handle, win::HDC dc, const win::POINT *points, int count);
win::BOOL devPolyline(int32_t handle, win::HDC dc, const win::POINT *points, int count);
win::BOOL devPolyBezier(int32_t handle, win::HDC dc, const win::POINT *points, win::DWORD count);
win::BOOL devPolyBezierTo(int32_t handle, win::HDC dc, const win::POINT *points, win::DWORD count);
// Text reaches the PDF writer through the text layer, not from here.
win::BOOL devTextOutA(int32_t handle, win::HDC dc, int x, int y, const char *text, int length);
win::BOOL devTextOutW(int32_t handle, win::HDC dc, int x, int y, const char16_t *text, int length);
void devPlgBlt(int32_t handle, win::HDC dc, const win::POINT *points, win::HDC source, int sx, int sy,
               int width, int height, win::HBITMAP mask, int mx, int my);
win::BOOL devBeginPath(int32_t handle, win::HDC dc);
win::BOOL devEndPath(int32_t handle, win::HDC dc);
win::BOOL devStrokeAndFillPath(int32_t handle, win::HDC dc);
// Metafiles draw no PDF content; on printers they also go to the page bitmap.
win::BOOL devPlayEnhMetaFile(int32_t handle, win::HDC dc, win::HENHMETAFILE emf, const win::RECT *rect);
int devStretchDIBits(int32_t handle, win::HDC dc, int x, int y, int width, int height, int sx, int sy,
                     int sourceWidth, int sourceHeight, const void *bits, const win::BITMAPINFO *info,
                     win::UINT usage, win::DWORD rop);

// ---- selecting objects ----
void devReplaceObject(int32_t handle, win::HDC dc, win::HGDIOBJ object);
void devSelectBoth(int32_t handle, win::HDC dc, win::HGDIOBJ object);
win::HGDIOBJ devSelectObject(int32_t handle, win::HDC dc, win::HGDIOBJ object);
void devSelectPair(int32_t handle, win::HDC dc, win::HGDIOBJ object, win::HGDIOBJ *primaryOld,
                   win::HGDIOBJ *secondaryOld);
void devRestorePair(int32_t handle, win::HDC dc, win::HGDIOBJ primaryOld, win::HGDIOBJ secondaryOld);
void devRestorePairDelete(int32_t handle, win::HDC dc, win::HGDIOBJ primaryOld, win::HGDIOBJ secondaryOld);

// ---- blits ----
// BitBlt from the job's drawing surface; the seventh argument is not used.
win::BOOL blitFromDrawDc(int32_t handle, win::HDC dest, int x, int y, int width, int height,
                         win::HDC sourceIgnored, int sx, int sy, win::DWORD rop);

// ---- accessors ----
win::HDC currentDrawDc(int32_t handle);
win::HDC currentSecondDc(int32_t handle);
int32_t effectDpi(int32_t handle);
int32_t effectZoom(int32_t handle);
int32_t hundredthTwipsPerDot(int32_t handle);
int32_t needsRasterFill(int32_t handle, int32_t fillCode);
int32_t usesUtf8Strings(int32_t handle, const void *text);
// The size in dots of the job's page surface that `dc` is: the page bitmap,
// or the memory bitmap a page image or kbCreateBitmap draws on; false for
// any other device context.
bool drawSurfaceSize(int32_t handle, win::HDC dc, int32_t *width, int32_t *height);

// ---- raster items ----
// Item kinds 14-20 (version-2 items), 12 an image with a transparency mask,
// 13 a chart; effects: the item's 56-byte appearance block or null.
constexpr int32_t RASTER_ITEM_MASKED_IMAGE = 12;
constexpr int32_t RASTER_ITEM_CHART = 13;
// Printer pages copy a raster item's box from the page bitmap to the
// printer: boxes of items drawn one after the other are merged while that
// costs no more and copied before anything else reaches the printer; the
// copies are charged to the effect budget, and once the printer holds a
// page bitmap's pixels of them the rest is copied in one as the page ends.
void beginRasterItem(int32_t handle, int32_t itemKind, int32_t fillCode, int32_t closedFlag,
                     const uint8_t *effects);
// An item drawn on the printer and the page bitmap alike (no raster item):
// the waiting copies go to the printer first.
void beginPlainItem(int32_t handle);
void growRasterBox(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin);
void endRasterItem(int32_t handle);
void captureRasterBoxToPdf(int32_t handle);
// PDF jobs: what was just drawn on the page bitmap in the box (x, y, width,
// height, grown by `margin` on every side) goes to the PDF page as a
// picture, for what the writer cannot draw itself; the raster box is empty
// again after it. Other kinds draw nothing.
void capturePdfPicture(int32_t handle, int32_t x, int32_t y, int32_t width, int32_t height, int32_t margin);

// ---- work surfaces for effects ----
win::HDC createMaskDc(int32_t handle, int32_t width, int32_t height, win::HBITMAP *bitmap,
                      win::HGDIOBJ *initialObject);
win::HDC createWorkDc(int32_t handle, int32_t width, int32_t height, win::HBITMAP *bitmap,
                      win::HGDIOBJ *initialObject);
void fillDcWhite(win::HDC dc, int32_t width, int32_t height);
// Bytes of a packed 24-bit DIB with its 40-byte header; -1 when negative or
// beyond 32 bits.
int32_t dibSize24(int32_t width, int32_t height);
