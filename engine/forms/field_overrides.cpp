/*
 * Keeps a list of property changes for single fields in the job and answers lookups in it. A
 * setting is checked for range, its name is resolved first as a data field and then as a grid
 * cell, and the result is either handed to the command recorder or appended to the list. Lookups
 * walk the list from the front, so of two entries for the same item and property the one set first
 * wins. Painting a background is such a lookup followed by a filled rectangle, with the PDF
 * drawing state set before it and put back after it.
 */
#include "forms/field_overrides.h"

#include <cstring>
#include <new>

#include "core/command_recorder.h"
#include "core/export_guard.h"
#include "core/form_position.h"
#include "core/job_context.h"
#include "core/job_table.h"
#include "core/page_start.h"
#include "core/result_codes.h"
#include "core/string_modes.h"
#include "core/units.h"
#include "draw/device_layer.h"
#include "forms/field_item_mask.h"
#include "forms/field_values.h"
#include "forms/form_draw.h"
#include "forms/item_texts.h"
#include "kbrapi101.h"
#include "pdf/pdf_facade.h"
#include "platform/win.h"

using namespace form;

namespace {

constexpr int32_t PDF_FILL_SOLID = 1;
// Nine digits give at most 999999999, which fits an int32_t; a tenth could overflow it.
constexpr int MAX_CELL_DIGITS = 9;

// A stored 0 stands for all rows or columns: an override set for "T@R2" has column 0 and so
// matches row 2 in whatever column is asked for.
bool matchesCell(int32_t wanted, int32_t stored) { return stored == 0 || stored == wanted; }

bool isCellLetter(char c) { return c == 'R' || c == 'r' || c == 'C' || c == 'c'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The digits at `at` (at most nine): false for more in a row.
bool readCellNumber(std::string_view s, size_t &at, int32_t &number, bool &any) {
    number = 0;
    any = false;
    int digits = 0;
    while (at < s.size() && isDigit(s[at])) {
        // The count is tested before the digit is added, so a tenth digit ends the parse while the
        // number still holds nine.
        if (++digits > MAX_CELL_DIGITS) return false;
        number = number * 10 + (s[at++] - '0');
        any = true;
    }
    return true;
}

// The suffix after '@': letters R and C, each with up to nine digits.
int32_t parseCellSuffix(std::string_view s, int32_t &row, int32_t &column) {
    size_t at = 0;
    int32_t number = 0;
    bool any = false;
    // Digits straight after the '@' are passed over when nothing follows.
    if (!readCellNumber(s, at, number, any)) return -1;
    // "T@12" is accepted and leaves row and column at 0, the whole grid, while "T@12R3" is
    // malformed.
    if (any) return at == s.size() ? 0 : -1;
    char previous = 0;
    bool previousHadDigits = false;
    while (at < s.size()) {
        const char letter = static_cast<char>(s[at] & ~0x20); // 'r' -> 'R', 'c' -> 'C'
        if (!isCellLetter(s[at])) return -1;
        // A letter may directly follow itself while it has no number yet: "RR3" gives row 3, but
        // "R2R3" is refused.
        if (letter == previous && previousHadDigits) return -1;
        ++at;
        if (!readCellNumber(s, at, number, any)) return -1;
        (letter == 'R' ? row : column) = number;
        previous = letter;
        previousHadDigits = any;
    }
    return 0;
}

// The first '@' of a double-byte name, or npos.
size_t findCellMark(std::string_view name) {
    for (size_t i = 0; i < name.size(); ++i) {
        // The second byte of a double-byte character can have the value of '@', so it is skipped
        // together with its lead byte. A lead byte that ends the name has no partner and is
        // compared like a plain byte.
        if (win::IsDBCSLeadByte(static_cast<uint8_t>(name[i])) && i + 1 < name.size()) {
            ++i;
            continue;
        }
        if (name[i] == '@') return i;
    }
    return std::string_view::npos;
}

bool isSelectionButton(const uint8_t *record) { return record[DATA2_BUTTON_STYLE] >= SELECTION_BUTTON_STYLE; }

// Value range and name length are checked before a page is begun, so such errors leave the page
// state alone. A data field is looked up by the full name before any '@' is parsed, so a data
// field with '@' in its name takes precedence over a grid cell.
int32_t setFieldLong(int32_t handle, const char *nameArgument, int32_t property, int32_t value) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    if (!overrideValueAllowed(property, value) || nameArgument == nullptr) return ERR_BAD_ARGUMENT;
    const AnsiArgument converted(nameArgument, job->stringMode);
    const char *name = converted.get();
    // Reading stops one byte past the limit: a result of 41 means too long, whatever follows.
    const size_t length = name ? strnlen(name, FIELD_OVERRIDE_NAME_MAX + 1) : 0;
    if (length < 1 || length > FIELD_OVERRIDE_NAME_MAX) return ERR_BAD_ARGUMENT;
    if (const int32_t page = beginPageIfNeeded(handle); page != 0) return page;
    // The job is looked up again after the page start, so the code below does not rest on a
    // pointer taken before it.
    job = liveJob(handle);
    if (job == nullptr) return ERR_BAD_HANDLE;
    const FormLayout &layout = job->formLayouts[0];

    int kind = 0;
    const int32_t field = findDataField(*job, std::string_view(name, length), kind);
    if (field >= 0) {
        if (kind == KIND_DATA2 && isSelectionButton(layoutRecord(layout, kind, field))) return ERR_BAD_ARGUMENT;
        // While recording, the setting goes to the recorder and is not added to the job's list
        // here.
        if (isRecording(*job)) return recordSetFieldLong(handle, name, property, value);
        return addFieldOverride(handle, property, value, kind, 0, 0, field);
    }
    std::string grid;
    int32_t row = 0, column = 0;
    // "T@R2C3" gives grid "T", row 2 and column 3. A bare grid name gives 0 for both, which sets
    // the whole grid.
    if (parseGridCellName(std::string_view(name, length), grid, row, column) != 0) return FIELD_ERR_NO_FIELD;
    const int32_t index = findNamedItem(layout, KIND_GRID, grid);
    if (index < 0) return FIELD_ERR_NO_FIELD;
    if (isRecording(*job)) return recordSetFieldLong(handle, name, property, value);
    return addFieldOverride(handle, property, value, KIND_GRID, column, row, index);
}

} // namespace

