// How far an item runs into the records after its own: the text length of
// TEXT, DATA, TEXT2 and DATA2, the GridSpec and BIG parameter lengths, the
// point count of POLYGON and POLYGON2 and the member count of GROUP.
#pragma once

#include "core/form_layout.h"

// Holds every such length or count of a loaded section to what the records
// from its own to the end of its kind's array can carry, so that no reader
// of the records goes past the array, whatever the file claimed.
void clampItemExtents(FormLayout &layout);
