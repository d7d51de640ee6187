// Recordings of kind 5 read back with the test-side reader: the records of
// the exports that record, the embedded files and data, the page index, the
// packing, and the kept recording handed over or written at kbClose.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <random>

#include "core/big_format.h"
#include "core/command_recorder.h"
#include "core/form_format.h"
#include "core/grid_format.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/units.h"
#include "forms/field_item_mask.h"
#include "kbrapi101.h"
#include "recordings/recording_reader.h"
#include "support/external_glyph_file.h"
#include "support/job_devices_fixture.h"
#include "support/sample_form.h"

namespace {

using recread::Recording;

// A file that cannot be opened gives an empty vector, so a comparison with expected bytes fails
// instead of stopping the test.
std::vector<uint8_t> fileBytes(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary that is flushed and closed at the end of the statement, so the file is
// complete when the next line of a test uses it. A write failure is not reported here.
void writeFile(const std::string &path, const std::vector<uint8_t> &bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The same seed gives the same bytes on each run. Tests use different seeds and lengths so that
// two contents that got swapped would show.
std::vector<uint8_t> randomBytes(size_t n, unsigned seed) {
    std::mt19937 g(seed);
    std::vector<uint8_t> v(n);
    for (auto &b : v) b = static_cast<uint8_t>(g());
    return v;
}

// Opens kept recording jobs on the fixture's printer, reads their documents back through the
// test-side reader and closes whatever a test leaves open.
class KeptRecording : public JobDevicesTest {
protected:
    KeptRecording() : JobDevicesTest("kbrec") {}
    void SetUp() override {
        // The base set-up comes first, and the path and the form file are made after it.
        JobDevicesTest::SetUp();
        formPath = path("invoice.frm");
        ASSERT_TRUE(fb::writeForm(fb::sampleForm(), formPath));
    }
    void TearDown() override {
        // The jobs were opened on the fixture's printerDc, so they are closed before the base
        // tears its devices down. Their results are ignored, because a test may end with a
        // document still unfinished.
        for (int32_t h : handles) kbClose(h);
        JobDevicesTest::TearDown();
    }
    // A failure is recorded without ending the test, and the bad handle is still returned. Only a
    // positive handle is remembered for TearDown.
    int32_t open(const char *outputName = nullptr) {
        const int32_t h = kbCreate(KB_KIND_RECORDING_KEPT, 0, reinterpret_cast<KBHDC>(printerDc), 0, 21000,
                                   29700, outputName);
        EXPECT_GT(h, 0) << kbGetOpenError();
        if (h > 0) handles.push_back(h);
        return h;
    }
    int32_t close(int32_t h) {
        // Forgotten before it is closed, so that TearDown does not close the same handle a second
        // time.
        std::erase(handles, h);
        return kbClose(h);
    }
    // Asks for the size, then has the recording copied into a buffer of that size. Up to 8 bytes
    // there would be no more than the prefix, so an empty vector is returned, which read then
    // reports as a failure.
    std::vector<uint8_t> document(int32_t h) {
        const int32_t size = kbGetLong(h, KB_QUERY_DOCUMENT_SIZE);
        EXPECT_GT(size, 8);
        if (size <= 8) return {};
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        EXPECT_EQ(kbGetDocument(h, bytes.data()), 0);
        return bytes;
    }
    // A failed parse marks the test as failed but still returns what was read so far. Tests
    // therefore assert the sizes of the vectors before they index into them.
    Recording read(const std::vector<uint8_t> &packed) {
        Recording r;
        std::string error;
        EXPECT_TRUE(recread::readPacked(packed, r, error)) << error;
        return r;
    }
    // The invoice with two pages of fields, a barcode and a chart.
    void invoiceJob(int32_t h) {
        // The order of the calls here fixes the opcode list that the tests compare. A failed
        // ASSERT leaves this helper and not the test that called it.
        ASSERT_EQ(kbSetString(h, KB_STRING_HEADER_TEXT1, "Header one"), 0);
        // Set before the document starts, so its record (14) comes ahead of the start of the
        // document (17).
        ASSERT_EQ(kbSetForm(h, formPath.c_str(), 1, nullptr, 100, 0, 0), 0);
        ASSERT_EQ(kbStartDoc(h, "invoice", nullptr), 0);
        ASSERT_EQ(kbSetFieldText(h, "CUSTOMER", "ACME"), 0);
        ASSERT_EQ(kbSetFieldText(h, "NO", ""), 0);
        // The exports take uint16_t units while u"" literals are char16_t; both are 16 bits wide,
        // hence the casts.
        ASSERT_EQ(kbSetFieldTextW(h, reinterpret_cast<const uint16_t *>(u"ITEM1"),
                                  reinterpret_cast<const uint16_t *>(u"品名")),
                  0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
        char text[512] = {};
        ASSERT_EQ(kbDrawBarcode(h, 1000, 2000, 800, nullptr, 0, KB_BARCODE_CODE39, KB_BARCODE_ADD_CHECK,
                                KB_BARCODE_TURN_0, "AB12", text),
                  0);
        ASSERT_EQ(kbDrawGraph(h, KB_CHART_PIE, 500, 600, 7000, 8000, "5,6", "f", "0,0,0", "All,255,,,1", ""),
                  0);
        ASSERT_EQ(kbEndPage(h), 0);
        // The second page sets one field and draws with another mode, so its records can be told
        // from those of the first page.
        ASSERT_EQ(kbSetFieldText(h, "CUSTOMER", "B"), 0);
        ASSERT_EQ(kbDrawForm(h, KB_DRAW_FIXED), 0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
    }

    std::string formPath;
    // Jobs that are still open.
    std::vector<int32_t> handles;
};

// Follows one job from the calls in invoiceJob to the bytes in the recording: header, opcode
// order, the fields of each kind of record, the embedded form and the page entries.
TEST_F(KeptRecording, EveryRecordOfAFormJobReadsBackWithItsFieldsAndTheFormFile) {
    const int32_t h = open();
    invoiceJob(h);
    const Recording r = read(document(h));
    EXPECT_EQ(r.code, 31237);
    EXPECT_EQ(r.packedCode, 31238);
    EXPECT_EQ(r.pageWidth, 21000);
    EXPECT_EQ(r.pageHeight, 29700);
    EXPECT_EQ(r.headerTexts[0], "Header one");
    // Form 14, start of document 17, two narrow texts 1, the wide text 43, draw 21, barcode 30,
    // chart 29 and page end 18; then text 1, draw 21 and page end 18 of the second page, and 19
    // and 13 at the end. The header text is a record of opcode 7, which callOpcodes leaves out.
    // The positions in this list are the indexes into calls below.
    EXPECT_EQ(r.callOpcodes(),
              (std::vector<uint16_t>{11, 14, 17, 1, 1, 43, 21, 30, 29, 18, 1, 21, 18, 19, 13}));
    const std::vector<recread::Record> calls = r.calls();

    ASSERT_EQ(r.forms.size(), 1u);
    EXPECT_EQ(r.formName(0), formPath) << "named as the caller spelt it";
    EXPECT_EQ(r.formBytes(0), fileBytes(formPath));
    EXPECT_TRUE(r.images.empty());

    const auto &form = calls[1];
    // Counted from 1, so 1 stands for r.forms[0].
    EXPECT_EQ(form.u16(0), 1) << "form index";
    EXPECT_EQ(form.u16(2), 1) << "section number";
    // Bytes 4 and 5 hold the length of the string that follows this block. It is 0 here, where
    // kbSetForm was given null as its fourth argument.
    EXPECT_EQ(form.u16(4), 0);
    EXPECT_EQ(form.u16(6), 100);
    EXPECT_EQ(calls[2].strings, std::vector<std::string>{"invoice"});
    EXPECT_EQ(calls[3].strings, (std::vector<std::string>{"CUSTOMER", "ACME"}));
    EXPECT_EQ(calls[4].strings, (std::vector<std::string>{"NO", ""})) << "an empty text has length 0";
    EXPECT_EQ(calls[5].wide, (std::vector<std::u16string>{u"ITEM1", u"品名"}));
    EXPECT_EQ(calls[6].u16(0), 1) << "draw mode";
    const auto &barcode = calls[7];
    EXPECT_EQ(barcode.i32(0), 1000);
    EXPECT_EQ(barcode.i32(4), 2000);
    EXPECT_EQ(barcode.i32(8), 800);
    EXPECT_EQ(barcode.u16(14), 0) << "gap";
    EXPECT_EQ(barcode.u16(16), KB_BARCODE_CODE39);
    EXPECT_EQ(barcode.u16(18), 1);
    // The null text argument of kbDrawBarcode is stored as an empty string, so the value stays the
    // second string.
    EXPECT_EQ(barcode.strings, (std::vector<std::string>{"", "AB12"}));
    const auto &chart = calls[8];
    EXPECT_EQ(chart.u16(0), KB_CHART_PIE);
    // The position and size start at offset 4. The five string lengths take offsets 20 to 28, and
    // the empty last argument still has its own entry.
    EXPECT_EQ(chart.i32(4), 500);
    EXPECT_EQ(chart.i32(8), 600);
    EXPECT_EQ(chart.i32(12), 7000);
    EXPECT_EQ(chart.i32(16), 8000);
    EXPECT_EQ(chart.strings, (std::vector<std::string>{"5,6", "f", "0,0,0", "All,255,,,1", ""}));
    // The draw of the second page, made with KB_DRAW_FIXED.
    EXPECT_EQ(calls[11].u16(0), 2);

    // Two pages: p + 2 entries; the first run ends with the start of the
    // document, each page's with its end-page record.
    ASSERT_EQ(r.pages.size(), 4u);
    // Offset plus size is a position in the whole command stream, the same base that offsetAfter
    // uses, so the two can be compared directly. The fourth entry is left with the records after
    // the last page end.
    EXPECT_EQ(r.pages[0].offset + r.pages[0].size, r.offsetAfter(17));
    EXPECT_EQ(r.pages[1].offset + r.pages[1].size, r.offsetAfter(18));
    EXPECT_EQ(r.pages[2].offset + r.pages[2].size, r.offsetAfter(18, 1));
    // The last two printer values are the paper size in twips. A4 is about 11906 by 16838 twips,
    // which is about 21000 by 29700 hundredths of a millimetre.
    const int16_t paperW = r.pages[1].printer[4], paperH = r.pages[1].printer[5];
    EXPECT_GT(paperW, 10000);
    EXPECT_GT(paperH, paperW) << "A4 portrait";
    EXPECT_EQ(r.pages[1].width, twipsToHundredthMm(paperW));
    EXPECT_EQ(r.pages[1].height, twipsToHundredthMm(paperH));
    // Holds the heights of the pages before this one, so for the second page it is the height of
    // the first.
    EXPECT_EQ(r.pages[2].heightSum, r.pages[1].height);
    EXPECT_EQ(r.pages[0].width, 0);
    EXPECT_EQ(r.pages[0].height, 2 * r.pages[1].height) << "the sum of the page heights";
    EXPECT_EQ(r.pages[3].width, r.pages[1].width) << "the largest width";
    EXPECT_EQ(r.pages[3].height, r.pages[1].height);
}

// The recording can be fetched while the job is open, but the file appears at kbClose with the
// same bytes. If the file cannot be created, kbClose is the call that reports it.
TEST_F(KeptRecording, TheOutputNameReceivesTheSameBytesAtClose) {
    const std::string out = path("kept.rec");
    const int32_t h = open(out.c_str());
    invoiceJob(h);
    const std::vector<uint8_t> handed = document(h);
    EXPECT_FALSE(std::filesystem::exists(out)) << "written at kbClose";
    EXPECT_EQ(close(h), 0);
    EXPECT_EQ(fileBytes(out), handed);

    // The parent folder does not exist and is not created, so opening the job and recording still
    // succeed and the close fails.
    const std::string unwritable = path("no such folder/kept.rec");
    const int32_t other = open(unwritable.c_str());
    invoiceJob(other);
    EXPECT_EQ(close(other), -44);
    EXPECT_FALSE(std::filesystem::exists(unwritable));
}

// Two ways to end without a finished document, with different results: after an abort there is
// nothing to deliver and the close succeeds, while a document that was never ended makes the close
// fail. Neither leaves a file behind.
TEST_F(KeptRecording, AbortedOrNeverFinishedJobsWriteNothing) {
    const std::string aborted = path("aborted.rec"), unfinished = path("unfinished.rec");
    int32_t h = open(aborted.c_str());
    ASSERT_EQ(kbStartDoc(h, "gone", nullptr), 0);
    ASSERT_EQ(kbAbortDoc(h), 0);
    // The document size query reports an error here and not a size of 0.
    EXPECT_EQ(kbGetLong(h, KB_QUERY_DOCUMENT_SIZE), KB_ERR_RECORDING);
    EXPECT_EQ(close(h), 0);
    EXPECT_FALSE(std::filesystem::exists(aborted));

    h = open(unfinished.c_str());
    ASSERT_EQ(kbStartDoc(h, "open", nullptr), 0);
    EXPECT_EQ(close(h), -111) << "no packed recording to write";
    EXPECT_FALSE(std::filesystem::exists(unfinished));
}

// The form is set once, before the first document, and must still be found in the second
// recording, which has to be playable without the first.
TEST_F(KeptRecording, ASecondDocumentIsARecordingOfItsOwnWithTheFormAgain) {
    const int32_t h = open();
    invoiceJob(h);
    const std::vector<uint8_t> first = document(h);
    ASSERT_EQ(kbStartDoc(h, "second", nullptr), 0);
    ASSERT_EQ(kbSetFieldText(h, "CUSTOMER", "C"), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    // The form record now follows the start of the document (17, 14), while in the first document
    // it came before it (14, 17), because this time the recorder adds it without a call to
    // kbSetForm. There is no 21, since the form is not drawn.
    EXPECT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 17, 14, 1, 18, 19, 13}));
    ASSERT_EQ(r.forms.size(), 1u);
    EXPECT_EQ(r.formBytes(0), fileBytes(formPath));
    // One page gives three entries: the lead-in, the page and the closing entry.
    ASSERT_EQ(r.pages.size(), 3u);
    // Offsets start again at 0 instead of going on from the first document.
    EXPECT_EQ(r.pages[0].offset, 0);
    EXPECT_EQ(r.pages[0].height, r.pages[1].height);
    // After the second document ends, the query hands over the new recording and no longer the
    // first one.
    EXPECT_NE(document(h), first);
}

// A file is identified by the text of its name and not by the file it leads to, while data passed
// in memory is stored again on each call. Most calls here go straight to the record functions and
// not through the drawing exports.
TEST_F(KeptRecording, FilesAreEmbeddedOncePerSpellingAndDataEveryTime) {
    const int32_t h = open();
    const std::string a = path("a.bin"), folder = path("images");
    std::filesystem::create_directory(folder);
    const std::vector<uint8_t> aBytes = randomBytes(3000, 1), bBytes = randomBytes(700, 2);
    // Random bytes do not shrink when packed: the recording is still handed over.
    const std::vector<uint8_t> big = randomBytes(300000, 3);
    writeFile(a, aBytes);
    writeFile(folder + "/b.bin", bBytes);
    writeFile(path("big.bin"), big);
    ASSERT_EQ(kbStartDoc(h, "images", nullptr), 0);
    ASSERT_EQ(kbSetString(h, KB_STRING_IMAGE_FOLDER, folder.c_str()), 0);
    // Leads to the same file as a, but differs as a string.
    const std::string otherSpelling = dir.string() + "/./a.bin";
    EXPECT_EQ(recordDrawImage(h, 0, 0, 100, 100, 0, 1, a.c_str()), 0);
    EXPECT_EQ(recordDrawImage(h, 0, 0, 100, 100, 0, 1, a.c_str()), 0);
    EXPECT_EQ(recordDrawImage(h, 1, 2, 3, 4, 300, 2, otherSpelling.c_str()), 0);
    // The folder part with its backslash does not exist, so the file is looked up by its last
    // part, b.bin, in the image folder. The recording keeps the name as it was passed.
    EXPECT_EQ(recordSetFieldImage(h, "LOGO", "elsewhere\\b.bin"), 0) << "found in the image folder";
    EXPECT_EQ(recordSetFieldImage(h, "LOGO", ""), 0) << "recorded without embedding";
    // Refused without a trace: neither the image list nor the opcode list below has an entry for
    // it.
    EXPECT_EQ(recordDrawImage(h, 0, 0, 1, 1, 0, 1, path("missing.bin").c_str()), -111);
    // The same bytes are passed twice, here and in the next call, and become two images with the
    // generated names @$1 and @$2. That number counts the data images alone, since three files
    // were embedded before them.
    EXPECT_EQ(recordDrawImageData(h, 5, 6, 7, 8, 96, 1, static_cast<int32_t>(bBytes.size()), bBytes.data()), 0);
    EXPECT_EQ(recordSetFieldImageData(h, "PHOTO", static_cast<int32_t>(bBytes.size()), bBytes.data()), 0);
    EXPECT_EQ(recordDrawImage(h, 0, 0, 1, 1, 0, 1, path("big.bin").c_str()), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);

    const Recording r = read(document(h));
    // Nine accepted calls give six images: the second draw of a uses the first image again and the
    // empty field name adds none, while the files a, otherSpelling, b.bin and big.bin and the two
    // data blocks add one each. That makes 4 + 2 = 6.
    ASSERT_EQ(r.images.size(), 6u);
    const std::vector<std::string> names = {a,     otherSpelling, "elsewhere\\b.bin",
                                            "@$1", "@$2",         path("big.bin")};
    // a.bin appears twice because of its two spellings, and b.bin three times, once from the file
    // and twice from memory.
    const std::vector<std::vector<uint8_t>> bytes = {aBytes, aBytes, bBytes, bBytes, bBytes, big};
    for (size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(r.imageName(i), names[i]);
        EXPECT_EQ(r.imageBytes(i), bytes[i]) << names[i];
    }
    // Three draws 27, two field images 4, the drawn data 48, the field data 47 and the draw of the
    // big file 27.
    EXPECT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 17, 27, 27, 27, 4, 4, 48, 47, 27, 18, 19, 13}));
    const std::vector<recread::Record> calls = r.calls();
    // Index 4 is the third draw, after 11, 17 and the two draws of a. Its arguments 1, 2, 3, 4,
    // 300, 2 are unlike each other, so a field at a wrong offset would show.
    const auto &third = calls[4];
    EXPECT_EQ(third.i32(0), 1);
    EXPECT_EQ(third.i32(12), 4);
    EXPECT_EQ(third.i32(16), 300);
    EXPECT_EQ(third.u16(20), 2);
    EXPECT_EQ(third.strings, std::vector<std::string>{otherSpelling});
    EXPECT_EQ(calls[6].strings, (std::vector<std::string>{"LOGO", ""}));
    EXPECT_EQ(calls[7].strings, std::vector<std::string>{"@$1"});
    EXPECT_EQ(calls[7].i32(16), 96);
    EXPECT_EQ(calls[8].strings, (std::vector<std::string>{"PHOTO", "@$2"}));
}

