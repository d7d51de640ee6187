// Which face shows a character and how vertical faces set it: this layer's
// own calls beside the GDI ones, for writers that must show a character the
// way the text output draws it.
#pragma once

#include "platform/win_types.h"

namespace win {

// The face the font selected into `dc` draws the character `c` (a code
// point) with: its own face, or the face it falls back on for a character
// that face lacks. The name is in code page 932, as GetTextFaceA gives it.
// Returns the bytes copied without the NUL (with a null buffer the size
// needed including it); 0 when no face has the character (the text output
// draws the face's missing-glyph shape), for private-use characters the face
// lacks, and on failure.
int GetCharFaceA(HDC dc, UINT c, int size, LPSTR out);

// Whether vertical ('@') faces set the character `c` (a code point) upright
// in their columns, turned a quarter against the line as full-width
// characters are; every other character lies along the line, as in
// horizontal text.
BOOL IsCharUprightInVertical(UINT c);

} // namespace win
