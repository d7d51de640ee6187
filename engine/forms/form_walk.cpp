/*
 * Decides which items of a loaded section are drawn and in what order, and hands each one to the
 * visitor's callbacks. walkDrawOrder filters and checks the entries of the draw order; a group
 * among them is opened by visitMembers, which calls visitItem for its members and so recurses into
 * nested groups. walkGroup enters at the same point for a single group. Kinds and indexes come
 * from the form's records, so they are checked before use, and a depth limit and a visit budget
 * end groups that refer back to themselves.
 */
#include "forms/form_walk.h"

#include <cstdio>

using namespace form;

namespace {

// Bounds the members visited for one draw-order entry: a tree of groups
// visits each group record at most once, so a well-formed form never reaches
// it, while a group shared over and over cannot make the walk explode.
struct GroupBudget {
    // Member slots that may still be read, shared by all nested groups below one starting point.
    int64_t left;
    // Groups open at the moment; lowered again on leaving one, so groups side by side do not add
    // up.
    int depth;
};

// Two ranges of kinds can be drawn; those between and outside them are passed over. Callers test
// this before using the kind to look up a record.
bool isDrawnKind(int kind) {
    return (kind >= KIND_GROUP && kind <= KIND_BIG) || (kind >= KIND_LINE2 && kind <= KIND_DATA2);
}

void visitMembers(const FormLayout &layout, int32_t index, int drawMode, bool recording, ItemVisitor &visitor,
                  GroupBudget &budget);

void visitItem(const FormLayout &layout, int kind, int32_t index, int drawMode, bool recording,
               ItemVisitor &visitor, GroupBudget &budget) {
    if (kind == KIND_GROUP) {
        visitMembers(layout, index, drawMode, recording, visitor, budget);
        return;
    }
    visitor.draw(visitor.context, kind, index);
}

void visitMembers(const FormLayout &layout, int32_t index, int drawMode, bool recording, ItemVisitor &visitor,
                  GroupBudget &budget) {
    const uint8_t *group = layoutRecord(layout, KIND_GROUP, index);
    if (group == nullptr || budget.depth >= MAX_GROUP_DEPTH) return;
    // Paired with the decrement at the end. The loop is left by break and not by return, so the
    // count stays right.
    ++budget.depth;
    const int32_t members = readI32(group, GROUP_MEMBER_COUNT);
    for (int32_t j = 0; j < members; ++j) {
        // Members live in the group's record and the records after it; a
        // count that runs past the array ends the group there.
        const uint8_t *record = layoutRecord(layout, KIND_GROUP, int64_t{index} + j / GROUP_MEMBERS_PER_RECORD);
        if (record == nullptr || budget.left <= 0) break;
        // Taken before the member is examined, so unusable and filtered members cost budget too
        // and a huge member count still ends.
        --budget.left;
        // Member GROUP_MEMBERS_PER_RECORD + 2, counted from 0, is slot 2 of the record after the
        // group's own.
        const int slot = j % GROUP_MEMBERS_PER_RECORD;
        const int kind = readI16(record, GROUP_MEMBER_KIND + 2 * slot);
        const int32_t member = readI32(record, GROUP_MEMBER_INDEX + 4 * slot);
        if (!isDrawnKind(kind) || layoutRecord(layout, kind, member) == nullptr) continue;
        if (itemLeftOut(layout, kind, member, drawMode, recording)) continue;
        visitItem(layout, kind, member, drawMode, recording, visitor, budget);
    }
    --budget.depth;
}

// One visit for each member slot the section has. The 64-bit product cannot overflow for a 32-bit
// count.
int64_t groupBudget(const FormLayout &layout) {
    return int64_t{layout.counts[KIND_GROUP]} * GROUP_MEMBERS_PER_RECORD;
}

} // namespace

// Indexed by kind, so the order of the names must follow the kind numbers.
const char *itemKindName(int kind) {
    static const char *const names[FORM_KIND_COUNT] = {
        nullptr, "GROUP", "LINE",  "BOX",   "CIRCLE", "ARC",     "POLYGON", "TEXT",     "DATA",  "GRID", "BIG",
        nullptr, nullptr, nullptr, "LINE2", "BOX2",   "CIRCLE2", "ARC2",    "POLYGON2", "TEXT2", "DATA2"};
    if (kind < 0 || kind >= FORM_KIND_COUNT) return nullptr;
    return names[kind];
}

bool itemLeftOut(const FormLayout &layout, int kind, int32_t index, int drawMode, bool recording) {
    switch (kind) {
    // A group passes in every mode because its members are filtered one by one.
    case KIND_GROUP: return false;
    case KIND_LINE:
    case KIND_BOX:
    case KIND_CIRCLE:
    case KIND_ARC:
    case KIND_POLYGON:
    case KIND_LINE2:
    case KIND_BOX2:
    case KIND_CIRCLE2:
    case KIND_ARC2:
    case KIND_POLYGON2: return drawMode == 3 || recording;
    case KIND_TEXT:
    case KIND_TEXT2: return drawMode == 3;
    case KIND_DATA:
    case KIND_GRID:
    case KIND_DATA2: return drawMode == 2;
    case KIND_BIG: {
        const uint8_t *big = layoutRecord(layout, KIND_BIG, index);
        if (big == nullptr) return true;
        // Content 0 counts as variable and 1 as fixed. Another value is left out in neither mode.
        const int fixed = readI16(big, BIG_FIXED_CONTENT);
        return (fixed == 0 && drawMode == 2) || (fixed == 1 && drawMode == 3);
    }
    default: return true;
    }
}

void walkDrawOrder(const FormLayout &layout, int drawMode, bool recording, ItemVisitor &visitor) {
    const uint8_t *order = layout.items[KIND_DRAW_ORDER];
    if (order == nullptr) return;
    for (int32_t e = 0; e < layout.counts[KIND_DRAW_ORDER]; ++e) {
        const uint8_t *entry = order + int64_t{e} * ITEM_RECORD_SIZES[KIND_DRAW_ORDER];
        if (readI16(entry, ORDER_IN_USE) != 1) break;
        const int kind = readI16(entry, ORDER_KIND);
        const int32_t index = readI32(entry, ORDER_INDEX);
        if (!isDrawnKind(kind)) continue;
        // An entry naming a record its kind does not have is passed over.
        const uint8_t *record = layoutRecord(layout, kind, index);
        if (record == nullptr) continue;
        // Filtered as if not recording, so that damaged lines and shapes are still reported on
        // recording jobs; the later test drops the intact ones.
        if (itemLeftOut(layout, kind, index, drawMode, false)) continue;
        const int damage = readI16(record, ITEM_IN_USE) != 1              ? 1
                           : readI16(record, ITEM_STATUS) == ITEM_DAMAGED ? 2
                                                                          : 0;
        if (damage != 0) {
            char message[16];
            std::snprintf(message, sizeof message, "%s %d", itemKindName(kind), damage);
            visitor.damaged(visitor.context, message);
            continue;
        }
        if (recording && itemLeftOut(layout, kind, index, 1, true)) continue;
        // Each entry gets a fresh budget, so an entry that exhausts its own does not cut the
        // following ones short.
        GroupBudget budget{groupBudget(layout), 0};
        visitItem(layout, kind, index, drawMode, recording, visitor, budget);
    }
}

// The group itself is not checked for use or damage here. An index without a record draws nothing.
void walkGroup(const FormLayout &layout, int32_t index, int drawMode, bool recording, ItemVisitor &visitor) {
    GroupBudget budget{groupBudget(layout), 0};
    visitMembers(layout, index, drawMode, recording, visitor, budget);
}
