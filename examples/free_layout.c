/* Free layout without a form: a two-page document drawn with the free
 * drawing and text functions alone, printed to the PDF file free_layout.pdf
 * and to the PNG pages free_layout-1.png and free_layout-2.png (one file a
 * page, named through the per-page output name). Page 1 holds a title, a
 * wrapped Japanese paragraph in a rounded box and a table of lines and
 * boxes; page 2 a shaded panel, an image made in memory and a few shapes.
 * Files are written into the current folder; the program ends with 0 when
 * every call succeeded. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "kbrapi101.h"

/* A4 in 0.01 mm. */
#define PAGE_WIDTH 21000
#define PAGE_HEIGHT 29700
#define LEFT 2000
#define RIGHT 19000

static const char *MINCHO = "ＭＳ 明朝";
static const char *GOTHIC = "ＭＳ ゴシック";

static int failures = 0;

/* Notes a failed call with what it was doing. */
static void check(int32_t result, const char *what) {
    if (result != KB_OK) {
        printf("  %s: %d\n", what, (int)result);
        ++failures;
    }
}

static void setLong(int32_t job, int32_t key, int32_t value) { check(kbSetLong(job, key, value), "setting"); }

/* The pen and fill in one colour (0x00BBGGRR), outlined or not. */
static void pen(int32_t job, int32_t width, uint32_t colour, int32_t fill, int32_t outline) {
    setLong(job, KB_LONG_TEXT_COLOUR, (int32_t)colour);
    setLong(job, KB_LONG_PEN_WIDTH, width);
    setLong(job, KB_LONG_FILL, fill);
    setLong(job, KB_LONG_OUTLINE, outline);
}

/* One line of text in a box, aligned KB_ALIGN_START, KB_ALIGN_END or KB_ALIGN_CENTER. */
static void line(int32_t job, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t align, const char *text) {
    check(kbDrawText(job, x1, y1, x2, y2, 0, 0, align, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF,
                     KB_WORD_WRAP_OFF, text),
          text);
}

static void title(int32_t job, const char *text, int page) {
    check(kbSetFont(job, GOTHIC, 200, 0, 1, KB_FONT_NATURAL_WIDTH, 0), "title font");
    pen(job, 10, 0x402000, 1, 1);
    line(job, LEFT, 1500, RIGHT, 2700, KB_ALIGN_CENTER, text);
    pen(job, 40, 0x804000, 1, 1);
    check(kbDrawLine(job, LEFT, 3000, RIGHT, 3000), "title rule");
    char footer[32];
    snprintf(footer, sizeof footer, "%d / 2", page);
    check(kbSetFont(job, MINCHO, 90, 0, 0, KB_FONT_NATURAL_WIDTH, 0), "footer font");
    pen(job, 10, 0x606060, 1, 1);
    line(job, LEFT, 28000, RIGHT, 28600, KB_ALIGN_CENTER, footer);
}

static const char *PARAGRAPH =
    "この文書はフォームを使わずに、図形と文字の関数だけで組み立てた見本です。"
    "段落は枠の幅で折り返されます。禁則処理はフォームの禁則文字を使うため、"
    "フォームのないこの見本では行わず、行頭に句読点が来ることもあります。"
    "表の罫線、色の帯、メモリの中で作った画像も、すべて同じ座標（0.01 mm 単位）で置かれ、"
    "PDF にもページごとの PNG 画像にも同じように印刷されます。";

struct row {
    const char *item, *qty, *price, *amount;
};
static const struct row TABLE[] = {
    {"品名", "数量", "単価", "金額"},     {"ボールペン 黒", "120", "85", "10,200"},
    {"ノート A4", "50", "230", "11,500"}, {"封筒 長形3号", "400", "12", "4,800"},
    {"合計", "", "", "26,500"},
};

