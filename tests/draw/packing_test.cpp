// Packed bytes: deflate plus the additive scrambler, as the built-in
// textures and packed recordings store them, checked against zlib and
// Python's zlib reading the unscrambled stream.
#include "core/byte_packing.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "core/packing_format.h"
#include "draw/builtin_textures.h"
#include "kbrapi101.h"

namespace {

namespace fs = std::filesystem;

// The fixed seed makes every run see the same bytes. The alphabet decides how well they compress:
// 256 gives noise that deflate cannot shrink, while 4 leaves only two bits of information in each
// byte. It must not be 0, since it is the divisor.
std::vector<uint8_t> randomBytes(size_t n, uint32_t seed, int alphabet = 256) {
    std::mt19937 r(seed);
    std::vector<uint8_t> v(n);
    for (auto &b : v) b = static_cast<uint8_t>(r() % static_cast<uint32_t>(alphabet));
    return v;
}

// Repeats a 56-character line, so even the 100-byte case holds one full copy and 44 bytes of a
// second for deflate to match.
std::vector<uint8_t> textBytes(size_t n) {
    const std::string s = "q 1 0 0 1 72 720 cm BT /F1 12 Tf (Invoice 0001) Tj ET Q\n";
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<uint8_t>(s[i % s.size()]);
    return v;
}

// The stored bytes of a built-in texture unpacked: a real BMP file.
std::vector<uint8_t> textureFile(int code) {
    const uint8_t *bytes = nullptr;
    int32_t packed = 0;
    const int32_t length = getTexture(code, &bytes, &packed);
    std::vector<uint8_t> out(static_cast<size_t>(length));
    // The default key is named outright, so a key set in the registry cannot change the result.
    // This is EXPECT, not ASSERT, because gtest's ASSERT macros return without a value and so need
    // a void function.
    EXPECT_EQ(unpackBytesWithKey(packed, bytes, length, out.data(), DEFAULT_PACK_KEY), length);
    return out;
}

// The output buffer is no larger than the input, which is enough because packBytes is expected to
// answer -2 for data that does not shrink. Every result of zero or below becomes an empty vector,
// so callers check for that before using the bytes.
std::vector<uint8_t> pack(const std::vector<uint8_t> &in) {
    std::vector<uint8_t> out(in.size());
    const int32_t n = packBytes(static_cast<int32_t>(in.size()), in.data(), out.data());
    out.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return out;
}

class PackingFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/kbpackXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // With an error_code, remove_all reports a failure there instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string &n) const { return (dir / n).string(); }
    fs::path dir;
};

// std::system returns a wait status, not an exit code: a program that ends with 3 gives 3 here,
// and one killed by a signal gives -1.
int run(const std::string &command) {
    const int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A file that cannot be opened reads as an empty vector, so a missing output shows up as a failed
// comparison in the caller.
std::vector<uint8_t> readFile(const std::string &p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

void writeFile(const std::string &p, const std::vector<uint8_t> &b) {
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
}

TEST(Packing, RoundTripsRandomTextAndPictures) {
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> cases = {
        {"text 1", textBytes(100)},
        {"text 1 MB", textBytes(1 << 20)},
        {"few symbols", randomBytes(50000, 3, 4)},
        {"two-colour texture", textureFile(201)},
        {"256-colour texture", textureFile(340)},
    };
    for (const auto &[name, input] : cases) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> packed = pack(input);
        ASSERT_FALSE(packed.empty());
        std::vector<uint8_t> back(input.size());
        EXPECT_EQ(unpackBytes(static_cast<int32_t>(packed.size()), packed.data(),
                              static_cast<int32_t>(back.size()), back.data()),
                  static_cast<int32_t>(input.size()));
        EXPECT_EQ(back, input);
    }
}

TEST(Packing, DataThatDoesNotShrinkIsNotPacked) {
    for (size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{4096}}) {
        SCOPED_TRACE(n);
        const std::vector<uint8_t> input = randomBytes(n, 11);
        // The extra byte gives the zero-length case a real output buffer too.
        std::vector<uint8_t> out(n + 1);
        EXPECT_EQ(packBytes(static_cast<int32_t>(n), input.data(), out.data()), -2);
    }
}

// The scrambler is additive per byte with the table entry chosen by the
// key's character: undoing it by hand gives a zlib stream any reader takes.
TEST_F(PackingFiles, UnscrambledBytesInflateWithPythonZlib) {
    const std::vector<uint8_t> input = textBytes(30000);
    const std::vector<uint8_t> packed = pack(input);
    ASSERT_FALSE(packed.empty());
    const std::string key = DEFAULT_PACK_KEY;
    std::vector<uint8_t> plain(packed.size());
    for (size_t i = 0; i < packed.size(); ++i) {
        // The index moves with both the position and the key: if the key's first character is 'A'
        // (65), byte 0 uses entry 65 modulo the table size. The cast keeps characters above 127
        // from becoming negative before they are added to i.
        const size_t j = (i + static_cast<unsigned char>(key[i % key.size()])) % SCRAMBLE_TABLE_SIZE;
        // The subtraction wraps modulo 256: a packed 5 with table entry 10 gives 251.
        plain[i] = static_cast<uint8_t>(packed[i] - SCRAMBLE_TABLE[j]);
    }
    // Without this, a scrambler that changed nothing would still pass the rest of the test.
    EXPECT_NE(plain, packed);
    writeFile(path("packed.z"), plain);
    // An exception in Python ends it with a non-zero status, so the check for 0 also covers a bad
    // header or checksum.
    ASSERT_EQ(run("python3 -c \"import sys,zlib; sys.stdout.buffer.write(zlib.decompress(open('" +
                  path("packed.z") + "','rb').read()))\" > " + path("out.bin")),
              0);
    EXPECT_EQ(readFile(path("out.bin")), input);
}

