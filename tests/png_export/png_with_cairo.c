/* A process that uses the engine's libpng interface and cairo's PNG output
   side by side: the engine's four-parameter png_init_io must not take the
   place of the system libpng's that cairo is bound to, and each must write
   PNG files that read back. Exit status 0 when everything holds. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <cairo.h>

#include "kbrapi101.h"

/* libpng's interface as the engine exports it (no libpng header here: its
   png_init_io takes two parameters). */
typedef struct kb_png kb_png;
typedef struct kb_png_info kb_png_info;
kb_png *png_create_write_struct(const char *version, void *errorPtr, void *errorFn, void *warnFn);
kb_png *png_create_read_struct(const char *version, void *errorPtr, void *errorFn, void *warnFn);
kb_png_info *png_create_info_struct(kb_png *png);
/* These prototypes are kept in step with the engine by hand, as the linker matches names and not
   parameters. Writing passes a stream and no memory; reading passes memory and no stream. */
void png_init_io(kb_png *png, FILE *stream, void *handle, const void *memory);
void png_set_sig_bytes(kb_png *png, int count);
void png_set_IHDR(kb_png *png, kb_png_info *info, uint32_t width, uint32_t height, int depth, int colourType,
                  int interlace, int compression, int filter);
void png_write_info(kb_png *png, kb_png_info *info);
void png_write_row(kb_png *png, const uint8_t *row);
void png_write_end(kb_png *png, kb_png_info *info);
void png_destroy_write_struct(kb_png **png, kb_png_info **info);
void png_read_info(kb_png *png, kb_png_info *info);
uint32_t png_get_image_width(kb_png *png, kb_png_info *info);
uint32_t png_get_image_height(kb_png *png, kb_png_info *info);
void png_read_row(kb_png *png, uint8_t *row, uint8_t *display);
void png_destroy_read_struct(kb_png **png, kb_png_info **info, kb_png_info **end);

static int failures = 0;
/* A failed check is counted and the run goes on, so one run reports every check it reaches. The
   do/while makes the macro a single statement, which the unbraced if in main relies on. */
#define CHECK(c)                                                                  \
    do {                                                                          \
        if (!(c)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #c); \
            ++failures;                                                           \
        }                                                                         \
    } while (0)

/* Enum constants make W * 3 a true constant for the array sizes. The values also keep the colours
   within a byte: at most 23 * 10 = 230 across and 15 * 10 = 150 down. */
enum { W = 24, H = 16 };

/* Writes a W x H RGB picture whose pixel (x, y) is (x * 10, y * 10, 200). */
static int engineWrite(const char *path) {
    FILE *f = fopen(path, "wb");
    if (!f) return 0;
    kb_png *png = png_create_write_struct("1.6.13", NULL, NULL, NULL);
    kb_png_info *info = png ? png_create_info_struct(png) : NULL;
    if (!info) return 0;
    png_init_io(png, f, NULL, NULL);
    /* Eight bits for each of three channels gives 3 bytes per pixel, so a row is 24 * 3 = 72
       bytes, as the array below is sized. */
    png_set_IHDR(png, info, W, H, 8, 2 /* RGB */, 0, 0, 0);
    png_write_info(png, info);
    uint8_t row[W * 3];
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            row[x * 3] = (uint8_t)(x * 10);
            row[x * 3 + 1] = (uint8_t)(y * 10);
            row[x * 3 + 2] = 200;
        }
        /* Rows go out from top to bottom, and all H of them must be written before png_write_end. */
        png_write_row(png, row);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    /* Data still in the stream's buffer may reach the disk only at the close, so a full disk can
       first show here. The stream is closed after the write structure, which uses it, is gone. */
    return fclose(f) == 0;
}

/* Returns NULL when the file cannot be opened, memory runs out or the read comes up short;
   otherwise the caller frees the block. If the open fails *size is left alone, so the caller sets
   it beforehand. */
static uint8_t *readWhole(const char *path, long *size) {
    FILE *f = fopen(path, "rb");
    if (!f) return NULL;
    fseek(f, 0, SEEK_END);
    *size = ftell(f);
    fseek(f, 0, SEEK_SET);
    uint8_t *b = malloc((size_t)*size);
    if (b && fread(b, 1, (size_t)*size, f) != (size_t)*size) {
        free(b);
        b = NULL;
    }
    fclose(f);
    return b;
}

/* The engine reads its own file back from memory, after the signature. */
static void engineReadBack(const char *path) {
    long size = 0;
    uint8_t *bytes = readWhole(path, &size);
    CHECK(bytes != NULL && size > 8);
    if (!bytes) return;
    kb_png *png = png_create_read_struct("1.6.13", NULL, NULL, NULL);
    kb_png_info *info = png ? png_create_info_struct(png) : NULL;
    CHECK(info != NULL);
    if (info) {
        /* The pointer is to the start of the file, signature included, and the next call declares
           those 8 bytes as already dealt with. The reader works from this block, so it is freed
           only after the read structure is destroyed. */
        png_init_io(png, NULL, NULL, bytes);
        png_set_sig_bytes(png, 8);
        png_read_info(png, info);
        CHECK(png_get_image_width(png, info) == W);
        CHECK(png_get_image_height(png, info) == H);
        uint8_t row[W * 3];
        for (int y = 0; y < H; ++y) {
            png_read_row(png, row, NULL);
            /* Column 5 starts at byte 15 and must hold 5 * 10 = 50, y * 10 and 200. The middle
               value differs from row to row, so a repeated or skipped row is caught. */
            CHECK(row[5 * 3] == 50 && row[5 * 3 + 1] == (uint8_t)(y * 10) && row[5 * 3 + 2] == 200);
        }
    }
    png_destroy_read_struct(&png, &info, NULL);
    free(bytes);
}

