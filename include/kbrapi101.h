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
KB_API int32_t kbCreate(int32_t kind, KBHWND window, KBHDC printerDc, KBHDC windowDc, int32_t pageWidth,
                        int32_t pageHeight, const char *outputName);
KB_API int32_t kbCreateBitmap(int32_t handle, int32_t width, int32_t height);
KB_API int32_t kbClose(int32_t handle);
KB_API int32_t kbGetOpenError(void);

/* ---- documents and pages ------------------------------------------------- */
KB_API int32_t kbStartDoc(int32_t handle, const char *documentName, const char *outputName);
KB_API int32_t kbEndPage(int32_t handle);
KB_API int32_t kbEndDoc(int32_t handle);
KB_API int32_t kbAbortDoc(int32_t handle);

/* ---- forms ---------------------------------------------------------------- */
KB_API int32_t kbSetForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                         int32_t zoom, int32_t offsetX, int32_t offsetY);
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

/* ---- PDF security and embedded faces (PDF jobs; other kinds accept the keys
   and ignore them) ----------------------------------------------------------
   Set before kbStartDoc; between kbStartDoc and kbEndDoc each of these keys
   returns -31 and changes nothing.

   kbSetString KB_STRING_PDF_OWNER_PASSWORD, KB_STRING_PDF_USER_PASSWORD: at
   most 20 bytes (longer: -2); an empty text clears the password. With either
   password set the document is encrypted with the standard security handler
   (RC4; the user password opens it, the owner password lifts the
   restrictions; with no owner password the user password does both, with no
   user password the document opens without one under the restrictions).
   kbSetLong KB_LONG_PDF_SECURITY_REVISION: KB_PDF_REVISION_40 (40-bit keys)
   or KB_PDF_REVISION_128 (128-bit keys, the default); anything else -2.
   kbSetLong KB_LONG_PDF_ALLOW_PRINT, _MODIFY, _COPY, _ANNOTATIONS: 1 allows
   (the default), 0 forbids; anything else -2. With 128-bit keys printing also
   governs full-quality printing, modifying also assembly and annotations also
   form filling.
   kbSetString KB_STRING_PDF_EMBED_FACE: a face name (at most 256 bytes) whose
   characters are embedded as TrueType subsets, or KB_PDF_EMBED_EVERY_FACE for
   every face the document uses. -124 when the face cannot be embedded (no
   TrueType outlines, or a table the subsets need is missing or damaged): its
   text is then written with the non-embedded font. Vertical faces ("@"
   names) are always embedded, with the vertical forms of their glyphs.
   A face that is to be embedded (every face after
   KB_PDF_EMBED_EVERY_FACE, a vertical face) but cannot be makes kbSetFont
   return -124, and its text is written with the non-embedded font. */
enum {
    KB_STRING_PDF_OWNER_PASSWORD = 20,
    KB_STRING_PDF_USER_PASSWORD = 21,
    KB_STRING_PDF_EMBED_FACE = 29,
    KB_LONG_PDF_SECURITY_REVISION = 41,
    KB_LONG_PDF_ALLOW_PRINT = 42,
    KB_LONG_PDF_ALLOW_MODIFY = 43,
    KB_LONG_PDF_ALLOW_COPY = 44,
    KB_LONG_PDF_ALLOW_ANNOTATIONS = 45,
    KB_PDF_REVISION_40 = 2,
    KB_PDF_REVISION_128 = 3
};
#define KB_PDF_EMBED_EVERY_FACE "*"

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

