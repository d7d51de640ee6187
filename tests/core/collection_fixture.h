// Shared set-up of the metafile-collection tests: collection files read back
// by their layout, the sample pages every picture test draws (shapes and
// fills, text, images, a chart with barcodes, the filled invoice), drawn on a
// collection job and on page-image jobs of the same printer.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/collection_format.h"
#include "core_fixture.h"
#include "support/emf_corpus_support.h"

// A collection file as its bytes lay it out.
struct CollectionBytes {
    std::vector<uint8_t> bytes;
    uint32_t magic = 0, reserved = 0;
    int32_t pageWidth = 0, pageHeight = 0, pageCount = 0;
    std::string documentName, settings;
    std::vector<std::string> texts;
    struct Entry {
        uint32_t offset, size, byteCount;
    };
    std::vector<Entry> entries;
    size_t headSize = 0; // head and table
    // Page i's metafile, as the table places it.
    std::vector<uint8_t> page(size_t i) const;
};
CollectionBytes readCollection(const std::string &path);

// One page of drawing, the same on any job.
struct PageDrawing {
    const char *what;
    // Draws onto the job's current page; files it needs go into `dir`.
    std::function<void(int32_t handle, const std::string &dir)> draw;
};
const std::vector<PageDrawing> &samplePages();

// Hundredths of a millimetre in the dots of a job's page.
int32_t pageDots(int32_t handle, int32_t mm100);

class CollectionTest : public JobTest {
protected:
    // A collection job writing `file`, its reference the printer DC given
    // (the virtual printer when null).
    int32_t collectionJob(const std::string &file, int32_t width = 21000, int32_t height = 29700,
                          win::HDC reference = nullptr);
    // Every page drawn and ended on a started collection job.
    void recordPages(int32_t handle, const std::vector<PageDrawing> &pages);
    // The collection of the sample pages, written to `file`.
    CollectionBytes sampleCollection(const std::string &file, win::HDC reference = nullptr);
    // Each page drawn on a BMP page-image job of A4 pages on the printer DC
    // given (the virtual printer when null): the page bitmap as read before
    // the page ends. Page images have 96 dots an inch.
    std::vector<emfcorpus::Picture> pageImages(const std::vector<PageDrawing> &pages,
                                               win::HDC reference = nullptr);
    // Page `page` (from 1) of a PDF rendered by pdftoppm at `dpi`.
    emfcorpus::Picture renderPdfPage(const std::string &pdf, int page, int dpi);
    // Pages of a PDF (qpdf); -1 when it cannot be read.
    int pdfPageCount(const std::string &pdf);
    // Keeps pictures side by side under $KB_KEEP_PICTURES for looking at.
    void keep(const std::string &name, const std::vector<const emfcorpus::Picture *> &pictures);
};
