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

/* ---- printers, printer settings and the print dialogs ---------------------
 *
 * Printers are the print server's queues (CUPS) and the built-in virtual
 * printer "Microsoft XPS Document Writer", which writes each document as PDF
 * to the output file its job names. The exports without a job handle take
 * and give their texts in code page 932 (the string mode of a job does not
 * apply to them). Text results follow one rule: when the text is shorter
 * than `size` it is copied with its terminator and the result is 0;
 * otherwise the result is the size it needs (length + 1) and the buffer is
 * not written; a text that would fit with no buffer given is
 * KB_ERR_OUT_OF_MEMORY.
 *
 * Reading a printer needs only the right to use it. Changing one
 * (kbSetPrinterString, kbSetPrinterLong, kbSetDevMode with a mode other than
 * KB_DEVMODE_JOB_ONLY) needs the print server's permission to administer
 * the queue; a refusal is KB_ERR_PRINTER_REFUSED and nothing changes.
 */

#define KB_ERR_BAD_ARGUMENT (-2)
#define KB_ERR_BAD_HANDLE (-3)
#define KB_ERR_OUT_OF_MEMORY (-4)            /* also: no buffer where one is needed */
#define KB_ERR_PRINTER_NOT_LISTED (-10)      /* not a known printer, or no default printer */
#define KB_ERR_PRINTER_DATA (-11)            /* printer cannot be opened or queried */
#define KB_ERR_DIALOG_CANCELLED (-12)        /* print dialog cancelled, or failed twice */
#define KB_ERR_NO_PRINTER_DC (-13)
#define KB_ERR_NO_PRINTERS (-17)             /* the printers cannot be listed */
#define KB_ERR_PRINTER_SETTINGS_UNREAD (-20)
#define KB_ERR_DELETE_DC (-24)
#define KB_ERR_SETTINGS_DIALOG (-25)         /* printer settings dialog cancelled or failed */
#define KB_ERR_PRINTER_CHOSEN (-36)          /* the job already has its printer */
#define KB_ERR_PRINTER_RESOLUTION (-37)      /* no usable resolution, or the DC cannot be set up */
#define KB_ERR_SETTINGS_FILE_DAMAGED (-43)   /* shorter than its header or than its sizes say */
#define KB_ERR_FILE_WRITE (-44)
#define KB_ERR_FILE_NOT_CREATED (-45)
#define KB_ERR_PRINTER_NOT_OPENED (-91)
#define KB_ERR_NO_DEFAULT_PRINTER (-103)
#define KB_ERR_PRINTER_QUERY (-128)          /* printer cannot be opened or queried */
#define KB_ERR_PRINTER_REFUSED (-129)        /* the print server refused the change */

/* kbGetPrinterName: the names of all printers joined with ",", the needed
   size being the sum of (name length + 1). KB_ERR_NO_PRINTERS when they
   cannot be listed. */
KB_API int32_t kbGetPrinterName(int32_t size, char *buffer);

/* kbGetPrinterString types. For the first three `name` is a printer (empty
   or null: the default printer, KB_ERR_NO_DEFAULT_PRINTER when there is
   none); a printer without that text leaves the buffer untouched and gives
   0; a printer that cannot be opened or read gives KB_ERR_PRINTER_QUERY. */
enum {
    KB_PRINTER_STRING_SERVER = 1,     /* the printer's server; local queues have none */
    KB_PRINTER_STRING_PROCESSOR = 2,  /* its print processor: "winprint" */
    KB_PRINTER_STRING_DATATYPE = 3,   /* its datatype: "RAW" unless set to "TEXT" */
    KB_PRINTER_STRING_SERVERS = 4,    /* name unused: the distinct servers of all printers, joined
                                         with ","; none: 0, buffer untouched */
    KB_PRINTER_STRING_PROCESSORS = 5, /* name: a server, empty for this machine; its print
                                         processors joined with "," */
    KB_PRINTER_STRING_DATATYPES = 6   /* name: "server,processor" (server empty for this
                                         machine); the processor's datatypes joined with "," */
};
/* Types 5 and 6 give KB_ERR_PRINTER_QUERY when the server or processor has
   nothing to list (another server cannot be reached). Other types:
   KB_ERR_BAD_ARGUMENT. */