/* ---- barcodes ----------------------------------------------------------- */
/* Symbologies (the type argument). */
enum {
    KB_BARCODE_EAN13 = 1,      /* JAN/EAN-13: 12 digits (check digit added) or 13 */
    KB_BARCODE_EAN8 = 2,       /* JAN/EAN-8: 7 digits (check digit added) or 8 */
    KB_BARCODE_CODE39 = 3,     /* up to 50 of 0-9 A-Z - . space $ / + % */
    KB_BARCODE_NW7 = 4,        /* NW-7 (Codabar): up to 50 of 0-9 - $ : / . + A-D,
                                    start and stop characters included */
    KB_BARCODE_ITF = 5,        /* interleaved 2 of 5: up to 50 digits (an odd count
                                    gets a check digit) */
    KB_BARCODE_CODE128 = 7,    /* Code 128 from symbol values (see below) */
    KB_BARCODE_CUSTOMER = 8,   /* Japanese postal customer barcode */
    KB_BARCODE_UPC = 9,        /* UPC-A: 11 or 12 digits; UPC-E: 7 or 8 digits,
                                    number system 0 or 1 */
    KB_BARCODE_QR = 10,        /* QR Code, always upright */
    KB_BARCODE_QR_TURNED = 11, /* QR Code turned by the direction */
    KB_BARCODE_MICRO_QR = 12,
    KB_BARCODE_PDF417 = 13,
    KB_BARCODE_MICRO_PDF417 = 14,
    KB_BARCODE_CODE128_FINE = 27 /* Code 128 placed to the thousandth of a dot */
};
/* Directions: quarter turns, clockwise for the linear symbols (0 reads left
   to right, 1 top to bottom, 2 right to left, 3 bottom to top),
   counter-clockwise for the two-dimensional ones. */
enum { KB_BARCODE_TURN_0 = 0, KB_BARCODE_TURN_90 = 1, KB_BARCODE_TURN_180 = 2, KB_BARCODE_TURN_270 = 3 };
/* checkFlag: the optional check character of Code 39 and NW-7 and the check
   value of Code 128 (EAN, UPC and ITF always carry theirs). */
enum { KB_BARCODE_NO_CHECK = 0, KB_BARCODE_ADD_CHECK = 1 };
/* Results of the barcode functions (identical redefinitions are harmless). */
#define KB_OK 0
#define KB_ERR_BAD_ARGUMENT (-2)
#define KB_ERR_BAD_HANDLE (-3)
#define KB_ERR_OUT_OF_MEMORY (-4)
#define KB_ERR_START_PAGE (-23)
#define KB_ERR_NO_DOCUMENT (-32)
#define KB_ERR_PEN (-50)
#define KB_ERR_BRUSH (-51)
#define KB_ERR_BARCODE_CHAR (-65)
#define KB_ERR_BARCODE_LENGTH (-66)
#define KB_ERR_RECORDING (-111)
/* Room kbDrawBarcode's text buffer must have: the readable text is handed
   back only when it fits in this many bytes, terminator included. */
#define KB_BARCODE_TEXT_LIMIT 100

/* Draws a barcode on the job's current page (a page is opened if none is),
   black on the page, its top-left corner at (x, y), and hands back its
   human-readable text; nothing readable is printed and no quiet zone is
   drawn, so leave white room around the symbol.

   x, y: hundredths of a millimetre from the form's origin (the job's label,
   page-origin and section offsets apply as for form items), 0 or more.
   height: bar length of the linear symbols in hundredths of a millimetre,
   above 0 (the customer barcode and QR Code / Micro QR take any value).
   paramText: null or "" for the default widths (a module or narrow element
   of 0.44 mm), else comma-separated numbers:
     linear types: "b1,b2,b3,b4,s1,s2,s3,s4", hundredths of a millimetre
       (micrometres for KB_BARCODE_CODE128_FINE). EAN, UPC and Code 128: the
       widths of bars and spaces of 1, 2, 3 and 4 modules. Code 39, NW-7 and
       ITF: b1 narrow bar, b2 wide bar, s1 narrow space, s2 wide space. A
       negative b1 selects the defaults.
     QR Code: "level,version,mask" (0-3, 0-40, 0-8); Micro QR (0-2, 0-4,
     0-3 or 8); PDF417 "level,columns,rows,ratio" (0-9, 0-30, 0 or 3-90,
     10-1000); MicroPDF417 "version,ratio" (0-34, 10-1000).
   gap: the space between Code 39 and NW-7 characters in hundredths of a
   millimetre, 0 or more; 0 (or a gap under one dot) selects 3 or 4 narrow
   widths.
   type: a KB_BARCODE_* symbology; checkFlag: KB_BARCODE_NO_CHECK or
   KB_BARCODE_ADD_CHECK (only these two for Code 39, NW-7 and Code 128);
   direction: KB_BARCODE_TURN_0 to KB_BARCODE_TURN_270 (ignored by
   KB_BARCODE_QR). The symbol lies in the box of its width along the reading
   direction and its height across it, from (x, y).
   data: the text to encode (code page 932, or UTF-8 in string mode 2). For
   Code 128 it is the list of symbol values 0 to 105, start code (103, 104
   or 105) first, separated by commas, at most 200 values; the check value
   (with KB_BARCODE_ADD_CHECK) and the stop code are added.
   text: receives the readable text: the digits with their check digit (EAN,
   UPC, ITF), "*" data [check] "*" (Code 39), the data with the check
   character before the stop character (NW-7; one character is followed by
   it), the check value in decimal or "" (Code 128), "" for the
   two-dimensional types. Needed for the linear types and the customer
   barcode; it must hold KB_BARCODE_TEXT_LIMIT bytes, or the length of the
   text plus one.
   On PDF output the bars are placed to the hundredth of a PDF unit unless a
   loaded form asks for whole dots (forms of versions before 701 always do);
   KB_BARCODE_CODE128_FINE is placed to the thousandth of a dot everywhere.
   On recording jobs the call is checked, measured and recorded, not drawn,
   and text is not written.

   Results: KB_OK (also for empty data, which draws nothing);
   KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT for an argument outside the above,
   a null data or text, a two-dimensional parameter out of range, a symbol
   whose position or size does not fit the device's 32-bit coordinates, or a
   type this build does not draw (6, 8 and 10-14); KB_ERR_BARCODE_CHAR for a
   character (or Code 128 value) the symbology does not take, and a UPC-E
   number system other than 0 or 1; KB_ERR_BARCODE_LENGTH for data of a
   wrong length or too many values, and for a readable text that does not
   fit in KB_BARCODE_TEXT_LIMIT bytes (then nothing is drawn and text is
   untouched); KB_ERR_PEN, KB_ERR_BRUSH; the page start's codes
   (KB_ERR_NO_DOCUMENT before kbStartDoc, KB_ERR_START_PAGE ...);
   KB_ERR_RECORDING when a recording cannot take the call. Nothing is drawn
   when the result is not KB_OK. */
