// Rows of GRID items set by name (kbSetFieldGrid, kbSetFieldGridW): each
// cell formatted through its column's mask, the cells joined by BEL and kept
// in the grid's value slot until the page ends.
#include "forms/grid_values.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "forms/date_mask.h"
#include "forms/field_chars.h"
#include "forms/field_item_mask.h"
#include "forms/field_values.h"
#include "forms/fill_mask.h"
#include "forms/grid_description.h"
#include "forms/item_texts.h"
#include "forms/item_values.h"
#include "forms/number_mask.h"
#include "kbrapi101.h"

using namespace form;

namespace {

// Goes through the readers' lookup so that the bounds check stays in one place. The cast is sound
// because the layout passed in is itself not const.
GridValueSlot *mutableGridSlot(FormLayout &layout, int32_t index) {
    return const_cast<GridValueSlot *>(gridValueSlot(layout, index));
}

// One cell through its mask. The cell's output is whatever the formatter
// left; the result is 0 or the formatter's negative code.
int formatCell(const JobContext &job, const std::string &mask, const std::string &cell, std::string &out) {
    out.clear();
    if (maskKind(mask) == MaskKind::Date) return fillDateMask(&job, mask, cell, out, GRID_CELL_OUTPUT_MAX);
    // Each fill formatter either claims the mask or answers FILL_NOT_THIS_KIND, which passes it on
    // to the next. The first claim is final, even when it is an error; a mask that neither claims
    // is taken as a number picture.
    for (auto fill : {fillAtMask, fillAmpMask}) {
        const int r = fill(job.truncateValues, mask, cell, out);
        if (r == FILL_NOT_THIS_KIND) continue;
        return r == FILL_DONE ? 0 : r;
    }
    const int r = numberMaskCode(formatNumberMask(mask.c_str(), cell.c_str(), out, job.maskOptionChar));
    // Numbers are padded on the left to the mask's length so that they line up in the column. An
    // empty output stays empty instead of becoming a run of blanks.
    if (!out.empty()) out = rightAligned(out, mask.size());
    return r;
}

// The same for a UTF-16 cell: fill masks on UTF-16, pictures on the code page.
int formatCellW(const JobContext &job, const std::string &mask, const std::u16string &cell,
                std::u16string &out) {
    out.clear();
    // Date masks skip the UTF-16 attempts, and a mask that neither wide fill claims falls out of
    // the loop. Both then take the code-page route below, where characters the code page lacks
    // cannot survive the conversion.
    if (maskKind(mask) != MaskKind::Date) {
        const std::u16string maskW = ansiToWide(mask);
        for (auto fill : {fillAtMaskW, fillAmpMaskW}) {
            const int r = fill(job.truncateValues, maskW, cell, out);
            if (r == FILL_NOT_THIS_KIND) continue;
            return r == FILL_DONE ? 0 : r;
        }
    }
    std::string outA;
    const int r = formatCell(job, mask, wideToAnsi(cell), outA);
    out = ansiToWide(outA);
    return r;
}

// The copy includes the terminating zero and belongs to the caller. It must come from malloc,
// because the slots release their rows with std::free. Null means no memory.
template <class Char> Char *heapCopy(const std::basic_string<Char> &text) {
    auto *copy = static_cast<Char *>(std::malloc((text.size() + 1) * sizeof(Char)));
    if (copy != nullptr) std::memcpy(copy, text.c_str(), (text.size() + 1) * sizeof(Char));
    return copy;
}

// The row's cells formatted and joined; the last negative code or 0.
template <class Char, class Format> int32_t formatRow(const GridSpec &spec, const std::basic_string<Char> &text,
                                                      Char separator, Format format,
                                                      std::basic_string<Char> &row) {
    int32_t result = 0;
    // The grid's columns drive the loop, not the cells in the text. With 3 columns, "a,b" still
    // formats an empty third cell through its mask, and a fourth cell in the text would be
    // ignored. A grid without columns gives an empty row.
    for (int64_t i = 0; i < spec.columns; ++i) {
        std::basic_string<Char> out;
        const int r = format(spec.mask(i), cellOfText(text, i, separator), out);
        // A failing cell does not stop the row: its output is still joined, so later cells keep
        // their columns. A later error replaces an earlier one, so -72 followed by -71 returns
        // -71.
        if (r < 0) result = r;
        if (i > 0) row.push_back(static_cast<Char>(GRID_CELL_SEPARATOR));
        row += out;
    }
    return result;
}

// Exactly one of `text` and `textW` must be set; `textW` is dereferenced whenever `text` is null.
// `item` picks the record with the masks and `slot` the place for the values, so the two may
// differ.
int32_t setRow(JobContext &job, int32_t item, int32_t slot, int32_t row, const std::string *text,
               const std::u16string *textW) {
    FormLayout &layout = job.formLayouts[0];
    GridValueSlot *values = mutableGridSlot(layout, slot);
    if (values == nullptr || layoutRecord(layout, KIND_GRID, item) == nullptr) return FIELD_ERR_NO_FIELD;
    const GridSpec spec = readGridSpecFields(layout, item);
    // The first two tests keep `row - 1` inside the slot's arrays, whatever row count the GridSpec
    // claims; the third holds the row to the grid's own count.
    if (row < 1 || row > GRID_VALUE_ROWS || row > spec.rows) return ERR_BAD_ARGUMENT;
    int32_t result = 0;
    if (text != nullptr) {
        std::string joined;
        result = formatRow<char>(
            spec, *text, job.fieldSeparator,
            [&](const std::string &mask, const std::string &cell, std::string &out) {
                return formatCell(job, mask, cell, out);
            },
            joined);
        char *copy = heapCopy(joined);
        // The copy is made before the old row is freed, so running out of memory leaves the
        // previous text in place.
        if (copy == nullptr) return ERR_OUT_OF_MEMORY;
        std::free(values->rowText[row - 1]);
        values->rowText[row - 1] = copy;
        std::free(values->rowTextW[row - 1]);
        values->rowTextW[row - 1] = nullptr;
    } else {
        // The separator goes through the same code-page conversion as the masks; if that gives
        // nothing, a comma is used.
        const std::u16string separator = ansiToWide(std::string(1, job.fieldSeparator));
        std::u16string joined;
        result = formatRow<char16_t>(
            spec, *textW, separator.empty() ? u',' : separator[0],
            [&](const std::string &mask, const std::u16string &cell, std::u16string &out) {
                return formatCellW(job, mask, cell, out);
            },
            joined);
        char16_t *copy = heapCopy(joined);
        if (copy == nullptr) return ERR_OUT_OF_MEMORY;
        std::free(values->rowTextW[row - 1]);
        values->rowTextW[row - 1] = copy;
        // The code-page text has to go, because readGridRowText looks at it first and would return
        // the old row instead of the new UTF-16 one.
        std::free(values->rowText[row - 1]);
        values->rowText[row - 1] = nullptr;
    }
    return result;
}

// Reads at most limit + 1 units, so an unterminated or very long name is not followed further. A
// result of limit + 1 means too long: with a limit of 5, a name of 9 units gives 6.
size_t unitCount(const char16_t *text, size_t limit) {
    size_t n = 0;
    while (n <= limit && text[n] != 0) ++n;
    return n;
}

std::u16string wideOf(const char *utf8) {
    const size_t bytes = std::strlen(utf8);
    if (bytes == 0) return {};
    if (bytes > 0x3FFFFFF0u) throw std::bad_alloc();
    // One unit per input byte is enough, since UTF-8 never needs fewer bytes than UTF-16 needs
    // units: a 4-byte character becomes 2 units. A conversion that reports no units gives an empty
    // string.
    std::vector<char16_t> wide(bytes + 1, u'\0');
    const int32_t units =
        utf8ToUtf16(utf8, static_cast<int32_t>(bytes), wide.data(), static_cast<int32_t>(bytes));
    return std::u16string(wide.data(), static_cast<size_t>(units > 0 ? units : 0));
}

int32_t setFieldGridWide(int32_t handle, const char16_t *name, int32_t row, const char16_t *text) {
    if (name == nullptr || row < 1 || row > GRID_VALUE_ROWS) return ERR_BAD_ARGUMENT;
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    const size_t units = unitCount(name, FIELD_NAME_MAX);
    if (units < 1 || units > FIELD_NAME_MAX) return ERR_BAD_ARGUMENT;
    // The row, handle and name length are checked first, so a call that fails on them starts no
    // page. An unknown field name is only noticed afterwards, when the page may already have
    // begun.
    if (const int32_t page = beginPageIfNeeded(handle); page != 0) return page;
    // The handle is resolved again after the page start instead of relying on the earlier pointer;
    // a job that is gone by then gives ERR_BAD_HANDLE.
    job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    // Stored names are code-page bytes, so the UTF-16 name is converted before the comparison.
    const int32_t item =
        findNamedItem(job->formLayouts[0], KIND_GRID, wideToAnsi(std::u16string_view(name, units)));
    if (item < 0) return FIELD_ERR_NO_FIELD;
    const char16_t *value = text != nullptr ? text : u"";
    // The call is recorded with the caller's raw text, before any mask is applied. If recording
    // fails, the row keeps its old value.
    if (isRecording(*job))
        if (const int32_t r = recordSetFieldGridW(handle, name, row, value); r != 0) return r;
    // Value slots run parallel to the GRID records, so the record's index serves as the slot's
    // index too.
    return setGridRowW(handle, item, item, row, value);
}

// In UTF-8 mode the name limit counts UTF-16 units, otherwise bytes. A null name or a dead handle
// skips the UTF-8 branch and is reported by the checks below it.
int32_t setFieldGridAnsi(int32_t handle, const char *name, int32_t row, const char *text) {
    JobContext *job = liveJob(handle);
    if (job != nullptr && name != nullptr && job->stringMode == STRING_MODE_UTF8) {
        // UTF-8 rows are kept as UTF-16.
        const std::u16string nameW = wideOf(name), textW = wideOf(text != nullptr ? text : "");
        return setFieldGridWide(handle, nameW.c_str(), row, textW.c_str());
    }
    if (row < 1 || row > GRID_VALUE_ROWS || name == nullptr) return ERR_BAD_ARGUMENT;
    if (job == nullptr) return ERR_BAD_HANDLE;
    const size_t bytes = strnlen(name, FIELD_NAME_MAX + 1);
    if (bytes < 1 || bytes > FIELD_NAME_MAX) return ERR_BAD_ARGUMENT;
    if (const int32_t page = beginPageIfNeeded(handle); page != 0) return page;
    job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    const int32_t item = findNamedItem(job->formLayouts[0], KIND_GRID, std::string_view(name, bytes));
    if (item < 0) return FIELD_ERR_NO_FIELD;
    const char *value = text != nullptr ? text : "";
    if (isRecording(*job))
        if (const int32_t r = recordSetFieldGrid(handle, name, row, value); r != 0) return r;
    return setGridRow(handle, item, item, row, value);
}

} // namespace

