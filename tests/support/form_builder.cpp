/*
 * Builds form files in memory from plain descriptions and writes them to disk. Small builder
 * functions each make an Item by setting fields of a zeroed record at fixed offsets; long texts,
 * point lists and group members are kept aside and split over continuation records when the
 * section is laid out. buildForm then joins the header, the section table, the font table and the
 * section bodies, in that order. An item is addressed by the position of its first record among
 * the records of its kind, so the layout code and itemIndexes must count records in the same way.
 * Override fields let a form declare counts, lengths or a check value that differ from its real
 * contents.
 */
#include "form_builder.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/shape2_item_format.h"

using namespace form;

namespace fb {

namespace {

// Where a kind keeps its text: the offset of the length in the first record, and the offset and
// size of the piece that each record holds.
struct Chunking {
    int lengthOffset;
    int chunkOffset;
    int chunkSize;
};

// False for a kind that has no text; `c` is then left as it was and itemRecords ignores any text
// given.
bool textChunking(int kind, Chunking &c) {
    switch (kind) {
    case KIND_TEXT:
    case KIND_DATA:
    case KIND_TEXT2:
    case KIND_DATA2: c = {TEXT_LENGTH, TEXT_CHUNK, TEXT_CHUNK_SIZE}; return true;
    case KIND_GRID: c = {GRID_SPEC_LENGTH, GRID_SPEC_CHUNK, GRID_SPEC_CHUNK_SIZE}; return true;
    case KIND_BIG: c = {BIG_PARAM_LENGTH, BIG_PARAM_CHUNK, BIG_PARAM_CHUNK_SIZE}; return true;
    default: return false;
    }
}

// Rounds up, and gives 0 for a = 0; callers that need at least one record provide for that
// themselves.
size_t ceilDiv(size_t a, size_t b) { return (a + b - 1) / b; }

// The records of one item: the first and its continuation records.
std::vector<std::vector<uint8_t>> itemRecords(const Item &it) {
    const int size = ITEM_RECORD_SIZES[it.kind];
    std::vector<std::vector<uint8_t>> records(1, it.record);
    // Brings the first record to the fixed size of its kind, cutting a longer one and padding a
    // shorter one with zeros.
    records[0].resize(size, 0);
    // Only ever adds zeroed records, so text, points and members can each ask for what they need
    // without undoing an earlier request.
    auto need = [&](size_t n) {
        while (records.size() < n) records.emplace_back(size, 0);
    };
    Chunking c{};
    if (it.hasText && textChunking(it.kind, c)) {
        writeI16(records[0].data(), c.lengthOffset, static_cast<int32_t>(it.text.size()));
        // With pieces of 100 bytes, a text of 250 takes three records, and its last byte, number
        // 249, goes to record 2 at position 49 of the piece. The full length stands in the first
        // record only.
        need(std::max<size_t>(1, ceilDiv(it.text.size(), c.chunkSize)));
        for (size_t i = 0; i < it.text.size(); ++i)
            records[i / c.chunkSize][c.chunkOffset + i % c.chunkSize] = static_cast<uint8_t>(it.text[i]);
    }
    // The x and y values of a record lie in two separate arrays, so a slot moves both offsets by
    // 4. The total count is written to the first record alone.
    if (!it.points.empty()) {
        writeI32(records[0].data(), POLYGON_POINT_COUNT, static_cast<int32_t>(it.points.size()));
        need(ceilDiv(it.points.size(), POLYGON_POINTS_PER_RECORD));
        for (size_t j = 0; j < it.points.size(); ++j) {
            auto &r = records[j / POLYGON_POINTS_PER_RECORD];
            const int slot = static_cast<int>(j % POLYGON_POINTS_PER_RECORD);
            writeI32(r.data(), POLYGON_POINT_X + 4 * slot, it.points[j].first);
            writeI32(r.data(), POLYGON_POINT_Y + 4 * slot, it.points[j].second);
        }
    }
    // Tested by kind and not by a filled list, so an empty group still gets its count of zero.
    // Kinds take 2 bytes a slot and indexes 4, hence the different steps.
    if (it.kind == KIND_GROUP) {
        writeI32(records[0].data(), GROUP_MEMBER_COUNT, static_cast<int32_t>(it.members.size()));
        need(ceilDiv(it.members.size(), GROUP_MEMBERS_PER_RECORD));
        for (size_t j = 0; j < it.members.size(); ++j) {
            auto &r = records[j / GROUP_MEMBERS_PER_RECORD];
            const int slot = static_cast<int>(j % GROUP_MEMBERS_PER_RECORD);
            writeI16(r.data(), GROUP_MEMBER_KIND + 2 * slot, it.members[j].first);
            writeI32(r.data(), GROUP_MEMBER_INDEX + 4 * slot, it.members[j].second);
        }
    }
    return records;
}

// Copies at most `size` bytes and adds no terminator. The destination must already be zeroed; a
// caller that wants a closing zero passes one byte less than the field holds.
void putText(uint8_t *p, int offset, int size, const std::string &s) {
    std::memcpy(p + offset, s.data(), std::min<size_t>(s.size(), size));
}

// Serves both the section bodies and the page geometry in the 901 header. `info` must be a zeroed
// block of SECTION_INFO_SIZE bytes.
void fillSectionInfo(uint8_t *info, const Section &s) {
    writeI32(info, SI_PAPER_CODE, s.paperCode);
    writeI32(info, SI_ORIENTATION, s.orientation);
    writeI32(info, SI_PAPER_WIDTH, s.paperWidth);
    writeI32(info, SI_PAPER_HEIGHT, s.paperHeight);
    writeI32(info, SI_AREA_WIDTH, s.areaWidth);
    writeI32(info, SI_AREA_HEIGHT, s.areaHeight);
    writeI32(info, SI_MARGIN_LEFT, s.marginLeft);
    writeI32(info, SI_MARGIN_TOP, s.marginTop);
    writeI32(info, SI_LABEL_SHEET, s.labelSheet);
    writeI32(info, SI_LABEL_COLUMNS, s.labelColumns);
    writeI32(info, SI_LABEL_ROWS, s.labelRows);
    writeI32(info, SI_LABEL_WIDTH, s.labelWidth);
    writeI32(info, SI_LABEL_HEIGHT, s.labelHeight);
    writeI32(info, SI_LABEL_GAP_X, s.labelGapX);
    writeI32(info, SI_LABEL_GAP_Y, s.labelGapY);
    putText(info, SI_SECTION_TEXT, SECTION_TEXT_SIZE - 1, s.sectionText);
}

// The body is the record counts, then the section's geometry or height, then the records grouped
// by ascending kind, then any trailing bytes.
std::vector<uint8_t> sectionBody(int version, const Section &s) {
    std::vector<std::vector<uint8_t>> arrays(FORM_KIND_COUNT);
    int32_t counts[FORM_KIND_COUNT] = {};
    std::vector<OrderEntry> order;
    for (const Item &it : s.items) {
        // Taken before the item's records are added, so it points at the first of them. If a text
        // fills three records, the next text has index 3 and not 1.
        const int32_t index = counts[it.kind];
        for (auto &r : itemRecords(it)) {
            arrays[it.kind].insert(arrays[it.kind].end(), r.begin(), r.end());
            ++counts[it.kind];
        }
        // Automatic entries follow the order of the items, which may mix kinds even though the
        // records are stored kind by kind.
        if (s.autoOrder && it.inOrder) order.push_back({1, it.kind, index});
    }
    // Explicit entries come after the automatic ones and do not replace them, unless autoOrder is
    // off.
    order.insert(order.end(), s.order.begin(), s.order.end());
    for (const OrderEntry &e : order) {
        std::vector<uint8_t> r(ITEM_RECORD_SIZES[KIND_DRAW_ORDER], 0);
        writeI16(r.data(), ORDER_IN_USE, e.inUse);
        writeI16(r.data(), ORDER_KIND, e.kind);
        writeI32(r.data(), ORDER_INDEX, e.index);
        // Draw-order records occupy slot 0 of the arrays and counts, so they are the first records
        // in the body.
        arrays[0].insert(arrays[0].end(), r.begin(), r.end());
        ++counts[0];
    }
    // Applied last, so an override changes only the declared count; the records themselves are
    // still written in full.
    for (auto [kind, count] : s.countOverrides) counts[kind] = count;

    // Versions before 701 store a shorter list of counts and, further down, no records of kinds
    // above KIND_BIG. An item of such a kind is left out of an old form, but its draw-order entry
    // remains.
    const bool old = version < FORM_VERSION_701;
    const int stored = old ? SECTION_COUNTS_OLD : FORM_KIND_COUNT;
    std::vector<uint8_t> body;
    auto put32 = [&](int64_t v) {
        uint8_t b[4];
        writeI32(b, 0, v);
        body.insert(body.end(), b, b + 4);
    };
    for (int k = 0; k < stored; ++k) put32(counts[k]);
    // In version 901 the paper and margins come from the form header, which buildForm fills from
    // `page`, so a section stores just its height.
    if (version == FORM_VERSION_901) {
        put32(s.height);
    } else {
        uint8_t info[SECTION_INFO_SIZE] = {};
        fillSectionInfo(info, s);
        // SECTION_HEADER_SMALL covers the counts and the geometry together, so the bytes of the
        // counts are taken off to get the shortened geometry block.
        const int infoBytes = version < 500 ? SECTION_HEADER_SMALL - 4 * SECTION_COUNTS_OLD : SECTION_INFO_SIZE;
        body.insert(body.end(), info, info + infoBytes);
    }
    for (int k = 0; k < FORM_KIND_COUNT; ++k) {
        if (old && k > KIND_BIG) continue;
        body.insert(body.end(), arrays[k].begin(), arrays[k].end());
    }
    body.insert(body.end(), s.trailing.begin(), s.trailing.end());
    return body;
}

} // namespace

// The starting point of the builders below: a zeroed record marked as in use. `kind` indexes the
// size table directly and must be a valid kind. Fields that a builder does not set stay zero.
Item item(int kind) {
    Item it;
    it.kind = kind;
    it.record.assign(ITEM_RECORD_SIZES[kind], 0);
    writeI16(it.record.data(), ITEM_IN_USE, 1);
    return it;
}

Item line(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t penWidthCode) {
    return item(KIND_LINE).i32(12, penWidthCode).i32(16, x).i32(20, y).i32(24, dx).i32(28, dy);
}

// The same fields in the same order as in a line, each 4 bytes further on.
Item box(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode) {
    return item(KIND_BOX).i32(16, penWidthCode).i32(20, x).i32(24, y).i32(28, w).i32(32, h);
}

Item text(int32_t x, int32_t y, int32_t w, int32_t h, const std::string &t, int fontIndex) {
    return item(KIND_TEXT)
        .i16(16, 100)
        .i16(18, fontIndex)
        .i16(24, 100)
        .i32(44, x)
        .i32(48, y)
        .i32(52, w)
        .i32(56, h)
        .withText(t);
}

// Shares the field offsets of text(); only the kind and the meaning of the string differ.
Item data(int32_t x, int32_t y, int32_t w, int32_t h, const std::string &nameMaskFormula, int fontIndex) {
    return item(KIND_DATA)
        .i16(16, 100)
        .i16(18, fontIndex)
        .i16(24, 100)
        .i32(44, x)
        .i32(48, y)
        .i32(52, w)
        .i32(56, h)
        .withText(nameMaskFormula);
}

Item big(int subKind, bool fixedContent, const std::string &parameters) {
    return item(KIND_BIG)
        .i16(BIG_FIXED_CONTENT, fixedContent ? 1 : 0)
        .i16(BIG_SUB_KIND, subKind)
        .withText(parameters);
}

// Joins the values with tabs, each field's number being its position after the name. Name A with
// fields 1 = x and 3 = y gives A, tab, x, tab, tab, y: the unused number 2 stays as an empty
// value. Numbers below 1 are ignored, and of two equal numbers the later wins.
std::string bigParameters(const std::string &name, const std::vector<std::pair<int, std::string>> &fields) {
    int last = 0;
    for (const auto &f : fields) last = std::max(last, f.first);
    std::vector<std::string> all(static_cast<size_t>(last) + 1);
    all[0] = name;
    for (const auto &f : fields)
        if (f.first > 0) all[static_cast<size_t>(f.first)] = f.second;
    std::string s = all[0];
    for (size_t i = 1; i < all.size(); ++i) s += "\t" + all[i];
    return s;
}

// Each member is a kind and the index of its first record within that kind, as itemIndexes
// computes it; a plain position in the item list is wrong once kinds mix or items span records.
Item group(std::vector<std::pair<int, int32_t>> members) {
    return item(KIND_GROUP).withMembers(std::move(members));
}

Item line2(int32_t x, int32_t y, int32_t dx, int32_t dy, int32_t penWidthCode, uint32_t colour) {
    return item(KIND_LINE2)
        .i16(SHAPE2_BACKGROUND_MODE, 1)
        .i32(LINE2_PEN_WIDTH, penWidthCode)
        .i32(LINE2_X, x)
        .i32(LINE2_Y, y)
        .i32(LINE2_DX, dx)
        .i32(LINE2_DY, dy)
        .i32(LINE2_PEN_COLOUR, colour)
        .i32(LINE2_BACKGROUND_COLOUR, 0xFFFFFF);
}

namespace {

// The coloured shapes share the offsets of their common fields but keep the two colours in
// different places, so those offsets are passed in.
Item boxed2(int kind, int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour,
            int32_t fill, int penColourAt, int backgroundAt) {
    return item(kind)
        .i16(SHAPE2_BACKGROUND_MODE, 1)
        .i16(SHAPE2_FILL_CODE, fill)
        .i32(SHAPE2_PEN_WIDTH, penWidthCode)
        .i32(SHAPE2_X, x)
        .i32(SHAPE2_Y, y)
        .i32(SHAPE2_WIDTH, w)
        .i32(SHAPE2_HEIGHT, h)
        .i32(penColourAt, colour)
        .i32(backgroundAt, 0xFFFFFF);
}

} // namespace

Item box2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour, int32_t fill) {
    return boxed2(KIND_BOX2, x, y, w, h, penWidthCode, colour, fill, BOX2_PEN_COLOUR, BOX2_BACKGROUND_COLOUR);
}

