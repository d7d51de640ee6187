/*
 * Opens jobs through kbCreate and kbOpen and checks the outcome from two sides: the handle with
 * the open error, and the job record that lookupJobContext finds for the handle. Tables of cases
 * cover the combinations of kind, window, printer DC and window DC; the other tests look at
 * defaults, the length of output names and the bitmap that can stand in for the output. The open
 * error belongs to the latest open, so it is read before the next one. A record is looked at only
 * between its open and its kbClose.
 */
#include "core_fixture.h"

#include <string>
#include <vector>

#include "core/job_table.h"

namespace {

using OpenTest = JobTest;

// One call of kbCreate and the open error expected from it. The flags say which handles are
// passed; one left false becomes 0, and a job without a printer DC falls back on the default
// printer where its kind allows.
struct OpenCase {
    const char *what;
    int32_t kind;
    bool window;   // the desktop window
    bool printer;  // the virtual printer's DC
    bool windowDc; // the screen DC
    bool foreignPrinter;
    int32_t openError; // 0: the open succeeds
    // The expected error doubles as the switch for the input: rows that expect -102 get a window
    // value that belongs to no window, so `window` is false in them and plays no part.
    bool foreignWindow() const { return openError == -102; }
};

TEST_F(OpenTest, KindsAndOpenErrorsOfKbCreate) {
    // The columns are kind, window, printer, windowDc, foreignPrinter and openError. When adding a
    // row, keep -102 for a window that does not exist, as foreignWindow() acts on that number.
    const std::vector<OpenCase> cases = {
        {"kind 0", 0, false, true, false, false, -100},
        {"kind 6", 6, false, true, false, false, -100},
        {"kind 8", 8, false, true, false, false, -100},
        {"kind 14", 14, false, true, false, false, -100},
        {"kind 21", 21, false, true, false, false, -100},
        {"kind -1", -1, false, true, false, false, -100},
        // A collection needs its file's name.
        {"collection without a name", 4, false, true, true, false, -2},
        {"kept recording", 5, false, true, false, false, 0},
        {"kept recording on the default printer", 5, false, false, false, false, 0},
        {"window without window or DC", 1, false, true, false, false, -101},
        {"window on a window DC", 1, false, true, true, false, 0},
        {"window on a window", 1, true, true, false, false, 0},
        {"window, printer without resolution", 1, false, false, true, true, -106},
        {"window whose DC cannot be had", 1, false, false, false, false, -102},
        {"PDF on a window whose DC cannot be had", 9, false, false, false, false, -102},
        {"printer without DC", 2, false, false, false, false, 0},
        {"printer on DC", 2, false, true, false, false, 0},
        {"captured printer", 13, false, false, false, false, 0},
        {"BMP on printer", 3, false, true, false, false, 0},
        {"JPEG on window DC and printer", 10, false, true, true, false, 0},
        {"TIFF on default printer", 11, false, false, false, false, 0},
        {"PNG on window DC without printer", 12, false, false, true, false, -106},
        {"PDF on printer DC without window", 9, false, true, false, false, -101},
        {"PDF on default printer", 9, false, false, false, false, 0},
        {"PDF on window DC", 9, false, false, true, false, 0},
        {"PDF on window", 9, true, false, false, false, 0},
        {"PDF on window and printer", 9, true, true, false, false, 0},
    };
    const KBHWND desktop = asApi(win::GetDesktopWindow());
    for (const OpenCase &c : cases) {
        // A foreign DC wins over `printer`, so the row for a printer without resolution passes
        // foreignDc() although its `printer` flag is false too.
        const KBHDC printer = c.foreignPrinter ? foreignDc() : c.printer ? asApi(printerDc) : 0;
        const KBHWND window = c.foreignWindow() ? static_cast<KBHWND>(0x00ABCDEF) : c.window ? desktop : 0;
        const int32_t h =
            kbCreate(c.kind, window, printer, c.windowDc ? asApi(screenDc) : 0, 21000, 29700, nullptr);
        // kbGetOpenError takes no handle and speaks of the latest open, so it is asked before
        // anything else is called.
        EXPECT_EQ(kbGetOpenError(), c.openError) << c.what;
        if (c.openError) {
            EXPECT_EQ(h, KB_ERR_FAILED) << c.what;
        } else {
            EXPECT_GT(h, 0) << c.what;
            // No document was started on these jobs. Closing a PDF job (kind 9) in that state
            // answers -123, and the other kinds answer 0.
            EXPECT_EQ(kbClose(h), c.kind == 9 ? -123 : 0) << c.what;
        }
    }
}

TEST_F(OpenTest, KindsAndOpenErrorsOfKbOpen) {
    // kbOpen refuses the image kind that kbCreate accepts in the table above.
    EXPECT_EQ(kbOpen(KB_KIND_BMP, 0, 0, 0), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_KIND);
    // A window DC is enough for a window job of kbCreate, but kbOpen insists on the window itself,
    // even with a valid window DC beside it.
    EXPECT_EQ(kbOpen(KB_KIND_WINDOW, 0, asApi(printerDc), asApi(screenDc)), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_OPEN_NO_WINDOW);

    // Without any DC the printer job still opens; its output and memory DCs stay null, so code
    // that uses a record must expect that.
    const int32_t none = kbOpen(KB_KIND_PRINTER, 0, 0, 0);
    ASSERT_GT(none, 0);
    EXPECT_EQ(kbGetOpenError(), 0);
    const JobContext *job = lookupJobContext(none);
    EXPECT_EQ(job->outputDc, nullptr);
    EXPECT_EQ(job->memoryDc, nullptr);
    EXPECT_EQ(job->zoom, 100);
    EXPECT_EQ(kbClose(none), 0);

    const int32_t window = kbOpen(KB_KIND_WINDOW, asApi(win::GetDesktopWindow()), asApi(printerDc), 0);
    ASSERT_GT(window, 0);
    // The earlier record went with its kbClose, so the pointer is fetched anew for this handle.
    job = lookupJobContext(window);
    // The job was given a window and no DC, so it got the DC from the window itself and has to
    // give it back at the close.
    EXPECT_EQ(job->ownsWindowDc, 1);
    // The output is the 96-dpi screen while the layout refers to the 600-dpi printer, so the two
    // resolutions differ within one job.
    EXPECT_EQ(job->outputDpi, 96);
    EXPECT_EQ(job->referenceDpi, 600);
    EXPECT_EQ(job->referenceDc, printerDc);
    EXPECT_EQ(kbClose(window), 0);
}

TEST_F(OpenTest, FoldedKindsAndDefaults) {
    const int32_t h = kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, 0, 0, 0, path("out.pdf").c_str());
    ASSERT_GT(h, 0);
    const JobContext *job = lookupJobContext(h);
    // A capture job is kept as an ordinary printer job (kind 2) with captureOutput set. Code that
    // branches on deviceKind therefore sees no kind of its own for it.
    EXPECT_EQ(job->deviceKind, 2);
    EXPECT_EQ(job->captureOutput, 1);
    EXPECT_EQ(job->ownsWindowDc, 0);
    EXPECT_STREQ(job->outputName, path("out.pdf").c_str());
    EXPECT_EQ(job->ready, 1);
    EXPECT_EQ(job->offsetRule, 10);
    EXPECT_EQ(job->fieldSeparator, ',');
    EXPECT_EQ(job->imageFit, 1);
    EXPECT_EQ(job->jpegQuality, 100);
    EXPECT_EQ(job->jpegProgressive, 1);
    EXPECT_EQ(job->osPlatformId, 2);
    // The tables are indexed by whole degrees: the cosine of 60 degrees is 0.5 and the sine of 90
    // degrees is 1.
    EXPECT_NEAR(job->cosTable[60], 0.5, 1e-4);
    EXPECT_NEAR(job->sinTable[90], 1.0, 1e-4);
    EXPECT_EQ(kbClose(h), 0);

