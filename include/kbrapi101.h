/* kbrapi101: report and forms printing engine, public interface.
 *
 * Every function returns a signed 32-bit result: 0 success, a negative error
 * code, or a positive handle / size where the function says so. Texts are
 * NUL-terminated byte strings in code page 932 (or UTF-8 when the job's string
 * mode is 2); functions ending in W take UTF-16 (uint16_t units).
 */
#ifndef KBRAPI101_H
#define KBRAPI101_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KB_BUILDING_ENGINE)
#define KB_API __attribute__((visibility("default")))
#else
#define KB_API
#endif

/* Window and device-context handles of the engine's platform layer; 0 is none. */
typedef uintptr_t KBHWND;
typedef uintptr_t KBHDC;

/* Output kinds for kbCreate / kbOpen. */
enum {
    KB_KIND_WINDOW = 1,
    KB_KIND_PRINTER = 2,
    KB_KIND_BMP = 3,
    KB_KIND_COLLECTION = 4,
    KB_KIND_RECORDING_KEPT = 5,
    KB_KIND_RECORDING = 7,
    KB_KIND_PDF = 9,
    KB_KIND_JPEG = 10,
    KB_KIND_TIFF = 11,
    KB_KIND_PNG = 12,
    KB_KIND_PRINTER_CAPTURE = 13
};

/* ---- jobs ---------------------------------------------------------------- */
KB_API int32_t kbOpen(int32_t kind, KBHWND window, KBHDC dc, KBHDC windowDc);
KB_API int32_t kbCreate(int32_t kind, KBHWND window, KBHDC printerDc, KBHDC windowDc,
                        int32_t pageWidth, int32_t pageHeight, const char *outputName);
KB_API int32_t kbCreateBitmap(int32_t handle, int32_t width, int32_t height);
KB_API int32_t kbClose(int32_t handle);
KB_API int32_t kbGetOpenError(void);

/* ---- documents and pages ------------------------------------------------- */
KB_API int32_t kbStartDoc(int32_t handle, const char *documentName, const char *outputName);
KB_API int32_t kbEndPage(int32_t handle);
KB_API int32_t kbEndDoc(int32_t handle);
KB_API int32_t kbAbortDoc(int32_t handle);

/* ---- forms ---------------------------------------------------------------- */
KB_API int32_t kbSetForm(int32_t handle, const char *fileName, int32_t sectionNumber,
                         const char *sectionName, int32_t zoom, int32_t offsetX, int32_t offsetY);
KB_API int32_t kbSetSection(int32_t handle, const char *sectionName);
KB_API int32_t kbDrawSection(int32_t handle, int32_t mode);
KB_API int32_t kbDrawForm(int32_t handle, int32_t mode);

/* ---- settings by key ------------------------------------------------------ */
KB_API int32_t kbSetLong(int32_t handle, int32_t key, int32_t value);
KB_API int32_t kbGetLong(int32_t handle, int32_t key);
KB_API int32_t kbSetString(int32_t handle, int32_t key, const char *text);
KB_API int32_t kbSetStringW(int32_t handle, int32_t key, const uint16_t *text); /* UTF-16 */

/* ---- textures -------------------------------------------------------------- */
/* Packs a picture file and appends it to outputPath as C source text. */
KB_API int32_t makeBitmap(int32_t n, const char *inputPath, const char *outputPath);

/* ---- field values --------------------------------------------------------- */
KB_API int32_t kbSetFieldText(int32_t handle, const char *name, const char *value);
KB_API int32_t kbSetFieldTextW(int32_t handle, const uint16_t *name, const uint16_t *value);

/* ---- settings by key ------------------------------------------------------ */
KB_API int32_t kbSetLong(int32_t handle, int32_t key, int32_t value);
KB_API int32_t kbGetLong(int32_t handle, int32_t key);
KB_API int32_t kbSetString(int32_t handle, int32_t key, const char *text);
KB_API int32_t kbSetStringW(int32_t handle, int32_t key, const uint16_t *text); /* UTF-16 */

/* ---- textures -------------------------------------------------------------- */
/* Packs a picture file and appends it to outputPath as C source text. */
KB_API int32_t makeBitmap(int32_t n, const char *inputPath, const char *outputPath);