std::string cellOfText(const std::string &text, int64_t i, char separator) {
    return textField(text, i, separator);
}

// The loop runs one step past the last character so that the end of the text closes the final
// cell. In "a,,c" cell 1 is empty, cell 2 is "c", and cell 3 reaches the last return.
std::u16string cellOfText(const std::u16string &text, int64_t i, char16_t separator) {
    if (i < 0) return {};
    int64_t field = 0;
    size_t start = 0;
    for (size_t k = 0; k <= text.size(); ++k) {
        if (k < text.size() && text[k] != separator) continue;
        if (field == i) return text.substr(start, k - start);
        ++field;
        start = k + 1;
    }
    return {};
}

// A null text does not unset the row: it is formatted as empty cells and stored like any other
// value.
int32_t setGridRow(int32_t handle, int32_t item, int32_t slot, int32_t row, const char *text) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    const std::string value(text != nullptr ? text : "");
    return setRow(*job, item, slot, row, &value, nullptr);
}

int32_t setGridRowW(int32_t handle, int32_t item, int32_t slot, int32_t row, const char16_t *text) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    const std::u16string value(text != nullptr ? text : u"");
    return setRow(*job, item, slot, row, nullptr, &value);
}

extern "C" KB_API int32_t kbSetFieldGrid(int32_t handle, const char *name, int32_t row, const char *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldGridAnsi(handle, name, row, text); });
}

extern "C" KB_API int32_t kbSetFieldGridW(int32_t handle, const uint16_t *name, int32_t row,
                                          const uint16_t *text) {
    return guardExport(ERR_BAD_ARGUMENT, [&] {
        return setFieldGridWide(handle, reinterpret_cast<const char16_t *>(name), row,
                                reinterpret_cast<const char16_t *>(text));
    });
}
