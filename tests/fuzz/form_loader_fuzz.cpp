// libFuzzer target over the form reader and the draw-order walk: any input
// must load or fail with a result code, and a loaded section must walk in
// every draw mode without reading outside its arrays.
#include <cstddef>
#include <cstdint>

#include "forms/form_loader.h"
#include "forms/form_walk.h"

namespace {

void countDrawn(void *context, int, int32_t) { ++*static_cast<long *>(context); }
void countDamaged(void *context, const char *) { ++*static_cast<long *>(context); }

void loadAndWalk(const uint8_t *data, size_t size, int sectionNumber, const char *name) {
    MemoryFormSource source{data, size, 0};
    FormReader reader = memoryFormReader(source);
    uint8_t header[form::FORM_HEADER_SIZE];
    FormTables tables{};
    FormLayout layout{};
    if (loadForm(reader, sectionNumber, name, header, tables, layout) == 0) {
        long visits = 0;
        ItemVisitor visitor{&visits, countDrawn, countDamaged};
        for (int mode = 1; mode <= 3; ++mode) {
            walkDrawOrder(layout, mode, false, visitor);
            walkDrawOrder(layout, mode, true, visitor);
        }
        for (int32_t g = 0; g < layout.counts[form::KIND_GROUP] && g < 8; ++g)
            walkGroup(layout, g, 1, false, visitor);
    }
    freeFormTables(tables);
    freeLayoutArrays(layout);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    loadAndWalk(data, size, 1, nullptr);
    loadAndWalk(data, size, 2, nullptr);
    loadAndWalk(data, size, 0, "A");
    loadAndWalk(data, size, SECTION_BY_NAME, "B");
    return 0;
}
