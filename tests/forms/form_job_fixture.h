// Set-up of the form tests that run jobs: the screen DC, the virtual
// printer's DC, a scratch folder for form files, and the builder forms.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
        keepPages();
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

    // What printed() does around its steps: `beforeForm` right after the job
    // opens, `beforeStart` after kbSetForm, `fill` after kbStartDoc.
    struct PrintSteps {
        std::function<void(int32_t)> beforeForm, beforeStart, fill;
        int32_t drawResult = KB_OK; // what kbDrawForm is to give
    };
    // `form` printed on a new job of `kind` into the scratch file `file`, at
    // `zoom` percent, drawn whole on one page; the job is closed and its
    // context as the page was drawn is given back.
    JobContext printed(int32_t kind, const fb::Form &form, const std::string &file, int32_t zoom) {
        return printed(kind, form, file, zoom, PrintSteps{});
    }
    JobContext printed(int32_t kind, const fb::Form &form, const std::string &file, int32_t zoom,
                       const PrintSteps &steps) {
        const std::string out = path("out" + std::to_string(handles.size()));
        const int32_t h = open(kind);
        if (steps.beforeForm) steps.beforeForm(h);
        EXPECT_EQ(kbSetForm(h, write(form, file + ".frm").c_str(), 1, nullptr, zoom, 0, 0), 0);
        if (steps.beforeStart) steps.beforeStart(h);
        EXPECT_EQ(kbStartDoc(h, file.c_str(), kind == DEVICE_PDF ? nullptr : path(file).c_str()), 0);
        if (steps.fill) steps.fill(h);
        EXPECT_EQ(kbDrawForm(h, KB_DRAW_ALL), steps.drawResult);
        JobContext copy = job(h);
        EXPECT_EQ(kbEndPage(h), 0);
        EXPECT_EQ(kbEndDoc(h), 0);
        EXPECT_EQ(kbClose(h), 0);
        handles.erase(std::find(handles.begin(), handles.end(), h));
        if (kind == DEVICE_PDF) std::filesystem::rename(out, path(file));
        return copy;
    }

    // When set, the environment variable of this name names a folder the
    // scratch folder's PNG and PDF files are copied to, for looking at them.
    const char *keepPagesVariable = nullptr;

    std::vector<int32_t> handles;

private:
    void keepPages() {
        const char *folder = keepPagesVariable ? std::getenv(keepPagesVariable) : nullptr;
        if (folder == nullptr) return;
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        for (const auto &f : std::filesystem::directory_iterator(dir, ec))
            if (f.path().extension() == ".png" || f.path().extension() == ".pdf")
                std::filesystem::copy_file(f.path(), std::filesystem::path(folder) / f.path().filename(),
                                           std::filesystem::copy_options::overwrite_existing, ec);
    }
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
