// FIFOs and devices given where the drawing layer reads or writes a file
// (image files, external characters, makeBitmap, SaveBitmapAsPngFile):
// each call refuses them with its code at once instead of waiting for the
// other end of a pipe or reading a device that never ends.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>

#include "draw/external_glyphs.h"
#include "free_drawing_fixture.h"
#include "image_samples.h"
#include "support/child_call.h"
#include "support/other_user.h"
#include "support/shell_command.h"

namespace {

using namespace freedraw;
namespace fs = std::filesystem;

constexpr std::chrono::milliseconds LIMIT{1000};

struct SpecialCase {
    std::string what;
    std::function<int32_t()> call;
    int32_t expected;
};

class SpecialFiles : public FreeDrawingTest {
protected:
    SpecialFiles() : FreeDrawingTest("kbspecial") {}
    void SetUp() override {
        FreeDrawingTest::SetUp();
        imagesample::write(path("red.png"), imagesample::png(20, 10, 255, 0, 0));
    }
    // A FIFO nobody has open.
    std::string fifo(const std::string &name) {
        const std::string p = path(name);
        EXPECT_EQ(mkfifo(p.c_str(), 0600), 0) << p;
        return p;
    }
    // A name in the scratch folder for a device.
    std::string deviceLink(const std::string &name, const char *device) {
        const std::string p = path(name);
        EXPECT_EQ(symlink(device, p.c_str()), 0) << p;
        return p;
    }
    void expectAnswers(const std::vector<SpecialCase> &cases) {
        for (const SpecialCase &c : cases) {
            const childcall::Answer a = childcall::within(LIMIT, c.call);
            EXPECT_TRUE(a.answered) << c.what << ": no answer within a second";
            if (a.answered) {
                EXPECT_EQ(a.result, c.expected) << c.what;
            }
        }
    }
};

TEST_F(SpecialFiles, ImageFilesThatAreNoRegularFilesAreNotOpened) {
    const int32_t h = open(KB_KIND_PNG);
    const auto dc = static_cast<KBHDC>(static_cast<uint32_t>(kbGetLong(h, KB_QUERY_OUTPUT_DC)));
    std::vector<SpecialCase> cases;
    auto draw = [&](const std::string &what, const std::string &file, int32_t expected) {
        cases.push_back({"drawDib " + what,
                         [h, dc, file] { return drawDib(h, 0, dc, 100, 0, file.c_str(), 0, 0, 0, 40, 20, 0, 1); },
                         expected});
        cases.push_back({"kbDrawImage " + what,
                         [h, file] {
                             return kbDrawImage(h, 1000, 1000, 3000, 2000, 0, KB_IMAGE_OPAQUE, file.c_str());
                         },
                         expected == 0 ? 0 : KB_ERR_IMAGE_FILE});
    };
    for (const char *ext : {".png", ".jpg", ".tif", ".bmp", ".emf", ""}) {
        draw(std::string("a FIFO named *") + ext, fifo(std::string("pipe") + ext), KB_DIB_BAD_SOURCE);
        draw(std::string("a device named *") + ext, deviceLink(std::string("zero") + ext, "/dev/zero"),
             KB_DIB_BAD_SOURCE);
    }
    draw("a link to a PNG file", deviceLink("link.png", path("red.png").c_str()), 0);
    expectAnswers(cases);
}

TEST_F(SpecialFiles, ExternalCharactersFromAFifoOrADeviceListNone) {
    const int32_t h = open(KB_KIND_PNG);
    for (const std::string &file : {fifo("glyphs.bin"), std::string("/dev/zero")}) {
        ASSERT_EQ(kbSetString(h, KB_STRING_EXTERNAL_CHAR_FILE, file.c_str()), 0);
        expectAnswers({{"external characters from " + file,
                        [h] {
                            int32_t size = 0;
                            return hasExternalGlyph(h, 0xF040, &size);
                        },
                        0}});
    }
}

TEST_F(SpecialFiles, MakeBitmapAndSaveBitmapAsPngFileTakeOnlyRegularFiles) {
    const std::string in = path("in.bin"), out = path("tex.inc");
    std::ofstream(in) << std::string(2000, 'a');
    const std::string readPipe = fifo("in.pipe"), writePipe = fifo("out.pipe");
    const std::string heldPipe = fifo("held.pipe");
    // The other end of this one is held open: opening it would not wait, and
    // still nothing is read from it or written into it.
    const int held = ::open(heldPipe.c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::write(held, "abc", 3), 3);
    auto make = [](const std::string &from, const std::string &to) {
        return [from, to] { return makeBitmap(1, from.c_str(), to.c_str()); };
    };
    auto save = [](const std::string &to) { return [to] { return SaveBitmapAsPngFile(to.c_str()); }; };
    expectAnswers({
        {"makeBitmap from a FIFO", make(readPipe, out), -1},
        {"makeBitmap from a FIFO someone writes", make(heldPipe, out), -1},
        {"makeBitmap from a device", make("/dev/zero", out), -1},
        {"makeBitmap into a FIFO", make(in, writePipe), -1},
        {"makeBitmap into a FIFO someone reads", make(in, heldPipe), -1},
        {"makeBitmap into a device", make(in, "/dev/null"), -1},
        {"SaveBitmapAsPngFile into a FIFO", save(writePipe), 0},
        {"SaveBitmapAsPngFile into a FIFO someone reads", save(heldPipe), 0},
        {"SaveBitmapAsPngFile into a device", save("/dev/null"), 0},
        {"SaveBitmapAsPngFile into a link to a device", save(deviceLink("zero.png", "/dev/zero")), 0},
    });
    char back[8] = {};
    EXPECT_EQ(::read(held, back, sizeof back), 3) << "the bytes in the pipe are as they were";
    EXPECT_EQ(std::string(back), "abc");
    ::close(held);
    EXPECT_FALSE(fs::exists(out));
    // Regular files are read also through a link. A link at the PNG's name
    // is replaced by the file, never written through, as at every output's
    // name; one to nothing is refused there.
    EXPECT_EQ(makeBitmap(1, deviceLink("in-link.png", in.c_str()).c_str(), out.c_str()), 1);
    std::ofstream(path("kept.png")) << "kept";
    const std::string link = deviceLink("out-link.png", path("kept.png").c_str());
    EXPECT_EQ(SaveBitmapAsPngFile(link.c_str()), 1);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(link)));
    EXPECT_EQ(fs::file_size(path("kept.png")), 4u) << "what the link led to is as it was";
    EXPECT_EQ(SaveBitmapAsPngFile(deviceLink("dangling.png", path("missing.png").c_str()).c_str()), 0);
    EXPECT_FALSE(fs::exists(path("missing.png")));
}

