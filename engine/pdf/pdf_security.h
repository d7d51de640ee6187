// The standard security handler: passwords, permissions, the file identifier,
// the O and U entries, the file key and the RC4 encryption of each object's
// bytes, over nettle's MD5 and RC4.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pdf {

constexpr int kPaddedPasswordSize = 32;
constexpr int kFileIdSize = 16;
constexpr int kMaxFileKeySize = 16;
// Room after the file key for the object number and generation.
constexpr int kObjectSaltSize = 5;

// Revisions of the handler: 40-bit keys (2) and 128-bit keys (3).
constexpr int32_t kSecurityRevision40 = 2;
constexpr int32_t kSecurityRevision128 = 3;

// Permission bits of the P entry.
constexpr uint32_t kAllowPrint = 0x4;
constexpr uint32_t kAllowModify = 0x8;
constexpr uint32_t kAllowCopy = 0x10;
constexpr uint32_t kAllowAnnotations = 0x20;
constexpr uint32_t kAllowFillForms = 0x100;     // revision 3
constexpr uint32_t kAllowAccessibility = 0x200; // revision 3
constexpr uint32_t kAllowAssembly = 0x400;      // revision 3
constexpr uint32_t kAllowFullPrint = 0x800;     // revision 3

struct PermissionSwitches {
    bool print = true, modify = true, copy = true, annotations = true;
};

struct PdfSecurity {
    int32_t revision = 0;
    int32_t keyLength = 0; // bytes: 5 or 16
    bool ownerEmpty = true;
    uint8_t paddedOwner[kPaddedPasswordSize] = {};
    uint8_t paddedUser[kPaddedPasswordSize] = {};
    uint8_t o[kPaddedPasswordSize] = {};
    char oText[2 * kPaddedPasswordSize + 1] = {};
    uint8_t u[kPaddedPasswordSize] = {};
    char uText[2 * kPaddedPasswordSize + 1] = {};
    int32_t p = 0;
    uint8_t fileId[kFileIdSize] = {};
    char fileIdText[2 * kFileIdSize + 1] = {};
    uint8_t fileKey[kMaxFileKeySize + kObjectSaltSize] = {};

    PdfSecurity() = default;
    PdfSecurity(const PdfSecurity &) = delete;
    PdfSecurity &operator=(const PdfSecurity &) = delete;
    ~PdfSecurity() { wipe(); }
    void wipe();
};

// The password's bytes up to its first zero (at most 32), then the leading
// bytes of the standard pad.
void padPassword(const char *password, uint8_t out[kPaddedPasswordSize]);

// The P entry: every bit but the lowest six set, the four switches adding
// theirs. Revision 3 clears form filling, assembly and full-quality printing
// unless annotations, modifying and printing are allowed.
int32_t permissionWord(int32_t revision, const PermissionSwitches &allowed);

// Clears the record, sets the revision (2 or 3; anything else is 3), the key
// length and P, and pads both passwords.
void initSecurity(PdfSecurity &s, int32_t revision, int32_t p, const char *ownerPassword,
                  const char *userPassword);

// The MD5 digest of the time, the given information strings and 16 bytes of
// the system's random source.
void makeFileId(PdfSecurity &s, const std::vector<std::string_view> &infoStrings);
void computeOwnerKey(PdfSecurity &s);
void computeFileKey(PdfSecurity &s);
void computeUserKey(PdfSecurity &s);
// O, U and the identifier as uppercase hexadecimal text.
void writeSecurityTexts(PdfSecurity &s);

// RC4 under the key of the object: in and out may be the same buffer.
void encryptData(const PdfSecurity &s, int32_t objectNumber, int32_t generation, size_t count,
                 const uint8_t *in, uint8_t *out);

// The Encrypt dictionary's body.
std::string encryptDictionary(const PdfSecurity &s);

} // namespace pdf