    // A printer job given no window DC takes the window's own.
    const int32_t p = kbCreate(KB_KIND_PRINTER, asApi(win::GetDesktopWindow()), 0, 0, 0, 0, nullptr);
    ASSERT_GT(p, 0);
    EXPECT_EQ(lookupJobContext(p)->ownsWindowDc, 1);
    EXPECT_NE(lookupJobContext(p)->windowDc, nullptr);
    EXPECT_EQ(kbClose(p), 0);
    // -1 as window DC: the desktop, and no DC at all.
    const int32_t q = kbCreate(KB_KIND_PRINTER, 0, 0, static_cast<KBHDC>(-1), 0, 0, nullptr);
    ASSERT_GT(q, 0);
    EXPECT_EQ(lookupJobContext(q)->window, win::GetDesktopWindow());
    EXPECT_EQ(lookupJobContext(q)->windowDc, nullptr);
    EXPECT_EQ(kbClose(q), 0);
    // So on every printer kind: a captured job, and kbOpen's printer.
    const int32_t c =
        kbCreate(KB_KIND_PRINTER_CAPTURE, 0, 0, static_cast<KBHDC>(-1), 0, 0, path("c.pdf").c_str());
    ASSERT_GT(c, 0);
    EXPECT_EQ(lookupJobContext(c)->windowDc, nullptr);
    EXPECT_EQ(lookupJobContext(c)->ownsWindowDc, 0);
    EXPECT_EQ(kbClose(c), 0);
    // Once without a printer DC and once with one, as the rule for -1 must not depend on it.
    for (const KBHDC dc : {KBHDC{0}, asApi(printerDc)}) {
        const int32_t o = kbOpen(KB_KIND_PRINTER, 0, dc, static_cast<KBHDC>(-1));
        ASSERT_GT(o, 0);
        EXPECT_EQ(lookupJobContext(o)->windowDc, nullptr);
        EXPECT_EQ(kbClose(o), 0);
    }
}

