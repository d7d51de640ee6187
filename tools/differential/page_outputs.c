/* Page outputs for differential runs: draws one broad set of pages through
 * the library's public exports into every output kind that runs without a
 * real printer, and writes each file (and the bytes kbGetDocument hands
 * over) under the folder given. Every export's result goes to results.txt
 * in that folder, so two libraries can be compared file by file, result
 * codes included.
 *
 *   page_outputs OUTPUT_FOLDER REPOSITORY_ROOT
 *
 * REPOSITORY_ROOT gives the committed inputs: examples/sample.frm, the
 * form and metafile fixtures under tests/fuzz/seeds. Texts are UTF-8 (every
 * job is switched to string mode UTF-8). Returns 0 once everything ran,
 * whatever the results were; 2 for bad arguments or an unwritable folder. */
#include <errno.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "kbrapi101.h"
#include "pictures.h"

/* Page coordinates below are in the same unit, so 1000 is a margin of 10 mm and 20000 is the
   matching right edge of the content. */
#define PAGE_WIDTH 21000 /* A4, 0.01 mm */
#define PAGE_HEIGHT 29700

static const char *GOTHIC = "ＭＳ ゴシック";
static const char *MINCHO = "ＭＳ 明朝";
static const char *GOTHIC_VERTICAL = "@ＭＳ ゴシック";
static const char *MINCHO_VERTICAL = "@ＭＳ 明朝";

/* Filled once in main before a path is built. snprintf cuts the argument at 1023 bytes, which
   leaves room for a file name in the 1400-byte buffers of outPath and repoPath. */
static char outDir[1024];
static char repoDir[1024];
static FILE *results;
/* Borrowed, not owned: document() points it at its own local arrays. Code that does so must point
   it elsewhere before the next note() or say() once that array has gone out of scope. */
static const char *context = ""; /* the document and page being drawn */
/* Shared by note() and say(), so the numbers run through both kinds of line and show the order of
   events. */
static long serial = 0;

/* ---- results and files -------------------------------------------------- */

static int32_t note(const char *call, int32_t result) {
    /* The library call has already run as an argument by the time this line is reached, so numbers
       follow the order in which calls returned. The call text is passed through %s, so a percent
       sign in it does no harm. */
    fprintf(results, "%05ld %s: %s = %d\n", ++serial, context, call, (int)result);
    return result;
}
/* #call keeps the source text with macros unexpanded: the log shows "KB_LONG_PEN_WIDTH, width",
   not the values, and "outPath(...)", not the folder. Two runs into different folders therefore
   log the same text. Passes of one loop differ only by their serial number and result. */
#define R(call) note(#call, (call))

/* For lines that need real values, which R() cannot show. It adds the prefix and the newline
   itself, so the format should carry neither. */
static void say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    fprintf(results, "%05ld %s: ", ++serial, context);
    vfprintf(results, format, args);
    fputc('\n', results);
    va_end(args);
}

/* Returns one of eight static buffers in turn, so several paths can be used in one expression, as
   playCollection does. A result is overwritten by the eighth call after it; copy it if it has to
   live longer, and never free it. */
static const char *outPath(const char *name) {
    static char paths[8][1400];
    static int next = 0;
    char *p = paths[next++ % 8];
    snprintf(p, sizeof paths[0], "%s/%s", outDir, name);
    return p;
}

/* The same scheme as outPath with a ring of its own, so output paths do not use up repository
   paths. Here the fourth later call overwrites a result. */
static const char *repoPath(const char *name) {
    static char paths[4][1400];
    static int next = 0;
    char *p = paths[next++ % 4];
    snprintf(p, sizeof paths[0], "%s/%s", repoDir, name);
    return p;
}

static void writeBytes(const char *name, const void *data, size_t size) {
    FILE *f = fopen(outPath(name), "wb");
    /* A failure is logged and the run goes on, so a missing file shows up as an extra line in
       results.txt. This needs the results stream to be open already. */
    if (!f || fwrite(data, 1, size, f) != size) say("cannot write %s", name);
    if (f) fclose(f);
}

/* The finished document kbGetDocument hands over, as a file of its own. */
static void keepDocument(int32_t job, const char *name) {
    /* A negative size is an error code and zero means there is nothing to fetch. Both end here
       without a file, but the logged result still tells them apart. */
    int32_t size = R(kbGetLong(job, KB_QUERY_DOCUMENT_SIZE));
    if (size <= 0) return;
    uint8_t *bytes = malloc((size_t)size);
    if (!bytes) return;
    /* kbGetDocument is given no buffer length, so the buffer has to have just the size asked for
       above. Nothing may change the document between the two calls. */
    if (R(kbGetDocument(job, bytes)) == KB_OK) writeBytes(name, bytes, (size_t)size);
    free(bytes);
}

/* ---- inputs ------------------------------------------------------------- */

/* A 40 x 24 BMP made here, 24 bits a pixel: stripes and a diagonal. */
static unsigned char bmpPicture[54 + 120 * 24];

static void makeBmpPicture(void) {
    const int w = 40, h = 24, stride = 120;
    unsigned char *b = bmpPicture;
    /* Pairs of byte offset and value for the four-byte header fields: file size, start of the
       pixels, info header size, width, height and pixel data size. */
    const uint32_t fields[][2] = {{2, sizeof bmpPicture}, {10, 54}, {14, 40}, {18, 40}, {22, 24}, {34, 120 * 24}};
    b[0] = 'B', b[1] = 'M';
    /* Writes the low byte first, as BMP requires, whatever the byte order of the machine. The file
       size 2934 is 0x0B76 and becomes 76 0B 00 00. */
    for (size_t f = 0; f < sizeof fields / sizeof fields[0]; ++f)
        for (int i = 0; i < 4; ++i) b[fields[f][0] + i] = (unsigned char)(fields[f][1] >> (8 * i));
    /* Colour planes and bits per pixel are two-byte fields. Their high bytes, and the compression
       field, stay zero because the array is static. */
    b[26] = 1, b[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            /* The height in the header is positive, so row 0 is the bottom row of the picture and
               the diagonal rises to the right. */
            unsigned char *p = b + 54 + y * stride + x * 3;
            /* Two pixels wide: columns 8 and 9 in row 0, columns 31 and 32 in row 23, so it stays
               inside the 40 columns. */
            const int on = x == y + 8 || x == y + 9;
            /* Bytes go blue, green, red. Blue changes every 5 columns, green every 4 rows, and red
               falls from 255 at the left to 99 in column 39, so a swapped channel or a flipped
               axis is visible. */
            p[0] = (unsigned char)(on ? 0x00 : (x / 5) % 2 ? 0xF0 : 0x30);
            p[1] = (unsigned char)(on ? 0x00 : (y / 4) % 2 ? 0xC0 : 0x60);
            p[2] = (unsigned char)(on ? 0x00 : 0xFF - x * 4);
        }
}

/* Has to run before the first document, because pageImages draws the same pictures both from
   memory and from these files. The bitmap array is empty until makeBmpPicture has filled it, and
   the inputs folder must exist. */
static void writeInputs(void) {
    makeBmpPicture();
    writeBytes("inputs/stripes.bmp", bmpPicture, sizeof bmpPicture);
    writeBytes("inputs/disc.png", pic_png, pic_png_len);
    writeBytes("inputs/disc.jpg", pic_jpg, pic_jpg_len);
    writeBytes("inputs/disc.tif", pic_tif, pic_tif_len);
}

/* ---- drawing state ------------------------------------------------------ */