/* Cairo keeps each pixel in a 32-bit word in the machine's byte order, so reading the whole word
   gives 0xRRGGBB once the top byte is masked off. Rows are found by the stride, which may exceed
   the width. The surface must be valid, as one in error has no data. */
static uint32_t pixel(cairo_surface_t *s, int x, int y) {
    const uint8_t *data = cairo_image_surface_get_data(s);
    return *(const uint32_t *)(data + y * cairo_image_surface_get_stride(s) + x * 4) & 0xFFFFFFu;
}

int main(int argc, char **argv) {
    const char *dir = argc > 1 ? argv[1] : ".";
    char enginePng[4096], cairoPng[4096], patternPng[4096];
    snprintf(enginePng, sizeof enginePng, "%s/engine_written.png", dir);
    snprintf(cairoPng, sizeof cairoPng, "%s/cairo_written.png", dir);
    snprintf(patternPng, sizeof patternPng, "%s/test_pattern.png", dir);

    CHECK(engineWrite(enginePng));
    engineReadBack(enginePng);
    CHECK(SaveBitmapAsPngFile(patternPng) == 1);

    /* cairo writes and reads through the system libpng. */
    cairo_surface_t *s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 30, 20);
    cairo_t *cr = cairo_create(s);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 0, 0);
    /* Red covers columns 0 to 9 of a blue picture 30 wide, so the later reads at x = 2 and x = 20
       fall on either side of the edge. */
    cairo_rectangle(cr, 0, 0, 10, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    CHECK(cairo_surface_write_to_png(s, cairoPng) == CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(s);

    cairo_surface_t *back = cairo_image_surface_create_from_png(cairoPng);
    /* On failure cairo returns a surface in an error state, not NULL. The status must therefore be
       tested before reading pixels, while destroying the surface is right in both cases. */
    CHECK(cairo_surface_status(back) == CAIRO_STATUS_SUCCESS);
    if (cairo_surface_status(back) == CAIRO_STATUS_SUCCESS) {
        CHECK(pixel(back, 2, 2) == 0xFF0000u);
        CHECK(pixel(back, 20, 2) == 0x0000FFu);
    }
    cairo_surface_destroy(back);

    /* Files the engine wrote read back through cairo too. */
    cairo_surface_t *mine = cairo_image_surface_create_from_png(enginePng);
    CHECK(cairo_surface_status(mine) == CAIRO_STATUS_SUCCESS);
    if (cairo_surface_status(mine) == CAIRO_STATUS_SUCCESS)
        CHECK(pixel(mine, 3, 4) == ((30u << 16) | (40u << 8) | 200u));
    cairo_surface_destroy(mine);

    cairo_surface_t *pattern = cairo_image_surface_create_from_png(patternPng);
    CHECK(cairo_surface_status(pattern) == CAIRO_STATUS_SUCCESS);
    if (cairo_surface_status(pattern) == CAIRO_STATUS_SUCCESS) {
        CHECK(cairo_image_surface_get_width(pattern) == 400);
        CHECK(cairo_image_surface_get_height(pattern) == 320);
        /* The corner belongs to both a green and a red band, and green must win there. */
        CHECK(pixel(pattern, 0, 0) == 0x00FF00u);     /* green band, top */
        CHECK(pixel(pattern, 0, 100) == 0xFF0000u);   /* red band, left */
        CHECK(pixel(pattern, 399, 100) == 0xFF0000u); /* red band, right */
        CHECK(pixel(pattern, 200, 100) == 0xFF00FFu); /* magenta inside */
        CHECK(pixel(pattern, 200, 3) == 0x00FF00u);   /* 4 rows at the top */
        CHECK(pixel(pattern, 200, 4) == 0xFF00FFu);
        CHECK(pixel(pattern, 200, 315) == 0x00FF00u); /* 5 rows at the bottom */
        CHECK(pixel(pattern, 200, 314) == 0xFF00FFu);
        /* The side bands differ in width: columns 0 to 4 on the left are 5 wide, columns 396 to
           399 on the right are 4. Testing both sides of each edge catches a picture that is
           mirrored or shifted by one. */
        CHECK(pixel(pattern, 4, 100) == 0xFF0000u && pixel(pattern, 5, 100) == 0xFF00FFu);
        CHECK(pixel(pattern, 396, 100) == 0xFF0000u && pixel(pattern, 395, 100) == 0xFF00FFu);
    }
    cairo_surface_destroy(pattern);

    /* A folder that does not exist gives 0. */
    char missing[4200];
    snprintf(missing, sizeof missing, "%s/no/such/folder/p.png", dir);
    CHECK(SaveBitmapAsPngFile(missing) == 0);

    if (failures == 0) printf("png_with_cairo: all checks passed\n");
    /* The count itself is not returned, because an exit status keeps only its low 8 bits on POSIX
       systems and 256 failures would look like success. */
    return failures == 0 ? 0 : 1;
}
