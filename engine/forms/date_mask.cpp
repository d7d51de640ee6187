/*
 * Fills a date picture with the digit groups of a value. The value is first split into up to six
 * groups and the mask into letter runs; a second pass over the mask copies its other characters
 * and writes a group, an era year or an era name where a run stands. The first three groups also
 * make the date by which the era is looked up. Double-byte characters are stepped over whole, as
 * their second byte can equal a picture letter.
 */
#include "forms/date_mask.h"

#include <cctype>
#include <vector>

#include "forms/era_table.h"
#include "platform/win.h"

namespace {

bool isLead(char c) { return win::IsDBCSLeadByte(static_cast<unsigned char>(c)) != 0; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

char pictureLetter(char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    switch (u) {
    case 'Y':
    case 'M':
    case 'D':
    case 'H':
    case 'N':
    case 'S':
    case 'G':
    case 'E': return u;
    default: return 0;
    }
}

struct Run {
    char letter;
    int length;
};

// An empty group counts as 0, so a value with fewer than three groups still yields a date number.
int64_t groupValue(const std::string &group) {
    int64_t v = 0;
    for (char c : group) v = v * 10 + (c - '0'); // at most 9 digits
    return v;
}

// Widens with leading zeros but does not cut: "5" at width 2 gives "05", while "2024" at width 2
// stays "2024".
void appendPadded(std::string &out, const std::string &digits, int width) {
    if (static_cast<int>(digits.size()) < width) out.append(static_cast<size_t>(width) - digits.size(), '0');
    out.append(digits);
}

} // namespace

int fillDateMask(const JobContext *job, std::string_view mask, std::string_view value, std::string &out,
                 size_t outMax) {
    out.clear();
    if (mask.empty() || value.empty()) return 0;

    // Digit groups of the value.
    std::string groups[DATE_MAX_GROUPS];
    int groupCount = 0;
    bool inGroup = false;
    for (size_t i = 0; i < value.size() && groupCount <= DATE_MAX_GROUPS; ++i) {
        const char c = value[i];
        if (isDigit(c)) {
            // A tenth digit in a row starts a new group, which keeps groupValue within its range;
            // a seventh group ends the scan.
            if (!inGroup || groups[groupCount - 1].size() == DATE_MAX_GROUP_DIGITS) {
                if (groupCount == DATE_MAX_GROUPS) break;
                ++groupCount;
                inGroup = true;
            }
            groups[groupCount - 1].push_back(c);
            continue;
        }
        inGroup = false;
        if (isLead(c)) ++i;
    }

    // Letter runs of the mask.
    std::vector<Run> runs;
    int runCount = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (isLead(c)) {
            ++i;
            continue;
        }
        const char letter = pictureLetter(c);
        if (letter == 0) continue;
        int length = 1;
        while (i + 1 < mask.size() && length < DATE_MAX_RUN_LENGTH && pictureLetter(mask[i + 1]) == letter) {
            ++i;
            ++length;
        }
        ++runCount;
        // Runs past the seventh keep no length: their digits go out unpadded.
        runs.push_back(Run{letter, runCount <= DATE_MAX_RUNS ? length : 0});
    }

    // A bare time has its hour in the first group: mask "HH:NN" with value "9:05" has 2 runs and 2
    // groups, so H and N read groups 0 and 1 and give "09:05".
    const bool timeShift = runCount <= 4 && groupCount <= 3;
    const int64_t year = groupValue(groups[0]);
    // The value 2024/5/1 becomes 20240501.
    const int64_t date = year * 10000 + groupValue(groups[1]) * 100 + groupValue(groups[2]);
    EraName era;
    int64_t eraYear = 0;
    eraOfDate(job, date, year, era, eraYear);

    size_t nextRun = 0;
    char lastLetter = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (isLead(c)) {
            out.push_back(c);
            if (i + 1 < mask.size()) out.push_back(mask[++i]);
        } else if (const char letter = pictureLetter(c); letter != 0) {
            if (letter == lastLetter) continue;
            lastLetter = letter;
            if (nextRun >= runs.size()) continue;
            const Run run = runs[nextRun++];
            switch (run.letter) {
            case 'Y': appendPadded(out, groups[0], run.length); break;
            case 'M': appendPadded(out, groups[1], run.length); break;
            case 'D': appendPadded(out, groups[2], run.length); break;
            case 'H': appendPadded(out, groups[timeShift ? 0 : 3], run.length); break;
            case 'N': appendPadded(out, groups[timeShift ? 1 : 4], run.length); break;
            case 'S': appendPadded(out, groups[timeShift ? 2 : 5], run.length); break;
            case 'E': appendPadded(out, std::to_string(eraYear), run.length); break;
            // Other run lengths of G write nothing, among them the 0 of a run past the seventh.
            case 'G':
                if (run.length == 1) out.append(era.letter);
                else if (run.length == 2) out.append(era.character);
                else if (run.length == 3) out.append(era.twoCharacters);
                break;
            }
        } else {
            out.push_back(c);
            lastLetter = 0;
        }
        // Checked after each step through the mask, so a text over the limit is dropped whole
        // rather than cut.
        if (out.size() > outMax) {
            out.clear();
            return -72;
        }
    }
    return 0;
}