KB_API int32_t kbGetPrinterString(const char *name, int32_t type, int32_t size, char *buffer);
/* Sets a printer's print processor (KB_PRINTER_STRING_PROCESSOR: only
   "winprint") or datatype (KB_PRINTER_STRING_DATATYPE: "RAW" or "TEXT"); an
   empty name is the default printer. 0; KB_ERR_BAD_ARGUMENT for other types
   or no text; KB_ERR_NO_DEFAULT_PRINTER; KB_ERR_PRINTER_QUERY when the
   printer cannot be opened; KB_ERR_PRINTER_REFUSED when the value is not
   one the printer takes or the print server refuses the change. */
KB_API int32_t kbSetPrinterString(const char *name, int32_t type, const char *text);

/* kbGetPrinterLong / kbSetPrinterLong types, each a spooler setting of the
   queue, kept by the print server with the queue. */
enum {
    KB_PRINTER_LONG_SPOOLING = 1,          /* KB_SPOOL_* */
    KB_PRINTER_LONG_HOLD_MISMATCHED = 2,   /* 1: documents not matching the printer are held */
    KB_PRINTER_LONG_COMPLETE_FIRST = 3,    /* 1: completely spooled documents print first */
    KB_PRINTER_LONG_KEEP_PRINTED = 4,      /* 1: documents are kept after printing */
    KB_PRINTER_LONG_ADVANCED_FEATURES = 5  /* 1: advanced printing features; 0: raw data only */
};
enum {
    KB_SPOOL_DIRECT = 1,          /* print directly to the printer */
    KB_SPOOL_IMMEDIATE = 2,       /* spool, printing starts at once */
    KB_SPOOL_AFTER_LAST_PAGE = 3  /* spool, printing starts after the last page (the
                                     print server's own way, the default) */
};
/* The property's value; KB_ERR_BAD_ARGUMENT for a missing or empty name or
   another type; KB_ERR_PRINTER_QUERY when the printer cannot be read. */
KB_API int32_t kbGetPrinterLong(const char *name, int32_t type);
/* Sets a property: KB_PRINTER_LONG_SPOOLING takes KB_SPOOL_*, the others 0
   or 1. 0; KB_ERR_BAD_ARGUMENT (name, type or value); KB_ERR_PRINTER_QUERY;
   KB_ERR_PRINTER_REFUSED. */
KB_API int32_t kbSetPrinterLong(const char *name, int32_t type, int32_t value);

/* The printer-settings text: 13 comma-separated decimal fields, each the
   DEVMODE member's signed 16-bit value or empty when the settings do not
   carry it, in this order: orientation (1 portrait, 2 landscape), paper code
   (DMPAPER: 8 A3, 9 A4, 11 A5, 12 B4, 13 B5, 43 postcard, 256 user size),
   paper length and width (0.1 mm), scale (percent), copies, paper source,
   print quality (dpi, or a negative quality code), colour (1 monochrome,
   2 colour), duplex (1 simplex, 2 long edge, 3 short edge), y resolution
   (dpi), TrueType option, collate (0, 1). Texts given to kbSetDevMode may
   quote fields in double quotes; a missing or empty field leaves the member
   as it was. */
#define KB_DEVMODE_TEXT_FIELDS 13
/* kbGetPrinterDevMode: the text of a printer's defaults. 0 or the needed
   size (a buffer exactly as long as the text is too small);
   KB_ERR_PRINTER_SETTINGS_UNREAD when the printer cannot be opened or read,
   KB_ERR_OUT_OF_MEMORY. */
KB_API int32_t kbGetPrinterDevMode(const char *name, int32_t size, char *buffer);
/* kbMakeDevFile: shows the printer's settings dialog (with a display: the
   GTK print dialog; without one the printer's defaults are taken as if OK
   was pressed) and saves the result as a printer-settings file, replacing
   any file of that name. When the file exists and has the size of the
   printer's settings, the dialog starts from it. 1 saved;
   KB_ERR_BAD_ARGUMENT for an empty name; KB_ERR_PRINTER_NOT_OPENED;
   KB_ERR_PRINTER_DATA; KB_ERR_SETTINGS_DIALOG (cancelled or failed);
   KB_ERR_FILE_NOT_CREATED; KB_ERR_FILE_WRITE (written short);
   KB_ERR_OUT_OF_MEMORY. */
KB_API int32_t kbMakeDevFile(const char *printerName, const char *fileName);

