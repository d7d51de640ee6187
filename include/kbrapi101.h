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
   names) are embedded unless the loaded form gives font sizes as cell
   heights. A face that is to be embedded (every face after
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
