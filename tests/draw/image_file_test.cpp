/*
 * Checks how a picture's kind is told, from the ending of its name or, failing that, from its
 * first bytes, and how a file's size is read by name. The first two tests run through tables; the
 * last two write real files into a temporary folder and remove it at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/output_file.h"
#include "draw/image_file.h"
#include "image_fixtures.h"

namespace {

// The ending is compared without regard to case and needs no dot, so "xjpg" counts as JPEG. Names
// too short for an ending, even the empty one, give Unknown.
TEST(ImageKind, ByNameEnding) {
    struct {
        const char *name;
        ImageKind kind;
    } cases[] = {
        {"a.jpg", ImageKind::Jpeg},      {"A.JPEG", ImageKind::Jpeg},    {"xjpg", ImageKind::Jpeg},
        {"photo.JpEg", ImageKind::Jpeg}, {"p.png", ImageKind::Png},      {"scan.tif", ImageKind::Tiff},
        {"scan.TIFF", ImageKind::Tiff},  {"m.emf", ImageKind::Metafile}, {"b.bmp", ImageKind::Bmp},
        {"b.DIB", ImageKind::Bmp},       {"noext", ImageKind::Unknown},  {"pn", ImageKind::Unknown},
        {"", ImageKind::Unknown},        {"x.gif", ImageKind::Unknown},
    };
    for (const auto &c : cases) EXPECT_EQ(imageKindFromName(c.name), c.kind) << c.name;
}

TEST(ImageKind, ByFirstBytes) {
    struct {
        // A literal without a length ends at its first zero byte, so "II*\0" arrives as three
        // bytes; the two JPEG entries pass 11 to keep their inner zeros. The Exif literal is split
        // because its E would otherwise be read as part of the hex escape before it.
        std::string bytes;
        ImageKind kind;
    } cases[] = {
        {"BM\x10\0\0\0", ImageKind::Bmp},
        {"II*\0", ImageKind::Tiff},
        {"MM\0*", ImageKind::Metafile}, // big-endian TIFF is known by name only
        {"\x89PNG\r\n\x1a\n", ImageKind::Png},
        {std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0", 11), ImageKind::Jpeg},
        {std::string("\xFF\xD8\xFF\xE1\0\x10"
                     "Exif\0",
                     11),
         ImageKind::Metafile},
        {"B", ImageKind::Metafile},
        {"", ImageKind::Metafile},
    };
    for (const auto &c : cases)
        EXPECT_EQ(imageKindFromBytes(reinterpret_cast<const uint8_t *>(c.bytes.data()), c.bytes.size()),
                  c.kind);
}

TEST(ImageKind, OfFiles) {
    std::string dir = imgtest::tempDir();
    ImageKind k = ImageKind::Unknown;
    EXPECT_EQ(imageFileKind(nullptr, &k), -2);
    EXPECT_EQ(imageFileKind(std::string(257, 'a').c_str(), &k), -2);
    EXPECT_EQ(imageFileKind((dir + "/missing").c_str(), &k), -2);
    // Known by name without being opened.
    EXPECT_EQ(imageFileKind((dir + "/missing.png").c_str(), &k), 0);
    EXPECT_EQ(k, ImageKind::Png);

    // Without a known ending the file is opened, and four bytes are too few even though they begin
    // with BM.
    imgtest::writeFile(dir + "/short", {'B', 'M', 0, 0});
    EXPECT_EQ(imageFileKind((dir + "/short").c_str(), &k), -3);
    std::string jfif("\xFF\xD8\xFF\xE0\0\x10JFIF\0\x01", 12);
    imgtest::writeFile(dir + "/photo", std::vector<uint8_t>(jfif.begin(), jfif.end()));
    EXPECT_EQ(imageFileKind((dir + "/photo").c_str(), &k), 0);
    EXPECT_EQ(k, ImageKind::Jpeg);
    imgtest::run("rm -rf " + dir);
}

TEST(FileSizeByName, SizeOrMinusOne) {
    std::string dir = imgtest::tempDir();
    imgtest::writeFile(dir + "/f", std::vector<uint8_t>(1234, 7));
    // An empty file gives 0, so it stays distinct from a missing one.
    imgtest::writeFile(dir + "/empty", {});
    EXPECT_EQ(fileSizeByName((dir + "/f").c_str()), 1234);
    EXPECT_EQ(fileSizeByName((dir + "/empty").c_str()), 0);
    EXPECT_EQ(fileSizeByName((dir + "/none").c_str()), -1);
    imgtest::run("rm -rf " + dir);
}

} // namespace
