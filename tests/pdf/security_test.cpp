// Encrypted documents as qpdf, poppler and Ghostscript read them: passwords,
// revisions, permission bits, the file identifier, and the decrypted document
// giving back what the same document holds unencrypted.
#include <cstdlib>
#include <cstring>
#include <new>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kbrapi101.h"
#include "pdf/pdf_document.h"
#include "pdf/pdf_security.h"
#include "pdf/pdf_text_string.h"
#include "pdf_test_util.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"

namespace {

using pdftest::run;

// The writer's object number for the Info dictionary, the one object whose dates may differ
// between two otherwise equal documents.
constexpr int32_t kInfoObjectNumber = 2;
// Shift_JIS bytes given as escapes, so they do not depend on the encoding of this source file.
const char *const kGothic = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e"; // ＭＳ ゴシック

// The device context handed to pdfSetFont. Being released by the destructor, it is also freed when
// a failed ASSERT leaves the test early.
struct MeasuringDc {
    win::HDC dc = win::CreateCompatibleDC(nullptr);
    ~MeasuringDc() { win::DeleteDC(dc); }
};

// The tests fill this by position, as in {"owner-pw", "user-pw", 3}, so the order of the fields
// matters. Two empty passwords leave the document unencrypted; for the four permissions 1 allows
// and 0 refuses.
struct Security {
    std::string owner, user;
    int revision = 3;
    int print = 1, modify = 1, copy = 1, annotations = 1;
};

// Passes the settings on as text under their property numbers: 20 and 21 are the passwords, 41 the
// revision, 42 to 45 the permissions. drawDocument calls this before pdfStartDocument. Empty
// passwords are handed over as well, not skipped.
void applySecurity(PdfDocument *d, const Security &s) {
    pdfSetProperty(d, 20, s.owner.c_str());
    pdfSetProperty(d, 21, s.user.c_str());
    pdfSetProperty(d, 41, std::to_string(s.revision).c_str());
    pdfSetProperty(d, 42, std::to_string(s.print).c_str());
    pdfSetProperty(d, 43, std::to_string(s.modify).c_str());
    pdfSetProperty(d, 44, std::to_string(s.copy).c_str());
    pdfSetProperty(d, 45, std::to_string(s.annotations).c_str());
}

// A 4 x 4 picture of 24-bit pixels, each its own colour.
struct SmallPicture {
    pdf::DibInfoHeader header{};
    std::vector<uint8_t> bits;
    SmallPicture() {
        header.biSize = sizeof header;
        header.biWidth = 4;
        header.biHeight = 4;
        header.biPlanes = 1;
        header.biBitCount = 24;
        header.biCompression = pdf::kDibRgb;
        // Four pixels of three bytes make rows of 12 bytes, already a multiple of four, so the 4
        // rows need 48 bytes and no padding. The step 37 is odd, so no byte value repeats among
        // the 48.
        for (int i = 0; i < 48; ++i) bits.push_back(static_cast<uint8_t>(i * 37 + 11));
    }
};

// Two pages with every kind of encrypted part: content with Latin and
// Japanese text, a hatch pattern, an image, Info strings, bookmark titles
// and the CID font's strings.
PdfDocument *drawDocument(const Security &s, const MeasuringDc &m) {
    // The caller owns the finished document and must pass it to destroyPdfDocument. Repeated calls
    // draw the same things in the same order, which the tests that compare two documents depend
    // on.
    PdfDocument *d = nullptr;
    createPdfDocument(&d);
    pdfSetPageGeometry(d, 400, 300, 0, 0, 400, 300);
    applySecurity(d, s);
    pdfSetProperty(d, 22, "Author \x93\xfa\x96\x7b"); // 日本
    // This is the title pdfinfo is expected to report later, not the name given to
    // pdfStartDocument below.
    pdfSetProperty(d, 24, "Quarterly report");
    pdfSetProperty(d, 25, "Subject line");
    pdfSetProperty(d, 26, "alpha beta");
    pdfSetProperty(d, 23, "Creator app");
    pdfStartDocument(d, "Document title");
    // Shared by all documents of the process and never changed, so each one embeds the same
    // pixels.
    static const SmallPicture picture;
    for (int page = 0; page < 2; ++page) {
        pdfNewPage(d);
        pdfBeginPageContent(d);
        // The previous page ended with fill kind 7 for its rectangle, so kind 1 is chosen again
        // before the text.
        pdfSetFillKind(d, 1);
        pdfSetFont(d, m.dc, "Helvetica", 200, 0, 0, 100, 0);
        const char *latin = page == 0 ? "Secret text" : "Page two";
        // Every letter is placed by a call of its own, 24 units apart. A text extractor may
        // therefore see gaps inside words, which letters() removes.
        for (int i = 0; latin[i]; ++i) {
            int16_t handed = 0;
            pdfShowCharA(d, 40 + 24 * i, 40, latin + i, 1, &handed);
        }
        pdfSetFont(d, m.dc, kGothic, 200, 0, 0, 100, 0);
        const char *japanese = "\x8a\xbf\x8e\x9a"; // 漢字
        // A character takes two bytes here, so i steps by two and the characters land at x = 40
        // and x = 88.
        for (int i = 0; i < 4; i += 2) {
            int16_t handed = 0;
            pdfShowCharA(d, 40 + 24 * i, 120, japanese + i, 2, &handed);
        }
        pdfSetFillKind(d, 7);
        pdfRectangle(d, 400, 300, 700, 500);
        pdfDrawNamedImage(d, "::IMG1", 500, 60, 160, 160, &picture.header, nullptr, 0, picture.bits.data(),
                          0xCC0020);
        // One title goes beyond Latin letters and one is plain ASCII, so the bookmarks cover both
        // kinds of text.
        const std::u16string title = page == 0 ? u"First \u30da\u30fc\u30b8" : u"Second";
        pdfSetPageTitle(d, title.c_str());
        pdfEndPageContent(d);
        pdfEndPage(d);
    }
    pdfFinishDocument(d);
    return d;
}

// Leaves the document alive, so that a test can still compare its key or object count with the
// file. A second document under the same name would replace the first file.
std::string writeDocument(PdfDocument *d, const std::string &name) {
    const std::string path = pdftest::tempPath(name + ".pdf");
    pdftest::writeBytes(path, pdftest::fileBytes(d));
    return path;
}

// Protects blanks and shell characters in paths and passwords. The text itself must not contain a
// single quote, which would end the quoting.
std::string quoted(const std::string &text) { return "'" + text + "'"; }

// qpdf --check with a password: exit 0 and no warning.
void expectChecks(const std::string &path, const std::string &password, const std::string &what) {
    // An empty password is passed as an empty option value, which suits files that open without
    // asking. Standard output and standard error are both inspected below, as the exit status
    // alone would not show where a message appeared.
    pdftest::CommandResult r = run("qpdf --check --password=" + quoted(password) + " " + quoted(path));
    EXPECT_EQ(r.status, 0) << what << ": " << r.out << r.err;
    EXPECT_EQ(r.out.find("WARNING"), std::string::npos) << what << ": " << r.out;
    EXPECT_EQ(r.err, "") << what;
}

std::string encryptionReport(const std::string &path, const std::string &password) {
    // --show-encryption-key adds the "Encryption key = " line, which lets a test compare the key
    // qpdf derives with the one the writer used.
    pdftest::CommandResult r =
        run("qpdf --show-encryption --show-encryption-key --password=" + quoted(password) + " " + quoted(path));
    EXPECT_EQ(r.status, 0) << r.err;
    return r.out;
}

std::string reportValue(const std::string &report, const std::string &key) {
    // Keys carry their separator, so the value starts right after them: "P = " on the line "P =
    // -4" gives "-4". The first occurrence in the report is taken.
    const size_t at = report.find(key);
    // A placeholder instead of an empty string makes a missing line stand out in the failure
    // message.
    if (at == std::string::npos) return "(missing)";
    const size_t end = report.find('\n', at);
    return report.substr(at + key.size(), end - at - key.size());
}

std::string hex(const uint8_t *bytes, size_t count) {
    return pdf::hexEncode(std::string_view(reinterpret_cast<const char *>(bytes), count));
}

std::string lower(std::string text) {
    // Hex digits may come in either case from the tools and the writer, so both sides are lowered
    // before comparing. The cast is needed because tolower is undefined for negative char values.
    for (char &c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The trailer's identifier, qpdf's reading of it checked against the bytes.
std::string fileId(const std::string &path, const std::string &password, const std::string &bytes) {
    pdftest::CommandResult r =
        run("qpdf --show-object=trailer --password=" + quoted(password) + " " + quoted(path));
    std::smatch m;
    std::regex id("/ID \\[ ?<([0-9a-fA-F]+)> ?<([0-9a-fA-F]+)> ?\\]");
    // The text returned here is no hex number, so the caller's length check fails and shows what
    // qpdf printed.
    if (!std::regex_search(r.out, m, id)) return "(none) " + r.out + r.err;
    // The identifier has two halves, and in a file that was never updated they are expected to be
    // equal.
    EXPECT_EQ(lower(m[1]), lower(m[2])) << r.out;
    const std::string written = lower(m[1]);
    // The regex above forgives differences in spacing; this search does not. It pins the exact
    // layout the writer produces, apart from letter case, since the whole file is lowered as well.
    EXPECT_NE(lower(bytes).find("/id [ <" + written + "> <" + written + "> ]\r\n"), std::string::npos);
    return lower(m[1]);
}

// The content stream objects of each page, in page order, as qpdf lists them.
std::vector<std::vector<std::string>> pageContents(const std::string &path, const std::string &password) {
    pdftest::CommandResult r = run("qpdf --show-pages --password=" + quoted(password) + " " + quoted(path));
    std::vector<std::vector<std::string>> pages;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        // A line starting with "page " opens a new list. Below it a line such as "    6 0 R" adds
        // "6", while the "content" heading is passed over.
        if (line.rfind("page ", 0) == 0) pages.emplace_back();
        else if (!pages.empty() && line.find(" 0 R") != std::string::npos &&
                 line.find("content") == std::string::npos)
            pages.back().push_back(
                line.substr(line.find_first_not_of(' '), line.find(" 0 R") - line.find_first_not_of(' ')));
    }
    return pages;
}

std::string shown(const std::string &path, int32_t object, const std::string &password, bool data) {
    // With data set, qpdf prints the decoded stream; otherwise it prints the object as text. Only
    // standard output is returned, without looking at the exit status.
    return run("qpdf --show-object=" + std::to_string(object) + (data ? " --filtered-stream-data" : "") +
               " --password=" + quoted(password) + " " + quoted(path))
        .out;
}

// Words as pdftotext reads them, the gaps between letters left out.
std::string letters(const std::string &path, const std::string &password) {
    // The password is given as the user password, and the final "-" sends the text to standard
    // output. "Secret text" comes back as "Secrettext", which is the spelling the tests search
    // for.
    std::string text = run("pdftotext -enc UTF-8 -upw " + quoted(password) + " " + quoted(path) + " -").out;
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '\n') out.push_back(c);
    return out;
}

// ---- passwords and revisions ----

struct PasswordCase {
    // Becomes part of the file name and of the failure messages, so it has to be unique among the
    // cases.
    const char *name;
    Security security;
    const char *openWith; // the password a reader asks for ("" opens without one)
};

TEST(PdfSecurity, EachPasswordAndRevisionOpensWithWhatItShould) {
    MeasuringDc m;
    // Both revisions are tried with two passwords, with a user password alone and with an owner
    // password alone. The last case uses 20 characters for each, the greatest length the exported
    // setting accepts.
    const PasswordCase cases[] = {
        {"r3-both", {"owner-pw", "user-pw", 3}, "user-pw"},
        {"r2-both", {"owner-pw", "user-pw", 2}, "user-pw"},
        {"r3-user-only", {"", "only-user", 3}, "only-user"},
        {"r2-user-only", {"", "only-user", 2}, "only-user"},
        {"r3-owner-only", {"only-owner", "", 3}, ""},
        {"r2-owner-only", {"only-owner", "", 2}, ""},
        {"r3-longest", {"abcdefghijklmnopqrst", "ABCDEFGHIJKLMNOPQRST", 3}, "ABCDEFGHIJKLMNOPQRST"},
    };
    for (const PasswordCase &c : cases) {
        PdfDocument *d = drawDocument(c.security, m);
        ASSERT_TRUE(d->encrypted()) << c.name;
        const std::string path = writeDocument(d, std::string("security-") + c.name);
        // Without an owner password the standard security handler uses the user password in its
        // place, so that one must then open the file with owner rights.
        const std::string owner = c.security.owner.empty() ? c.security.user : c.security.owner;
        expectChecks(path, c.openWith, std::string(c.name) + " user");
        expectChecks(path, owner, std::string(c.name) + " owner");
        // Files with an empty user password ask for none, so refusal is tested only where a reader
        // needs one.
        if (*c.openWith) {
            pdftest::CommandResult refused = run("qpdf --check --password=wrong " + quoted(path));
            EXPECT_NE(refused.status, 0) << c.name;
        }

        const std::string report = encryptionReport(path, owner);
        EXPECT_EQ(reportValue(report, "R = "), std::to_string(c.security.revision)) << c.name;
        // -4 is 0xFFFFFFFC: these cases leave all four permissions at 1, so only the two lowest
        // bits are clear.
        EXPECT_EQ(reportValue(report, "P = "), "-4") << c.name;
        // The file key qpdf finds from the owner password is the writer's.
        const pdf::PdfSecurity &s = d->security();
        // Revision 2 works with a 40-bit key, 5 bytes; revision 3 is written here with 128 bits,
        // 16 bytes.
        const size_t keyBytes = c.security.revision == 2 ? 5 : 16;
        EXPECT_EQ(static_cast<size_t>(s.keyLength), keyBytes);
        EXPECT_EQ(lower(reportValue(report, "Encryption key = ")), lower(hex(s.fileKey, keyBytes))) << c.name;
        // Opening alone would not prove owner rights, since the user password opens the file too.
        // qpdf states which of the two it recognised.
        EXPECT_NE(report.find("Supplied password is owner password"), std::string::npos) << c.name << report;

        // The Encrypt dictionary is the last object, so the object count is also its number.
        pdftest::CommandResult encrypt = run("qpdf --show-object=" + std::to_string(d->objectCount()) +
                                             " --password=" + quoted(owner) + " " + quoted(path));
        EXPECT_NE(encrypt.out.find("/Filter /Standard"), std::string::npos) << encrypt.out;
        // /V 1 implies the 40-bit key and is expected to carry no /Length; /V 2 has to state its
        // 128 bits.
        if (c.security.revision == 2) {
            EXPECT_NE(encrypt.out.find("/V 1"), std::string::npos) << encrypt.out;
            EXPECT_EQ(encrypt.out.find("/Length"), std::string::npos) << encrypt.out;
        } else {
            EXPECT_NE(encrypt.out.find("/V 2"), std::string::npos) << encrypt.out;
            EXPECT_NE(encrypt.out.find("/Length 128"), std::string::npos) << encrypt.out;
        }
        EXPECT_NE(letters(path, c.openWith).find("Secrettext"), std::string::npos) << c.name;
        pdftest::CommandResult gs = run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage -sPDFPassword=" +
                                        quoted(c.openWith) + " " + quoted(path));
        EXPECT_EQ(gs.status, 0) << c.name << gs.out << gs.err;
        EXPECT_EQ(gs.err, "") << c.name;
        destroyPdfDocument(d);
    }
}