bool overrideValueAllowed(int32_t property, int32_t value) {
    switch (property) {
    case OVERRIDE_SIZE: return value >= 1 && value <= 2000;
    case OVERRIDE_BOLD:
    case OVERRIDE_ITALIC: return value == 0 || value == 1;
    case OVERRIDE_ALIGNMENT: return value >= 0 && value <= 3;
    case OVERRIDE_RULE1:
    case OVERRIDE_RULE2: return value >= 0 && value <= 7;
    case OVERRIDE_RULE_OFFSET: return value >= -50 && value <= 50;
    case OVERRIDE_TEXT_COLOUR:
    case OVERRIDE_BACKGROUND:
    case OVERRIDE_OUTLINE_COLOUR: return true;
    default: return false;
    }
}

int32_t clearFieldOverrides(int32_t handle) {
    if (JobContext *job = liveJob(handle)) {
        job->fieldOverrides.clear();
        job->fieldOverrides.shrink_to_fit();
    }
    return 0;
}

int32_t addFieldOverride(int32_t handle, int32_t property, int32_t value, int32_t kind, int32_t column,
                         int32_t row, int32_t index) {
    JobContext *job = liveJob(handle);
    if (job == nullptr) return -1;
    try {
        // The initialiser follows the member order of FieldOverride, not that of the parameters:
        // the index comes first here and last there.
        job->fieldOverrides.push_back({index, kind, column, row, property, value});
    } catch (const std::bad_alloc &) {
        job->fieldOverrides.clear();
        job->fieldOverrides.shrink_to_fit();
        return -1;
    }
    return 0;
}

int32_t findFieldOverride(int32_t handle, int32_t kind, int32_t property, int32_t index, int32_t column,
                          int32_t row, int32_t *out) {
    const JobContext *job = liveJob(handle);
    if (job == nullptr) return -1;
    for (const FieldOverride &o : job->fieldOverrides) {
        if (o.itemKind != kind || o.itemIndex != index || o.property != property) continue;
        // Column and row count for grids only; for other kinds whatever the caller passes is
        // ignored.
        if (kind == KIND_GRID && (!matchesCell(column, o.column) || !matchesCell(row, o.row))) continue;
        // A null `out` just asks whether an override exists; when -1 is returned, `out` is left
        // unchanged.
        if (out != nullptr) *out = o.value;
        return 0;
    }
    return -1;
}

