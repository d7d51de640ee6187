// The draw-order walk: data-mode filters, recording jobs, the stop at the
// first entry not in use, groups and damaged or out-of-range records.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "forms/form_loader.h"
#include "forms/form_walk.h"
#include "support/form_builder.h"

using namespace form;

namespace {

// What one walk reported, in the order of the callbacks.
struct Walked {
    std::vector<std::string> drawn; // "kind:index"
    std::vector<std::string> errors;
};

// The first argument is the context pointer from the ItemVisitor, so it must point to a Walked, as
// walk() arranges.
void onDraw(void *c, int kind, int32_t index) {
    static_cast<Walked *>(c)->drawn.push_back(std::to_string(kind) + ":" + std::to_string(index));
}
void onDamaged(void *c, const char *message) { static_cast<Walked *>(c)->errors.push_back(message); }

// One section taken through the real builder and loader, so the walk runs on records laid out as
// in a file. The destructor releases what loadForm() allocated.
struct Section {
    uint8_t header[FORM_HEADER_SIZE];
    FormTables tables{};
    FormLayout layout{};
    // The bytes and their reader end with the constructor, while walk() uses the layout later;
    // nothing in the layout may point into them. A failed load is reported by EXPECT, since ASSERT
    // cannot be used in a constructor.
    explicit Section(const fb::Section &s) {
        fb::Form f;
        f.sections = {s};
        auto bytes = fb::buildForm(f);
        MemoryFormSource source{bytes.data(), bytes.size(), 0};
        FormReader reader = memoryFormReader(source);
        EXPECT_EQ(loadForm(reader, 1, nullptr, header, tables, layout), 0);
    }
    ~Section() {
        freeFormTables(tables);
        freeLayoutArrays(layout);
    }
    Walked walk(int mode, bool recording = false) {
        Walked w;
        ItemVisitor v{&w, onDraw, onDamaged};
        walkDrawOrder(layout, mode, recording, v);
        return w;
    }
};

std::string join(const std::vector<std::string> &v) {
    std::string s;
    for (const auto &x : v) s += (s.empty() ? "" : " ") + x;
    return s;
}

// One item of each kind that has a drawer, and two big items that differ in their fixed flag. The
// extra order entries give in-use mark, kind and index; here their kinds are 0, 11, 13 and 25.
fb::Section everyKind() {
    fb::Section s;
    s.items = {fb::line(0, 0, 10, 0),
               fb::box(0, 0, 10, 10),
               fb::item(KIND_CIRCLE),
               fb::item(KIND_ARC),
               fb::item(KIND_POLYGON).withPoints({{0, 0}, {5, 5}}),
               fb::text(0, 0, 10, 10, "t"),
               fb::data(0, 0, 10, 10, "d"),
               fb::item(KIND_GRID).withText("g\t1\t1"),
               fb::big(11, true, "fixed"),
               fb::big(11, false, "variable"),
               fb::item(KIND_LINE2),
               fb::item(KIND_BOX2),
               fb::item(KIND_CIRCLE2),
               fb::item(KIND_ARC2),
               fb::item(KIND_POLYGON2),
               fb::item(KIND_TEXT2).withText("t2"),
               fb::item(KIND_DATA2).withText("d2")};
    // Entries of kinds without drawers are passed over.
    s.order = {{1, 0, 0}, {1, 11, 0}, {1, 13, 0}, {1, 25, 0}};
    return s;
}

} // namespace

// Modes 2 and 3 split what mode 1 draws: 13 fixed items and 4 variable ones make the 17. The
// second big item (10:1) goes with the variable ones. Recording drops the line, box, circle, arc
// and polygon kinds and keeps texts, data, grids and big items.
TEST(DrawOrderWalk, ModeAndRecordingFilters) {
    Section s(everyKind());
    struct Case {
        int mode;
        bool recording;
        const char *expected;
    } cases[] = {
        {1, false, "2:0 3:0 4:0 5:0 6:0 7:0 8:0 9:0 10:0 10:1 14:0 15:0 16:0 17:0 18:0 19:0 20:0"},
        {2, false, "2:0 3:0 4:0 5:0 6:0 7:0 10:0 14:0 15:0 16:0 17:0 18:0 19:0"},
        {3, false, "8:0 9:0 10:1 20:0"},
        {1, true, "7:0 8:0 9:0 10:0 10:1 19:0 20:0"},
        {3, true, "8:0 9:0 10:1 20:0"},
    };
    for (const Case &c : cases) {
        Walked w = s.walk(c.mode, c.recording);
        EXPECT_EQ(join(w.drawn), c.expected) << "mode " << c.mode << " recording " << c.recording;
        EXPECT_TRUE(w.errors.empty());
    }
}

TEST(DrawOrderWalk, StopsAtFirstEntryNotInUse) {
    fb::Section sec;
    sec.items = {fb::line(0, 0, 1, 1), fb::box(0, 0, 5, 5).notInOrder()};
    // These follow the line's own entry. The first is not in use and ends the walk, so the box
    // behind it is not drawn although its entry is in use.
    sec.order = {{0, KIND_BOX, 0}, {1, KIND_BOX, 0}};
    Section s(sec);
    // The loader keeps all three entries; the stop belongs to the walk.
    EXPECT_EQ(s.layout.counts[0], 3);
    EXPECT_EQ(join(s.walk(1).drawn), "2:0");
}