// makeBitmap appends to a regular file of the caller's own alone, and
// SaveBitmapAsPngFile writes as every output is written: in a sticky folder
// another user's links and files at their names are refused and left as
// they were; in a folder anybody may write, his file is replaced by one of
// the caller's, which takes nothing of his.
TEST_F(SpecialFiles, MakeBitmapAndSaveBitmapAsPngFileLeaveOtherUsersNamesAlone) {
    uid_t uid = 0;
    gid_t gid = 0;
    if (!kbtest::nobody(uid, gid)) GTEST_SKIP() << "this run cannot become a user other than root";
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    const std::string sticky = path("sticky"), shared = path("shared");
    ASSERT_EQ(mkdir(sticky.c_str(), 0777), 0);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chmod(shared.c_str(), 0777), 0);
    const std::string in = path("in.bin"), important = path("important.txt");
    std::ofstream(in) << std::string(2000, 'a');
    const std::string words = "the caller's own words\n", his = "his own file";
    std::ofstream(important) << words;
    const auto text = [](const std::string &file) {
        std::ifstream f(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    };
    ASSERT_EQ(kbtest::asUser(uid, gid,
                             [&] {
                                 for (const char *name : {"/pat.png", "/tex.inc"})
                                     if (symlink(important.c_str(), (sticky + name).c_str()) != 0) return 1;
                                 for (const std::string &folder : {sticky, shared}) {
                                     for (const char *name : {"/his.png", "/his.inc"}) {
                                         std::ofstream(folder + name) << his;
                                         if (chmod((folder + name).c_str(), 0666) != 0) return 2;
                                     }
                                 }
                                 return 0;
                             }),
              0);
    EXPECT_EQ(SaveBitmapAsPngFile((sticky + "/pat.png").c_str()), 0);
    EXPECT_EQ(makeBitmap(1, in.c_str(), (sticky + "/tex.inc").c_str()), -1);
    EXPECT_EQ(SaveBitmapAsPngFile((sticky + "/his.png").c_str()), 0);
    EXPECT_EQ(makeBitmap(1, in.c_str(), (sticky + "/his.inc").c_str()), -1);
    EXPECT_EQ(text(important), words) << "the links' target is untouched";
    for (const char *name : {"/pat.png", "/tex.inc"}) {
        struct stat st {};
        ASSERT_EQ(lstat((sticky + name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode) && st.st_uid == uid) << name << " stays his link";
    }
    for (const std::string &name : {sticky + "/his.png", sticky + "/his.inc", shared + "/his.inc"})
        EXPECT_EQ(text(name), his) << name;

    const mode_t mask = umask(077);
    const std::string png = shared + "/his.png";
    EXPECT_EQ(SaveBitmapAsPngFile(png.c_str()), 1);
    EXPECT_EQ(makeBitmap(1, in.c_str(), (shared + "/his.inc").c_str()), -1);
    struct stat st {};
    ASSERT_EQ(lstat(png.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(kbtest::runShell("/usr/bin/python3 -c \"import sys; from PIL import Image; "
                               "print(Image.open(sys.argv[1]).size)\" '" +
                               png + "'"),
              "(400, 320)\n");
    EXPECT_EQ(text(shared + "/his.inc"), his);
    // The caller's own link is no way in either; the caller's own file is
    // appended to.
    const std::string ownLink = shared + "/own-link.inc", own = shared + "/own.inc";
    ASSERT_EQ(symlink(important.c_str(), ownLink.c_str()), 0);
    EXPECT_EQ(makeBitmap(1, in.c_str(), ownLink.c_str()), -1);
    EXPECT_EQ(text(important), words);
    EXPECT_EQ(makeBitmap(1, in.c_str(), own.c_str()), 1);
    const std::string once = text(own);
    EXPECT_EQ(makeBitmap(2, in.c_str(), own.c_str()), 1);
    EXPECT_EQ(text(own).rfind(once, 0), 0u);
    EXPECT_GT(text(own).size(), once.size());
    umask(mask);
}

} // namespace
