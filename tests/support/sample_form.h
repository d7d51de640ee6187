// The small sample form of the example program (examples/sample.frm), made
// with the form builder so that the committed file can be made again.
#pragma once

#include "support/form_builder.h"

namespace fb {

// A version-501 A4 form: a frame, a rounded box, lines, a circle, a pie, a
// title text and the data field "NAME".
Form sampleForm();

} // namespace fb