/* ---- spooler jobs and raw printing (texts in code page 932) --------------- */
KB_API int32_t kbSetJobStatus(const char *printer, int32_t jobId, int32_t command);
KB_API int32_t kbGetJobStatus(const char *printer, int32_t jobId);
KB_API int32_t kbGetJobInfo(const char *printer, int32_t jobId, int32_t size, char *buffer);
KB_API int32_t kbGetAllJobInfo(const char *printer, int32_t size, char *buffer);
KB_API int32_t kbPrintFile(const char *fileName, const char *printer);

/* ---- free text (face and text in code page 932, or UTF-8 in string mode 2;
   kbExtDrawText's text always in code page 932; kbDrawTextW in UTF-16) ---- */
KB_API int32_t kbSetFont(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                         int32_t width, int32_t angle);
KB_API int32_t kbExtDrawText(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t align,
                             int32_t maxPercent, int32_t minPercent, const char *text);
KB_API int32_t kbDrawText(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t charPitch,
                          int32_t linePitch, int32_t align, int32_t direction, int32_t lineMode,
                          int32_t kinsoku, int32_t wordWrap, const char *text);
KB_API int32_t kbDrawTextW(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t charPitch,
                           int32_t linePitch, int32_t align, int32_t direction, int32_t lineMode,
                           int32_t kinsoku, int32_t wordWrap, const uint16_t *text);

/* ---- charts --------------------------------------------------------------- */
/* Chart kinds (kbDrawGraph's type). */
enum {
    KB_CHART_HORIZONTAL_BARS = 1,    /* value scale across, categories bottom to top */
    KB_CHART_VERTICAL_BARS = 2,      /* value scale up, categories left to right */
    KB_CHART_PIE = 3,                /* one slice per series (its first value) */
    KB_CHART_RADAR = 4,              /* one spoke per item, one polygon per series */
    KB_CHART_AREA = 5,               /* stacked areas: each series on top of the ones before */
    KB_CHART_SCATTER = 6,            /* x,y points on two scales */
    KB_CHART_LINE = 7,
    KB_CHART_HORIZONTAL_BARS_3D = 8,
    KB_CHART_VERTICAL_BARS_3D = 9,
    KB_CHART_PIE_3D = 10
};
/* Brush patterns of a series (series field 5). */
enum {
    KB_CHART_PATTERN_HOLLOW = 0,
    KB_CHART_PATTERN_SOLID = 1,      /* in the series colour */
    KB_CHART_PATTERN_DARK_GREY = 2,
    KB_CHART_PATTERN_GREY = 3,
    KB_CHART_PATTERN_LIGHT_GREY = 4,
    KB_CHART_PATTERN_WHITE = 5,
    KB_CHART_PATTERN_BDIAGONAL = 6,  /* hatches in the series colour over its background colour */
    KB_CHART_PATTERN_FDIAGONAL = 7,
    KB_CHART_PATTERN_HORIZONTAL = 8,
    KB_CHART_PATTERN_VERTICAL = 9,
    KB_CHART_PATTERN_CROSS = 10,
    KB_CHART_PATTERN_DIAGCROSS = 11,
    KB_CHART_PATTERN_BLACK = 12
};
/* Pen styles of a series' lines and outlines (series field 6). */
enum {
    KB_CHART_PEN_SOLID = 0,
    KB_CHART_PEN_DASH = 1,
    KB_CHART_PEN_DOT = 2,
    KB_CHART_PEN_DASHDOT = 3,
    KB_CHART_PEN_DASHDOTDOT = 4
};
/* Point markers (series field 7 of line and radar charts; the scatter marker). */
enum {
    KB_CHART_MARKER_NONE = 0,
    KB_CHART_MARKER_SQUARE = 1,
    KB_CHART_MARKER_CIRCLE = 2,
    KB_CHART_MARKER_TRIANGLE_UP = 3,
    KB_CHART_MARKER_TRIANGLE_DOWN = 4,
    KB_CHART_MARKER_DIAMOND = 5
};
/* kbDrawGraph's own results besides 0, -2, -3, -4 and the page start's. */
enum {
    KB_CHART_FAILED = -67,           /* the description is invalid or the chart could not be drawn */
    KB_CHART_RECORD_FAILED = -111,   /* recording jobs: the call was not recorded */
    KB_CHART_PDF_FONT_WARNING = -124 /* drawn, but a face was not registered with the PDF writer */
};

