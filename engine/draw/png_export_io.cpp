// png_init_io as the engine exports it, in its four-parameter form. libpng's
// own header declares the two-parameter form, so this file does not include it.
#include "draw/png_export.h"

extern "C" __attribute__((visibility("default"))) void png_init_io(void *png, FILE *stream, void *handle,
                                                                   void *memory) {
    pngAttachIo(png, stream, handle, memory);
}
