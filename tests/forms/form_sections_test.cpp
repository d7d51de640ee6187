// kbSetForm, kbSetSection and kbDrawSection on real jobs: result codes and
// their order, what a loaded form sets in the job, zoom and page geometry
// per output kind, and version-901 stacking.
#include <cstring>

#include "form_job_fixture.h"
#include "jobs/form_sections.h"

using namespace form;

// A null section name passes when a section number is given, while a null or empty file name is
// refused. Argument failures come back without the file being tried, which is why the open error
// still reads 0 until the missing file sets it.
TEST_F(FormJobTest, ArgumentsFileAndOpenError) {
    const int32_t h = open(DEVICE_PDF);
    const std::string good = write(plainForm());
    EXPECT_EQ(kbSetForm(0, good.c_str(), 1, "", 100, 0, 0), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbSetForm(h + 12345, good.c_str(), 1, "", 100, 0, 0), KB_ERR_BAD_HANDLE);
    ASSERT_EQ(kbSetForm(h, good.c_str(), 1, nullptr, 100, 0, 0), 0);
    // 0 and 1001 lie just outside the range; ExtremeGeometryDoesNotWrap loads with 1000, so that
    // is the upper limit.
    for (int32_t zoom : {0, 1001, -5})
        EXPECT_EQ(kbSetForm(h, good.c_str(), 1, "", zoom, 0, 0), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetForm(h, "", 1, "", 100, 0, 0), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetForm(h, nullptr, 1, "", 100, 0, 0), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbGetOpenError(), 0); // argument failures leave the open error alone
    EXPECT_EQ(kbSetForm(h, path("missing.frm").c_str(), 1, "", 100, 0, 0), KB_ERR_FILE_OPEN);
    EXPECT_EQ(kbGetOpenError(), 2); // ERROR_FILE_NOT_FOUND
}

// Broken files through the export, in the order of the checks; every
// failure before the tables are read leaves the previous form loaded.
TEST_F(FormJobTest, BrokenFilesKeepThePreviousForm) {
    const int32_t h = open(DEVICE_PDF);
    fb::Form previous = plainForm();
    // The added line brings the count to 2, while the broken files are built on plainForm() and
    // would load with 1. The line count can then tell the previous form, a wrongly accepted file
    // and an unloaded form (0) apart.
    previous.sections[0].items.push_back(fb::line(5, 5, 5, 5));
    ASSERT_EQ(kbSetForm(h, write(previous, "prev.frm").c_str(), 1, "", 100, 0, 0), 0);

    auto bad = [](auto change) {
        fb::Form f = plainForm();
        change(f);
        return fb::buildForm(f);
    };
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int number;
        const char *name;
        int expected;
        // False for the two cases whose section is looked up after the file itself has passed the
        // checks; by then the previous form is gone.
        bool keepsForm;
    } cases[] = {
        {"short", {0x2C, 0x5F}, 1, "", -43, true},
        {"no section", bad([](fb::Form &) {}), 0, "", -22, true},
        {"name too long", bad([](fb::Form &) {}), 0, "123456789012345678901234567890123", -22, true},
        {"signature", bad([](fb::Form &f) { f.signature = 0x1111; }), 1, "", -40, true},
        {"version", bad([](fb::Form &f) { f.version = 300; }), 1, "", -41, true},
        {"fonts", bad([](fb::Form &f) {
             f.overrideFontCount = true;
             f.fontCount = -1;
         }),
         1, "", -40, true},
        {"check", bad([](fb::Form &f) {
             f.overrideCheck = true;
             f.checkValue = 7;
         }),
         1, "", -4, true},
        {"name", bad([](fb::Form &) {}), 0, "OTHER", -22, false},
        {"number", bad([](fb::Form &) {}), 2, "", -21, false},
    };
    for (const Case &c : cases) {
        // Loaded again in each round because the last two cases leave no form behind. Without it
        // the final case would find 0 lines whatever its own load did.
        ASSERT_EQ(kbSetForm(h, path("prev.frm").c_str(), 1, "", 100, 0, 0), 0);
        EXPECT_EQ(kbSetForm(h, writeBytes(c.bytes, "bad.frm").c_str(), c.number, c.name, 100, 0, 0), c.expected)
            << c.what;
        // The unknown name and the 33-character name both give -22. What tells them apart is the
        // state left behind: the long name is refused before the previous form is dropped, the
        // unknown one after.
        EXPECT_EQ(job(h).formLayouts[0].counts[KIND_LINE], c.keepsForm ? 2 : 0) << c.what;
        EXPECT_EQ(job(h).sectionTable == nullptr, !c.keepsForm) << c.what;
    }
}

