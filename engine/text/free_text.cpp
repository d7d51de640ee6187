/*
 * Turns a free-text request and the current font into a text record, so that free text can be laid
 * out like an item. The request is checked before the record is touched; then the record is
 * zeroed, the switches and font values are narrowed to their field sizes, and the box is converted
 * to twips.
 */
#include "text/free_text.h"

#include <cstring>
#include <limits>

#include "core/units.h"

namespace {

// The cast turns a negative value into a huge one, so one comparison tests both ends: -1 becomes
// 4294967295.
bool within(int32_t v, uint32_t highest) { return static_cast<uint32_t>(v) <= highest; }

bool pitchWithin(int32_t points) { return points >= PITCH_MIN && points <= PITCH_MAX; }

int16_t clampI16(int32_t v) {
    // Out-of-range values stop at the limit and do not wrap: a text length of 40000 is stored as
    // 32767.
    if (v > std::numeric_limits<int16_t>::max()) return std::numeric_limits<int16_t>::max();
    if (v < std::numeric_limits<int16_t>::min()) return std::numeric_limits<int16_t>::min();
    return static_cast<int16_t>(v);
}

} // namespace

int32_t checkFreeTextArguments(const FreeTextRequest &r) {
    if (!within(r.alignment, 3) || !within(r.direction, 3) || !within(r.lineMode, 2) || !within(r.kinsoku, 1) ||
        !within(r.wordWrap, 1) || !pitchWithin(r.charPitch) || !pitchWithin(r.linePitch))
        return -2;
    return 0;
}

int32_t buildFreeTextRecord(const FreeTextRequest &r, const FreeTextFont &font, TextAttributes2 &record) {
    if (checkFreeTextArguments(r) != 0) return -2;
    std::memset(&record, 0, sizeof record);
    TextAttributes &a = record.base;
    a.textMode = 1;
    a.fillPattern = 1;
    a.alignment = static_cast<int16_t>(r.alignment);
    a.direction = static_cast<int16_t>(r.direction);
    a.lineMode = static_cast<uint8_t>(r.lineMode);
    a.kinsoku = static_cast<uint8_t>(r.kinsoku);
    a.wordWrap = static_cast<uint8_t>(r.wordWrap);
    a.widthPercent = clampI16(font.widthPercent);
    a.angle = clampI16(font.angle);
    a.size = clampI16(font.size);
    a.bold = static_cast<uint8_t>(font.bold);
    a.italic = static_cast<uint8_t>(font.italic);
    a.textLength = clampI16(r.textLength);
    // Stored with the bias; the check above keeps it inside the byte.
    a.charPitch = static_cast<uint8_t>(r.charPitch + PITCH_BIAS);
    a.linePitch = static_cast<uint8_t>(r.linePitch + PITCH_BIAS);
    const int32_t x = hundredthMmToTwips(r.left);
    const int32_t y = hundredthMmToTwips(r.top);
    a.x = x;
    a.y = y;
    // Both edges are converted before subtracting, so left plus width meets the converted right
    // edge without a second rounding. A reversed box gives a negative width.
    a.width = saturateToInt32(static_cast<int64_t>(hundredthMmToTwips(r.right)) - x);
    a.height = saturateToInt32(static_cast<int64_t>(hundredthMmToTwips(r.bottom)) - y);
    return 0;
}
