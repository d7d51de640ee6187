// Makes the built-in textures: 48 two-colour 32 x 32 pictures (fill codes
// 201-248) and 40 256-colour 80 x 80 pictures (301-340), each a complete BMP
// file, and writes them packed as C source through makeBitmap.
//
//   texture_gen <work folder> <data .inc> <table .inc>
//
// Every picture tiles without seams: its noise lives on a lattice that
// wraps at the picture's side. The pictures are coarse on purpose (few
// grey levels, smooth noise) so that they stay small when packed.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kbrapi101.h"

namespace {

// Each step (xor with a right shift, multiply by an odd constant modulo 2^32) can be undone, so
// two different inputs never give the same output. Zero maps to zero.
uint32_t hash(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352d;
    x ^= x >> 15;
    x *= 0x846ca68b;
    x ^= x >> 16;
    return x;
}

// Value noise in 0..1 on a lattice of `cells` per side, wrapping at the side.
double noise(double u, double v, int cells, uint32_t seed) {
    const double x = u * cells, y = v * cells;
    // For u below 1, x0 is at most cells - 1, but x0 + 1 can equal cells. The wrap in `at` turns
    // that into column 0, which is what joins the right edge to the left one.
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int i, int j) {
        i = ((i % cells) + cells) % cells;
        j = ((j % cells) + cells) % cells;
        // The value depends only on the seed and the wrapped lattice point, so neighbouring
        // squares agree on their shared corners and every run gives the same picture. The low 16
        // bits over 65535 span 0 to 1 inclusive.
        return (hash(seed * 7919u + static_cast<uint32_t>(i * 131 + j * 977)) & 0xffff) / 65535.0;
    };
    // Smooth step: its slope is zero at 0 and 1, so the lattice lines don't show as creases.
    auto s = [](double t) { return t * t * (3 - 2 * t); };
    const double a = at(x0, y0), b = at(x0 + 1, y0), c = at(x0, y0 + 1), d = at(x0 + 1, y0 + 1);
    const double sx = s(fx), sy = s(fy);
    return (a + (b - a) * sx) * (1 - sy) + (c + (d - c) * sx) * sy;
}

// Adds layers of noise, each with twice the cells and half the weight of the one before. Three
// octaves weigh 1 + 0.5 + 0.25 = 1.75, and dividing by that sum keeps the result in 0..1. Needs at
// least one octave, else it divides zero by zero.
double fractal(double u, double v, int cells, int octaves, uint32_t seed) {
    double sum = 0, amp = 1, norm = 0;
    for (int o = 0; o < octaves; ++o) {
        sum += amp * noise(u, v, cells << o, seed + static_cast<uint32_t>(o));
        norm += amp;
        amp *= 0.5;
    }
    return sum / norm;
}