TEST(Packing, DamagedOrShortStreamsAreRefused) {
    const std::vector<uint8_t> input = textBytes(20000);
    const std::vector<uint8_t> packed = pack(input);
    ASSERT_GT(packed.size(), 20u);
    std::vector<uint8_t> out(input.size());
    const auto capacity = static_cast<int32_t>(out.size());

    // Cut short: a prefix of the stream is not the data.
    for (size_t keep : {packed.size() - 1, packed.size() - 4, packed.size() / 2, size_t{3}}) {
        SCOPED_TRACE(keep);
        EXPECT_EQ(unpackBytes(static_cast<int32_t>(keep), packed.data(), capacity, out.data()), -17);
    }
    // A changed byte in the data or the checksum.
    for (size_t at : {size_t{0}, packed.size() / 2, packed.size() - 1}) {
        SCOPED_TRACE(at);
        std::vector<uint8_t> damaged = packed;
        // XOR with a non-zero value always changes the byte. Which error follows depends on where
        // the damage falls, so only the sign is checked.
        damaged[at] ^= 0x5A;
        EXPECT_LT(unpackBytes(static_cast<int32_t>(damaged.size()), damaged.data(), capacity, out.data()), 0);
    }
    // A capacity smaller than the data.
    EXPECT_EQ(unpackBytes(static_cast<int32_t>(packed.size()), packed.data(), capacity - 1, out.data()), -17);
    EXPECT_EQ(unpackBytes(-1, packed.data(), capacity, out.data()), -1);
}

TEST(Packing, ScramblerRefusesAnEmptyKeyAndWorksInPlace) {
    std::vector<uint8_t> a = randomBytes(300, 5);
    const std::vector<uint8_t> original = a;
    // The buffer passed here is used again below, so the final comparison with the original also
    // shows that the refused call left it untouched.
    EXPECT_EQ(unscrambleBytes(a.data(), a.data(), 300, ""), -1);
    EXPECT_EQ(scrambleBytes(a.data(), a.data(), 300, "Key"), 0);
    EXPECT_NE(a, original);
    EXPECT_EQ(unscrambleBytes(a.data(), a.data(), 300, "Key"), 0);
    EXPECT_EQ(a, original);
}

// A site key in the registry file replaces the default for packed data; a
// key with blanks or control characters is ignored.
TEST_F(PackingFiles, PackKeyComesFromTheRegistry) {
    const char *saved = std::getenv("KBRAPI101_CONFIG");
    // The value is copied because the setenv below may invalidate the pointer getenv returned.
    const std::string savedValue = saved ? saved : "";
    const std::string ini = path("registry.ini");
    // From here to the restore at the end only EXPECT is used; a failing ASSERT would return early
    // and leave the variable pointing into the deleted directory.
    setenv("KBRAPI101_CONFIG", ini.c_str(), 1);
    struct Case {
        const char *value;
        std::string expected;
    };
    const Case cases[] = {{"SiteKey42", "SiteKey42"}, {"has blank", DEFAULT_PACK_KEY}, {"", DEFAULT_PACK_KEY}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before packKey looks at it. Each pass overwrites the file, so packKey must notice the
        // new content and not keep an earlier key.
        std::ofstream(ini) << "[HKEY_LOCAL_MACHINE\\Software\\KOBA\\ZudUva]\nPackKey=" << c.value << "\n";
        EXPECT_EQ(packKey(), c.expected);
    }
    // The last case left an empty key in the file, so the site key is written again before
    // packing. pack passes no key and therefore depends on this setting.
    std::ofstream(ini) << "[HKEY_LOCAL_MACHINE\\Software\\KOBA\\ZudUva]\nPackKey=SiteKey42\n";
    const std::vector<uint8_t> input = textBytes(5000);
    const std::vector<uint8_t> packed = pack(input);
    std::vector<uint8_t> out(input.size());
    EXPECT_EQ(
        unpackBytesWithKey(static_cast<int32_t>(packed.size()), packed.data(), 5000, out.data(), "SiteKey42"),
        5000);
    EXPECT_LT(unpackBytesWithKey(static_cast<int32_t>(packed.size()), packed.data(), 5000, out.data(),
                                 DEFAULT_PACK_KEY),
              0);
    // The built-in textures do not depend on the site key.
    EXPECT_EQ(textureFile(201).size(), static_cast<size_t>(TEXTURE2_FILE_SIZE));
    if (saved) setenv("KBRAPI101_CONFIG", savedValue.c_str(), 1);
    else unsetenv("KBRAPI101_CONFIG");
    // This holds only if the surrounding environment sets no pack key of its own.
    EXPECT_EQ(packKey(), DEFAULT_PACK_KEY);
}