// Decrypted, every stream and string is what the unencrypted document holds.
TEST(PdfSecurity, DecryptedDocumentEqualsThePlainOne) {
    MeasuringDc m;
    PdfDocument *plainDoc = drawDocument(Security{"", "", 3}, m);
    ASSERT_FALSE(plainDoc->encrypted());
    const std::string plain = writeDocument(plainDoc, "security-plain");
    // Taken before the document is destroyed, because the loops below still need the count.
    const int32_t plainObjects = plainDoc->objectCount();
    // Indexed by object number. Numbers start at 1, so element 0 goes unused.
    std::vector<bool> isStream(static_cast<size_t>(plainObjects) + 1, false);
    for (int32_t object = 1; object <= plainObjects; ++object)
        isStream[static_cast<size_t>(object)] = plainDoc->object(object).bytes.find("stream\r\n") !=
                                                std::string::npos;
    destroyPdfDocument(plainDoc);
    // Matches the date and time down to the second, 14 digits, so anything written after them is
    // still compared.
    const std::regex date("D:[0-9]{14}");
    for (int revision : {2, 3}) {
        PdfDocument *d = drawDocument(Security{"owner", "user", revision}, m);
        EXPECT_EQ(d->objectCount(), plainObjects + 1); // the Encrypt dictionary, last
        const std::string sealed = writeDocument(d, "security-sealed-" + std::to_string(revision));
        destroyPdfDocument(d);
        const std::string bytes = run("cat " + quoted(sealed)).out;
        // "Japan1" is a string in the CID font's dictionary, and strings must be encrypted just as
        // streams are.
        EXPECT_EQ(bytes.find("Japan1"), std::string::npos) << "CID strings in the clear";
        EXPECT_EQ(bytes.find("D:20"), std::string::npos) << "dates in the clear";
        // Read through the user password, object by object.
        for (int32_t object = 1; object <= plainObjects; ++object) {
            // Streams are compared by their decoded data, other objects by the text qpdf prints.
            // The same number names the same object in both files because the extra Encrypt
            // dictionary comes last.
            const bool stream = isStream[static_cast<size_t>(object)];
            std::string a = shown(plain, object, "", stream), b = shown(sealed, object, "user", stream);
            if (object == kInfoObjectNumber) { // the dates are the moment each was finished
                a = std::regex_replace(a, date, "D:");
                b = std::regex_replace(b, date, "D:");
            }
            EXPECT_EQ(a, b) << "object " << object << " revision " << revision;
        }
        // Written out decrypted: the same text streams, page by page.
        const std::string opened = pdftest::tempPath("security-opened-" + std::to_string(revision) + ".pdf");
        ASSERT_EQ(run("qpdf --decrypt --password=user " + quoted(sealed) + " " + quoted(opened)).status, 0);
        expectChecks(opened, "", "decrypted");
        // qpdf may renumber objects when it rewrites a file, so streams are matched by page and
        // position instead of by number.
        const auto plainPages = pageContents(plain, ""), openedPages = pageContents(opened, "");
        ASSERT_EQ(plainPages.size(), 2u);
        ASSERT_EQ(openedPages.size(), plainPages.size());
        for (size_t page = 0; page < plainPages.size(); ++page) {
            ASSERT_EQ(openedPages[page].size(), plainPages[page].size());
            for (size_t i = 0; i < plainPages[page].size(); ++i)
                EXPECT_EQ(shown(opened, std::stoi(openedPages[page][i]), "", true),
                          shown(plain, std::stoi(plainPages[page][i]), "", true))
                    << "page " << page;
        }
        EXPECT_EQ(letters(sealed, "user"), letters(plain, ""));
        EXPECT_NE(letters(sealed, "user").find("Secrettext"), std::string::npos) << letters(sealed, "user");
        const std::string info = run("pdfinfo -upw user " + quoted(sealed)).out;
        // The author was set as Shift_JIS bytes and has to come back as the same two characters in
        // UTF-8.
        EXPECT_NE(info.find("Author:          Author \u65e5\u672c"), std::string::npos) << info;
        EXPECT_NE(info.find("Title:           Quarterly report"), std::string::npos) << info;
        // Pages look the same, in poppler and in Ghostscript.
        pdftest::Raster a = pdftest::render(plain);
        // The call above also left its picture beside the plain file as ".render.ppm", which the
        // comparison below reads.
        EXPECT_GT(a.width, 0);
        const std::string stem = sealed + ".upw";
        // render takes no password, so its pdftoppm options are repeated here with -upw.
        // Resolution and antialiasing must stay the same as in render, or the byte comparison
        // fails for reasons unrelated to encryption.
        ASSERT_EQ(run("pdftoppm -upw user -r 144 -aa no -aaVector no -f 1 -l 1 -singlefile " + quoted(sealed) +
                      " " + quoted(stem))
                      .status,
                  0);
        EXPECT_EQ(run("cmp " + quoted(stem + ".ppm") + " " + quoted(plain + ".render.ppm")).status, 0)
            << "revision " << revision;
        const std::string gsPlain = plain + ".gs.ppm", gsSealed = sealed + ".gs.ppm";
        // At 72 dpi one pixel is one point. The two Ghostscript runs differ only in password and
        // file names, so any differing byte comes from the document.
        ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sOutputFile=" + quoted(gsPlain) +
                      " " + quoted(plain))
                      .status,
                  0);
        ASSERT_EQ(run("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=ppmraw -r72 -sPDFPassword=user -sOutputFile=" +
                      quoted(gsSealed) + " " + quoted(sealed))
                      .status,
                  0);
        EXPECT_EQ(run("cmp " + quoted(gsPlain) + " " + quoted(gsSealed)).status, 0) << "revision " << revision;
    }
}