// The string lengths and image indexes in a record have 16 bits. A value that does not fit must be
// refused as a whole, since a shortened length would make the reader lose its place in the stream.
TEST_F(KeptRecording, LengthsBeyondTheirSixteenBitFieldsAreRefused) {
    const int32_t h = open();
    ASSERT_EQ(kbSetForm(h, formPath.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "long", nullptr), 0);
    // 65535 is the largest length that 16 bits can hold; one more would wrap to 0.
    const std::string fits(65535, 'x'), over(65536, 'x');
    // The field's own picture may cut the value; the recorder takes it whole.
    EXPECT_NE(kbSetFieldText(h, "CUSTOMER", fits.c_str()), KB_ERR_RECORDING);
    EXPECT_EQ(kbSetFieldText(h, "CUSTOMER", over.c_str()), KB_ERR_RECORDING);
    EXPECT_EQ(recordDrawGraph(h, 1, 0, 0, 1, 1, over.c_str(), "", "", "", ""), -111);
    // A file whose size changes while it is read (a size of 0, then text).
    EXPECT_EQ(recordDrawImage(h, 0, 0, 1, 1, 0, 1, "/proc/self/status"), -111);
    // Records name images by i16 index: the 32,768th is refused.
    const uint8_t one = 7;
    // All 32767 calls must succeed, which also shows that the refused file above did not use up an
    // image index. One byte per image keeps the recording small.
    for (int i = 0; i < 32767; ++i) ASSERT_EQ(recordDrawImageData(h, 0, 0, 1, 1, 0, 1, 1, &one), 0) << i;
    EXPECT_EQ(recordDrawImageData(h, 0, 0, 1, 1, 0, 1, 1, &one), -111);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    EXPECT_EQ(r.images.size(), 32767u);
    // The index counts from 0 and the generated name from 1.
    EXPECT_EQ(r.imageName(32766), "@$32767");
    std::vector<uint16_t> ops = r.callOpcodes();
    ASSERT_EQ(std::count(ops.begin(), ops.end(), 48), 32767);
    // The image records are counted first and then taken out, so that the rest can be compared as
    // a short list.
    std::erase(ops, 48);
    // A single 1 and no 29 remain, so the refused text and the refused chart left nothing in the
    // stream.
    EXPECT_EQ(ops, (std::vector<uint16_t>{11, 14, 17, 1, 18, 19, 13}));
    // Index 3 is the text record after 11, 14 and 17. Its second string is the value, stored at
    // full length.
    EXPECT_EQ(r.calls()[3].strings[1].size(), 65535u);
}

