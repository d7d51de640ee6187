// Shared set-up of the job tests: the screen DC, the virtual printer's DC and
// a scratch folder; every test must leave no job open.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/job_devices_fixture.h"

inline KBHDC asApi(win::HDC dc) { return reinterpret_cast<KBHDC>(dc); }
inline KBHWND asApi(win::HWND w) { return reinterpret_cast<KBHWND>(w); }

// A DC value no table ever issued.
inline KBHDC foreignDc() { return static_cast<KBHDC>(0x00ABCDEF); }

class JobTest : public JobDevicesTest {
protected:
    JobTest() : JobDevicesTest("kbcore") {}
    void SetUp() override {
        JobDevicesTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(openJobCount(), 0);
    }
    void TearDown() override {
        EXPECT_EQ(openJobCount(), 0) << "a test left a job open";
        JobDevicesTest::TearDown();
    }
};

// Runs a command and gives its exit status.
inline int runCommand(const std::string &command) {
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}
