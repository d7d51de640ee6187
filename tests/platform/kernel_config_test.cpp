// WIN.INI answers, the registry file, modules and message boxes.
#include "platform/win_kernel.h"
#include "platform/win_gdi.h"
#include "support/child_call.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

using namespace win;

// GetProfileStringA answers with entries made up from the printer's name. Section and key match
// whatever their case, and a section, key or printer it does not know gives the caller's default.
TEST(KernelProfile, PrintersFromThePrinterList) {
    char buf[256];
    const std::string printer = VIRTUAL_PRINTER_NAME;
    const struct {
        const char *section;
        const char *key;
        std::string expect;
    } cases[] = {
        {"windows", "device", printer + ",winspool,XPSPort:"},
        {"Windows", "DEVICE", printer + ",winspool,XPSPort:"},
        {"Devices", printer.c_str(), "winspool,XPSPort:"},
        {"Devices", "No Such Printer", "fallback"},
        {"windows", "other", "fallback"},
        {"intl", "sDecimal", "fallback"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        DWORD n = GetProfileStringA(c.section, c.key, "fallback", buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.expect);
        EXPECT_EQ(n, c.expect.size());
    }
    EXPECT_EQ(GetProfileStringA("intl", "x", nullptr, buf, sizeof buf), 0u);
    EXPECT_STREQ(buf, "");
    // Too small: cut, NUL-terminated.
    EXPECT_EQ(GetProfileStringA("windows", "device", "", buf, 10), 9u);
    EXPECT_EQ(std::string(buf), printer.substr(0, 9));

    // No key: every printer, each NUL-terminated, and one more NUL.
    std::fill(buf, buf + sizeof buf, 'x');
    // The count covers the name and its NUL but not the closing NUL. The buffer was filled with x
    // beforehand, so both NULs must have been written.
    DWORD n = GetProfileStringA("Devices", nullptr, "", buf, sizeof buf);
    EXPECT_EQ(n, printer.size() + 1);
    EXPECT_EQ(std::string(buf, n + 1), printer + std::string(2, '\0'));
    std::fill(buf, buf + sizeof buf, 'x');
    // Eight bytes hold six characters and the two closing NULs; the result is the buffer size less
    // two.
    n = GetProfileStringA("Devices", nullptr, "", buf, 8);
    EXPECT_EQ(n, 6u);
    EXPECT_EQ(std::string(buf, 8), printer.substr(0, 6) + std::string(2, '\0'));
}

namespace {

// Each test gets a folder with its own registry.ini, and KBRAPI101_CONFIG leads the registry calls
// to it. Tests change what the calls see by calling write again or by pointing the variable
// elsewhere.
class KernelRegistry : public ::testing::Test {
protected:
    void SetUp() override {
        // A writable array, since mkdtemp puts the real name over the X's in place.
        char tmpl[] = "/tmp/kb-kernel-registry-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        file = dir + "/registry.ini";
        setenv("KBRAPI101_CONFIG", file.c_str(), 1);
        // The text mixes CRLF and LF endings, blanks round an equals sign and a malformed dword,
        // which the value tests rely on.
        write("; settings\n"
              "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Store]\r\n"
              "MemSize=4\r\n"
              "MaxRdfNum = 250 \n"
              "Flags=dword:0000000a\n"
              "Broken=dword:xyz\n"
              "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows]\n"
              "Device=Printer A,winspool,Ne00:\n");
    }
    void TearDown() override {
        unsetenv("KBRAPI101_CONFIG");
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void write(const std::string &text) {
        // A new file each time, as an editor saves it.
        std::string tmp = file + ".new";
        // The stream is a temporary that ends with this statement, so the text is flushed and
        // closed before rename puts the file in place whole.
        std::ofstream(tmp, std::ios::binary) << text;
        ASSERT_EQ(rename(tmp.c_str(), file.c_str()), 0);
    }
    std::string dir, file;
};

} // namespace

TEST_F(KernelRegistry, ValuesTypesAndSizes) {
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Maker\\Store", 0, KEY_READ, &key), 0);
    // Sizes count a string's NUL, so 250 takes four bytes; a dword takes four bytes, low byte
    // first. Status 2 is ERROR_FILE_NOT_FOUND, given for a malformed value as for a missing one.
    const struct {
        const char *name;
        LONG status;
        DWORD type;
        std::string data;
    } cases[] = {
        {"MemSize", 0, REG_SZ, std::string("4\0", 2)},
        {"maxrdfnum", 0, REG_SZ, std::string("250\0", 4)},
        {"Flags", 0, REG_DWORD, std::string("\x0a\0\0\0", 4)},
        {"Broken", 2, 0, ""},
        {"Missing", 2, 0, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        BYTE data[64];
        DWORD type = 0, size = sizeof data;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type, data, &size), c.status);
        if (c.status != 0) continue;
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(std::string(reinterpret_cast<char *>(data), size), c.data);
        DWORD need = 0; // no buffer: the size
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, nullptr, &need), 0);
        EXPECT_EQ(need, c.data.size());
        // One byte short: for 250 the call is offered 3, returns ERROR_MORE_DATA and sets the size
        // back to the 4 needed.
        DWORD small = need - 1;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, nullptr, data, &small),
                  static_cast<LONG>(ERROR_MORE_DATA));
        EXPECT_EQ(small, need);
    }
    EXPECT_EQ(RegCloseKey(key), 0);
    EXPECT_EQ(RegCloseKey(key), static_cast<LONG>(ERROR_INVALID_HANDLE));
    BYTE data[8];
    DWORD size = sizeof data;
    EXPECT_EQ(RegQueryValueExA(key, "MemSize", nullptr, nullptr, data, &size),
              static_cast<LONG>(ERROR_INVALID_HANDLE));
}

