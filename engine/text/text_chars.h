// Character tests and helpers shared by the line breaker and the line
// renderers: double-byte characters of the system code page, UTF-16
// surrogates, full-width units and clusters.
#pragma once

#include <cstdint>

constexpr int32_t REVERSE_LIMIT = 512; // bytes or units reverseChars* handles

// Units of the cluster at index: a surrogate pair, or a unit with the
// combining marks that follow it.
int32_t clusterLength(int32_t handle, const char16_t *text, int32_t index);
int32_t countClusters(int32_t handle, const char16_t *text, int32_t length);

int32_t countSingleByteCharsA(const char *text, int32_t length);
int32_t countScriptChangesA(const char *text, int32_t length);
int32_t countScriptChangesW(const char16_t *text, int32_t length);
// The first length bytes (units) of source with their characters (clusters)
// in reverse order, terminated; empty for a length of 0 or above 512. The
// destination holds 513 bytes (units).
void reverseCharsA(char *destination, const char *source, int32_t length);
void reverseCharsW(char16_t *destination, const char16_t *source, int32_t length, int32_t handle);