// One job takes two forms in turn, so the settings of the first are seen to be replaced by the
// second and not merely to start out right.
TEST_F(FormJobTest, LoadedFormSetsTheJob) {
    const int32_t h = open(DEVICE_JPEG);
    fb::Form f = plainForm(101);
    // Five bytes in code page 932 but three characters: two of two bytes each and the closing
    // bracket. Hence the length 5 for the byte list and 3 for the UTF-16 list below.
    f.kinsokuStart = "\x81\x41\x81\x42)";
    f.fonts = {{0, 0, "Arial"}, {5, 1, "Gothic"}};
    f.sections[0].labelSheet = 1;
    ASSERT_EQ(kbSetForm(h, write(f).c_str(), KB_FORM_SECTION_BY_NAME, "MAIN", 100, 0, 0), 0);
    JobContext &j = job(h);
    EXPECT_EQ(j.directMode, 1); // versions before 701 draw directly
    EXPECT_EQ(j.barcodeWholeDots, 1);
    EXPECT_EQ(j.multibyteFontMode, 1);
    // The table reaches up to the highest font index and does not count the fonts: indexes 0 and 5
    // make 6 entries. The font count in the header agrees with it.
    EXPECT_EQ(j.fontTableEntries, 6);
    EXPECT_EQ(readI32(j.formHeader, HDR_FONT_COUNT), 6);
    EXPECT_EQ(j.labelStartCell, 1);
    // The kinsoku lists, as the line breaker reads them from the text context.
    EXPECT_EQ(j.textContext.notAtStartLength, 5);
    EXPECT_STREQ(j.textContext.notAtStart, "\x81\x41\x81\x42)");
    ASSERT_EQ(j.textContext.notAtStartLengthW, 3);
    EXPECT_EQ(j.textContext.notAtStartW[0], u'\u3001');
    EXPECT_EQ(j.textContext.notAtStartW[2], u')');
    EXPECT_EQ(j.textContext.notAtEndLength, 0);
    EXPECT_STREQ(j.formSelection.sectionName, "MAIN");
    // The section was chosen by name, yet the selection also holds the number found for it.
    EXPECT_EQ(j.formSelection.sectionNumber, 1);

    fb::Form g = plainForm(801);
    // With both flags set in a version 801 form, barcodeWholeDots and multibyteFontMode drop from
    // 1 to 0.
    g.formFlags = FORM_FLAG_FINE_BARCODES | FORM_FLAG_UNICODE_FONTS;
    g.signature = FORM_SIGNATURE_ALT;
    ASSERT_EQ(kbSetForm(h, write(g).c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(j.directMode, 0);
    EXPECT_EQ(j.barcodeWholeDots, 0);
    EXPECT_EQ(j.multibyteFontMode, 0);
    EXPECT_EQ(j.formSignatureAlt, 1);
    // The six entries of the first form must not outlive it, so the pointer has to be null again.
    EXPECT_EQ(j.fontTable, nullptr);

    const int32_t p = open(DEVICE_PDF);
    // form.frm now holds the version 801 form, the last one written under the default name. The
    // version 101 form is then loaded over it, the same version that gave directMode 1 on the JPEG
    // job.
    ASSERT_EQ(kbSetForm(p, path("form.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbSetForm(p, write(plainForm(101), "v101.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(job(p).directMode, 0); // never on PDF
}

TEST_F(FormJobTest, ZoomAndOriginPerKind) {
    struct Case {
        int32_t kind;
        // The form zoom that results when 250 is asked for; PDF and printer capture stay at 100.
        int32_t formZoom;
    } cases[] = {{DEVICE_PDF, 100},
                 {DEVICE_PRINTER_CAPTURE, 100},
                 {DEVICE_PRINTER, 250},
                 {DEVICE_JPEG, 250},
                 {DEVICE_PNG, 250}};
    const std::string form = write(plainForm());
    for (const Case &c : cases) {
        const int32_t h = open(c.kind);
        const int32_t zoomBefore = job(h).zoom;
        // In the formulas below 1763 offset units make 1000 twips, so 3526 make 2000.
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 250, 1763, 3526), 0) << c.kind;
        const JobContext &j = job(h);
        EXPECT_EQ(j.formZoom, c.formZoom) << c.kind;
        EXPECT_EQ(j.formSelection.zoom, c.formZoom) << c.kind;
        // The origin is the negated offset less a further 144 or 288 twips, both scaled: at a job
        // zoom of 100 that is -1144 and -2288. The divisions truncate at each step, so their order
        // counts: at zoom 50, 1763 becomes 881 and then 499 twips, not 500.
        if (c.kind == DEVICE_PDF) {
            EXPECT_EQ(j.zoom, zoomBefore); // the job's own zoom stays
            // The x offset is scaled by the job zoom before it becomes twips.
            EXPECT_EQ(j.originOffsetX, -(j.zoom * 1763 / 100 * 1000 / 1763) - 144 * j.zoom / 100);
            EXPECT_EQ(j.originOffsetY, -(j.zoom * 3526 / 100 * 1000 / 1763) - 288 * j.zoom / 100);
        } else if (c.kind == DEVICE_JPEG || c.kind == DEVICE_PNG) {
            // Page images scale the requested zoom by 96/600 and round to the nearest whole
            // number. A form zoom of 100 gives 16, the factor used in PageImagesTakeTheFormsPaper.
            EXPECT_EQ(j.zoom, static_cast<int32_t>(250 * 96.0 / 600 + 0.5)) << c.kind; // 40
        } else {
            EXPECT_EQ(j.zoom, c.formZoom) << c.kind;
        }
        // The text context has its own copies of zoom and origin. A load that refreshed the job's
        // values alone would leave texts out of step with the lines around them.
        EXPECT_EQ(j.textContext.zoom, j.zoom);
        EXPECT_EQ(j.textContext.originOffsetX, j.originOffsetX);
    }
}

TEST_F(FormJobTest, PageImagesTakeTheFormsPaper) {
    const int32_t h = open(DEVICE_JPEG);
    ASSERT_EQ(kbSetForm(h, write(plainForm()).c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // Twips become dots at 600 per inch, then the zoom of 16 percent applies, truncating each
    // time: 11906 gives 4960, then 793 dots.
    EXPECT_EQ(job(h).outputBitmapWidth, 11906 * 600 / 1440 * 16 / 100);
    fb::Form wide = plainForm();
    wide.sections[0].paperWidth = 16838;
    wide.sections[0].paperHeight = 11906;
    // A planted position, so that the 0 checked below has to come from the second load.
    job(h).sectionPosition = 55;
    // A load during an open document replaces the page image with one of the new paper size and
    // leaves a page open. Here 16838 twips make 1122 dots across and 11906 make 793 down.
    ASSERT_EQ(kbSetForm(h, write(wide, "wide.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(job(h).outputBitmapWidth, 16838 * 600 / 1440 * 16 / 100);
    EXPECT_EQ(job(h).outputBitmapHeight, 11906 * 600 / 1440 * 16 / 100);
    EXPECT_EQ(job(h).pageOpen, 1);
    EXPECT_EQ(job(h).sectionPosition, 0);
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(kbEndDoc(h), 0);
}

TEST_F(FormJobTest, NewFormKeepsTheFinishedDocument) {
    const int32_t h = open(DEVICE_PDF);
    const std::string form = write(plainForm());
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    // Planted bytes in place of a finished document; a load resets other parts of the job but must
    // leave these.
    job(h).outputBytes = {1, 2, 3};
    ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(job(h).outputBytes.size(), 3u);
}

TEST_F(FormJobTest, Version901StacksSections) {
    fb::Form f = plainForm(901);
    // Tenths of a millimetre are twips * 254 / 1440, so the area is 1270 units high, A takes 508
    // and B 254. sectionPosition counts in these units, sectionOffsetTwips in twips.
    f.page.areaHeight = 7200; // 127 mm of room
    fb::Section a = f.sections[0];
    a.name = "A";
    a.height = 2880; // 50.8 mm
    fb::Section b = a;
    b.name = "B";
    b.height = 1440; // 25.4 mm
    fb::Section tall = a;
    tall.name = "TALL";
    tall.height = 7200 - 2880 + 57; // 1 mm more than the room left below A
    f.sections = {a, b, tall};
    const std::string form = write(f);

    const int32_t h = open(DEVICE_PDF);
    JobContext &j = job(h);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    j.sectionPosition = 99;
    // This file has three sections, yet number 7 with an empty name falls back to the first one.
    // In BrokenFilesKeepThePreviousForm a number beyond the table gave -21 instead. The planted
    // position of 99 is reset as well.
    ASSERT_EQ(kbSetForm(h, form.c_str(), 7, "", 100, 0, 0), 0); // loads section 1 at the top
    EXPECT_EQ(j.sectionPosition, 0);
    EXPECT_EQ(sectionInfoValue(j.formLayouts[0], SI_LABEL_HEIGHT), 2880);
    // On success the result is the section's height in tenths of a millimetre, 254 for 1440 twips;
    // negative results are errors. The lookup leaves A loaded, as the next draw advances by A's
    // 508.
    EXPECT_EQ(findFormSection(h, form.c_str(), "B"), 254);
    EXPECT_EQ(findFormSection(h, form.c_str(), "NONE"), -21);
    EXPECT_EQ(findFormSection(h, path("none").c_str(), "B"), -42);
    EXPECT_EQ(findFormSection(h, "", "B"), -2);

    EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), 0);
    EXPECT_EQ(j.sectionPosition, 508);
    EXPECT_EQ(j.sectionOffsetTwips, 2880);
    EXPECT_EQ(j.sectionOffsetY, 2880 * j.zoom / 100);

    // 4377 twips come to 772 units, and 508 + 772 = 1280 is past 1270. A refused section must not
    // replace the loaded one.
    EXPECT_EQ(kbSetSection(h, "TALL"), KB_ERR_SECTION_DOES_NOT_FIT);
    EXPECT_EQ(sectionInfoValue(j.formLayouts[0], SI_LABEL_HEIGHT), 2880); // A stays loaded
    EXPECT_EQ(kbSetSection(h, ""), KB_ERR_SECTION_NAME_ARGUMENT);
    EXPECT_EQ(kbSetSection(h, nullptr), KB_ERR_SECTION_NAME_ARGUMENT);
    // A name of 261 characters is an argument error, whereas an acceptable name that the file
    // lacks gives KB_ERR_SECTION_NOT_FOUND.
    EXPECT_EQ(kbSetSection(h, std::string(261, 'x').c_str()), KB_ERR_SECTION_NAME_ARGUMENT);
    EXPECT_EQ(kbSetSection(h, "NONE"), KB_ERR_SECTION_NOT_FOUND);

    // Changing the section keeps the page position; a reset here would draw B over A.
    ASSERT_EQ(kbSetSection(h, "B"), 0);
    EXPECT_EQ(sectionInfoValue(j.formLayouts[0], SI_LABEL_HEIGHT), 1440);
    EXPECT_EQ(j.sectionOffsetY, 2880 * j.zoom / 100); // drawn below A
    EXPECT_EQ(j.sectionPosition, 508);
    // The result tells whether the same section would fit once more: 0 if so, 1 if it was drawn
    // but a further one would not. A's draw gave 0 because 508 + 508 = 1016 is within 1270.
    EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), 0); // 762 used; another B still fits (1016 <= 1270)
    EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), 0); // 1016
    EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), 1); // 1270: a further one would not fit
    EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), KB_ERR_SECTION_DOES_NOT_FIT);
    // A section may end exactly at 1270, and the refused draw has not moved the position.
    EXPECT_EQ(j.sectionPosition, 1270);
    EXPECT_EQ(kbDrawSection(h, 4), KB_ERR_SECTION_DOES_NOT_FIT); // the fit test comes before the mode
    EXPECT_EQ(kbEndPage(h), 0);
    // Ending the page frees the whole area, so the same call with mode 4 now passes the fit test
    // and fails on its mode.
    EXPECT_EQ(j.sectionPosition, 0);
    EXPECT_EQ(kbDrawSection(h, 4), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbSetSection(0, "B"), KB_ERR_BAD_HANDLE);
    EXPECT_EQ(kbDrawSection(0, KB_DRAW_ALL), KB_ERR_BAD_HANDLE);
    kbAbortDoc(h);
}

