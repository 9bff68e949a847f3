#pragma once

// Intel HEX writer: the Flash range, the whole configuration area, the
// EEPROM range and the end record, as data records of at most 8 units
// aligned to groups of 8 (program word w at byte address 2w, low byte
// first; configuration words at 0x4000; EEPROM byte b at 0x4200 + 2b with
// the high byte "00"). Cell characters are copied as they stand; a short
// cell is padded on the left with "0".

#include "common/wholefile.h"
#include "programmer/image/addressrange.h"
#include "programmer/image/hexreader.h"
#include "programmer/image/memoryimage.h"

#include <QString>
#include <QStringList>

#include <optional>

inline const QString kHexFileSavedText = QString::fromUtf8("Программа - в файле");

// The sections of a file: the Flash words and EEPROM bytes it holds (none:
// that section is left out); the configuration area is always written.
struct HexSections {
    std::optional<AddressRange> flash;
    std::optional<AddressRange> eeprom;
};

// The file's lines, without line endings. Flash words beyond the image are
// not written.
QStringList WriteHexLines(const MemoryImage& image, const HexSections& sections);

// The same from the range fields' texts (read with HexToWord for Flash and
// HexToByte for EEPROM).
// A Flash range reaching outside the image is cut to the image: words above
// 0x1FFF are not written (their byte addresses would not fit the 4-digit
// address field) and a start that reads below zero starts at word 0. When
// the end lies below the start, the Flash section is empty.
QStringList WriteHexLines(const MemoryImage& image, const HexRangeTexts& ranges);

// The file's bytes: the lines, each ended with CR LF.
QByteArray HexFileBytes(const QStringList& lines);

// Saves the lines whole or not at all (common/wholefile.h): a failure leaves
// an existing file as it was, and only a regular file is replaced.
FileSaveResult SaveHexLines(const QString& path, const QStringList& lines);