// Three pages of heights 16838, 8419 and 16838 twips, where the middle one differs from its
// neighbours. The header code then becomes 41237 in place of 31237.
TEST_F(KeptRecording, PagesOfAnotherSizeBetweenTheFirstAndLastChangeTheCode) {
    const int32_t h = open();
    ASSERT_EQ(kbStartDoc(h, "sizes", nullptr), 0);
    // The sizes are written straight into the job's state, so the test needs no printer that
    // changes its paper between pages.
    JobContext *job = liveJob(h);
    ASSERT_NE(job, nullptr);
    for (int page = 0; page < 3; ++page) {
        ASSERT_EQ(recordDrawForm(h, 1), 0);
        // The page size as the next page opening would have set it.
        job->recordingPageWidth = 11906;
        job->recordingPageHeight = page == 1 ? 8419 : 16838;
        ASSERT_EQ(recordEndPage(h), 0);
        // Cleared by hand because the page was ended with recordEndPage and not through kbEndPage.
        job->pageOpen = 0;
    }
    job->pageOpen = 0;
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    EXPECT_EQ(r.code, 41237);
    EXPECT_EQ(r.packedCode, 41238);
    // Three pages and the two outer entries.
    ASSERT_EQ(r.pages.size(), 5u);
    // Each height is converted before adding, as the recording does it; converting the sum of the
    // twips could round differently.
    EXPECT_EQ(r.pages[0].height, twipsToHundredthMm(16838) * 2 + twipsToHundredthMm(8419));
    // The closing entry holds the largest height, 16838, and not that of the odd page.
    EXPECT_EQ(r.pages[4].height, twipsToHundredthMm(16838));
    // The third page has the first two above it, one tall and one short.
    EXPECT_EQ(r.pages[3].heightSum, twipsToHundredthMm(16838) + twipsToHundredthMm(8419));
}

