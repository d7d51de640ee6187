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

/* The platform layer's desktop window, for callers without a window of
   their own: its DC is a screen DC of 96 dpi. Given as the window of
   kbOpen or kbCreate, a window job (KB_KIND_WINDOW) or a collection job
   (KB_KIND_COLLECTION) draws on that screen DC and measures with the
   default printer, which is the built-in virtual printer where the print
   server has no default (or no print server runs). */
#define KB_DESKTOP_WINDOW ((KBHWND)-1)

/* ---- using the engine ------------------------------------------------------
 *
 * A job is opened for one output kind and gives a handle (1 or more) that
 * every other call of the job takes. The calls come in this order:
 *
 *   kbCreate (or kbOpen)               open the job: a handle, or -1
 *   kbSetLong / kbSetString ...        settings; those that shape the
 *                                      document (PDF security and texts,
 *                                      output names, capture printer)
 *                                      before kbStartDoc
 *   kbSetForm                          load a form section; before kbStartDoc
 *                                      on page-image jobs, whose page takes
 *                                      the form's paper
 *   kbStartDoc                         start the document; opens page 1
 *     kbSetFieldText ...               field values of the open page (they
 *                                      need a started document: -32 before)
 *     kbDrawForm                       draw the form with its values
 *     kbSetFont, kbDrawText,           free drawing on the same page
 *     kbDrawBarcode, kbDrawGraph ...
 *     kbEndPage                        end the page (page images are written
 *                                      here); the next drawing call opens
 *                                      the next page
 *   kbEndDoc                           finish the document (after kbEndPage)
 *   kbGetLong KB_QUERY_DOCUMENT_SIZE,  optionally: the finished bytes
 *   kbGetDocument
 *   kbClose                            write what is left (the PDF file)
 *                                      and free the job
 *
 * A drawing call made after kbStartDoc with no page open opens the next
 * page itself; before kbStartDoc it gives KB_ERR_NO_DOCUMENT. "The page
 * start's codes" in the comments below are what opening that page can
 * give: KB_ERR_NO_DOCUMENT (no document started); KB_ERR_START_PAGE
 * (printers and PDF: the page could not be started); KB_ERR_BAD_ARGUMENT
 * or KB_ERR_OUT_OF_MEMORY (page images: no page bitmap of that size could
 * be made; the page is open all the same); KB_ERR_COLLECTION_PAGE
 * (collections: the page's metafile could not be made, as in a folder that
 * is gone); KB_ERR_RECORDING (recordings: the page's form could not be
 * recorded).
 *
 * Units, unless a function says otherwise: positions and sizes on the page
 * in hundredths of a millimetre (0.01 mm), measured from the form's origin
 * (the page's printable corner, moved by kbSetForm's offsets and the label
 * and section offsets); font sizes in tenths of a point; angles in degrees
 * counter-clockwise; colours 0x00BBGGRR; drawDib's box in device dots.
 * Values kbGetLong gives back as lengths are in tenths of a millimetre.
 *
 * Output kinds differ where a function says so: kbExtDrawText draws on the
 * job's output device context alone, so nothing of it reaches a PDF file or
 * a page bitmap; drawDib draws on the device context it is given. Kinsoku
 * (Japanese line-breaking rules) of kbDrawText uses the lists of the loaded
 * form: with no form loaded there is no kinsoku. A BMP, JPEG or PNG job
 * writes one file per page; with one fixed output name every page is
 * written to that same file, so give each page its own name with
 * kbSetString KB_STRING_OUTPUT_NAME (or kbStartDoc's outputName) before the
 * page ends. Every page image states the resolution of its dots (the
 * output's dots per inch at the job's zoom: 96 on a printer at zoom 100) in
 * its format's own field: BMP pixels per metre, the JPEG's JFIF density,
 * the PNG's pHYs chunk, the TIFF's XResolution and YResolution.
 *
 * Files read. Form files, images, external characters, printer-settings
 * files, collections (kbPrintCMF), raw print files (kbPrintFile) and
 * makeBitmap's input are read only from regular files (also through a
 * symbolic link): a FIFO, a device, a socket or a folder is refused at once,
 * never waited for, with the function's code for a file that cannot be
 * opened. SaveBitmapAsPngFile writes its file as every output file is
 * written (see kbStartDoc); makeBitmap appends only to a regular file of the
 * caller's own at the name itself, or makes a new one, and refuses a
 * symbolic link or another user's file there.
 *
 * Devices. A printer job prints on the default printer; to choose another,
 * give kbSetDevMode that printer's name and a settings text
 * (kbGetPrinterDevMode gives its defaults) before kbStartDoc, or let the
 * user choose it in kbPrintDialog or kbPrintDialogEx. A printer job without a window of the
 * caller's passes (KBHDC)-1 as kbCreate's windowDc; window and collection
 * jobs without one pass KB_DESKTOP_WINDOW as the window. A printer job
 * reaches the print server as PDF, and a raw queue (one without a driver)
 * hands that PDF to its printer unchanged. A PDF job without a form draws
 * in black and white until KB_LONG_COLOR_OUTPUT is 1. Shapes have no fill
 * until KB_LONG_FILL (3) is given and no outline until KB_LONG_OUTLINE (4)
 * is, and are drawn in colour only with KB_LONG_COLOR_OUTPUT (6) at 1. */

/* Results. Functions return KB_OK (0) or one of these; a function's comment
   says which it can give and what a positive result means. Some codes have
   a second name for the functions whose comments use it (-1 for customer
   barcodes, -42 and -43 for images and printer-settings files, -64). */
#define KB_OK 0 /* done */
enum {
    KB_ERR_FAILED = -1,                   /* the open failed (see kbGetOpenError), or a step failed */
    KB_ERR_CUSTOMER_ADDRESS = -1,         /* customer barcodes: no postal code first, or too big a numeral */
    KB_ERR_BAD_ARGUMENT = -2,             /* an argument outside what the function accepts */
    KB_ERR_BAD_HANDLE = -3,               /* the handle names no open job */
    KB_ERR_OUT_OF_MEMORY = -4,            /* out of memory, or no buffer where one is needed */
    KB_ERR_PRINTER_NOT_LISTED = -10,      /* no such printer, or no default printer */
    KB_ERR_PRINTER_DATA = -11,            /* the printer's data cannot be had */
    KB_ERR_DIALOG_CANCELLED = -12,        /* the print dialog was cancelled, or failed twice */
    KB_ERR_NO_PRINTER_DC = -13,           /* no printer device context */
    KB_ERR_START_DOC = -14,               /* the printer refused to start the document */
    KB_ERR_END_DOC = -15,                 /* the document could not be finished or its file written */
    KB_ERR_ABORT_DOC = -16,               /* the document could not be abandoned */
    KB_ERR_NO_PRINTERS = -17,             /* the printers cannot be listed */
    KB_ERR_END_PAGE_DISK = -18,           /* the page could not be ended: no disk space */
    KB_ERR_END_PAGE_MEMORY = -19,         /* the page could not be ended: no memory */
    KB_ERR_PRINTER_SETTINGS_UNREAD = -20, /* the printer or its settings cannot be read */
    KB_ERR_SECTION_NOT_FOUND = -21,       /* no such section number in the form */
    KB_ERR_SECTION_NAME = -22,            /* no section of that name, or a bad name */
    KB_ERR_START_PAGE = -23,              /* the page could not be started */
    KB_ERR_DELETE_DC = -24,               /* not a device context kbGetPrintDC made */
    KB_ERR_SETTINGS_DIALOG = -25,         /* the printer settings dialog was cancelled or failed */
    KB_ERR_NOT_READY = -30,               /* the job is not ready for a document */
    KB_ERR_DOCUMENT_STARTED = -31,        /* a document is already started */
    KB_ERR_NO_DOCUMENT = -32,             /* no document: call kbStartDoc first */
    KB_ERR_NO_PAGE = -33,                 /* no page is open */
    KB_ERR_PAGE_OPEN = -34,               /* a page is still open: call kbEndPage first */
    KB_ERR_END_PAGE = -35,                /* the page could not be ended */
    KB_ERR_PRINTER_CHOSEN = -36,          /* the job already has its printer */
    KB_ERR_PRINTER_RESOLUTION = -37,      /* no usable device resolution, or the DC cannot be set up */
    KB_ERR_FORM_SIGNATURE = -40,          /* not a form file, or its tables are out of range */
    KB_ERR_FORM_VERSION = -41,            /* a form version this engine does not read */
    KB_ERR_FILE_OPEN = -42,               /* a file cannot be opened */
    KB_ERR_IMAGE_FILE = -42,              /* the image file cannot be opened */
    KB_ERR_FILE_SHORT = -43,              /* a file is short or damaged */
    KB_ERR_SETTINGS_FILE_DAMAGED = -43,   /* a printer-settings file shorter than its header or sizes */
    KB_ERR_IMAGE_FORMAT = -43,            /* not an image of a known kind, or it does not decode */
    KB_ERR_FILE_WRITE = -44,              /* an output file could not be written whole */
    KB_ERR_FILE_NOT_CREATED = -45,        /* a file could not be created */
    KB_ERR_PEN = -50,                     /* the pen could not be made */
    KB_ERR_BRUSH = -51,                   /* the brush could not be made */
    KB_ERR_MOVE_TO = -52,                 /* shapes: moving to the start point failed */
    KB_ERR_LINE_TO = -53,                 /* shapes: a line step failed */
    KB_ERR_RECTANGLE = -54,               /* shapes: the rectangle failed */
    KB_ERR_POLY_BEZIER_TO = -55,          /* shapes: a curve step failed */
    KB_ERR_BEGIN_PATH = -56,              /* shapes: the path could not be begun */
    KB_ERR_END_PATH = -57,                /* shapes: the path could not be ended */
    KB_ERR_STROKE_AND_FILL_PATH = -58,    /* shapes: the path could not be stroked and filled */
    KB_ERR_ELLIPSE = -59,                 /* shapes: the ellipse failed */
    KB_ERR_ARC = -60,                     /* shapes: the arc, pie or chord failed */
    KB_ERR_POLYGON = -61,                 /* shapes: the polygon failed */
    KB_ERR_POLYLINE = -62,                /* shapes: the polyline failed */
    KB_ERR_POLY_BEZIER = -63,             /* shapes: the smoothed curve failed */
    KB_ERR_IMAGE_NOT_DRAWN = -64,         /* the image could not be drawn */
    KB_ERR_IMAGE_DRAW = -64,              /* the image could not be drawn (a metafile on a PDF page, no memory
                                             for its pixels, the drawing failed) */
    KB_ERR_BARCODE_CHAR = -65,            /* a character the symbology does not take */
    KB_ERR_BARCODE_LENGTH = -66,          /* barcode data of a wrong length, or that does not fit */
    KB_ERR_CHART = -67,                   /* the chart description is invalid or was not drawn */
    KB_ERR_FONT = -68,                    /* the font could not be made or fitted */
    KB_ERR_FIELD_NOT_FOUND = -70,         /* no field of that name in the loaded section */
    KB_ERR_VALUE_MASK = -71,              /* the value does not match its field's mask */
    KB_ERR_VALUE_TOO_LONG = -72,          /* the value is longer than its field's mask */
    KB_ERR_IMAGE_NOT_FOUND = -90,         /* the image file is neither in the image folder nor as named */
    KB_ERR_PRINTER_NOT_OPENED = -91,      /* the printer cannot be opened */
    KB_ERR_JOB_NOT_FOUND = -92,           /* no such spooler job (or the queue cannot be read) */
    KB_ERR_JOB_COMMAND = -93,             /* the print server refused the command */
    KB_ERR_COLLECTION_PAGE = -96,         /* a page could not be added to the collection */
    KB_ERR_OPEN_KIND = -100,              /* kbGetOpenError: an output kind not listed */
    KB_ERR_OPEN_NO_WINDOW = -101,         /* kbGetOpenError: a window job without window or DC */
    KB_ERR_OPEN_WINDOW_DC = -102,         /* kbGetOpenError: the window's DC cannot be had */
    KB_ERR_NO_DEFAULT_PRINTER = -103,     /* no default printer (also an open error) */
    KB_ERR_OPEN_PRINTER_DC = -104,        /* kbGetOpenError: the printer DC cannot be made */
    KB_ERR_OPEN_MEMORY = -105,            /* kbGetOpenError: out of memory */
    KB_ERR_OPEN_DEVICE = -106,            /* kbGetOpenError: the device cannot be used */
    KB_ERR_OPEN_RESOLUTION = -107,        /* kbGetOpenError: no usable resolution */
    KB_ERR_RECORDING = -111,              /* a recording job could not record the call */
    KB_ERR_NOT_COLLECTION = -116,         /* not a metafile collection file */
    KB_ERR_NO_PDF_OUTPUT = -123,          /* the PDF was neither written to a file nor fetched */
    KB_WARN_PDF_FONT = -124,              /* done, but a face was not registered or embedded in the PDF */
    KB_WARN_PDF_TEXT = -125,              /* done, but a character cannot be shown in the PDF */
    KB_ERR_SECTION_NAME_ARGUMENT = -126,  /* kbSetSection: no name, or one over 260 bytes */
    KB_ERR_SECTION_DOES_NOT_FIT = -127,   /* the section does not fit below the ones placed */
    KB_ERR_PRINTER_QUERY = -128,          /* the printer cannot be opened or queried */
    KB_ERR_PRINTER_REFUSED = -129,        /* the print server refused the change */
    KB_ERR_OUTPUT_MISSING = -130          /* the captured output file is missing or empty */
};

