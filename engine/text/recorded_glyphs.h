// The user-defined characters of texts drawn on a recording: each one gets
// a glyph record and a picture in the recording, once per recording and
// set of glyph attributes.
#pragma once

#include <cstdint>

#include "core/job_recording_state.h"
#include "core/text_attributes.h"

// Embeds the user-defined characters (lead bytes 0xF0 to 0xF9, or the
// private-use units with a user-area code) of a text: from the job's
// external-character file when it holds the character, else rendered from
// the glyph attributes' font at 1440 dpi. An inkless character gets an
// empty picture; a character that cannot be pictured is passed over. 0, or
// -1 when the job has no output device context (nothing is embedded).
int32_t embedUserCharsA(int32_t handle, const char *text);
int32_t embedUserCharsW(int32_t handle, const char16_t *text);

// The attributes the next embedded characters are recorded with.
void setGlyphAttributes(int32_t handle, const GlyphAttributes &attributes);
// The font, style and colour of a text item (its font table index).
GlyphAttributes textItemGlyphAttributes(const TextAttributes &a);
// The free-text font of kbSetFont and the text colour, face named.
void setFreeTextGlyphAttributes(int32_t handle, int32_t textKind);
