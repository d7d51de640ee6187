// Lit tones: the brightness of a face by the angle between it and the light,
// its grey level and a lighting depth, from fifteen tone tables; and the
// weighted grey level of a colour. Bevels re-light pictures with them.
#pragma once

#include <cstdint>

constexpr int32_t TONE_TABLE_COUNT = 15;
constexpr int32_t TONE_TABLE_ROWS = 33;    // light angle row x 5.625 degrees, 0-180
constexpr int32_t TONE_TABLE_COLUMNS = 11; // grey level column x 10 percent
constexpr int32_t TONE_DEPTH_MAX = 50;

// Brightness in percent (0-100) of table `table` at `row`, `column`.
int32_t toneTableEntry(int32_t table, int32_t row, int32_t column);
// The flat tone table: brightness of an unlit face by grey level column.
int32_t flatToneEntry(int32_t column);

// x = red 0.35 + green 0.3 + blue 0.55, scaled by how many channels are lit
// (0.84 all three, 0.6 red and green, 0.8 red and blue or green and blue),
// at most 255.
int32_t greyLevel(int32_t red, int32_t green, int32_t blue);
// Contrast stretch of a table byte around 75.
double stretchTone(double percent);
// Bilinear look-up of a table (angles above 180 fold back); 0-255 scale.
double lookupToneTable(int32_t angle, int32_t grey, int32_t table);
// The tone of a face lit at `angle` (+ hueBase + 45) for `grey` and a depth
// of 0-50 (values outside are held to that range); 0-255.
int32_t toneFromTables(int32_t hueBase, int32_t angle, int32_t grey, int32_t depth);
// The tone of an unlit face of grey level `grey`; 0-255.
int32_t flatTone(int32_t grey);