TEST_F(FormJobTest, SetSectionNeedsAFormFile) {
    const int32_t h = open(DEVICE_PDF);
    // No form has been loaded, so there is no file to look the section up in. The code differs
    // from the one for a bad name.
    EXPECT_EQ(kbSetSection(h, "A"), KB_ERR_BAD_ARGUMENT);
}

TEST_F(FormJobTest, LabelSheetStartsAtTheFirstCell) {
    fb::Form f = plainForm(501);
    fb::Section &s = f.sections[0];
    s.labelSheet = 1;
    s.labelColumns = 2;
    s.labelRows = 5;
    s.labelWidth = 5000;
    s.labelHeight = 2800;
    s.labelGapX = 100;
    s.labelGapY = 50;
    const int32_t h = open(DEVICE_PNG);
    JobContext &j = job(h);
    // Values as in the middle of a sheet: 5100 is one cell width plus gap (5000 + 100) and 2850
    // one height plus gap (2800 + 50). If a load kept them, the new form's first label would not
    // land in the first cell.
    j.labelStartCell = 7;
    j.labelCellX = 5100;
    j.labelCellY = 2850;
    ASSERT_EQ(kbSetForm(h, write(f).c_str(), 1, nullptr, 100, 0, 0), 0);
    EXPECT_EQ(j.labelStartCell, 1);
    EXPECT_EQ(j.labelCellX, 0);
    EXPECT_EQ(j.labelCellY, 0);
    const FormLayout &l = j.formLayouts[0];
    EXPECT_EQ(sectionInfoValue(l, SI_LABEL_SHEET), 1);
    EXPECT_EQ(sectionInfoValue(l, SI_LABEL_COLUMNS), 2);
    EXPECT_EQ(sectionInfoValue(l, SI_LABEL_ROWS), 5);
    EXPECT_EQ(sectionInfoValue(l, SI_LABEL_WIDTH) + sectionInfoValue(l, SI_LABEL_GAP_X), 5100);
    EXPECT_EQ(sectionInfoValue(l, SI_LABEL_HEIGHT) + sectionInfoValue(l, SI_LABEL_GAP_Y), 2850);
}

