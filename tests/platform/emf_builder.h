// Writes enhanced metafiles record by record, from the record layouts of the
// format, for the player's tests and the fuzz seeds. Records are lists of
// 32-bit words or raw bytes; the builder adds the type and size words.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/emf_format.h"

namespace emftest {

class EmfBuilder {
public:
    // frame in 0.01 mm; the reference device in pixels and millimetres.
    EmfBuilder(int32_t l, int32_t t, int32_t r, int32_t b, int32_t devW = 1000, int32_t devH = 1000,
               int32_t mmW = 100, int32_t mmH = 100, uint16_t handles = 8) {
        using namespace win::emf;
        bytes_.assign(HEADER_MIN_SIZE, 0);
        put(0, HEADER);
        put(4, HEADER_MIN_SIZE);
        put(header::BOUNDS + 8, 0xFFFFFFFFu); // empty bounds
        put(header::BOUNDS + 12, 0xFFFFFFFFu);
        put(header::FRAME, l);
        put(header::FRAME + 4, t);
        put(header::FRAME + 8, r);
        put(header::FRAME + 12, b);
        put(header::SIGNATURE_AT, SIGNATURE);
        put(header::VERSION_AT, VERSION);
        bytes_[header::HANDLES] = static_cast<uint8_t>(handles);
        bytes_[header::HANDLES + 1] = static_cast<uint8_t>(handles >> 8);
        put(header::DEVICE, devW);
        put(header::DEVICE + 4, devH);
        put(header::MILLIMETERS, mmW);
        put(header::MILLIMETERS + 4, mmH);
        records_ = 1;
    }

    EmfBuilder &rec(uint32_t type, std::initializer_list<int64_t> words) {
        std::vector<uint8_t> payload;
        for (int64_t w : words) appendWord(payload, static_cast<uint32_t>(w));
        return raw(type, payload);
    }
    // A record with an explicit size word (for damaged records).
    EmfBuilder &rawSized(uint32_t type, uint32_t size, const std::vector<uint8_t> &payload) {
        appendWord(bytes_, type);
        appendWord(bytes_, size);
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        ++records_;
        return *this;
    }
    EmfBuilder &raw(uint32_t type, std::vector<uint8_t> payload) {
        while (payload.size() % 4) payload.push_back(0);
        return rawSized(type, static_cast<uint32_t>(payload.size() + 8), payload);
    }
    // 16-bit point records: bounds, count, points.
    EmfBuilder &poly16(uint32_t type, std::initializer_list<int16_t> xy) {
        std::vector<uint8_t> p(16, 0);
        appendWord(p, static_cast<uint32_t>(xy.size() / 2));
        for (int16_t v : xy) {
            p.push_back(static_cast<uint8_t>(v));
            p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
        return raw(type, p);
    }
    EmfBuilder &rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
        return rec(win::emf::RECTANGLE, {l, t, r, b});
    }
    EmfBuilder &solidBrush(uint32_t index, uint32_t colour) {
        return rec(win::emf::CREATEBRUSHINDIRECT, {index, 0 /*BS_SOLID*/, colour, 0});
    }
    EmfBuilder &pen(uint32_t index, uint32_t style, int32_t width, uint32_t colour) {
        return rec(win::emf::CREATEPEN, {index, style, width, 0, colour});
    }
    EmfBuilder &select(uint32_t index) { return rec(win::emf::SELECTOBJECT, {index}); }
    EmfBuilder &selectStock(uint32_t stock) {
        return rec(win::emf::SELECTOBJECT, {static_cast<int64_t>(win::emf::STOCK_FLAG | stock)});
    }

    // Appends EOF and fills in the header's byte and record counts.
    std::vector<uint8_t> finish() {
        rec(win::emf::EOF_RECORD, {0, 16, 20});
        put(win::emf::header::BYTES, static_cast<uint32_t>(bytes_.size()));
        put(win::emf::header::RECORDS, records_);
        return bytes_;
    }
    // The bytes as they stand (no EOF, counts as they are).
    std::vector<uint8_t> &bytes() { return bytes_; }

    static void appendWord(std::vector<uint8_t> &v, uint32_t w) {
        for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(w >> (8 * i)));
    }

private:
    void put(size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) bytes_[at + i] = static_cast<uint8_t>(w >> (8 * i));
    }
    std::vector<uint8_t> bytes_;
    uint32_t records_ = 0;
};

} // namespace emftest
