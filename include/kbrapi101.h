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

/* ---- finished output and images ------------------------------------------ */
/* Copies the finished document (size from kbGetLong key 22) into buffer. */
KB_API int32_t kbGetDocument(int32_t handle, uint8_t *buffer);
/* Draws an image file (BMP, JPEG, PNG, TIFF, EMF) into a box in device dots. */
KB_API int32_t drawDib(int32_t handle, KBHWND window, KBHDC dc, int32_t zoom, int32_t dpi,
                       const char *path, int32_t imageDpi, int32_t x, int32_t y, int32_t w,
                       int32_t h, uint32_t rop, int32_t fit);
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
#define KB_FIELD_POINT_SIZE 48    /* kbGetFieldPoint: four numbers and three commas */
#define KB_GRID_COL_NAME_SIZE 31  /* kbGetGridColName: a name of at most 30 bytes */
#define KB_STRING_SIZE 301        /* kbGetString: a text of at most 300 bytes */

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
#define KB_FORM_STRING_SECTION_TEXT 5  /* the text stored with the section */
#define KB_FORM_STRING_FIELD_LIST 6    /* one line per field, see below */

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
#define KB_FIELD_STRING_FORMULA 2  /* grids: the row count */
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
KB_API int32_t kbGetLabelInfo(int32_t handle, int32_t *labelSheet, int32_t *columns, int32_t *rows, int32_t *width,
                              int32_t *height, int32_t *gapX, int32_t *gapY);

/* kbGetString and kbGetStringEx kinds. */
#define KB_STRING_FORM1 1               /* the form's three header strings */
#define KB_STRING_FORM2 2
#define KB_STRING_FORM3 3
#define KB_STRING_PRINTER 4             /* the job's printer; empty for the default one */
#define KB_STRING_PDF_DOCUMENT 5        /* PDF jobs: the document so far, up to its first zero byte */
#define KB_STRING_DEFAULT_PRINTER 6     /* the system's default printer */
#define KB_STRING_PDF_FONT_WARNING 11   /* the face the PDF writer last refused to embed */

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