TEST_F(FormJobTest, FindSectionOnDamagedFiles) {
    const int32_t h = open(DEVICE_PDF);
    fb::Form f = plainForm(901);
    f.sections[0].name = "A";
    const auto good = fb::buildForm(f);
    auto cut = good;
    cut.resize(600);
    auto huge = good;
    // So many entries cannot fit in the file, which gives -43. A count of 0 is consistent with the
    // file and simply finds nothing, -21.
    writeI32(huge.data(), HDR_SECTION_COUNT, 0x7FFFFFFF);
    auto none = good;
    writeI32(none.data(), HDR_SECTION_COUNT, 0);
    auto far = good;
    // Moves the body of the first table entry far past the end of the file. The name still
    // matches, but a section whose body cannot be reached counts as not found.
    writeI32(far.data(), FORM_HEADER_STORED_901 + SEC_BODY_OFFSET, 0x7FFFFF00);
    struct Case {
        const char *what;
        const std::vector<uint8_t> &bytes;
        int32_t expected;
    } cases[] = {{"good", good, 254},
                 {"header cut", cut, -2},
                 {"table beyond the file", huge, -43},
                 {"no sections", none, -21},
                 {"body beyond", far, -21}};
    for (const Case &c : cases)
        EXPECT_EQ(findFormSection(h, writeBytes(c.bytes, "f.frm").c_str(), "A"), c.expected) << c.what;
}

