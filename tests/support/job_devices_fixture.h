// Base of the test fixtures that run jobs: the screen DC, the virtual
// printer's DC and a scratch folder, made before each test and given back
// after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/win.h"

class JobDevicesTest : public ::testing::Test {
protected:
    // The scratch folder is made as /tmp/<prefix>XXXXXX.
    explicit JobDevicesTest(const char *scratchPrefix) : scratchPrefix_(scratchPrefix) {}

    void SetUp() override {
        screenDc = win::GetDC(nullptr);
        printerDc = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
        ASSERT_NE(screenDc, nullptr);
        ASSERT_NE(printerDc, nullptr);
        std::string tmpl = "/tmp/" + scratchPrefix_ + "XXXXXX";
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        win::ReleaseDC(nullptr, screenDc);
        win::DeleteDC(printerDc);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    std::string path(const std::string &name) const { return (dir / name).string(); }

    win::HDC screenDc = nullptr;
    win::HDC printerDc = nullptr;
    std::filesystem::path dir;

private:
    std::string scratchPrefix_;
};