static void table(int32_t job) {
    const int32_t top = 8500, rowHeight = 900, rows = (int32_t)(sizeof TABLE / sizeof TABLE[0]);
    const int32_t columns[] = {LEFT, 9000, 12000, 15000, RIGHT};
    const int32_t bottom = top + rows * rowHeight;
    /* The heading and the total are shaded: filled boxes without outline. */
    pen(job, 10, 0xF0E0D0, 1, 0);
    check(kbDrawBox(job, LEFT, top, RIGHT, top + rowHeight, 0, 0), "heading shade");
    check(kbDrawBox(job, LEFT, bottom - rowHeight, RIGHT, bottom, 0, 0), "total shade");
    /* The rules: a frame, the row lines and the column lines. */
    pen(job, 10, 0x404040, 0, 1);
    for (int32_t r = 1; r < rows; ++r)
        check(kbDrawLine(job, LEFT, top + r * rowHeight, RIGHT, top + r * rowHeight), "row rule");
    for (int c = 1; c < 4; ++c) check(kbDrawLine(job, columns[c], top, columns[c], bottom), "column rule");
    pen(job, 30, 0x404040, 0, 1);
    check(kbDrawBox(job, LEFT, top, RIGHT, bottom, 0, 0), "table frame");
    check(kbSetFont(job, MINCHO, 105, 0, 0, KB_FONT_NATURAL_WIDTH, 0), "table font");
    pen(job, 10, 0x000000, 1, 1);
    for (int32_t r = 0; r < rows; ++r) {
        const int32_t y = top + r * rowHeight + 200;
        const char *cells[] = {TABLE[r].item, TABLE[r].qty, TABLE[r].price, TABLE[r].amount};
        for (int c = 0; c < 4; ++c)
            line(job, columns[c] + 200, y, columns[c + 1] - 200, y + rowHeight - 300,
                 r == 0   ? KB_ALIGN_CENTER
                 : c == 0 ? KB_ALIGN_START
                          : KB_ALIGN_END,
                 cells[c]);
    }
}

static void pageOne(int32_t job) {
    title(job, "自由レイアウトの見本", 1);
    /* The paragraph in a rounded box, wrapped at the box's width. Kinsoku
     * takes its lists from the loaded form: with no form there is none, so
     * it is off here and a line may begin with a full stop. */
    pen(job, 20, 0x804000, 0, 1);
    check(kbDrawBox(job, LEFT, 3800, RIGHT, 7400, 400, KB_CORNER_ALL), "paragraph box");
    check(kbSetFont(job, MINCHO, 110, 0, 0, KB_FONT_NATURAL_WIDTH, 0), "paragraph font");
    pen(job, 10, 0x202020, 1, 1);
    check(kbDrawText(job, LEFT + 500, 4300, RIGHT - 500, 7000, 0, 4, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                     KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_ON, PARAGRAPH),
          "paragraph");
    table(job);
}

/* A shaded panel: strips from deep blue on the left to light cyan on the
 * right, each a filled box without outline (the fills a caller chooses
 * with KB_LONG_FILL are plain fills, patterns and textures; gradient fills
 * belong to the shapes of forms). */
static void panel(int32_t job, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const int strips = 64;
    for (int i = 0; i < strips; ++i) {
        const int r = 0x10 + (0xC0 - 0x10) * i / (strips - 1);
        const int g = 0x30 + (0xF0 - 0x30) * i / (strips - 1);
        const int b = 0x90 + (0xFF - 0x90) * i / (strips - 1);
        pen(job, 10, (uint32_t)(r | g << 8 | b << 16), 1, 0);
        const int32_t left = x1 + (x2 - x1) * i / strips, right = x1 + (x2 - x1) * (i + 1) / strips;
        check(kbDrawBox(job, left, y1, right, y2, 0, 0), "panel strip");
    }
    check(kbSetFont(job, GOTHIC, 160, 0, 1, KB_FONT_NATURAL_WIDTH, 0), "panel font");
    pen(job, 10, 0xFFFFFF, 1, 1);
    line(job, x1 + 600, y1 + 1800, x2 - 600, y1 + 3000, KB_ALIGN_START, "色の帯");
}