// ---- permissions ----

struct PermissionCase {
    int revision, print, modify, copy, annotations;
    // The expected /P entry, a 32-bit word printed as a signed number.
    int32_t p;
    // qpdf's lines: print low, print high, assembly, forms, annotations,
    // other, extract any purpose, accessibility.
    const char *allowed; // 'y' allowed, 'n' not
};

TEST(PdfSecurity, PermissionBitsAreWhatTheCallerAsked) {
    // In the same order as the letters of `allowed`. Each label ends in its colon and blank, so
    // reportValue returns just "allowed" or "not allowed".
    static const char *const kLines[] = {"print low resolution: ",     "print high resolution: ",
                                         "modify document assembly: ", "modify forms: ",
                                         "modify annotations: ",       "modify other: ",
                                         "extract for any purpose: ",  "extract for accessibility: "};
    // With revision 3 the base is -3392, 0xFFFFF2C0. Print adds 4 and 0x800, modify 8 and 0x400,
    // copy 16, annotations 32 and 0x100. Accessibility stays allowed because bit 0x200 is part of
    // the base. Revision 2 starts from -64 and adds only the low bits: print and copy give -64 + 4
    // + 16 = -44.
    const PermissionCase cases[] = {
        {3, 1, 1, 1, 1, -4, "yyyyyyyy"},
        {3, 0, 0, 0, 0, -3392, "nnnnnnny"},
        {3, 1, 0, 0, 0, -3388 + 0x800, "yynnnnny"},
        {3, 0, 1, 0, 0, -3384 + 0x400, "nnynnyny"},
        {3, 0, 0, 1, 0, -3376, "nnnnnnyy"},
        {3, 0, 0, 0, 1, -3360 + 0x100, "nnnyynny"},
        {2, 1, 1, 1, 1, -4, "yyyyyyyy"},
        {2, 0, 0, 0, 0, -64, "nnnnnnnn"},
        {2, 1, 0, 1, 0, -44, "yynnnnyy"},
    };
    MeasuringDc m;
    int index = 0;
    for (const PermissionCase &c : cases) {
        // The owner password alone switches encryption on. The empty user password lets qpdf open
        // the file without being given one.
        Security s{"owner", "", c.revision, c.print, c.modify, c.copy, c.annotations};
        PdfDocument *d = drawDocument(s, m);
        const std::string path = writeDocument(d, "security-permissions-" + std::to_string(index++));
        // The checks below work on the file, so the document is no longer needed.
        destroyPdfDocument(d);
        expectChecks(path, "", "permissions");
        // Opened with the user password: the restrictions apply.
        pdftest::CommandResult r = run("qpdf --show-encryption " + quoted(path));
        EXPECT_EQ(reportValue(r.out, "P = "), std::to_string(c.p)) << r.out;
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(reportValue(r.out, kLines[i]), c.allowed[i] == 'y' ? "allowed" : "not allowed")
                << "R" << c.revision << " " << c.print << c.modify << c.copy << c.annotations << " "
                << kLines[i];
    }
}