// makeBitmap's text is C: a small program including it prints the array,
// which unpacks to the input file.
TEST_F(PackingFiles, MakeBitmapWritesCompilableSourceThatGivesThePictureBack) {
    const std::vector<uint8_t> picture = textureFile(305);
    writeFile(path("in.bmp"), picture);
    ASSERT_EQ(makeBitmap(7, path("in.bmp").c_str(), path("tex.inc").c_str()), 1);
    // The program below takes texture7 from the first call and TEXTURELEN8 from the second, so it
    // compiles only if both blocks are in the file.
    ASSERT_EQ(makeBitmap(8, path("in.bmp").c_str(), path("tex.inc").c_str()), 1); // appends
    std::ofstream(path("main.c")) << "#include <stdio.h>\n#include \"tex.inc\"\n"
                                     "int main(void) {\n"
                                     "  if (sizeof texture7 != TEXCMPLEN7 || TEXTURELEN8 != "
                                  << picture.size()
                                  << ") return 3;\n"
                                     "  fwrite(texture7, 1, TEXCMPLEN7, stdout);\n  return 0;\n}\n";
    // With -Werror, a mere warning about the generated text fails the test.
    ASSERT_EQ(run("cc -Wall -Werror -o " + path("main") + " " + path("main.c")), 0);
    ASSERT_EQ(run(path("main") + " > " + path("packed.bin")), 0);
    const std::vector<uint8_t> packed = readFile(path("packed.bin"));
    std::vector<uint8_t> back(picture.size());
    EXPECT_EQ(unpackBytesWithKey(static_cast<int32_t>(packed.size()), packed.data(),
                                 static_cast<int32_t>(back.size()), back.data(), DEFAULT_PACK_KEY),
              static_cast<int32_t>(picture.size()));
    EXPECT_EQ(back, picture);
}

// The layout of the text: two defines, the array head, sixteen bytes a line
// and the last byte closing the array, then an empty line.
TEST_F(PackingFiles, MakeBitmapLayoutAndFailures) {
    const std::vector<uint8_t> picture = textureFile(202);
    writeFile(path("in.bmp"), picture);
    ASSERT_EQ(makeBitmap(3, path("in.bmp").c_str(), path("t.inc").c_str()), 1);
    std::vector<std::string> lines;
    {
        std::ifstream f(path("t.inc"));
        for (std::string l; std::getline(f, l);) lines.push_back(l);
    }
    ASSERT_GE(lines.size(), 5u);
    int packedLength = 0;
    ASSERT_EQ(std::sscanf(lines[0].c_str(), "#define TEXCMPLEN3\t%d", &packedLength), 1);
    EXPECT_EQ(lines[1], "#define TEXTURELEN3\t" + std::to_string(picture.size()));
    EXPECT_EQ(lines[2], "unsigned char texture3[]={");
    // Rounds up to whole lines: 33 packed bytes need (33 + 15) / 16 = 3.
    const size_t byteLines = (static_cast<size_t>(packedLength) + 15) / 16;
    // Three head lines, the byte lines and the empty one. It is an ASSERT because the indexing
    // below relies on this count.
    ASSERT_EQ(lines.size(), 3 + byteLines + 1);
    // Each byte takes five characters, so a full line has 80. The last byte line is left out
    // because its ending differs.
    for (size_t i = 0; i + 1 < byteLines; ++i) EXPECT_EQ(lines[3 + i].size(), 16u * 5) << i;
    const std::string &last = lines[3 + byteLines - 1];
    EXPECT_EQ(last.substr(last.size() - 2), "};");
    // The last line holds 1 to 16 bytes, and its final byte is followed by two characters where
    // the others have one. For 33 bytes, (32 % 16 + 1) * 5 + 1 = 6; for 32 bytes it is 81.
    EXPECT_EQ(last.size(), ((packedLength - 1) % 16 + 1) * 5 + 1u);
    EXPECT_EQ(lines.back(), "");

    EXPECT_EQ(makeBitmap(1, path("missing.bmp").c_str(), path("t.inc").c_str()), -1);
    EXPECT_EQ(makeBitmap(1, path("in.bmp").c_str(), path("no/such/dir/t.inc").c_str()), -1);
    writeFile(path("noise.bin"), randomBytes(2000, 9));
    EXPECT_EQ(makeBitmap(1, path("noise.bin").c_str(), path("t2.inc").c_str()), -1);
    // A fresh name is used since t.inc already exists. Noise that cannot be packed must fail
    // before the output file is created.
    EXPECT_FALSE(fs::exists(path("t2.inc")));
}

} // namespace