int32_t drawOverrideBackground(int32_t handle, win::HDC dc, int32_t kind, int32_t index, int32_t column,
                               int32_t row, int32_t x, int32_t y, int32_t width, int32_t height) {
    int32_t colour = 0;
    if (findFieldOverride(handle, kind, OVERRIDE_BACKGROUND, index, column, row, &colour) != 0) return 0;
    JobContext *job = liveJob(handle);
    if (job == nullptr) return 0;
    PdfDocument *pdf = isPdf(*job) ? job->pdfDocument : nullptr;
    // The null line style leaves the box without an outline, matching the PS_NULL pen created
    // below.
    if (pdf != nullptr) {
        pdfSetFillKind(pdf, PDF_FILL_SOLID);
        pdfSetFillColor(pdf, static_cast<uint32_t>(colour));
        pdfSetLineWidth(pdf, 0);
        pdfSetDashStyle(pdf, win::PS_NULL);
    }
    const win::HBRUSH brush = win::CreateSolidBrush(static_cast<win::COLORREF>(colour));
    const win::HPEN pen = win::CreatePen(win::PS_NULL, 0, 0);
    win::HGDIOBJ brushOld1 = nullptr, brushOld2 = nullptr, penOld1 = nullptr, penOld2 = nullptr;
    if (brush != nullptr) devSelectPair(handle, dc, brush, &brushOld1, &brushOld2);
    if (pen != nullptr) devSelectPair(handle, dc, pen, &penOld1, &penOld2);
    // The far edges are summed in 64 bits and then saturated, since x + width could overflow an
    // int32_t.
    const int64_t right = int64_t{x} + width, bottom = int64_t{y} + height;
    // A Win32 rectangle leaves out its right and bottom edges, hence the 1 added to both in device
    // units.
    devRectangle(handle, dc, formToDeviceX(*job, x), formToDeviceY(*job, y),
                 formToDeviceX(*job, saturateToInt32(right)) + 1,
                 formToDeviceY(*job, saturateToInt32(bottom)) + 1);
    // The fill colour, line width and dash style changed above are set back from the job's current
    // text colour and pen, so later PDF output does not inherit the background's.
    if (pdf != nullptr) {
        pdfSetFillKind(pdf, PDF_FILL_SOLID);
        pdfSetFillColor(pdf, static_cast<uint32_t>(job->textColor));
        pdfSetLineWidth(pdf,
                        mm100ToDevice(job->currentPenWidth, saturateToInt32(int64_t{job->outputDpi} * 100)));
        pdfSetDashStyle(pdf, job->currentPenStyle);
    }
    // Selections are undone in reverse order, and only for objects that were created, as the old
    // handles are filled in only then.
    if (pen != nullptr) devRestorePairDelete(handle, dc, penOld1, penOld2);
    if (brush != nullptr) devRestorePairDelete(handle, dc, brushOld1, brushOld2);
    return 0;
}

int32_t parseGridCellName(std::string_view name, std::string &baseName, int32_t &row, int32_t &column) {
    row = 0;
    column = 0;
    const size_t mark = findCellMark(name);
    // Without a mark, npos makes substr take the whole name. The base name is set even when the
    // suffix turns out malformed.
    baseName.assign(name.substr(0, mark));
    if (mark == std::string_view::npos) return 0;
    // The suffix is parsed into locals so that a malformed one leaves row and column at 0 instead
    // of half filled.
    int32_t r = 0, c = 0;
    if (parseCellSuffix(name.substr(mark + 1), r, c) != 0) return -1;
    row = r;
    column = c;
    return 0;
}

extern "C" KB_API int32_t kbSetFieldLong(int32_t handle, const char *name, int32_t property, int32_t value) {
    return guardExport(ERR_BAD_ARGUMENT, [&] { return setFieldLong(handle, name, property, value); });
}
