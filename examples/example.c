/* Opens a job of each output kind, prints one empty page and closes it,
 * showing every result; then prints the sample form (or the form file named
 * on the command line), an invoice with its fields, grid rows and QR Code
 * filled in, to a PDF file and to PNG page images. Files are written into the current folder. */
#include <stdio.h>
#include <unistd.h>

#include "kbrapi101.h"

struct sample {
    int32_t kind;
    const char *what;
    const char *createName; /* output name given to kbCreate */
    const char *docName;    /* output name given to kbStartDoc */
};

static void run(const struct sample *s) {
    /* A printer job with -1 as window DC: no window of our own; the printer
     * is made when the document starts. Window and collection jobs, which
     * need a window, take the desktop window (a 96-dpi screen DC) and
     * measure with the default printer. The page size is A4 in 0.01 mm. */
    KBHDC windowDc = s->kind == KB_KIND_PRINTER ? (KBHDC)-1 : 0;
    KBHWND window = s->kind == KB_KIND_WINDOW || s->kind == KB_KIND_COLLECTION ? KB_DESKTOP_WINDOW : 0;
    int32_t job = kbCreate(s->kind, window, 0, windowDc, 21000, 29700, s->createName);
    printf("kind %2d %-18s open %d", (int)s->kind, s->what, (int)job);
    if (job < 0) {
        printf(" (open error %d)\n", (int)kbGetOpenError());
        return;
    }
    int32_t start = kbStartDoc(job, "sample", s->docName);
    int32_t endPage = kbEndPage(job);
    int32_t endDoc = kbEndDoc(job);
    if (start != 0 && endDoc != 0) kbAbortDoc(job);
    int32_t close = kbClose(job);
    printf(", start %d, end page %d, end doc %d, close %d\n", (int)start, (int)endPage, (int)endDoc,
           (int)close);
}

/* The invoice's field values. The job is switched to UTF-8 strings, so
 * names and values are written as they are; the number and date pictures
 * of the form do the grouping and the era. */
struct fieldValue {
    const char *name;
    const char *value;
};

static const struct fieldValue invoice[] = {
    {"CUSTOMER", "株式会社 山田商事"},
    {"DATE", "2026/12/18"},
    {"NO", "2026-0042"},
    {"TOTAL", "26500"},
};

/* The invoice's rows: the cells of one row of the ROWS grid, separated by
 * commas (the field separator); each column's picture formats its cell. */
static const char *const rows[] = {
    "ボールペン 黒,120,85,10200",
    "ノート A4,50,230,11500",
    "封筒 長形3号,400,12,4800",
};

/* One page of a form: the form is loaded before the document starts, the
 * fields are set on the open page and the form is drawn onto it. */
static void printForm(int32_t kind, const char *what, const char *output, const char *form) {
    int32_t job = kbCreate(kind, 0, 0, 0, 0, 0, output);
    printf("form to %-10s open %d", what, (int)job);
    if (job < 0) {
        printf(" (open error %d)\n", (int)kbGetOpenError());
        return;
    }
    int32_t mode = kbSetLong(job, KB_LONG_STRING_MODE, KB_STRINGS_UTF8); /* strings are UTF-8 */
    int32_t set = kbSetForm(job, form, 1, NULL, 100, 0, 0);
    int32_t start = set == 0 ? kbStartDoc(job, "sample form", NULL) : -1;
    int32_t field = start == 0 ? 0 : -1;
    for (size_t i = 0; start == 0 && i < sizeof invoice / sizeof invoice[0]; ++i) {
        int32_t r = kbSetFieldText(job, invoice[i].name, invoice[i].value);
        if (r != 0) {
            printf(", field %s %d", invoice[i].name, (int)r);
            field = r;
        }
    }
    for (size_t i = 0; start == 0 && i < sizeof rows / sizeof rows[0]; ++i) {
        int32_t r = kbSetFieldGrid(job, "ROWS", (int32_t)i + 1, rows[i]);
        if (r != 0) {
            printf(", row %d %d", (int)i + 1, (int)r);
            field = r;
        }
    }
    /* The QR Code of the invoice number; QR Code has no readable text. */
    char readable[KB_BARCODE_TEXT_LIMIT] = "";
    int32_t qr = start == 0 ? kbSetFieldBarcode(job, "QR", "2026-0042", readable) : -1;
    if (qr != 0) {
        printf(", QR %d", (int)qr);
        field = qr;
    }
    int32_t draw = start == 0 ? kbDrawForm(job, KB_DRAW_ALL) : -1;
    int32_t endPage = start == 0 ? kbEndPage(job) : -1;
    int32_t endDoc = start == 0 ? kbEndDoc(job) : -1;
    int32_t close = kbClose(job);
    printf(", mode %d, set form %d, start %d, fields %d, draw %d, end page %d, end doc %d, close %d\n",
           (int)mode, (int)set, (int)start, (int)field, (int)draw, (int)endPage, (int)endDoc, (int)close);
}

int main(int argc, char **argv) {
    static const struct sample samples[] = {
        /* Window and collection jobs on the desktop window. */
        {KB_KIND_WINDOW, "window", NULL, NULL},
        {KB_KIND_COLLECTION, "collection", "pages.cmf", NULL},
        /* Printed to a file by the default printer, nothing is spooled. */
        {KB_KIND_PRINTER, "printer", NULL, "printer.pdf"},
        {KB_KIND_PRINTER_CAPTURE, "captured printer", "captured.pdf", NULL},
        {KB_KIND_PDF, "PDF", "sample.pdf", NULL},
        /* Without a form, page images take the page size given to kbCreate:
         * A4 at 96 dpi, 793 x 1122 dots. */
        {KB_KIND_BMP, "BMP pages", "page.bmp", NULL},
        {KB_KIND_JPEG, "JPEG pages", "page.jpg", NULL},
        {KB_KIND_TIFF, "TIFF file", "pages.tif", NULL},
        {KB_KIND_PNG, "PNG pages", "page.png", NULL},
    };
    for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) run(&samples[i]);

    char cwd[4096];
    const char *form = argc > 1 ? argv[1] : KB_SAMPLE_FORM;
    printForm(KB_KIND_PDF, "PDF", "form.pdf", form);
    printForm(KB_KIND_PNG, "PNG", "form.png", form);
    printf("files written to %s: form.pdf, form.png and the pages above\n",
           getcwd(cwd, sizeof cwd) ? cwd : ".");
    return 0;
}