// BMP fields are little-endian, so the low byte goes first whatever the host's byte order.
void put16(std::vector<uint8_t> &b, uint32_t v) {
    b.push_back(v & 0xff);
    b.push_back((v >> 8) & 0xff);
}
void put32(std::vector<uint8_t> &b, uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// palette entries 0x00RRGGBB.
std::vector<uint8_t> bmp(int side, int bits, const std::vector<uint32_t> &palette,
                         const std::vector<int> &pixels /* top row first */) {
    // BMP rows are padded to a multiple of 4 bytes. 32 pixels at 1 bit take 4 bytes, 80 pixels at
    // 8 bits take 80.
    const int row = ((side * bits + 31) / 32) * 4;
    // The pixels start after the 14-byte file header, the 40-byte info header and 4 bytes per
    // palette entry: 62 for two colours, 1078 for 256.
    const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size()) * 4;
    const uint32_t size = offset + static_cast<uint32_t>(row * side);
    std::vector<uint8_t> b;
    b.push_back('B');
    b.push_back('M');
    put32(b, size);
    put32(b, 0);
    put32(b, offset);
    put32(b, 40);
    put32(b, static_cast<uint32_t>(side));
    // A positive height tells readers that the rows are stored bottom up, so it must agree with
    // the order of the loop below.
    put32(b, static_cast<uint32_t>(side));
    put16(b, 1);
    put16(b, static_cast<uint32_t>(bits));
    put32(b, 0);
    put32(b, static_cast<uint32_t>(row * side));
    put32(b, 3780);
    put32(b, 3780);
    put32(b, static_cast<uint32_t>(palette.size()));
    put32(b, 0);
    // Palette entries are stored as blue, green, red and a zero byte.
    for (uint32_t c : palette) {
        b.push_back(c & 0xff);
        b.push_back((c >> 8) & 0xff);
        b.push_back((c >> 16) & 0xff);
        b.push_back(0);
    }
    for (int y = side - 1; y >= 0; --y) { // bottom row first
        std::vector<uint8_t> r(static_cast<size_t>(row), 0);
        for (int x = 0; x < side; ++x) {
            const int p = pixels[static_cast<size_t>(y * side + x)];
            // One-bit rows hold the leftmost pixel in the highest bit: x = 10 sets 0x20 in byte 1.
            // The other branch writes a whole byte per pixel, so it fits 8 bits only.
            if (bits == 1) {
                if (p) r[static_cast<size_t>(x / 8)] |= static_cast<uint8_t>(0x80 >> (x % 8));
            } else r[static_cast<size_t>(x)] = static_cast<uint8_t>(p);
        }
        b.insert(b.end(), r.begin(), r.end());
    }
    return b;
}

// Two-colour textures. Bit 0 is the brush colour, 1 the background. Codes
// 213-224 are line textures (the device fold shows them as hatches), 236,
// 238, 243 and 244 cross textures.
int twoColourPixel(int code, int x, int y) {
    const int k = code - 201;
    const double u = x / 32.0, v = y / 32.0;
    switch (code) {
    case 213:
    case 215:
    case 217: return ((x + y) % (4 + 2 * ((code - 213) / 2))) != 0; // falling
    case 214:
    case 216:
    case 218: return ((x - y + 64) % (4 + 2 * ((code - 214) / 2))) != 0; // rising
    case 219:
    case 221:
    // Line width grows with spacing: code 223 tests x % 8 > 2, giving three brush columns and then
    // five of background.
    case 223: return (x % (4 + 2 * ((code - 219) / 2))) > (code - 219) / 2;
    case 220:
    case 222:
    case 224: return (y % (4 + 2 * ((code - 220) / 2))) > (code - 220) / 2;
    case 236:
    case 238: return (x % (code == 236 ? 8 : 16)) != 0 && (y % (code == 236 ? 8 : 16)) != 0;
    case 243:
    case 244: return ((x + y) % 8) != 0 && ((x - y + 64) % 8) != 0;
    default: break;
    }
    // Only codes not returned above get here. The remainder picks the pattern, and the code also
    // seeds the noise where it is used.
    switch (k % 6) {
    // A higher threshold leaves more brush pixels: code 201 uses 0.35, code 207 (k = 6) uses 0.45.
    case 0: return fractal(u, v, 4, 3, static_cast<uint32_t>(code)) > 0.35 + 0.05 * (k % 4); // speckle
    case 1: {                                                                                // bricks
        const int h = 8, w = 16;
        // Odd rows shift by half a brick. The side holds four rows, an even number, so the stagger
        // carries on across the top and bottom edges.
        const int row = y / h, bx = (x + (row % 2) * (w / 2)) % w;
        return !(y % h == 0 || bx == 0);
    }
    case 2: { // weave
        const int cell = 4 << (k % 2);
        const bool warp = ((x / cell) + (y / cell)) % 2 == 0;
        return warp ? (y % cell != 0) : (x % cell != 0);
    }
    case 3: { // dots
        const int cell = 8 << (k % 2);
        const int dx = x % cell - cell / 2, dy = y % cell - cell / 2;
        // Measured from the cell's centre. For a cell of 16 the limit is 256 / 10 = 25, a brush
        // dot of radius 5.
        return dx * dx + dy * dy > (cell * cell) / 10;
    }
    case 4: { // waves
        const double s = std::sin(u * 2 * M_PI * 2 + std::sin(v * 2 * M_PI) * 1.5);
        // The brush colour falls where the sine lies within 0.45 of a level that climbs from -1 to
        // 0.75 over each eight rows. Both sines complete whole periods across the side, so the
        // edges meet.
        return std::fabs(s - (y % 8) / 4.0 + 1) > 0.45;
    }
    default: { // grain
        return fractal(u * 1.0, v, 2, 2, static_cast<uint32_t>(code) * 3) + 0.15 * std::sin(v * 2 * M_PI * 8) >
               0.45;
    }
    }
}