static void pen(int32_t job, int32_t width, int32_t style, int32_t colour) {
    R(kbSetLong(job, KB_LONG_PEN_WIDTH, width));
    R(kbSetLong(job, KB_LONG_PEN_STYLE, style));
    /* Lines take their colour from the setting that text uses too. Text drawn after pen()
       therefore comes out in the pen's colour unless the colour is set again, as caption() does. */
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, colour));
}

/* Sets all four values on each call, so a shape does not inherit the outline or background of the
   one before it. The pattern number is passed on as it is. */
static void fill(int32_t job, int32_t code, int32_t outline, int32_t background, int32_t backgroundColour) {
    R(kbSetLong(job, KB_LONG_FILL, code));
    R(kbSetLong(job, KB_LONG_OUTLINE, outline));
    R(kbSetLong(job, KB_LONG_BACKGROUND_MODE, background));
    R(kbSetLong(job, KB_LONG_BACKGROUND_COLOUR, backgroundColour));
}

/* Every page starts from the same state, whatever the page before left. */
static void resetState(int32_t job) {
    /* document() calls this before each page. Settings not listed here, such as the field
       separator or KB_LONG_QR_MODULE_ADJUST, have to be put back by the page that changes them. */
    R(kbSetLong(job, KB_LONG_COLOR_OUTPUT, 1));
    R(kbSetLong(job, KB_LONG_LINE_CAP, KB_CAP_ROUND));
    R(kbSetLong(job, KB_LONG_LINE_JOIN, KB_JOIN_ROUND));
    pen(job, 20, KB_PEN_SOLID, 0x000000);
    fill(job, 0, KB_OUTLINE_ON, KB_BACKGROUND_TRANSPARENT, 0xFFFFFF);
    R(kbSetFont(job, GOTHIC, 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
}

/* Leaves the small caption font and black text colour in force, so a page must choose its own font
   before it draws text of its own. */
static void caption(int32_t job, int32_t x, int32_t y, const char *text) {
    R(kbSetFont(job, GOTHIC, 80, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x000000));
    R(kbDrawText(job, x, y, x + 9000, y + 450, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE,
                 KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text));
}

/* ---- pages -------------------------------------------------------------- */

/* Lines in every pen style, width, cap and join. */
static void pageLines(int32_t job) {
    caption(job, 1000, 600, "線: 線種・太さ・端点・結合");
    static const int32_t styles[] = {KB_PEN_SOLID,           KB_PEN_DASH,           KB_PEN_DOT,
                                     KB_PEN_DASHDOT,         KB_PEN_DASHDOTDOT,     KB_PEN_GEOMETRIC_DASH,
                                     KB_PEN_GEOMETRIC_DOT,   KB_PEN_GEOMETRIC_DASHDOT,
                                     KB_PEN_GEOMETRIC_DASHDOTDOT};
    for (int i = 0; i < (int)(sizeof styles / sizeof styles[0]); ++i) {
        /* Nine styles give rows from 1500 to 6300. Each style is drawn at width 0 on the left and
           at width 60 on the right, since thin and wide pens may be drawn differently. */
        const int32_t y = 1500 + i * 600;
        pen(job, 0, styles[i], 0x000000);
        R(kbDrawLine(job, 1000, y, 9500, y));
        pen(job, 60, styles[i], 0x0000C0 + i * 0x101000);
        R(kbDrawLine(job, 10500, y, 20000, y));
    }
    static const int32_t widths[] = {0, 10, 25, 50, 100, 200, 400};
    for (int i = 0; i < (int)(sizeof widths / sizeof widths[0]); ++i) {
        pen(job, widths[i], KB_PEN_SOLID, 0x804000);
        R(kbDrawLine(job, 1000 + i * 1300, 7500, 1800 + i * 1300, 10500));
    }
    static const int32_t caps[] = {KB_CAP_ROUND, KB_CAP_SQUARE, KB_CAP_FLAT};
    static const int32_t joins[] = {KB_JOIN_ROUND, KB_JOIN_MITER, KB_JOIN_BEVEL};
    for (int c = 0; c < 3; ++c)
        for (int j = 0; j < 3; ++j) {
            /* Nine cells, one for each pair of cap and join. The last begins at 1200 + 8 x 2100 =
               18000 and ends at 19600, inside the page. */
            const int32_t x = 1200 + (c * 3 + j) * 2100;
            char points[128];
            /* Three points form a peak with two open ends, so one figure shows a join at the top
               and caps at the feet. The first cell gives "1200,13500,2000,11500,2800,13500". */
            snprintf(points, sizeof points, "%d,13500,%d,11500,%d,13500", x, x + 800, x + 1600);
            R(kbSetLong(job, KB_LONG_LINE_CAP, caps[c]));
            R(kbSetLong(job, KB_LONG_LINE_JOIN, joins[j]));
            pen(job, 300, KB_PEN_GEOMETRIC_DASH, 0x206020);
            R(kbDrawPolygon(job, KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, points));
            pen(job, 300, KB_PEN_SOLID, 0x602020);
            R(kbDrawLine(job, x, 14500, x + 1600, 15500));
        }
    /* A fan of thin lines. */
    pen(job, 5, KB_PEN_SOLID, 0x000080);
    /* 37 lines from one point to x values 1000 to 20080. They still use the flat caps and bevel
       joins of the last pass above, since pen() does not touch either. */
    for (int i = 0; i <= 36; ++i) R(kbDrawLine(job, 10500, 25000, 1000 + i * 530, 17000));
    /* pen() leaves the background alone, so it is set directly for the dashed line that follows.
       resetState makes it transparent again for the next page. */
    R(kbSetLong(job, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE));
    R(kbSetLong(job, KB_LONG_BACKGROUND_COLOUR, 0x80FFFF));
    pen(job, 0, KB_PEN_DASHDOT, 0xC00000);
    R(kbDrawLine(job, 1000, 26500, 20000, 26500));
}

/* Boxes in every plain fill and pattern, textures, the solid alias,
 * rounded corners and the outline switched off. */
static void pageBoxes(int32_t job) {
    caption(job, 1000, 600, "四角形: 塗り 0-39・テクスチャ・角丸");
    for (int code = 0; code < 40; ++code) {
        /* Eight columns and five rows. Code 39 falls in column 7, row 4, at 17800, 9700 and ends
           at 11400, just above the textures, which start at 12000. */
        const int32_t x = 1000 + (code % 8) * 2400, y = 1300 + (code / 8) * 2100;
        /* Gives each pattern its own colour. From code 16 the low byte carries into the next one
           (16 x 0x11 = 0x110), and code 39 gives 0xC37797, still within 24 bits. */
        pen(job, 20, KB_PEN_SOLID, 0x000000 + (code * 0x050311));
        /* Even codes get a transparent background and odd codes an opaque one, so each pattern is
           seen in one of the two modes, not in both. */
        fill(job, code, KB_OUTLINE_ON, code % 2 ? KB_BACKGROUND_OPAQUE : KB_BACKGROUND_TRANSPARENT,
             0xC0FFE0);
        R(kbDrawBox(job, x, y, x + 2000, y + 1700, 0, 0));
    }
    static const int32_t textures[] = {201, 205, 210, 216, 220, 224, 230, 236, 240, 244, 248, 1000};
    for (int i = 0; i < (int)(sizeof textures / sizeof textures[0]); ++i) {
        /* Two rows of six. The first row is transparent and the second opaque; entries 0, 3, 6 and
           9 have no outline, so both settings are mixed in each row. */
        const int32_t x = 1000 + (i % 6) * 3200, y = 12000 + (i / 6) * 2600;
        pen(job, 30, KB_PEN_SOLID, 0x303030 + i * 0x0A0010);
        fill(job, textures[i], i % 3 ? KB_OUTLINE_ON : KB_OUTLINE_OFF,
             i < 6 ? KB_BACKGROUND_TRANSPARENT : KB_BACKGROUND_OPAQUE, 0xE0E0FF);
        R(kbDrawBox(job, x, y, x + 2800, y + 2200, 0, 0));
    }
    /* Read in step with radii below. The last entry gives a radius but selects no corner. */
    static const int32_t corners[] = {KB_CORNER_ALL, KB_CORNER_TOP_LEFT, KB_CORNER_TOP_RIGHT | KB_CORNER_BOTTOM_LEFT,
                                      KB_CORNER_BOTTOM_RIGHT, KB_CORNER_TOP_LEFT | KB_CORNER_BOTTOM_RIGHT, 0};
    /* 3000 is larger than both sides of the box it is used on (2800 x 2500), so that entry shows
       how a radius too large for its box is handled. */
    static const int32_t radii[] = {400, 1200, 800, 3000, 600, 500};
    for (int i = 0; i < 6; ++i) {
        const int32_t x = 1000 + i * 3200;
        pen(job, 40, i % 2 ? KB_PEN_SOLID : KB_PEN_GEOMETRIC_DASH, 0x8000A0);
        /* Solid first, then codes 7 to 11 here and 16, 20, 24, 28 and 32 in the lower row. Both
           rows use the same radii and corners, so kbDrawBox and kbExtDrawBox can be compared one
           above the other. */
        fill(job, i == 0 ? 1000 : 6 + i, KB_OUTLINE_ON, KB_BACKGROUND_TRANSPARENT, 0xFFFFFF);
        R(kbDrawBox(job, x, 17800, x + 2800, 20300, radii[i], corners[i]));
        fill(job, i == 0 ? 1000 : 12 + i * 4, KB_OUTLINE_ON, KB_BACKGROUND_OPAQUE, 0xD0F0FF);
        R(kbExtDrawBox(job, x, 21000, x + 2800, 23500, radii[i], corners[i]));
    }
    /* Corners given the other way round, and a box outlined in a wide pen only. */
    pen(job, 150, KB_PEN_SOLID, 0x004080);
    fill(job, 0, KB_OUTLINE_ON, KB_BACKGROUND_TRANSPARENT, 0xFFFFFF);
    R(kbDrawBox(job, 19000, 27500, 1000, 24500, 700, KB_CORNER_ALL));
}

/* Ellipses, arcs, pies, chords and polygons, straight and smoothed. */
static void pageCurves(int32_t job) {
    caption(job, 1000, 600, "楕円・円弧・扇形・弦・多角形");
    /* Two halves of six: the first goes to kbDrawEllipse with a transparent background, the second
       to kbExtDrawEllipse with an opaque one. The loop reads index i + 6, so the list must keep
       twelve entries. */
    static const int32_t fills[] = {1000, 2, 5, 7, 9, 11, 14, 22, 30, 38, 203, 246};
    for (int i = 0; i < 6; ++i) {
        const int32_t x = 1000 + i * 3200;
        pen(job, 20 + i * 10, KB_PEN_SOLID, 0x0060C0 + i * 0x200000);
        fill(job, fills[i], KB_OUTLINE_ON, KB_BACKGROUND_TRANSPARENT, 0xFFFFFF);
        /* The height grows from 1000 to 2500 while the width stays 2800, so the shape goes from
           flat to nearly round. */
        R(kbDrawEllipse(job, x, 1300, x + 2800, 1300 + 1000 + i * 300));
        fill(job, fills[i + 6], KB_OUTLINE_ON, KB_BACKGROUND_OPAQUE, 0xE0FFE0);
        R(kbExtDrawEllipse(job, x, 4300, x + 2800, 6300));
    }
    static const int32_t kinds[] = {KB_ARC, KB_PIE, KB_CHORD};
    for (int k = 0; k < 3; ++k)
        for (int j = 0; j < 3; ++j) {
            const int32_t x = 1000 + (k * 3 + j) * 2100, y = 7200;
            pen(job, 30, j == 2 ? KB_PEN_DOT : KB_PEN_SOLID, 0x600060 + j * 0x004000);
            fill(job, j == 0 ? 1000 : 4 + j * 3, KB_OUTLINE_ON, KB_BACKGROUND_TRANSPARENT, 0xFFFFFF);
            /* With j = 0 the two points are the middle of the right side and the middle of the top
               side of the box. With j = 2 the second x is x - 250, a point outside the box, so the
               points need not lie on the curve. */
            R(kbDrawArc(job, x, y, x + 1900, y + 1900 + j * 400, x + 1900, y + 950, x + 950 - j * 600, y,
                        kinds[k]));
        }
    struct {
        /* Both hold KB_POLYGON_ constants and are passed on unchanged; they are not plain true or
           false. The point list alternates x and y. The fifth one crosses itself as a star, and
           the last has blanks, a plus sign and a number left over without a partner. */
        int32_t closed, straight;
        const char *points;
    } polygons[] = {
        {KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "1000,12000,4000,10500,6500,12500,5000,15500,2000,15000"},
        {KB_POLYGON_CLOSED, KB_POLYGON_SMOOTHED, "7500,12000,10500,10500,13000,12500,11500,15500,8500,15000"},
        {KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, "14000,15500,15000,10800,16000,15500,17000,10800,18000,15500"},
        {KB_POLYGON_OPEN, KB_POLYGON_SMOOTHED, "1000,19000,4000,16500,7000,21000,10000,16500,13000,19000"},
        {KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "14000,16500,20000,16500,15000,21000,17000,15800,19000,21000"},
        {KB_POLYGON_CLOSED, KB_POLYGON_SMOOTHED, " 1000, 22000,+6000,22500,3000,27000,99"},
    };
    /* Matched to polygons by position, so an entry added there needs one here as well. */
    static const int32_t polygonFills[] = {1000, 3, 0, 0, 8, 220};
    for (int i = 0; i < (int)(sizeof polygons / sizeof polygons[0]); ++i) {
        pen(job, 40, i == 3 ? KB_PEN_GEOMETRIC_DASHDOT : KB_PEN_SOLID, 0x2040A0 + i * 0x180008);
        fill(job, polygonFills[i], KB_OUTLINE_ON, i == 4 ? KB_BACKGROUND_OPAQUE : KB_BACKGROUND_TRANSPARENT,
             0xA0E0FF);
        R(kbDrawPolygon(job, polygons[i].closed, polygons[i].straight, polygons[i].points));
    }
    /* Filled without outline, and refused ones (their codes are compared too). */
    fill(job, 1000, KB_OUTLINE_OFF, KB_BACKGROUND_TRANSPARENT, 0xFFFFFF);
    /* Only the colour is set, because a pen width and style have nothing to draw while the outline
       is off. */
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x00A0A0));
    R(kbDrawEllipse(job, 8000, 22000, 13000, 27000));
    /* Only two points, too few for a closed shape. The arc after it has a proper box but passes 9
       as its kind. */
    R(kbDrawPolygon(job, KB_POLYGON_CLOSED, KB_POLYGON_STRAIGHT, "14000,22000,20000,22000"));
    R(kbDrawArc(job, 14000, 22000, 20000, 27000, 0, 0, 1, 1, 9));
}