// One kind with its DCs, and the resolutions and zoom its record must hold.
struct ResolutionCase {
    const char *what;
    int32_t kind;
    bool printer;
    bool windowDc;
    int32_t outputDpi;
    int32_t referenceDpi;
    int32_t zoom;
};

TEST_F(OpenTest, ResolutionsAndZoomByKind) {
    // Without a window DC an image job reports the printer's 600 dpi and zooms to 16 %, which is
    // 96 * 100 / 600 rounded down; with a window DC it reports 96 dpi and a zoom of -1.
    const std::vector<ResolutionCase> cases = {
        {"image on 600-dpi printer", 10, true, false, 600, 600, 16},
        {"BMP on 600-dpi printer", 3, true, false, 600, 600, 16},
        {"image on window DC", 12, true, true, 96, 600, -1},
        {"PDF on 96-dpi window DC", 9, false, true, 96, 96, 150},
        {"window", 1, true, true, 96, 600, 100},
        {"printer", 2, true, false, 600, 600, 100},
    };
    for (const ResolutionCase &c : cases) {
        const int32_t h = kbCreate(c.kind, 0, c.printer ? asApi(printerDc) : 0,
                                   c.windowDc ? asApi(screenDc) : 0, 0, 0, nullptr);
        ASSERT_GT(h, 0) << c.what << " open error " << kbGetOpenError();
        const JobContext *job = lookupJobContext(h);
        EXPECT_EQ(job->outputDpi, c.outputDpi) << c.what;
        EXPECT_EQ(job->referenceDpi, c.referenceDpi) << c.what;
        EXPECT_EQ(job->dotDpi, c.referenceDpi) << c.what;
        EXPECT_EQ(job->zoom, c.zoom) << c.what;
        // 144000 divides evenly by both resolutions used here: 1500 units per dot at 96 dpi and
        // 240 at 600 dpi.
        EXPECT_EQ(job->outputUnitsPerDot, 144000 / c.outputDpi) << c.what;
        EXPECT_EQ(job->referenceUnitsPerDot, 144000 / c.referenceDpi) << c.what;
        // Printers render effects at 144 dpi; zoom for effects stops at 150
        // except on PDF jobs.
        EXPECT_EQ(job->effectResolution, c.kind == 2 ? 144 : c.outputDpi) << c.what;
        // A zoom of -1 passes through the minimum unchanged, so the image job on a window DC
        // expects -1 here as well.
        EXPECT_EQ(job->effectZoomPercent, c.kind == 9 ? c.zoom : std::min(c.zoom, 150)) << c.what;
        EXPECT_NE(job->memoryDc, nullptr) << c.what;
        // The text context follows the job; printers and PDF measure on
        // their own output.
        const TextContext &tc = job->textContext;
        EXPECT_EQ(tc.outputDc, job->outputDc) << c.what;
        EXPECT_EQ(tc.zoom, c.zoom) << c.what;
        // Kinds 2 and 9 measure text on their output DC; window and image jobs measure on the
        // reference DC, which is the printer here.
        const bool own = c.kind == 2 || c.kind == 9;
        EXPECT_EQ(tc.measureDc, own ? job->outputDc : job->referenceDc) << c.what;
        EXPECT_EQ(tc.measureDpi, own ? c.outputDpi : c.referenceDpi) << c.what;
        // PDF jobs take their colour flag from the form, not from a device.
        EXPECT_EQ(tc.colorOutput, c.kind == 9 ? 0 : 1) << c.what;
        EXPECT_EQ(kbClose(h), c.kind == 9 ? -123 : 0) << c.what;
    }
}