// Blends each colour channel by itself. t must stay in 0..1, or a channel could spill into its
// neighbour.
uint32_t mix(uint32_t a, uint32_t b, double t) {
    auto ch = [&](int s) {
        const double x = ((a >> s) & 0xff) * (1 - t) + ((b >> s) & 0xff) * t;
        return static_cast<uint32_t>(std::lround(x)) << s;
    };
    return ch(0) | ch(8) | ch(16);
}

// 256-colour textures in five families: paper, cloth, wood, stone, marble.
void colourTexture(int code, std::vector<uint32_t> &palette, std::vector<int> &pixels) {
    // Eight codes per family: 318 gives k = 17, so family 2, variant 1.
    const int k = code - 301, family = k / 8, variant = k % 8;
    struct Ramp {
        uint32_t dark, light;
    }; // 0x00RRGGBB
    // Rows follow the family number, so their order must match the switch below.
    static const Ramp ramps[5][4] = {
        {{0xd8cdb4, 0xfbf6ea}, {0xc9d0d6, 0xf4f7fa}, {0xd9c9a0, 0xf6ecd0}, {0xcfc6c6, 0xf8f2f2}},
        {{0x34486e, 0x7d93bf}, {0x6e3434, 0xc07878}, {0x3f5e3a, 0x8dbb84}, {0x8a7a5a, 0xd7c9a4}},
        {{0x5a3518, 0xb07a45}, {0x7a4a22, 0xd39d5e}, {0x3d2412, 0x8a5a30}, {0x8e6a40, 0xe0c090}},
        {{0x4a4a4a, 0xa8a8a0}, {0x5c5348, 0xb5aa98}, {0x3c4650, 0x98a4ae}, {0x6a5a50, 0xc2b2a6}},
        {{0x9a9aa0, 0xfcfcfc}, {0x3a5a48, 0xd6eadc}, {0x8a6a6a, 0xf6e6e6}, {0x202020, 0xe8e8e8}},
    };
    // Variants 4 to 7 reuse the four colour pairs; the seed, taken from the code, still gives them
    // different noise.
    const Ramp r = ramps[family][variant % 4];
    const int levels = family == 0 ? 6 : 12;
    palette.assign(256, 0);
    for (int i = 0; i < 256; ++i) {
        // Entries from levels - 1 upwards all hold the light colour. With 6 levels, entry 3 is 60%
        // of the way from dark to light.
        const double t = std::min(1.0, i / double(levels - 1));
        palette[static_cast<size_t>(i)] = mix(r.dark, r.light, t); // 0x00RRGGBB
    }
    pixels.assign(80 * 80, 0);
    const uint32_t seed = static_cast<uint32_t>(code) * 101u;
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 80; ++x) {
            const double u = x / 80.0, v = y / 80.0;
            double t = 0;
            switch (family) {
            case 0: t = 0.55 + 0.45 * (fractal(u, v, 4, 2, seed) - 0.5) * 2; break; // paper
            case 1: { // cloth: threads along both axes
                // Both periods divide 80, into 20 and 16 threads. Those counts are even, so the
                // checkered choice between a and b also continues over the edge.
                const int period = variant < 4 ? 4 : 5;
                const double a = 0.5 + 0.5 * std::cos(2 * M_PI * x / period);
                const double b = 0.5 + 0.5 * std::cos(2 * M_PI * y / period);
                t = ((x / period + y / period) % 2 ? a : b) * 0.7 + 0.3 * noise(u, v, 5, seed);
                break;
            }
            case 2: { // wood: rings bent by noise, grain along the rows
                // The factor on v is a whole number from 3 to 5, so the sine closes after a full
                // height; another value would leave a seam.
                const double d = v * (3 + variant % 3) + 0.6 * fractal(u, v, 2, 2, seed);
                t = 0.5 + 0.5 * std::sin(2 * M_PI * d * 2);
                break;
            }
            case 3:
                t = fractal(u, v, 5, 3, seed);
                t = std::pow(t, 1.2);
                break; // stone
            default: { // marble: veins from a turbulent sine
                const double s = std::sin(2 * M_PI * (u + v + 1.2 * fractal(u, v, 4, 3, seed)));
                // After the next two statements t equals 0.85 * |s|^0.35: dark, thin veins where
                // the sine crosses zero, light elsewhere.
                t = 1 - std::pow(std::fabs(s), 0.35) * 0.85;
                t = 1 - t;
                break;
            }
            }
            // The clamp keeps the index within 0..levels - 1, the part of the palette that holds
            // the ramp.
            t = std::min(1.0, std::max(0.0, t));
            pixels[static_cast<size_t>(y * 80 + x)] = static_cast<int>(std::lround(t * (levels - 1)));
        }
}