// Checks the settings that calls() leaves out, so it works on r.records. The opening of the page
// inserts settings of its own after the start of the document, and the test therefore finds its
// records by counting back from the end of the page.
TEST_F(KeptRecording, SettingsFontsAndFreeTextAreRecordedAsCalled) {
    const int32_t h = open();
    ASSERT_EQ(kbStartDoc(h, "free", nullptr), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_PEN_STYLE, KB_PEN_DASH), 0);
    ASSERT_EQ(kbSetString(h, KB_STRING_HEADER_TEXT2, "Second"), 0);
    ASSERT_EQ(kbSetStringW(h, KB_STRING_PAGE_TITLE, reinterpret_cast<const uint16_t *>(u"Title")), 0);
    ASSERT_EQ(kbSetFont(h, "Arial", 105, 1, 0, 90, 45), 0);
    ASSERT_EQ(kbDrawText(h, 100, 200, 3000, 4000, -5, 3, KB_ALIGN_END, KB_DIRECTION_HORIZONTAL, KB_LINE_SINGLE,
                         KB_KINSOKU_ON, KB_WORD_WRAP_OFF, "abc"),
              0);
    // From here on narrow strings are read as UTF-8, which changes the kind of record that the
    // next kbDrawText produces.
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    ASSERT_EQ(kbDrawText(h, 100, 200, 3000, 4000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                         KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_ON, "日本"),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));

    // The page opening carries the drawing settings, the fill switch first.
    size_t start = 0;
    while (start < r.records.size() && r.records[start].opcode != 17) ++start;
    // Catches a missing start record and also makes sure that the record after it can be read.
    ASSERT_LT(start + 1, r.records.size());
    EXPECT_EQ(r.records[start + 1].opcode, 6);
    EXPECT_EQ(r.records[start + 1].u16(0), 4);

    size_t end = start;
    while (end < r.records.size() && r.records[end].opcode != 18) ++end;
    // The nine expected records and the start record must fit before the page end, otherwise the
    // pointer below could reach back past the start.
    ASSERT_GE(end, start + 10);
    // In call order: text colour 6, pen width and pen style 6 and 6, header text 7, wide page
    // title 41, font 10, text 28, string mode 6 and the UTF-8 text 42. Eight calls give nine
    // records because the pen style takes two.
    const std::vector<uint16_t> ops = {6, 6, 6, 7, 41, 10, 28, 6, 42};
    const recread::Record *mine = &r.records[end - ops.size()];
    for (size_t i = 0; i < ops.size(); ++i) EXPECT_EQ(mine[i].opcode, ops[i]) << i;
    // A record of opcode 6 has the number of the setting at offset 0 and its value as 32 bits at
    // offset 4.
    EXPECT_EQ(mine[0].u16(0), 7);
    EXPECT_EQ(mine[0].i32(4), 0x0000FF);
    EXPECT_EQ(mine[1].u16(0), 1) << "pen styles 1-4 record the width of 1 first";
    EXPECT_EQ(mine[1].i32(4), 1);
    EXPECT_EQ(mine[2].u16(0), 2);
    EXPECT_EQ(mine[3].u16(0), 12);
    EXPECT_EQ(mine[3].strings, std::vector<std::string>{"Second"});
    EXPECT_EQ(mine[4].u16(0), 19);
    EXPECT_EQ(mine[4].wide, std::vector<std::u16string>{u"Title"});
    EXPECT_EQ(mine[5].strings, std::vector<std::string>{"Arial"});
    // The length of the face name is at offset 0, and the five numbers given to kbSetFont follow
    // in order from offset 2 to 10.
    EXPECT_EQ(mine[5].u16(2), 105);
    EXPECT_EQ(mine[5].u16(4), 1);
    EXPECT_EQ(mine[5].u16(6), 0);
    EXPECT_EQ(mine[5].u16(8), 90);
    EXPECT_EQ(mine[5].u16(10), 45);
    const auto &text = mine[6];
    EXPECT_EQ(text.i32(0), 100);
    EXPECT_EQ(text.i32(4), 200);
    EXPECT_EQ(text.i32(8), 3000);
    EXPECT_EQ(text.i32(12), 4000);
    // The seven values lie at offsets 16 to 28 in the order of the arguments. They are read as
    // signed because the first is negative: -5 would come out as 65531 from u16.
    const std::vector<int32_t> settings = {-5, 3, 1, 0, 2, 1, 0};
    for (size_t i = 0; i < settings.size(); ++i) EXPECT_EQ(text.i16(16 + 2 * i), settings[i]) << i;
    EXPECT_EQ(text.strings, std::vector<std::string>{"abc"});
    EXPECT_EQ(mine[7].u16(0), 46);
    EXPECT_EQ(mine[8].wide, std::vector<std::u16string>{u"日本"}) << "UTF-8 text is recorded as UTF-16";
    // Offset 28 is the last of the seven settings, the word wrap, which is on in this call and off
    // in the one before.
    EXPECT_EQ(mine[8].u16(28), 1);
}

// kbSetDevMode takes its settings either as text or as the path of a file. The text is kept in the
// record itself, while the file goes into the form section and the record refers to it by number.
TEST_F(KeptRecording, PrinterSettingsAreRecordedAsTextOrAsTheirEmbeddedFile) {
    const int32_t h = open();
    const std::string settingsFile = path("printer.dev");
    const std::vector<uint8_t> settingsBytes = randomBytes(500, 4);
    writeFile(settingsFile, settingsBytes);
    ASSERT_EQ(kbStartDoc(h, "printer", nullptr), 0);
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_JOB_ONLY, "Some printer", "2,9,2970,2100,1"), 0);
    ASSERT_EQ(kbSetDevMode(h, KB_DEVMODE_ALSO_DEFAULTS, nullptr, settingsFile.c_str()), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    const std::vector<recread::Record> calls = r.calls();
    ASSERT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 17, 15, 15, 18, 19, 13}));
    EXPECT_EQ(calls[2].u16(0), 0) << "settings as text";
    EXPECT_EQ(calls[2].u16(2), 1);
    EXPECT_EQ(calls[2].strings, (std::vector<std::string>{"Some printer", "2,9,2970,2100,1"}));
    // Counted from 1, which leaves 0 free to mean that the settings are in the record as text.
    EXPECT_EQ(calls[3].u16(0), 1) << "the file's index in the form section";
    // The printer name was null and the path is not repeated in the record, so both strings are
    // empty.
    EXPECT_EQ(calls[3].strings, (std::vector<std::string>{"", ""}));
    ASSERT_EQ(r.forms.size(), 1u);
    EXPECT_EQ(r.formBytes(0), settingsBytes);
    ASSERT_EQ(r.pages.size(), 3u);
    // The first four printer values of the page are the first four numbers of the settings text.
    // The later call with the file of random bytes has not replaced them.
    EXPECT_EQ(std::vector<int16_t>(r.pages[1].printer, r.pages[1].printer + 4),
              (std::vector<int16_t>{2, 9, 2970, 2100}));
}

// A TAB-separated parameter text with the given fields (from 1) after the name.
std::string parameters(const std::string &name, std::vector<std::pair<int, std::string>> fields) {
    // Finds the highest field number, so the fields may be given in any order and the ones not
    // named stay empty. {{1, "1"}, {13, "1"}} makes 14 parts, the name and fields 1 to 13, with
    // fields 2 to 12 empty between their tabs.
    int last = 0;
    for (const auto &f : fields) last = std::max(last, f.first);
    std::vector<std::string> all(static_cast<size_t>(last) + 1);
    all[0] = name;
    for (const auto &f : fields) all[static_cast<size_t>(f.first)] = f.second;
    std::string s = all[0];
    for (size_t i = 1; i < all.size(); ++i) s += "\t" + all[i];
    return s;
}

// Puts every such item at the same place and size, since the tests look at the recorded values and
// not at where the items are drawn.
fb::Item bigItem(int subKind, bool fixed, const std::string &text, int32_t order) {
    return fb::big(subKind, fixed, text)
        .i16(form::BIG_FIELD_ORDER, order)
        .i32(12, 500)
        .i32(16, 600)
        .i32(20, 700)
        .i32(24, 800);
}