/* Output kinds for kbCreate / kbOpen. */
enum {
    KB_KIND_WINDOW = 1,          /* a window of the caller's */
    KB_KIND_PRINTER = 2,         /* a printer through the print server (kbOpen: a DC given) */
    KB_KIND_BMP = 3,             /* BMP page images, one file per page */
    KB_KIND_COLLECTION = 4,      /* a metafile collection file */
    KB_KIND_RECORDING_KEPT = 5,  /* a command recording kept for the caller */
    KB_KIND_RECORDING = 7,       /* a command recording handed to the print service */
    KB_KIND_PDF = 9,             /* a PDF document */
    KB_KIND_JPEG = 10,           /* JPEG page images, one file per page */
    KB_KIND_TIFF = 11,           /* one multi-page TIFF file */
    KB_KIND_PNG = 12,            /* PNG page images, one file per page */
    KB_KIND_PRINTER_CAPTURE = 13 /* a printer job whose output is captured in a file */
};

/* ---- jobs ---------------------------------------------------------------- */
/* File names (output, form and image files) are given in code page 932, or
   in UTF-8 where the job's string mode 2 applies; on the file system they
   are UTF-8 (a Japanese name is created as those characters in UTF-8).

   kbCreate: pageWidth and pageHeight in 0.01 mm; 0 or less gives none. A
   page-image job (BMP, JPEG, PNG, TIFF) without a form takes its page from
   that size (a BMP job also in place of its form's paper); a PDF job without
   a form takes it as its page (a side not given is the side of A4; without
   any, A4 portrait), a form's page geometry replacing it. Printer jobs do
   not take it: their page is the form's paper, else the printer's.
   outputName is in code page 932 whatever the string mode. Results: the
   handle, or -1 with the reason kept for kbGetOpenError (-105 when memory
   runs out).

   Recording jobs (KB_KIND_RECORDING_KEPT, KB_KIND_RECORDING) draw nothing:
   their calls, with the form files, images and image data they use and
   pictures of the user-defined characters of their texts, are kept as one
   packed command recording. A printer DC only lends its
   resolution (300 dpi without one). A kept recording is packed at each
   kbEndDoc (a second document makes a recording of its own) and handed out
   by kbGetDocument; with an output name kbClose writes it to that file
   (KB_ERR_RECORDING when no document was ended, -44 when the file cannot be
   written). kbClose of a KB_KIND_RECORDING job stores its recording in the
   print service's job store and returns the job id (above 0), or
   KB_ERR_RECORDING when no print service runs or the store is full; after
   kbAbortDoc it stores only when an earlier document of the job was ended.
   Calls that record return KB_ERR_RECORDING when their record cannot be
   written (a string of 65,536 bytes or more, a file that cannot be read
   whole, memory).

   kind: a KB_KIND_*. window and windowDc: the caller's window and its DC,
   0 for none: KB_KIND_WINDOW and KB_KIND_COLLECTION need one of them (a
   caller without a window passes KB_DESKTOP_WINDOW as the window); a
   printer job (KB_KIND_PRINTER, KB_KIND_PRINTER_CAPTURE, and kbOpen's
   KB_KIND_PRINTER) without a window of the caller's passes windowDc
   (KBHDC)-1, which is no window DC.
   A PDF job takes neither (with a printerDc and no window: open error
   -101); without a form it draws in black and white until
   KB_LONG_COLOR_OUTPUT is 1. printerDc: the printer whose DC the job draws
   on or measures with, 0 for the default printer (a printer job without
   one makes its printer DC when the document starts, on the printer that
   kbSetDevMode or a print dialog chose, else the default printer).
   outputName: the file the job writes: the PDF file (written by kbClose),
   the TIFF or collection file (written by kbEndDoc), the page-image file
   (written by each kbEndPage), or the capture file of
   KB_KIND_PRINTER_CAPTURE; null for none (a PDF job then hands its
   document over through kbGetDocument); at most 260 bytes (a longer one:
   open error KB_ERR_BAD_ARGUMENT).

   kbOpen: kind KB_KIND_WINDOW (a window is needed; its DC is taken when
   windowDc is 0, the default printer measures when dc is 0) or
   KB_KIND_PRINTER (dc the printer DC to draw on, 0 for none). The handle,
   or -1 with the reason kept for kbGetOpenError. */
KB_API int32_t kbOpen(int32_t kind, KBHWND window, KBHDC dc, KBHDC windowDc);
KB_API int32_t kbCreate(int32_t kind, KBHWND window, KBHDC printerDc, KBHDC windowDc, int32_t pageWidth,
                        int32_t pageHeight, const char *outputName);
/* Gives the job a memory page bitmap of width x height (0.01 mm at the
   output resolution) in place of its output. 0; KB_ERR_BAD_ARGUMENT for a
   side under one dot or a bitmap beyond KB_IMAGE_MAX_PIXELS;
   KB_ERR_OUT_OF_MEMORY; KB_ERR_BAD_HANDLE. */
KB_API int32_t kbCreateBitmap(int32_t handle, int32_t width, int32_t height);
/* Writes what the job still owes (the PDF file of a PDF job with an output
   name) and frees the job; the handle is then dead. 0; KB_ERR_BAD_HANDLE;
   KB_ERR_FILE_WRITE (the PDF file could not be written whole; nothing of
   it is left); KB_ERR_NO_PDF_OUTPUT (a PDF job without output name whose
   document was never fetched, or one that could not be laid out);
   KB_ERR_OPEN_MEMORY (no memory to lay the PDF file out); KB_ERR_RECORDING
   (a recording that could not be packed or handed over, a kept recording
   with an output name but no ended document). A recording job handed to
   the print service gives the service's job id (above 0). Close every job,
   also after a failure. */
KB_API int32_t kbClose(int32_t handle);
/* Why the last kbOpen / kbCreate failed: 0 after a successful open, else a
   KB_ERR_OPEN_* code, KB_ERR_NO_DEFAULT_PRINTER, KB_ERR_BAD_ARGUMENT (a
   collection without usable output name or page size, an output name over
   260 bytes) or KB_ERR_RECORDING (a recording that could not be begun).
   Failed form loads, document and
   page starts and some printer calls replace it with the system's error
   number. */
KB_API int32_t kbGetOpenError(void);

/* ---- documents and pages ------------------------------------------------- */
/* kbStartDoc starts a document and opens its first page: 0, -3, -30, -31
   (a document is already started), -2 (a page-image output name of more
   than 260 bytes; a page size that makes no page: for page images without
   a form no size from kbCreate, or one under a dot or too big for a
   bitmap; for PDF pages without a form a side that rounds to under 3 or
   over 14400 points, that is under 89 or over 508017 in 0.01 mm; on PDF
   and printer jobs a page whose page bitmap, at 144 dots per inch on PDF,
   would hold more than KB_IMAGE_MAX_PIXELS dots, as a square PDF page of
   more than about 8192 points a side does),
   -13 (no printer), -37, -14 (the spooler
   refused the document, or no capture file could be named), -23 (the
   first page did not start), -96 (a collection's first page could not be
   made, as in a folder that is gone), -111 (a recording could not record
   the start or its first page), -4 (memory: the PDF's first objects, the
   first page bitmap).
   A start that fails leaves no document: kbEndPage, kbEndDoc and kbAbortDoc
   then give -32 and drawing calls the page start's -32, until a start
   succeeds. A captured printer job's earlier capture file is deleted when
   its next document starts. Every output file (PDF, page images, TIFF,
   collection, kept recording, a printer's file, a captured job's output,
   kbMakeDevFile's settings file) is written to a new file in its name's
   folder, without a name where the file system allows (a job killed
   mid-write then leaves nothing behind), else in a private folder beside
   its name (".<name>.<random>.tmp", mode 0700, which nobody else can enter;
   removed when the file is in place), and put onto the name only once it is
   complete and flushed to disk. It keeps the permission bits of a regular
   file of the caller's own that it replaces (and its group where the caller
   may give it); a new name, another user's file or a symbolic link at the
   name lends nothing: the file gets mode 0666 less the umask. A symbolic
   link at the name is replaced by the file, never written through. Page
   images and files that cannot be written whole are reported (kbEndPage -2
   for BMP, -15 for JPEG and PNG; kbEndDoc -15 for TIFF and collections, -44
   for a captured job's output; kbClose -44 for PDF and kept recordings; a
   printer's file: kbEndPage -18 or kbEndDoc -15), the new file is removed
   and the file of that name keeps what it had. A name that is a folder, a device, a FIFO or a
   socket, or a symbolic link to one or to nothing, or a file the caller may
   not write (a read-only file), or a file or link of another user's in a
   folder with the sticky bit that others may write (such as /tmp; unless
   that user owns the folder), is refused the same way (a printer's file at
   kbStartDoc, -14), without being opened.
   kbEndDoc gives -15 for a PDF document the writer could not finish.
   kbClose of a PDF job whose document is still open ends its open page
   and finishes it, as kbEndPage and kbEndDoc do, before writing the file;
   a document that could not be finished is not written (-123). */