/* kbSetDevMode modes. */
enum {
    KB_DEVMODE_JOB_ONLY = 1,       /* the settings apply to the job's printer only */
    KB_DEVMODE_ALSO_DEFAULTS = 0   /* any other mode: also the printer's defaults */
};
/* kbSetDevMode: applies printer settings to a printer job; `settings` is
   the name of a printer-settings file (looked up in the form folder, string
   setting 1, first) or a printer-settings text. The printer: during a
   document the job's printer; else `printerName` (which must be a known
   printer: KB_ERR_PRINTER_NOT_LISTED), else the file's printer, else the
   capture printer (string setting 52, or the virtual printer) of a captured
   job, else the default printer. Before the document the job gets a new
   printer DC with the settings; during a document the settings (texts only;
   a file name is read as a text) apply from the next page on. A file that
   does not fit the printer (another driver's) leaves its settings as they
   are. In a mode other than KB_DEVMODE_JOB_ONLY the settings also become
   the printer's defaults. 0; KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT
   (no settings); KB_ERR_OUT_OF_MEMORY; KB_ERR_PRINTER_NOT_LISTED;
   KB_ERR_PRINTER_DATA; KB_ERR_NO_PRINTER_DC; KB_ERR_PRINTER_RESOLUTION;
   KB_ERR_SETTINGS_FILE_DAMAGED; KB_ERR_PRINTER_REFUSED when the defaults
   were refused (the job's printer has the settings all the same). Jobs of
   other kinds: 0, nothing changes. Strings in the job's string mode. */
KB_API int32_t kbSetDevMode(int32_t handle, int32_t mode, const char *printerName, const char *settings);

/* The print dialogs. Their input text holds up to seven comma-separated
   decimal fields: minimum page, maximum page, first page, last page,
   copies (default 1) and two switches; reading stops at the first empty
   field. With all fields given, the first page is raised to the minimum
   and the last lowered to the maximum. A page range is preset when first
   and last page are both above 0. With a display the GTK print dialog
   asks the user (printer, pages, copies, collation); without one the
   dialog answers as if OK was pressed on what it was given. The chosen
   printer becomes the job's (its DC the job's output, with the paper,
   orientation and copies of a loaded form's section preset). */
/* Room kbPrintDialog and kbGetPrintDC write their result in: a printer
   name of up to 256 bytes, three numbers of up to 6 characters with their
   commas, and the terminator. The caller's text must have this room. */
#define KB_PRINT_DIALOG_TEXT_SIZE 278
/* kbPrintDialog: switch 6 non-zero: no page numbers can be chosen; switch 7
   non-zero: collated copies. The result "printer,from,to,copies" (from and
   to 0 unless a range was chosen; copies 1 unless the printer collates)
   replaces the text, which must have KB_PRINT_DIALOG_TEXT_SIZE bytes of
   room; the result is its length. KB_ERR_BAD_HANDLE; KB_ERR_OUT_OF_MEMORY
   (also: no text); KB_ERR_DIALOG_CANCELLED; KB_ERR_NO_PRINTER_DC;
   KB_ERR_PRINTER_CHOSEN (a printer was chosen already);
   KB_ERR_PRINTER_RESOLUTION. Jobs of other kinds: 0, no dialog. */
KB_API int32_t kbPrintDialog(int32_t handle, char *text);
/* kbPrintDialogEx: switch 6 = 1: collated copies; switch 7 = 0 or absent:
   no page numbers can be chosen. The input text is in the job's string
   mode. The result "printer,from,to,copies,collate" (collate 0 or 1) goes
   to `output` (in the string mode) when shorter than `size`: 0; otherwise
   the size it needs and nothing is written. Other results as kbPrintDialog. */
KB_API int32_t kbPrintDialogEx(int32_t handle, const char *inputText, int32_t size, char *output);
/* kbGetPrintDC: the print-setup dialog without a job; the text gives the
   first five fields and receives "printer,from,to,copies" (room:
   KB_PRINT_DIALOG_TEXT_SIZE). The chosen printer's DC (delete it with
   kbDeletePrintDC), 0 when cancelled or failed, -1 without a text. */
KB_API int32_t kbGetPrintDC(char *text);
/* 0, or KB_ERR_DELETE_DC when the DC is not one. */
KB_API int32_t kbDeletePrintDC(KBHDC dc);

#ifdef __cplusplus
}
#endif

#endif /* KBRAPI101_H */