// A form with a grid, a data field and BIG items that take values, and a
// BIG image item whose picture the form names.
fb::Form settersForm(const std::string &fixedImage) {
    fb::Form f;
    f.version = 801;
    fb::Section s;
    s.name = "MAIN";
    const std::string grid =
        "G\t2\t5\t@@@\t1000\t0\t0\t0\t@@@\t1000\t0\t0\t0\t1\t1\t1\t\t0\t0"
        "\ta\t0\t100\t100\t0\t0\t0\t128\t128\t0\tb\t0\t100\t100\t0\t0\t0\t128\t128\t0\t0\t0";
    // The items that take values have the field orders 1 to 4. The fixed image has order 0 and
    // gets its picture path from field 3 of its parameters.
    s.items = {
        fb::item(form::KIND_GRID).withText(grid).i16(28, 0).i32(12, 0).i32(16, 0).i32(20, 4000).i32(24, 2000),
        fb::item(form::KIND_DATA2)
            .withText("D1\t&&&")
            .i16(form::DATA_ORDER, 1)
            .i32(44, 100)
            .i32(48, 200)
            .i32(52, 300)
            .i32(56, 400),
        bigItem(form::BIG_SUB_BARCODE, false, parameters("EAN", {{1, "1"}, {13, "1"}}), 2),
        bigItem(form::BIG_SUB_IMAGE, false, parameters("IMG", {{1, "0"}}), 3),
        bigItem(form::BIG_SUB_IMAGE, true, parameters("FIXIMG", {{1, "0"}, {3, fixedImage}}), 0),
        bigItem(form::BIG_SUB_CHART, false, parameters("CH", {{1, "1"}}), 4),
    };
    f.sections = {s};
    return f;
}

// Calls each field setter on an item of the matching kind and checks that the name and the value
// arrive in the record. The form also has a fixed picture that no setter mentions.
TEST_F(KeptRecording, FieldSettersOfGridsBigItemsAndOverridesAreRecordedWithTheirFields) {
    const std::string picture = path("picture.bin"), fixed = path("fixed.bin");
    const std::vector<uint8_t> pictureBytes = randomBytes(900, 5), fixedBytes = randomBytes(400, 6);
    const std::vector<uint8_t> dataBytes = randomBytes(300, 7);
    writeFile(picture, pictureBytes);
    writeFile(fixed, fixedBytes);
    const std::string form = path("setters.frm");
    ASSERT_TRUE(fb::writeForm(settersForm(fixed), form));
    const int32_t h = open();
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "setters", nullptr), 0);
    EXPECT_EQ(kbSetFieldGrid(h, "G", 2, "one,two"), 0);
    EXPECT_EQ(kbSetFieldGridW(h, reinterpret_cast<const uint16_t *>(u"G"), 3,
                              reinterpret_cast<const uint16_t *>(u"品,名")),
              0);
    char readable[64] = {};
    EXPECT_EQ(kbSetFieldBarcode(h, "EAN", "490123456789", readable), 0);
    EXPECT_EQ(kbSetFieldBarcodeEx(h, "EAN", "978014300723", readable, sizeof readable), 0);
    EXPECT_EQ(kbSetFieldImage(h, "IMG", picture.c_str()), 0);
    EXPECT_EQ(kbSetFieldImageData(h, "IMG", static_cast<int32_t>(dataBytes.size()), dataBytes.data()), 0);
    EXPECT_EQ(kbSetFieldGraph(h, "CH", "1,2,3"), 0);
    EXPECT_EQ(kbSetFieldLong(h, "D1", KB_FIELD_TEXT_COLOUR, 0x123456), 0);
    // The name addresses row 1, column 2 of the grid and is recorded unchanged as text.
    EXPECT_EQ(kbSetFieldLong(h, "G@R1C2", KB_FIELD_BOLD, 1), 0) << "a grid cell";
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    EXPECT_EQ(kbSetFieldGrid(h, "G", 4, "日"), 0) << "UTF-8 rows are recorded as UTF-16";
    // The draw brings in the form's own picture, which is why that picture comes after the two
    // images added by the setters.
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);

    const Recording r = read(document(h));
    // After the usual start come the narrow grid row 2, the wide row 44, two barcodes 3, image
    // file 4, image data 47, chart 5, two overrides 31 and the UTF-8 row 44. Both barcode exports
    // share one opcode, and the change of string mode is a setting that is filtered out.
    ASSERT_EQ(r.callOpcodes(),
              (std::vector<uint16_t>{11, 14, 17, 2, 44, 3, 3, 4, 47, 5, 31, 31, 44, 21, 18, 19, 13}));
    const std::vector<recread::Record> c = r.calls();
    EXPECT_EQ(c[3].strings, (std::vector<std::string>{"G", "one,two"}));
    // The row lies between the two string lengths, at offsets 0 and 4.
    EXPECT_EQ(c[3].u16(2), 2) << "the row";
    EXPECT_EQ(c[4].wide, (std::vector<std::u16string>{u"G", u"品,名"}));
    EXPECT_EQ(c[4].u16(2), 3);
    EXPECT_EQ(c[5].strings, (std::vector<std::string>{"EAN", "490123456789"}));
    EXPECT_EQ(c[6].strings, (std::vector<std::string>{"EAN", "978014300723"}));
    EXPECT_EQ(c[7].strings, (std::vector<std::string>{"IMG", picture}));
    EXPECT_EQ(c[8].strings, (std::vector<std::string>{"IMG", "@$1"}));
    EXPECT_EQ(c[9].strings, (std::vector<std::string>{"CH", "1,2,3"}));
    EXPECT_EQ(c[10].strings, std::vector<std::string>{"D1"});
    // In an override record the field number is at offset 2 and the 32-bit value at offset 4,
    // behind the length of the name.
    EXPECT_EQ(c[10].u16(2), KB_FIELD_TEXT_COLOUR);
    EXPECT_EQ(c[10].i32(4), 0x123456);
    EXPECT_EQ(c[11].strings, std::vector<std::string>{"G@R1C2"});
    EXPECT_EQ(c[11].u16(2), KB_FIELD_BOLD);
    EXPECT_EQ(c[12].wide, (std::vector<std::u16string>{u"G", u"日"}));
    EXPECT_EQ(c[12].u16(2), 4);
    // The set picture, the data and the form's own picture, drawn without a record.
    ASSERT_EQ(r.images.size(), 3u);
    EXPECT_EQ(r.imageName(0), picture);
    EXPECT_EQ(r.imageBytes(0), pictureBytes);
    EXPECT_EQ(r.imageName(1), "@$1");
    EXPECT_EQ(r.imageBytes(1), dataBytes);
    EXPECT_EQ(r.imageName(2), fixed);
    EXPECT_EQ(r.imageBytes(2), fixedBytes);
}