/* documentName: the title the print server and the file show (null: none).
   outputName: null, or in place of kbCreate's: the file a printer job
   prints to (the print server is not used), or the name of the page-image
   files. */
KB_API int32_t kbStartDoc(int32_t handle, const char *documentName, const char *outputName);
/* Ends the open page: page images are written, the page's field values are
   freed and the next drawing call opens the next page. 0;
   KB_ERR_BAD_HANDLE; KB_ERR_NO_DOCUMENT; KB_ERR_NO_PAGE; KB_ERR_END_PAGE,
   KB_ERR_END_PAGE_DISK, KB_ERR_END_PAGE_MEMORY (the printer refused the
   page; or no memory was left to make the page image or the TIFF page);
   KB_ERR_BAD_ARGUMENT (BMP) or KB_ERR_END_DOC (JPEG, PNG) when the page
   image could not be written; KB_ERR_COLLECTION_PAGE; KB_ERR_RECORDING. */
KB_API int32_t kbEndPage(int32_t handle);
/* Finishes the document; end the last page with kbEndPage first (a page
   still open gives KB_ERR_PAGE_OPEN, except on collections, which end it).
   0; KB_ERR_BAD_HANDLE; KB_ERR_NO_DOCUMENT; KB_ERR_END_DOC (the printer
   refused, or the TIFF or collection file was not written);
   KB_ERR_OUT_OF_MEMORY (a page of the TIFF could not be written for want
   of memory: the TIFF is neither handed out nor written);
   KB_ERR_FILE_WRITE (a captured printer job's file could not be copied to
   its output name); KB_ERR_COLLECTION_PAGE; KB_ERR_RECORDING. A captured
   job's capture file, in KB_STRING_CAPTURE_FOLDER or the temporary folder,
   has no name where the file system allows; elsewhere it is named KBPRN, 16
   random hex digits and ".TMP", mode 0600. It is read through the file the
   printer wrote, whatever is renamed in that folder meanwhile. */
KB_API int32_t kbEndDoc(int32_t handle);
/* Abandons the document: nothing of it is printed or written. 0;
   KB_ERR_BAD_HANDLE; KB_ERR_NO_DOCUMENT; KB_ERR_ABORT_DOC; KB_ERR_RECORDING
   (the abandon could not be recorded). */
KB_API int32_t kbAbortDoc(int32_t handle);

/* ---- forms ---------------------------------------------------------------- */
/* kbSetForm: loads one section of a form file as the job's form, replacing
   the one loaded before (a failure leaves that one). fileName (in the
   string mode) is looked up in the form folder (KB_STRING_FORM_FOLDER)
   first, then as given. sectionNumber: 1 and up chooses by number,
   KB_FORM_SECTION_BY_NAME (0 or less) by sectionName (1 to 32 bytes).
   zoom: percent, 1 to 1000 (PDF and captured printer jobs draw at 100).
   offsetX, offsetY: 0.01 mm, move the whole form right and down. Call it
   before kbStartDoc on page-image jobs (their page is the form's paper);
   on other kinds before or after it. Loaded on an open page, the form
   leaves the job's drawing settings as they were (kbSetFont's font is
   made again in the form's font sizes). Results: 0; KB_ERR_BAD_HANDLE;
   KB_ERR_BAD_ARGUMENT (zoom, no file name, a damaged section, a paper whose
   page bitmap would pass KB_IMAGE_MAX_PIXELS);
   KB_ERR_FILE_OPEN; KB_ERR_FILE_SHORT; KB_ERR_FORM_SIGNATURE;
   KB_ERR_FORM_VERSION; KB_ERR_SECTION_NAME; KB_ERR_SECTION_NOT_FOUND;
   KB_ERR_OUT_OF_MEMORY (also a form whose check value is wrong);
   KB_ERR_RECORDING. */
#define KB_FORM_SECTION_BY_NAME 0
KB_API int32_t kbSetForm(int32_t handle, const char *fileName, int32_t sectionNumber, const char *sectionName,
                         int32_t zoom, int32_t offsetX, int32_t offsetY);
/* Version-901 forms (sections placed one below the other on a page):
   kbSetSection loads the section sectionName of the file last given to
   kbSetForm below the sections already drawn; kbDrawSection draws it with
   kbDrawForm(handle, mode) and moves the position down by its height.
   kbSetSection: 0 (also for a section of height 0, not loaded);
   KB_ERR_BAD_HANDLE; KB_ERR_SECTION_NAME_ARGUMENT; KB_ERR_BAD_ARGUMENT (no
   form given before, or a file whose header cannot be read);
   KB_ERR_SECTION_NOT_FOUND; KB_ERR_FILE_OPEN;
   KB_ERR_FILE_SHORT; KB_ERR_OUT_OF_MEMORY; KB_ERR_SECTION_DOES_NOT_FIT;
   else kbSetForm's result. kbDrawSection: kbDrawForm's result, or 1 when
   a further section of the same height would not fit on the page
   (start the next page); KB_ERR_SECTION_DOES_NOT_FIT (nothing drawn). */
KB_API int32_t kbSetSection(int32_t handle, const char *sectionName);
KB_API int32_t kbDrawSection(int32_t handle, int32_t mode);
/* kbDrawForm modes: what of the loaded section is drawn. */
enum {
    KB_DRAW_ALL = 1,   /* everything */
    KB_DRAW_FIXED = 2, /* the printed form: lines, shapes, texts and fixed images and barcodes */
    KB_DRAW_VALUES = 3 /* the values only: data fields, grids and the items whose content is set */
};
/* Draws the loaded section on the open page (opening it when none is):
   computed fields are worked out first, then the items in their order.
   Needs a started document. 0; KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT (a
   mode not listed); the page start's codes (KB_ERR_NO_DOCUMENT before
   kbStartDoc); KB_ERR_BARCODE_CHAR, KB_ERR_BARCODE_LENGTH (a barcode item
   whose data, fixed in the form, its symbol refuses: the first such item's
   code; that item is left off, the rest of the form is drawn);
   KB_ERR_BAD_ARGUMENT also for such a two-dimensional item whose data and
   parameters make no symbol, as kbSetFieldBarcode answers them (a
   MicroPDF417 text no version holds, a level out of range);
   KB_ERR_OUT_OF_MEMORY (drawn, but a shadow, frame, bevel, gradient or
   other effect was left out: its pictures did not fit in memory or in the
   effect work one page may take); KB_WARN_PDF_TEXT, KB_WARN_PDF_FONT (PDF:
   drawn, with a character or face the PDF cannot show); KB_ERR_RECORDING.
   On label sheets the field values are freed after each label is drawn
   (not when the result is one of the barcode codes or warnings). The
   items choose their own fonts, pens, fills and colours; afterwards the
   job's own (kbSetFont, kbSetLong) are on the page again, as when a page
   opens. */
KB_API int32_t kbDrawForm(int32_t handle, int32_t mode);

/* ---- settings by key ------------------------------------------------------ */
/* kbSetLong keys (values after the name; lengths 0.01 mm). Drawing settings
   may be given at any time and stay for later pages; given after
   kbStartDoc with no page open, kbSetLong opens the next page. The PDF
   security keys (41-45) and the QR module keys (52, 53) are in their
   blocks below. */
enum {
    KB_LONG_PEN_WIDTH = 1,          /* 0 or more; a pen wider than a dot is solid */
    KB_LONG_PEN_STYLE = 2,          /* KB_PEN_* */
    KB_LONG_FILL = 3,               /* fill code: 0-39, 201-248 (textures), KB_FILL_SOLID_ALIAS (as 1) */
    KB_LONG_OUTLINE = 4,            /* KB_OUTLINE_ON: shapes get an outline in the pen, KB_OUTLINE_OFF none */
    KB_LONG_BACKGROUND_MODE = 5,    /* KB_BACKGROUND_TRANSPARENT or _OPAQUE */
    KB_LONG_COLOR_OUTPUT = 6,       /* 1 colour, 0 black and white (a PDF job without a form starts at 0) */
    KB_LONG_TEXT_COLOUR = 7,        /* 0x00BBGGRR (black when not in colour) */
    KB_LONG_BACKGROUND_COLOUR = 8,  /* 0x00BBGGRR (white when not in colour) */
    KB_LONG_TRUNCATE_VALUES = 9,    /* 1 a value longer than its mask is cut, 0 refused */
    KB_LONG_DIALOG_AS_DEFAULT = 11, /* 0, 1 */
    KB_LONG_IMAGE_FIT = 12,         /* 1 an image without resolution fills its box, 0 keeps its shape */
    KB_LONG_LABEL_START = 13,       /* label sheets: first label, 1 to columns x rows */
    KB_LONG_DIRECT_MODE = 14,       /* KB_DIRECT_OFF or KB_DIRECT_ON (not on PDF jobs) */
    KB_LONG_LINE_CAP = 15,          /* KB_CAP_* */
    KB_LONG_LINE_JOIN = 16,         /* KB_JOIN_* */
    KB_LONG_SECTION_POSITION = 25,  /* version-901 forms: the section position, 0.1 mm */
    KB_LONG_JPEG_QUALITY = 35,      /* 1-100, 100 by default */
    KB_LONG_JPEG_PROGRESSIVE = 36,  /* 1 progressive (the default), 0 baseline */
    KB_LONG_TIFF_UNCOMPRESSED = 37, /* 1 uncompressed, 0 compressed */
    KB_LONG_OFFSET_RULE = 38,       /* 0-9: how form offsets apply */
    KB_LONG_STRING_MODE = 46,       /* KB_STRINGS_* */
    KB_LONG_PDF_SETTING = 70,       /* PDF jobs: handed to the PDF writer */
    KB_LONG_SCRIPT_GAP = 90,        /* 0, 1 */
    KB_LONG_PITCH_PER_BYTE = 91     /* 0, 1 */
};
enum { KB_PEN_SOLID = 0, KB_PEN_DASH = 1, KB_PEN_DOT = 2, KB_PEN_DASHDOT = 3, KB_PEN_DASHDOTDOT = 4 };
/* The same dashes as geometric pens, with the line cap and join. */
enum {
    KB_PEN_GEOMETRIC_DASH = 11,
    KB_PEN_GEOMETRIC_DOT = 12,
    KB_PEN_GEOMETRIC_DASHDOT = 13,
    KB_PEN_GEOMETRIC_DASHDOTDOT = 14
};
enum { KB_BACKGROUND_TRANSPARENT = 1, KB_BACKGROUND_OPAQUE = 2 };
enum { KB_OUTLINE_OFF = 0, KB_OUTLINE_ON = 1 };
enum { KB_FILL_SOLID_ALIAS = 1000 }; /* KB_LONG_FILL: solid fill */
enum { KB_DIRECT_OFF = 1, KB_DIRECT_ON = 2 };
enum { KB_CAP_ROUND = 0, KB_CAP_SQUARE = 1, KB_CAP_FLAT = 2 };
enum { KB_JOIN_ROUND = 0, KB_JOIN_MITER = 1, KB_JOIN_BEVEL = 2 };
/* String modes: code page 932 (0 and 1) or UTF-8 (2) for the job's texts. */
enum { KB_STRINGS_CP932 = 0, KB_STRINGS_UTF8 = 2 };

