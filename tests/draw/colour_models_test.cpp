// The colour models: the weighted grey level, hue, lightness and saturation
// against Python's colorsys, and the tone tables of lit faces.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "draw/colour_models.h"
#include "support/job_devices_fixture.h"
#include "support/shell_command.h"

namespace {

// A mix is not the sum of its channels: pure red gives 89 and pure green 76, yet yellow must give
// 99, not 165. Equal channels keep their value, as 128 and 255 do.
TEST(GreyLevel, WeightedAndScaledByTheChannelsInUse) {
    const struct {
        int r, g, b, want;
    } cases[] = {
        {255, 255, 255, 255}, {255, 0, 0, 89},    {0, 0, 255, 140},   {0, 255, 0, 76},      {0, 0, 0, 0},
        {255, 255, 0, 99},    {255, 0, 255, 183}, {0, 255, 255, 172}, {128, 128, 128, 128},
    };
    for (const auto &c : cases) EXPECT_EQ(greyLevel(c.r, c.g, c.b), c.want) << c.r << "," << c.g << "," << c.b;
}

TEST(HueLightnessSaturation, TheDocumentedValues) {
    int h, l, s;
    // The results come in the order hue, lightness, saturation, each on a 0-255 scale. A grey has
    // no hue of its own, so 170 is a fixed answer that goes with saturation 0.
    rgbToHls(128, 128, 128, &h, &l, &s);
    EXPECT_EQ(h, 170);
    EXPECT_EQ(l, 128);
    EXPECT_EQ(s, 0);
    rgbToHls(255, 0, 0, &h, &l, &s);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(l, 128);
    EXPECT_EQ(s, 255);
    int r, g, b;
    // The way back is not exact. Red's lightness of 127.5 was rounded up to 128, slightly past the
    // middle, so green and blue return as 1 instead of 0.
    hlsToRgb(0, 128, 255, &r, &g, &b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 1);
    EXPECT_EQ(b, 1);
}

// Python's colorsys on 0-1 scales, times 255.
std::vector<std::vector<double>>
runColorsys(const std::string &function, const std::vector<std::vector<int>> &in, const std::string &folder) {
    // The function's name goes into both file names, so runs of different functions can share a
    // folder.
    const std::string input = folder + "/" + function + ".txt";
    {
        // The inner block closes the stream, which puts the rows on disk before Python opens the
        // file.
        std::ofstream f(input);
        for (const auto &v : in) f << v[0] << " " << v[1] << " " << v[2] << "\n";
    }
    // The function name is spliced in as an attribute of colorsys, so it must be one that takes
    // and returns three values. One line is printed per input line, in the same order, which lets
    // callers pair the rows by index.
    const std::string script = "import colorsys,sys\n"
                               "for line in open(sys.argv[1]):\n"
                               "    a,b,c=(int(x)/255.0 for x in line.split())\n"
                               "    print(' '.join('%.4f'%(v*255) for v in colorsys." +
                               function + "(a,b,c)))\n";
    const std::string scriptPath = folder + "/" + function + ".py";
    // The unnamed stream is destroyed at the end of this statement, so the script is complete
    // before the shell starts.
    std::ofstream(scriptPath) << script;
    int status = 0;
    const std::string out = kbtest::runShell("python3 '" + scriptPath + "' '" + input + "'", &status);
    // A failed run is only recorded here, with the output as its message. The callers stop it from
    // going further by comparing the row counts before they index.
    EXPECT_EQ(status, 0) << out;
    std::vector<std::vector<double>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream v(line);
        std::vector<double> row(3);
        v >> row[0] >> row[1] >> row[2];
        rows.push_back(row);
    }
    return rows;
}

class ColorsysOracle : public JobDevicesTest {
protected:
    ColorsysOracle() : JobDevicesTest("kbhls") {}
};

// Hues on a 0-255 circle.
double hueDistance(double a, double b) {
    // Takes the shorter way round: 254 and 1 are 253 apart directly but 255 - 253 = 2 across the
    // end, and 0 and 255 count as the same hue. Both arguments must lie within 0-255.
    const double d = std::abs(a - b);
    return std::min(d, 255 - d);
}

