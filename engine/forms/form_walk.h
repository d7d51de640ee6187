// The draw-order walk over a loaded section: which entries reach a drawer
// under a draw mode, the record checks, and GROUP members. Knows nothing of
// jobs: the caller draws each item through `ItemVisitor`.
#pragma once

#include <cstdint>

#include "core/form_layout.h"

struct ItemVisitor {
    void *context;
    // An item that passed the filters and checks (never a GROUP).
    void (*draw)(void *context, int kind, int32_t index);
    // A damaged record of the draw order: "LINE 1", "BOX 2" and the like.
    void (*damaged)(void *context, const char *message);
};

// Groups deeper than this are not drawn; no designed form comes near it, and
// it keeps a group that contains itself from recursing without end.
constexpr int MAX_GROUP_DEPTH = 64;

// The name of a kind in "Draw Error" texts, or null for kinds without records.
const char *itemKindName(int kind);

// True when the item is left out under `drawMode` (1 all, 2 without the
// variable items, 3 without the fixed items) or on recording jobs.
bool itemLeftOut(const FormLayout &layout, int kind, int32_t index, int drawMode, bool recording);

// Walks the draw order from entry 0 until the count, or the first entry not in use.
void walkDrawOrder(const FormLayout &layout, int drawMode, bool recording, ItemVisitor &visitor);

// Draws the members of the group at `index` (and of the groups inside it).
void walkGroup(const FormLayout &layout, int32_t index, int drawMode, bool recording, ItemVisitor &visitor);