/* Draws one chart into the box x, y, width, height (hundredths of a
 * millimetre on the page) on the current page, opening it when needed.
 *
 * The five texts are fields separated by ',' or TAB, numbered from 1 (a
 * separator byte inside a double-byte character does not count). A number
 * field holds blanks, an optional sign, decimal digits and blanks; an empty
 * or absent field is missing. Colours are 0x00BBGGRR; a missing or negative
 * colour, and every colour of a monochrome job (long setting 6 = 0), is
 * black (white for a series background). Names and captions keep 30 bytes
 * (31 when a double-byte character starts at byte 30), faces 31.
 *
 *  values  all series' values of the first item, then of the second, ...:
 *          field 1 + item * seriesCount + series. Without items: one value
 *          per series. Scatter: x,y pairs (an odd last field is ignored).
 *  fonts   face,size (points) three times: value font (scale numbers, pie
 *          percentages), series font (legend, series names as categories),
 *          item font (item names, scatter x scale). Scatter: value font and
 *          item font only. A missing face: that text is not drawn.
 *  options 1-3 scale minimum, maximum, step; 4 colour of the scale numbers,
 *          caption and percentages; 5 scale caption; 6 legend (1 draws it);
 *          7-28, when field 7 is present, the fills of the 3D bar walls: 11
 *          numbers for the back walls then 11 for the wall the bars stand on
 *          (fill code (negative: stock grey), foreground and background
 *          colour, texture hue, lightness, saturation shift -50..50, gradient
 *          one-colour switch, brightness 0-100, first and second colour,
 *          shape).
 *  series  7 fields a series: name, colour, background colour (behind
 *          hatches and markers), label colour, pattern (KB_CHART_PATTERN_*),
 *          pen style (KB_CHART_PEN_*), marker (KB_CHART_MARKER_*). Scatter:
 *          x scale minimum, maximum, step, colour, caption.
 *  items   2 fields an item (category): name, colour. May be null except for
 *          radar charts (at least 2 items, at most 360). For area and line
 *          charts one item counts as none. Scatter: marker kind (0: square),
 *          colour, divisor (the points are in 1/divisor of the scale units;
 *          0: 1).
 *
 * Axis charts need maximum > minimum and step > 0 and a box with room for
 * every step and category (each at least one dot); pies need values that do
 * not sum to 0 (a single series is a full disc). Texts are in the job's
 * string mode (code page 932, or UTF-8 in string mode 2).
 *
 * Results: 0 drawn, also for an empty values text (nothing drawn, no page
 * opened); -3 bad handle; -2 type outside 1-10, width or height <= 0, values
 * null, options or series null or empty, a radar chart without items; -4 out
 * of memory (or more than 4194304 values); KB_CHART_FAILED (-67) a field that
 * is not a number, a scale without a full step, a box without room, too few
 * series or items, a pen, brush or font that could not be made (nothing of a
 * refused description is drawn); KB_CHART_PDF_FONT_WARNING (-124) on PDF
 * jobs, the chart was drawn with a face the writer refused (the job keeps
 * the first such face's name); any error of the page start. Recording jobs record the call
 * instead (each text at most 65535 bytes, else -2) and return 0 or
 * KB_CHART_RECORD_FAILED. On printers the chart is drawn on the page
 * bitmap and copied to the printer as a picture; on PDF pages it is drawn
 * as vector shapes and text. */
KB_API int32_t kbDrawGraph(int32_t handle, int32_t type, int32_t x, int32_t y, int32_t width, int32_t height,
                           const char *values, const char *fonts, const char *options, const char *series,
                           const char *items);

/* ---- finished output and images ------------------------------------------ */
/* Copies the finished document (size from kbGetLong key 22) into buffer. */
KB_API int32_t kbGetDocument(int32_t handle, uint8_t *buffer);
/* Draws an image file (BMP, JPEG, PNG, TIFF, EMF) into a box in device dots. */
KB_API int32_t drawDib(int32_t handle, KBHWND window, KBHDC dc, int32_t zoom, int32_t dpi,
                       const char *path, int32_t imageDpi, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint32_t rop, int32_t fit);
/* Writes a fixed 400 x 320 test picture as a PNG file: 1 written, 0 failed. */
KB_API int32_t SaveBitmapAsPngFile(const char *path);

#ifdef __cplusplus
}
#endif

#endif /* KBRAPI101_H */
