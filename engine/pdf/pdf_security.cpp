// Keys and strings of the standard security handler (revisions 2 and 3).
#include "pdf/pdf_security.h"

#include <nettle/arcfour.h>
#include <nettle/md5.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "pdf/pdf_text_string.h"
#include "platform/win_kernel.h"

namespace pdf {
namespace {

// Fills up short passwords and is also the known text from which computeUserKey makes the /U
// entry. Readers use the same bytes, so a change here would make files unopenable.
constexpr uint8_t kPasswordPad[kPaddedPasswordSize] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

constexpr int kKeyRounds = 50;
constexpr int kCipherRounds = 19;

// An MD5 digest that leaves nothing of its input behind.
class Digest {
public:
    // The destructor clears the context, and copying is disabled so that no second context holds
    // the same input.
    Digest() { md5_init(&ctx_); }
    ~Digest() { win::SecureZeroMemory(&ctx_, sizeof ctx_); }
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;
    void add(const void *bytes, size_t count) { md5_update(&ctx_, count, static_cast<const uint8_t *>(bytes)); }
    void finish(uint8_t out[MD5_DIGEST_SIZE]) { md5_digest(&ctx_, MD5_DIGEST_SIZE, out); }

private:
    md5_ctx ctx_;
};

// RC4 is its own inverse and works byte by byte, so in and out may be the same buffer, as
// rc4Passes relies on.
void rc4(const uint8_t *key, size_t keyLength, size_t count, const uint8_t *in, uint8_t *out) {
    arcfour_ctx ctx;
    arcfour_set_key(&ctx, keyLength, key);
    arcfour_crypt(&ctx, count, out, in);
    win::SecureZeroMemory(&ctx, sizeof ctx);
}

// RC4 under the key, then (revision 3) 19 more times under the key with
// every byte XORed with the pass number.
void rc4Passes(const PdfSecurity &s, const uint8_t *key, size_t count, uint8_t *bytes) {
    const auto n = static_cast<size_t>(s.keyLength);
    rc4(key, n, count, bytes, bytes);
    if (s.revision < kSecurityRevision128) return;
    uint8_t passKey[kMaxFileKeySize];
    for (int pass = 1; pass <= kCipherRounds; ++pass) {
        // Each pass key derives from the original key, not from the previous pass key.
        for (size_t i = 0; i < n; ++i) passKey[i] = static_cast<uint8_t>(key[i] ^ pass);
        rc4(passKey, n, count, bytes, bytes);
    }
    win::SecureZeroMemory(passKey, sizeof passKey);
}

// Revision 3 hashes the first n bytes of the digest 50 more times.
void strengthen(const PdfSecurity &s, uint8_t digest[MD5_DIGEST_SIZE]) {
    if (s.revision < kSecurityRevision128) return;
    for (int round = 0; round < kKeyRounds; ++round) {
        Digest again;
        again.add(digest, static_cast<size_t>(s.keyLength));
        // Writing over the input is fine here, as add has already absorbed it.
        again.finish(digest);
    }
}

// Lowest byte first, with anything above the given number of bytes dropped: 300 in 3 bytes is 2C
// 01 00.
void putLittleEndian(uint8_t *out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// The buffer must hold the whole hex text and its terminating zero; no size is checked.
void hexText(const uint8_t *bytes, size_t count, char *out) {
    const std::string hex = hexEncode(std::string_view(reinterpret_cast<const char *>(bytes), count));
    std::memcpy(out, hex.c_str(), hex.size() + 1);
}

} // namespace

// Overwrites the object's raw bytes, so the struct may hold only plain data; a member that owns
// memory would be corrupted.
void PdfSecurity::wipe() { win::SecureZeroMemory(this, sizeof *this); }

// A null password counts as empty and yields the pad alone. Longer passwords are cut at
// kPaddedPasswordSize, and shorter ones are followed by the pad's leading bytes, not its tail.
void padPassword(const char *password, uint8_t out[kPaddedPasswordSize]) {
    const size_t length = password ? strnlen(password, kPaddedPasswordSize) : 0;
    if (length) std::memcpy(out, password, length);
    std::memcpy(out + length, kPasswordPad, kPaddedPasswordSize - length);
}

int32_t permissionWord(int32_t revision, const PermissionSwitches &allowed) {
    // The low six bits start clear and all others set, so revision 2 with nothing allowed gives
    // -64.
    uint32_t p = 0xFFFFFFC0u;
    // Revision 3 gives meaning to bits that revision 2 leaves set, so they are cleared first and
    // then follow the same switches: full-quality printing goes with print, assembly with modify
    // and form filling with annotations.
    if (revision == kSecurityRevision128) {
        p &= ~(kAllowFillForms | kAllowAssembly | kAllowFullPrint);
        if (allowed.annotations) p |= kAllowFillForms;
        if (allowed.modify) p |= kAllowAssembly;
        if (allowed.print) p |= kAllowFullPrint;
    }
    if (allowed.print) p |= kAllowPrint;
    if (allowed.modify) p |= kAllowModify;
    if (allowed.copy) p |= kAllowCopy;
    if (allowed.annotations) p |= kAllowAnnotations;
    return static_cast<int32_t>(p);
}

// Must run first, since it clears the whole state. The remaining order is makeFileId,
// computeOwnerKey, computeFileKey, computeUserKey and writeSecurityTexts, because the file key
// hashes the identifier and /O, and /U is encrypted under the file key.
void initSecurity(PdfSecurity &s, int32_t revision, int32_t p, const char *ownerPassword,
                  const char *userPassword) {
    s.wipe();
    s.revision = revision == kSecurityRevision40 ? kSecurityRevision40 : kSecurityRevision128;
    // Key length in bytes: 40 or 128 bits.
    s.keyLength = s.revision == kSecurityRevision40 ? 5 : 16;
    s.p = p;
    s.ownerEmpty = !ownerPassword || !*ownerPassword;
    padPassword(ownerPassword, s.paddedOwner);
    padPassword(userPassword, s.paddedUser);
}

// Hashes the time, the info strings and 16 further bytes into the identifier. It must not change
// once computeFileKey has run, because readers rebuild the key from the identifier stored in the
// file.
void makeFileId(PdfSecurity &s, const std::vector<std::string_view> &infoStrings) {
    Digest digest;
    uint8_t now[8];
    putLittleEndian(now, static_cast<uint64_t>(std::time(nullptr)), 8);
    digest.add(now, sizeof now);
    for (std::string_view text : infoStrings)
        if (!text.empty()) digest.add(text.data(), text.size());
    uint8_t random[16];
    if (!win::RtlGenRandom(random, sizeof random)) {
        // Without the random source the fine clock and a running count
        // still keep two identifiers of one process apart.
        static std::atomic<uint64_t> serial{0};
        win::FILETIME fine{};
        win::GetSystemTimeAsFileTime(&fine);
        putLittleEndian(random, (uint64_t(fine.dwHighDateTime) << 32) | fine.dwLowDateTime, 8);
        putLittleEndian(random + 8, ++serial ^ reinterpret_cast<uintptr_t>(&s), 8);
    }
    digest.add(random, sizeof random);
    digest.finish(s.fileId);
    win::SecureZeroMemory(random, sizeof random);
}

// /O is the padded user password encrypted under a key made from the owner password, which lets a
// reader given the owner password recover the user password and open the file with it.
void computeOwnerKey(PdfSecurity &s) {
    // An empty owner password takes the user password's place.
    uint8_t key[MD5_DIGEST_SIZE];
    {
        Digest digest;
        digest.add(s.ownerEmpty ? s.paddedUser : s.paddedOwner, kPaddedPasswordSize);
        digest.finish(key);
    }
    strengthen(s, key);
    std::memcpy(s.o, s.paddedUser, kPaddedPasswordSize);
    rc4Passes(s, key, kPaddedPasswordSize, s.o);
    win::SecureZeroMemory(key, sizeof key);
}

void computeFileKey(PdfSecurity &s) {
    uint8_t key[MD5_DIGEST_SIZE];
    uint8_t p[4];
    // The signed word is hashed as four bytes, lowest first: -64 becomes C0 FF FF FF. It must
    // equal the /P value that encryptDictionary prints, or readers derive another key.
    putLittleEndian(p, static_cast<uint32_t>(s.p), 4);
    {
        Digest digest;
        digest.add(s.paddedUser, kPaddedPasswordSize);
        // The order of these inputs is fixed by the format, and s.o must already hold the finished
        // owner entry.
        digest.add(s.o, kPaddedPasswordSize);
        digest.add(p, sizeof p);
        digest.add(s.fileId, kFileIdSize);
        digest.finish(key);
    }
    strengthen(s, key);
    std::memcpy(s.fileKey, key, static_cast<size_t>(s.keyLength));
    win::SecureZeroMemory(key, sizeof key);
}

void computeUserKey(PdfSecurity &s) {
    // Revision 2 encrypts the pad itself in a single pass.
    if (s.revision == kSecurityRevision40) {
        std::memcpy(s.u, kPasswordPad, kPaddedPasswordSize);
        rc4(s.fileKey, static_cast<size_t>(s.keyLength), kPaddedPasswordSize, s.u, s.u);
        return;
    }
    // The digest fills only the first 16 bytes of the entry in revision 3; the rest stays zero and
    // is not encrypted.
    std::memset(s.u, 0, sizeof s.u);
    {
        Digest digest;
        digest.add(kPasswordPad, kPaddedPasswordSize);
        digest.add(s.fileId, kFileIdSize);
        digest.finish(s.u);
    }
    rc4Passes(s, s.fileKey, MD5_DIGEST_SIZE, s.u);
}

void writeSecurityTexts(PdfSecurity &s) {
    hexText(s.fileId, kFileIdSize, s.fileIdText);
    hexText(s.o, kPaddedPasswordSize, s.oText);
    hexText(s.u, kPaddedPasswordSize, s.uText);
}

// Each object gets its own key: the file key, three bytes of object number and two of generation
// are hashed together. The output has the same length as the input.
void encryptData(const PdfSecurity &s, int32_t objectNumber, int32_t generation, size_t count,
                 const uint8_t *in, uint8_t *out) {
    const auto n = static_cast<size_t>(s.keyLength);
    uint8_t salted[kMaxFileKeySize + kObjectSaltSize];
    std::memcpy(salted, s.fileKey, n);
    putLittleEndian(salted + n, static_cast<uint32_t>(objectNumber), 3);
    putLittleEndian(salted + n + 3, static_cast<uint32_t>(generation), 2);
    uint8_t objectKey[MD5_DIGEST_SIZE];
    {
        Digest digest;
        digest.add(salted, n + kObjectSaltSize);
        digest.finish(objectKey);
    }
    // The object key is five bytes longer than the file key, up to the digest size: 5 bytes give
    // 10, while 16 would give 21 and are held to 16.
    rc4(objectKey, std::min<size_t>(n + kObjectSaltSize, MD5_DIGEST_SIZE), count, in, out);
    win::SecureZeroMemory(salted, sizeof salted);
    win::SecureZeroMemory(objectKey, sizeof objectKey);
}

// Uses the texts made by writeSecurityTexts, so that must have run. The /V, /R and /Length values
// have to match the revision and key length set by initSecurity; /V 1 implies 40 bits and needs no
// /Length.
std::string encryptDictionary(const PdfSecurity &s) {
    std::string text = "<<\r\n/O <";
    text += s.oText;
    text += ">\r\n/U <";
    text += s.uText;
    text += ">\r\n";
    text += s.revision == kSecurityRevision40 ? "/Filter /Standard\r\n/V 1\r\n/R 2\r\n"
                                              : "/Filter /Standard\r\n/V 2\r\n/R 3\r\n/Length 128\r\n";
    char line[32];
    // Printed as signed, since the high bits are set and the format expects a negative number
    // here.
    std::snprintf(line, sizeof line, "/P %d\r\n", s.p);
    text += line;
    text += ">>\r\n";
    return text;
}

} // namespace pdf
