// The address text of a customer barcode (code page 932: a postal code, then
// the address as it is written on mail, with kanji numerals, address words,
// full-width characters and building names) turned into the symbol's code
// string and a short readable form of the address numbers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The code characters: digits, hyphen, the control codes CC1 to CC8, start
// and stop. "!", "#" and "$" introduce a letter, "%" fills.
constexpr char CUSTOMER_CODE_SET[] = "0123456789-!#$%&+*@<>";
constexpr char CUSTOMER_START = '<';
constexpr char CUSTOMER_STOP = '>';
constexpr char CUSTOMER_FILLER = '%';
constexpr int32_t CUSTOMER_POSTAL_DIGITS = 7;
constexpr int32_t CUSTOMER_ADDRESS_CODES = 13;
// Start, postal code, address characters, check character, stop.
constexpr int32_t CUSTOMER_CODE_LENGTH = 1 + CUSTOMER_POSTAL_DIGITS + CUSTOMER_ADDRESS_CODES + 1 + 1;

struct CustomerAddress {
    std::string codes;    // the code string, start to stop
    std::string readable; // the address numbers, hyphens and letters, e.g. "3-30-8-403"
};

// The code string and readable form of an address text (NUL-terminated).
// 0; ERR_BARCODE_CHAR when a character other than a digit or a hyphen
// (single-byte or full-width) comes before the postal code's 7th digit;
// ERR_BARCODE_LENGTH when the text ends before it, or when a kanji numeral
// stands for more than 32 bits hold. `out` is written only on success.
int32_t convertCustomerAddress(const char *address, CustomerAddress &out);
// The same with ERR_CUSTOMER_ADDRESS for every failure.
int32_t normalizeCustomerAddress(const char *address, CustomerAddress &out);

// The steps, in the order the conversion runs them; each reads one text and
// writes a new one.
//
// The 7 postal-code digits (hyphens skipped, full-width forms accepted) and
// the text after the 7th: 0, ERR_BARCODE_CHAR or ERR_BARCODE_LENGTH.
int32_t splitPostalCode(std::string &rest, std::string &postal, std::string_view text);
// Kanji numerals as decimal numbers, address words as "-"; a numeral joined
// to another kanji (a place name) is dropped. ERR_BARCODE_LENGTH for a
// numeral beyond 32 bits.
int32_t convertKanjiNumerals(std::string &out, std::string_view in);
// Full-width digits, letters and hyphens to single-byte ones, lower-case to
// upper-case letters, "&", "/", "." and the middle dots dropped, every other
// double-byte character "-".
void normalizeAddressCharacters(std::string &out, std::string_view in);
// One letter stays; runs of two or more become "-" before a digit or "-"
// and vanish elsewhere; other characters become "-".
void reduceLetterRuns(std::string &out, std::string_view in);
// No leading hyphen, no hyphen after a hyphen.
void collapseHyphens(std::string &out, std::string_view in);
// A floor mark "F" after a digit: dropped at the end or before "-", else "-".
void replaceFloorMarks(std::string &out, std::string_view in);
// Hyphens beside a letter dropped, except in the first and last place.
void dropHyphensAtLetters(std::string &out, std::string_view in);
// Letters as a control code and a digit, cut or filled with "%" to exactly
// CUSTOMER_ADDRESS_CODES characters.
void encodeAddressLetters(std::string &out, std::string_view in);
// "<", the text, its modulus-19 check character and ">".
void frameWithCheckCharacter(std::string &out, std::string_view in);
// The check character of a text of code characters.
char customerCheckCharacter(std::string_view codes);
