// A stand-in PDF writer: lays out a valid PDF 1.4 file of blank pages, one
// per page the job opens, at the page size last given (A4 until then). The
// full writer replaces this file.
#include "pdf/pdf_facade.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace pdf {

// The state of one job. The page size carries over from page to page, sizes collect in pages as
// pages end, and file holds the laid out bytes once finished is set.
class PdfDocument {
public:
    int32_t dpi = 0;
    int32_t pageWidth = 595;   // points: A4
    int32_t pageHeight = 842;
    std::string title;
    std::vector<std::pair<int32_t, int32_t>> pages;  // finished pages' sizes
    bool pageOpen = false;
    bool finished = false;
    std::string file;
};

} // namespace pdf

namespace {

void appendInt(std::string &out, long long v) { out += std::to_string(v); }

// The title as a hex string keeps any byte of the system code page intact.
void appendHexString(std::string &out, const std::string &text) {
    static const char digits[] = "0123456789ABCDEF";
    out += '<';
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    out += '>';
}

// Rebuilds the whole file in memory from the title and the finished pages. Object numbers are
// fixed in advance, so the page tree can refer to pages that are written after it: two pages give
// the kids 5 0 R and 6 0 R.
void layOut(PdfDocument &d) {
    std::string &f = d.file;
    std::vector<size_t> offsets;
    // Must run right before an object's text is appended, since it records the current file length
    // as that object's offset for the xref table. Numbers start at 1, so object n sits at index n
    // - 1.
    auto begin = [&](size_t number) {
        if (offsets.size() < number) offsets.resize(number);
        offsets[number - 1] = f.size();
        appendInt(f, static_cast<long long>(number));
        f += " 0 obj\n";
    };
    // The bytes above 0x7F in the second line mark the file as binary. Both lines take 15 bytes,
    // so object 1 starts at offset 15.
    f = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const size_t count = d.pages.size();
    // 1 catalogue, 2 page tree, 3 info, 4 the empty content, 5.. pages.
    begin(1);
    f += "<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    begin(2);
    f += "<< /Type /Pages /Kids [";
    for (size_t i = 0; i < count; ++i) {
        appendInt(f, static_cast<long long>(5 + i));
        f += " 0 R ";
    }
    f += "] /Count ";
    appendInt(f, static_cast<long long>(count));
    f += " >>\nendobj\n";
    begin(3);
    f += "<< /Producer (kbrapi101)";
    if (!d.title.empty()) {
        f += " /Title ";
        appendHexString(f, d.title);
    }
    f += " >>\nendobj\n";
    begin(4);
    f += "<< /Length 0 >>\nstream\n\nendstream\nendobj\n";
    for (size_t i = 0; i < count; ++i) {
        begin(5 + i);
        f += "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
        appendInt(f, d.pages[i].first);
        f += ' ';
        appendInt(f, d.pages[i].second);
        f += "] /Resources << >> /Contents 4 0 R >>\nendobj\n";
    }
    const size_t xref = f.size();
    f += "xref\n0 ";
    // Entry 0, the head of the free list, counts too: two pages make six objects and a size of 7.
    appendInt(f, static_cast<long long>(offsets.size() + 1));
    f += "\n0000000000 65535 f \n";
    for (size_t off : offsets) {
        char line[24];
        // An xref entry must be exactly 20 bytes, as readers seek to it by number; the space
        // before the newline makes up the length.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        f += line;
    }
    f += "trailer\n<< /Size ";
    appendInt(f, static_cast<long long>(offsets.size() + 1));
    f += " /Root 1 0 R /Info 3 0 R >>\nstartxref\n";
    appendInt(f, static_cast<long long>(xref));
    f += "\n%%EOF\n";
}

} // namespace

// When the allocation fails the slot holds null, which the functions below accept and ignore.
int32_t createPdfDocument(PdfDocument **slot) {
    *slot = new (std::nothrow) PdfDocument();
    return 0;
}

int32_t destroyPdfDocument(PdfDocument *document) {
    delete document;
    return 0;
}

int32_t pdfSetResolution(PdfDocument *document, int32_t dpi) {
    if (document) document->dpi = dpi;
    return 0;
}

int32_t pdfSetProperty(PdfDocument *, int32_t, const char *) { return 0; }
int32_t pdfSetFontSizeMode(PdfDocument *, int32_t) { return 0; }

// The size goes into the MediaBox unscaled, so it is in points. A width or height of zero or less
// leaves the previous size in force.
int32_t pdfSetPageGeometry(PdfDocument *document, int32_t paperWidth, int32_t paperHeight,
                           int32_t, int32_t, int32_t, int32_t) {
    if (document && paperWidth > 0 && paperHeight > 0) {
        document->pageWidth = paperWidth;
        document->pageHeight = paperHeight;
    }
    return 0;
}

// Drops the pages and bytes of an earlier job but keeps the page size. A null title becomes empty,
// and layOut then writes no title entry.
int32_t pdfStartDocument(PdfDocument *document, const char *title) {
    if (!document) return 0;
    document->title = title ? title : "";
    document->pages.clear();
    document->pageOpen = false;
    document->finished = false;
    document->file.clear();
    return 0;
}

int32_t pdfNewPage(PdfDocument *document) {
    if (document) document->pageOpen = true;
    return 0;
}

int32_t pdfBeginPageContent(PdfDocument *) { return 0; }
int32_t pdfEndPageContent(PdfDocument *) { return 0; }
int32_t pdfSetPageTitle(PdfDocument *, const char16_t *) { return 0; }

// The size is taken here, not in pdfNewPage, so a geometry set while the page is open still
// applies to it. Without an open page nothing is added.
int32_t pdfEndPage(PdfDocument *document) {
    if (document && document->pageOpen) {
        document->pages.emplace_back(document->pageWidth, document->pageHeight);
        document->pageOpen = false;
    }
    return 0;
}

int32_t pdfFinishDocument(PdfDocument *document) {
    if (!document) return 0;
    layOut(*document);
    document->finished = true;
    return 0;
}

// Returns the byte count including a closing null, or 0 before the document is finished. With a
// null buffer it just reports the size, so a caller can ask first and then pass a buffer of that
// many bytes.
int32_t pdfWriteFile(PdfDocument *document, uint8_t *buffer) {
    // The limit keeps the size plus one within int32_t.
    if (!document || !document->finished || document->file.size() > 0x7FFFFF00u) return 0;
    const int32_t size = static_cast<int32_t>(document->file.size() + 1);
    if (buffer) {
        std::memcpy(buffer, document->file.data(), document->file.size());
        buffer[document->file.size()] = 0;
    }
    return size;
}
