#include "core/command_recorder.h"

int32_t startRecording(int32_t, int32_t, int32_t, const char *) { return 0; }
int32_t recordStartDoc(int32_t, const char *) { return 0; }
int32_t recordEndPage(int32_t) { return 0; }
int32_t recordEndDoc(int32_t) { return 0; }
int32_t recordAbortDoc(int32_t) { return 0; }
int32_t packRecording(int32_t) { return 0; }
int32_t freeRecording(int32_t) { return 0; }

int32_t recordSetFieldText(int32_t, const char *, const char *) { return 0; }
int32_t recordSetFieldTextW(int32_t, const char16_t *, const char16_t *) { return 0; }
int32_t recordSelectForm(int32_t, const char *, int32_t, const char *, int32_t, int32_t, int32_t) { return 0; }
int32_t recordSetForm(int32_t, const char *, int32_t, const char *, int32_t, int32_t, int32_t) { return 0; }
int32_t recordSelectSection(int32_t, const char *) { return 0; }
int32_t recordDrawSection(int32_t, int32_t) { return 0; }
int32_t recordDrawForm(int32_t, int32_t) { return 0; }

void freeGlyphRecords(int32_t) {}
int32_t recordDrawBarcode(int32_t, int32_t, int32_t, int32_t, const char *, int32_t, int32_t, int32_t, int32_t,
                          const char *) {
    return 0;
}
int32_t recordDrawGraph(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, const char *, const char *,
                        const char *, const char *, const char *) {
    return 0;
}

int32_t recordSetFieldGrid(int32_t, const char *, int32_t, const char *) { return 0; }
int32_t recordSetFieldGridW(int32_t, const char16_t *, int32_t, const char16_t *) { return 0; }
int32_t recordSetFieldBarcode(int32_t, const char *, const char *) { return 0; }
int32_t recordSetFieldImage(int32_t, const char *, const char *) { return 0; }
int32_t recordSetFieldImageData(int32_t, const char *, int32_t, const void *) { return 0; }
int32_t recordSetFieldGraph(int32_t, const char *, const char *) { return 0; }
int32_t recordSetFieldLong(int32_t, const char *, int32_t, int32_t) { return 0; }
int32_t embedImageFile(int32_t, const char *) { return 0; }
int32_t embedImageData(int32_t, const char *, int32_t, const void *) { return 0; }
int32_t embedUserCharsA(int32_t, const char *) { return 0; }
int32_t embedUserCharsW(int32_t, const char16_t *) { return 0; }
