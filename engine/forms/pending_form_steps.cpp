/*
 * Answers calls about field overrides, computed fields, settings, recording and item drawing with
 * fixed results. Apart from applyDevModeText, which passes its text on to kbSetDevMode, the
 * functions touch no state of the handle they receive, so they can be called in any order.
 */
#include "forms/pending_form_steps.h"

#include "kbrapi101.h"

int32_t clearFieldOverrides(int32_t) { return 0; }
// -1 tells the caller that no override is set. The output is not written, so the return value has
// to be tested before it is read.
int32_t findFieldOverride(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t *) { return -1; }
int32_t drawOverrideBackground(int32_t, win::HDC, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t,
                               int32_t) {
    return 0;
}

int32_t computeDataFields(int32_t) { return 0; }
int32_t computeData2Fields(int32_t) { return 0; }

// Both outputs are written unconditionally, so neither pointer may be null.
int32_t formOrientationAndPaper(int32_t, int32_t *orientation, int32_t *paper) {
    *orientation = 0;
    *paper = 0;
    return 0;
}
// The caller receives the result of kbSetDevMode unchanged.
int32_t applyDevModeText(int32_t handle, const char *text) { return kbSetDevMode(handle, KB_DEVMODE_JOB_ONLY, "", text); }

int32_t recordSelectForm(int32_t, const char *, int32_t, const char *, int32_t, int32_t, int32_t) { return 0; }
int32_t recordSetForm(int32_t, const char *, int32_t, const char *, int32_t, int32_t, int32_t) { return 0; }
int32_t recordSelectSection(int32_t, const char *) { return 0; }
int32_t recordDrawSection(int32_t, int32_t) { return 0; }
int32_t recordDrawForm(int32_t, int32_t) { return 0; }

// The three passes leave the object as the caller filled it.
int32_t drawObjectFilled(int32_t, DrawObject &, const uint8_t *) { return 0; }
int32_t drawObjectShadow(int32_t, DrawObject &, const uint8_t *) { return 0; }
int32_t drawObjectFrame(int32_t, DrawObject &, const uint8_t *) { return 0; }

int32_t drawGridFixedFont(int32_t, int32_t) { return 0; }
int32_t drawGridCellFonts(int32_t, int32_t) { return 0; }
int32_t drawBigItem(int32_t, int32_t) { return 0; }
int32_t drawLine2Item(int32_t, int32_t) { return 0; }
int32_t drawBox2Item(int32_t, int32_t) { return 0; }
int32_t drawCircle2Item(int32_t, int32_t) { return 0; }
int32_t drawArc2Item(int32_t, int32_t) { return 0; }
int32_t drawPolygon2Item(int32_t, int32_t) { return 0; }
int32_t drawText2Item(int32_t, int32_t) { return 0; }
int32_t drawData2Item(int32_t, int32_t) { return 0; }