// Many of the boxes are given with their corners swapped, to show which shapes are put in order
// before recording. Between the good calls stand calls that are refused or that succeed without a
// record.
TEST_F(KeptRecording, FreeDrawingIsRecordedWithItsArgumentsInOrder) {
    const std::string picture = path("shape.bin");
    const std::vector<uint8_t> pictureBytes = randomBytes(600, 8), dataBytes = randomBytes(200, 9);
    writeFile(picture, pictureBytes);
    const int32_t h = open();
    ASSERT_EQ(kbStartDoc(h, "shapes", nullptr), 0);
    EXPECT_EQ(kbDrawLine(h, 300, 200, 100, 50), 0);
    EXPECT_EQ(kbDrawBox(h, 900, 800, 100, 200, 70000, 5), 0);
    // Succeeds but adds no record, as does kbExtDrawEllipse below: the opcode list has a single 23
    // and a single 24.
    EXPECT_EQ(kbExtDrawBox(h, 1, 2, 3, 4, 0, 0), 0);
    EXPECT_EQ(kbDrawEllipse(h, 50, 60, 10, 20), 0);
    EXPECT_EQ(kbExtDrawEllipse(h, 1, 2, 3, 4), 0);
    EXPECT_EQ(kbDrawArc(h, 500, 400, 100, 0, 1, 2, 3, 4, KB_CHORD), 0);
    // An unknown arc mode is refused before anything is recorded.
    EXPECT_EQ(kbDrawArc(h, 0, 0, 1, 1, 0, 0, 0, 0, 9), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_SMOOTHED, "0,0,100,0,100,100"), 0);
    // Two points do not make a polygon; the accepted call above has three.
    EXPECT_EQ(kbDrawPolygon(h, KB_POLYGON_CLOSED, KB_POLYGON_SMOOTHED, "0,0,100,0"), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbDrawImage(h, 700, 600, 100, 200, 300, KB_IMAGE_OPAQUE, picture.c_str()), 0);
    EXPECT_EQ(kbDrawImage(h, 0, 0, 1, 1, KB_IMAGE_DPI_FIT, KB_IMAGE_OPAQUE, path("missing.bin").c_str()),
              KB_ERR_RECORDING);
    EXPECT_EQ(kbDrawImageData(h, 1, 2, 3, 4, 96, KB_IMAGE_TRANSPARENT_WHITE,
                              static_cast<int32_t>(dataBytes.size()), dataBytes.data()),
              0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, KB_STRINGS_UTF8), 0);
    // The leading blank is kept in the record, and the text stays narrow (opcode 26) although the
    // strings are now UTF-8.
    EXPECT_EQ(kbDrawPolygon(h, KB_POLYGON_OPEN, KB_POLYGON_STRAIGHT, " 1,2,3,4,5,6"), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);

    const Recording r = read(document(h));
    ASSERT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 17, 22, 23, 24, 25, 26, 27, 48, 26, 18, 19, 13}));
    const std::vector<recread::Record> c = r.calls();
    // Reads four 32-bit values in a row starting at the given offset.
    auto box = [](const recread::Record &rec, size_t at = 0) {
        return std::vector<int32_t>{rec.i32(at), rec.i32(at + 4), rec.i32(at + 8), rec.i32(at + 12)};
    };
    EXPECT_EQ(box(c[2]), (std::vector<int32_t>{300, 200, 100, 50})) << "a line keeps its direction";
    // The corners (900, 800) and (100, 200) come back with the smaller values first.
    EXPECT_EQ(box(c[3]), (std::vector<int32_t>{100, 200, 900, 800}));
    // 70000 does not fit in 16 bits, and 70000 - 65536 = 4464 is what remains.
    EXPECT_EQ(c[3].i32(16), 70000 - 65536) << "the radius's low 16 bits";
    EXPECT_EQ(c[3].u16(20), 5);
    EXPECT_EQ(box(c[4]), (std::vector<int32_t>{10, 20, 50, 60}));
    // The box of the arc is put in order, while its two points at offset 16 are kept as passed.
    EXPECT_EQ(box(c[5]), (std::vector<int32_t>{100, 0, 500, 400}));
    EXPECT_EQ(box(c[5], 16), (std::vector<int32_t>{1, 2, 3, 4}));
    EXPECT_EQ(c[5].u16(32), KB_CHORD);
    // Closed is 1 and smoothed is 0; the open, straight polygon at c[9] has the two values the
    // other way round.
    EXPECT_EQ(c[6].u16(0), 1);
    EXPECT_EQ(c[6].u16(2), 0);
    EXPECT_EQ(c[6].strings, std::vector<std::string>{"0,0,100,0,100,100"});
    EXPECT_EQ(box(c[7]), (std::vector<int32_t>{100, 200, 700, 600}));
    EXPECT_EQ(c[7].i32(16), 300);
    EXPECT_EQ(c[7].u16(20), KB_IMAGE_OPAQUE);
    EXPECT_EQ(c[7].strings, std::vector<std::string>{picture});
    EXPECT_EQ(c[8].strings, std::vector<std::string>{"@$1"});
    EXPECT_EQ(c[8].i32(16), 96);
    EXPECT_EQ(c[8].u16(20), KB_IMAGE_TRANSPARENT_WHITE);
    EXPECT_EQ(c[9].u16(0), 0);
    EXPECT_EQ(c[9].u16(2), 1);
    EXPECT_EQ(c[9].strings, std::vector<std::string>{" 1,2,3,4,5,6"});
    // The missing file added no image, so the data block comes second.
    ASSERT_EQ(r.images.size(), 2u);
    EXPECT_EQ(r.imageBytes(0), pictureBytes);
    EXPECT_EQ(r.imageName(1), "@$1");
    EXPECT_EQ(r.imageBytes(1), dataBytes);
}

