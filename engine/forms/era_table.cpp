/*
 * Finds the era and era year of a date, first among the definitions stored in the job's slots and
 * then in the built-in table. storeEraDefinition checks a definition for its length alone, and
 * eraOfDate runs parseEraDefinition over the slots on every call, so a malformed definition is
 * passed over at lookup, not refused when stored.
 */
#include "forms/era_table.h"

#include <cstring>

#include "core/job_context.h"
#include "platform/win.h"

bool parseEraDefinition(std::string_view definition, EraName &era) {
    std::string_view fields[4];
    size_t start = 0;
    // The fourth field runs to the end of the text, so a fourth colon stays inside it and is left
    // to the length check. The lengths 8, 1, 2 and 4 with three colons make the 18 bytes of
    // ERA_DEFINITION_BYTES.
    for (int i = 0; i < 4; ++i) {
        const size_t colon = i < 3 ? definition.find(':', start) : definition.size();
        if (colon == std::string_view::npos) return false;
        fields[i] = definition.substr(start, colon - start);
        start = colon + 1;
    }
    if (fields[0].size() != 8 || fields[1].size() != 1 || fields[2].size() != 2 || fields[3].size() != 4)
        return false;
    int64_t day = 0;
    for (char c : fields[0]) {
        if (c < '0' || c > '9') return false;
        day = day * 10 + (c - '0');
    }
    // Written after all checks, so a false return leaves the caller's era as it was.
    era.firstDay = day;
    era.letter.assign(1, fields[1].front());
    era.character.assign(fields[2]);
    era.twoCharacters.assign(fields[3]);
    return true;
}

void eraOfDate(const JobContext *job, int64_t date, int64_t year, EraName &era, int64_t &eraYear) {
    era = EraName{};
    if (job != nullptr) {
        bool found = false;
        for (const char *slot : job->eraDefinitions) {
            EraName candidate;
            if (!parseEraDefinition(std::string_view(slot, strnlen(slot, ERA_SLOT_SIZE)), candidate)) continue;
            if (candidate.firstDay > date) continue;
            // The strict comparison lets the earlier slot win when two definitions have the same
            // first day.
            if (!found || candidate.firstDay > era.firstDay) {
                era = candidate;
                found = true;
            }
        }
        if (found) {
            // The year of the first day counts as year 1: with 20190501, 2019 gives 2019 - 2019 +
            // 1 = 1. A configured era that matches is taken even if a built-in one began later.
            eraYear = year - era.firstDay / 10000 + 1;
            return;
        }
    }
    for (const BuiltInEra &b : BUILT_IN_ERAS) {
        if (b.firstDay > date) continue;
        era.firstDay = b.firstDay;
        era.letter = b.letter;
        era.character = b.character;
        era.twoCharacters = b.twoCharacters;
        eraYear = year - b.yearOffset;
        return;
    }
    eraYear = year;
}

int32_t storeEraDefinition(JobContext &job, const char *text) {
    if (text == nullptr) return -2;
    // Full-width colons count as one byte each, as the definition is stored.
    const size_t length = strnlen(text, 3 * ERA_DEFINITION_BYTES);
    // Input cut at 54 bytes still leaves at least 27 here, so an overlong text fails the length
    // check below.
    std::string definition;
    for (size_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Double-byte characters are copied as a pair, so that a trail byte is not examined as a
        // character of its own.
        if (win::IsDBCSLeadByte(c) && i + 1 < length) {
            if (c == 0x81 && static_cast<unsigned char>(text[i + 1]) == 0x46) {
                definition.push_back(':');
            } else {
                definition.push_back(text[i]);
                definition.push_back(text[i + 1]);
            }
            ++i;
            continue;
        }
        definition.push_back(text[i]);
    }
    if (definition.size() != ERA_DEFINITION_BYTES) return -2;
    for (char *slot : job.eraDefinitions) {
        // An empty first byte marks a free slot.
        if (slot[0] != 0) continue;
        std::memcpy(slot, definition.data(), definition.size());
        slot[definition.size()] = 0;
        return 0;
    }
    return 0;
}