/* kbSetString keys (lengths in bytes). The PDF password, face and font-map
   keys (20, 21, 29, 55) are in their blocks below. */
enum {
    KB_STRING_FORM_FOLDER = 1,     /* 1-256: folder of form and printer-settings files */
    KB_STRING_IMAGE_FOLDER = 2,    /* 1-256: folder of image files */
    KB_STRING_MASK_OPTION = 3,     /* its first byte (null or "": none): the fill character of masks */
    KB_STRING_FIELD_SEPARATOR = 4, /* first byte TAB, space, ',', ':' or ';': grid value separator */
    KB_STRING_HEADER_TEXT1 = 11,   /* the five texts of the collection and recording headers */
    KB_STRING_HEADER_TEXT2 = 12,   /* (the first 32 bytes of each) */
    KB_STRING_HEADER_TEXT3 = 13,
    KB_STRING_HEADER_TEXT4 = 14,
    KB_STRING_HEADER_TEXT5 = 15,
    KB_STRING_SERVICE_TEXT1 = 16, /* 1-20 bytes, kept for the print service */
    KB_STRING_SERVICE_TEXT2 = 17, /* 1-20 bytes, kept for the print service */
    KB_STRING_SERVICE_FLAGS = 18, /* three of 'N', 'R', 'W', kept for the print service */
    KB_STRING_PAGE_TITLE = 19,    /* 1-100: bookmark title of the current PDF page */
    KB_STRING_PDF_AUTHOR = 22,    /* 22-28: the PDF's document information, 0-256 bytes, */
    KB_STRING_PDF_CREATOR = 23,   /* set before kbStartDoc */
    KB_STRING_PDF_TITLE = 24,
    KB_STRING_PDF_SUBJECT = 25,
    KB_STRING_PDF_KEYWORDS = 26,
    KB_STRING_PDF_PRODUCER = 27,
    KB_STRING_PDF_TRAPPED = 28,
    KB_STRING_EUDC_FILE = 31,       /* 1-260: the user-defined character file */
    KB_STRING_DOC_DATATYPE = 34,    /* 1-260: datatype of printer documents */
    KB_STRING_CAPTURE_FOLDER = 51,  /* 1-260: folder of the capture file */
    KB_STRING_CAPTURE_PRINTER = 52, /* 1-260: printer of a captured printer job */
    KB_STRING_OUTPUT_NAME = 53,     /* 1-260: page-image jobs: the name of the next page's file */
    KB_STRING_ERA = 54              /* exactly 18 bytes: an era definition (up to three) */
};

/* kbGetLong keys. Lengths in 0.1 mm; form values are of the loaded section. */
enum {
    KB_QUERY_ORIENTATION = 1, /* the form's orientation code */
    /* the form's paper: 8 A3, 9 A4, 11 A5, 12 B4, 13 B5, 43 postcard, 45, 46, 256 user size, 0 other */
    KB_QUERY_PAPER = 2,
    KB_QUERY_PAPER_WIDTH = 3,
    KB_QUERY_PAPER_HEIGHT = 4,
    KB_QUERY_SPOOL_JOB_ID = 5,  /* the print server's id of the printer job */
    KB_QUERY_SECTION_COUNT = 6, /* sections in the form file */
    KB_QUERY_OUTPUT_DC = 7,     /* the job's output DC (low 32 bits), for drawDib */
    KB_QUERY_MARGIN_LEFT = 8,
    KB_QUERY_MARGIN_TOP = 9,
    KB_QUERY_PRINTABLE_OFFSET_X = 10, /* the device's unprintable margin */
    KB_QUERY_PRINTABLE_OFFSET_Y = 11,
    KB_QUERY_LABEL_SHEET = 12, /* 1 the section is a label sheet, 0 not */
    KB_QUERY_LABEL_WIDTH = 13,
    KB_QUERY_LABEL_HEIGHT = 14,
    KB_QUERY_LABEL_COLUMNS = 15, /* a count */
    KB_QUERY_LABEL_ROWS = 16,    /* a count */
    KB_QUERY_LABEL_GAP_X = 17,
    KB_QUERY_LABEL_GAP_Y = 18,
    KB_QUERY_PHYSICAL_WIDTH = 19, /* the device's whole page */
    KB_QUERY_PHYSICAL_HEIGHT = 20,
    KB_QUERY_LAST_ERROR = 21,      /* the system error of the last document or page call */
    KB_QUERY_DOCUMENT_SIZE = 22,   /* bytes kbGetDocument hands over (PDF: with a final zero byte) */
    KB_QUERY_PDF_FAILED_CHAR = 23, /* the character KB_WARN_PDF_TEXT was about */
    KB_QUERY_FIRST_LABEL_HEIGHT = 24,
    KB_QUERY_SECTION_POSITION = 25, /* as set with KB_LONG_SECTION_POSITION */
    KB_QUERY_AREA_WIDTH = 26,       /* the form's drawing area */
    KB_QUERY_AREA_HEIGHT = 27
};

/* kbSetLong: 0; KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT (a key not listed or
   a value refused: nothing changes); KB_ERR_DOCUMENT_STARTED (PDF keys
   during a document); KB_ERR_PEN, KB_ERR_BRUSH (for the open page);
   KB_ERR_RECORDING.
   kbGetLong: the value; KB_ERR_BAD_ARGUMENT for a key not listed (and
   KB_QUERY_DOCUMENT_SIZE on kinds without a document to hand over, or of a
   PDF not finished yet); KB_ERR_BAD_HANDLE; KB_ERR_OUTPUT_MISSING (the size
   of a missing capture file); KB_ERR_RECORDING (the size of a kept
   recording before its first kbEndDoc).
   kbSetString: text in the job's string mode; 0; KB_ERR_BAD_HANDLE;
   KB_ERR_BAD_ARGUMENT (a key not listed, no text, a length outside the
   key's, KB_STRING_OUTPUT_NAME on other than page-image jobs);
   KB_ERR_DOCUMENT_STARTED; KB_WARN_PDF_FONT; KB_ERR_RECORDING.
   kbSetStringW: only KB_STRING_PAGE_TITLE, 1 to 100 UTF-16 units; else
   KB_ERR_BAD_ARGUMENT; KB_ERR_BAD_HANDLE; KB_ERR_RECORDING. */
KB_API int32_t kbSetLong(int32_t handle, int32_t key, int32_t value);
KB_API int32_t kbGetLong(int32_t handle, int32_t key);
KB_API int32_t kbSetString(int32_t handle, int32_t key, const char *text);
KB_API int32_t kbSetStringW(int32_t handle, int32_t key, const uint16_t *text); /* UTF-16 */

/* ---- textures -------------------------------------------------------------- */
/* Packs the picture file inputPath and appends it to outputPath as C source
   text (the packed and plain lengths as TEXCMPLEN<n> and TEXTURELEN<n>,
   the bytes as the array texture<n>). 1 done; 0 the input could not be
   read whole; -1 a file cannot be opened (the input no regular file; the
   output a symbolic link, another user's file or no regular file) or
   packing failed. */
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
   Fonts. Text in the Japanese faces ("ＭＳ 明朝", "ＭＳ ゴシック", their
   proportional, Latin-spelled and HG forms: IPA Mincho and IPA Gothic on
   Linux), and the Japanese characters of Latin faces, are written as fonts
   of the Adobe-Japan1 collection that are not embedded, named by the face
   drawn (IPAMincho, IPAPGothic, ...); their descriptors say Mincho (serif)
   or Gothic (sans serif), fixed or proportional, with the face's family
   class and PANOSE numbers. A reader with the face draws it; a reader
   without it draws a Japanese face of its own for the collection, of the
   kind the descriptor names where it reads it (poppler picks one of that
   kind from the system's faces; Ghostscript takes the face its CID font
   map names, else its one substitute for the collection, on Debian a
   Mincho). scripts/install-deps.sh registers the installed Japanese faces
   with Ghostscript, so that PDF files printed on that machine show each
   face as itself. Latin faces are written as the standard font of their
   widths or embedded as subsets; vertical faces and the faces named here
   are embedded.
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
/* Sets the value of the data field `name` (1 to 30 bytes; kbSetFieldTextW:
   UTF-16 units) of the loaded section for the open page; kbDrawForm draws
   it. Call after kbStartDoc (the call opens the page when none is open);
   the values are freed when the page ends. value: null is the empty text;
   the field's mask (a fill mask or a number or date picture) formats it.
   0; KB_ERR_BAD_ARGUMENT (no name, or one of another length);
   KB_ERR_BAD_HANDLE; the page start's codes (KB_ERR_NO_DOCUMENT before
   kbStartDoc); KB_ERR_FIELD_NOT_FOUND (also with no form loaded);
   KB_ERR_VALUE_MASK; KB_ERR_VALUE_TOO_LONG (the value is then kept cut
   when KB_LONG_TRUNCATE_VALUES is 1); KB_ERR_OUT_OF_MEMORY; -1 for
   kbSetFieldTextW on a field of an old form whose mask begins with '!';
   KB_ERR_RECORDING. */
KB_API int32_t kbSetFieldText(int32_t handle, const char *name, const char *value);
KB_API int32_t kbSetFieldTextW(int32_t handle, const uint16_t *name, const uint16_t *value);

/* kbSetFieldGrid, kbSetFieldGridW: row `row` (1 to KB_GRID_ROW_MAX, and at
   most the grid's row count) of the GRID field `name` (1 to 30 bytes or
   UTF-16 units) from `text`, its cells separated by the field separator
   (string setting 4, "," by default; a null text is empty). Each cell is
   formatted by its column's mask as a text field's value is; the row keeps
   the page's last value. Results: KB_OK; -71 or -72 for the last cell its
   mask refused or cut, with the row stored; KB_ERR_BAD_ARGUMENT for a null
   or bad name or a row outside the grid; KB_ERR_BAD_HANDLE; the page
   start's codes (KB_ERR_NO_DOCUMENT before kbStartDoc); -70 when the form
   has no grid of that name; KB_ERR_OUT_OF_MEMORY; KB_ERR_RECORDING. In UTF-8 string mode kbSetFieldGrid takes UTF-8 and
   stores the row as kbSetFieldGridW does. */
#define KB_GRID_ROW_MAX 100
KB_API int32_t kbSetFieldGrid(int32_t handle, const char *name, int32_t row, const char *text);
KB_API int32_t kbSetFieldGridW(int32_t handle, const uint16_t *name, int32_t row, const uint16_t *text);

/* kbSetFieldLong: overrides one property of a field for the page. `name` (1
   to 40 bytes) is a DATA field (forms before version 701), a DATA2 field, or
   a grid: "name" for every cell, "name@R2" for row 2, "name@C3" for column
   3, "name@R2C3" for one cell (R and C in either case and order, up to 9
   digits each). The first override set for a field, cell and property in a
   page is the one drawn; overrides end with the page. Properties and values:
   KB_FIELD_SIZE 1 to 2000 (0.1 pt), KB_FIELD_BOLD and KB_FIELD_ITALIC 0 or 1,
   KB_FIELD_ALIGNMENT 0 to 3, KB_FIELD_RULE1 and KB_FIELD_RULE2 0 to 7,
   KB_FIELD_TEXT_COLOUR, KB_FIELD_BACKGROUND and KB_FIELD_OUTLINE_COLOUR any
   0x00BBGGRR, KB_FIELD_RULE_OFFSET -50 to 50. DATA fields draw only the text
   and background colours. Results: KB_OK; KB_ERR_BAD_ARGUMENT for a property
   or value outside these, a bad name, or a DATA2 selection button;
   KB_ERR_BAD_HANDLE; the page start's codes (KB_ERR_NO_DOCUMENT before
   kbStartDoc); -70 for no field of that name or a malformed cell suffix; -1
   when the override list cannot grow (the page's overrides are then
   dropped); KB_ERR_RECORDING. */