// Pixel (x, y from the top) of a bottom-up 24-bit picture file as 0x00BBGGRR.
uint32_t pictureAt(const std::vector<uint8_t> &picture, int x, int y) {
    // A Record serves here as a little-endian reader over the 54 header bytes of the picture file,
    // where the width is at offset 18 and the height at 22.
    const recread::Record header{0, std::vector<uint8_t>(picture.begin(), picture.begin() + 54), {}, {}};
    const int32_t w = header.i32(18), h = header.i32(22);
    // Rows are padded to a multiple of 4 bytes: 22 pixels take 66 bytes and a row of 68.
    const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    // The bottom row is stored first, so y = 0 lies in the last row of the file. The caller must
    // keep x and y inside the picture, since nothing is checked here.
    const uint8_t *p = picture.data() + 54 + static_cast<size_t>(h - 1 - y) * stride +
                       static_cast<size_t>(x) * 3;
    // The file stores blue, green, red. Blue goes into the high byte so that the result can be
    // compared with a text colour, where red is 0x0000FF.
    return (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
}

// The parts of a 68-byte glyph record that the tests compare. A character is given either by its
// lead and trail bytes with unit 0, or by its UTF-16 unit with both bytes 0.
struct GlyphFields {
    int fontIndex;
    std::string face;
    int size, kind, source, lead, trail, unit;
    uint32_t colour;
    int x, y, width, height, pictureSize;
};

GlyphFields glyphFields(const std::vector<uint8_t> &g) {
    const recread::Record r{0, g, {}, {}};
    // The values fill the struct in the order of its members, so the two lists must be changed
    // together. The face name is read up to its terminator.
    return {r.i16(2),
            std::string(reinterpret_cast<const char *>(g.data() + 4)),
            r.i16(38),
            g[46],
            g[47],
            g[48],
            g[49],
            r.u16(50),
            static_cast<uint32_t>(r.i32(52)),
            r.i16(56),
            r.i16(58),
            r.i16(60),
            r.i16(62),
            r.i32(64)};
}

// Draws characters that are in the glyph file and others that are not, and checks that each new
// pair of character and colour gets one glyph record and one picture.
TEST_F(KeptRecording, UserDefinedCharactersOfFreeTextGetGlyphRecordsAndPictures) {
    const int S = 24;
    // The ink covers columns 2 to 21 and rows 3 to 20, that is 20 by 18 dots inside a cell of 24
    // by 24.
    const kbtest::Glyph square{0xF040, [](int x, int y) { return x >= 2 && x < 22 && y >= 3 && y < 21; }};
    const kbtest::Glyph blank{0xF140, [](int, int) { return false; }};
    const std::string eudc = path("user.tte");
    writeFile(eudc, kbtest::externalGlyphFile(S, {square, blank}));
    const int32_t h = open();
    ASSERT_EQ(kbSetString(h, KB_STRING_EUDC_FILE, eudc.c_str()), 0);
    ASSERT_EQ(kbSetFont(h, "Mincho", 120, 0, 1, KB_FONT_NATURAL_WIDTH, 0), 0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x0000FF), 0);
    ASSERT_EQ(kbStartDoc(h, "glyphs", nullptr), 0);
    // Keeps all arguments but the text the same. The first text is split before its B because a
    // hex escape takes in all hex digits that follow, so \x41B would be read as one character
    // code.
    auto draw = [&](const char *text) {
        return kbDrawText(h, 0, 0, 10000, 2000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                          KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, text);
    };
    // From the file, again (no new record), inkless, rendered from the font.
    EXPECT_EQ(draw("A\xF0\x40\xF0\x40\xF1\x40\xF1\x41"
                   "B"),
              0);
    ASSERT_EQ(kbSetLong(h, KB_LONG_TEXT_COLOUR, 0x00FF00), 0);
    // Another colour: a record of its own. A lead byte as trail byte is
    // consumed with its character.
    EXPECT_EQ(draw("\xF0\x40\xF0\xF0\x40"), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);

    const Recording r = read(document(h));
    // The glyph records turn the code 31237 of a plain recording into 32237.
    EXPECT_EQ(r.code, 32237);
    EXPECT_EQ(r.glyphResolution, 1440);
    ASSERT_EQ(r.glyphs.size(), 5u);
    std::vector<GlyphFields> g;
    for (const auto &bytes : r.glyphs) g.push_back(glyphFields(bytes));
    // The first text holds F040 twice, which gives one record, then F140 and F141. The second text
    // is in green, so F040 gets a new record; its bytes split as F0 40, F0 F0 and 40, which leaves
    // the last byte as an ordinary character.
    const std::vector<std::pair<int, int>> codes = {
        {0xF0, 0x40}, {0xF1, 0x40}, {0xF1, 0x41}, {0xF0, 0x40}, {0xF0, 0xF0}};
    // 1 means that the picture came from the glyph file and 0 that it was rendered from the font.
    // F141 and F0F0 are not in the file.
    const std::vector<int> sources = {1, 1, 0, 1, 0};
    const std::vector<uint32_t> colours = {0xFF, 0xFF, 0xFF, 0xFF00, 0xFF00};
    // One picture per glyph record, in the same order, so the index i below serves for both lists.
    ASSERT_EQ(r.images.size(), 5u);
    for (size_t i = 0; i < g.size(); ++i) {
        SCOPED_TRACE(i);
        // Free text uses no font of a form, so the index is -1 and the face name is stored
        // instead.
        EXPECT_EQ(g[i].fontIndex, -1);
        EXPECT_EQ(g[i].face, "Mincho");
        EXPECT_EQ(g[i].size, 120);
        EXPECT_EQ(g[i].kind, 0);
        EXPECT_EQ(std::make_pair(g[i].lead, g[i].trail), codes[i]);
        EXPECT_EQ(g[i].unit, 0);
        EXPECT_EQ(g[i].source, sources[i]);
        EXPECT_EQ(g[i].colour, colours[i]);
        EXPECT_EQ(static_cast<size_t>(g[i].pictureSize), r.imageBytes(i).size());
        // The letter follows the source but the number runs through both kinds: ::J1, ::J2, ::G3,
        // ::J4, ::G5, each with .BMP.
        const std::string name = (sources[i] == 1 ? "::J" : "::G") + std::to_string(i + 1) + ".BMP";
        EXPECT_EQ(r.imageName(i), name);
        EXPECT_EQ(r.imageBytes(i)[0], 'B');
        EXPECT_EQ(r.imageBytes(i)[1], 'M');
    }
    // The file's picture, whole, placed by its ink at 96 dpi.
    const std::vector<uint8_t> first = r.imageBytes(0);
    // A corner outside the ink is white, and the first and last inked dots are red.
    EXPECT_EQ(pictureAt(first, 0, 0), 0xFFFFFFu);
    EXPECT_EQ(pictureAt(first, 2, 3), 0x0000FFu);
    EXPECT_EQ(pictureAt(first, 21, 20), 0x0000FFu);
    // The size is that of the ink, 20 by 18, although the picture itself keeps the full 24 by 24
    // cell.
    EXPECT_EQ(g[0].width, 20);
    EXPECT_EQ(g[0].height, 18);
    EXPECT_EQ(g[0].x, dotsToHundredthMm(2, 96));
    // Rows 21 to 23 of the cell are blank, which makes 3.
    EXPECT_EQ(g[0].y, dotsToHundredthMm(3, 96)) << "the blank rows at the bottom";
    EXPECT_EQ(pictureAt(r.imageBytes(3), 2, 3), 0x00FF00u);
    // The inkless glyph: an empty picture, placed nowhere.
    EXPECT_EQ(r.imageBytes(1).size(), 54u);
    EXPECT_EQ(std::make_tuple(g[1].x, g[1].y, g[1].width, g[1].height), std::make_tuple(0, 0, 0, 0));
    // The rendered glyph: cropped to its ink, in the text colour.
    const std::vector<uint8_t> rendered = r.imageBytes(2);
    const recread::Record info{0, std::vector<uint8_t>(rendered.begin(), rendered.begin() + 54), {}, {}};
    // Unlike a picture from the file, a rendered one has no blank margin, so its size equals the
    // size in the glyph record.
    EXPECT_EQ(info.i32(18), g[2].width);
    EXPECT_EQ(info.i32(22), g[2].height);
    // Without ink the loops below would not run, so an empty picture is ruled out here.
    ASSERT_GT(g[2].width, 0);
    ASSERT_GT(g[2].height, 0);
    // Size 120 is 12 points, which is 240 dots at 1440 dpi; the limit allows twice that, 480.
    EXPECT_LE(g[2].height, 2 * 120 * 2) << "about the character's height at 1440 dpi";
    // One dot in the exact text colour is enough, because the shape depends on the installed font.
    bool coloured = false;
    for (int y = 0; y < g[2].height; ++y)
        for (int x = 0; x < g[2].width; ++x) coloured = coloured || pictureAt(rendered, x, y) == 0x0000FFu;
    EXPECT_TRUE(coloured);
    // The free-text records follow their glyphs.
    EXPECT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 17, 28, 28, 18, 19, 13}));
}

