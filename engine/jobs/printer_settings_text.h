// Printer settings as callers hand them around: the printer-settings text
// (13 DEVMODE members as comma-separated decimals, each empty when the
// DEVMODE does not carry it) and the printer-settings file (the DEVMODE as
// the driver fills it, public part and private tail). Both are applied to
// a printer's DEVMODE by applyDevModeSettings.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/win.h"

constexpr int DEVMODE_TEXT_FIELDS = 13;
// Marks a record made by kbSetDevMode in mode 1.
constexpr uint32_t DEVMODE_SETTINGS_MODE_BIT = 0x40000000;
// Bytes of a field's text: "-32768" and the terminator.
constexpr size_t DEVMODE_FIELD_TEXT_SIZE = 8;

// The parsed text: the DM_ bits of the fields present, then the members in
// text order.
struct DevModeSettings {
    uint32_t flags = 0;
    int16_t values[DEVMODE_TEXT_FIELDS] = {};
};

// The DM_ bit of each field, in text order.
extern const win::DWORD DEVMODE_TEXT_BITS[DEVMODE_TEXT_FIELDS];

// The text of one member chosen by its DM_ bit ("%hd"), empty when the
// DEVMODE does not carry it; the text's length.
int32_t devModeFieldText(const win::DEVMODEA *devMode, win::DWORD bit, char *text);
// The 13 fields joined by 12 commas.
std::string devModeSettingsText(const win::DEVMODEA *devMode);
// Fields are taken with getQuotedField; a missing or empty field is not
// set; a present one is its leading decimal number with its sign (0 when it
// has no digits), kept in 16 bits.
DevModeSettings parseDevModeSettings(const char *text);
// The 13 members a DEVMODE carries, with its dmFields as the flags.
DevModeSettings devModeSettingsOf(const win::DEVMODEA *devMode);

// Writes settings into the DEVMODE of a level-2 record. A settings record
// sets the members it carries and keeps the others with their DM_ bits (a
// paper code given alone drops the old width and length). A settings file
// replaces the whole DEVMODE when it fits the printer (same size, spec
// version, driver version and private size); otherwise nothing changes.
void applyDevModeSettings(win::PRINTER_INFO_2A *info, const DevModeSettings *settings, const uint8_t *file,
                          size_t fileSize);

// A printer-settings file is at least its header (device name up to
// dmFields) and at most what dmSize and dmDriverExtra can say.
constexpr size_t SETTINGS_FILE_MIN_SIZE = offsetof(win::DEVMODEA, dmFields) + sizeof(win::DWORD);
constexpr size_t SETTINGS_FILE_MAX_SIZE = 2 * size_t{0xFFFF};

// Reads a printer-settings file whole: 1 read, 0 when nothing of that
// name opens, or ERR_SETTINGS_FILE_DAMAGED (shorter than its header, or
// than its own sizes say, or longer than any DEVMODE), ERR_MEMORY_OR_BUFFER.
int32_t readSettingsFile(const char *path, std::vector<uint8_t> *bytes);
// The device name of a settings file: at most its 32 bytes, terminated.
std::string settingsFileDeviceName(const std::vector<uint8_t> &bytes);