/* A 64 x 64 picture made in memory as a BMP file: rings of colour. */
static unsigned char *picture(int32_t *size) {
    const int w = 64, h = 64, stride = (w * 3 + 3) / 4 * 4;
    *size = 54 + stride * h;
    unsigned char *b = calloc((size_t)*size, 1);
    if (!b) return NULL;
    b[0] = 'B', b[1] = 'M';
    const uint32_t fields[][2] = {{2, (uint32_t)*size}, {10, 54}, {14, 40}, {18, 64}, {22, 64}};
    for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f)
        for (int i = 0; i < 4; ++i) b[fields[f][0] + i] = (unsigned char)(fields[f][1] >> (8 * i));
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - 32, dy = y - 32, ring = (dx * dx + dy * dy) / 64;
            unsigned char *p = b + 54 + y * stride + x * 3;
            p[0] = (unsigned char)(ring % 3 == 0 ? 0xE0 : 0x40); /* blue */
            p[1] = (unsigned char)(ring % 3 == 1 ? 0xC0 : 0x60); /* green */
            p[2] = (unsigned char)(ring % 3 == 2 ? 0xF0 : 0x30); /* red */
        }
    return b;
}

static void pageTwo(int32_t job) {
    title(job, "図形と画像", 2);
    panel(job, LEFT, 3800, RIGHT, 8800);
    int32_t size = 0;
    unsigned char *bmp = picture(&size);
    if (bmp) {
        check(kbDrawImageData(job, LEFT, 10000, 8000, 16000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, size, bmp),
              "image");
        free(bmp);
    } else {
        ++failures;
    }
    pen(job, 30, 0xC06020, 1, 1);
    check(kbDrawEllipse(job, 9500, 10000, 13500, 14000), "ellipse");
    pen(job, 30, 0x20A040, 1, 1);
    check(kbDrawArc(job, 14500, 10000, 18500, 14000, 18500, 12000, 16500, 10000, KB_PIE), "pie");
    pen(job, 30, 0x800080, 0, 1);
    check(kbDrawPolygon(job, KB_POLYGON_CLOSED, KB_POLYGON_SMOOTHED,
                        "9500,17000,13500,15000,17500,17000,13500,19000"),
          "smoothed polygon");
    check(
        kbDrawPolygon(job, KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, "2000,18000,4000,16500,6000,18000,8000,16500"),
        "polyline");
    pen(job, 20, 0x404040, 0, 1);
    check(kbDrawBox(job, LEFT, 20000, RIGHT, 23000, 800, KB_CORNER_TOP_LEFT | KB_CORNER_BOTTOM_RIGHT), "frame");
    check(kbSetFont(job, MINCHO, 110, 0, 0, KB_FONT_NATURAL_WIDTH, 0), "caption font");
    pen(job, 10, 0x202020, 1, 1);
    check(kbDrawText(job, LEFT + 600, 20600, RIGHT - 600, 22600, 0, 4, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                     KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_ON,
                     "左上と右下の角だけを丸めた枠。楕円、扇形、なめらかな閉じた曲線と折れ線は、"
                     "線の太さと色をその都度設定して描いています。"),
          "caption");
}

/* The document on one job: page images name each page's file before the
 * page ends. */
static void print(int32_t kind, const char *name) {
    const int before = failures;
    int32_t job = kbCreate(kind, 0, 0, 0, PAGE_WIDTH, PAGE_HEIGHT, kind == KB_KIND_PDF ? name : NULL);
    if (job < 0) {
        printf("%s: not opened (%d, open error %d)\n", name, (int)job, (int)kbGetOpenError());
        ++failures;
        return;
    }
    setLong(job, 46, 2); /* strings are UTF-8 */
    setLong(job, 6, 1);  /* in colour */
    check(kbStartDoc(job, "free layout", NULL), "start");
    for (int page = 1; page <= 2; ++page) {
        if (page == 1) pageOne(job);
        else pageTwo(job);
        if (kind != KB_KIND_PDF) {
            char file[64];
            snprintf(file, sizeof file, "%s-%d.png", name, page);
            check(kbSetString(job, KB_STRING_OUTPUT_NAME, file), "page file");
        }
        check(kbEndPage(job), "end page");
    }
    check(kbEndDoc(job), "end document");
    check(kbClose(job), "close");
    printf("%s: %s\n", name, failures == before ? "printed" : "failed");
}

int main(void) {
    print(KB_KIND_PDF, "free_layout.pdf");
    print(KB_KIND_PNG, "free_layout");
    return failures == 0 ? 0 : 1;
}