// At the largest font size a rendered picture could become huge, so its size is checked against a
// limit. The text goes in through the wide export, which also covers glyph records that are keyed
// by a UTF-16 unit.
TEST_F(KeptRecording, RenderedGlyphsOfTheLargestFontStayWithinTheirPictureCap) {
    const int32_t h = open();
    ASSERT_EQ(kbSetFont(h, "Mincho", KB_FONT_SIZE_MAX, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "big glyph", nullptr), 0);
    EXPECT_EQ(kbDrawTextW(h, 0, 0, 20000, 20000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                          KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF,
                          reinterpret_cast<const uint16_t *>(u"\uE000")),
              0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    ASSERT_EQ(r.glyphs.size(), 1u);
    const GlyphFields g = glyphFields(r.glyphs[0]);
    // Kind 1 goes with a UTF-16 unit, where the double-byte texts of the test before have kind 0.
    EXPECT_EQ(g.kind, 1);
    EXPECT_EQ(g.unit, 0xE000);
    EXPECT_EQ(std::make_pair(g.lead, g.trail), std::make_pair(0, 0));
    EXPECT_EQ(r.imageName(0), "::G1.BMP");
    // The 54 header bytes and at most 4096 by 4096 dots of 3 bytes each.
    EXPECT_LE(r.imageBytes(0).size(), 54u + 4096u * 4096u * 3u);
}

// The characters stand in a text item of the form and in a grid value, not in free text. They must
// be found when the form is drawn, or the recording would lack their pictures.
TEST_F(KeptRecording, UserDefinedCharactersOfFormTextsAndGridCellsAreEmbeddedWhenTheFormIsDrawn) {
    // A glyph with ink in every dot, so its ink width equals the cell width of 16.
    const kbtest::Glyph full{0xF040, [](int, int) { return true; }};
    const std::string eudc = path("form.tte");
    writeFile(eudc, kbtest::externalGlyphFile(16, {full}));
    fb::Form f;
    f.version = 801;
    f.fonts = {fb::Font{0, 0, "Gothic"}};
    fb::Section sec;
    sec.name = "MAIN";
    const std::string grid = "G\t1\t2\t@@@@\t1000\t0\t0\t0\t1\t1\t1\t\t0\t0"
                             "\ta\t0\t100\t100\t0\t0\t0\t128\t128\t0\t0";
    sec.items = {
        fb::text(0, 0, 2000, 300, "A\xF0\x40", 0),
        fb::item(form::KIND_GRID)
            .withText(grid)
            .i32(form::GRID_X, 0)
            .i32(form::GRID_Y, 1000)
            .i32(form::GRID_WIDTH, 1000)
            .i32(form::GRID_HEIGHT, 1000)
            .i16(form::GRID_FONT_INDEX, 0)
            .i16(form::GRID_FONT_SIZE, 100)
            .i16(form::GRID_FONT_WIDTH, 100),
    };
    f.sections = {sec};
    const std::string form = path("glyphs.frm");
    ASSERT_TRUE(fb::writeForm(f, form));
    const int32_t h = open();
    ASSERT_EQ(kbSetString(h, KB_STRING_EUDC_FILE, eudc.c_str()), 0);
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "form glyphs", nullptr), 0);
    // F040 is in the glyph file and F041 is not, so one value covers both sources.
    ASSERT_EQ(kbSetFieldGrid(h, "G", 1, "\xF0\x40\xF0\x41"), 0);
    ASSERT_EQ(kbDrawForm(h, KB_DRAW_ALL), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    // The text item's character from the file in font 0; the grid cell's
    // same character again under the grid's font and size, and one rendered.
    ASSERT_GE(r.glyphs.size(), 2u);
    const GlyphFields text = glyphFields(r.glyphs[0]);
    // A text of the form names its font by its index in the form's font list, and the face name is
    // left empty.
    EXPECT_EQ(text.fontIndex, 0);
    EXPECT_EQ(text.face, "");
    EXPECT_EQ(text.source, 1);
    EXPECT_EQ(std::make_pair(text.lead, text.trail), std::make_pair(0xF0, 0x40));
    EXPECT_EQ(text.width, 16);
    // Searched for in the whole list, since the test fixes the position of the text item's glyph
    // alone.
    bool gridRendered = false;
    for (const auto &bytes : r.glyphs)
        gridRendered = gridRendered || (glyphFields(bytes).trail == 0x41 && glyphFields(bytes).source == 0);
    EXPECT_TRUE(gridRendered);
    // There is no free-text record: the texts are played back through the form draw (21), and the
    // glyph records just supply their pictures.
    EXPECT_EQ(r.callOpcodes(), (std::vector<uint16_t>{11, 14, 17, 2, 21, 18, 19, 13}));
}

// Two items that differ in size and colour, so a glyph record that took its values from the wrong
// item or from the job's own settings would be noticed.
TEST_F(KeptRecording, UserDefinedCharactersOfVersion2TextsTakeTheItemsFontSizeAndColour) {
    const kbtest::Glyph full{0xF040, [](int, int) { return true; }};
    const std::string eudc = path("text2.tte");
    writeFile(eudc, kbtest::externalGlyphFile(16, {full}));
    constexpr uint32_t RED = 0x0000FF, GREEN = 0x00FF00;
    // Builds both kinds of item with the same layout, varying the vertical position, size, colour
    // and text. The two boxes do not overlap, being 400 high and 1000 apart.
    auto text2 = [](int kind, int32_t y, int16_t size, uint32_t colour, const std::string &text) {
        return fb::item(kind)
            .i16(16, 100)
            .i16(18, 0)
            .i16(24, size)
            .i32(44, 0)
            .i32(48, y)
            .i32(52, 3000)
            .i32(56, 400)
            .i32(60, colour)
            .i32(64, 0xFFFFFF)
            .withText(text);
    };
    fb::Form f;
    f.version = 801;
    f.fonts = {fb::Font{0, 0, "Gothic"}};
    fb::Section sec;
    sec.name = "MAIN";
    sec.items = {text2(form::KIND_TEXT2, 0, 140, RED, "B\xF0\x40"),
                 text2(form::KIND_DATA2, 1000, 200, GREEN, "D2\t@@@@")};
    f.sections = {sec};
    const std::string form = path("text2.frm");
    ASSERT_TRUE(fb::writeForm(f, form));
    const int32_t h = open();
    ASSERT_EQ(kbSetString(h, KB_STRING_EUDC_FILE, eudc.c_str()), 0);
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "text2 glyphs", nullptr), 0);
    // F041 is not in the glyph file, so the value is rendered, while the F040 of the fixed text
    // comes from the file.
    ASSERT_EQ(kbSetFieldText(h, "D2", "\xF0\x41"), 0);
    ASSERT_EQ(kbDrawForm(h, 1), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    // The TEXT2 character from the file in the item's font, size and colour;
    // the DATA2 value's character rendered in its item's size and colour.
    ASSERT_EQ(r.glyphs.size(), 2u);
    // The glyphs follow the order of the items in the section, the fixed text before the data
    // field.
    const GlyphFields text = glyphFields(r.glyphs[0]), data = glyphFields(r.glyphs[1]);
    EXPECT_EQ(std::make_pair(text.lead, text.trail), std::make_pair(0xF0, 0x40));
    EXPECT_EQ(text.fontIndex, 0);
    EXPECT_EQ(text.size, 140);
    EXPECT_EQ(text.colour, RED);
    EXPECT_EQ(text.source, 1);
    EXPECT_EQ(std::make_pair(data.lead, data.trail), std::make_pair(0xF0, 0x41));
    EXPECT_EQ(data.size, 200);
    EXPECT_EQ(data.colour, GREEN);
    EXPECT_EQ(data.source, 0);
}

// Selection buttons of a form are drawn when the recording is played: the
// recording holds the calls that set and draw them and no picture of them.
TEST_F(KeptRecording, SelectionButtonsOfAFormAddNoPicturesToTheRecording) {
    // Makes the field names B11 to B19, used both for building the items and for setting their
    // values.
    const auto name = [](int style) {
        std::string n = "B";
        return n += std::to_string(style);
    };
    fb::Form f;
    f.version = 801;
    f.fonts = {fb::Font{0, 0, "Gothic"}};
    fb::Section sec;
    sec.name = "MAIN";
    // Nine styles side by side, 500 apart and 440 wide: style 11 covers 0 to 440 and style 12
    // covers 500 to 940.
    for (int style = 11; style <= 19; ++style)
        sec.items.push_back(fb::item(form::KIND_DATA2)
                                .u8(form::BUTTON_PLACE_X, 12)
                                .u8(form::BUTTON_PLACE_Y, 12)
                                .u8(DATA2_BUTTON_STYLE, static_cast<uint8_t>(style))
                                .u8(form::BUTTON_SIZE, 13)
                                .u8(form::BUTTON_RING, 13)
                                .i32(form::BUTTON_X, (style - 11) * 500)
                                .i32(form::BUTTON_Y, 0)
                                .i32(form::BUTTON_WIDTH, 440)
                                .i32(form::BUTTON_HEIGHT, 440)
                                .withText(name(style) + "\t&"));
    f.sections = {sec};
    const std::string form = path("buttons.frm");
    ASSERT_TRUE(fb::writeForm(f, form));
    const int32_t h = open();
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "buttons", nullptr), 0);
    // All nine buttons get a value, so that none is left out of the draw for want of one.
    for (int style = 11; style <= 19; ++style) ASSERT_EQ(kbSetFieldText(h, name(style).c_str(), "1"), 0);
    ASSERT_EQ(kbDrawForm(h, 1), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    const Recording r = read(document(h));
    // Both lists must be empty, since buttons could otherwise have been added as image files or as
    // glyph pictures.
    EXPECT_TRUE(r.images.empty());
    EXPECT_TRUE(r.glyphs.empty());
    // The expected list has 3 + 9 + 4 = 16 entries, with one text record per button and a single
    // draw for all of them.
    std::vector<uint16_t> calls = {11, 14, 17};
    calls.insert(calls.end(), 9, 1); // the nine values
    calls.insert(calls.end(), {21, 18, 19, 13});
    EXPECT_EQ(r.callOpcodes(), calls);
}

} // namespace
