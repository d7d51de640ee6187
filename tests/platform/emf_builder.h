// Writes enhanced metafiles record by record, from the record layouts of the
// format, for the player's tests and the fuzz seeds. Records are lists of
// 32-bit words or raw bytes; the builder adds the type and size words.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/emf_format.h"

namespace emftest {

// Grows one metafile image in a byte vector: the constructor lays down the header, calls that add
// records append to it in order, and finish closes it. The typed calls lay out a payload as words
// or bytes and hand it to raw, which pads it, and then to rawSized, where the record is appended
// and counted. The record calls return the builder, so they chain. Field offsets count from the
// start of a record while payloads begin after its type and size words, hence the "- 8" in many
// places. Call finish once, last, since it appends a closing record.
class EmfBuilder {
public:
    // frame in 0.01 mm; the reference device in pixels and millimetres.
    EmfBuilder(int32_t l, int32_t t, int32_t r, int32_t b, int32_t devW = 1000, int32_t devH = 1000,
               int32_t mmW = 100, int32_t mmH = 100, uint16_t handles = 8) {
        using namespace win::emf;
        // The whole header must exist before the put calls, which overwrite bytes and never grow
        // the vector. Fields not set here stay zero, among them the byte and record counts until
        // finish.
        bytes_.assign(HEADER_MIN_SIZE, 0);
        put(0, HEADER);
        put(4, HEADER_MIN_SIZE);
        // As a signed word this is -1: an inclusive box from 0 to -1 holds no pixel. It stays so
        // unless bounds() is called.
        put(header::BOUNDS + 8, 0xFFFFFFFFu); // empty bounds
        put(header::BOUNDS + 12, 0xFFFFFFFFu);
        put(header::FRAME, l);
        put(header::FRAME + 4, t);
        put(header::FRAME + 8, r);
        put(header::FRAME + 12, b);
        put(header::SIGNATURE_AT, SIGNATURE);
        put(header::VERSION_AT, VERSION);
        // This field is 16 bits wide, so it is written by hand, low byte first; put would also
        // overwrite the two bytes after it.
        bytes_[header::HANDLES] = static_cast<uint8_t>(handles);
        bytes_[header::HANDLES + 1] = static_cast<uint8_t>(handles >> 8);
        put(header::DEVICE, devW);
        put(header::DEVICE + 4, devH);
        put(header::MILLIMETERS, mmW);
        put(header::MILLIMETERS + 4, mmH);
        // The header is itself a record and counts as the first.
        records_ = 1;
    }