TEST(DrawOrderWalk, DamagedRecordsAreReportedAndSkipped) {
    fb::Section sec;
    // The number in a message tells which test failed: 1 for the in-use mark, 2 for the status. An
    // in-use mark of 7 is refused too, so being nonzero is not enough. The intact circle is still
    // drawn.
    sec.items = {fb::line(0, 0, 1, 1).i16(ITEM_IN_USE, 0), fb::box(0, 0, 5, 5).i16(ITEM_STATUS, 1),
                 fb::item(KIND_TEXT2).i16(ITEM_IN_USE, 7), fb::item(KIND_CIRCLE),
                 fb::item(KIND_GROUP).i16(ITEM_STATUS, 1)};
    Section s(sec);
    Walked w = s.walk(1);
    EXPECT_EQ(join(w.drawn), "4:0");
    EXPECT_EQ(join(w.errors), "LINE 1 BOX 2 TEXT2 1 GROUP 2");
    // A filtered item is not checked.
    EXPECT_EQ(join(s.walk(3).errors), "GROUP 2");
}

TEST(DrawOrderWalk, GroupsNestAndKeepMemberPositions) {
    fb::Section sec;
    // Kept out of the draw order, so these lines can be drawn through a group and in no other way.
    for (int i = 0; i < 14; ++i) sec.items.push_back(fb::line(i, 0, 1, 1).notInOrder());
    sec.items.push_back(fb::data(0, 0, 1, 1, "d").notInOrder());
    // Inner group at GROUP index 0 (one record), outer at index 1 (two records).
    sec.items.push_back(fb::group({{KIND_LINE, 12}, {KIND_LINE, 13}}).notInOrder());
    std::vector<std::pair<int, int32_t>> members;
    for (int i = 0; i < 9; ++i) members.push_back({KIND_LINE, i});
    members.push_back({KIND_DATA, 0}); // member 9, left out in mode 2
    members.push_back({KIND_LINE, 9});
    members.push_back({KIND_LINE, 10});
    members.push_back({KIND_GROUP, 0}); // a group inside the group
    members.push_back({KIND_LINE, 11});
    members.push_back({KIND_LINE, 99}); // no such line: passed over
    sec.items.push_back(fb::group(members));
    Section s(sec);
    // The inner group fills record 0, so the outer one, the last item, has to start at record 1
    // for the positions below to hold.
    ASSERT_EQ(fb::itemIndexes(sec).back(), 1);
    // Members get no record checks: a damaged line inside a group is drawn.
    const_cast<uint8_t *>(layoutRecord(s.layout, KIND_LINE, 3))[ITEM_STATUS] = 1;
    EXPECT_EQ(join(s.walk(2).drawn), "2:0 2:1 2:2 2:3 2:4 2:5 2:6 2:7 2:8 2:9 2:10 2:12 2:13 2:11");
    EXPECT_EQ(join(s.walk(3).drawn), "8:0");
    EXPECT_TRUE(s.walk(2).errors.empty());
}

TEST(DrawOrderWalk, IndexesOutsideTheArraysArePassedOver) {
    fb::Section sec;
    sec.items = {fb::line(0, 0, 1, 1)};
    // With one line and no box, index 1 is just past the end, -1 before the start, and box 0 lies
    // in an empty array. The last entry is valid and draws the line a second time, after the
    // line's own entry.
    sec.order = {
        {1, KIND_LINE, 1}, {1, KIND_LINE, -1}, {1, KIND_BOX, 0}, {1, KIND_LINE, 0x7FFFFFFF}, {1, KIND_LINE, 0}};
    Section s(sec);
    EXPECT_EQ(join(s.walk(1).drawn), "2:0 2:0");
}

TEST(DrawOrderWalk, GroupCountsBeyondTheArrayEndTheGroup) {
    fb::Section sec;
    // The record names one member but claims a million. The walk has to stop at the end of the
    // group array, having drawn that one line.
    sec.items = {fb::line(0, 0, 1, 1).notInOrder(),
                 fb::group({{KIND_LINE, 0}}).i32(GROUP_MEMBER_COUNT, 1000000)};
    Section s(sec);
    EXPECT_EQ(join(s.walk(1).drawn), "2:0");
}

TEST(DrawOrderWalk, SelfContainingAndSharedGroupsEnd) {
    fb::Section loop;
    // The group is record 0 and names itself as its second member. Each level draws the line once
    // at most before going deeper, so the depth limit bounds the count.
    loop.items = {fb::line(0, 0, 1, 1).notInOrder(), fb::group({{KIND_LINE, 0}, {KIND_GROUP, 0}})};
    Section a(loop);
    Walked w = a.walk(1);
    EXPECT_FALSE(w.drawn.empty());
    EXPECT_LE(w.drawn.size(), 2u * MAX_GROUP_DEPTH);

    // Forty groups, each naming the next ten times: 10^40 paths if followed.
    fb::Section shared;
    shared.items.push_back(fb::line(0, 0, 1, 1).notInOrder());
    for (int g = 0; g < 40; ++g) {
        // Ten members fit in one record, so group g has index g and can name g + 1. The last group
        // names the line instead, as there is no group 40.
        std::vector<std::pair<int, int32_t>> m(10, {KIND_GROUP, g + 1});
        if (g == 39) m.assign(10, {KIND_LINE, 0});
        auto it = fb::group(m);
        // Only the first group is in the draw order; the others are reached through it.
        if (g > 0) it.notInOrder();
        shared.items.push_back(it);
    }
    Section b(shared);
    const auto start = std::chrono::steady_clock::now();
    Walked x = b.walk(1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    // 40 groups of 10 members: the bound is what expanding each group once could visit.
    EXPECT_LE(x.drawn.size(), 400u);
}