KB_API int32_t kbDrawBarcode(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                             int32_t gap, int32_t type, int32_t checkFlag, int32_t direction, const char *data,
                             char *text);
/* As kbDrawBarcode, with textSize the size of text in bytes. The symbol is
   measured first: when the readable text (with its terminator, in UTF-8 in
   string mode 2) needs more than textSize bytes the result is that size and
   nothing is drawn, recorded or written (a negative textSize is too small).
   An empty readable text leaves text untouched. Otherwise the text is
   written and the symbol drawn (or recorded); a failure of that drawing or
   recording is the result, with the text already written. */
KB_API int32_t kbDrawBarcodeEx(int32_t handle, int32_t x, int32_t y, int32_t height, const char *paramText,
                               int32_t gap, int32_t type, int32_t checkFlag, int32_t direction,
                               const char *data, int32_t textSize, char *text);

/* ---- charts --------------------------------------------------------------- */
/* Chart kinds (kbDrawGraph's type). */
enum {
    KB_CHART_HORIZONTAL_BARS = 1, /* value scale across, categories bottom to top */
    KB_CHART_VERTICAL_BARS = 2,   /* value scale up, categories left to right */
    KB_CHART_PIE = 3,             /* one slice per series (its first value) */
    KB_CHART_RADAR = 4,           /* one spoke per item, one polygon per series */
    KB_CHART_AREA = 5,            /* stacked areas: each series on top of the ones before */
    KB_CHART_SCATTER = 6,         /* x,y points on two scales */
    KB_CHART_LINE = 7,
    KB_CHART_HORIZONTAL_BARS_3D = 8,
    KB_CHART_VERTICAL_BARS_3D = 9,
    KB_CHART_PIE_3D = 10
};
/* Brush patterns of a series (series field 5). */
enum {
    KB_CHART_PATTERN_HOLLOW = 0,
    KB_CHART_PATTERN_SOLID = 1, /* in the series colour */
    KB_CHART_PATTERN_DARK_GREY = 2,
    KB_CHART_PATTERN_GREY = 3,
    KB_CHART_PATTERN_LIGHT_GREY = 4,
    KB_CHART_PATTERN_WHITE = 5,
    KB_CHART_PATTERN_BDIAGONAL = 6, /* hatches in the series colour over its background colour */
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
KB_API int32_t drawDib(int32_t handle, KBHWND window, KBHDC dc, int32_t zoom, int32_t dpi, const char *path,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop, int32_t fit);
/* Writes a fixed 400 x 320 test picture as a PNG file: 1 written, 0 failed. */
KB_API int32_t SaveBitmapAsPngFile(const char *path);

/* ---- reading a loaded form back -------------------------------------------
 *
 * These functions read the section that kbSetForm loaded; none draws, none is
 * recorded on recording jobs, and each gives KB_GETTER_BAD_HANDLE (-3) for a
 * handle that is not an open job. Nothing is written into a buffer when a
 * function fails.
 *
 * A field is a named item of the section: a data field (DATA or DATA2 item),
 * a grid (GRID item), or a barcode, image or chart item (BIG item). Names are
 * 1 to 30 bytes, compared byte for byte in code page 932 (case-sensitive); in
 * string mode 2 name arguments are UTF-8 and are converted first.
 *
 * The buffer rule of the functions that take a size: the whole text with its
 * terminating zero is copied and the result is 0; when `size` is not larger
 * than the text's length nothing is copied and the result is the size needed
 * (length + 1); the result is KB_GETTER_NO_BUFFER (-4) when no buffer is
 * given. In string mode 2 texts come back in UTF-8, and sizes count the UTF-8
 * bytes.
 */
#define KB_GETTER_BAD_ARGUMENT (-2)
#define KB_GETTER_BAD_HANDLE (-3)
#define KB_GETTER_NO_BUFFER (-4)
#define KB_GETTER_NO_DEFAULT_PRINTER (-10)
#define KB_GETTER_FIELD_NOT_FOUND (-70)

/* Room the functions without a size argument write into, terminating zero
 * included. */
#define KB_FIELD_POINT_SIZE 48   /* kbGetFieldPoint: four numbers and three commas */
#define KB_GRID_COL_NAME_SIZE 31 /* kbGetGridColName: a name of at most 30 bytes */
#define KB_STRING_SIZE 301       /* kbGetString: a text of at most 300 bytes */

/* kbGetFieldLength: the buffer size kbGetFieldName needs (0 when the section
 * has no field) and, in *count, the number of fields its list holds. -4 when
 * count is null.
 *
 * kbGetFieldName: writes the list of the section's fields into buffer, which
 * must hold the size kbGetFieldLength gives (and at least 1 byte): for each
 * calculation order from the smallest to the largest (orders below 1 or
 * above 3000 count as 0 and are set to 0 in the loaded form), the data
 * fields, grids and barcode, image and chart fields of that order, each as
 * one entry ended by a TAB:
 *   "1" name               a data field
 *   "2(c,r)" name          a grid of c columns and r rows (grids with no
 *                          columns or rows are not listed)
 *   "3" name               a barcode field
 *   "4" name               an image field
 *   "5(m,n)" name          a chart field of m items and n series
 * Names are cut to 30 bytes. Only barcode, image and chart items whose
 * content the caller sets are listed. The list is in code page 932 in every
 * string mode; without fields it is the empty text. 0, or -4 for a null
 * buffer. */
KB_API int32_t kbGetFieldLength(int32_t handle, int32_t *count);
KB_API int32_t kbGetFieldName(int32_t handle, char *buffer);

/* kbGetFormString kinds. */
#define KB_FORM_STRING_SECTION_TEXT 5 /* the text stored with the section */
#define KB_FORM_STRING_FIELD_LIST 6   /* one line per field, see below */

/* kbGetFormString: a text of the section by the buffer rule; a null buffer
 * with size 0 asks for the size needed. Kind KB_FORM_STRING_FIELD_LIST gives
 * one line per field, ended by CR LF, its parts separated by TAB, the data
 * fields first, then the grids, the barcode, image and chart fields:
 *   "TEXT" name mask
 *   "GRID" name "COLUMN="c "ROW="r mask-of-column-1 ... mask-of-column-c
 *   "BARCODE" name type   (type "JAN13", "JAN8", "CODE39", "NW7", "ITF" or empty)
 *   "IMAGE" name ""
 *   "GRAPH" name chart    (the chart kind's Japanese name, or empty)
 * -2 for another kind, -4 for a null buffer with a size above 0. */
KB_API int32_t kbGetFormString(int32_t handle, int32_t kind, int32_t size, char *buffer);

/* kbGetFieldString properties: for data fields the mask, the formula and the
 * third field of the item text; for grids nothing, the row count and the
 * grid's further value; for barcode, image and chart items nothing, nothing
 * and their content text (barcode data, image file name, chart values). */
#define KB_FIELD_STRING_MASK 1
#define KB_FIELD_STRING_FORMULA 2 /* grids: the row count */
#define KB_FIELD_STRING_EXTRA 3

/* kbGetFieldString: property 1 to 3 of the field `name` by the buffer rule
 * (a null buffer with size 0 asks for the size needed); a kind without the
 * property gives the empty text. -2 for another property or a name not of 1
 * to 30 bytes, -4 for a null buffer with a size above 0, -70 when no field
 * has that name (fixed barcode, image and chart items are found too). */
KB_API int32_t kbGetFieldString(int32_t handle, const char *name, int32_t property, int32_t size, char *buffer);

/* kbGetFieldLong properties of grids. */
#define KB_FIELD_LONG_COLUMNS 11
#define KB_FIELD_LONG_ROWS 12

/* kbGetFieldLong: the column or row count of the grid `name`, as the form
 * stores it (0 when not a number). -2 for another property or a name not of 1
 * to 30 bytes, -70 when no grid has that name. */
KB_API int32_t kbGetFieldLong(int32_t handle, const char *name, int32_t property);

/* kbGetGridColName: the name of column `column` (from 1) of the grid `name`
 * into buffer, which must hold KB_GRID_COL_NAME_SIZE bytes; 0 (an empty text
 * for a column outside the grid or a field that is no grid). A name longer
 * than 30 bytes is not copied and its length is the result. The name
 * argument and the result are in code page 932 in every string mode. -2, -4
 * for a null buffer, -70. */
KB_API int32_t kbGetGridColName(int32_t handle, const char *name, int32_t column, char *buffer);

/* kbGetFieldPoint: the box of the field `name` (a data field, grid, or a
 * barcode, image or chart field whose content the caller sets) as
 * "left,top,right,bottom" in 0.01 mm relative to the section, without zoom or
 * offsets, into buffer, which must hold KB_FIELD_POINT_SIZE bytes; 0, -4 for
 * a null buffer, -70 when no such field has that name.
 * kbGetFieldPointEx: the same text by the buffer rule; -4, -70. */
KB_API int32_t kbGetFieldPoint(int32_t handle, const char *name, char *buffer);
KB_API int32_t kbGetFieldPointEx(int32_t handle, const char *name, int32_t size, char *buffer);

/* kbGetLabelInfo: the section's label-sheet numbers as stored in the form:
 * non-zero when the section is one label of a sheet, labels across, labels
 * down, label width and height, horizontal and vertical gap (lengths in
 * twips, 1/1440 inch). 0, -4 when any pointer is null. */
KB_API int32_t kbGetLabelInfo(int32_t handle, int32_t *labelSheet, int32_t *columns, int32_t *rows,
                              int32_t *width, int32_t *height, int32_t *gapX, int32_t *gapY);

/* kbGetString and kbGetStringEx kinds. */
#define KB_STRING_FORM1 1 /* the form's three header strings */
#define KB_STRING_FORM2 2
#define KB_STRING_FORM3 3
#define KB_STRING_PRINTER 4           /* the job's printer; empty for the default one */
#define KB_STRING_PDF_DOCUMENT 5      /* PDF jobs: the document so far, up to its first zero byte */
#define KB_STRING_DEFAULT_PRINTER 6   /* the system's default printer */
#define KB_STRING_PDF_FONT_WARNING 11 /* the face the PDF writer last refused to embed */

/* kbGetString: the text of `kind` into buffer, which must hold
 * KB_STRING_SIZE bytes; the result is the text's length. A text of more than
 * 300 bytes (in string mode 2, of its UTF-8 form) is not written and the
 * result is -4: use kbGetStringEx. -2 for another kind, -4 for a null
 * buffer, -10 when there is no default printer (kind 6). Handing out the PDF
 * document (kind 5) counts as the caller fetching it, as kbGetDocument does.
 * kbGetStringEx: the same texts by the buffer rule (-4 for a null buffer
 * whatever the size); -2, -10. */
KB_API int32_t kbGetString(int32_t handle, int32_t kind, char *buffer);
KB_API int32_t kbGetStringEx(int32_t handle, int32_t kind, int32_t size, char *buffer);

#ifdef __cplusplus
}
#endif

#endif /* KBRAPI101_H */