TEST_F(ColorsysOracle, RgbToHlsAgreesWithinTwoSteps) {
    // A fixed seed with a plain remainder gives the same colours with every standard library, so a
    // failure can be repeated. The standard distributions would not promise that.
    std::mt19937 random(27);
    std::vector<std::vector<int>> colours = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255}, {255, 255, 0},
                                             {0, 255, 255}, {255, 0, 255}, {1, 2, 3},   {254, 253, 1}};
    for (int i = 0; i < 2000; ++i)
        colours.push_back({static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                           static_cast<int>(random() % 256)});
    const auto python = runColorsys("rgb_to_hls", colours, dir.string());
    ASSERT_EQ(python.size(), colours.size());
    for (size_t i = 0; i < colours.size(); ++i) {
        int h, l, s;
        rgbToHls(colours[i][0], colours[i][1], colours[i][2], &h, &l, &s);
        const std::string at = std::to_string(colours[i][0]) + "," + std::to_string(colours[i][1]) + "," +
                               std::to_string(colours[i][2]);
        // colorsys also orders its result hue, lightness, saturation, so index 1 is compared with
        // the lightness.
        EXPECT_NEAR(l, python[i][1], 1.0) << at;
        EXPECT_NEAR(s, python[i][2], 2.0) << at;
        if (s > 0) {
            EXPECT_LE(hueDistance(h, python[i][0]), 2.0) << at << " hue " << h << " " << python[i][0];
        }
    }
}

TEST_F(ColorsysOracle, HlsToRgbAgreesUpToTheIntegerSixths) {
    std::mt19937 random(28);
    // These triples are hue, lightness and saturation, in the order both sides take them.
    std::vector<std::vector<int>> values = {{0, 128, 255}, {85, 100, 200}, {170, 30, 90}, {200, 250, 10}};
    for (int i = 0; i < 2000; ++i)
        values.push_back({static_cast<int>(random() % 256), static_cast<int>(random() % 256),
                          static_cast<int>(random() % 256)});
    const auto python = runColorsys("hls_to_rgb", values, dir.string());
    ASSERT_EQ(python.size(), values.size());
    // The integer model turns the hue in sixths of 42 steps where colorsys
    // has 42.5: the channels agree within 3.5 steps, and within 6 where a
    // channel's hue (the hue, and the hue 85 steps either side) ends a
    // sixth, since the falling sixth spans 43 steps of its 42.
    auto nearEnd = [](int hue) {
        for (int shift : {-85, 0, 85}) {
            // The remainder of a negative number is negative in C++, so 255 is added before the
            // second remainder: hue 10 shifted by -85 gives -75 and then 180.
            const int h = ((hue + shift) % 255 + 255) % 255;
            // After the wrap h is at most 254. The end at 255 is listed beside 0 so that 253 and
            // 254 also count as close to the point where the circle closes.
            for (int end : {0, 42, 85, 127, 170, 212, 255})
                if (std::abs(h - end) <= 2) return true;
        }
        return false;
    };
    // Counts the colours whose three channels are all within two steps. The tolerances alone would
    // still pass if every colour drifted by 3.5.
    int close = 0;
    for (size_t i = 0; i < values.size(); ++i) {
        int r, g, b;
        hlsToRgb(values[i][0], values[i][1], values[i][2], &r, &g, &b);
        const std::string at = std::to_string(values[i][0]) + "," + std::to_string(values[i][1]) + "," +
                               std::to_string(values[i][2]);
        const double tolerance = nearEnd(values[i][0]) ? 6.0 : 3.5;
        EXPECT_NEAR(r, python[i][0], tolerance) << at;
        EXPECT_NEAR(g, python[i][1], tolerance) << at;
        EXPECT_NEAR(b, python[i][2], tolerance) << at;
        if (std::abs(r - python[i][0]) <= 2 && std::abs(g - python[i][1]) <= 2 &&
            std::abs(b - python[i][2]) <= 2)
            ++close;
    }
    // Most colours come within two steps.
    EXPECT_GT(close, static_cast<int>(values.size() * 9 / 10));
}