TEST_F(FormJobTest, SectionNamesInUtf8Mode) {
    fb::Form f = plainForm();
    f.sections[0].name = "\x92\xA0\x95\x5B"; // the name in code page 932
    const std::string form = write(f);
    const int32_t h = open(DEVICE_PDF);
    // The same two characters in UTF-8, six bytes instead of four. Without string mode 2 they
    // match no section name; with it they are converted to code page 932 for the lookup, and the
    // selection keeps the converted name.
    const char *utf8 = "\xE5\xB8\xB3\xE7\xA5\xA8";
    EXPECT_EQ(kbSetForm(h, form.c_str(), KB_FORM_SECTION_BY_NAME, utf8, 100, 0, 0), KB_ERR_SECTION_NAME);
    job(h).stringMode = 2;
    EXPECT_EQ(kbSetForm(h, form.c_str(), KB_FORM_SECTION_BY_NAME, utf8, 100, 0, 0), 0);
    EXPECT_STREQ(job(h).formSelection.sectionName, "\x92\xA0\x95\x5B");
}

// Margins, offsets and heights at the ends of their range load and stack
// without wrapping (the build checks signed overflow).
TEST_F(FormJobTest, ExtremeGeometryDoesNotWrap) {
    fb::Form f = plainForm(701); // below 801: the origin is the loader's, not the printable offset's
    f.sections[0].marginLeft = INT32_MAX;
    f.sections[0].marginTop = INT32_MIN;
    const int32_t image = open(DEVICE_JPEG);
    const int32_t pdf = open(DEVICE_PDF);
    const std::string form = write(f);
    for (int32_t h : {image, pdf}) {
        ASSERT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 1000, INT32_MAX, INT32_MIN), 0);
        // The origin is the negated offset, so INT32_MAX has to come out at or below zero and
        // INT32_MIN at or above it. A wrapped sum could land on the other side.
        EXPECT_LE(job(h).originOffsetX, 0);
        EXPECT_GE(job(h).originOffsetY, 0);
    }
    fb::Form g = plainForm(901);
    g.page.areaHeight = INT32_MAX;
    g.sections[0].height = -2000000000; // a negative height moves up
    const int32_t h = open(DEVICE_PDF);
    ASSERT_EQ(kbSetForm(h, write(g, "g.frm").c_str(), 1, nullptr, 100, 0, 0), 0);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    // Twelve draws pass the lower limit in both units: in twips on the second (-4,000,000,000), in
    // tenths of a millimetre on the seventh (about -352,777,777 a draw). The offset has to stop at
    // INT32_MIN, and moving up still fits the page, so the result stays 0.
    for (int i = 0; i < 12; ++i) EXPECT_EQ(kbDrawSection(h, KB_DRAW_ALL), 0);
    EXPECT_EQ(job(h).sectionOffsetTwips, INT32_MIN);
    kbAbortDoc(h);
}
