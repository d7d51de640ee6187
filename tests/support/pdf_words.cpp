/*
 * Runs pdftotext and picks the words and their boxes out of its markup with one regular
 * expression, keeping the order in which the tool wrote them.
 */
#include "support/pdf_words.h"

#include <gtest/gtest.h>

#include <regex>

#include "support/shell_command.h"

namespace kbtest {

std::vector<PdfWord> pdfWords(const std::string &pdf, int page) {
    const std::string pages = page > 0 ? " -f " + std::to_string(page) + " -l " + std::to_string(page) : "";
    int status = -1;
    const std::string out =
        runShell("pdftotext -bbox -enc UTF-8" + pages + " '" + pdf + "' - 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << "pdftotext " << pdf;
    // The text group runs to the next angle bracket, and character entities in it stay as written.
    const std::regex word(
        R"re(<word xMin="(-?[0-9.]+)" yMin="(-?[0-9.]+)" xMax="(-?[0-9.]+)" yMax="(-?[0-9.]+)">([^<]*)</word>)re");
    std::vector<PdfWord> words;
    for (std::sregex_iterator it(out.begin(), out.end(), word), end; it != end; ++it)
        words.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

} // namespace kbtest