    EmfBuilder &rec(uint32_t type, std::initializer_list<int64_t> words) {
        std::vector<uint8_t> payload;
        // The 64-bit list lets signed and unsigned 32-bit values mix in one braced list without a
        // narrowing error. The cast keeps the low 32 bits, so -100 is stored as 0xFFFFFF9C.
        for (int64_t w : words) appendWord(payload, static_cast<uint32_t>(w));
        return raw(type, payload);
    }
    // A record with an explicit size word (for damaged records).
    EmfBuilder &rawSized(uint32_t type, uint32_t size, const std::vector<uint8_t> &payload) {
        // The size goes in as given, with no padding and no comparison with the payload. The next
        // record starts right after the payload, whatever the size says.
        appendWord(bytes_, type);
        appendWord(bytes_, size);
        bytes_.insert(bytes_.end(), payload.begin(), payload.end());
        ++records_;
        return *this;
    }
    // Pads with zeros to a multiple of four before the size is taken, so the size covers the
    // padding: 5 bytes of payload become 8 and the size word says 16.
    EmfBuilder &raw(uint32_t type, std::vector<uint8_t> payload) {
        while (payload.size() % 4) payload.push_back(0);
        return rawSized(type, static_cast<uint32_t>(payload.size() + 8), payload);
    }
    // 16-bit point records: bounds, count, points.
    EmfBuilder &poly16(uint32_t type, std::initializer_list<int16_t> xy) {
        // The leading 16 bytes are the bounds, left zero. Values come in x, y pairs and the count
        // is of points: {20, 20, 180, 20} counts 2 and gives a record of 36 bytes.
        std::vector<uint8_t> p(16, 0);
        appendWord(p, static_cast<uint32_t>(xy.size() / 2));
        for (int16_t v : xy) {
            p.push_back(static_cast<uint8_t>(v));
            p.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
        }
        return raw(type, p);
    }
    // 32-bit point records: bounds, count, points.
    EmfBuilder &poly(uint32_t type, std::initializer_list<int32_t> xy) {
        std::vector<int64_t> w = {0, 0, 0, 0, static_cast<int64_t>(xy.size() / 2)};
        for (int32_t v : xy) w.push_back(v);
        return words(type, w);
    }
    // The header's bounds (device pixels, inclusive).
    EmfBuilder &bounds(int32_t l, int32_t t, int32_t r, int32_t b) {
        // Overwrites the header in place and adds no record, so it may come before or after the
        // drawing records.
        put(win::emf::header::BOUNDS, static_cast<uint32_t>(l));
        put(win::emf::header::BOUNDS + 4, static_cast<uint32_t>(t));
        put(win::emf::header::BOUNDS + 8, static_cast<uint32_t>(r));
        put(win::emf::header::BOUNDS + 12, static_cast<uint32_t>(b));
        return *this;
    }
    EmfBuilder &rectangle(int32_t l, int32_t t, int32_t r, int32_t b) {
        return rec(win::emf::RECTANGLE, {l, t, r, b});
    }
    EmfBuilder &solidBrush(uint32_t index, uint32_t colour) {
        return rec(win::emf::CREATEBRUSHINDIRECT, {index, 0 /*BS_SOLID*/, colour, 0});
    }
    EmfBuilder &pen(uint32_t index, uint32_t style, int32_t width, uint32_t colour) {
        // The width is stored as a point, whose y is the 0 that follows it.
        return rec(win::emf::CREATEPEN, {index, style, width, 0, colour});
    }
    EmfBuilder &select(uint32_t index) { return rec(win::emf::SELECTOBJECT, {index}); }
    EmfBuilder &deleteObject(uint32_t index) { return rec(win::emf::DELETEOBJECT, {index}); }
    // A geometric or cosmetic pen made by EXTCREATEPEN (no bitmap).
    EmfBuilder &extPen(uint32_t index, uint32_t style, uint32_t width, uint32_t colour,
                       std::initializer_list<uint32_t> dashes = {}) {
        // The four zeros after the index are the offsets and sizes of the absent bitmap. The dash
        // count ends the fixed part and the dashes follow it; without dashes the record is 11
        // words plus type and size, 52 bytes.
        std::vector<int64_t> w = {
            index, 0, 0, 0, 0, style, width, 0 /*BS_SOLID*/, colour, 0, static_cast<int64_t>(dashes.size())};
        for (uint32_t d : dashes) w.push_back(d);
        return words(win::emf::EXTCREATEPEN, w);
    }
    EmfBuilder &hatchBrush(uint32_t index, uint32_t hatch, uint32_t colour) {
        return rec(win::emf::CREATEBRUSHINDIRECT, {index, 2 /*BS_HATCHED*/, colour, hatch});
    }
    // EXTCREATEFONTINDIRECTW with a LOGFONTW.
    EmfBuilder &font(uint32_t index, int32_t height, const std::u16string &face, int32_t escapement = 0,
                     int32_t weight = 400, uint8_t italic = 0, uint8_t underline = 0, int32_t width = 0,
                     uint8_t charSet = 0) {
        // The index takes 4 bytes and the LOGFONTW 92, so a LOGFONTW field at offset n lies at n +
        // 4 here.
        std::vector<uint8_t> p(4 + 92, 0);
        put32(p, 0, index);
        put32(p, 4, static_cast<uint32_t>(height));
        put32(p, 8, static_cast<uint32_t>(width));
        put32(p, 12, static_cast<uint32_t>(escapement));
        // The orientation gets the same angle as the escapement, so the characters turn with their
        // baseline.
        put32(p, 16, static_cast<uint32_t>(escapement));
        put32(p, 20, static_cast<uint32_t>(weight));
        p[24] = italic;
        p[25] = underline;
        p[27] = charSet;
        // The face name has room for 32 units. Stopping at 31 leaves the last one zero, so a
        // longer name is cut but still terminated.
        for (size_t i = 0; i < face.size() && i < 31; ++i) {
            p[32 + 2 * i] = static_cast<uint8_t>(face[i]);
            p[33 + 2 * i] = static_cast<uint8_t>(face[i] >> 8);
        }
        return raw(win::emf::EXTCREATEFONTINDIRECTW, p);
    }
    // EXTTEXTOUTW at (x, y): options, the rectangle (l, t, r, b), an
    // optional spacing array and the graphics mode it was recorded in (1
    // compatible, 2 advanced: under world transforms).
    EmfBuilder &text(int32_t x, int32_t y, const std::u16string &s, uint32_t options = 0,
                     std::initializer_list<int32_t> rect = {0, 0, 0, 0}, const std::vector<int32_t> &dx = {},
                     uint32_t graphicsMode = 1) {
        using namespace win::emf::text;
        std::vector<uint8_t> p(RECORD_SIZE - 8, 0);
        put32(p, GRAPHICS_MODE - 8, graphicsMode);
        put32(p, REFERENCE - 8, static_cast<uint32_t>(x));
        put32(p, REFERENCE - 4, static_cast<uint32_t>(y));
        put32(p, CHARS - 8, static_cast<uint32_t>(s.size()));
        put32(p, OPTIONS - 8, options);
        int i = 0;
        // Expects at most four values; those left out stay zero.
        for (int32_t v : rect) put32(p, RECT - 8 + 4 * i++, static_cast<uint32_t>(v));
        const uint32_t stringAt = RECORD_SIZE;
        // The spacing array starts at the next multiple of four after the string: "HHH" takes 6
        // bytes, so the array lies 8 bytes after the string's start. The padding loop below must
        // add the same number of bytes or this offset would miss the array.
        const uint32_t dxAt = static_cast<uint32_t>(stringAt + (s.size() * 2 + 3) / 4 * 4);
        put32(p, STRING_OFFSET - 8, stringAt);
        put32(p, DX_OFFSET - 8, dx.empty() ? 0 : dxAt);
        for (char16_t c : s) {
            p.push_back(static_cast<uint8_t>(c));
            p.push_back(static_cast<uint8_t>(c >> 8));
        }
        while ((p.size() + 8) % 4) p.push_back(0);
        for (int32_t v : dx) appendWord(p, static_cast<uint32_t>(v));
        return raw(win::emf::EXTTEXTOUTW, p);
    }
    // EXTTEXTOUTA at (x, y): eight-bit text as given, no rectangle, no spacing.
    EmfBuilder &textA(int32_t x, int32_t y, const std::string &bytes) {
        using namespace win::emf::text;
        std::vector<uint8_t> p(RECORD_SIZE - 8, 0);
        put32(p, GRAPHICS_MODE - 8, 1);
        put32(p, REFERENCE - 8, static_cast<uint32_t>(x));
        put32(p, REFERENCE - 4, static_cast<uint32_t>(y));
        // Counts bytes, not characters: two double-byte characters count 4. The spacing offset
        // stays zero, and raw pads the string.
        put32(p, CHARS - 8, static_cast<uint32_t>(bytes.size()));
        put32(p, STRING_OFFSET - 8, RECORD_SIZE);
        p.insert(p.end(), bytes.begin(), bytes.end());
        return raw(win::emf::EXTTEXTOUTA, p);
    }
    // SETWORLDTRANSFORM / MODIFYWORLDTRANSFORM (mode 0: set).
    EmfBuilder &xform(float m11, float m12, float m21, float m22, float dx, float dy, uint32_t modifyMode = 0) {
        std::vector<int64_t> w;
        for (float f : {m11, m12, m21, m22, dx, dy}) w.push_back(floatBits(f));
        // The mode word belongs to the modify record alone; mode 0 writes the set record with just
        // its six floats.
        if (modifyMode) w.push_back(modifyMode);
        return words(modifyMode ? win::emf::MODIFYWORLDTRANSFORM : win::emf::SETWORLDTRANSFORM, w);
    }
    // STRETCHDIBITS of a packed DIB (header of bmiSize bytes, then bits) of
    // w x h pixels into (x, y, cx, cy).
    EmfBuilder &stretchDibits(int32_t x, int32_t y, int32_t cx, int32_t cy, const std::vector<uint8_t> &dib,
                              uint32_t bmiSize, int32_t w, int32_t h, uint32_t rop) {
        namespace s = win::emf::sdib;
        // The source origin is not set below and stays zero. The DIB is copied in one piece after
        // the fixed part, so its bits start bmiSize bytes into it; it must be at least bmiSize
        // long, or the size of the bits would wrap around.
        std::vector<uint8_t> p(s::RECORD_SIZE - 8, 0);
        auto set = [&](uint32_t at, int64_t v) { put32(p, at - 8, static_cast<uint32_t>(v)); };
        set(s::X, x), set(s::Y, y), set(s::CX_SRC, w), set(s::CY_SRC, h);
        set(s::BMI_OFFSET, s::RECORD_SIZE), set(s::BMI_SIZE, bmiSize),
            set(s::BITS_OFFSET, s::RECORD_SIZE + bmiSize);
        set(s::BITS_SIZE, dib.size() - bmiSize), set(s::ROP, rop), set(s::CX, cx), set(s::CY, cy);
        p.insert(p.end(), dib.begin(), dib.end());
        return raw(win::emf::STRETCHDIBITS, p);
    }
    // A record of the STRETCHBLT layout (STRETCHBLT, ALPHABLEND,
    // TRANSPARENTBLT) with its source, or BITBLT; `rop` as the record holds it.
    EmfBuilder &blit(uint32_t type, int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop,
                     const std::vector<uint8_t> &dib = {}, uint32_t bmiSize = 0, int32_t w = 0, int32_t h = 0,
                     int32_t sx = 0, int32_t sy = 0) {
        namespace t = win::emf::blt;
        // Every type other than BITBLT is given the longer, stretching layout.
        const bool stretch = type != win::emf::BITBLT;
        const uint32_t size = stretch ? t::STRETCH_RECORD_SIZE : t::RECORD_SIZE;
        std::vector<uint8_t> p(size - 8, 0);
        auto set = [&](uint32_t at, int64_t v) { put32(p, at - 8, static_cast<uint32_t>(v)); };
        set(t::X, x), set(t::Y, y), set(t::CX, cx), set(t::CY, cy), set(t::ROP, rop), set(t::X_SRC, sx),
            set(t::Y_SRC, sy);
        set(52, floatBits(1)), set(64, floatBits(1)); // identity source transform
        // Without a DIB the offsets and sizes stay zero, as for a raster operation that needs no
        // source.
        if (!dib.empty()) {
            set(t::BMI_OFFSET, size), set(t::BMI_SIZE, bmiSize), set(t::BITS_OFFSET, size + bmiSize);
            set(t::BITS_SIZE, dib.size() - bmiSize);
        }
        // The source extent exists only in the longer layout; w and h are ignored for BITBLT.
        if (stretch) set(t::CX_SRC, w), set(t::CY_SRC, h);
        p.insert(p.end(), dib.begin(), dib.end());
        return raw(type, p);
    }
    // CREATEDIBPATTERNBRUSHPT (or CREATEMONOBRUSH) of a packed DIB.
    EmfBuilder &dibBrush(uint32_t index, const std::vector<uint8_t> &dib, uint32_t bmiSize, bool mono = false) {
        std::vector<uint8_t> p;
        // The fixed part is 32 bytes: type, size and these six words. With a bmiSize of 40 the
        // header lies at 32 and the bits at 72.
        for (uint32_t w : {index, 0u, 32u, bmiSize, 32u + bmiSize, static_cast<uint32_t>(dib.size() - bmiSize)})
            appendWord(p, w);
        p.insert(p.end(), dib.begin(), dib.end());
        return raw(mono ? win::emf::CREATEMONOBRUSH : win::emf::CREATEDIBPATTERNBRUSHPT, p);
    }
    // GRADIENTFILL: vertices as x, y and a COLORREF; mesh indexes.
    EmfBuilder &gradient(const std::vector<std::array<int32_t, 3>> &vertices, const std::vector<uint32_t> &mesh,
                         uint32_t mode) {
        std::vector<uint8_t> p(16, 0);
        // Mode 2 is triangles, with three indexes each; the other modes are rectangles with two
        // corners. Six indexes make 2 triangles or 3 rectangles.
        const size_t per = mode == 2 ? 3 : 2;
        for (uint32_t w :
             {static_cast<uint32_t>(vertices.size()), static_cast<uint32_t>(mesh.size() / per), mode})
            appendWord(p, w);
        for (const auto &v : vertices) {
            appendWord(p, static_cast<uint32_t>(v[0]));
            appendWord(p, static_cast<uint32_t>(v[1]));
            const uint32_t c = static_cast<uint32_t>(v[2]);
            // A vertex holds 16-bit channels in the order red, green, blue, alpha, and each 8-bit
            // value becomes the high byte of its channel. 0x00332211 gives the words 0x22001100
            // and 0x00003300, with alpha zero.
            appendWord(p, ((c & 0xFF) << 8) | (((c >> 8) & 0xFF) << 24));
            appendWord(p, ((c >> 16) & 0xFF) << 8);
        }
        for (uint32_t m : mesh) appendWord(p, m);
        return raw(win::emf::GRADIENTFILL, p);
    }
    // EXTSELECTCLIPRGN of rectangles (l, t, r, b).
    EmfBuilder &clipRegion(const std::vector<std::array<int32_t, 4>> &rects, uint32_t mode) {
        std::vector<uint8_t> p;
        // The size of the region data: a header of 32 bytes and 16 for each rectangle, so 64 for
        // two.
        appendWord(p, static_cast<uint32_t>(32 + 16 * rects.size()));
        appendWord(p, mode);
        for (uint32_t w :
             {32u, 1u, static_cast<uint32_t>(rects.size()), static_cast<uint32_t>(16 * rects.size())})
            appendWord(p, w);
        // Starts from the first rectangle, not from zeros, which would stretch the box to the
        // origin: {10, 10, 20, 20} must keep 10 as its left edge. An empty list has no front and
        // gets a zero box.
        std::array<int32_t, 4> box = rects.empty() ? std::array<int32_t, 4>{0, 0, 0, 0} : rects.front();
        for (const auto &r : rects)
            box = {std::min(box[0], r[0]), std::min(box[1], r[1]), std::max(box[2], r[2]),
                   std::max(box[3], r[3])};
        for (int32_t v : box) appendWord(p, static_cast<uint32_t>(v));
        for (const auto &r : rects)
            for (int32_t v : r) appendWord(p, static_cast<uint32_t>(v));
        return raw(win::emf::EXTSELECTCLIPRGN, p);
    }
    static int64_t floatBits(float f) {
        uint32_t u;
        // Copies the bit pattern instead of converting the value: 1.0f becomes 0x3F800000, not 1.
        std::memcpy(&u, &f, 4);
        return u;
    }
    // Does what rec does, for lists whose length is known only at run time.
    EmfBuilder &words(uint32_t type, const std::vector<int64_t> &ws) {
        std::vector<uint8_t> payload;
        for (int64_t w : ws) appendWord(payload, static_cast<uint32_t>(w));
        return raw(type, payload);
    }
    // Overwrites four bytes, low byte first, and does not grow the vector: at + 4 must not exceed
    // its size. appendWord is the one that grows it.
    static void put32(std::vector<uint8_t> &v, size_t at, uint32_t w) {
        for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(w >> (8 * i));
    }
    EmfBuilder &selectStock(uint32_t stock) {
        // The flag marks the number as a stock object, not an index in the metafile's handle table
        // as select passes.
        return rec(win::emf::SELECTOBJECT, {static_cast<int64_t>(win::emf::STOCK_FLAG | stock)});
    }

    // Appends EOF and fills in the header's byte and record counts.
    std::vector<uint8_t> finish() {
        // Comes before the counts so that they include it. The words say no palette entries, an
        // offset of 16 and the record's size again, 20 bytes.
        rec(win::emf::EOF_RECORD, {0, 16, 20});
        put(win::emf::header::BYTES, static_cast<uint32_t>(bytes_.size()));
        put(win::emf::header::RECORDS, records_);
        // Returns a copy; the builder keeps its own bytes.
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
    // Includes the header; rawSized adds one for each record, and finish writes the total.
    uint32_t records_ = 0;
};

} // namespace emftest
