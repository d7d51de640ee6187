/* Opens a job of each output kind, prints one empty page and closes it,
 * showing every result. Files are written into the current folder. */
#include <stdio.h>

#include "kbrapi101.h"

struct sample {
    int32_t kind;
    const char *what;
    const char *createName; /* output name given to kbCreate */
    const char *docName;    /* output name given to kbStartDoc */
};

static void run(const struct sample *s) {
    /* -1 as window DC: no window of our own; the printer is made when the
     * document starts. The page size is A4 in 0.01 mm. */
    KBHDC windowDc = s->kind == KB_KIND_PRINTER ? (KBHDC)-1 : 0;
    int32_t job = kbCreate(s->kind, 0, 0, windowDc, 21000, 29700, s->createName);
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
    printf(", start %d, end page %d, end doc %d, close %d\n", (int)start, (int)endPage,
           (int)endDoc, (int)close);
}

int main(void) {
    static const struct sample samples[] = {
        /* A window job needs the caller's window or window DC. */
        {KB_KIND_WINDOW, "window", NULL, NULL},
        /* Printed to a file by the default printer, nothing is spooled. */
        {KB_KIND_PRINTER, "printer", NULL, "printer.pdf"},
        {KB_KIND_PRINTER_CAPTURE, "captured printer", "captured.pdf", NULL},
        {KB_KIND_PDF, "PDF", "sample.pdf", NULL},
        /* Page images take the page size from kbCreate (BMP) or a form. */
        {KB_KIND_BMP, "BMP pages", "page.bmp", NULL},
        {KB_KIND_JPEG, "JPEG pages", "page.jpg", NULL},
        {KB_KIND_TIFF, "TIFF file", "pages.tif", NULL},
        {KB_KIND_PNG, "PNG pages", "page.png", NULL},
    };
    for (size_t i = 0; i < sizeof samples / sizeof samples[0]; ++i) run(&samples[i]);
    return 0;
}
