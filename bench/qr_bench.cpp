// 10,000 QR Code symbols (version 10, level M, byte data): the engine's
// encoder against libqrencode and libzint encoding the same texts, and the
// engine encoding and drawing them onto a page bitmap.
#include <benchmark/benchmark.h>

#include <qrencode.h>
#include <zint.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "barcode/qr_encode.h"
#include "barcode/qr_matrix.h"
#include "kbrapi101.h"
#include "platform/win.h"
#include "ratio_reporter.h"

namespace {

constexpr int SYMBOLS = 10000;
constexpr int VERSION = 10;
// More than the 180 bytes of version 9-M, so the data really needs version 10.
constexpr int BYTES = 200; // version 10-M holds 213 bytes

// Built once, on the first call, and then shared, so the encoders all get identical input.
const std::vector<std::string> &texts() {
    static const std::vector<std::string> all = [] {
        std::vector<std::string> t;
        uint32_t seed = 12345;
        for (int i = 0; i < SYMBOLS; ++i) {
            std::string s;
            for (int k = 0; k < BYTES; ++k) {
                seed = seed * 1103515245u + 12345u;
                // Lower case letters are outside QR's alphanumeric set, so the texts need byte
                // mode. They also contain no zero byte, which matters where a text is passed as a
                // C string without a length.
                s += static_cast<char>('a' + (seed >> 16) % 26);
            }
            t.push_back(s);
        }
        return t;
    }();
    return all;
}

void BM_EngineEncode(benchmark::State &state) {
    // Both objects are declared outside the loop and reused for every symbol.
    QrCodewords symbol;
    QrMatrix matrix;
    for (auto _ : state)
        for (const std::string &t : texts()) {
            // Encoding takes two steps: the codewords come first, then the matrix is built from
            // them with the mask left to automatic choice. Both are timed.
            encodeQrCodewords(reinterpret_cast<const uint8_t *>(t.data()), BYTES, QR_LEVEL_M, VERSION, symbol);
            buildQrMatrix(symbol, QR_LEVEL_M, QR_AUTO_MASK, matrix);
            benchmark::DoNotOptimize(matrix.cells.data());
        }
}

void BM_Libqrencode(benchmark::State &state) {
    for (auto _ : state)
        for (const std::string &t : texts()) {
            // Each call returns a newly allocated symbol, so allocating and freeing are part of
            // the measured time.
            QRcode *code = QRcode_encodeString8bit(t.c_str(), VERSION, QR_ECLEVEL_M);
            benchmark::DoNotOptimize(code);
            QRcode_free(code);
        }
}

void BM_Libzint(benchmark::State &state) {
    for (auto _ : state)
        for (const std::string &t : texts()) {
            // A fresh handle for each symbol keeps one encoding's state out of the next; creating
            // and deleting it is timed as well.
            zint_symbol *symbol = ZBarcode_Create();
            symbol->symbology = BARCODE_QRCODE;
            symbol->option_1 = 2; // M
            symbol->option_2 = VERSION;
            ZBarcode_Encode(symbol, reinterpret_cast<const unsigned char *>(t.data()), BYTES);
            benchmark::DoNotOptimize(symbol->encoded_data);
            ZBarcode_Delete(symbol);
        }
}

// Through kbDrawBarcode onto one PNG page (21 cm square) of a job on the
// virtual printer, 10 mm symbols in a grid, drawn over each other.
void BM_EngineEncodeAndDraw(benchmark::State &state) {
    // Created once outside the timing and deleted only after the last job that uses it.
    win::HDC printer = win::CreateDCA("WINSPOOL", win::VIRTUAL_PRINTER_NAME, nullptr, nullptr);
    const std::string out = "/tmp/kb_qr_bench.png";
    for (auto _ : state) {
        // The page measures 21000 units for 21 cm, so a unit is 0.01 mm. Creating the job, ending
        // it and closing it all fall inside the timed loop.
        const int32_t h = kbCreate(KB_KIND_PNG, 0, reinterpret_cast<KBHDC>(printer), 0, 21000, 21000, nullptr);
        kbStartDoc(h, "bench", out.c_str());
        int i = 0;
        for (const std::string &t : texts()) {
            // The grid has 19 by 19 places, 10 mm apart. Symbol 20 lands at (1500, 1500), and
            // symbol 361 returns to (500, 500), so 10,000 symbols cover the grid more than 27
            // times.
            const int32_t x = 500 + (i % 19) * 1000, y = 500 + (i / 19 % 19) * 1000;
            kbDrawBarcode(h, x, y, 900, "1,10,8", 0, KB_BARCODE_QR, 0, 0, t.c_str(), nullptr);
            ++i;
        }
        kbEndPage(h);
        kbEndDoc(h);
        kbClose(h);
    }
    std::remove(out.c_str());
    win::DeleteDC(printer);
}

// One iteration encodes all 10,000 texts. A fixed count adds "/iterations:5" to the reported name,
// and the lookups in main() depend on that suffix.
BENCHMARK(BM_EngineEncode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Libqrencode)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Libzint)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EngineEncodeAndDraw)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    const std::map<std::string, double> &seconds = reporter.seconds;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing when either benchmark was filtered out or the divisor is zero. A result above
    // 1 means that the first one took longer.
    const auto ratio = [&](const char *a, const char *b) {
        const auto x = seconds.find(a), y = seconds.find(b);
        if (x != seconds.end() && y != seconds.end() && y->second > 0)
            std::printf("%s / %s: %.2f\n", a, b, x->second / y->second);
    };
    // These names must change together with the Iterations() values in the registrations.
    ratio("BM_EngineEncode/iterations:5", "BM_Libqrencode/iterations:5");
    ratio("BM_EngineEncode/iterations:5", "BM_Libzint/iterations:5");
    ratio("BM_EngineEncodeAndDraw/iterations:1", "BM_Libqrencode/iterations:5");
    benchmark::Shutdown();
    return 0;
}