TEST(PdfSecurity, PermissionWordSetsOnlyTheAllowedBits) {
    pdf::PermissionSwitches none{false, false, false, false};
    EXPECT_EQ(pdf::permissionWord(2, none), -64);
    // A default PermissionSwitches allows everything, which is why both revisions give -4 here.
    EXPECT_EQ(pdf::permissionWord(2, pdf::PermissionSwitches{}), -4);
    EXPECT_EQ(pdf::permissionWord(3, pdf::PermissionSwitches{}), -4);
    // Compared as unsigned to show the bits: 0xFFFFF2C0 is the -3392 of the revision 3 case with
    // everything refused.
    EXPECT_EQ(static_cast<uint32_t>(pdf::permissionWord(3, none)), 0xFFFFF2C0u);
}

// ---- the file identifier ----

TEST(PdfSecurity, DocumentsMadeInOneSecondHaveTheirOwnIdentifiersAndKeys) {
    // Three documents with equal passwords and equal drawing are made one after another. An
    // identifier built from that content and a clock in whole seconds could repeat, and since the
    // file key depends on the identifier, the key would repeat with it.
    MeasuringDc m;
    std::vector<std::string> ids, keys, contents;
    for (int i = 0; i < 3; ++i) {
        PdfDocument *d = drawDocument(Security{"same", "same", 3}, m);
        const std::string path = writeDocument(d, "security-id-" + std::to_string(i));
        // fileBytes writes the document a second time. fileId looks in those bytes for the
        // identifier qpdf read from the file, so it must not change between two writes of one
        // document.
        ids.push_back(fileId(path, "same", pdftest::fileBytes(d)));
        keys.push_back(hex(d->security().fileKey, 16));
        // Object 8 must be a stream here: without the keyword, find gives npos and substr throws.
        // Cutting at the keyword compares the encrypted data and leaves the dictionary out.
        const std::string object = std::string(d->object(8).bytes);
        contents.push_back(object.substr(object.find("stream\r\n")));
        destroyPdfDocument(d);
    }
    for (int i = 0; i < 3; ++i) {
        // 16 bytes give 32 hex digits; the "(none)" text fileId returns on failure is caught here
        // as well.
        EXPECT_EQ(ids[i].size(), 32u);
        // Starting j after i compares each pair once: 0 with 1, 0 with 2 and 1 with 2.
        for (int j = i + 1; j < 3; ++j) {
            EXPECT_NE(ids[i], ids[j]);
            EXPECT_NE(keys[i], keys[j]);
            EXPECT_NE(contents[i], contents[j]); // no key stream is shared
        }
    }
}

