// libFuzzer target over caller texts through the text boxes: kbDrawText in
// code page 932 and in UTF-8 (string mode 2), kbDrawTextW in UTF-16 and
// kbExtDrawText, horizontal and vertical, with kinsoku lists from a loaded
// form, word wrap, pitches, line modes and '@' faces. The first bytes pick
// the face and the box's settings; the rest is the text. Drawn on a small
// page-image job, and for some inputs on a PDF page.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "support/form_builder.h"

namespace {

constexpr size_t SETTINGS_BYTES = 6;

const char *const FACES[] = {"\x82\x6C\x82\x72 \x96\xBE\x92\xA9",
                             "@\x82\x6C\x82\x72 \x96\xBE\x92\xA9",
                             "\x82\x6C\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4E",
                             "@MS UI Gothic",
                             "Arial",
                             "Courier New",
                             "NoSuchFace"};
constexpr size_t FACE_COUNT = sizeof FACES / sizeof FACES[0];
// The same faces as UTF-8 names, for string mode 2.
const char *const UTF8_FACES[FACE_COUNT] = {"\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D",
                                            "@\xEF\xBC\xAD\xEF\xBC\xB3 \xE6\x98\x8E\xE6\x9C\x9D",
                                            "\xEF\xBC\xAD\xEF\xBC\xB3 \xE3\x82\xB4\xE3\x82\xB7\xE3\x83\x83"
                                            "\xE3\x82\xAF",
                                            "@MS UI Gothic",
                                            "Arial",
                                            "Courier New",
                                            "NoSuchFace"};

// A form whose header holds kinsoku lists of both kinds, loaded into each job.
const std::vector<uint8_t> &kinsokuForm() {
    static const std::vector<uint8_t> bytes = [] {
        fb::Form f;
        f.version = 801;
        f.kinsokuStart = "\x81\x41\x81\x42\x81\x76\x81\x78)]}.,!?";
        f.kinsokuEnd = "\x81\x75\x81\x77([{";
        fb::Section s;
        s.name = "A";
        s.paperWidth = s.areaWidth = 2880;
        s.paperHeight = s.areaHeight = 2880;
        f.sections = {s};
        f.page = s;
        return fb::buildForm(f);
    }();
    return bytes;
}

void drawText(int32_t handle, const uint8_t *settings, const uint8_t *text, size_t size) {
    fuzz::Job job(handle);
    if (!job.open()) __builtin_trap(); // the job itself must open
    const fuzz::MemoryFile form(kinsokuForm().data(), kinsokuForm().size());
    kbSetForm(handle, form.path(), 1, "", 100, 0, 0);
    kbStartDoc(handle, "fuzz", nullptr);
    const uint8_t flags = settings[0], more = settings[1];
    const int32_t call = (more >> 6) & 3;
    // In string mode 2 the face comes in UTF-8 too.
    if (call == 1) kbSetLong(handle, KB_LONG_STRING_MODE, KB_STRINGS_UTF8);
    const char *const *faces = call == 1 ? UTF8_FACES : FACES;
    // Size in tenths of a point, width in percent, angle in degrees.
    kbSetFont(handle, faces[settings[5] % FACE_COUNT], 40 + settings[4] % 400, more & 1, (more >> 1) & 1,
              (more & 4) ? 50 + settings[3] % 150 : 100, (more & 8) ? (settings[3] % 4) * 90 : 0);
    const int32_t charPitch = static_cast<int8_t>(settings[2]) / 8;
    const int32_t linePitch = static_cast<int8_t>(settings[3]) / 8;
    const int32_t align = flags & 3, direction = (flags >> 2) & 3, lineMode = ((flags >> 4) & 7) % 5;
    const int32_t kinsoku = (more >> 4) & 1, wordWrap = (more >> 5) & 1;
    const int32_t right = 500 + (settings[2] % 40) * 100, bottom = 500 + (settings[3] % 40) * 100;
    switch (call) {
    case 0:
    case 1: {
        const std::string t(reinterpret_cast<const char *>(text), size);
        kbDrawText(handle, 100, 100, right, bottom, charPitch, linePitch, align, direction, lineMode, kinsoku,
                   wordWrap, t.c_str());
        break;
    }
    case 2: {
        std::vector<uint16_t> t(size / 2 + 1, 0);
        for (size_t i = 0; i + 1 < size; i += 2) t[i / 2] = static_cast<uint16_t>(text[i] | (text[i + 1] << 8));
        kbDrawTextW(handle, 100, 100, right, bottom, charPitch, linePitch, align, direction, lineMode, kinsoku,
                    wordWrap, t.data());
        break;
    }
    default: {
        const std::string t(reinterpret_cast<const char *>(text), size);
        kbExtDrawText(handle, 100, 100, right, bottom, align, 100 + settings[2] % 200, settings[3] % 100,
                      t.c_str());
        break;
    }
    }
    kbEndPage(handle);
    kbEndDoc(handle);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < SETTINGS_BYTES || size > 4096) return 0;
    const uint8_t *text = data + SETTINGS_BYTES;
    const size_t length = size - SETTINGS_BYTES;
    drawText(fuzz::openImageJob(), data, text, length);
    if (fuzz::mix(data, size) % 4 == 0) drawText(fuzz::openPdfJob(), data, text, length);
    return 0;
}
