// PDF documents left unfinished: what kbClose writes, and what the size
// query and kbGetDocument hand out before kbEndDoc.
#include <filesystem>
#include <vector>

#include "core_fixture.h"
#include "failing_new.h"
#include "pdf/pdf_document.h"

namespace {

using UnfinishedPdf = JobTest;

std::string toolOutput(const std::string &command) {
    std::string out;
    if (FILE *f = popen((command + " 2>&1").c_str(), "r")) {
        char buf[256];
        while (fgets(buf, sizeof buf, f)) out += buf;
        pclose(f);
    }
    return out;
}

// qpdf, poppler and Ghostscript all read the file without complaint; its
// text as pdftotext gives it.
std::string expectReadable(const std::string &file) {
    EXPECT_EQ(runCommand("qpdf --check '" + file + "'"), 0) << toolOutput("qpdf --check '" + file + "'");
    EXPECT_EQ(toolOutput("pdftoppm -r 20 -png '" + file + "' '" + file + "'"), "") << "poppler";
    EXPECT_EQ(toolOutput("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage '" + file + "'"), "")
        << "Ghostscript";
    return toolOutput("pdftotext '" + file + "' -");
}

struct Ending {
    const char *name;
    bool drawSecondPage; // a second page drawn and left open
    bool endPage;        // kbEndPage before the end
    bool endDoc;         // kbEndDoc called (refused while a page is open)
    int32_t endDocResult;
    int pages;
};

const Ending kEndings[] = {
    {"finished", false, true, true, 0, 1},
    {"without kbEndDoc", false, true, false, 0, 1},
    {"with its page open", false, false, true, -34, 1},
    {"with a second page open", true, false, false, 0, 2},
};

TEST_F(UnfinishedPdf, CloseWritesAWholeFileForEveryEnding) {
    for (const Ending &e : kEndings) {
        SCOPED_TRACE(e.name);
        const std::string out = path(std::string("ending-") + std::to_string(&e - kEndings) + ".pdf");
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
        ASSERT_GT(h, 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        EXPECT_EQ(kbSetFont(h, "Helvetica", 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "first page"),
                  0);
        if (e.drawSecondPage) {
            ASSERT_EQ(kbEndPage(h), 0);
            EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                                 KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "second page"),
                      0);
        }
        if (e.endPage) {
            EXPECT_EQ(kbEndPage(h), 0);
        }
        if (e.endDoc) {
            EXPECT_EQ(kbEndDoc(h), e.endDocResult);
        }
        EXPECT_EQ(kbClose(h), 0);
        ASSERT_TRUE(std::filesystem::exists(out));
        const std::string text = expectReadable(out);
        EXPECT_NE(text.find("first page"), std::string::npos) << text;
        if (e.drawSecondPage) {
            EXPECT_NE(text.find("second page"), std::string::npos) << text;
        }
        const std::string info = toolOutput("pdfinfo '" + out + "'");
        const size_t pages = info.find("Pages:");
        ASSERT_NE(pages, std::string::npos) << info;
        EXPECT_EQ(std::atoi(info.c_str() + pages + 6), e.pages) << info;
    }
}

TEST_F(UnfinishedPdf, NoDocumentIsHandedOutBeforeItsEnd) {
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    std::vector<uint8_t> buffer(1 << 16, 0xAA);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), KB_ERR_BAD_ARGUMENT) << "no document yet";
    EXPECT_EQ(kbGetDocument(h, buffer.data()), KB_ERR_BAD_ARGUMENT);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    EXPECT_EQ(kbSetFont(h, "Helvetica", 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "fetched"),
              0);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), KB_ERR_BAD_ARGUMENT) << "a page open";
    EXPECT_EQ(kbGetDocument(h, buffer.data()), KB_ERR_BAD_ARGUMENT);
    ASSERT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), KB_ERR_BAD_ARGUMENT) << "the document open";
    EXPECT_EQ(kbGetDocument(h, buffer.data()), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(buffer[0], 0xAA) << "nothing copied";
    ASSERT_EQ(kbEndDoc(h), 0);
    const int32_t size = kbGetLong(h, KB_QUERY_DOCUMENT_SIZE);
    ASSERT_GT(size, 0);
    ASSERT_LE(size, static_cast<int32_t>(buffer.size()));
    EXPECT_EQ(kbGetDocument(h, buffer.data()), 0);
    // The count takes in the trailing zero byte.
    const std::string file = path("fetched.pdf");
    {
        std::FILE *f = std::fopen(file.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(buffer.data(), 1, static_cast<size_t>(size - 1), f);
        std::fclose(f);
    }
    EXPECT_NE(expectReadable(file).find("fetched"), std::string::npos);
    EXPECT_EQ(kbClose(h), 0) << "fetched: no file needed";
}

TEST_F(UnfinishedPdf, ADocumentNeverStartedWritesNothing) {
    const std::string out = path("never.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(kbClose(h), KB_ERR_NO_PDF_OUTPUT);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// The writer's first objects cannot be had: the start fails as a whole,
// and the next start makes a whole document.
TEST_F(UnfinishedPdf, AStartWithoutMemoryForItsObjectsLeavesNoDocument) {
    const std::string out = path("memory.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    {
        kbtest::FailingAllocations failing(sizeof(pdf::PdfObject));
        EXPECT_EQ(kbStartDoc(h, "doc", nullptr), KB_ERR_OUT_OF_MEMORY);
        EXPECT_GT(kbtest::FailingAllocations::refused(), 0u);
    }
    EXPECT_EQ(kbEndDoc(h), KB_ERR_NO_DOCUMENT);
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), KB_ERR_BAD_ARGUMENT);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    EXPECT_EQ(kbSetFont(h, "Helvetica", 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    EXPECT_EQ(kbDrawText(h, 1000, 1000, 20000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "again"),
              0);
    EXPECT_EQ(kbClose(h), 0);
    EXPECT_NE(expectReadable(out).find("again"), std::string::npos);
}

} // namespace