TEST(PdfSecurity, TheProcessRandomGeneratorKeepsItsSeed) {
    MeasuringDc m;
    // The first value after the seed is noted, the seed is set again and an encrypted document is
    // made. If making it drew from rand or reseeded it, the next value would no longer match, and
    // a host program relying on its own seed would be disturbed.
    std::srand(4242);
    const int first = std::rand();
    std::srand(4242);
    PdfDocument *d = drawDocument(Security{"a", "b", 3}, m);
    EXPECT_EQ(std::rand(), first);
    destroyPdfDocument(d);
}

TEST(PdfSecurity, UnencryptedDocumentHasNoEncryptOrIdentifier) {
    MeasuringDc m;
    // Two empty passwords mean no encryption, whatever the revision says.
    PdfDocument *d = drawDocument(Security{"", "", 3}, m);
    const std::string bytes = pdftest::fileBytes(d);
    destroyPdfDocument(d);
    EXPECT_EQ(bytes.find("/Encrypt"), std::string::npos);
    EXPECT_EQ(bytes.find("/ID"), std::string::npos);
}

// ---- secrets in memory ----

bool holds(const unsigned char *memory, size_t size, const void *secret, size_t length) {
    const auto *s = static_cast<const unsigned char *>(secret);
    // Written as a sum so that a secret longer than the memory ends the loop at once; size -
    // length would wrap around in unsigned arithmetic.
    for (size_t at = 0; at + length <= size; ++at)
        if (std::memcmp(memory + at, s, length) == 0) return true;
    return false;
}

