// The PDF font map: which substitute a face gets, and which faces the job
// registers with its PDF writer.
#include <gtest/gtest.h>

#include <string>

#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "text/pdf_font_map.h"

namespace {

// Turns a failed choice into "-", so that no match stays distinct from a matched entry whose
// substitute is empty, which comes back as an empty string.
std::string choose(const std::string &map, const char *face) {
    char out[FONT_MAP_FIELD_SIZE];
    if (!chooseMappedFace(map.c_str(), static_cast<int32_t>(map.size()), face, out)) return "-";
    return out;
}

// The map is a flat list of face,substitute pairs. An exact name beats "*" wherever it stands, the
// first of several "*" entries counts, and a face with neither has no substitute.
TEST(PdfFontMap, ChoosingTheSubstitute) {
    EXPECT_EQ(choose("*,Any,Mincho,Sub", "Mincho"), "Sub");
    EXPECT_EQ(choose("Mincho,Sub,*,Any", "Mincho"), "Sub");
    EXPECT_EQ(choose("*,First,*,Second", "Gothic"), "First");
    EXPECT_EQ(choose("Mincho,Sub", "Gothic"), "-");
    EXPECT_EQ(choose("", "Gothic"), "-");
    EXPECT_EQ(choose("Mincho,", "Mincho"), "");
    // Fields are cut at 31 bytes; the rest of the cut field is skipped.
    const std::string longFace(40, 'F');
    EXPECT_EQ(choose("*," + longFace, "X"), std::string(31, 'F'));
}

// Gives each test a PDF job of its own, created on the screen's device context. The tests read the
// registered and current faces straight from the job context behind the handle.
class PdfFontMapJob : public ::testing::Test {
protected:
    void SetUp() override {
        screenDc = win::GetDC(nullptr);
        handle = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, nullptr);
        ASSERT_GT(handle, 0);
        job = lookupJobContext(handle);
    }
    void TearDown() override {
        // The job is closed first, while the device context it was created on is still held.
        kbClose(handle);
        win::ReleaseDC(nullptr, screenDc);
    }
    int32_t map(const std::string &m, const char *face, std::string &out) {
        // One byte more than a map field, since the vertical form puts an "@" in front of the
        // substitute.
        char buffer[FONT_MAP_FIELD_SIZE + 1];
        const int32_t r = mapPdfFontFace(handle, m.c_str(), static_cast<int32_t>(m.size()), face, buffer);
        out = buffer;
        return r;
    }
    win::HDC screenDc = nullptr;
    int32_t handle = 0;
    JobContext *job = nullptr;
};

// A lookup that finds no substitute returns -1 and registers nothing. Mapping again to a
// registered substitute succeeds without adding a second entry.
TEST_F(PdfFontMapJob, RegistersEachSubstituteOnce) {
    std::string face;
    EXPECT_EQ(map("", "Mincho", face), -1);
    EXPECT_EQ(map("Gothic,Sub", "Mincho", face), -1);
    EXPECT_EQ(job->mappedPdfFaceCount, 0);
    ASSERT_EQ(map("Mincho,Sub", "Mincho", face), 0);
    EXPECT_EQ(face, "Sub");
    ASSERT_EQ(map("Mincho,Sub", "Mincho", face), 0);
    EXPECT_EQ(job->mappedPdfFaceCount, 1);
    EXPECT_STREQ(job->mappedPdfFaces[0], "Sub");
    // A vertical item face asks for the vertical form of the substitute.
    job->verticalFaceFlag = 1;
    ASSERT_EQ(map("Mincho,Sub", "Mincho", face), 0);
    EXPECT_EQ(face, "@Sub");
}

// This overload takes no map and searches the job's own setting, so it returns -1 until that
// setting is filled.
TEST_F(PdfFontMapJob, TheJobsOwnMapFromStringSetting55) {
    char face[FONT_MAP_FIELD_SIZE + 1];
    EXPECT_EQ(mapPdfFontFace(handle, "Mincho", face), -1);
    ASSERT_EQ(kbSetString(handle, KB_STRING_PDF_FONT_MAP, "*,Any,Mincho,Sub"), 0);
    ASSERT_EQ(mapPdfFontFace(handle, "Mincho", face), 0);
    EXPECT_STREQ(face, "Sub");
    ASSERT_EQ(mapPdfFontFace(handle, "Gothic", face), 0);
    EXPECT_STREQ(face, "Any");
}

TEST_F(PdfFontMapJob, MapPdfFontLooksUpTheCurrentFace) {
    EXPECT_EQ(selectPdfFace(handle, "Mincho", 100, 0, 1, 90, 0), 0);
    EXPECT_STREQ(job->pdfFaceName, "Mincho");
    EXPECT_EQ(job->pdfFaceBold, 1);
    EXPECT_EQ(job->pdfFaceWidth, 90);
    EXPECT_EQ(mapPdfFont(handle), -1);
    ASSERT_EQ(kbSetString(handle, KB_STRING_PDF_FONT_MAP, "Gothic,X,Mincho,Arial"), 0);
    EXPECT_EQ(mapPdfFont(handle), 0);
    EXPECT_EQ(job->mappedPdfFaceCount, 1);
    EXPECT_STREQ(job->mappedPdfFaces[0], "Arial");
    // The item's own face stays current.
    EXPECT_STREQ(job->pdfFaceName, "Mincho");
    // Still finds Mincho's entry. Had the first call made Arial current, this one would return -1,
    // as the map has neither an Arial entry nor a "*".
    EXPECT_EQ(mapPdfFont(handle), 0);
    EXPECT_EQ(job->mappedPdfFaceCount, 1);
    EXPECT_EQ(selectPdfFace(handle, "Other", 100, 0, 0, 100, 0), 0);
    EXPECT_EQ(mapPdfFont(handle), -1);
}

TEST_F(PdfFontMapJob, TheHundredAndFirstFaceIsSelectedButNotRemembered) {
    std::string face;
    // Runs one past the limit with a new substitute each time. Face0 to Face99 fill the list;
    // Face100 is still returned with 0 while the count stays at the maximum.
    for (int i = 0; i <= MAX_MAPPED_PDF_FACES; ++i) {
        const std::string sub = "Face" + std::to_string(i);
        ASSERT_EQ(map("*," + sub, "Mincho", face), 0);
        EXPECT_EQ(face, sub);
    }
    EXPECT_EQ(job->mappedPdfFaceCount, MAX_MAPPED_PDF_FACES);
    EXPECT_STREQ(job->mappedPdfFaces[99], "Face99");
}

} // namespace