bool writeFile(const std::string &path, const std::vector<uint8_t> &b) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    // fclose comes first so that the file is closed even after a short write; its result also
    // counts, as buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: texture_gen <work folder> <data .inc> <table .inc>\n");
        return 2;
    }
    const std::string work = argv[1], data = argv[2], table = argv[3];
    std::remove(data.c_str());
    std::FILE *t = std::fopen(table.c_str(), "w");
    if (!t) return 1;
    std::fprintf(t, "// Made by tools/texture_gen; code, bytes, full length, packed length.\n");
    std::FILE *d = std::fopen(data.c_str(), "w");
    if (!d) return 1;
    std::fprintf(d, "// Made by tools/texture_gen from procedural pictures; see tools/README.\n\n");
    // Closed before the loop because makeBitmap is handed this file's path, and the heading must
    // already be on disk by then.
    std::fclose(d);
    std::vector<int> codes;
    for (int c = 201; c <= 248; ++c) codes.push_back(c);
    for (int c = 301; c <= 340; ++c) codes.push_back(c);
    for (int code : codes) {
        std::vector<uint32_t> palette;
        std::vector<int> pixels;
        std::vector<uint8_t> file;
        if (code <= 248) {
            // Entry 0 is black and entry 1 white, matching the brush and background bits of
            // twoColourPixel.
            palette = {0x000000, 0xffffff};
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 32; ++x) pixels.push_back(twoColourPixel(code, x, y));
            file = bmp(32, 1, palette, pixels);
        } else {
            colourTexture(code, palette, pixels);
            file = bmp(80, 8, palette, pixels);
        }
        const std::string path = work + "/texture" + std::to_string(code) + ".bmp";
        // The work folder must already exist, since fopen doesn't create it. The BMP files are
        // left there.
        if (!writeFile(path, file)) return 1;
        if (makeBitmap(code, path.c_str(), data.c_str()) != 1) {
            std::fprintf(stderr, "texture %d could not be packed\n", code);
            return 1;
        }
        // A row is written only after its picture was packed. It refers to names, such as
        // texture201 and TEXTURELEN201, that must be declared wherever the table is included.
        std::fprintf(t, "{%d, texture%d, TEXTURELEN%d, TEXCMPLEN%d},\n", code, code, code, code);
    }
    return std::fclose(t) == 0 ? 0 : 1;
}
