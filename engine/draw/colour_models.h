// The small colour models the fills and effects share: the weighted grey
// level, hue, lightness and saturation on 0-255 scales, and the tone tables
// that give the brightness of a lit face by light angle, grey level and
// depth.
#pragma once

#include <cstdint>

// Grey level 0-255 of a colour, weighted and scaled by how many channels
// carry colour (white 255, pure red 89, pure blue 140).
int greyLevel(int red, int green, int blue);

// All values 0-255. A grey colour has saturation 0 and hue 170.
void rgbToHls(int red, int green, int blue, int *hue, int *lightness, int *saturation);
void hlsToRgb(int hue, int lightness, int saturation, int *red, int *green, int *blue);
// One channel from the two lightness terms and a hue (brought into 0-255).
int hueToChannel(int m1, int m2, int hue);

// Tone tables: TONE_TABLE_COUNT tables of TONE_ROWS light angles (row r is
// r x 5.625 degrees, 0-180) by TONE_COLUMNS grey levels (column c is c x 10
// percent); each entry a brightness in percent. Every table is stored in
// TONE_TABLE_STRIDE bytes.
constexpr int TONE_TABLE_COUNT = 15;
constexpr int TONE_ROWS = 33;
constexpr int TONE_COLUMNS = 11;
constexpr int TONE_TABLE_STRIDE = 368;
// The entry of table `table` at `row`, `column` (all within range).
uint8_t toneTableEntry(int table, int row, int column);
// The flat tone table: brightness in percent of grey levels 0, 10, ... 100
// percent (every row of table 0).
extern const uint8_t FLAT_TONE_TABLE[TONE_COLUMNS];

// A contrast stretch of a table entry around 75.
double stretchTone(double percent);
// Table `table` at `angle` degrees (above 180 folded) and grey level `grey`
// (0-255), interpolated between rows and columns and scaled to 0-255.
double lookupToneTable(int angle, int grey, int table);
// The tone 0-255 of a face at light `angle` (plus hueBase + 45), grey level
// and depth 0-50, between the tables the depth selects.
int toneFromTables(int hueBase, int angle, int grey, int depth);
// The tone 0-255 of an unlit face of grey level `grey`.
int flatTone(int grey);
