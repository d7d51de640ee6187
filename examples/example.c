/* Opens a job of each output kind, prints one empty page and closes it,
 * showing every result; then prints the sample form (or the form file named
 * on the command line) with its field "NAME" filled in, to a PDF file and to
 * PNG page images. Files are written into the current folder. */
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

/* One page of a form: the form is loaded before the document starts, the
 * field is set on the open page and the form is drawn onto it. */
static void printForm(int32_t kind, const char *what, const char *output, const char *form) {
    int32_t job = kbCreate(kind, 0, 0, 0, 0, 0, output);
    printf("form to %-10s open %d", what, (int)job);
    if (job < 0) {
        printf(" (open error %d)\n", (int)kbGetOpenError());
        return;
    }
    int32_t set = kbSetForm(job, form, 1, NULL, 100, 0, 0);
    int32_t start = set == 0 ? kbStartDoc(job, "sample form", NULL) : -1;
    int32_t field = start == 0 ? kbSetFieldText(job, "NAME", "Ada Lovelace") : -1;
    int32_t draw = start == 0 ? kbDrawForm(job, 1) : -1;
    int32_t endPage = start == 0 ? kbEndPage(job) : -1;
    int32_t endDoc = start == 0 ? kbEndDoc(job) : -1;
    int32_t close = kbClose(job);
    printf(", set form %d, start %d, field %d, draw %d, end page %d, end doc %d, close %d\n", (int)set,
           (int)start, (int)field, (int)draw, (int)endPage, (int)endDoc, (int)close);
}

int main(int argc, char **argv) {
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

    const char *form = argc > 1 ? argv[1] : KB_SAMPLE_FORM;
    printForm(KB_KIND_PDF, "PDF", "form.pdf", form);
    printForm(KB_KIND_PNG, "PNG", "form.png", form);
    return 0;
}
