/*
 * Walks a GSUB table from its header to the feature list, gathers the lookups that the 'vert'
 * features name, turns each into a glyph map and runs every glyph through those maps.
 * readVerticalForms drives this: readLookup unwraps extension subtables, readSingleSubstitution
 * expands either format, and coverage lists the glyphs a subtable applies to. Arrays are measured
 * with fits before they are walked; one that does not fit adds nothing.
 */
#include "pdf/pdf_vertical_forms.h"

#include <set>
#include <vector>

#include "pdf/pdf_sfnt.h"

namespace pdf {
namespace {

using sfnt::s16;
using sfnt::u16;
using sfnt::u32;

constexpr uint32_t kSingleSubstitution = 1;
constexpr uint32_t kExtension = 7;

// Whether `count` records of `size` bytes from `at` lie inside the table.
bool fits(std::string_view t, size_t at, size_t count, size_t size) {
    // Dividing the space left avoids a product that could overflow, and testing `at` first keeps
    // the subtraction from wrapping below zero.
    return at <= t.size() && count <= (t.size() - at) / size;
}

// The covered glyphs of a coverage table with their coverage indexes.
std::vector<std::pair<uint16_t, uint32_t>> coverage(std::string_view t, size_t at) {
    std::vector<std::pair<uint16_t, uint32_t>> out;
    const uint32_t format = u16(t, at), count = u16(t, at + 2);
    if (format == 1 && fits(t, at + 4, count, 2)) {
        for (uint32_t i = 0; i < count; ++i) out.emplace_back(static_cast<uint16_t>(u16(t, at + 4 + 2 * i)), i);
    } else if (format == 2 && fits(t, at + 4, count, 6)) {
        for (uint32_t r = 0; r < count; ++r) {
            const size_t record = at + 4 + 6 * size_t(r);
            const uint32_t first = u16(t, record), last = u16(t, record + 2), index = u16(t, record + 4);
            // A range 100 to 102 with start index 5 gives 100:5, 101:6 and 102:7. The size limit
            // stops overlapping ranges from growing the list without end.
            for (uint32_t g = first; g <= last && out.size() < 0x10000; ++g)
                out.emplace_back(static_cast<uint16_t>(g), index + (g - first));
        }
    }
    return out;
}

// emplace keeps an entry that is already there, so the first subtable of a lookup that covers a
// glyph decides its form.
void readSingleSubstitution(std::string_view t, size_t at, std::map<uint16_t, uint16_t> &out) {
    const uint32_t format = u16(t, at);
    const size_t covered = at + u16(t, at + 2);
    if (format == 1) {
        // The sum wraps at 16 bits: glyph 10 with delta -20 becomes 65526.
        const int32_t delta = s16(t, at + 4);
        for (const auto &[glyph, index] : coverage(t, covered))
            out.emplace(glyph, static_cast<uint16_t>((glyph + delta) & 0xFFFF));
    } else if (format == 2) {
        const uint32_t count = u16(t, at + 4);
        if (!fits(t, at + 6, count, 2)) return;
        for (const auto &[glyph, index] : coverage(t, covered))
            if (index < count) out.emplace(glyph, static_cast<uint16_t>(u16(t, at + 6 + 2 * size_t(index))));
    }
}

// One lookup's substitutions; lookups of other types give none.
std::map<uint16_t, uint16_t> readLookup(std::string_view t, size_t at) {
    std::map<uint16_t, uint16_t> out;
    const uint32_t type = u16(t, at), count = u16(t, at + 4);
    if (!fits(t, at + 6, count, 2)) return out;
    for (uint32_t i = 0; i < count; ++i) {
        size_t sub = at + u16(t, at + 6 + 2 * size_t(i));
        uint32_t subType = type;
        if (type == kExtension) {
            if (u16(t, sub) != 1) continue;
            subType = u16(t, sub + 2);
            // The 32-bit offset counts from the extension subtable itself, so it is added to `sub`
            // and not to the lookup's start.
            sub += u32(t, sub + 4);
        }
        if (subType == kSingleSubstitution) readSingleSubstitution(t, sub, out);
    }
    return out;
}

} // namespace

std::map<uint16_t, uint16_t> readVerticalForms(std::string_view gsub) {
    std::map<uint16_t, uint16_t> forms;
    if (gsub.size() < 10 || u16(gsub, 0) != 1) return forms;
    const size_t features = u16(gsub, 6), lookups = u16(gsub, 8);
    const uint32_t featureCount = u16(gsub, features);
    if (!fits(gsub, features + 2, featureCount, 6)) return forms;
    // The set drops repeated indexes and sorts them, so a lookup named by several features runs
    // once and in lookup-list order.
    std::set<uint32_t> used;
    for (uint32_t i = 0; i < featureCount; ++i) {
        const size_t record = features + 2 + 6 * size_t(i);
        if (gsub.substr(record, 4) != "vert") continue;
        const size_t feature = features + u16(gsub, record + 4);
        const uint32_t count = u16(gsub, feature + 2);
        if (!fits(gsub, feature + 4, count, 2)) continue;
        for (uint32_t k = 0; k < count; ++k) used.insert(u16(gsub, feature + 4 + 2 * size_t(k)));
    }
    const uint32_t lookupCount = u16(gsub, lookups);
    std::vector<std::map<uint16_t, uint16_t>> steps;
    for (uint32_t index : used)
        if (index < lookupCount && fits(gsub, lookups + 2, lookupCount, 2))
            steps.push_back(readLookup(gsub, lookups + u16(gsub, lookups + 2 + 2 * size_t(index))));
    // Every glyph a lookup names, through all the lookups in turn.
    for (const auto &step : steps)
        for (const auto &[glyph, form] : step) forms.emplace(glyph, glyph);
    // If the first step maps 5 to 9 and the second 9 to 12, both 5 and 9 end at 12.
    for (auto &[glyph, form] : forms)
        for (const auto &step : steps)
            if (auto found = step.find(form); found != step.end()) form = found->second;
    for (auto it = forms.begin(); it != forms.end();) it = it->first == it->second ? forms.erase(it) : ++it;
    return forms;
}

} // namespace pdf