TEST_F(KernelRegistry, KeysAndChanges) {
    HKEY soft = nullptr, win = nullptr, missing = nullptr;
    // A key exists when it or a deeper key has a section; case does not matter.
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "SOFTWARE\\microsoft", &soft), 0);
    ASSERT_EQ(RegOpenKeyExA(soft, "Windows NT\\CurrentVersion\\Windows", 0, KEY_QUERY_VALUE, &win), 0);
    // Micro is only the beginning of a key name, and names match by whole parts. The failed open
    // leaves missing null.
    EXPECT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Micro", &missing),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    EXPECT_EQ(missing, nullptr);
    EXPECT_EQ(RegOpenKeyA(HKEY_LOCAL_MACHINE, "Software\\Microsoft", &missing),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    char text[64];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(win, "Device", nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size), 0);
    EXPECT_STREQ(text, "Printer A,winspool,Ne00:");
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(soft, "Device", nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND)); // values belong to their own key

    // Both keys stay open while the file is replaced. The next query must give the new text, so an
    // open key may not rest on contents read when it was opened.
    write("[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows]\nDevice=Printer "
          "B,winspool,Ne01:\n");
    size = sizeof text;
    ASSERT_EQ(RegQueryValueExA(win, "Device", nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size), 0);
    EXPECT_STREQ(text, "Printer B,winspool,Ne01:");
    unlink(file.c_str());
    size = sizeof text;
    EXPECT_EQ(RegQueryValueExA(win, "Device", nullptr, nullptr, reinterpret_cast<BYTE *>(text), &size),
              static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    // The keys remain valid handles and can still be closed although the file is gone.
    EXPECT_EQ(RegCloseKey(win), 0);
    EXPECT_EQ(RegCloseKey(soft), 0);
}

