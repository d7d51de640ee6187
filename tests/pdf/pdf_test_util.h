// Helpers of the PDF writer tests: build documents through the facade, run the
// outside tools that judge them, and read rendered pixels back.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "pdf/pdf_facade.h"

namespace pdftest {

struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};

CommandResult run(const std::string &command);
std::string tempPath(const std::string &name);
// The rows of a poppler tool's table, its two heading lines left out.
std::vector<std::string> tableRows(const std::string &output);
void writeBytes(const std::string &path, const std::string &bytes);

// The whole file as pdfWriteFile lays it out, without the trailing zero.
std::string fileBytes(PdfDocument *document);

using Drawing = std::function<void(PdfDocument *)>;
// One document of the given pages (points), each page drawn by its function.
std::string buildDocument(int32_t width, int32_t height, const std::vector<Drawing> &pages);

// Writes the file and checks it with qpdf --check (no warnings) and
// Ghostscript (nothing on standard error); failures are test failures.
std::string checkedFile(const std::string &bytes, const std::string &name);

// The decoded data of one stream object, as qpdf reads it.
std::string streamData(const std::string &path, int32_t object);
// One object as qpdf shows it (a stream: its dictionary).
std::string objectText(const std::string &path, int32_t object);
// The object a dictionary refers to under `key` ("/Key N 0 R"); 0 for none.
int32_t referencedObject(const std::string &dictionary, const std::string &key);

// The code-to-CID entries of a CMap program (its cidchar and cidrange
// blocks), codes as numbers of their bytes.
std::map<uint32_t, int32_t> cmapCids(const std::string &program);
// The same of one of the Adobe-Japan1 CMaps poppler-data installs, with the
// CMap it uses under its own entries.
std::map<uint32_t, int32_t> adobeJapan1Cids(const std::string &name);

struct Raster {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
    // Mean of the three channels at a pixel; 255 outside the picture.
    int grey(int x, int y) const;
    uint32_t colour(int x, int y) const; // 0x00RRGGBB
};
// Page 1 rendered by pdftoppm at 144 dpi without antialiasing, so one
// PDF_DEVICE_UNIT is one pixel; a higher dpi shows fine shapes.
Raster render(const std::string &path, int dpi = 144);

} // namespace pdftest
