// Files by name, temporary names, copies, attributes and stale handles.
#include "platform/win_kernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "support/other_user.h"
#include "support/small_tmpfs.h"

using namespace win;

namespace {

// Each test works in a fresh folder that TearDown removes. The helpers read, write and exists use
// plain C++ and POSIX calls with names taken byte for byte, so they judge the Win32-style calls
// from outside instead of through the code under test.
class KernelFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/kb-kernel-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        // The single quotes suffice because dir comes from the mkdtemp template and holds no
        // quote.
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    std::string path(const std::string &name) const { return dir + "/" + name; }
    static void write(const std::string &p, const std::string &text) {
        std::ofstream(p, std::ios::binary) << text;
    }
    // A file that cannot be opened gives an empty string, just as an empty file does; exists tells
    // the two apart.
    static std::string read(const std::string &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // access follows links, so a link to a missing target counts as not there.
    static bool exists(const std::string &p) { return access(p.c_str(), F_OK) == 0; }
    std::string dir;
};

} // namespace

// Each disposition meets a free or a taken name. before says whether a file holding "old" is put
// there first, opens and error what the call must answer, and after what the file must hold, with
// null for no file.
TEST_F(KernelFiles, CreateDispositions) {
    const struct {
        const char *what;
        DWORD disposition;
        bool before;
        bool opens;
        DWORD error;
        const char *after;
    } cases[] = {
        {"create new, free", CREATE_NEW, false, true, ERROR_SUCCESS, ""},
        {"create new, taken", CREATE_NEW, true, false, ERROR_FILE_EXISTS, "old"},
        {"create always, taken", CREATE_ALWAYS, true, true, ERROR_ALREADY_EXISTS, ""},
        {"create always, free", CREATE_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"open existing, missing", OPEN_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"open existing", OPEN_EXISTING, true, true, ERROR_SUCCESS, "old"},
        {"open always, taken", OPEN_ALWAYS, true, true, ERROR_ALREADY_EXISTS, "old"},
        {"open always, free", OPEN_ALWAYS, false, true, ERROR_SUCCESS, ""},
        {"truncate existing", TRUNCATE_EXISTING, true, true, ERROR_SUCCESS, ""},
        {"truncate, missing", TRUNCATE_EXISTING, false, false, ERROR_FILE_NOT_FOUND, nullptr},
        {"bad disposition", 9, true, false, ERROR_INVALID_PARAMETER, "old"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string p = path("f");
        unlink(p.c_str());
        if (c.before) write(p, "old");
        // A value no case expects. ERROR_SUCCESS after a plain success must therefore have been
        // set by CreateFileA itself.
        SetLastError(12345);
        HANDLE h = CreateFileA(p.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens);
        if (c.opens || c.error != ERROR_SUCCESS) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
        }
        if (c.after) {
            EXPECT_EQ(read(p), c.after);
        } else {
            EXPECT_FALSE(exists(p));
        }
    }
    SetLastError(0);
    // A missing folder is told apart from a missing file, which gave ERROR_FILE_NOT_FOUND in the
    // table.
    EXPECT_EQ(CreateFileA(path("no/such/f").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_EQ(CreateFileA(dir.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST_F(KernelFiles, ALinkIsNotFollowedWhenTheNameItselfIsAsked) {
    const std::string target = path("target"), link = path("link");
    write(target, "behind the link");
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    struct Case {
        const char *what;
        std::string name;
        DWORD access, disposition;
        bool opens;
    } cases[] = {
        {"a link, read", link, GENERIC_READ, OPEN_EXISTING, false},
        {"a link, written", link, GENERIC_WRITE, OPEN_EXISTING, false},
        {"a link, truncated", link, GENERIC_WRITE, TRUNCATE_EXISTING, false},
        {"a plain file", target, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING, true},
    };
    // All four cases pass FILE_FLAG_OPEN_REPARSE_POINT. The plain file opens with it, so the
    // refusals come from the link and not from the flag.
    for (const Case &c : cases) {
        HANDLE h = CreateFileA(c.name.c_str(), c.access, 0, nullptr, c.disposition,
                               FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.what;
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    // The truncating case would have emptied the target had the link been followed.
    EXPECT_EQ(read(target), "behind the link");
    // Without the flag the link is followed, as the home system follows its links.
    HANDLE h = CreateFileA(link.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST_F(KernelFiles, ReadWriteSeekAndStaleHandles) {
    // Backslashes in a stored name are separators.
    mkdir(path("sub").c_str(), 0700);
    std::string stored = dir + "\\sub\\data.bin";
    HANDLE h = CreateFileA(stored.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    // The value must fit a positive HFILE, because the _l calls below hand the same numbers about
    // as signed integers.
    EXPECT_LT(handleValue(h), 0x80000000u);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &n, nullptr));
    EXPECT_EQ(n, 11u);
    // Starts at 7 so that the 0 expected below must have been written by the call.
    DWORD high = 7;
    EXPECT_EQ(GetFileSize(h, &high), 11u);
    EXPECT_EQ(high, 0u);
    // Five back from the end of 11 bytes is 6, where "world" begins.
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_END), 6u);
    char buf[16] = {};
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
    EXPECT_EQ(std::string(buf, n), "world");
    EXPECT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr)); // end of file: success, nothing read
    EXPECT_EQ(n, 0u);
    SetLastError(0);
    // The reads left the position at 11, so 20 back would be -9, before the start of the file.
    EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    LONG hi = 1; // 4 GiB + 0: the high part travels
    // The result is the low half of the new position and hi the high half, so 0 here is no
    // failure: the position is 1 * 2^32 + 0.
    EXPECT_EQ(SetFilePointer(h, 0, &hi, FILE_BEGIN), 0u);
    EXPECT_EQ(hi, 1);
    EXPECT_TRUE(CloseHandle(h));
    // The seek to 4 GiB did not lengthen the file, since nothing was written there.
    EXPECT_EQ(read(path("sub/data.bin")), "hello world");

    // A closed handle, a foreign value and a handle of another family all fail cleanly.
    HGLOBAL g = GlobalAlloc(GHND, 4);
    // h is the file closed above and g a live memory handle, so neither a number that was once
    // right nor a handle valid elsewhere may reach a file.
    for (HANDLE bad : {h, handleFromValue<HANDLE>(0x01FFFFFF), INVALID_HANDLE_VALUE,
                       reinterpret_cast<HANDLE>(g), static_cast<HANDLE>(nullptr)}) {
        SetLastError(0);
        EXPECT_FALSE(ReadFile(bad, buf, 4, &n, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
        EXPECT_FALSE(WriteFile(bad, buf, 4, &n, nullptr));
        EXPECT_EQ(GetFileSize(bad, nullptr), INVALID_FILE_SIZE);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    GlobalFree(g);

    // The 16-bit calls use the same numbers.
    HFILE f = _lopen(path("sub/data.bin").c_str(), OF_READWRITE);
    ASSERT_NE(f, HFILE_ERROR);
    // _llseek returns the new position, and only HFILE_ERROR is a failure, so the 0 expected
    // further down is a success.
    EXPECT_EQ(_llseek(f, 6, FILE_BEGIN), 6);
    EXPECT_EQ(_lwrite(f, "WORLD", 5), 5u);
    EXPECT_EQ(_llseek(f, 0, FILE_BEGIN), 0);
    EXPECT_EQ(_lread(f, buf, 16), 11u);
    // The same number serves as an HFILE and as a HANDLE, so a caller may mix the two families of
    // calls.
    EXPECT_EQ(GetFileSize(handleFromValue<HANDLE>(static_cast<uint32_t>(f)), nullptr), 11u);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(_lclose(f), HFILE_ERROR);
    // _lread returns an unsigned count, so its error is HFILE_ERROR converted to UINT.
    EXPECT_EQ(_lread(f, buf, 4), static_cast<UINT>(HFILE_ERROR));
    EXPECT_EQ(read(path("sub/data.bin")), "hello WORLD");
    EXPECT_EQ(_lopen(path("missing").c_str(), OF_READ), HFILE_ERROR);
    HFILE c = _lcreat(path("new").c_str(), 0);
    ASSERT_NE(c, HFILE_ERROR);
    EXPECT_EQ(_lclose(c), 0);
    EXPECT_TRUE(exists(path("new")));
}

TEST_F(KernelFiles, NativePathKeepsDoubleByteTrailBytes) {
    char out[64];
    // 0x95 0x5C is one character whose trail byte is a backslash: it stays
    // one character (表, UTF-8 on the file system).
    toNativePath("a\\\x95\x5C\\b", out, sizeof out);
    EXPECT_STREQ(out, "a/\xE8\xA1\xA8/b");
    // Six bytes hold "C/dir" and its NUL; the rest of the path is cut.
    toNativePath("C\\dir\\file", out, 6);
    EXPECT_STREQ(out, "C/dir");
}

TEST_F(KernelFiles, TempPath) {
    char buf[MAX_PATH];
    setenv("TMPDIR", dir.c_str(), 1);
    DWORD n = GetTempPathA(sizeof buf, buf);
    EXPECT_EQ(std::string(buf), dir + "/");
    // The count takes in the slash that was added but not the NUL. The too small buffer below is
    // answered with one more, for the NUL.
    EXPECT_EQ(n, dir.size() + 1);
    EXPECT_EQ(GetTempPathA(3, buf), dir.size() + 2); // too small: the size needed, NUL included
    unsetenv("TMPDIR");
    EXPECT_EQ(GetTempPathA(sizeof buf, buf), 5u);
    EXPECT_STREQ(buf, "/tmp/");
}

// Unique number 0 makes the call choose a free number and create the file. 300 calls must give 300
// different names, and the number returned must be the one in the name.
TEST_F(KernelFiles, TempFileNamesAreUniqueAndCreated) {
    std::set<std::string> names;
    std::string first;
    for (int i = 0; i < 300; ++i) {
        char name[MAX_PATH];
        UINT u = GetTempFileNameA(dir.c_str(), "kbrapi", 0, name);
        ASSERT_NE(u, 0u);
        std::string s = name;
        // path, the whole prefix, four hex digits of the number, ".TMP"
        char hex[8];
        snprintf(hex, sizeof hex, "%04X", u);
        EXPECT_EQ(s, dir + "/kbrapi" + hex + ".TMP");
        EXPECT_TRUE(exists(s));
        EXPECT_TRUE(names.insert(s).second) << s;
        if (i == 0) {
            first = s;
            write(first, "keep me"); // a taken name is never opened again
        }
    }
    EXPECT_EQ(read(first), "keep me");

    // A number given: the name only, nothing created.
    char name[MAX_PATH];
    // Only the low 16 bits of a given number count: 0x1abcd becomes ABCD. The trailing slash of
    // the folder is not doubled.
    EXPECT_EQ(GetTempFileNameA((dir + "/").c_str(), "x", 0x1abcd, name), 0xabcdu);
    EXPECT_EQ(std::string(name), dir + "/xABCD.TMP");
    EXPECT_FALSE(exists(name));

    SetLastError(0);
    // 300 characters exceed MAX_PATH, so the name could not fit the caller's buffer.
    std::string longPrefix(300, 'p');
    EXPECT_EQ(GetTempFileNameA(dir.c_str(), longPrefix.c_str(), 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILENAME_EXCED_RANGE);
    SetLastError(0);
    EXPECT_EQ(GetTempFileNameA(path("missing").c_str(), "t", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelFiles, TempFileNamesWalkPastTakenNames) {
    // Every name but one taken: the walk finds it, then there is none left.
    char name[MAX_PATH];
    // A nonzero number only forms the name, so the test creates the files itself. With O_EXCL, two
    // numbers giving the same name would stop it.
    for (UINT n = 1; n <= 0xFFFF; ++n) {
        if (n == 0x1234) continue;
        ASSERT_EQ(GetTempFileNameA(dir.c_str(), "c", n, name), n);
        int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0600);
        ASSERT_GE(fd, 0) << name;
        // The taken name just before the gap gets some text, which must survive: the walk may not
        // empty or rewrite the names it passes.
        if (n == 0x1233) {
            ASSERT_EQ(::write(fd, "taken", 5), 5);
        }
        close(fd);
    }
    // 0x1234 is the one free number. This call creates its file, so the next one finds all 0xFFFF
    // names taken and must end with an error instead of walking on.
    EXPECT_EQ(GetTempFileNameA(dir.c_str(), "c", 0, name), 0x1234u);
    EXPECT_EQ(std::string(name), dir + "/c1234.TMP");
    SetLastError(0);
    EXPECT_EQ(GetTempFileNameA(dir.c_str(), "c", 0, name), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(read(path("c1233.TMP")), "taken");
}

TEST_F(KernelFiles, CopyFile) {
    write(path("src"), "source");
    const struct {
        const char *what;
        bool dstBefore;
        BOOL failIfExists;
        BOOL ok;
        DWORD error;
        const char *dst;
    } cases[] = {
        {"fresh", false, TRUE, TRUE, 0, "source"},
        {"refuse to overwrite", true, TRUE, FALSE, ERROR_FILE_EXISTS, "old destination"},
        {"overwrite", true, FALSE, TRUE, 0, "source"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a destination, so what the previous copy left cannot decide the
        // next.
        unlink(path("dst").c_str());
        if (c.dstBefore) write(path("dst"), "old destination");
        SetLastError(0);
        EXPECT_EQ(CopyFileA(path("src").c_str(), path("dst").c_str(), c.failIfExists), c.ok);
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        EXPECT_EQ(read(path("dst")), c.dst);
    }
    SetLastError(0);
    EXPECT_FALSE(CopyFileA(path("nothing").c_str(), path("dst").c_str(), FALSE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // Onto itself: refused, and the data survives.
    EXPECT_FALSE(CopyFileA(path("src").c_str(), path("src").c_str(), FALSE));
    // Opening the source as its own destination for writing would have emptied it before a byte
    // was read.
    EXPECT_EQ(read(path("src")), "source");
}

TEST_F(KernelFiles, AttributesAndDelete) {
    write(path("rw"), "x");
    write(path("ro"), "x");
    // 0444 gives nobody write permission, which comes back as FILE_ATTRIBUTE_READONLY.
    chmod(path("ro").c_str(), 0444);
    EXPECT_EQ(GetFileAttributesA(path("rw").c_str()), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(GetFileAttributesA(path("ro").c_str()), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileAttributesA(dir.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    SetLastError(0);
    EXPECT_EQ(GetFileAttributesA(path("none").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);

    EXPECT_TRUE(DeleteFileA(path("rw").c_str()));
    EXPECT_FALSE(exists(path("rw")));
    SetLastError(0);
    EXPECT_FALSE(DeleteFileA(path("rw").c_str()));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileA(dir.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

// The OFSTRUCT is carried from call to call: an open stores the path in it, and OF_REOPEN with a
// null name opens that path again. Failures leave their code in nErrCode.
TEST_F(KernelFiles, OpenFileStyles) {
    OFSTRUCT of{};
    std::string p = path("of.txt");
    HFILE f = OpenFile(p.c_str(), &of, OF_CREATE | OF_WRITE);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(_hwrite(f, "abc", 3), 3);
    EXPECT_EQ(_lclose(f), 0);
    EXPECT_EQ(std::string(of.szPathName), p);
    EXPECT_EQ(of.nErrCode, 0);

    EXPECT_NE(OpenFile(p.c_str(), &of, OF_EXIST), HFILE_ERROR);
    f = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
    ASSERT_NE(f, HFILE_ERROR);
    char buf[8];
    EXPECT_EQ(_hread(f, buf, 8), 3);
    _lclose(f);

    // A bare name is found along the search path ($PATH here).
    const char *oldPath = getenv("PATH");
    // Copied into a string, since the pointer from getenv may no longer be valid once setenv
    // changes PATH.
    std::string saved = oldPath ? oldPath : "";
    // The first folder does not exist, so the search has to go on to the second.
    setenv("PATH", ("/nonexistent:" + dir).c_str(), 1);
    f = OpenFile("of.txt", &of, OF_READ);
    // Restored before the assertion, which would leave the test early on failure.
    setenv("PATH", saved.c_str(), 1);
    ASSERT_NE(f, HFILE_ERROR);
    EXPECT_EQ(std::string(of.szPathName), p);
    _lclose(f);

    EXPECT_NE(OpenFile(p.c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_FALSE(exists(p));
    EXPECT_EQ(OpenFile(p.c_str(), &of, OF_EXIST), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(OpenFile(path("missing/x").c_str(), &of, OF_READ), HFILE_ERROR);
    EXPECT_EQ(of.nErrCode, ERROR_PATH_NOT_FOUND);
}

// Nothing holds the other end of the FIFO, so a plain blocking open would not return. CopyFileA
// has to refuse it on either side, and as a source without leaving a destination behind.
TEST_F(KernelFiles, FifosAreRefusedWithoutWaiting) {
    std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SetLastError(0);
    EXPECT_EQ(CreateFileA(fifo.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(_lopen(fifo.c_str(), OF_READ), HFILE_ERROR);
    write(path("src"), "x");
    EXPECT_FALSE(CopyFileA(fifo.c_str(), path("dst").c_str(), FALSE));
    EXPECT_FALSE(exists(path("dst")));
    EXPECT_FALSE(CopyFileA(path("src").c_str(), fifo.c_str(), FALSE));
}

TEST_F(KernelFiles, OnlyRegularFilesAreReadAndStreamsOpenOnlyThem) {
    const std::string fifo = path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    write(path("file"), "abc");
    ASSERT_EQ(symlink(path("file").c_str(), path("link").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", path("zero").c_str()), 0);
    // Reading: a device, a folder or a pipe is refused, a file also through a link.
    for (const std::string &name : {std::string("/dev/zero"), path("zero"), dir, fifo}) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_EQ(CreateFileA(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
                  INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(CopyFileA(name.c_str(), path("copy").c_str(), FALSE));
        EXPECT_FALSE(exists(path("copy")));
        // Streams refuse these names for writing as well as for reading, unlike CreateFileA below,
        // which may write to a device.
        for (const char *mode : {"rb", "w", "ab"}) {
            SetLastError(0);
            EXPECT_EQ(openFileStream(name.c_str(), mode), nullptr) << mode;
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << mode;
        }
    }
    HANDLE h = CreateFileA(path("link").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    // Writing to a device stays allowed.
    h = CreateFileA("/dev/null", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // Streams: read, replace and append, by the A functions' names.
    std::FILE *f = openFileStream(path("link").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char text[8] = {};
    // Eight bytes are asked for and three are there. text is zero-filled, so it ends in a NUL for
    // the comparison.
    EXPECT_EQ(std::fread(text, 1, sizeof text, f), 3u);
    std::fclose(f);
    EXPECT_STREQ(text, "abc");
    // "a" creates the missing file and the next "ab" adds to it; "wb" then empties it.
    f = openFileStream(path("new").c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs("x", f);
    std::fclose(f);
    f = openFileStream(path("new").c_str(), "ab");
    ASSERT_NE(f, nullptr);
    std::fputs("y", f);
    std::fclose(f);
    EXPECT_EQ(read(path("new")), "xy");
    f = openFileStream(path("new").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(read(path("new")), "");
    ASSERT_EQ(mkdir(path("sub").c_str(), 0700), 0);
    f = openFileStream((dir + "\\sub\\back").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_TRUE(exists(path("sub/back"))) << "a backslash is a separator";
    SetLastError(0);
    EXPECT_EQ(openFileStream(path("missing").c_str(), "r"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // An update mode, an unknown letter and an empty mode are parameter errors. They leave the
    // file as it was, which the last check of the test confirms.
    for (const char *mode : {"r+", "x", ""}) {
        SetLastError(0);
        EXPECT_EQ(openFileStream(path("file").c_str(), mode), nullptr) << mode;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER) << mode;
    }
    EXPECT_EQ(openFileStream(nullptr, "r"), nullptr);
    EXPECT_EQ(openFileStream(path("file").c_str(), nullptr), nullptr);
    EXPECT_EQ(read(path("file")), "abc");
}

namespace {

// "帳票" in code page 932 (its second character's trail byte is 0x5B) and
// in UTF-8; "表" (trail byte 0x5C) likewise.
const std::string FORM_932 = "\x92\xa0\x95\x5b";
const std::string FORM_UTF8 = "\xe5\xb8\xb3\xe7\xa5\xa8";
// Its second byte is the code of a backslash. Turning separators byte by byte would break this
// name in two, so it must be read as one character.
const std::string TABLE_932 = "\x95\x5c";
const std::string TABLE_UTF8 = "\xe8\xa1\xa8";

TEST_F(KernelFiles, NamesCrossToTheFileSystemInUtf8AndComeBackInCodePage932) {
    // Every A function takes the code-page name and makes the UTF-8 one.
    const std::string ansi = path(FORM_932 + TABLE_932 + ".bin");
    // The same name in two encodings: ansi goes to the A functions and native to the plain
    // helpers. A file made through one and read through the other proves the conversion.
    const std::string native = path(FORM_UTF8 + TABLE_UTF8 + ".bin");
    HANDLE f =
        CreateFileA(ansi.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(f, "abc", 3, &done, nullptr));
    CloseHandle(f);
    EXPECT_EQ(read(native), "abc");
    EXPECT_FALSE(exists(ansi)) << "no name of raw code-page bytes";
    EXPECT_NE(GetFileAttributesA(ansi.c_str()), INVALID_FILE_ATTRIBUTES);
    ASSERT_TRUE(CopyFileA(ansi.c_str(), (path(TABLE_932) + ".copy").c_str(), FALSE));
    EXPECT_EQ(read(path(TABLE_UTF8) + ".copy"), "abc");
    HFILE h = _lopen(ansi.c_str(), OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);

    // OpenFile hands its path back in code page 932.
    OFSTRUCT of{};
    h = OpenFile(ansi.c_str(), &of, OF_READ);
    ASSERT_NE(h, HFILE_ERROR);
    _lclose(h);
    EXPECT_STREQ(of.szPathName, ansi.c_str());
    ASSERT_NE(OpenFile((path(FORM_932) + ".new").c_str(), &of, OF_CREATE | OF_WRITE), HFILE_ERROR);
    EXPECT_TRUE(exists(path(FORM_UTF8) + ".new"));
    EXPECT_NE(OpenFile((path(FORM_932) + ".new").c_str(), &of, OF_DELETE), HFILE_ERROR);
    EXPECT_FALSE(exists(path(FORM_UTF8) + ".new"));

    // Temporary folders and names in a Japanese folder: the names handed
    // back are code page 932 and lead to the files made.
    ASSERT_EQ(mkdir(path(FORM_UTF8).c_str(), 0700), 0);
    // The variable holds the folder in UTF-8, as the file system does. GetTempPathA must hand it
    // back in code page 932, ready for GetTempFileNameA.
    setenv("TMPDIR", path(FORM_UTF8).c_str(), 1);
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    unsetenv("TMPDIR");
    EXPECT_EQ(std::string(temp), path(FORM_932) + "/");
    char name[MAX_PATH];
    ASSERT_NE(GetTempFileNameA(temp, "KBP", 0, name), 0u);
    // rfind with position 0 looks at the start only, so a result of 0 means that the name begins
    // with this text.
    EXPECT_EQ(std::string(name).rfind(path(FORM_932) + "/KBP", 0), 0u) << name;
    EXPECT_TRUE(DeleteFileA(name));
    EXPECT_TRUE(DeleteFileA(ansi.c_str()));
    EXPECT_FALSE(exists(native));
}

TEST_F(KernelFiles, NamesThatAreNotCodePage932GoOverAsTheyAre) {
    // 0x81 followed by 0x20 is no character of code page 932.
    const std::string odd = path("odd\x81 name");
    HANDLE f =
        CreateFileA(odd.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    // exists looks the name up byte for byte, so this shows that nothing in it was converted.
    EXPECT_TRUE(exists(odd));
    EXPECT_TRUE(DeleteFileA(odd.c_str()));
}

TEST_F(KernelFiles, DevicesAreNeverDeleted) {
    // Writing to a device is allowed; deleting it is refused, as files only
    // are deleted (a partial output is removed through DeleteFileA).
    EXPECT_FALSE(DeleteFileA("/dev/null"));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_TRUE(exists("/dev/null"));
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    EXPECT_FALSE(DeleteFileA(path("fifo").c_str()));
    EXPECT_TRUE(exists(path("fifo")));
    // Unlike opening, deleting judges the link itself and not the device behind it.
    ASSERT_EQ(symlink("/dev/null", path("link").c_str()), 0);
    EXPECT_TRUE(DeleteFileA(path("link").c_str())) << "a link goes, not what it names";
    EXPECT_TRUE(exists("/dev/null"));
}

} // namespace

namespace {

// A set, so the order in which the folder is read plays no part. Names starting with a dot are
// included, apart from the entries "." and "..", so hidden leftovers show up.
std::set<std::string> namesIn(const std::string &folder) {
    std::set<std::string> names;
    for (const auto &e : std::filesystem::directory_iterator(folder))
        names.insert(e.path().filename().string());
    return names;
}

// lstat looks at a link itself. Zero stands for a missing name and matches no file type, so
// S_ISREG and S_ISFIFO fail on it.
mode_t modeOf(const std::string &p) {
    struct stat st {};
    return ::lstat(p.c_str(), &st) == 0 ? st.st_mode : 0;
}

// A short write counts as failure even when WriteFile reports success.
bool writeAll(HANDLE f, const std::string &text) {
    DWORD done = 0;
    return WriteFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) && done == text.size();
}

using kbtest::makesUnnamedFiles;
using kbtest::NO_PRIVATE_MOUNTS;
using kbtest::withoutProc;

// The only name beside out.bin in the folder, empty when there is not one.
std::string besideOut(const std::string &folder) {
    std::set<std::string> names = namesIn(folder);
    names.erase("out.bin");
    // More than one other name also gives an empty string, so an unexpected leftover fails the
    // callers' checks just as a missing folder does.
    return names.size() == 1 ? *names.begin() : std::string();
}

// CreateOutputFileA opens a new file without touching the one at the name. CommitOutputFile then
// puts it there and closes the handle; CloseHandle instead drops it. The test follows both ways.
TEST_F(KernelFiles, OutputFilesTakeTheirNameOnlyWhenCommitted) {
    if (!makesUnnamedFiles(dir)) GTEST_SKIP() << "this file system makes no files without a name";
    const std::string out = path("out.bin");
    write(out, "earlier");
    chmod(out.c_str(), 0600);
    // The umask belongs to the whole process. It is fixed here for the modes checked below and put
    // back at the end.
    const mode_t mask = umask(022);
    HANDLE f = CreateOutputFileA(out.c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(f, "new bytes"));
    // While it is written the new file has no name at all.
    EXPECT_EQ(read(out), "earlier");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.bin"});
    // Closed without being committed, it goes.
    EXPECT_TRUE(CloseHandle(f));
    EXPECT_EQ(read(out), "earlier");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.bin"});

    f = CreateOutputFileA(out.c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(f, "new bytes"));
    EXPECT_TRUE(CommitOutputFile(f));
    EXPECT_FALSE(CloseHandle(f)) << "committing closed the handle";
    EXPECT_EQ(read(out), "new bytes");
    // Under this umask a new file would be 0644, so 0600 can only come from the replaced file.
    EXPECT_EQ(modeOf(out) & 07777, 0600u) << "the replaced file's mode";
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"out.bin"});

    // A new name: 0666 less the umask.
    f = CreateOutputFileA(path("new.bin").c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(f, "new"));
    EXPECT_TRUE(CommitOutputFile(f));
    EXPECT_EQ(read(path("new.bin")), "new");
    EXPECT_EQ(modeOf(path("new.bin")) & 07777, 0644u);

    // An earlier file gone before the commit: the name is new.
    f = CreateOutputFileA(out.c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // The old file was 0600 when the new one was created and is gone at the commit. The result is
    // 0644, so the mode has to be settled at the commit.
    ASSERT_EQ(unlink(out.c_str()), 0);
    EXPECT_TRUE(CommitOutputFile(f));
    EXPECT_EQ(modeOf(out) & 07777, 0644u);
    umask(mask);
}

TEST_F(KernelFiles, OnlyTheCallersOwnFileAtTheNameLendsItsMode) {
    // 0666 less 077 is 0600, which differs from the 0640 and 0666 of the files below and so shows
    // whose mode was taken.
    const mode_t mask = umask(077);
    write(path("own"), "own");
    ASSERT_EQ(chmod(path("own").c_str(), 0640), 0);
    ASSERT_EQ(symlink(path("own").c_str(), path("link").c_str()), 0);
    // Another user's file, where this run can give one away.
    uid_t other = 0;
    gid_t group = 0;
    // Giving a file away needs privilege. Where it cannot be done, theirs stays the caller's own
    // file and lends its 0666 as own lends its 0640.
    const bool givenAway = kbtest::nobody(other, group);
    write(path("theirs"), "theirs");
    ASSERT_EQ(chmod(path("theirs").c_str(), 0666), 0);
    if (givenAway) {
        ASSERT_EQ(chown(path("theirs").c_str(), other, group), 0);
    }
    // The link leads to a 0640 file but yields 0600: a mode is lent by a regular file at the name
    // itself, not through a link.
    const struct {
        const char *name;
        mode_t mode;
    } cases[] = {{"own", 0640}, {"link", 0600}, {"theirs", givenAway ? 0600u : 0666u}, {"new", 0600}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE f = CreateOutputFileA(path(c.name).c_str());
        ASSERT_NE(f, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(writeAll(f, "new bytes"));
        ASSERT_TRUE(CommitOutputFile(f));
        struct stat st {};
        ASSERT_EQ(lstat(path(c.name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, c.mode);
        // Another user's file also ends up owned by the caller, since it is replaced and not
        // rewritten.
        EXPECT_EQ(st.st_uid, geteuid());
        EXPECT_EQ(read(path(c.name)), "new bytes");
    }
    umask(mask);
}

TEST_F(KernelFiles, StreamsForWritingTakeOnlyTheCallersOwnFileAtTheName) {
    write(path("own"), "own");
    ASSERT_EQ(symlink(path("own").c_str(), path("link").c_str()), 0);
    std::vector<std::string> refused = {path("link")};
    uid_t other = 0;
    gid_t group = 0;
    if (kbtest::nobody(other, group)) {
        write(path("theirs"), "theirs");
        ASSERT_EQ(chmod(path("theirs").c_str(), 0666), 0);
        ASSERT_EQ(chown(path("theirs").c_str(), other, group), 0);
        refused.push_back(path("theirs"));
    }
    // Streams may read through a link, but the writing modes act on the file in place, so a link
    // or another user's file must be refused before anything is cut or added.
    for (const std::string &name : refused) {
        for (const char *mode : {"w", "wb", "a", "ab"}) {
            SetLastError(0);
            EXPECT_EQ(openFileStream(name.c_str(), mode), nullptr) << name << " " << mode;
            EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name << " " << mode;
        }
    }
    EXPECT_EQ(read(path("own")), "own") << "nothing written through the link";
    if (refused.size() > 1) {
        EXPECT_EQ(read(path("theirs")), "theirs") << "nothing cut or added";
    }
    // The caller's own file itself takes both.
    std::FILE *f = openFileStream(path("own").c_str(), "a");
    ASSERT_NE(f, nullptr);
    std::fputs(" more", f);
    std::fclose(f);
    EXPECT_EQ(read(path("own")), "own more");
    f = openFileStream(path("own").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(read(path("own")), "");
}

TEST_F(KernelFiles, WithoutUnnamedFilesTheNewFileLiesBesideTheName) {
    const std::string out = path("out.bin");
    write(out, "earlier");
    chmod(out.c_str(), 0640);
    // Each step returns its own number, so the one value that comes back names the check that
    // failed. 0 is success, and NO_PRIVATE_MOUNTS means that the setting could not be made.
    const int verdict = withoutProc([&] {
        HANDLE f = CreateOutputFileA(out.c_str());
        if (f == INVALID_HANDLE_VALUE || !writeAll(f, "new bytes") || read(out) != "earlier") return 1;
        // In a folder hidden beside the name that only its owner may enter,
        // and that holds the new file alone.
        const std::string beside = besideOut(dir);
        // The private folder's name begins with a dot, the output's name and another dot, so rfind
        // at position 0 must return 0.
        if (beside.rfind(".out.bin.", 0) != 0) return 2;
        struct stat st {};
        // lstat and S_ISDIR together rule out a link to a folder. The mode has to be exactly 0700,
        // and the single entry is the new file.
        if (lstat(path(beside).c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || (st.st_mode & 07777) != 0700 ||
            st.st_uid != geteuid() || namesIn(path(beside)).size() != 1)
            return 3;
        CloseHandle(f);
        // Closing without a commit removes both the file and the folder around it and leaves the
        // earlier contents.
        if (read(out) != "earlier" || namesIn(dir) != std::set<std::string>{"out.bin"}) return 4;
        f = CreateOutputFileA(out.c_str());
        if (f == INVALID_HANDLE_VALUE || !writeAll(f, "new bytes") || !CommitOutputFile(f)) return 5;
        if (read(out) != "new bytes" || (modeOf(out) & 07777) != 0640) return 6;
        return namesIn(dir) == std::set<std::string>{"out.bin"} ? 0 : 7;
    });
    if (verdict == NO_PRIVATE_MOUNTS) GTEST_SKIP() << "no mount namespace of its own can be made here";
    EXPECT_EQ(verdict, 0) << "the step that failed";
}

TEST_F(KernelFiles, OnFuseNewAndScratchFilesLeaveNothingBesideTheName) {
    // A FUSE file system keeps a removed file that is still open under a
    // hidden name: the private folders still go once the files are closed.
    const std::string out = path("out.bin");
    write(out, "earlier");
    const int verdict = kbtest::onFuse(dir, [&] {
        const std::set<std::string> alone = {"out.bin"};
        HANDLE f = CreateOutputFileA(out.c_str());
        // besideOut must find a name here, which shows that the new file really lies in a folder
        // beside the output on this file system.
        if (f == INVALID_HANDLE_VALUE || !writeAll(f, "given up") || besideOut(dir).empty()) return 1;
        CloseHandle(f);
        if (read(out) != "earlier" || namesIn(dir) != alone) return 2;
        // The scratch file is given the output's name but is not put there; it only has to read
        // back what was written to it.
        HANDLE scratch = CreateScratchFileA(out.c_str());
        if (scratch == INVALID_HANDLE_VALUE || !writeAll(scratch, "page data")) return 3;
        char back[9] = {};
        DWORD got = 0;
        // The write left the position at the end, so it has to go back to the start before
        // reading.
        if (SetFilePointer(scratch, 0, nullptr, FILE_BEGIN) != 0 ||
            !ReadFile(scratch, back, 9, &got, nullptr) || std::string(back, got) != "page data")
            return 4;
        CloseHandle(scratch);
        if (namesIn(dir) != alone) return 5;
        f = CreateOutputFileA(out.c_str());
        if (f == INVALID_HANDLE_VALUE || !writeAll(f, "new bytes") || !CommitOutputFile(f)) return 6;
        return read(out) == "new bytes" && namesIn(dir) == alone ? 0 : 7;
    });
    if (verdict == NO_PRIVATE_MOUNTS) GTEST_SKIP() << "no FUSE file system can be mounted here";
    EXPECT_EQ(verdict, 0) << "the step that failed";
}

TEST_F(KernelFiles, ScratchFilesHaveNoNameOthersCanReach) {
    const std::set<std::string> before = namesIn(dir);
    HANDLE f = CreateScratchFileA(path("out.bin").c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(f, "page data"));
    EXPECT_EQ(namesIn(dir), before) << "nothing in the folder names it";
    ASSERT_EQ(SetFilePointer(f, 0, nullptr, FILE_BEGIN), 0u);
    // Nine bytes for nine characters, with no room for a NUL, so the string is built from the
    // count in got.
    char back[9] = {};
    DWORD got = 0;
    EXPECT_TRUE(ReadFile(f, back, sizeof back, &got, nullptr));
    EXPECT_EQ(std::string(back, got), "page data");
    EXPECT_TRUE(CloseHandle(f));
    SetLastError(0);
    // The folder in the name decides where the scratch file goes, so a missing folder is an error
    // although the file itself gets no name there.
    EXPECT_EQ(CreateScratchFileA(path("missing/out.bin").c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST_F(KernelFiles, OutputFilesReplaceALinkAndRefuseWhatIsNoFile) {
    // A link at the name is replaced; what it named stays as it was.
    write(path("target"), "target");
    ASSERT_EQ(symlink(path("target").c_str(), path("link").c_str()), 0);
    HANDLE f = CreateOutputFileA(path("link").c_str());
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(writeAll(f, "new"));
    ASSERT_TRUE(CommitOutputFile(f));
    EXPECT_TRUE(S_ISREG(modeOf(path("link"))));
    EXPECT_EQ(read(path("link")), "new");
    EXPECT_EQ(read(path("target")), "target");

    // A folder, a FIFO, a device, a link to one or to nothing: refused,
    // without being opened.
    ASSERT_EQ(mkdir(path("folder").c_str(), 0700), 0);
    ASSERT_EQ(mkfifo(path("fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink("/dev/null", path("device").c_str()), 0);
    ASSERT_EQ(symlink(path("missing").c_str(), path("dangling").c_str()), 0);
    // Taken before the refusals, to show that none of them leaves a partial file or folder behind.
    const std::set<std::string> before = namesIn(dir);
    // The last name has a trailing slash and must be refused with the same error as the folder
    // itself.
    for (const char *name : {"folder", "fifo", "device", "dangling", "folder/"}) {
        SetLastError(0);
        EXPECT_EQ(CreateOutputFileA(path(name).c_str()), INVALID_HANDLE_VALUE) << name;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << name;
    }
    EXPECT_EQ(namesIn(dir), before);
    EXPECT_TRUE(S_ISFIFO(modeOf(path("fifo"))));
    SetLastError(0);
    EXPECT_EQ(CreateOutputFileA(path("missing/out").c_str()), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(CommitOutputFile(INVALID_HANDLE_VALUE));
}

TEST_F(KernelFiles, AnOutputFolderMovedAwayStillGivesTheNameTheNewFileAlone) {
    // Someone who renames the new file's folder beside the name and puts a
    // folder or a file of his own under its name gets nothing of his at the
    // output's name: the new file reaches it from the folder it was made in.
    const std::string out = path("out.bin");
    write(out, "earlier");
    const int verdict = withoutProc([&] {
        // Two rounds: first a folder is put in the private folder's place, then a plain file.
        for (const bool hisFolder : {true, false}) {
            HANDLE f = CreateOutputFileA(out.c_str());
            if (f == INVALID_HANDLE_VALUE || !writeAll(f, "ours")) return 1;
            const std::string beside = besideOut(dir);
            if (beside.empty()) return 2;
            const std::string partial = path(beside), moved = path("moved");
            // The handle is open and not yet committed. From here on the commit has to work from
            // the folder itself, because its old path no longer leads there.
            if (rename(partial.c_str(), moved.c_str()) != 0) return 3;
            if (hisFolder) {
                if (mkdir(partial.c_str(), 0777) != 0) return 4;
                // The same file names are used, so a commit that went by the path would pick up
                // one of these.
                for (const std::string &name : namesIn(moved)) write(partial + "/" + name, "someone else's");
            } else {
                write(partial, "someone else's");
            }
            if (!CommitOutputFile(f) || read(out) != "ours") return 5;
            // His names stay as he left them; the moved folder is empty.
            if (hisFolder ? namesIn(partial).size() != 1 : read(partial) != "someone else's") return 6;
            // The commit took the file out of the renamed folder, leaving no second copy.
            if (!namesIn(moved).empty()) return 7;
            // The next round needs both names free and the earlier text back.
            std::filesystem::remove_all(partial);
            std::filesystem::remove_all(moved);
            write(out, "earlier");
        }
        return 0;
    });
    if (verdict == NO_PRIVATE_MOUNTS) GTEST_SKIP() << "no mount namespace of its own can be made here";
    EXPECT_EQ(verdict, 0) << "the step that failed";
}

TEST_F(KernelFiles, TemporaryFilesArePrivate) {
    // With no umask, nothing but the call itself can restrict the mode, so the 0600 checked below
    // must come from how a file with FILE_ATTRIBUTE_TEMPORARY is created.
    const mode_t mask = umask(0);
    HANDLE f = CreateFileA(path("t").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY,
                           nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    EXPECT_EQ(modeOf(path("t")) & 07777, 0600u);
    umask(mask);
}

} // namespace
