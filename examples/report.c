/* A two-page report drawn without a form: titles, ruled text in boxes, a
 * QR Code and vertical text, written as one PDF file, report.pdf, in the
 * current folder. Every call's result is checked; the program prints the
 * first failure and ends with 1, or prints the file's name and ends with 0. */
#include <stdio.h>

#include "kbrapi101.h"

static int failed(const char *call, int32_t result) {
    if (result == KB_OK) return 0;
    fprintf(stderr, "%s: %d\n", call, (int)result);
    return 1;
}

/* One line of text in a box; sizes in 0.01 mm from the page's corner. */
static int32_t line(int32_t job, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t align,
                    const char *text) {
    return kbDrawText(job, x1, y1, x2, y2, 0, 0, align, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF,
                      KB_WORD_WRAP_OFF, text);
}

static int firstPage(int32_t job) {
    static const char *const rows[][3] = {
        {"Item", "Quantity", "Amount"},
        {"ボールペン 黒", "120", "10,200"},
        {"ノート A4", "50", "11,500"},
        {"封筒 長形3号", "400", "4,800"},
    };
    char readable[KB_BARCODE_TEXT_LIMIT];
    /* A 20 pt bold title centred across the page, 20 mm from the top. */
    if (failed("kbSetFont", kbSetFont(job, "ＭＳ ゴシック", 200, 0, 1, KB_FONT_NATURAL_WIDTH, 0))) return 1;
    if (failed("kbDrawText", line(job, 2000, 2000, 19000, 3000, KB_ALIGN_CENTER, "Monthly Report 月次報告")))
        return 1;
    /* The table: 10.5 pt, item names from the left, numbers to the right. */
    if (failed("kbSetFont", kbSetFont(job, "ＭＳ 明朝", 105, 0, 0, KB_FONT_NATURAL_WIDTH, 0))) return 1;
    for (int r = 0; r < 4; ++r) {
        const int32_t top = 4000 + r * 800;
        if (failed("kbDrawText", line(job, 2000, top, 10000, top + 700, KB_ALIGN_START, rows[r][0]))) return 1;
        if (failed("kbDrawText", line(job, 10000, top, 14000, top + 700, KB_ALIGN_END, rows[r][1]))) return 1;
        if (failed("kbDrawText", line(job, 14000, top, 19000, top + 700, KB_ALIGN_END, rows[r][2]))) return 1;
    }
    /* A paragraph laid out over several lines, 2 pt between lines. */
    if (failed("kbDrawText",
               kbDrawText(job, 2000, 8000, 19000, 11000, 0, 2, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                          KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_ON,
                          "Sales rose in every region this month.\r\n"
                          "今月はすべての地域で売上が伸びました。")))
        return 1;
    /* A QR Code of 30 mm at the bottom right, with the default module size. */
    return failed("kbDrawBarcode",
                  kbDrawBarcode(job, 16000, 24000, 3000, NULL, 0, KB_BARCODE_QR, KB_BARCODE_NO_CHECK,
                                KB_BARCODE_TURN_0, "https://example.com/report", readable));
}

static int secondPage(int32_t job) {
    /* Vertical text: the "@" face turned by 270 degrees stands upright and
       sets its punctuation in the vertical forms; lines from the right edge
       of the box. */
    if (failed("kbSetFont", kbSetFont(job, "@ＭＳ 明朝", 160, 0, 0, KB_FONT_NATURAL_WIDTH, 270))) return 1;
    if (failed("kbDrawText", kbDrawText(job, 12000, 3000, 19000, 20000, 0, 4, KB_ALIGN_START,
                                        KB_DIRECTION_VERTICAL, KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF,
                                        KB_WORD_WRAP_OFF, "縦書きの本文です。\r\n二行目もあります。")))
        return 1;
    if (failed("kbSetFont", kbSetFont(job, "ＭＳ ゴシック", 90, 1, 0, KB_FONT_NATURAL_WIDTH, 0))) return 1;
    return failed("kbDrawText", line(job, 2000, 27500, 19000, 28200, KB_ALIGN_CENTER, "Page 2 / 2"));
}

int main(void) {
    /* An A4 PDF job (sizes in 0.01 mm); the file is written by kbClose. */
    int32_t job = kbCreate(KB_KIND_PDF, 0, 0, 0, 21000, 29700, "report.pdf");
    if (job < 0) {
        fprintf(stderr, "kbCreate: %d (open error %d)\n", (int)job, (int)kbGetOpenError());
        return 1;
    }
    int bad = failed("kbSetLong", kbSetLong(job, KB_LONG_STRING_MODE, KB_STRINGS_UTF8)) ||
              failed("kbStartDoc", kbStartDoc(job, "Monthly report", NULL)) || firstPage(job) ||
              failed("kbEndPage", kbEndPage(job)) || secondPage(job) || failed("kbEndPage", kbEndPage(job)) ||
              failed("kbEndDoc", kbEndDoc(job));
    bad |= failed("kbClose", kbClose(job));
    if (!bad) printf("written: report.pdf\n");
    return bad;
}