enum {
    KB_FIELD_SIZE = 1,
    KB_FIELD_BOLD = 2,
    KB_FIELD_ITALIC = 3,
    KB_FIELD_ALIGNMENT = 4,
    KB_FIELD_RULE1 = 5,
    KB_FIELD_RULE2 = 6,
    KB_FIELD_TEXT_COLOUR = 7,
    KB_FIELD_BACKGROUND = 8,
    KB_FIELD_RULE_OFFSET = 9,
    KB_FIELD_OUTLINE_COLOUR = 10
};
KB_API int32_t kbSetFieldLong(int32_t handle, const char *name, int32_t property, int32_t value);

/* Values of the form's BIG items for the page. `name` (1 to 30 bytes) names
   every barcode, image or chart item whose content the form leaves to the
   caller; in UTF-8 string mode the texts are UTF-8. Common results: KB_OK;
   KB_ERR_BAD_ARGUMENT for a null or bad name or an argument outside the
   limits below; KB_ERR_BAD_HANDLE; the page start's codes
   (KB_ERR_NO_DOCUMENT before kbStartDoc); -70 when no such item takes a
   value; KB_ERR_OUT_OF_MEMORY; KB_ERR_RECORDING.
   kbSetFieldBarcode: the data (at most KB_BARCODE_DATA_MAX bytes; null is
   empty) of the first barcode item of that name, checked against its
   symbology: KB_ERR_BARCODE_CHAR or KB_ERR_BARCODE_LENGTH, and nothing
   stored, for data the symbology refuses (KB_ERR_BARCODE_CHAR also for a
   character code page 932 lacks, in UTF-8 string mode). A two-dimensional item also
   refuses data its symbol (of the item's level, version and size) cannot
   hold, with the code kbDrawBarcode gives for the same data and
   parameters: KB_ERR_BARCODE_LENGTH, or KB_ERR_BAD_ARGUMENT when the
   item's parameters are out of range or make no symbol of the data (a
   MicroPDF417 text no version holds). Recording jobs check the data so
   before they record it. The readable text (check
   characters included, empty for two-dimensional types and empty data) is
   copied into `readableText` when it fits in KB_BARCODE_TEXT_LIMIT bytes
   with its terminator; `readableText` may be null.
   kbSetFieldBarcodeEx: the same with the buffer's size in bytes; when a
   non-empty readable text does not fit, nothing is stored and the size
   needed (its length + 1) is returned.
   kbSetFieldImage: the image file (at most 256 bytes; null or empty: no
   image) of every image item of that name; the file is looked for first
   under its base name in the image folder (string setting 2), then as
   given: KB_ERR_IMAGE_NOT_FOUND when neither exists.
   kbSetFieldImageData: `size` bytes of an image file in memory (PNG, JPEG,
   TIFF or BMP), copied; a negative size is KB_ERR_BAD_ARGUMENT.
   kbSetFieldGraph: the chart text (at most KB_CHART_TEXT_MAX bytes) of
   every chart item of that name, read when the item is drawn. */
#define KB_BARCODE_DATA_MAX 7089
#define KB_CHART_TEXT_MAX 32768
KB_API int32_t kbSetFieldBarcode(int32_t handle, const char *name, const char *data, char *readableText);
KB_API int32_t kbSetFieldBarcodeEx(int32_t handle, const char *name, const char *data, char *readableText,
                                   int32_t readableTextSize);
KB_API int32_t kbSetFieldImage(int32_t handle, const char *name, const char *fileName);
KB_API int32_t kbSetFieldImageData(int32_t handle, const char *name, int32_t size, const void *data);
KB_API int32_t kbSetFieldGraph(int32_t handle, const char *name, const char *text);


/* kbSetString KB_STRING_PDF_FONT_MAP: 1 to 100000 bytes of comma-separated
   pairs of a face and the face shown in its place ("*" stands for any face;
   each at most 31 bytes), for example "<face>,<substitute>". On PDF pages
   the characters of two UTF-16 units (those beyond U+FFFF) of text drawn in
   a mapped face are shown in its substitute, from the next text drawn on;
   other kinds keep the map and draw as before. Another length: -2. */
enum { KB_STRING_PDF_FONT_MAP = 55 };

/* ---- spooler jobs and raw printing (texts in code page 932) --------------- */
/* The texts reach the print server in UTF-8 and come back from it in code
   page 932. The default printer is the one `lpstat -d` shows (LPDEST, then
   PRINTER, then the user's lpoptions default, then the server's), else the
   built-in "Microsoft XPS Document Writer". A printer job's document goes
   to the print server as PDF: a raw queue passes it to its printer as it
   is, so such a printer must take PDF.

   printer: a printer's name of at most 256 bytes (KB_ERR_PRINTER_NOT_LISTED
   for none or a longer one); jobId: the print server's job id (a printer
   job's is kbGetLong KB_QUERY_SPOOL_JOB_ID). */
/* kbSetJobStatus commands. */
enum { KB_JOB_PAUSE = 1, KB_JOB_RESUME = 2, KB_JOB_CANCEL = 3, KB_JOB_RESTART = 4 };
/* Status bits kbGetJobStatus gives (0: queued, nothing to report). */
enum {
    KB_JOB_STATUS_PAUSED = 0x0001, /* held */
    KB_JOB_STATUS_ERROR = 0x0002,  /* stopped or aborted */
    KB_JOB_STATUS_PRINTING = 0x0010,
    KB_JOB_STATUS_DELETED = 0x0100, /* cancelled */
    KB_JOB_STATUS_PRINTED = 0x0080  /* completed */
};
/* 0; KB_ERR_BAD_ARGUMENT (a command not listed); KB_ERR_PRINTER_NOT_LISTED;
   KB_ERR_PRINTER_NOT_OPENED; KB_ERR_JOB_COMMAND (refused). */
KB_API int32_t kbSetJobStatus(const char *printer, int32_t jobId, int32_t command);
/* The job's KB_JOB_STATUS_* bits (0 or more); KB_ERR_PRINTER_NOT_LISTED;
   KB_ERR_JOB_NOT_FOUND. */
KB_API int32_t kbGetJobStatus(const char *printer, int32_t jobId);
/* kbGetJobInfo: one job's line into buffer, as comma-separated fields:
     printer,machine,user,document,datatype,status text,
     status bits,priority,position,total pages,pages printed,
     H:M:S Y/M/D (the submission time, local; numbers without leading zeros)
   A text the server does not give is empty. kbGetAllJobInfo: for each job
   of the queue the job id and a comma, then the same fields, then CR LF.
   The text is copied with its terminator when shorter than size: 0;
   otherwise the size it needs (length + 1) and nothing is copied.
   KB_ERR_PRINTER_NOT_LISTED (also an empty name); KB_ERR_BAD_ARGUMENT (a
   negative size, or a size without buffer); KB_ERR_JOB_NOT_FOUND (no such
   job; kbGetAllJobInfo: the queue cannot be read); kbGetAllJobInfo also
   KB_ERR_PRINTER_NOT_OPENED. */
KB_API int32_t kbGetJobInfo(const char *printer, int32_t jobId, int32_t size, char *buffer);
KB_API int32_t kbGetAllJobInfo(const char *printer, int32_t size, char *buffer);
/* Hands the file to the printer unchanged and once, whatever copies the
   printer's defaults ask for (a raw job; printer empty or null: the
   default printer). An empty file prints nothing and leaves no job: 0.
   0; KB_ERR_BAD_ARGUMENT (a printer name of 256 bytes or more) or one of
   these. */
enum {
    KB_RAW_FILE_NOT_OPENED = -4,    /* the file cannot be opened */
    KB_RAW_PRINTER_NOT_OPENED = -5, /* the printer cannot be opened, or there is none */
    KB_RAW_DOCUMENT_REFUSED = -6,   /* the print server refused the document */
    KB_RAW_PRINTER_NOT_CLOSED = -7  /* the printer could not be closed */
};
KB_API int32_t kbPrintFile(const char *fileName, const char *printer);

/* ---- free text (face and text in code page 932, or UTF-8 in string mode 2;
   kbExtDrawText's text always in code page 932; kbDrawTextW in UTF-16) ---- */
/* The font of the free text, kept for the job's later pages too, and
   after forms, charts and barcodes drawn or loaded on the page (a form
   loaded on the page makes it again in that form's font sizes). Free
   text drawn before the first kbSetFont is set in the default font,
   "ＭＳ 明朝" (IPA Mincho on Linux) at KB_FONT_DEFAULT_SIZE (10.5 pt),
   regular, upright, at its natural width, the same on page images, PDF
   pages and printers; kbDrawText then keeps it as if kbSetFont had chosen
   it.
   face: a font face (at most 33 bytes; "@" before the name: the vertical
   form of the face); size: 0.1 pt, 1 to KB_FONT_SIZE_MAX; italic, bold:
   0 or 1; width: percent of the face's natural width, 1 to
   KB_FONT_WIDTH_MAX (KB_FONT_NATURAL_WIDTH for the natural width; 0 is
   refused); angle: degrees counter-clockwise, 0 to 359. 0;
   KB_ERR_BAD_ARGUMENT; KB_ERR_BAD_HANDLE; KB_ERR_FONT (not made);
   KB_WARN_PDF_FONT (PDF: the font is set, but the writer did not register
   the face, kbGetString KB_STRING_PDF_FONT_WARNING names it);
   KB_ERR_RECORDING. */
#define KB_FONT_NATURAL_WIDTH 100
#define KB_FONT_WIDTH_MAX 1000
#define KB_FONT_SIZE_MAX 2000
#define KB_FONT_DEFAULT_SIZE 105
KB_API int32_t kbSetFont(int32_t handle, const char *face, int32_t size, int32_t italic, int32_t bold,
                         int32_t width, int32_t angle);
/* kbExtDrawText: one line of text squeezed into the box x1, y1 - x2, y2
   (0.01 mm from the form's origin) in the face of kbSetFont (before it,
   the default face): the font is sized so that the line fills the box's
   width, its height kept between minPercent and maxPercent of twice the
   width per character (100, 100: the natural proportion). align:
   KB_FIT_LEFT, KB_FIT_RIGHT (the text ends at x2) or KB_FIT_CENTER. The
   text goes straight to the job's output device context (a window, a
   printer page): nothing of it reaches a PDF document, a page image or a
   recording. 0; KB_ERR_BAD_ARGUMENT (no text, x2 not above x1, align);
   KB_ERR_BAD_HANDLE; KB_ERR_FONT (no font fits, as in a box narrower than
   one dot a byte); the page start's codes. */
enum { KB_FIT_LEFT = 0, KB_FIT_RIGHT = 1, KB_FIT_CENTER = 2 };
KB_API int32_t kbExtDrawText(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t align,
                             int32_t maxPercent, int32_t minPercent, const char *text);