TEST(PdfSecurity, DestroyedDocumentLeavesNoPasswordOrKeyBehind) {
    MeasuringDc m;
    // The document is built inside a local buffer, so its bytes can still be inspected after the
    // destructor has run. The search covers the object itself, not memory it allocated elsewhere.
    alignas(PdfDocument) unsigned char storage[sizeof(PdfDocument)];
    auto *d = new (storage) PdfDocument;
    d->setProperty(20, "first owner secret");
    // At 12 characters this is shorter than the 18 it replaces, so a plain overwrite would leave
    // the tail of the old password in place.
    d->setProperty(20, "Owner-Secret"); // the longer one it replaces is gone too
    d->setProperty(21, "User-Secret");
    d->startDocument(nullptr);
    d->newPage();
    d->beginPageContent();
    d->endPageContent();
    d->endPage();
    d->finishDocument();
    const pdf::PdfSecurity &s = d->security();
    // Copied out beforehand, because s refers into the storage whose contents the destructor is
    // expected to wipe.
    uint8_t key[16], paddedUser[32], o[32];
    std::memcpy(key, s.fileKey, sizeof key);
    std::memcpy(paddedUser, s.paddedUser, sizeof paddedUser);
    std::memcpy(o, s.o, sizeof o);
    EXPECT_FALSE(holds(storage, sizeof storage, "first owner secret", 18));
    // Shows that the secrets really are in the object while it lives. Without this, the checks
    // after destruction could pass simply because they were stored elsewhere.
    ASSERT_TRUE(holds(storage, sizeof storage, "Owner-Secret", 12));
    ASSERT_TRUE(holds(storage, sizeof storage, key, sizeof key));
    // Called directly because the object was created by placement new; delete would try to free
    // the local buffer.
    d->~PdfDocument();
    EXPECT_FALSE(holds(storage, sizeof storage, "Owner-Secret", 12));
    EXPECT_FALSE(holds(storage, sizeof storage, "User-Secret", 11));
    EXPECT_FALSE(holds(storage, sizeof storage, key, sizeof key));
    EXPECT_FALSE(holds(storage, sizeof storage, paddedUser, sizeof paddedUser));
    EXPECT_FALSE(holds(storage, sizeof storage, o, sizeof o));
}