/* Free text: faces, sizes, widths, angles, vertical faces and directions. */
static void pageText(int32_t job) {
    caption(job, 1000, 600, "文字: 書体・回転・縦書き・揃え");
    static const char *const faces[] = {"ＭＳ ゴシック", "ＭＳ 明朝", "ＭＳ Ｐゴシック", "Arial", "Courier New"};
    for (int i = 0; i < 5; ++i) {
        /* Size grows from 100 to 180 in steps of 20. One flag is set for the third face only, the
           other for the second and fourth, so styles are spread over the faces. */
        R(kbSetFont(job, faces[i], 100 + i * 20, i == 2, i % 2, KB_FONT_NATURAL_WIDTH, 0));
        R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x400000 * (i % 3) + 0x40 * i));
        /* One string mixes kanji, Latin letters, digits, half-width katakana and circled numbers,
           so each face also meets characters it may not contain. */
        R(kbDrawText(job, 1000, 1200 + i * 800, 12000, 1900 + i * 800, 0, 0, KB_ALIGN_START,
                     KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                     "請求書 Invoice 0123 ｱｲｳ ①②"));
    }
    static const int32_t widths[] = {50, 150, 300};
    for (int i = 0; i < 3; ++i) {
        /* A fixed character width takes the place of KB_FONT_NATURAL_WIDTH while the size stays at
           120, so the same words come out narrow or stretched. */
        R(kbSetFont(job, MINCHO, 120, 0, 0, widths[i], 0));
        R(kbDrawText(job, 12500, 1200 + i * 900, 20000, 2000 + i * 900, 0, 0, KB_ALIGN_END,
                     KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "幅の違う文字"));
    }
    static const int32_t angles[] = {30, 90, 180, 270, 315};
    for (int i = 0; i < 5; ++i) {
        R(kbSetFont(job, GOTHIC, 110, 0, 0, KB_FONT_NATURAL_WIDTH, angles[i]));
        R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x0000A0 + i * 0x200000));
        R(kbDrawText(job, 1500 + i * 3600, 6500, 4500 + i * 3600, 9500, 0, 0, KB_ALIGN_CENTER,
                     KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "回転 Rotated"));
    }
    /* Punctuation, brackets, the long vowel mark and full-width letters are here because their
       shape or position changes in vertical writing. The line break makes two columns, so the line
       order can be seen. */
    static const char *VERTICAL = "縦書きの文章、句読点。「括弧」ー長音\r\n二行目は１２３ＡＢＣ";
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x000000));
    R(kbSetFont(job, MINCHO, 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
    /* The same text is set three ways: an ordinary face without an angle, an @ face turned by 270,
       and an @ face with the reversed direction and lines from the far edge. After them an @ face
       is drawn horizontally without turning. */
    R(kbDrawText(job, 1000, 10000, 4000, 18000, 0, 2, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, VERTICAL));
    R(kbSetFont(job, MINCHO_VERTICAL, 120, 0, 0, KB_FONT_NATURAL_WIDTH, 270));
    R(kbDrawText(job, 4500, 10000, 7500, 18000, 0, 2, KB_ALIGN_START, KB_DIRECTION_VERTICAL,
                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, VERTICAL));
    R(kbSetFont(job, GOTHIC_VERTICAL, 120, 0, 1, KB_FONT_NATURAL_WIDTH, 270));
    R(kbDrawText(job, 8000, 10000, 11000, 18000, 4, 0, KB_ALIGN_CENTER, KB_DIRECTION_VERTICAL_REVERSED,
                 KB_LINES_FROM_FAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, VERTICAL));
    R(kbSetFont(job, GOTHIC_VERTICAL, 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
    R(kbDrawText(job, 11500, 10000, 14500, 18000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                 KB_LINE_SINGLE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "横に寝た縦書き書体"));
    /* A paragraph: kinsoku is off without a form, word wrap keeps English words. */
    static const char *PARAGRAPH =
        "これは折り返しの試験です。The quick brown fox jumps over the lazy dog, "
        "「括弧」や句読点、長音ー、小書きのぁぃぅぇぉっゃゅょも並びます。";
    R(kbSetFont(job, MINCHO, 100, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x303030));
    R(kbDrawText(job, 15000, 10000, 20000, 18000, 0, 3, KB_ALIGN_JUSTIFY, KB_DIRECTION_HORIZONTAL,
                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_ON, KB_WORD_WRAP_ON, PARAGRAPH));
    R(kbDrawText(job, 1000, 18500, 9500, 21500, -2, 0, KB_ALIGN_END, KB_DIRECTION_HORIZONTAL_REVERSED,
                 KB_LINES_FROM_FAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_ON, PARAGRAPH));
    /* UTF-16 text, with a character beyond the first plane. */
    static const uint16_t wide[] = {0x5168, 0x89D2, 0x0020, 0x0055, 0x0054, 0x0046, 0x002D, 0x0031, 0x0036,
                                    0x0020, 0x00E9, 0x00DF, 0x0020, 0x03A9, 0x0020, 0xD842, 0xDFB7, 0x91CE,
                                    0x5BB6, 0x000D, 0x000A, 0x3042, 0x3044, 0x3046, 0};
    R(kbSetFont(job, GOTHIC, 140, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x806000));
    R(kbDrawTextW(job, 10000, 18500, 20000, 21500, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                  KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, wide));
    R(kbSetFont(job, MINCHO_VERTICAL, 140, 0, 0, KB_FONT_NATURAL_WIDTH, 270));
    R(kbDrawTextW(job, 17000, 22000, 20000, 28500, 0, 0, KB_ALIGN_END, KB_DIRECTION_VERTICAL, KB_LINE_SINGLE,
                  KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, wide));
    /* Opaque text background, squeezed text (reaches the output device only). */
    R(kbSetLong(job, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_OPAQUE));
    R(kbSetLong(job, KB_LONG_BACKGROUND_COLOUR, 0xC0FFFF));
    R(kbSetFont(job, GOTHIC, 160, 1, 1, KB_FONT_NATURAL_WIDTH, 0));
    R(kbDrawText(job, 1000, 22500, 15000, 23600, 0, 0, KB_ALIGN_CENTER, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE,
                 KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "背景を塗った斜体太字"));
    /* The text is given here as escaped bytes, unlike the other 8-bit strings on this page, which
       are UTF-8 literals. */
    R(kbExtDrawText(job, 1000, 24500, 15000, 25500, KB_FIT_CENTER, 100, 50, "\x8b\x6c\x82\xdf\x82\xe9"));
    /* Put back at once, so the texts that follow are drawn without a filled background. */
    R(kbSetLong(job, KB_LONG_BACKGROUND_MODE, KB_BACKGROUND_TRANSPARENT));
    R(kbDrawText(job, 1000, 26000, 15000, 27000, 0, 0, KB_ALIGN_START, 7, KB_LINE_SINGLE, KB_KINSOKU_OFF,
                 KB_WORD_WRAP_OFF, "refused direction"));
    /* User-defined characters from the fixture file (it lists F040, F041
     * and F9FC; F042 is not in it), across and down. */
    static const uint16_t userDefined[] = {0x5916, 0x5B57, 0xE000, 0xE001, 0xE757, 0xE002, 0x005F, 0};
    /* The file uses Shift-JIS codes and the text uses Unicode private-use values: F040 is 0xE000,
       F041 is 0xE001, F9FC is 0xE757 and the absent F042 is 0xE002. The file must be set before
       the text is drawn, and it stays set for the pages after this one. */
    R(kbSetString(job, KB_STRING_EXTERNAL_CHAR_FILE, repoPath("tests/fuzz/seeds/external_glyph_fuzz/three24")));
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x008000));
    R(kbSetFont(job, MINCHO, 200, 0, 0, KB_FONT_NATURAL_WIDTH, 0));
    R(kbDrawTextW(job, 1000, 27200, 12000, 28800, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE,
                  KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, userDefined));
    R(kbSetFont(job, MINCHO_VERTICAL, 160, 0, 0, KB_FONT_NATURAL_WIDTH, 270));
    R(kbDrawTextW(job, 15000, 22000, 16800, 29000, 0, 0, KB_ALIGN_START, KB_DIRECTION_VERTICAL, KB_LINE_SINGLE,
                  KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, userDefined));
}

/* Images from memory and from files, in both modes, fitted and at a dpi. */
static void pageImages(int32_t job) {
    caption(job, 1000, 600, "画像: BMP PNG JPEG TIFF EMF");
    struct {
        /* The files were written from these same arrays, so drawing from memory and from a file
           uses identical bytes. */
        const void *data;
        size_t size;
        const char *file;
    } pictures[] = {
        {bmpPicture, sizeof bmpPicture, "inputs/stripes.bmp"},
        {pic_png, pic_png_len, "inputs/disc.png"},
        {pic_jpg, pic_jpg_len, "inputs/disc.jpg"},
        {pic_tif, pic_tif_len, "inputs/disc.tif"},
    };
    /* Stays 1 for the page except around one draw in the loop, which turns it off and on again, so
       each picture is drawn with and without it. */
    R(kbSetLong(job, KB_LONG_IMAGE_FIT, 1));
    for (int i = 0; i < 4; ++i) {
        const int32_t y = 1300 + i * 4200;
        /* This box is 4000 x 2400, the same 5 to 3 shape as the 40 x 24 bitmap. The next is 2000 x
           3800, so there the fit has to leave space or distort the picture. */
        R(kbDrawImageData(job, 1000, y, 5000, y + 2400, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                          (int32_t)pictures[i].size, pictures[i].data));
        R(kbDrawImageData(job, 5500, y, 7500, y + 3800, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE,
                          (int32_t)pictures[i].size, pictures[i].data));
        /* A real resolution in place of KB_IMAGE_DPI_FIT, so here the size comes from the
           picture's pixels and not from the box. */
        R(kbDrawImage(job, 8000, y, 12000, y + 3800, 72, KB_IMAGE_OPAQUE, outPath(pictures[i].file)));
        R(kbSetLong(job, KB_LONG_IMAGE_FIT, 0));
        R(kbDrawImage(job, 12500, y, 16000, y + 3800, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, outPath(pictures[i].file)));
        R(kbSetLong(job, KB_LONG_IMAGE_FIT, 1));
        R(kbDrawImage(job, 16500, y, 20000, y + 3800, KB_IMAGE_DPI_FIT, KB_IMAGE_TRANSPARENT_WHITE,
                      outPath(pictures[i].file)));
    }
    /* Metafiles from the fixtures (they cannot go to PDF pages: the result says so). */
    static const char *const metafiles[] = {"libreoffice-shapes.emf", "built-arcs.emf", "libreoffice-text-japanese.emf",
                                            "built-blends-gradients.emf"};
    for (int i = 0; i < 4; ++i) {
        char name[256];
        snprintf(name, sizeof name, "tests/fuzz/seeds/emf_player_fuzz/%s", metafiles[i]);
        R(kbDrawImage(job, 1000 + i * 4800, 18500, 5500 + i * 4800, 23500, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE,
                      repoPath(name)));
    }
    /* Refusals: no such file, bytes of no image, a dpi out of range. */
    R(kbDrawImage(job, 1000, 24000, 5000, 27000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, outPath("inputs/none.png")));
    /* Starts with the BMP signature but ends after 6 bytes, before the headers are complete, so
       looking at the first two bytes is not enough to accept it. */
    R(kbDrawImageData(job, 1000, 24000, 5000, 27000, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, 6, "BMxxxx"));
    R(kbDrawImage(job, 1000, 24000, 5000, 27000, KB_IMAGE_DPI_MAX + 1, KB_IMAGE_OPAQUE,
                  outPath("inputs/disc.png")));
}

/* Every symbology, turned, with and without check characters. */
static void pageBarcodes(int32_t job) {
    caption(job, 1000, 600, "バーコード: 全種類");
    /* kbDrawBarcode is not told the size of this buffer, so it has to have the full
       KB_BARCODE_TEXT_LIMIT. */
    char text[KB_BARCODE_TEXT_LIMIT];
    struct {
        /* Values are passed on unchanged, and param is NULL where the symbology's defaults are
           wanted. EAN-13 appears with 12 digits and with 13; in 4512345678906 the last digit is
           the check digit (29 + 3 x 25 = 104, and 6 more makes 110). */
        int32_t type, check, direction, height, gap;
        const char *param, *data;
    } codes[] = {
        {KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, NULL, "490123456789"},
        {KB_BARCODE_EAN8, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, NULL, "4901234"},
        {KB_BARCODE_CODE39, KB_BARCODE_ADD_CHECK, KB_BARCODE_TURN_0, 1200, 0, NULL, "CODE-39 $/+%"},
        {KB_BARCODE_NW7, KB_BARCODE_ADD_CHECK, KB_BARCODE_TURN_0, 1200, 30, NULL, "A12345-$:/.+B"},
        {KB_BARCODE_ITF, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1200, 0, "30,75,0,0,30,75,0,0", "1234567"},
        {KB_BARCODE_CODE128, KB_BARCODE_ADD_CHECK, KB_BARCODE_TURN_0, 1200, 0, NULL,
         "104,33,66,67,0,99,12,34,56"},
        {KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 0, 0, "360,120,60,60",
         "263-0023 千葉市稲毛区緑町3丁目30-8 郵便ビル403号"},
        {KB_BARCODE_UPC, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, NULL, "03600029145"},
        {KB_BARCODE_UPC, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, NULL, "0123456"},
        {KB_BARCODE_CODE128_FINE, KB_BARCODE_ADD_CHECK, KB_BARCODE_TURN_0, 1200, 0,
         "254,508,762,1016,254,508,762,1016", "103,40,41,42,100,17,18"},
        {KB_BARCODE_CODE39, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_90, 1000, 0, NULL, "TURN90"},
        {KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_180, 1000, 0, NULL, "4512345678906"},
        {KB_BARCODE_CODE128, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_270, 1000, 0, NULL, "105,12,34,56,78"},
        {KB_BARCODE_QR, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 2500, 0, NULL, "https://example.com/差分 0123"},
        {KB_BARCODE_QR_TURNED, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_90, 2500, 0, "3,5,2", "漢字モード 請求書"},
        {KB_BARCODE_MICRO_QR, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, "1,0,8", "12345ABC"},
        {KB_BARCODE_PDF417, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1800, 0, NULL,
         "PDF417 text and 0123456789 numbers"},
        {KB_BARCODE_PDF417, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_90, 3000, 0, "2,4,10,50", "turned"},
        {KB_BARCODE_MICRO_PDF417, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1000, 0, NULL, "MicroPDF417 1234"},
        {KB_BARCODE_MICRO_PDF417, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_180, 1200, 0, "12,40", "version 12"},
        /* Refused: a bad character, a wrong length, a bad address. */
        {KB_BARCODE_EAN13, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, NULL, "49012345678X"},
        {KB_BARCODE_EAN8, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 1500, 0, NULL, "123"},
        {KB_BARCODE_CUSTOMER, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0, 0, 0, "360,120,60,60", "千葉市"},
    };
    for (int i = 0; i < (int)(sizeof codes / sizeof codes[0]); ++i) {
        /* Three columns. The 23 entries end at column 1 of row 7 (7500, 25200), and the two extra
           codes after the loop stand in the free space to the right. One more entry would run into
           them. */
        const int32_t x = 1000 + (i % 3) * 6500, y = 1400 + (i / 3) * 3400;
        /* Cleared each time, so a code that leaves the buffer untouched logs an empty string and
           not the text of the code before it. */
        memset(text, 0, sizeof text);
        R(kbDrawBarcode(job, x, y, codes[i].height, codes[i].param, codes[i].gap, codes[i].type, codes[i].check,
                        codes[i].direction, codes[i].data, text));
        say("readable text %d: \"%s\"", i, text);
    }
    /* In force for the next call only and then set back to 0, because resetState does not cover
       it. */
    R(kbSetLong(job, KB_LONG_QR_MODULE_ADJUST, -50));
    R(kbDrawBarcodeEx(job, 14000, 26000, 2000, "1,2,0", 0, KB_BARCODE_QR, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0,
                      "module adjust", sizeof text, text));
    R(kbSetLong(job, KB_LONG_QR_MODULE_ADJUST, 0));
    /* States a size of 3 for seven digits, so the readable text cannot fit. The real buffer is
       larger, and only the result code is logged. */
    R(kbDrawBarcodeEx(job, 17000, 26500, 1000, NULL, 0, KB_BARCODE_EAN8, KB_BARCODE_NO_CHECK, KB_BARCODE_TURN_0,
                      "1234567", 3, text));
}

/* The ten chart kinds. */
static void pageCharts(int32_t job) {
    caption(job, 1000, 600, "グラフ: 10種類");
    static const char *FONTS = "ＭＳ ゴシック,8,ＭＳ 明朝,9,Arial,8";
    /* Twelve values for the three series and four items below. Changing one list means changing
       the others. */
    static const char *VALUES = "10,20,30,40,50,60,20,30,10,50,60,70";
    static const char *SERIES =
        "東日本,255,16777215,0,1,0,1,西日本,65280,16777215,0,6,1,2,海外,16711680,16777215,0,10,2,3";
    static const char *ITEMS = "第1四半期,0,第2四半期,0,第3四半期,0,第4四半期,0";
    static const char *WALLS = "0,100,20,0,売上,1,102,255,65280,0,0,0,2,50,16744448,16777215,0,"
                               "210,8421504,16777215,0,0,0,0,50,0,0,0";
    struct {
        int32_t type;
        /* Fields are named for the bar and line charts. The scatter chart puts a second axis list
           in series and a short number list in items, and the pies have three values, one for each
           series, and no items. */
        const char *values, *options, *series, *items;
    } charts[] = {
        {KB_CHART_HORIZONTAL_BARS, VALUES, "0,100,20,0,売上,1", SERIES, ITEMS},
        {KB_CHART_VERTICAL_BARS, VALUES, "-25,100,25,255,Sales,1", SERIES, ITEMS},
        {KB_CHART_PIE, "1,1,2", "0,100,20,0,,1", SERIES, NULL},
        {KB_CHART_RADAR, VALUES, "0,95,20,0,点,1", SERIES, ITEMS},
        {KB_CHART_AREA, VALUES, "0,200,50,0,累計,1", SERIES, ITEMS},
        {KB_CHART_SCATTER, "10,20,30,40,50,60,70,80,95,15", "0,100,20,0,Y,0", "0,100,25,0,X", "3,255,1"},
        {KB_CHART_LINE, VALUES, "0,100,20,0,推移,1", SERIES, ITEMS},
        {KB_CHART_HORIZONTAL_BARS_3D, VALUES, WALLS, SERIES, ITEMS},
        {KB_CHART_VERTICAL_BARS_3D, VALUES, WALLS, SERIES, ITEMS},
        {KB_CHART_PIE_3D, "3,1,2", "0,100,20,0,,1", SERIES, NULL},
    };
    for (int i = 0; i < 10; ++i) {
        /* Two columns and five rows. The last chart ends at 20000 across and 28300 down, so the
           grid is full. */
        const int32_t x = 1000 + (i % 2) * 9800, y = 1300 + (i / 2) * 5500;
        R(kbDrawGraph(job, charts[i].type, x, y, 9200, 5000, charts[i].values, FONTS, charts[i].options,
                      charts[i].series, charts[i].items));
    }
    /* A value that is not a number, and in the next call a bare 11 as the chart kind. They are
       kept for their result codes. */
    R(kbDrawGraph(job, KB_CHART_LINE, 1000, 1000, 5000, 5000, "1,x", FONTS, "0,100,20", SERIES, ITEMS));
    R(kbDrawGraph(job, 11, 1000, 1000, 5000, 5000, VALUES, FONTS, "0,100,20", SERIES, ITEMS));
}

/* A page function only draws on the job it gets. Starting the document, resetting the state,
   naming the output and ending the page belong to document(). */
typedef void (*PageFn)(int32_t job);
/* The order is the page order in each document. The name appears in the log and in the names of
   page-image files, so renaming a page renames its outputs. */
static const struct {
    const char *name;
    PageFn draw;
} FREE_PAGES[] = {
    {"lines", pageLines},   {"boxes", pageBoxes},       {"curves", pageCurves}, {"text", pageText},
    {"images", pageImages}, {"barcodes", pageBarcodes}, {"charts", pageCharts},
};
#define FREE_PAGE_COUNT ((int)(sizeof FREE_PAGES / sizeof FREE_PAGES[0]))

/* ---- the form pages ----------------------------------------------------- */

static const char *const INVOICE_ROWS[] = {
    "ボールペン 黒,120,85,10200",
    "ノート A4,50,230,11500",
    "封筒 長形3号,400,12,4800",
};

/* The invoice filled in as the examples fill it. */
static void formInvoice(int32_t job) {
    char readable[KB_BARCODE_TEXT_LIMIT] = "";
    R(kbSetFieldText(job, "CUSTOMER", "株式会社 山田商事"));
    R(kbSetFieldText(job, "DATE", "2026/12/18"));
    R(kbSetFieldText(job, "NO", "2026-0042"));
    /* Agrees with the rows: 10200 + 11500 + 4800 = 26500, where each amount is quantity times
       price, as in 120 x 85 = 10200. */
    R(kbSetFieldText(job, "TOTAL", "26500"));
    /* Grid rows count from 1, hence i + 1. Cells are split at commas here, which is why the next
       page has to restore that separator. */
    for (int i = 0; i < 3; ++i) R(kbSetFieldGrid(job, "ROWS", i + 1, INVOICE_ROWS[i]));
    R(kbSetFieldBarcode(job, "QR", "2026-0042", readable));
    /* Comes last, because it draws the values set above. */
    R(kbDrawForm(job, KB_DRAW_ALL));
}

/* The printed form alone, then the values alone with other dates and
 * numbers, overrides, UTF-16 values and refused ones. */
static void formFixedThenValues(int32_t job) {
    char readable[KB_BARCODE_TEXT_LIMIT] = "";
    static const uint16_t customerName[] = {'C', 'U', 'S', 'T', 'O', 'M', 'E', 'R', 0};
    static const uint16_t customer[] = {0x6709, 0x9650, 0x4F1A, 0x793E, 0x0020, 0xD842, 0xDFB7, 0x7530,
                                        0x5546, 0x5E97, 0};
    /* Drawn before values are set on this page, so the fixed part and the values go out in two
       separate calls, which together cover what KB_DRAW_ALL does in one. */
    R(kbDrawForm(job, KB_DRAW_FIXED));
    /* The wide variant takes the field name in UTF-16 as well as the value, and the value again
       holds a surrogate pair. */
    R(kbSetFieldTextW(job, customerName, customer));
    R(kbSetFieldText(job, "DATE", "1989/01/08"));
    R(kbSetFieldText(job, "NO", "A-0000000001-TOO-LONG"));
    /* The same field gets a long value before and after truncation is switched on, so both results
       are logged. It is switched off again for the fields that follow. */
    R(kbSetLong(job, KB_LONG_TRUNCATE_VALUES, 1));
    R(kbSetFieldText(job, "NO", "B-000000000123456"));
    R(kbSetLong(job, KB_LONG_TRUNCATE_VALUES, 0));
    R(kbSetFieldText(job, "TOTAL", "-1234567"));
    R(kbSetFieldText(job, "MISSING", "x"));
    R(kbSetFieldLong(job, "CUSTOMER", KB_FIELD_TEXT_COLOUR, 0x0000C0));
    R(kbSetFieldLong(job, "CUSTOMER", KB_FIELD_BACKGROUND, 0xE0FFFF));
    /* A suffix after @ addresses part of the grid: R2, C1 and R3C4 here. Overrides have to be set
       before KB_DRAW_VALUES to show on this page. */
    R(kbSetFieldLong(job, "ROWS@R2", KB_FIELD_BOLD, 1));
    R(kbSetFieldLong(job, "ROWS@C1", KB_FIELD_TEXT_COLOUR, 0x008000));
    R(kbSetFieldLong(job, "ROWS@R3C4", KB_FIELD_SIZE, 140));
    /* Applies to the next four rows only. Without the return to a comma below, later
       comma-separated rows would no longer split into cells. */
    R(kbSetString(job, KB_STRING_FIELD_SEPARATOR, ";"));
    R(kbSetFieldGrid(job, "ROWS", 1, "消しゴム;3;100;300"));
    R(kbSetFieldGrid(job, "ROWS", 2, "定規 30cm;1;250;250"));
    /* Three cells hold letters where the other rows have numbers; the row after it lies beyond the
       grid. Both are here to log how such input is answered. */
    R(kbSetFieldGrid(job, "ROWS", 3, "のり;x;y;z"));
    R(kbSetFieldGrid(job, "ROWS", 4, "past the grid;1;1;1"));
    R(kbSetString(job, KB_STRING_FIELD_SEPARATOR, ","));
    R(kbSetFieldBarcode(job, "QR", "https://example.com/請求書/2026-0043", readable));
    R(kbDrawForm(job, KB_DRAW_VALUES));
    /* Free drawing over the form. */
    R(kbSetFont(job, GOTHIC, 300, 0, 1, KB_FONT_NATURAL_WIDTH, 30));
    R(kbSetLong(job, KB_LONG_TEXT_COLOUR, 0x2020C0));
    /* Drawn after the form, so it lies on top of it; the large font was set at an angle of 30 just
       before. */
    R(kbDrawText(job, 3000, 14000, 18000, 20000, 0, 0, KB_ALIGN_CENTER, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE,
                 KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "見本"));
}

/* Same layout as FREE_PAGES. These functions expect a form with the fields they name to be loaded. */
static const struct {
    const char *name;
    PageFn draw;
} FORM_PAGES[] = {
    {"invoice", formInvoice},
    {"fixed-values", formFixedThenValues},
};
#define FORM_PAGE_COUNT ((int)(sizeof FORM_PAGES / sizeof FORM_PAGES[0]))

/* ---- documents ---------------------------------------------------------- */

enum { NO_FORM, SAMPLE_FORM, SAMPLE_FORM_MOVED, FUZZ_FORM };

/* One row describes one output. Null names are passed to the library as NULL, and a non-null
   extension also changes the order of calls in document(). */
struct output {
    const char *label; /* file names start with it */
    int32_t kind;
    const char *extension; /* of page-image files; null for other kinds */
    const char *createName;  /* kbCreate's output name, under the folder */
    const char *startName;   /* kbStartDoc's output name, under the folder */
    int keepDocument;        /* fetch kbGetDocument's bytes */
    /* Read by settings() alone; a zero leaves the library's own default in place, since nothing is
       set for it then. */
    int jpegBaseline, tiffUncompressed, embedFaces;
};

static int32_t openJob(const struct output *o) {
    KBHWND window = o->kind == KB_KIND_WINDOW || o->kind == KB_KIND_COLLECTION ? KB_DESKTOP_WINDOW : 0;
    KBHDC windowDc = o->kind == KB_KIND_PRINTER ? (KBHDC)-1 : 0;
    /* The path is built by outPath only when a name is given; otherwise the library gets NULL and
       the output is fetched, named later or not kept. */
    int32_t job = kbCreate(o->kind, window, 0, windowDc, PAGE_WIDTH, PAGE_HEIGHT,
                           o->createName ? outPath(o->createName) : NULL);
    /* Logged with say() so that the kind and the handle appear as values. It prints the bare name,
       not the full path, to keep the log independent of the folder. */
    say("kbCreate(kind %d, %s) = %d", (int)o->kind, o->createName ? o->createName : "no name", (int)job);
    /* Only negative numbers mean failure; 0 counts as a valid job. The open error is asked for
       without a handle, since there is none. */
    if (job < 0) R(kbGetOpenError());
    return job;
}

static void settings(int32_t job, const struct output *o) {
    /* Must come first: the PDF title below is UTF-8 text that is not plain ASCII, and so are many
       strings the pages pass later. */
    R(kbSetLong(job, KB_LONG_STRING_MODE, KB_STRINGS_UTF8));
    R(kbSetLong(job, KB_LONG_COLOR_OUTPUT, 1));
    R(kbSetString(job, KB_STRING_PDF_TITLE, "差分の見本"));
    R(kbSetString(job, KB_STRING_PDF_AUTHOR, "page_outputs"));
    R(kbSetString(job, KB_STRING_HEADER_TEXT1, "header one"));
    if (o->jpegBaseline) {
        R(kbSetLong(job, KB_LONG_JPEG_PROGRESSIVE, 0));
        R(kbSetLong(job, KB_LONG_JPEG_QUALITY, 75));
    }
    if (o->tiffUncompressed) R(kbSetLong(job, KB_LONG_TIFF_UNCOMPRESSED, 1));
    if (o->embedFaces) R(kbSetString(job, KB_STRING_PDF_EMBED_FACE, KB_PDF_EMBED_EVERY_FACE));
}

static int32_t loadForm(int32_t job, int form) {
    /* NO_FORM takes the default branch and returns 0 without a library call, so document() need
       not test for it. */
    switch (form) {
    case SAMPLE_FORM: return R(kbSetForm(job, repoPath("examples/sample.frm"), 1, NULL, 100, 0, 0));
    /* The same file as above with 80, 1500 and 2500 in place of 100, 0 and 0, so the two documents
       show what those arguments do. */
    case SAMPLE_FORM_MOVED: return R(kbSetForm(job, repoPath("examples/sample.frm"), 1, NULL, 80, 1500, 2500));
    case FUZZ_FORM:
        return R(kbSetForm(job, repoPath("tests/fuzz/seeds/form_file_fuzz/shape-box-past-int32.frm"), 1, NULL,
                           100, 0, 0));
    default: return 0;
    }
}

/* One document of one output kind: the free pages, or the form pages on
 * the form given. */
static void document(const struct output *o, int form, const char *suffix) {
    char label[128];
    /* For example "png" with "-form" gives "png-form", which then begins the log context and the
       page file names. */
    snprintf(label, sizeof label, "%s%s", o->label, suffix);
    context = label;
    int32_t job = openJob(o);
    if (job < 0) return;
    settings(job, o);
    /* Inside this function the name hides the drawing function pageImages, which is still reached
       through FREE_PAGES. */
    int pageImages = o->extension != NULL;
    /* Page-image kinds, and the fuzz form on each kind, get the form before kbStartDoc; the rest
       get it after. The second test is the exact opposite of this one, so the form is loaded once:
       before the start for "png-form", after it for "pdf-form". */
    if (pageImages || form == FUZZ_FORM) loadForm(job, form);
    if (R(kbStartDoc(job, "differential run", o->startName ? outPath(o->startName) : NULL)) == KB_OK) {
        if (!pageImages && form != FUZZ_FORM) loadForm(job, form);
        /* The fuzz form has one page, drawn with KB_DRAW_ALL alone, because its fields are not
           those the form page functions fill in. */
        const int count = form == NO_FORM ? FREE_PAGE_COUNT : form == FUZZ_FORM ? 1 : FORM_PAGE_COUNT;
        for (int p = 0; p < count; ++p) {
            char page[192];
            const char *name = form == NO_FORM ? FREE_PAGES[p].name : form == FUZZ_FORM ? "fuzz" : FORM_PAGES[p].name;
            snprintf(page, sizeof page, "%s/%s", label, name);
            context = page;
            resetState(job);
            if (form == NO_FORM) FREE_PAGES[p].draw(job);
            else if (form == FUZZ_FORM) R(kbDrawForm(job, KB_DRAW_ALL));
            else FORM_PAGES[p].draw(job);
            if (pageImages) {
                char file[256];
                snprintf(file, sizeof file, "%s-%s.%s", label, name, o->extension);
                /* The name has to be set before kbEndPage and anew for each page, or pages would
                   share one name. Page "invoice" of "png-form" becomes png-form-invoice.png. */
                R(kbSetString(job, KB_STRING_OUTPUT_NAME, outPath(file)));
            }
            R(kbEndPage(job));
        }
        /* The page array no longer exists after the loop, so the context must point back to label
           before the next line is logged. */
        context = label;
        R(kbEndDoc(job));
        /* The document is only finished after kbEndDoc and can no longer be asked for after
           kbClose, so the fetch has to stand between them. */
        if (o->keepDocument) {
            char file[256];
            snprintf(file, sizeof file, "%s.document", label);
            keepDocument(job, file);
        }
    }
    /* Also reached when kbStartDoc was refused, so each job that was opened is closed. */
    R(kbClose(job));
}

/* Fields are given by position. Labels must differ, since they keep the page files and fetched
   documents apart. playCollection reads collection.cmf and collection-form.cmf, so that row's file
   name is fixed by it. */
static const struct output OUTPUTS[] = {
    {"pdf", KB_KIND_PDF, NULL, "pdf.pdf", NULL, 0, 0, 0, 0},
    {"pdf-fetched", KB_KIND_PDF, NULL, NULL, NULL, 1, 0, 0, 0},
    {"pdf-embedded", KB_KIND_PDF, NULL, "pdf-embedded.pdf", NULL, 0, 0, 0, 1},
    {"bmp", KB_KIND_BMP, "bmp", NULL, NULL, 0, 0, 0, 0},
    {"jpeg", KB_KIND_JPEG, "jpg", NULL, NULL, 0, 0, 0, 0},
    {"jpeg-baseline", KB_KIND_JPEG, "jpg", NULL, NULL, 0, 1, 0, 0},
    {"png", KB_KIND_PNG, "png", NULL, NULL, 1, 0, 0, 0},
    {"tiff", KB_KIND_TIFF, NULL, "tiff.tif", NULL, 1, 0, 0, 0},
    {"tiff-uncompressed", KB_KIND_TIFF, NULL, "tiff-uncompressed.tif", NULL, 0, 0, 1, 0},
    {"collection", KB_KIND_COLLECTION, NULL, "collection.cmf", NULL, 0, 0, 0, 0},
    {"recording-kept", KB_KIND_RECORDING_KEPT, NULL, "recording-kept.rec", NULL, 1, 0, 0, 0},
    {"recording-service", KB_KIND_RECORDING, NULL, NULL, NULL, 0, 0, 0, 0},
    {"printer-to-file", KB_KIND_PRINTER, NULL, NULL, "printer-to-file.pdf", 0, 0, 0, 0},
    {"printer-capture", KB_KIND_PRINTER_CAPTURE, NULL, "printer-capture.pdf", NULL, 1, 0, 0, 0},
    {"window", KB_KIND_WINDOW, NULL, NULL, NULL, 0, 0, 0, 0},
};

/* `name` with `suffix` before its extension, into `out` (256 bytes). */
static const char *suffixed(const char *name, const char *suffix, char *out) {
    /* The name must contain a dot, because the part before it is copied by its length, dot - name.
       "tiff.tif" with "-form" becomes "tiff-form.tif". */
    const char *dot = strrchr(name, '.');
    snprintf(out, 256, "%.*s%s%s", (int)(dot - name), name, suffix, dot);
    return out;
}

/* Names of form documents: the kind's file names with the form's suffix. */
static struct output withSuffix(const struct output *o, const char *suffix, char names[2][256]) {
    /* The copy's names point into the caller's names array, so that array must live as long as the
       result. The label stays unchanged, because document() adds the suffix to it on its own. */
    struct output copy = *o;
    if (o->createName) copy.createName = suffixed(o->createName, suffix, names[0]);
    if (o->startName) copy.startName = suffixed(o->startName, suffix, names[1]);
    return copy;
}

/* kbPrintCMF of the collection written, on the virtual printer. */
static void playCollection(void) {
    context = "collection-played";
    char list[1400];
    /* The list is separated by tabs. Both outPath results are in use at once, which the rotating
       buffers allow. */
    snprintf(list, sizeof list, "%s\t%s", outPath("collection.cmf"), outPath("collection-form.cmf"));
    /* Starts at 0 so that the line logged afterwards has a defined value even if the call does not
       write to it. */
    int32_t failed = 0;
    R(kbPrintCMF(100, 0, 0, 1, "Microsoft XPS Document Writer", "played", list, &failed));
    say("failed index %d", (int)failed);
}

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: %s OUTPUT_FOLDER REPOSITORY_ROOT\n", argv[0]);
        return 2;
    }
    snprintf(outDir, sizeof outDir, "%s", argv[1]);
    snprintf(repoDir, sizeof repoDir, "%s", argv[2]);
    /* The result is ignored because the folder may be there from an earlier run. If it cannot be
       made or written to, opening results.txt below fails and ends the program. */
    mkdir(outDir, 0755);
    mkdir(outPath("inputs"), 0755);
    /* Opened before writeInputs, because writeBytes reports its failures to this stream. */
    results = fopen(outPath("results.txt"), "w");
    if (!results) {
        fprintf(stderr, "cannot write %s: %s\n", outPath("results.txt"), strerror(errno));
        return 2;
    }
    writeInputs();
    for (size_t i = 0; i < sizeof OUTPUTS / sizeof OUTPUTS[0]; ++i) {
        /* Declared inside the loop because form points into it; it has to last until the form
           document below is done. */
        char names[2][256];
        struct output form = withSuffix(&OUTPUTS[i], "-form", names);
        document(&OUTPUTS[i], NO_FORM, "");
        document(&form, SAMPLE_FORM, "-form");
        /* Three PDF rows and one PNG row get two more documents each. With two documents for each
           of the 15 outputs, that makes 38 in a run. */
        if (OUTPUTS[i].kind == KB_KIND_PDF || OUTPUTS[i].kind == KB_KIND_PNG) {
            /* Separate arrays, because both structures exist at the same time and one shared array
               would give them the same names. */
            char moved[2][256], fuzz[2][256];
            struct output movedForm = withSuffix(&OUTPUTS[i], "-form-moved", moved);
            struct output fuzzForm = withSuffix(&OUTPUTS[i], "-fuzz-form", fuzz);
            document(&movedForm, SAMPLE_FORM_MOVED, "-form-moved");
            document(&fuzzForm, FUZZ_FORM, "-fuzz-form");
        }
    }
    /* Has to come after the loop: it plays the two collection files, which are complete only once
       their documents have been closed. */
    playCollection();
    context = "end";
    /* The last line of a full run, so a results file without it belongs to a run that stopped
       early. */
    say("done");
    fclose(results);
    return 0;
}