/* kbDrawText, kbDrawTextW: text laid out in the box x1, y1 - x2, y2 (0.01 mm
   from the form's origin) in the font of kbSetFont and the colour of
   KB_LONG_TEXT_COLOUR, on every kind (PDF pages as text). CR LF breaks
   lines. Variation selectors (U+FE00-U+FE0F, U+E0100-U+E01EF) take no
   room and show nothing: the character before one is drawn in the face's
   own form on every output, and is what a PDF page or a printer's page
   gives back as text. charPitch, linePitch: extra room between characters
   and between lines in points, KB_PITCH_MIN to KB_PITCH_MAX (0: none); a
   pitch outside them is refused and nothing is drawn. align: KB_ALIGN_*,
   along the line; direction: KB_DIRECTION_*; lineMode: KB_LINES_*;
   kinsoku: KB_KINSOKU_OFF or _ON (Japanese line-breaking rules, from the
   loaded form's lists: without a form there is none); wordWrap: KB_WORD_WRAP_OFF
   or _ON (single-byte words kept whole). Vertical text stands upright in
   the plain face at angle 0, or in the "@" face at angle 270, which also
   sets punctuation in its vertical forms; an "@" face at angle 0 draws its
   characters lying on their side, as the device draws that face, so that
   they read from the bottom up. 0; KB_ERR_BAD_ARGUMENT (a value
   outside these, no text); KB_ERR_BAD_HANDLE; KB_WARN_PDF_TEXT (PDF: a
   character could not be shown, kbGetLong KB_QUERY_PDF_FAILED_CHAR gives
   it); KB_ERR_FONT (before any kbSetFont: the default font could not be
   made); the page start's codes (KB_ERR_NO_DOCUMENT before kbStartDoc);
   KB_ERR_RECORDING. */
enum { KB_PITCH_MIN = -128, KB_PITCH_MAX = 127 };
enum { KB_ALIGN_START = 0, KB_ALIGN_END = 1, KB_ALIGN_CENTER = 2, KB_ALIGN_JUSTIFY = 3 };
enum {
    KB_DIRECTION_HORIZONTAL = 0,
    KB_DIRECTION_VERTICAL = 1,            /* top to bottom, lines right to left */
    KB_DIRECTION_HORIZONTAL_REVERSED = 2, /* each line's characters in reverse order */
    KB_DIRECTION_VERTICAL_REVERSED = 3
};
enum {
    KB_LINES_FROM_NEAR_EDGE = 0, /* several lines from the top (vertical: right) edge */
    KB_LINES_FROM_FAR_EDGE = 1,  /* several lines from the far edge */
    KB_LINE_SINGLE = 2           /* one line at the near edge, line breaks dropped */
};
enum { KB_KINSOKU_OFF = 0, KB_KINSOKU_ON = 1 };
enum { KB_WORD_WRAP_OFF = 0, KB_WORD_WRAP_ON = 1 };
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
/* Results of the barcode functions: the result codes above; for
   KB_BARCODE_CUSTOMER, KB_ERR_CUSTOMER_ADDRESS when the address does not
   begin with its 7-digit postal code, or holds a kanji numeral above
   2147483647. */
/* Two-dimensional parameter values. QR Code levels (Micro QR: L, M, Q). */
enum { KB_QR_LEVEL_L = 0, KB_QR_LEVEL_M = 1, KB_QR_LEVEL_Q = 2, KB_QR_LEVEL_H = 3 };
/* Versions (QR Code 1-40, Micro QR 1-4 for M1-M4, MicroPDF417 1-34) and the
   automatic choice; masks 0-7 (Micro QR 0-3) or the one with the best
   score. */
enum { KB_QR_VERSION_AUTO = 0, KB_QR_MASK_AUTO = 8, KB_MICRO_PDF417_VERSION_AUTO = 0 };
/* PDF417: levels 0-8 (2 to 512 error correction codewords) or automatic;
   columns 1-30 and rows 3-90, or both automatic. */
enum { KB_PDF417_LEVEL_AUTO = 9, KB_PDF417_SIZE_AUTO = 0 };
/* kbSetLong keys: the growth of each dark QR Code / Micro QR module drawn
   as a rectangle, -100 to 100 (100 adds a twentieth of a module on every
   side, negative values shrink it). */