// ---- through the exported settings ----

class PdfSecuritySettings : public JobDevicesTest {
protected:
    // The base fixture provides path() and screenDc, which the tests below use.
    PdfSecuritySettings() : JobDevicesTest("kbpdfsec") {}
};

// A null or 0 field means the setting is not made at all, so these cases also cover the defaults
// of the exported interface.
struct SettingCase {
    const char *name;
    int stringMode;           // long setting 46
    const char *owner, *user; // null: not set
    int revision;             // 0: not set
    const char *password;     // what opens the file with owner rights
};

TEST_F(PdfSecuritySettings, EveryPasswordSettingEncryptsTheDocument) {
    // The cases cover either password alone, both together, revision 2, string mode 2 and
    // passwords of exactly 20 bytes. In the cases without an owner password, the user password is
    // the one expected to give owner rights.
    const SettingCase cases[] = {
        {"owner", 0, "owner-only", nullptr, 0, "owner-only"},
        {"user", 0, nullptr, "user-only", 0, "user-only"},
        {"both", 0, "o-pass", "u-pass", 0, "o-pass"},
        {"both-r2", 0, "o-pass", "u-pass", 2, "o-pass"},
        {"owner-r2", 0, "o2", nullptr, 2, "o2"},
        {"user-utf8", 2, nullptr, "utf8-user", 3, "utf8-user"},
        {"owner-utf8", 2, "utf8-owner", nullptr, 0, "utf8-owner"},
        {"twenty-bytes", 0, "12345678901234567890", "abcdefghijabcdefghij", 0, "12345678901234567890"},
    };
    for (const SettingCase &c : cases) {
        const std::string out = path(std::string(c.name) + ".pdf");
        const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, out.c_str());
        ASSERT_GT(h, 0);
        EXPECT_EQ(kbSetLong(h, KB_LONG_STRING_MODE, c.stringMode), 0);
        // When the setting is left out the expression is 0, the success code, so one expectation
        // serves both situations.
        EXPECT_EQ(c.owner ? kbSetString(h, KB_STRING_PDF_OWNER_PASSWORD, c.owner) : 0, 0) << c.name;
        EXPECT_EQ(c.user ? kbSetString(h, KB_STRING_PDF_USER_PASSWORD, c.user) : 0, 0) << c.name;
        EXPECT_EQ(c.revision ? kbSetLong(h, KB_LONG_PDF_SECURITY_REVISION, c.revision) : 0, 0);
        // Refusing print changes one visible permission, which shows below that the exported
        // setting reaches the file.
        ASSERT_EQ(kbSetLong(h, KB_LONG_PDF_ALLOW_PRINT, 0), 0);
        ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
        // Fixed once the document has started.
        EXPECT_EQ(kbSetString(h, KB_STRING_PDF_USER_PASSWORD, "late"), KB_ERR_DOCUMENT_STARTED);
        ASSERT_EQ(kbSetFont(h, "Arial", 120, 0, 0, KB_FONT_NATURAL_WIDTH, 0), 0);
        ASSERT_EQ(kbDrawText(h, 1000, 1000, 15000, 3000, 0, 0, KB_ALIGN_START, KB_DIRECTION_HORIZONTAL,
                             KB_LINES_FROM_NEAR_EDGE, KB_KINSOKU_OFF, KB_WORD_WRAP_OFF, "Sealed words"),
                  0);
        ASSERT_EQ(kbEndPage(h), 0);
        ASSERT_EQ(kbEndDoc(h), 0);
        // The file is read only after the job has been closed.
        ASSERT_EQ(kbClose(h), 0);
        const std::string report = encryptionReport(out, c.password);
        // Revision 3 is expected when none was set, so only an explicit 2 gives 2.
        EXPECT_EQ(reportValue(report, "R = "), std::to_string(c.revision == 2 ? 2 : 3)) << c.name << report;
        EXPECT_EQ(reportValue(report, "print low resolution: "), "not allowed") << c.name;
        expectChecks(out, c.password, c.name);
        // Here the file is opened as an ordinary reader would: with the user password, or with
        // none if only an owner password was set.
        EXPECT_NE(letters(out, c.user ? c.user : "").find("Sealedwords"), std::string::npos) << c.name;
    }
}

TEST_F(PdfSecuritySettings, OverlongPasswordIsRefusedAndNothingIsEncrypted) {
    const std::string out = path("overlong.pdf");
    const int32_t h = kbCreate(KB_KIND_PDF, 0, 0, reinterpret_cast<KBHDC>(screenDc), 0, 0, out.c_str());
    ASSERT_GT(h, 0);
    // 21 characters, one more than the longest password accepted in the test above. The handle
    // must stay usable after the refusal, so the job is carried through to the end.
    EXPECT_EQ(kbSetString(h, KB_STRING_PDF_USER_PASSWORD, "123456789012345678901"), KB_ERR_BAD_ARGUMENT);
    ASSERT_EQ(kbStartDoc(h, "doc", nullptr), 0);
    ASSERT_EQ(kbEndPage(h), 0);
    ASSERT_EQ(kbEndDoc(h), 0);
    ASSERT_EQ(kbClose(h), 0);
    pdftest::CommandResult r = run("qpdf --show-encryption " + quoted(out));
    // The password must be dropped altogether: a shortened one would have encrypted the file with
    // a password the caller never chose.
    EXPECT_NE(r.out.find("File is not encrypted"), std::string::npos) << r.out;
}

} // namespace
