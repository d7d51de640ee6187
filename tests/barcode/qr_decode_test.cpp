#include <gtest/gtest.h>

#include <string>

#include "barcode/barcode_support.h"
#include "kbrapi101.h"
#include "support/shell_command.h"

namespace {

class QrDecode : public BarcodeJobTest {};

TEST_F(QrDecode, Smoke) {
    const int32_t h = openPng("qr.png", 300, 9000, 9000);
    char text[KB_BARCODE_TEXT_LIMIT] = {};
    ASSERT_EQ(kbDrawBarcode(h, 1500, 1500, 3000, "1,0,8", 0, KB_BARCODE_QR_TURNED, 0, 0, "HELLO 12345 world", text), KB_OK);
    ASSERT_EQ(kbDrawBarcode(h, 5000, 1500, 1000, "1,0,8", 0, KB_BARCODE_MICRO_QR, 0, 0, "12345", text), KB_OK);
    finish(h);
    std::string out = kbtest::runShell("ZXingReader -noscale " + path("qr.png"));
    std::cout << out;
}

} // namespace