TEST_F(KernelRegistry, DamagedFileGivesNotFound) {
    std::string junk = "[HKEY_LOCAL_MACHINE\\Software\\Maker\\Store\nMemSize=1\n";
    // 7919 is odd, so i * 7919 modulo 256 runs through all 256 byte values, 16 times in 4096
    // steps, NUL and line breaks among them.
    for (int i = 0; i < 4096; ++i) junk += static_cast<char>((i * 7919) % 256);
    junk += "\n=\n[]\n[\n==x\nFlags=dword:\nOther=dword:123456789\n";
    write(junk);
    HKEY key = nullptr;
    LONG status = RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Maker\\Store", 0, KEY_READ, &key);
    // The damaged header may or may not yield a key; both are accepted. What matters is that no
    // value comes from it: MemSize follows a header without its closing bracket, and Other has
    // nine hex digits, one too many for 32 bits.
    if (status == 0) {
        BYTE data[16];
        for (const char *name : {"MemSize", "Flags", "Other"}) {
            DWORD size = sizeof data;
            EXPECT_EQ(RegQueryValueExA(key, name, nullptr, nullptr, data, &size),
                      static_cast<LONG>(ERROR_FILE_NOT_FOUND))
                << name;
        }
        RegCloseKey(key);
    } else {
        EXPECT_EQ(status, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

TEST_F(KernelRegistry, AFifoOrADeviceAsTheFileHoldsNoKeysAndIsNotWaitedFor) {
    const std::string fifo = dir + "/registry.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // A blocking open of a FIFO without a writer would not return, and reading /dev/zero would
    // never end. The one-second limit turns either into a failed check.
    for (const std::string &name : {fifo, std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        setenv("KBRAPI101_CONFIG", name.c_str(), 1);
        const childcall::Answer a = childcall::within(std::chrono::milliseconds(1000), [] {
            HKEY key = nullptr;
            return RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Maker\\Store", 0, KEY_READ, &key);
        });
        EXPECT_TRUE(a.answered);
        EXPECT_EQ(a.result, static_cast<LONG>(ERROR_FILE_NOT_FOUND));
    }
}

// KBRAPI101_CONFIG is used as it stands and wins over HOME. Without it the path is built under
// XDG_CONFIG_HOME, and without that under .config in HOME.
TEST(KernelRegistryPath, DefaultsFollowXdg) {
    unsetenv("KBRAPI101_CONFIG");
    setenv("XDG_CONFIG_HOME", "/x/config", 1);
    EXPECT_EQ(registryFilePath(), "/x/config/kbrapi101/registry.ini");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(registryFilePath(), "/home/someone/.config/kbrapi101/registry.ini");
    setenv("KBRAPI101_CONFIG", "/etc/kb.ini", 1);
    EXPECT_EQ(registryFilePath(), "/etc/kb.ini");
    unsetenv("KBRAPI101_CONFIG");
}

TEST(KernelModules, OnlyTheDrawingLibraryAndItsOneFunction) {
    HMODULE gdi = LoadLibraryA("GDI32.DLL");
    ASSERT_NE(gdi, nullptr);
    EXPECT_EQ(LoadLibraryA("gdi32.dll"), gdi);
    using EnableFn = BOOL (*)(BOOL);
    auto fn = reinterpret_cast<EnableFn>(GetProcAddress(gdi, "EnableEUDC"));
    ASSERT_EQ(fn, &EnableEUDC);
    EXPECT_FALSE(fn(TRUE));
    SetLastError(0);
    EXPECT_EQ(GetProcAddress(gdi, "TextOutA"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    // GetProcAddress accepts an ordinal as a small number in the pointer argument, so the value
    // must be refused without being read as a string.
    EXPECT_EQ(GetProcAddress(gdi, reinterpret_cast<LPCSTR>(static_cast<uintptr_t>(7))), nullptr); // an ordinal
    EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);
    SetLastError(0);
    EXPECT_EQ(LoadLibraryA("user32.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    // The library was loaded twice above, so two frees succeed and the third fails. After that the
    // handle no longer finds even the one function.
    EXPECT_TRUE(FreeLibrary(gdi));
    EXPECT_TRUE(FreeLibrary(gdi));
    EXPECT_FALSE(FreeLibrary(gdi));
    EXPECT_EQ(GetProcAddress(gdi, "EnableEUDC"), nullptr);
}

TEST(KernelMessages, MessageBoxWritesAndReturns) {
    testing::internal::CaptureStderr();
    // Caption and text go to standard error on one line, and IDOK comes back without waiting for a
    // user.
    EXPECT_EQ(MessageBoxA(nullptr, "Out of paper", "Printer", MB_OK | MB_ICONSTOP), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Printer: Out of paper\n");
}