TEST(ToneTables, TheGivenRowsAndTheirShape) {
    const uint8_t flat[TONE_COLUMNS] = {0, 22, 33, 43, 52, 60, 67, 74, 80, 86, 92};
    const struct {
        int table, row;
        uint8_t values[TONE_COLUMNS];
    } given[] = {
        {1, 0, {0, 23, 36, 47, 56, 65, 73, 80, 87, 94, 100}},
        {1, 16, {0, 21, 33, 43, 51, 59, 66, 73, 79, 85, 91}},
        {1, 32, {0, 19, 30, 38, 46, 53, 60, 65, 71, 77, 82}},
        {14, 0, {0, 26, 41, 53, 63, 73, 82, 90, 98, 100, 100}},
        {14, 32, {0, 10, 17, 22, 26, 30, 34, 37, 41, 44, 47}},
        {5, 0, {73, 79, 86, 93, 100, 100, 100, 100, 100, 100, 100}},
    };
    for (const auto &g : given)
        for (int c = 0; c < TONE_COLUMNS; ++c)
            EXPECT_EQ(toneTableEntry(g.table, g.row, c), g.values[c]) << g.table << " " << g.row << " " << c;
    for (int c = 0; c < TONE_COLUMNS; ++c) {
        EXPECT_EQ(FLAT_TONE_TABLE[c], flat[c]);
        for (int r = 0; r < TONE_ROWS; ++r) EXPECT_EQ(toneTableEntry(0, r, c), flat[c]) << r;
    }
    // Brightness rises with the grey level and falls away from the light.
    for (int t = 0; t < TONE_TABLE_COUNT; ++t)
        for (int r = 0; r < TONE_ROWS; ++r)
            for (int c = 0; c < TONE_COLUMNS; ++c) {
                // Rows may level off at the top, as table 14 does with 100 in its last two
                // columns, so the comparisons with the neighbours below accept equal values.
                EXPECT_LE(toneTableEntry(t, r, c), 100);
                if (c > 0) {
                    EXPECT_GE(toneTableEntry(t, r, c), toneTableEntry(t, r, c - 1)) << t << " " << r;
                }
                if (r > 0) {
                    EXPECT_LE(toneTableEntry(t, r, c), toneTableEntry(t, r - 1, c)) << t << " " << c;
                }
            }
}

TEST(ToneTables, LookupsInterpolateAndDepthZeroIsFlat) {
    // The three values lie on one line that turns about 75 with slope 1.2: 75 + 25 * 1.2 = 105 and
    // 75 - 75 * 1.2 = -15. The result can therefore leave the 0-100 range and is not clamped at
    // this stage.
    EXPECT_DOUBLE_EQ(stretchTone(75), 75);
    EXPECT_DOUBLE_EQ(stretchTone(100), 105);
    EXPECT_DOUBLE_EQ(stretchTone(0), -15);
    // On the grid: the stretched entry times 2.55.
    EXPECT_DOUBLE_EQ(lookupToneTable(0, 255, 1), stretchTone(100) * 2.55);
    // The far corner of the grid: 180 degrees and grey 255 reach the 47 that ends row 32 of table
    // 14.
    EXPECT_DOUBLE_EQ(lookupToneTable(180, 255, 14), stretchTone(47) * 2.55);
    // Angles beyond 180 fold back; between rows the tone lies between them.
    EXPECT_DOUBLE_EQ(lookupToneTable(270, 200, 9), lookupToneTable(90, 200, 9));
    const double a = lookupToneTable(90, 128, 12), b = lookupToneTable(95, 128, 12),
                 c = lookupToneTable(100, 128, 12);
    EXPECT_GE(a, b);
    EXPECT_GE(b, c);
    for (int grey = 0; grey <= 255; grey += 5)
        for (int angle = 0; angle < 360; angle += 15) {
            EXPECT_EQ(toneFromTables(-6, angle, grey, 0), flatTone(grey)) << grey << " " << angle;
            const int tone = toneFromTables(-6, angle, grey, 37);
            // The raw products run from -15 * 2.55 = -38.25 to 105 * 2.55 = 267.75, so the final
            // tone has to be held within a byte.
            EXPECT_GE(tone, 0);
            EXPECT_LE(tone, 255);
        }
    // A depth between two levels lies between their tones.
    for (int depth = 0; depth < 50; ++depth) {
        // The tone may move either way as the depth grows, so the pair is sorted first and the
        // check bounds only the size of one step.
        const int lo = std::min(toneFromTables(-6, 0, 200, depth), toneFromTables(-6, 0, 200, depth + 1));
        const int hi = std::max(toneFromTables(-6, 0, 200, depth), toneFromTables(-6, 0, 200, depth + 1));
        EXPECT_LE(hi - lo, 40) << depth;
    }
    // Worked through: 75 + 17 * 1.2 = 95.4, times 2.55 is 243.27, which rounds to 243.
    EXPECT_EQ(flatTone(255), static_cast<int>(stretchTone(92) * 2.55 + 0.5));
    // Entry 0 stretches to -15, so a result of 0 shows the lower clamp at work.
    EXPECT_EQ(flatTone(0), 0);
}

} // namespace