Item circle2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour, int32_t fill) {
    return boxed2(KIND_CIRCLE2, x, y, w, h, penWidthCode, colour, fill, CIRCLE2_PEN_COLOUR,
                  CIRCLE2_BACKGROUND_COLOUR);
}

// The start and end points are added on top of the fields shared with boxes and circles.
Item arc2(int32_t x, int32_t y, int32_t w, int32_t h, int32_t penWidthCode, uint32_t colour, int32_t fill,
          int32_t mode, std::pair<int32_t, int32_t> start, std::pair<int32_t, int32_t> end) {
    return boxed2(KIND_ARC2, x, y, w, h, penWidthCode, colour, fill, ARC2_PEN_COLOUR, ARC2_BACKGROUND_COLOUR)
        .i16(ARC2_MODE, mode)
        .i32(ARC2_START_X, start.first)
        .i32(ARC2_START_Y, start.second)
        .i32(ARC2_END_X, end.first)
        .i32(ARC2_END_Y, end.second);
}

// The first point is absolute and each later one is relative to the first, not to the one before
// it. The points (10, 10), (5, 0), (0, -5) stand for (10, 10), (15, 10), (10, 5), so the stored
// box is x 10, y 5, width 5, height 5.
Item polygon2(std::vector<std::pair<int32_t, int32_t>> points, bool closed, bool straight, int32_t penWidthCode,
              uint32_t colour, int32_t fill) {
    int32_t minX = INT32_MAX, minY = INT32_MAX, maxX = INT32_MIN, maxY = INT32_MIN;
    for (size_t j = 0; j < points.size(); ++j) {
        const int32_t x = j == 0 ? points[0].first : points[0].first + points[j].first;
        const int32_t y = j == 0 ? points[0].second : points[0].second + points[j].second;
        minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    // Without points the limits still hold their extreme starting values, and subtracting them
    // would overflow.
    if (points.empty()) minX = minY = maxX = maxY = 0;
    return item(KIND_POLYGON2)
        .i16(SHAPE2_BACKGROUND_MODE, 1)
        .i16(SHAPE2_FILL_CODE, fill)
        .i16(POLYGON2_STRAIGHT, straight ? 1 : 0)
        .i16(POLYGON2_CLOSED, closed ? 1 : 0)
        .i32(POLYGON2_PEN_WIDTH, penWidthCode)
        .i32(POLYGON2_X, minX)
        .i32(POLYGON2_Y, minY)
        .i32(POLYGON2_WIDTH, maxX - minX)
        .i32(POLYGON2_HEIGHT, maxY - minY)
        .i32(POLYGON2_PEN_COLOUR, colour)
        .i32(POLYGON2_BACKGROUND_COLOUR, 0xFFFFFF)
        .withPoints(std::move(points));
}

// Gives, for each item in list order, the index that sectionBody will assign to it. Both count
// records through itemRecords, so a polygon with two records moves the next polygon on by two.
std::vector<int32_t> itemIndexes(const Section &section) {
    int32_t counts[FORM_KIND_COUNT] = {};
    std::vector<int32_t> out;
    for (const Item &it : section.items) {
        out.push_back(counts[it.kind]);
        counts[it.kind] += static_cast<int32_t>(itemRecords(it).size());
    }
    return out;
}

// Versions not listed fall back to the 101 header, which buildForm stores in two pieces.
int storedHeaderSize(int version) {
    switch (version) {
    case FORM_VERSION_201:
    case FORM_VERSION_501: return FORM_HEADER_STORED_501;
    case FORM_VERSION_701:
    case FORM_VERSION_801: return FORM_HEADER_STORED_801;
    case FORM_VERSION_901: return FORM_HEADER_STORED_901;
    default: return FORM_HEADER_STORED_101;
    }
}

std::vector<uint8_t> buildForm(const Form &f) {
    uint8_t h[FORM_HEADER_SIZE] = {};
    // An overridden count changes the header only; the tables and bodies below still follow the
    // real lists.
    const int32_t sections = f.overrideSectionCount ? f.sectionCount : static_cast<int32_t>(f.sections.size());
    const int32_t fonts = f.overrideFontCount ? f.fontCount : static_cast<int32_t>(f.fonts.size());
    writeI16(h, HDR_SIGNATURE, f.signature);
    writeI16(h, HDR_VERSION, f.version);
    // Computed from the counts as declared, so a form with an overridden count still has a
    // matching check value unless that is overridden too.
    writeI32(h, HDR_CHECK_VALUE,
             f.overrideCheck ? f.checkValue
                             : formCheckValue(static_cast<int16_t>(f.signature),
                                              static_cast<int16_t>(f.version), sections, fonts));
    putText(h, HDR_FORM_STRING1, FORM_STRING_SIZE - 1, f.string1);
    putText(h, HDR_FORM_STRING2, FORM_STRING_SIZE - 1, f.string2);
    putText(h, HDR_FORM_STRING3, FORM_STRING_SIZE - 1, f.string3);
    // The two kinsoku fields may be filled to their last byte, unlike the form strings above,
    // which keep a closing zero.
    putText(h, HDR_KINSOKU_START, KINSOKU_START_SIZE, f.kinsokuStart);
    putText(h, HDR_KINSOKU_END, KINSOKU_END_SIZE, f.kinsokuEnd);
    writeI32(h, HDR_SECTION_COUNT, sections);
    writeI32(h, HDR_FONT_COUNT, fonts);
    writeI32(h, HDR_FONT_BACKGROUNDS, f.fontBackgrounds);
    writeI32(h, HDR_CLIP_TEXT, f.clipTextToBox);
    writeI32(h, HDR_COLOR_OUTPUT, f.colorOutput);
    writeI32(h, HDR_SECTION_BASE, f.sectionBase);
    h[HDR_FORM_FLAGS] = f.formFlags;
    writeI16(h, HDR_DIRECT_DRAW, f.directDraw);
    if (f.version == FORM_VERSION_901) {
        uint8_t info[SECTION_INFO_SIZE] = {};
        fillSectionInfo(info, f.page);
        std::memcpy(h + HDR_PAGE_GEOMETRY, info, PAGE_GEOMETRY_SIZE);
    }

    std::vector<uint8_t> out;
    out.reserve(static_cast<size_t>(FORM_HEADER_SIZE));
    const int stored = storedHeaderSize(f.version);
    // The 101 header is not a plain prefix of the full one: a first part and a tail are stored,
    // and the bytes between them are skipped. The other versions store the first `stored` bytes.
    if (stored == FORM_HEADER_STORED_101) {
        out.insert(out.end(), h, h + FORM_HEADER_101_SPLIT);
        out.insert(out.end(), h + FORM_HEADER_101_TAIL, h + FORM_HEADER_101_TAIL + FORM_HEADER_101_TAIL_SIZE);
    } else {
        out.insert(out.end(), h, h + stored);
    }

    std::vector<std::vector<uint8_t>> bodies;
    // The bodies are built before the section table because each table entry needs the sizes of
    // the bodies before it.
    for (const Section &s : f.sections) bodies.push_back(sectionBody(f.version, s));
    size_t bodyStart = out.size() + f.sections.size() * SECTION_ENTRY_SIZE + f.fonts.size() * FONT_ENTRY_SIZE;
    for (size_t i = 0; i < f.sections.size(); ++i) {
        uint8_t e[SECTION_ENTRY_SIZE] = {};
        // The stored offset is relative to sectionBase: a body at byte 1000 with a base of 200 is
        // written as 800.
        writeI32(e, SEC_BODY_OFFSET, static_cast<int64_t>(bodyStart) - f.sectionBase);
        putText(e, SEC_NAME, SECTION_NAME_SIZE, f.sections[i].name);
        out.insert(out.end(), e, e + SECTION_ENTRY_SIZE);
        bodyStart += bodies[i].size();
    }
    for (const Font &font : f.fonts) {
        uint8_t e[FONT_ENTRY_SIZE] = {};
        writeI16(e, FONT_INDEX, font.index);
        writeI16(e, FONT_FLAG, font.flag);
        // A faceLength of -1 means the real length of the face; any other value is stored as
        // given, even if it disagrees with the text.
        writeI16(e, FONT_FACE_LENGTH,
                 font.faceLength == -1 ? static_cast<int32_t>(font.face.size()) : font.faceLength);
        putText(e, FONT_FACE, FONT_FACE_SIZE, font.face);
        e[FONT_PITCH_FAMILY] = font.pitchAndFamily;
        e[FONT_CHARSET] = font.charset;
        out.insert(out.end(), e, e + FONT_ENTRY_SIZE);
    }
    // Must follow the order of the section table, since the offsets there were added up in that
    // order.
    for (const auto &b : bodies) out.insert(out.end(), b.begin(), b.end());
    return out;
}

bool writeBytes(const std::vector<uint8_t> &bytes, const std::string &path) {
    FILE *f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and a failed close counts as failure because
    // buffered bytes may reach the disk only then.
    return std::fclose(f) == 0 && ok;
}

bool writeForm(const Form &form, const std::string &path) { return writeBytes(buildForm(form), path); }

// Wraps the items in a single section and leaves every other setting of the form at its default.
Form onePage(int version, std::vector<Item> items) {
    Form f;
    f.version = version;
    Section s;
    s.name = "MAIN";
    s.items = std::move(items);
    f.sections = {s};
    return f;
}

} // namespace fb
