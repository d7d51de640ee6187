/*
 * Converts printer settings between three forms: a DEVMODE, a 13-field text and a settings file.
 * One field index links the DM_ bits, the member offsets and the parsed values, so text is built
 * and read by the same loop over that index. Parsed settings or the bytes of a file end in
 * applyDevModeSettings, which changes a printer's DEVMODE in place. Sizes stated inside a DEVMODE
 * or file are checked before members beyond them are touched.
 */
#include "jobs/printer_settings_text.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "core/quoted_fields.h"
#include "jobs/printer_codes.h"
#include "jobs/spooler_jobs.h"

// The order is the field order of the text and must match MEMBER_OFFSETS entry for entry; a swap
// in one table alone would write values into the wrong members.
const win::DWORD DEVMODE_TEXT_BITS[DEVMODE_TEXT_FIELDS] = {
    win::DM_ORIENTATION, win::DM_PAPERSIZE,     win::DM_PAPERLENGTH,  win::DM_PAPERWIDTH, win::DM_SCALE,
    win::DM_COPIES,      win::DM_DEFAULTSOURCE, win::DM_PRINTQUALITY, win::DM_COLOR,      win::DM_DUPLEX,
    win::DM_YRESOLUTION, win::DM_TTOPTION,      win::DM_COLLATE,
};

namespace {

// Byte offsets of the members, in text order.
constexpr size_t MEMBER_OFFSETS[DEVMODE_TEXT_FIELDS] = {
    offsetof(win::DEVMODEA, dmOrientation),   offsetof(win::DEVMODEA, dmPaperSize),
    offsetof(win::DEVMODEA, dmPaperLength),   offsetof(win::DEVMODEA, dmPaperWidth),
    offsetof(win::DEVMODEA, dmScale),         offsetof(win::DEVMODEA, dmCopies),
    offsetof(win::DEVMODEA, dmDefaultSource), offsetof(win::DEVMODEA, dmPrintQuality),
    offsetof(win::DEVMODEA, dmColor),         offsetof(win::DEVMODEA, dmDuplex),
    offsetof(win::DEVMODEA, dmYResolution),   offsetof(win::DEVMODEA, dmTTOption),
    offsetof(win::DEVMODEA, dmCollate),
};

// Each field's text fits easily; longer fields are cut, their number kept.
constexpr size_t FIELD_BUFFER_SIZE = 32;

// Matches a single bit exactly; a combination of bits or an unlisted one gives -1.
int fieldIndex(win::DWORD bit) {
    for (int i = 0; i < DEVMODE_TEXT_FIELDS; ++i)
        if (DEVMODE_TEXT_BITS[i] == bit) return i;
    return -1;
}

// The member is inside the DEVMODE's public part.
bool carries(const win::DEVMODEA *dm, int i) { return dm->dmSize >= MEMBER_OFFSETS[i] + sizeof(int16_t); }

// Copies bytes by offset, with no check of its own: callers test carries first, as a driver's
// public part may end before the member.
int16_t member(const win::DEVMODEA *dm, int i) {
    int16_t v;
    std::memcpy(&v, reinterpret_cast<const uint8_t *>(dm) + MEMBER_OFFSETS[i], sizeof v);
    return v;
}

void setMember(win::DEVMODEA *dm, int i, int16_t v) {
    std::memcpy(reinterpret_cast<uint8_t *>(dm) + MEMBER_OFFSETS[i], &v, sizeof v);
}

// Sign and leading digits, the value kept in 16 bits as the member holds it.
int16_t fieldNumber(const char *field) {
    bool negative = false;
    if (*field == '-' || *field == '+') negative = *field++ == '-';
    uint32_t v = 0;
    for (; *field >= '0' && *field <= '9'; ++field) v = v * 10 + static_cast<uint32_t>(*field - '0');
    // Negating in unsigned arithmetic wraps without undefined behaviour: "-5" becomes 0xFFFFFFFB,
    // whose low 16 bits read as -5. A number too large keeps its low 16 bits, so "70000" gives
    // 4464.
    if (negative) v = 0u - v;
    return static_cast<int16_t>(static_cast<uint16_t>(v & 0xFFFFu));
}

int32_t textLength(const char *text) {
    const size_t n = strnlen(text, INT32_MAX - 1);
    return static_cast<int32_t>(n);
}

// Compares only the header, which is all that is copied from the file, with the printer's own
// DEVMODE.
bool fits(const win::DEVMODEA *printer, const uint8_t *file, size_t fileSize) {
    if (fileSize < SETTINGS_FILE_MIN_SIZE) return false;
    win::DEVMODEA head{};
    std::memcpy(&head, file, SETTINGS_FILE_MIN_SIZE);
    // The size must agree too: whatever reads the DEVMODE later takes its
    // dmSize and dmDriverExtra as the block's length.
    return head.dmSpecVersion == printer->dmSpecVersion && head.dmDriverVersion == printer->dmDriverVersion &&
           head.dmDriverExtra == printer->dmDriverExtra && head.dmSize == printer->dmSize &&
           fileSize >= size_t{printer->dmSize} + printer->dmDriverExtra;
}

} // namespace

int32_t devModeFieldText(const win::DEVMODEA *dm, win::DWORD bit, char *text) {
    text[0] = '\0';
    const int i = fieldIndex(bit);
    // The member must be both flagged in dmFields and inside dmSize. An unknown bit or a null
    // DEVMODE also gives empty text.
    if (!dm || i < 0 || !(dm->dmFields & bit) || !carries(dm, i)) return 0;
    return std::snprintf(text, DEVMODE_FIELD_TEXT_SIZE, "%hd", member(dm, i));
}

