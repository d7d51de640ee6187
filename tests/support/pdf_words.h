// The words of a PDF file as `pdftotext -bbox` finds them.
#pragma once

#include <string>
#include <vector>

namespace kbtest {

// Points from the page's top left; the text in UTF-8, as pdftotext writes it.
struct PdfWord {
    double xMin, yMin, xMax, yMax;
    std::string text;
    double cx() const { return (xMin + xMax) / 2; }
    double cy() const { return (yMin + yMax) / 2; }
};

// The words of page `page`, or of every page when `page` is 0; a failed
// pdftotext is a test failure.
std::vector<PdfWord> pdfWords(const std::string &pdf, int page = 0);

} // namespace kbtest
