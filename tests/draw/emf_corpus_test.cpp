// Metafiles written by another program, drawn with drawDib on PNG page
// images and compared with two readers nobody here wrote: LibreOffice's own
// rendering of the same file, and emf2svg-conv through rsvg-convert. The
// corpus is made at test time: drawings, charts and text (Latin and
// Japanese, several sizes and angles) that LibreOffice exports as
// metafiles, and metafiles built here the way other programs write them
// (map modes, window and viewport, world transforms, wide pens in paths,
// clipping, bitmaps, aligned and spaced text).
//
// Set KB_EMF_CORPUS_DIR to a folder to keep every picture there, ours next
// to the readers' (ours | LibreOffice | emf2svg).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <map>
#include <sstream>

#include "../platform/emf_builder.h"
#include "../support/form_builder.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "draw/image_draw.h"
#include "emf_corpus_documents.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/emf_corpus_support.h"
#include "support/job_devices_fixture.h"

namespace {

using namespace emfcorpus;
using emftest::EmfBuilder;

// Our pictures are made this large (the longer side), in pixels.
constexpr int LONGER_SIDE = 900;

struct Entry {
    std::string name;
    std::string emf; // path
    Header header;
    int width = 0, height = 0;
    // What each reader gave and how ours agrees with it.
    bool libreOffice = false, emf2svg = false;
    Agreement withLibreOffice, withEmf2svg;
};

class EmfCorpus : public JobDevicesTest {
protected:
    EmfCorpus() : JobDevicesTest("kbemfc") {}

    void SetUp() override {
        JobDevicesTest::SetUp();
        if (HasFatalFailure()) return;
        int status = -1;
        run("command -v soffice emf2svg-conv rsvg-convert", &status);
        ASSERT_EQ(status, 0) << "soffice, emf2svg-conv and rsvg-convert come with scripts/install-deps.sh";
        profile = path("profile");
    }

    // The size of our picture: the frame's shape, the longer side fixed.
    static void sizeEntry(Entry &e) {
        const double k = LONGER_SIDE / std::max(e.header.widthMm(), e.header.heightMm());
        e.width = std::max(1, static_cast<int>(std::lround(e.header.widthMm() * k)));
        e.height = std::max(1, static_cast<int>(std::lround(e.header.heightMm() * k)));
    }

    // Our picture: drawDib of the file into the whole of a PNG page image
    // of the picture's size, read back from the PNG file the job wrote.
    Picture drawn(const Entry &e) {
        fb::Form f;
        fb::Section s;
        s.name = "MAIN";
        // Twips at the page images' 96 dpi, a little more than the picture.
        s.paperWidth = s.areaWidth = (e.width + 4) * 15;
        s.paperHeight = s.areaHeight = (e.height + 4) * 15;
        s.height = s.paperHeight;
        f.sections = {s};
        f.page = s;
        const std::string form = path(e.name + ".frm"), out = path(e.name + ".ours.png");
        EXPECT_TRUE(fb::writeForm(f, form));
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printerDc), 0, 0, 0, nullptr);
        EXPECT_GT(h, 0);
        if (h <= 0) return {};
        EXPECT_EQ(kbSetForm(h, form.c_str(), 1, nullptr, 100, 0, 0), 0);
        EXPECT_EQ(kbStartDoc(h, "corpus", out.c_str()), 0);
        EXPECT_EQ(beginPageIfNeeded(h), 0);
        JobContext *job = liveJob(h);
        EXPECT_GE(job->outputBitmapWidth, e.width);
        EXPECT_GE(job->outputBitmapHeight, e.height);
        EXPECT_EQ(drawDib(h, 0, reinterpret_cast<KBHDC>(job->outputDc), 100, 96, e.emf.c_str(), 0, 0, 0,
                          e.width, e.height, win::SRCCOPY, 1),
                  0)
            << e.name;
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        // The picture's own part of the page.
        const Picture page = readPng(out);
        Picture p;
        if (page.width < e.width || page.height < e.height) return p;
        p.width = e.width;
        p.height = e.height;
        for (int y = 0; y < e.height; ++y) p.rgb.insert(p.rgb.end(), page.at(0, y), page.at(e.width, y));
        return p;
    }

    // Every metafile drawn by us and by both readers (LibreOffice in one
    // call for all of them), and compared.
    void compareAll(std::vector<Entry> &entries) {
        std::vector<std::string> wrappers;
        for (Entry &e : entries) {
            const std::vector<uint8_t> bytes = readFile(e.emf);
            ASSERT_TRUE(readHeader(bytes, &e.header)) << e.name;
            sizeEntry(e);
            const std::string w = path(e.name + ".reader.fodg");
            ASSERT_TRUE(writeFile(w, wrapperDocument(bytes, e.width, e.height)));
            wrappers.push_back(w);
        }
        std::string log;
        const std::string rendered = path("rendered");
        std::filesystem::create_directories(rendered);
        EXPECT_TRUE(convertWithLibreOffice(profile, wrappers, "png", rendered, &log)) << log;
        const char *keep = std::getenv("KB_EMF_CORPUS_DIR");
        for (Entry &e : entries) {
            SCOPED_TRACE(e.name);
            const Picture ours = drawn(e);
            ASSERT_EQ(ours.width, e.width);
            const Picture lo = readPng(rendered + "/" + e.name + ".reader.png");
            e.libreOffice = lo.width > 0;
            EXPECT_TRUE(e.libreOffice) << log; // emf2svg-conv gives up on some records
            if (e.libreOffice) e.withLibreOffice = compareInk(ours, lo);
            // emf2svg draws the bounds in reference pixels.
            const Header &hd = e.header;
            const double zx = e.width / (hd.widthMm() * hd.pixelsPerMmX);
            const double zy = e.height / (hd.heightMm() * hd.pixelsPerMmY);
            const std::string svgPng = path(e.name + ".emf2svg.png");
            std::string svgLog;
            Picture svg;
            if (renderWithEmf2svg(e.emf, svgPng, zx, zy, &svgLog)) svg = readPng(svgPng);
            e.emf2svg = svg.width > 0;
            if (e.emf2svg)
                e.withEmf2svg = compareInk(
                    ours, svg,
                    static_cast<int>(std::lround((hd.boundsLeft - hd.frameLeftMm * hd.pixelsPerMmX) * zx)),
                    static_cast<int>(std::lround((hd.boundsTop - hd.frameTopMm * hd.pixelsPerMmY) * zy)));
            if (keep) {
                writePng(std::string(keep) + "/" + e.name + ".png", sideBySide({&ours, &lo, &svg}));
                const std::vector<uint8_t> bytes = readFile(e.emf);
                writeFile(std::string(keep) + "/" + e.name + ".emf", std::string(bytes.begin(), bytes.end()));
            }
        }
        report(entries);
    }

    static void report(const std::vector<Entry> &entries) {
        std::ostringstream out;
        out << std::fixed << std::setprecision(3);
        out << "metafile                    LibreOffice overlap/cells/missing   emf2svg "
               "overlap/cells/missing\n";
        std::vector<double> lo, svg;
        auto figures = [&](bool read, const Agreement &a) {
            if (!read) {
                out << "      (no picture)     ";
                return;
            }
            out << std::setw(8) << a.overlap << " " << std::setw(6) << a.cells << " " << std::setw(4)
                << a.missing << "     ";
        };
        for (const Entry &e : entries) {
            out << std::left << std::setw(28) << e.name << std::right;
            figures(e.libreOffice, e.withLibreOffice);
            out << "        ";
            figures(e.emf2svg, e.withEmf2svg);
            out << "\n";
            if (e.libreOffice) lo.push_back(e.withLibreOffice.overlap);
            if (e.emf2svg) svg.push_back(e.withEmf2svg.overlap);
        }
        for (const auto &[name, values] :
             {std::pair<const char *, std::vector<double>>{"LibreOffice", lo}, {"emf2svg", svg}}) {
            const Spread s = spreadOf(values);
            out << name << ": mean " << s.mean << ", quartiles " << s.lower << " / " << s.median << " / "
                << s.upper << ", least " << s.least << "\n";
        }
        std::cout << out.str();
    }

    std::string profile;
};

