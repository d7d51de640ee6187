/*
 * Fills the line-start and line-end kinsoku lists of a text context, first as multibyte copies of
 * the form header fields and then as UTF-16 made from those copies. Each list is zero-filled
 * before it is written and stored with its length.
 */
#include "text/kinsoku_lists.h"

#include <cstring>

#include "core/form_format.h"
#include "core/text_context.h"
#include "platform/win.h"

namespace {

// copyList bounds its read by the size of the target array, so equal sizes keep it inside the
// header field.
static_assert(KINSOKU_NOT_AT_START_SIZE == form::KINSOKU_START_SIZE);
static_assert(KINSOKU_NOT_AT_END_SIZE == form::KINSOKU_END_SIZE);

int32_t copyList(char *to, int32_t size, const uint8_t *from) {
    const size_t n = strnlen(reinterpret_cast<const char *>(from), static_cast<size_t>(size - 1));
    std::memset(to, 0, static_cast<size_t>(size));
    std::memcpy(to, from, n);
    return static_cast<int32_t>(n);
}

int32_t convertList(char16_t *to, int32_t units, const char *from, int32_t length) {
    std::memset(to, 0, sizeof(char16_t) * static_cast<size_t>(units));
    if (length <= 0) return 0;
    // One byte never yields more than one unit, so the array less its
    // terminator always holds the conversion.
    win::MultiByteToWideChar(win::CP_ACP, win::MB_PRECOMPOSED, from, length, to, units - 1);
    // The length is counted from the zero-filled array, so a conversion that writes nothing gives
    // 0.
    int32_t n = 0;
    while (n < units - 1 && to[n] != 0) ++n;
    return n;
}

} // namespace

void loadKinsokuLists(TextContext &tc, const uint8_t *formHeader) {
    tc.notAtStartLength =
        copyList(tc.notAtStart, KINSOKU_NOT_AT_START_SIZE, formHeader + form::HDR_KINSOKU_START);
    tc.notAtEndLength = copyList(tc.notAtEnd, KINSOKU_NOT_AT_END_SIZE, formHeader + form::HDR_KINSOKU_END);
}

void makeKinsokuListsW(TextContext &tc) {
    tc.notAtStartLengthW =
        convertList(tc.notAtStartW, KINSOKU_NOT_AT_START_SIZE, tc.notAtStart, tc.notAtStartLength);
    tc.notAtEndLengthW = convertList(tc.notAtEndW, KINSOKU_NOT_AT_END_SIZE, tc.notAtEnd, tc.notAtEndLength);
}