// Empty fields keep their commas so that positions stay fixed: orientation 1 and copies 2 alone
// give "1,,,,,2,,,,,,,".
std::string devModeSettingsText(const win::DEVMODEA *dm) {
    std::string text;
    for (int i = 0; i < DEVMODE_TEXT_FIELDS; ++i) {
        char field[DEVMODE_FIELD_TEXT_SIZE];
        devModeFieldText(dm, DEVMODE_TEXT_BITS[i], field);
        if (i > 0) text += ',';
        text += field;
    }
    return text;
}

// Turns "2,,,,,3" into orientation 2 and copies 3 with just those two bits set. Null text gives
// settings with no bits.
DevModeSettings parseDevModeSettings(const char *text) {
    DevModeSettings s;
    if (!text) return s;
    const int32_t length = textLength(text);
    for (int i = 0; i < DEVMODE_TEXT_FIELDS; ++i) {
        char field[FIELD_BUFFER_SIZE];
        if (getQuotedField(i, 0, length, text, field, sizeof field) <= 0) continue;
        s.flags |= DEVMODE_TEXT_BITS[i];
        s.values[i] = fieldNumber(field);
    }
    return s;
}

// A member beyond the DEVMODE's public part keeps the value 0.
DevModeSettings devModeSettingsOf(const win::DEVMODEA *dm) {
    DevModeSettings s;
    s.flags = dm->dmFields;
    for (int i = 0; i < DEVMODE_TEXT_FIELDS; ++i)
        if (carries(dm, i)) s.values[i] = member(dm, i);
    return s;
}

void applyDevModeSettings(win::PRINTER_INFO_2A *info, const DevModeSettings *settings, const uint8_t *file,
                          size_t fileSize) {
    // A record without a DEVMODE has nothing to change.
    if (!info || !info->pDevMode) return;
    win::DEVMODEA *dm = info->pDevMode;
    if (file) {
        // A file takes precedence: even when it does not fit, `settings` is not applied. The
        // length comes from the printer's DEVMODE, and fits has checked that the file holds that
        // many bytes.
        if (fits(dm, file, fileSize)) std::memcpy(dm, file, size_t{dm->dmSize} + dm->dmDriverExtra);
        return;
    }
    if (!settings) return;
    for (int i = 0; i < DEVMODE_TEXT_FIELDS; ++i)
        if ((settings->flags & DEVMODE_TEXT_BITS[i]) && carries(dm, i)) setMember(dm, i, settings->values[i]);
    // A paper code says the paper; the old width and length said another.
    const win::DWORD size = win::DM_PAPERWIDTH | win::DM_PAPERLENGTH;
    // ",9" drops both old measures, while ",9,2970,2100" brings its own and skips this. Giving
    // either one is enough to skip it.
    if ((settings->flags & win::DM_PAPERSIZE) && !(settings->flags & size)) {
        dm->dmFields &= ~size;
        dm->dmPaperWidth = dm->dmPaperLength = 0;
    }
    dm->dmFields |= settings->flags;
}

int32_t readSettingsFile(const char *path, std::vector<uint8_t> *bytes) {
    // No name counts as no file, which is not an error.
    if (!path || !path[0]) return 0;
    win::HANDLE f = win::CreateFileA(path, win::GENERIC_READ, win::FILE_SHARE_READ, nullptr, win::OPEN_EXISTING,
                                     win::FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == win::INVALID_HANDLE_VALUE) return 0;
    win::DWORD high = 0;
    const win::DWORD size = win::GetFileSize(f, &high);
    int32_t result = 1;
    // GetFileSize returns the low 32 bits, so a nonzero high part means a file far over the limit.
    if (size == win::INVALID_FILE_SIZE || high != 0 || size < SETTINGS_FILE_MIN_SIZE ||
        size > SETTINGS_FILE_MAX_SIZE) {
        result = ERR_SETTINGS_FILE_DAMAGED;
    } else {
        try {
            bytes->assign(size, 0);
        } catch (const std::bad_alloc &) {
            result = ERR_MEMORY_OR_BUFFER;
        }
    }
    win::DWORD got = 0;
    // Failures are kept in `result` instead of returned, so that the handle is closed on each
    // path.
    if (result == 1 && (!win::ReadFile(f, bytes->data(), size, &got, nullptr) || got != size))
        result = ERR_SETTINGS_FILE_DAMAGED;
    win::CloseHandle(f);
    if (result != 1) return result;
    // Only the header is copied, because the file may be shorter than a full DEVMODEA.
    win::DEVMODEA head{};
    std::memcpy(&head, bytes->data(), SETTINGS_FILE_MIN_SIZE);
    if (head.dmSize < SETTINGS_FILE_MIN_SIZE || size_t{head.dmSize} + head.dmDriverExtra > bytes->size())
        return ERR_SETTINGS_FILE_DAMAGED;
    return 1;
}

// The name sits at the start of the DEVMODE. The bound covers a name that fills its array without
// a terminator, and empty bytes.
std::string settingsFileDeviceName(const std::vector<uint8_t> &bytes) {
    const char *name = reinterpret_cast<const char *>(bytes.data());
    return std::string(name, strnlen(name, std::min<size_t>(bytes.size(), win::CCHDEVICENAME)));
}