TEST_F(OpenTest, OutputNameTooLongIsRefusedNotCut) {
    // Pads the name so that the whole path has 260 characters: with a folder part of 30
    // characters, 230 letters are added. The folder part must be shorter than 260, or the unsigned
    // subtraction wraps round.
    const std::string fits = path(std::string(260 - path("").size(), 'a').c_str());
    ASSERT_EQ(fits.size(), 260u);
    // 261 characters, one beyond the longest name accepted.
    const std::string tooLong = fits + "b";
    EXPECT_EQ(kbCreate(KB_KIND_PDF, 0, 0, asApi(screenDc), 0, 0, tooLong.c_str()), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbCreate(KB_KIND_PNG, 0, asApi(printerDc), 0, 0, 0, tooLong.c_str()), KB_ERR_FAILED);
    EXPECT_EQ(kbGetOpenError(), KB_ERR_BAD_ARGUMENT);
    // A window job stores no name, so none is refused.
    const int32_t w = kbCreate(KB_KIND_WINDOW, 0, asApi(printerDc), asApi(screenDc), 0, 0, tooLong.c_str());
    EXPECT_GT(w, 0);
    EXPECT_EQ(kbClose(w), 0);

    const int32_t h = kbCreate(KB_KIND_PNG, 0, asApi(printerDc), 0, 0, 0, fits.c_str());
    ASSERT_GT(h, 0);
    EXPECT_EQ(fits, lookupJobContext(h)->outputName);
    // The same bound holds for a name given at kbStartDoc, and nothing changes.
    EXPECT_EQ(kbStartDoc(h, "doc", tooLong.c_str()), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(lookupJobContext(h)->documentStarted, 0);
    EXPECT_EQ(fits, lookupJobContext(h)->outputName);
    EXPECT_EQ(kbClose(h), 0);
}

TEST_F(OpenTest, CreateBitmapReplacesTheOutputUntilClose) {
    const int32_t h = kbCreate(KB_KIND_WINDOW, 0, asApi(printerDc), asApi(screenDc), 0, 0, nullptr);
    ASSERT_GT(h, 0);
    // Zero and negative sizes are refused before anything is replaced, so the good call below
    // still starts from the screen DC.
    EXPECT_EQ(kbCreateBitmap(h, 0, 100), KB_ERR_BAD_ARGUMENT);
    EXPECT_EQ(kbCreateBitmap(h, 100, -5), KB_ERR_BAD_ARGUMENT);
    // Sizes are in 0.01 mm: 2540 is one inch, 96 dots on this screen, and 1270 is half an inch, 48
    // dots.
    ASSERT_EQ(kbCreateBitmap(h, 2540, 1270), 0);
    JobContext *job = lookupJobContext(h);
    EXPECT_EQ(job->outputBitmapWidth, 96);
    EXPECT_EQ(job->outputBitmapHeight, 48);
    EXPECT_EQ(job->savedOutputDc, screenDc);
    EXPECT_NE(job->outputDc, screenDc);
    // The text context keeps its own copy of the output DC, so it has to change together with the
    // job's.
    EXPECT_EQ(job->textContext.outputDc, job->outputDc);
    // The last pixel of the 96 x 48 bitmap: the white reaches the far corner.
    EXPECT_EQ(win::GetPixel(job->outputDc, 95, 47), win::RGB(255, 255, 255));

    // Drawing into it, then a page end paints it white again.
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    win::SetPixel(job->outputDc, 10, 10, win::RGB(0, 0, 0));
    EXPECT_EQ(win::GetPixel(job->outputDc, 10, 10), win::RGB(0, 0, 0));
    EXPECT_EQ(kbEndPage(h), 0);
    EXPECT_EQ(win::GetPixel(job->outputDc, 10, 10), win::RGB(255, 255, 255));
    EXPECT_EQ(kbEndDoc(h), 0);

    // A second bitmap replaces the first instead of stacking on it.
    ASSERT_EQ(kbCreateBitmap(h, 1000, 1000), 0);
    // The saved DC is still the caller's, not that of the first bitmap; otherwise the close could
    // not bring the caller's DC back.
    EXPECT_EQ(job->savedOutputDc, screenDc);
    EXPECT_EQ(kbClose(h), 0);
    // The window DC given by the caller is still usable.
    EXPECT_EQ(win::GetDeviceCaps(screenDc, win::LOGPIXELSX), 96);
}

} // namespace