enum { KB_LONG_QR_MODULE_ADJUST = 52, KB_LONG_MICRO_QR_MODULE_ADJUST = 53 };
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
   above 0 (the customer barcode takes any value); for QR Code and Micro QR
   the side of the square symbol, for PDF417 and MicroPDF417 the symbol's
   height (its width when turned a quarter), also above 0.
   paramText: null or "" for the default widths (a module or narrow element
   of 0.44 mm to the nearest dot), else comma-separated numbers. Every
   width, length and gap is converted once to the nearest dot of the page
   (to the nearest hundredth or thousandth of a dot where the symbol is
   placed that finely), so widths keep their ratios at any resolution:
     linear types: "b1,b2,b3,b4,s1,s2,s3,s4", hundredths of a millimetre
       (micrometres for KB_BARCODE_CODE128_FINE). EAN, UPC and Code 128: the
       widths of bars and spaces of 1, 2, 3 and 4 modules. Code 39, NW-7 and
       ITF: b1 narrow bar, b2 wide bar, s1 narrow space, s2 wide space. A
       negative b1 selects the defaults.
     KB_BARCODE_CUSTOMER: "L,T,w,g": long-bar length (also the symbol's
       height), timing-bar length (at most L), bar width (at least one dot)
       and space between bars, hundredths of a millimetre, e.g.
       "360,120,60,60"; it has no defaults, so paramText is required.
     QR Code: "level,version,mask" (0-3, 0-40, 0-8); Micro QR (0-2, 0-4,
     0-3 or 8); PDF417 "level,columns,rows,ratio" (0-9, 0-30, 0 or 3-90,
     10-1000); MicroPDF417 "version,ratio" (0-34, 10-1000). See the
     KB_QR_* and KB_PDF417_* values below. A version of 0 takes the smallest
     that holds the data; a version asked that is too small is refused.
     The PDF417 level is a minimum, raised as far as the size allows; with
     columns and rows both 0 the size is chosen; ratio is the module width
     in percent of a row's height (33 without a parameter text).
   gap: the space between Code 39 and NW-7 characters in hundredths of a
   millimetre, 0 or more; 0 (or a gap under half a dot) selects 3 or 4
   narrow widths.
   type: a KB_BARCODE_* symbology; checkFlag: KB_BARCODE_NO_CHECK or
   KB_BARCODE_ADD_CHECK (only these two for Code 39, NW-7 and Code 128);
   direction: KB_BARCODE_TURN_0 to KB_BARCODE_TURN_270 (ignored by
   KB_BARCODE_QR; the two-dimensional symbols turn counter-clockwise). The symbol lies in the box of its width along the reading
   direction and its height across it, from (x, y).
   data: the text to encode (code page 932, or UTF-8 in string mode 2, where
   data with a character code page 932 lacks is refused). QR Code and Micro
   QR encode Shift_JIS kanji in kanji mode and every other byte as it is. For
   Code 128 it is the list of symbol values 0 to 105, start code (103, 104
   or 105) first, separated by commas, at most 200 values; the check value
   (with KB_BARCODE_ADD_CHECK) and the stop code are added. For the customer
   barcode it is the postal code (7 digits, hyphens allowed, single-byte or
   full-width) followed by the address as written on mail: kanji numerals
   (一-九, 壱弐参, 十拾百千) are read as numbers, 丁目 番地 地割 丁 番 号 線 の ノ
   as hyphens, full-width digits and letters as single-byte ones, a floor
   "F" after a number is dropped, and other words vanish; the numbers and
   letters found (at most 13 code characters, letters taking two) follow the
   postal code in the symbol.
   text: receives the readable text: the digits with their check digit (EAN,
   UPC, ITF), "*" data [check] "*" (Code 39), the data with the check
   character before the stop character (NW-7; one character is followed by
   it), the check value in decimal or "" (Code 128), the address numbers
   and letters found, e.g. "3-30-8-403", without the postal code (customer
   barcode), "" for the two-dimensional types. Needed for the linear types and the customer
   barcode; it must hold KB_BARCODE_TEXT_LIMIT bytes, or the length of the
   text plus one.
   On PDF output the bars are placed to the hundredth of a PDF unit unless a
   loaded form asks for whole dots (forms of versions before 701 always do);
   KB_BARCODE_CODE128_FINE is placed to the thousandth of a dot everywhere.
   On recording jobs the call is checked, measured and recorded, not drawn,
   and text is not written.

   Results: KB_OK (also for empty data, which draws nothing);
   KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT for an argument outside the above,
   a null data or text, a two-dimensional parameter out of range, a PDF417
   size with only one of columns and rows 0, a MicroPDF417 text no version
   holds, a symbol whose position or size does not fit the device's 32-bit
   coordinates, a customer barcode without paramText or with lengths
   outside the above, or the reserved type 6;
   KB_ERR_CUSTOMER_ADDRESS (customer barcode) for an address without its
   postal code or with a numeral beyond 32 bits;
   KB_ERR_BARCODE_CHAR for a character (or Code 128 value) the symbology
   does not take, a character code page 932 lacks (string mode 2), and a
   UPC-E number system other than 0 or 1; KB_ERR_BARCODE_LENGTH for data of
   a wrong length or too many values, two-dimensional data that does not fit
   (the version asked, the largest symbol, 999 bytes for PDF417, 366 for
   MicroPDF417), and for a readable text that does not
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
 *          (fill code (negative: stock grey; a code that names no fill,
 *          such as 40-100 or 249-300, leaves the wall hollow, its outline and
 *          grid lines drawn), foreground and background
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
 * every step and category (each at least one dot). Flat bars, areas, lines
 * and scatter points of values past the scale are cut at the plot's edges
 * on every output (line markers a marker's size beyond them); 3D bars are
 * not cut. Pies need values that do not sum to 0 (a single series is a
 * full disc). Texts are in the job's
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
/* Copies the finished document into buffer, which holds the size kbGetLong
   KB_QUERY_DOCUMENT_SIZE gives; call after kbEndDoc. PDF jobs: the PDF (a
   PDF job without output name must be fetched, or kbClose gives
   KB_ERR_NO_PDF_OUTPUT); before kbEndDoc, and when the writer could not
   finish the document, KB_ERR_BAD_ARGUMENT here and from the size query.
   Kept recordings: the packed recording of the last document ended with
   kbEndDoc; KB_ERR_RECORDING (also from the size query) when there is
   none. Page images and TIFF: their bytes; captured printer jobs: the
   document the printer wrote into the capture file (KB_ERR_OUTPUT_MISSING
   before a document has ended). 0; KB_ERR_BAD_ARGUMENT (a kind without a document);
   KB_ERR_BAD_HANDLE; KB_ERR_OUT_OF_MEMORY (no buffer);
   KB_ERR_OUTPUT_MISSING. */
KB_API int32_t kbGetDocument(int32_t handle, uint8_t *buffer);
/* drawDib's own results, besides 0 and the page start's codes. */
enum {
    KB_DIB_NOT_FOR_PDF = -1, /* a metafile on a PDF page, or a BMP the PDF page cannot take */
    KB_DIB_BAD_SOURCE = -2,  /* no or a foreign dc, no path or one over 256 bytes, a file not
                                    opened, a PNG or TIFF not decoded for a PDF page */
    KB_DIB_NOT_DECODED = -3, /* the image was not decoded (also a handle that names no job) */
    KB_DIB_BMP_HEADER = -4,  /* a BMP whose headers or colour table are short, or whose
                                    header no decoder reads (see drawDib) */
    KB_DIB_BMP_PIXELS = -5,  /* a BMP whose pixel rows are short */
    KB_DIB_NOT_DRAWN = -7,   /* not drawn (also a picture the PDF writer refused) */
    KB_DIB_MEMORY = -8,      /* out of memory, or a picture too big to hold */
    KB_DIB_MEMORY_LOCK = -9, /* the picture's memory could not be reached */
    KB_DIB_BMP_OFFSET = -11  /* a BMP whose pixels would lie beyond its end */
};
/* Raster operations drawDib takes (rop): the image's white is transparent
   (KB_ROP_SRCAND) or the image covers its box (KB_ROP_SRCCOPY). */
#define KB_ROP_SRCCOPY 0x00CC0020u
#define KB_ROP_SRCAND 0x008800C6u
/* Draws an image file (BMP, JPEG, PNG, TIFF, EMF) into a box in device dots.
   Unlike the other drawing calls, x, y, w, h are dots of dc from its
   corner, with no form origin, zoom or offsets; zoom (percent) and dpi
   (dc's resolution) size an image with a resolution; imageDpi: the image's
   resolution, 0 for none; fit: 1 an image without resolution fills the box,
   0 keeps its proportions. The job's output DC is
   (KBHDC)(uint32_t)kbGetLong(handle, KB_QUERY_OUTPUT_DC); window is not
   used.
   path is in code page 932 in either string mode. dc must be a device
   context of the job's (its output DC, as kbGetLong key 7 gives it, its
   page bitmap's or the window DC it was opened with); on PDF jobs, which
   draw into the document, dc is not used. The page is opened when none is.
   Results (KB_DIB_* above): 0; the page start's code (-32 without a document); -2 for no or
   a foreign dc, no path or one over 256 bytes, a file that cannot be
   opened, a PNG or TIFF not decoded for a PDF page; -1 a metafile on a PDF
   page; -3 not decoded (also a handle that names no job); -4, -5, -11 a
   short or unreadable BMP (-4 also for a BMP header without width or rows,
   with planes other than 1, a bit count other than 1, 4, 8, 16, 24 and 32,
   a compression other than none, RLE8 on 8 bits or RLE4 on 4 bits (both
   stored bottom row first) and bit fields on 16 or 32 bits, or bit fields
   that leave a colour out; bit fields that are all 0 are read as 5-5-5 on 16
   bits and 8-8-8 on 32 bits, on every output); -7 not drawn (also a
   picture the PDF writer refused); -8 memory, or a picture whose decoding
   the page cannot afford (see kbDrawImage). */
KB_API int32_t drawDib(int32_t handle, KBHWND window, KBHDC dc, int32_t zoom, int32_t dpi, const char *path,
                       int32_t imageDpi, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t rop, int32_t fit);
/* Writes a fixed 400 x 320 test picture as a PNG file, as every output file
   is written (see kbStartDoc: whole or not at all, a link at the name
   replaced, the names refused there refused): 1 written, 0 failed. */
KB_API int32_t SaveBitmapAsPngFile(const char *path);

/* The largest picture the engine takes: 2^28 pixels (16384 x 16384). An
   image whose header claims more is refused before anything is allocated,
   with its decoder's failure code (drawDib and image items: -3 for JPEG,
   PNG and TIFF on devices, -3 for JPEG and -2 for PNG and TIFF on PDF
   output, -4 for BMP); an RLE picture is never expanded beyond it. A form
   whose paper would need a page bitmap beyond it at the job's resolution
   and zoom (page images, PDF jobs, printers drawing through a page bitmap)
   is refused by kbSetForm with -2, and kbStartDoc refuses to start a
   document on such a page with -2. */
#define KB_IMAGE_MAX_PIXELS 268435456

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
 * given (and when memory runs out). In string mode 2 texts come back in UTF-8, and sizes count the UTF-8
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

/* ---- printers, printer settings and the print dialogs ---------------------
 *
 * Printers are the print server's queues (CUPS) and the built-in virtual
 * printer "Microsoft XPS Document Writer", which writes each document as PDF
 * to the output file its job names. A printer job draws at its printer's
 * resolution on papers up to A3; a larger paper is drawn at the largest
 * whole fraction of it at which the page holds at most 2^24 dots (600 x
 * 794 mm at a quarter of 600 dpi), which the job's queries of the printer's
 * resolution then give; a document keeps its resolution when its paper
 * changes. The exports without a job handle take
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

/* Results: the result codes above (KB_ERR_OUT_OF_MEMORY also for no buffer
   where one is needed). */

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
   printer's settings, the dialog starts from it. The file is written as
   every output file is (kbStartDoc): it takes the name only once whole,
   the earlier file staying as it was when it cannot be; a name refused
   there gives KB_ERR_FILE_NOT_CREATED. 1 saved;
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
/* kbSetDevMode: applies printer settings to a printer job, and is how a
   job is put on a printer other than the default one: before kbStartDoc,
   that printer's name with a settings text (kbGetPrinterDevMode gives its
   defaults) or a printer-settings file. `settings` is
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
   were refused (the job's printer has the settings all the same).
   Recording jobs record the call: 0 or KB_ERR_RECORDING. Jobs of other
   kinds: 0, nothing changes. Strings in the job's string mode. */
KB_API int32_t kbSetDevMode(int32_t handle, int32_t mode, const char *printerName, const char *settings);

/* The print dialogs. Their input text holds up to seven comma-separated
   decimal fields: minimum page, maximum page, first page, last page,
   copies (default 1) and two switches; reading stops at the first empty
   field. With all fields given, the first page is raised to the minimum
   and the last lowered to the maximum. A page range is preset when first
   and last page are both above 0. With a display the GTK print dialog
   asks the user (printer, pages, copies, collation; where no page numbers
   can be chosen it offers no page range); without one the
   dialog answers as if OK was pressed on what it was given. This is the
   other way to choose a job's printer besides kbSetDevMode. The chosen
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

/* ---- free drawing: shapes and images ------------------------------------
 *
 * These functions draw on the job's current page (opening it when none is
 * open, as every drawing call does), next to a form or without one.
 * Positions are hundredths of a millimetre from the form's origin and are
 * placed like form items: the label cell, the page-origin and section
 * offsets and the zoom apply. The drawing state is the one the long
 * settings chose: pen width (KB_LONG_PEN_WIDTH, 0.01 mm), pen style
 * (KB_LONG_PEN_STYLE), fill (KB_LONG_FILL: 0-39 plain fills and patterns,
 * 201-248 two-colour textures, 1000 solid), outline (KB_LONG_OUTLINE: 1
 * draws the shapes of kbDrawBox, kbExtDrawBox, kbDrawEllipse,
 * kbExtDrawEllipse, kbDrawArc and kbDrawPolygon with the pen, 0 without an
 * outline), background mode (KB_LONG_BACKGROUND_MODE: 1 transparent, 2
 * opaque), pen and text colour (KB_LONG_TEXT_COLOUR) and background colour
 * (KB_LONG_BACKGROUND_COLOUR), colours as 0x00BBGGRR. kbDrawLine always
 * uses the pen. As a job starts, shapes have neither fill nor outline: they
 * show only once KB_LONG_FILL (3) or KB_LONG_OUTLINE (4) is given, and in
 * colour only with KB_LONG_COLOR_OUTPUT (6) at 1 (a PDF job without a form
 * starts in black and white). The pen is made by KB_LONG_PEN_WIDTH and
 * KB_LONG_PEN_STYLE, the brush by KB_LONG_FILL, each in the text colour
 * (and, for the brush, the background colour) of that moment: a colour set
 * afterwards reaches text and the bitmap patterns 12-39 at once, the pen
 * and the brush only when they are made again (at the latest on the next
 * page), on every output alike.
 *
 * Fills above 100 over a transparent background (the textures 201-248) are
 * painted by the drawing-object fill and the outline drawn over them; on
 * printers such a shape is drawn on the page kept beside the printer's and
 * its box copied to the printer. On PDF pages the shapes are vector paths
 * (textures over an opaque background are shown as the nearest hatch, over
 * a transparent one as their picture); a shape without outline, open
 * figures included, has no stroke.
 *
 * Results of every function here: KB_OK; KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT
 * as each function says; KB_ERR_OUT_OF_MEMORY; the page start's codes when
 * no page can be opened (KB_ERR_NO_DOCUMENT before kbStartDoc); KB_ERR_PEN
 * when the pen without outline cannot be made; the failed drawing step:
 * KB_ERR_MOVE_TO ... KB_ERR_POLY_BEZIER; KB_ERR_RECORDING (recording jobs
 * record the call instead of drawing). */

/* A line from (x1, y1) to (x2, y2) in the current pen (its end point is not
   set, as GDI draws lines). On PDF pages a stroked path with a round cap. */
KB_API int32_t kbDrawLine(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

/* Corner bits of rounded boxes (any combination). */
enum {
    KB_CORNER_TOP_LEFT = 1,
    KB_CORNER_TOP_RIGHT = 2,
    KB_CORNER_BOTTOM_LEFT = 4,
    KB_CORNER_BOTTOM_RIGHT = 8,
    KB_CORNER_ALL = 15
};
/* A box from (x1, y1) to (x2, y2), corners in either order, both edges
   included, filled and outlined. radius (0.01 mm) above 0 with corner bits
   rounds those corners with quarter curves; radius 0 or less, or corners 0,
   draws a square box. The radius is at most the box's height and width, and
   at most half of a side whose two corners are both rounded, so the
   outline never crosses itself. */
KB_API int32_t kbDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                         int32_t corners);
/* A box as kbDrawBox draws it, with these differences: the corners are taken
   in the order given (the left and top edge at x1 and y1); the radius is at
   most half the box's height and width; the texture origin, the
   drawing-object fill and the printer copy are left out (on printers the
   box is drawn on the printer and the page kept beside it, in the brush as
   it is); with KB_LONG_FILL 1000 the box is filled in the background colour
   (KB_LONG_BACKGROUND_COLOUR), the outline staying in the pen. On PDF pages
   it is a vector path like kbDrawBox's. Not recorded on recording jobs. */
KB_API int32_t kbExtDrawBox(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t radius,
                            int32_t corners);
/* An ellipse in the box (x1, y1)-(x2, y2), corners in either order. A GDI
   ellipse that cannot be drawn is not reported. */
KB_API int32_t kbDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
/* An ellipse drawn straight onto the job's output device context alone, in
   the pen and brush selected there (with KB_LONG_FILL 1000 in the background
   colour): page images and windows show it; on printers it reaches the
   printer but not the page kept beside it; on PDF jobs it leaves no mark in
   the document (the output device context only measures there). The
   corners are taken as given. Not recorded on recording jobs. Results as
   above, KB_ERR_ELLIPSE when the ellipse cannot be drawn. */
KB_API int32_t kbExtDrawEllipse(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

/* Arc kinds of kbDrawArc. */
enum { KB_ARC = 1, KB_PIE = 2, KB_CHORD = 3 };
/* Part of the ellipse in the box (x1, y1)-(x2, y2) (corners in either
   order) from the radial through (startX, startY) counter-clockwise (as
   long as the arc direction is not changed) to the radial through (endX,
   endY): an open arc (KB_ARC), a pie slice (KB_PIE) or a chord
   (KB_CHORD). KB_ERR_BAD_ARGUMENT for another type, before any page is
   opened; KB_ERR_ARC when it cannot be drawn. */
KB_API int32_t kbDrawArc(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t startX,
                         int32_t startY, int32_t endX, int32_t endY, int32_t type);

enum { KB_POLYGON_OPEN = 0, KB_POLYGON_CLOSED = 1 };
enum { KB_POLYGON_SMOOTHED = 0, KB_POLYGON_STRAIGHT = 1 };
/* Most characters one value of kbDrawPolygon's point text may have. */
#define KB_POLYGON_VALUE_MAX 10
/* A polygon (closed: KB_POLYGON_CLOSED, filled) or polyline
   (KB_POLYGON_OPEN) through the points of `points`, with straight sides
   (KB_POLYGON_STRAIGHT) or smoothed into a chain of cubic curves
   (KB_POLYGON_SMOOTHED: an open curve runs from the first to the last point
   with the points between as its guides; a closed one from the middle of
   the first side round to it again). `points`: decimal values in 0.01 mm
   separated by commas, "x1,y1,x2,y2,..." (code page 932 or UTF-8 in string
   mode 2); each value at most KB_POLYGON_VALUE_MAX characters, blanks and a
   sign allowed before the digits; an odd last value is ignored.
   KB_ERR_BAD_ARGUMENT without a text, for closed or straight other than 0
   and 1, for fewer than three points and for a value that is too long.
   Drawing failures: KB_ERR_POLYGON, KB_ERR_POLYLINE, KB_ERR_POLY_BEZIER
   (a smoothed open curve). */
KB_API int32_t kbDrawPolygon(int32_t handle, int32_t closed, int32_t straight, const char *points);

/* Modes of the image functions. */
enum {
    KB_IMAGE_TRANSPARENT_WHITE = 1, /* drawn with SRCAND: white shows what lies under it */
    KB_IMAGE_OPAQUE = 2             /* drawn with SRCCOPY */
};
#define KB_IMAGE_DPI_FIT 0      /* imageDpi: placed by the box and KB_LONG_IMAGE_FIT */
#define KB_IMAGE_DPI_MAX 10000
/* An image file (BMP/DIB, JPEG, PNG, TIFF or EMF, told by the name's ending,
   else by its first bytes) in the box (x1, y1)-(x2, y2), corners in either
   order. The file is looked up in the image folder (KB_STRING_IMAGE_FOLDER)
   by its base name first, then as named (code page 932, or UTF-8 in string
   mode 2; at most 256 characters). imageDpi 1 to KB_IMAGE_DPI_MAX: the
   image is drawn at zoom x its pixels x output dpi / imageDpi / 100 from
   the box's top-left corner, whatever the box's size; KB_IMAGE_DPI_FIT:
   it fills the box (KB_LONG_IMAGE_FIT 1) or keeps its aspect ratio, centred
   in the box (0). A metafile always fills the box. An image with more
   pixels across or down than it is drawn on is decoded no larger than its
   drawn size needs: a dot for each dot of page images and printers, two
   for each 1/144-inch unit of PDF pages (288 dots per inch); a smaller one
   is drawn as it is. The decoding is charged to what the page's drawing may
   cost (as effects are); an image the page cannot afford is left out with
   KB_ERR_OUT_OF_MEMORY and the rest of the page is drawn. On PDF pages the
   image is embedded once per file, mode and decoded size; JPEG, PNG and
   TIFF images kept in their aspect ratio then start at the box's corner
   instead of its centre; metafiles cannot go to PDF pages.
   Results: KB_OK; KB_ERR_BAD_HANDLE; KB_ERR_BAD_ARGUMENT for imageDpi above
   KB_IMAGE_DPI_MAX, an empty box with KB_IMAGE_DPI_FIT, another mode or no
   path (before any page is opened); the page start's codes;
   KB_ERR_IMAGE_FILE when the file cannot be opened; KB_ERR_IMAGE_FORMAT
   when it is not an image of a known kind or does not decode (also a
   JPEG of more than 100 scans or whose decoding would need more than 1 GB;
   the PNG chunks drawing does not read, such as text, are skipped unread);
   KB_ERR_OUT_OF_MEMORY (also an image the page cannot afford);
   KB_ERR_IMAGE_DRAW when it cannot be drawn (a
   metafile on a PDF page); KB_ERR_RECORDING (recording jobs record the
   call with the file). */
KB_API int32_t kbDrawImage(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t imageDpi,
                           int32_t mode, const char *path);
/* The same for an image of `size` bytes at `data`, told by its first bytes
   ("BM" BMP, "II" TIFF, "PNG" PNG, the JPEG start marker FF D8 FF for JFIF
   and Exif JPEGs; anything else is taken as an enhanced metafile). The
   bytes must hold the whole image as its headers describe it. On PDF pages
   every call embeds the image anew. KB_ERR_BAD_ARGUMENT also without data
   or for a size below 1; KB_ERR_IMAGE_FORMAT for data that is no image of a
   known kind or does not decode; other results as kbDrawImage. */
KB_API int32_t kbDrawImageData(int32_t handle, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                               uint32_t imageDpi, int32_t mode, int32_t size, const void *data);

/* ---- external (user-defined) characters -----------------------------------
 *
 * Characters of the user-defined area (code page 932 lead bytes 0xF0-0xF9;
 * in UTF-16 U+E000-U+E757) are printed as pictures in text, fields and free
 * text: from the job's external-character file when it lists the character,
 * else the system's own rendering of it (a character the system has no
 * picture for is left out). The picture fills the middle of the cell of a
 * full-width character ("あ") at the character's place along the line, in
 * the job's text colour (KB_LONG_TEXT_COLOUR), turned with the text's angle
 * (in vertical faces a further quarter turn counter-clockwise); texts of
 * forms whose fonts are not Unicode fonts show the file's pictures upright,
 * at the same place and size. On PDF pages the pictures are images of the
 * size they are drawn at, one pixel a PDF device unit (1/144 inch).
 *
 * kbSetString KB_STRING_EXTERNAL_CHAR_FILE names the file (1 to 260 bytes);
 * it is read whenever a character is looked up. Its layout, little-endian:
 *   u16 0 (not read); i16 count n; i16 glyph size s (every glyph s x s
 *   pixels); n u16 codes (lead byte in the high byte, trail byte in the low
 *   byte); then the n glyphs in the order of the codes, each s rows of
 *   ((s + 31) / 32) x 4 bytes, top row first, 1 bit a pixel, the most
 *   significant bit the leftmost pixel: a clear bit is ink, a set bit
 *   background.
 * A code listed twice takes its first glyph. A file whose count or size is
 * below 1, above KB_EXTERNAL_CHAR_MAX_COUNT or KB_EXTERNAL_CHAR_MAX_SIZE, or
 * whose glyphs do not all lie within it, lists no character. */
#define KB_STRING_EXTERNAL_CHAR_FILE 31
#define KB_EXTERNAL_CHAR_MAX_COUNT 8192
#define KB_EXTERNAL_CHAR_MAX_SIZE 1024

/* ---- metafile collections -------------------------------------------------
   A job of KB_KIND_COLLECTION (kbCreate with the kind 4) records every page as
   an enhanced metafile in the coordinates of its reference printer (the
   printerDc given to kbCreate, else the default printer) and writes them at
   kbEndDoc into one collection file named outputName. kbCreate needs a window
   or a window DC, pageWidth and pageHeight above 0 (0.01 mm: the picture's
   extent) and outputName (open error -2 without one, or when outputName plus
   KB_CMF_TEMP_SUFFIX_LENGTH is longer than 260 bytes). While the document
   runs, the page being recorded is kept in memory and the pages so far in a
   private scratch file in outputName's folder that only the job reaches
   (without a name where the file system allows, else under a random name
   removed as soon as it is made); kbEndDoc, kbAbortDoc and kbClose let it
   go. The collection file is written as every output file is (kbStartDoc):
   one whole collection or the earlier file is at the name. kbEndPage returns
   KB_ERR_COLLECTION_PAGE when the page could not be added (the file then
   holds the other pages); kbEndDoc ends an open page itself and returns
   KB_ERR_END_DOC when the collection file could not be written, else
   KB_ERR_COLLECTION_PAGE when a page of the document was left out, else 0.
   A later kbStartDoc on the same job records a new collection. The file
   carries the page size, string settings 11 to 15 and the reference
   printer's settings as a printer-settings text (orientation, paper, print
   quality and vertical resolution) for the printer that plays it.

   kbPrintCMF: prints collection files on one printer document. printer: the
   printer's name (empty or null: the default printer). documentName: the
   document's title (null: none). fileList: the files' names separated by
   KB_CMF_LIST_SEPARATOR (a tab), each at most KB_CMF_ENTRY_MAX bytes; the list
   ends at its end or at an empty entry (a leading tab, two tabs in a row),
   and at most KB_CMF_FILES_MAX files are played per copy. The list is played
   copies times (none for 0 or less). Each page is placed at offsetX, offsetY
   (0.01 mm from the printable area's corner) at zoom percent of its size.
   The first file sets the printer up with its settings (a file without
   settings leaves the printer's own) and starts the document; later files
   apply their settings to the printer as it prints. A file that fails ends
   its copy (the next copy still begins) and *failedIndex (when failedIndex is
   not null) receives its 1-based position in the list; a position stored by
   an earlier copy stays. Result: 0; KB_ERR_BAD_ARGUMENT for a null fileList
   or a placement beyond the printer's coordinates; -1 when the printer job
   cannot be opened; else the result of the last file played:
   KB_ERR_FILE_OPEN (the file cannot be opened, or its name is too long),
   KB_ERR_FILE_SHORT (the file is short, or its table or a page lies outside
   it or is no metafile), KB_ERR_NOT_COLLECTION (no collection's first bytes,
   or no page), KB_ERR_OUT_OF_MEMORY, KB_ERR_END_PAGE (a page could not be
   ended), or the failure of choosing the printer (-10), of its settings or
   of starting the document (-13, -14, -37). When the last file played
   failed, the document is abandoned; otherwise it is finished and a failure
   to finish it (KB_ERR_END_DOC) is the result. Texts in code page 932. The
   built-in virtual printer writes only to a file a job names, so printing a
   collection on it fails with -14. */
#define KB_CMF_LIST_SEPARATOR '\t'
#define KB_CMF_ENTRY_MAX 255
#define KB_CMF_FILES_MAX 50
#define KB_CMF_TEMP_SUFFIX_LENGTH 8
KB_API int32_t kbPrintCMF(int32_t zoom, int32_t offsetX, int32_t offsetY, int32_t copies, const char *printer,
                          const char *documentName, const char *fileList, int32_t *failedIndex);

#ifdef __cplusplus
}
#endif

#endif /* KBRAPI101_H */