// Agreement expected of a picture against a reader that draws it right:
// ink within two dots for nearly all of it, in nearly every cell, and no
// cell where the reader shows ink (text among it) and ours shows none.
void expectAgreement(const Entry &e, const Agreement &a, const char *reader) {
    EXPECT_GE(a.overlap, 0.95) << e.name << " against " << reader;
    EXPECT_GE(a.cells, 0.95) << e.name << " against " << reader;
    EXPECT_EQ(a.missing, 0) << e.name << " against " << reader << ": cells at" << a.missingAt;
}

// emf2svg-conv draws line widths unscaled, turned text off its baseline
// and ignores clipping: against it only the bulk of the ink is compared,
// where it draws at all.
void expectRoughAgreement(const Entry &e) {
    if (e.emf2svg) {
        EXPECT_GE(e.withEmf2svg.overlap, 0.8) << e.name << " against emf2svg";
    }
}

TEST_F(EmfCorpus, LibreOfficeDrawingsChartsAndTextLookAsTheReadersShowThem) {
    std::vector<std::string> sources;
    std::vector<Entry> entries;
    for (const auto &[name, document] : libreOfficeDocuments()) {
        const std::string src = path(name + ".fodg");
        ASSERT_TRUE(writeFile(src, document));
        sources.push_back(src);
        Entry e;
        e.name = name;
        e.emf = path("emf/" + name + ".emf");
        entries.push_back(e);
    }
    std::string log;
    ASSERT_TRUE(convertWithLibreOffice(profile, sources, "emf", path("emf"), &log)) << log;
    compareAll(entries);
    for (const Entry &e : entries) {
        expectAgreement(e, e.withLibreOffice, "LibreOffice");
        expectRoughAgreement(e);
    }
}

} // namespace

namespace {

TEST_F(EmfCorpus, BuiltMetafilesOfOtherProgramsLookAsTheReadersShowThem) {
    std::vector<Entry> entries;
    for (const auto &[name, bytes] : builtMetafiles()) {
        Entry e;
        e.name = name;
        e.emf = path(name + ".emf");
        ASSERT_TRUE(writeFile(e.emf, std::string(bytes.begin(), bytes.end())));
        entries.push_back(e);
    }
    compareAll(entries);
    // The reader that draws each of them right. LibreOffice leaves text and
    // bitmaps upright under world transforms, where emf2svg-conv turns them
    // as the transform says; emf2svg-conv does not scale pen widths and
    // fonts through map modes, so it is compared only on the others.
    const std::map<std::string, std::pair<bool, bool>> judges = {
        // name: against LibreOffice, roughly against emf2svg
        {"built-anisotropic-starburst", {true, true}},
        {"built-world-transform-page", {false, false}},
        {"built-himetric-chart", {true, false}},
        {"built-arcs", {true, false}},
        {"built-wide-pens", {true, false}},
        {"built-clipping", {true, false}},
        {"built-bitmaps", {true, true}},
        {"built-aligned-text", {true, false}},
    };
    for (const Entry &e : entries) {
        const auto [libreOffice, roughly] = judges.at(e.name);
        if (libreOffice) expectAgreement(e, e.withLibreOffice, "LibreOffice");
        else expectAgreement(e, e.withEmf2svg, "emf2svg");
        if (roughly) expectRoughAgreement(e);
    }
}

} // namespace
