// Set-up of the form tests that run jobs: the screen DC, the virtual
// printer's DC, a scratch folder for form files, and the builder forms.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "core/job_context.h"
#include "core/job_table.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "support/form_builder.h"
#include "support/job_devices_fixture.h"

class FormJobTest : public JobDevicesTest {
protected:
    FormJobTest() : JobDevicesTest("kbforms") {}
    void TearDown() override {
        for (int32_t h : handles) kbClose(h);
        EXPECT_EQ(openJobCount(), 0);
        JobDevicesTest::TearDown();
    }
    std::string write(const fb::Form &f, const std::string &name = "form.frm") {
        const std::string p = path(name);
        EXPECT_TRUE(fb::writeForm(f, p));
        return p;
    }
    std::string writeBytes(const std::vector<uint8_t> &b, const std::string &name) {
        const std::string p = path(name);
        EXPECT_TRUE(fb::writeBytes(b, p));
        return p;
    }
    // A job of `kind` on the virtual printer (PDF jobs on the default one);
    // output files go to the scratch folder.
    int32_t open(int32_t kind) {
        const std::string out = path("out" + std::to_string(handles.size()));
        const KBHDC printer = kind == DEVICE_PDF ? 0 : reinterpret_cast<KBHDC>(printerDc);
        const int32_t h = kbCreate(kind, 0, printer, 0, 0, 0, out.c_str());
        EXPECT_GT(h, 0) << "kind " << kind << " open error " << kbGetOpenError();
        if (h > 0) handles.push_back(h);
        return h;
    }
    JobContext &job(int32_t h) {
        JobContext *j = liveJob(h);
        if (j == nullptr) throw std::runtime_error("no such job");
        return *j;
    }

    std::vector<int32_t> handles;
};

// A plain A4 form of one or more sections with a line and a box.
inline fb::Form plainForm(int version = 801) {
    fb::Form f;
    f.version = version;
    fb::Section s;
    s.name = "MAIN";
    s.marginLeft = 144;
    s.marginTop = 288;
    s.height = 1440;
    s.items = {fb::line(0, 0, 1000, 0), fb::box(100, 100, 500, 500)};
    f.sections = {s};
    f.page = s;
    return f;
}
