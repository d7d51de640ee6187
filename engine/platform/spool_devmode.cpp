// DEVMODE and IPP job options, both ways. The public part keeps the home
// layout; the private tail after dmSize holds the queue's options as
// "name=value" words, so a DEVMODE stored in a file prints the same again.
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cups/cups.h>
#include <cups/pwg.h>

#include "platform/printer_dc.h"
#include "platform/spool_ipp.h"
#include "platform/win_spool.h"

namespace win::spool {

namespace {

// A DEVMODE may be shorter than this struct, so a member counts only when dmSize reaches its end.
// Its field bit then says whether the value was set at all.
bool has(const DEVMODEA *dm, DWORD bit, size_t offset, size_t size) {
    return dm->dmSize >= offset + size && (dm->dmFields & bit) != 0;
}
// Offset and size come from the member's name; the bit must still be the DM_ flag that belongs to
// that member.
#define KB_HAS(dm, bit, member) has(dm, bit, offsetof(DEVMODEA, member), sizeof(dm->member))

// Keeps each name once: a name already in the list keeps its place and takes the new value.
// optionsFromDevMode relies on this to let later settings replace earlier ones.
void put(Options &o, const std::string &name, const std::string &value) {
    for (auto &[n, v] : o)
        if (n == name) {
            v = value;
            return;
        }
    o.emplace_back(name, value);
}

// One row of a two-way table: ippOf reads it from code to keyword, codeOf from keyword to code.
struct Code {
    int code;
    const char *ipp;
};
constexpr Code SOURCES[] = {{1, "top"},    {2, "bottom"},   {3, "middle"},
                            {4, "manual"}, {5, "envelope"}, {7, "auto"}};
constexpr Code DUPLEX[] = {{DMDUP_SIMPLEX, "one-sided"},
                           {DMDUP_VERTICAL, "two-sided-long-edge"},
                           {DMDUP_HORIZONTAL, "two-sided-short-edge"}};

// Null for a code without a row; the caller then leaves the option out rather than sending a
// guess.
const char *ippOf(const Code *table, size_t n, int code) {
    for (size_t i = 0; i < n; ++i)
        if (table[i].code == code) return table[i].ipp;
    return nullptr;
}
// 0 means the keyword has no row. No row uses that code, so devModeForQueue can test the result
// directly as a condition.
int codeOf(const Code *table, size_t n, const std::string &ipp) {
    for (size_t i = 0; i < n; ++i)
        if (ipp == table[i].ipp) return table[i].code;
    return 0;
}

// The PWG name of a paper size: the named size of that size, or a custom
// size when there is none or the queue does not offer it.
std::string pwgName(int widthTenths, int lengthTenths, const std::vector<std::string> &offered) {
    // libcups counts in hundredths of a millimetre: A4 is 2100 by 2970 here and 21000 by 29700
    // there.
    const pwg_media_t *m = pwgMediaForSize(widthTenths * 10, lengthTenths * 10);
    if (!m || !m->pwg) return "";
    if (offered.empty() || std::find(offered.begin(), offered.end(), m->pwg) != offered.end() ||
        std::strncmp(m->pwg, "custom_", 7) == 0)
        return m->pwg;
    // This name is spelled from the size alone. Should the formatting fail, the standard name is
    // sent after all.
    char custom[128];
    if (!pwgFormatSizeName(custom, sizeof custom, "custom", nullptr, widthTenths * 10, lengthTenths * 10,
                           nullptr))
        return m->pwg;
    return custom;
}

} // namespace

// Tries the PWG name first, then a legacy name such as "A4". The outputs are written only on
// success, so a caller can preset its fallback in them. Hundredths of a millimetre are rounded to
// tenths: 21590 by 27940 becomes 2159 by 2794.
bool mediaSizeTenthsMm(const std::string &media, int *width, int *length) {
    const pwg_media_t *m = media.empty() ? nullptr : pwgMediaForPWG(media.c_str());
    if (!m) m = media.empty() ? nullptr : pwgMediaForLegacy(media.c_str());
    if (!m || m->width <= 0 || m->length <= 0) return false;
    *width = (m->width + 5) / 10;
    *length = (m->length + 5) / 10;
    return true;
}

// The private tail is read first and the public members after it, so a member an application
// changed wins over the stored word of the same name. Tail words without a public counterpart pass
// through unchanged.
Options optionsFromDevMode(const void *devMode, const std::vector<std::string> &offered) {
    Options o;
    const auto *dm = static_cast<const DEVMODEA *>(devMode);
    // The field bits must lie within dmSize before they can be read. A null or shorter DEVMODE
    // gives no options, which leaves the choice to the queue.
    if (!dm || dm->dmSize < offsetof(DEVMODEA, dmFields) + sizeof(DWORD)) return o;
    if (dm->dmDriverExtra > 0) {
        // The tail is ours only when it is a NUL-terminated option text.
        const char *tail = reinterpret_cast<const char *>(dm) + dm->dmSize;
        if (std::memchr(tail, '\0', dm->dmDriverExtra)) {
            // The parsed array belongs to libcups and is freed below; put has copied the names and
            // values into strings by then.
            cups_option_t *opts = nullptr;
            const int n = cupsParseOptions(tail, 0, &opts);
            for (int i = 0; i < n; ++i) put(o, opts[i].name, opts[i].value);
            cupsFreeOptions(n, opts);
        }
    }
    if (KB_HAS(dm, DM_ORIENTATION, dmOrientation))
        put(o, "orientation-requested", dm->dmOrientation == DMORIENT_LANDSCAPE ? "4" : "3");
    int w = 0, h = 0;
    bool paper = KB_HAS(dm, DM_PAPERSIZE, dmPaperSize) && gdi::paperSizeTenthsMm(dm->dmPaperSize, &w, &h);
    // An explicit size replaces the one from the paper code, but only when both width and length
    // are set and positive; one alone is ignored.
    if (KB_HAS(dm, DM_PAPERWIDTH, dmPaperWidth) && dm->dmPaperWidth > 0 &&
        KB_HAS(dm, DM_PAPERLENGTH, dmPaperLength) && dm->dmPaperLength > 0) {
        w = dm->dmPaperWidth;
        h = dm->dmPaperLength;
        paper = true;
    }
    if (paper) {
        const std::string name = pwgName(w, h, offered);
        if (!name.empty()) put(o, "media", name);
    }
    if (KB_HAS(dm, DM_COPIES, dmCopies) && dm->dmCopies > 0) put(o, "copies", std::to_string(dm->dmCopies));
    if (KB_HAS(dm, DM_DEFAULTSOURCE, dmDefaultSource))
        if (const char *s = ippOf(SOURCES, std::size(SOURCES), dm->dmDefaultSource)) put(o, "media-source", s);
    // Only a positive quality is a resolution in dpi; the negative values are the DMRES_ grades.
    // 600 alone gives "600dpi", while 600 with a y resolution of 1200 gives "600x1200dpi".
    if (KB_HAS(dm, DM_PRINTQUALITY, dmPrintQuality) && dm->dmPrintQuality > 0) {
        int y = dm->dmPrintQuality;
        if (KB_HAS(dm, DM_YRESOLUTION, dmYResolution) && dm->dmYResolution > 0) y = dm->dmYResolution;
        put(o, "printer-resolution",
            y == dm->dmPrintQuality ? std::to_string(y) + "dpi"
                                    : std::to_string(dm->dmPrintQuality) + "x" + std::to_string(y) + "dpi");
    }
    if (KB_HAS(dm, DM_COLOR, dmColor))
        put(o, "print-color-mode", dm->dmColor == DMCOLOR_MONOCHROME ? "monochrome" : "color");
    if (KB_HAS(dm, DM_DUPLEX, dmDuplex))
        if (const char *s = ippOf(DUPLEX, std::size(DUPLEX), dm->dmDuplex)) put(o, "sides", s);
    if (KB_HAS(dm, DM_COLLATE, dmCollate))
        put(o, "multiple-document-handling",
            dm->dmCollate == DMCOLLATE_TRUE ? "separate-documents-collated-copies"
                                            : "separate-documents-uncollated-copies");
    return o;
}

// Returns the DEVMODE bytes followed by the option tail, the layout optionsFromDevMode takes apart
// again. A field bit is set only for what the queue states or what has a default here.
std::string devModeForQueue(const Queue &q) {
    DEVMODEA dm{};
    // The struct starts zeroed and at most CCHDEVICENAME - 1 bytes are copied, so a long name is
    // cut but still ends in a NUL.
    std::strncpy(reinterpret_cast<char *>(dm.dmDeviceName), q.name.c_str(), CCHDEVICENAME - 1);
    dm.dmSpecVersion = DM_SPECVERSION;
    dm.dmSize = sizeof(DEVMODEA);
    dm.dmFields = DM_ORIENTATION | DM_PAPERSIZE | DM_COPIES | DM_COLLATE;
    // IPP numbers landscape 4 and reverse landscape 5; DEVMODE has one landscape for both.
    // Anything else counts as portrait.
    dm.dmOrientation = q.orientation == 4 || q.orientation == 5 ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT;
    int w = 2100, h = 2970; // A4 when the queue does not say
    mediaSizeTenthsMm(q.media, &w, &h);
    dm.dmPaperSize = static_cast<SHORT>(gdi::paperCodeOfSize(w, h));
    // Width and length say a size only a user size needs: on the home system
    // they outrank the paper code.
    if (dm.dmPaperSize == DMPAPER_USER) {
        dm.dmFields |= DM_PAPERWIDTH | DM_PAPERLENGTH;
        dm.dmPaperWidth = static_cast<SHORT>(w);
        dm.dmPaperLength = static_cast<SHORT>(h);
    }
    dm.dmScale = 100;
    // Counts outside 1 to 32766 become a single copy, which also keeps the value within a SHORT.
    dm.dmCopies = static_cast<SHORT>(q.copies > 0 && q.copies < 0x7FFF ? q.copies : 1);
    dm.dmCollate = q.documentHandling == "separate-documents-uncollated-copies" ? DMCOLLATE_FALSE
                                                                                : DMCOLLATE_TRUE;
    if (q.xdpi > 0) {
        dm.dmFields |= DM_PRINTQUALITY | DM_YRESOLUTION;
        dm.dmPrintQuality = static_cast<SHORT>(q.xdpi);
        // A queue that gives only one resolution has it used in both directions.
        dm.dmYResolution = static_cast<SHORT>(q.ydpi > 0 ? q.ydpi : q.xdpi);
    }
    if (!q.colorMode.empty()) {
        dm.dmFields |= DM_COLOR;
        dm.dmColor = q.colorMode == "monochrome" || q.colorMode == "process-monochrome" ? DMCOLOR_MONOCHROME
                                                                                        : DMCOLOR_COLOR;
    }
    if (const int d = codeOf(DUPLEX, std::size(DUPLEX), q.sides)) {
        dm.dmFields |= DM_DUPLEX;
        dm.dmDuplex = static_cast<SHORT>(d);
    }
    if (const int s = codeOf(SOURCES, std::size(SOURCES), q.mediaSource)) {
        dm.dmFields |= DM_DEFAULTSOURCE;
        dm.dmDefaultSource = static_cast<SHORT>(s);
    }
    // The queue's own words for what the public part says.
    std::string tail;
    // Joins the words with single spaces, the form cupsParseOptions splits again. An empty value
    // adds nothing, since a bare "name=" would override a setting with nothing.
    auto word = [&](const char *name, const std::string &value) {
        if (value.empty()) return;
        if (!tail.empty()) tail += ' ';
        tail += name;
        tail += '=';
        tail += value;
    };
    word("media", q.media);
    word("media-source", q.mediaSource);
    word("print-color-mode", q.colorMode);
    word("sides", q.sides);
    // Options that do not fit are the queue's defaults anyway.
    if (tail.size() >= DEVMODE_OPTIONS_SIZE) tail.clear();
    // The text is shorter than the fixed size at this point, so the padding leaves at least one
    // NUL, which optionsFromDevMode requires before it reads the tail.
    tail.resize(DEVMODE_OPTIONS_SIZE, '\0');
    dm.dmDriverExtra = static_cast<WORD>(tail.size());
    // The tail must follow the struct directly: dmSize is the size of the struct, and readers find
    // the tail at that offset.
    std::string out(reinterpret_cast<const char *>(&dm), sizeof dm);
    out += tail;
    return out;
}

} // namespace win::spool
