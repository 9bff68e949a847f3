#pragma once

// Intel HEX reader: overlays a file on the memory image.
//
// Each line is one record, read by character position (1-based): count at
// 2-3 (HexToByte), byte address at 4-7 (HexToWord), data record when
// position 9 is "0", data pairs from position 10. Checksums are not read.
// Byte addresses below 0x4000 are Flash (word = address / 2), 0x4000..0x400F
// the configuration area, 0x4200 and up the EEPROM (one byte per pair, the
// high byte ignored); data beyond the image is dropped. Only the exact line
// ":00000001FF" ends the file; an empty line before it stops the load with
// "Ошибка в файле", leaving what earlier lines stored in the image.

#include "programmer/image/memoryimage.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

struct HexLoadResult {
    // An empty line was met before the end record: the status line shows
    // kHexFileErrorText and nothing after the image cells is updated.
    bool fileError = false;
    bool endRecordSeen = false;

    // Parts that data records reached (and so were turned black).
    bool flashTouched = false;
    bool configTouched = false;
    bool eepromTouched = false;

    // Working values, as kept while reading.
    int lowestFlashByte = 0x1FFF;
    int highestFlashByte = 0;
    int lowestEepromIndex = 255;
    int highestEepromIndex = 0;
    bool eepromSeen = false;
};

// The four range fields the window sets after a complete load.
struct HexRangeTexts {
    QString begFL; // meBegFL, 4 digits
    QString endFL; // meEndFL, 4 digits
    QString begEE; // meBegEE, 2 digits
    QString endEE; // meEndEE, 2 digits
};

inline const QString kHexFileErrorText = QString::fromUtf8("Ошибка в файле");
inline const QString kHexFileLoadedText = QString::fromUtf8("Файл в программаторе");
inline const QString kHexEndRecord = QStringLiteral(":00000001FF");

// Reads a file's text from an open device, one line at a time: memory stays
// flat whatever the file's size. Lines end with CR LF or LF; a final line
// without an ending counts. Bytes are taken as Latin-1, one character per
// byte, so character positions are byte positions and any byte survives into
// a cell unchanged (and is written back unchanged by the writer).
HexLoadResult ReadHexDevice(MemoryImage& image, QIODevice& device);
HexLoadResult ReadHexText(MemoryImage& image, const QByteArray& text);
HexLoadResult ReadHexLines(MemoryImage& image, const QStringList& lines);

// meBegFL/meEndFL: lowest and highest Flash byte address div 2, 4 digits;
// meBegEE/meEndEE: the EEPROM indexes, low 8 bits as 2 digits. Ranges
// include both ends, so a file without Flash records gives the empty range
// 0FFF..0000 and one without EEPROM records FF..00: nothing of that memory
// is programmed or saved ("00".."00" would be EEPROM byte 0).
HexRangeTexts RangeTextsAfterLoad(const HexLoadResult& result);

// The ranges of memories that hold nothing: start after end, as a file
// without that memory gives them (0FFF..0000 and FF..00). Erasing the
// editor sets these, so that nothing is programmed or saved until a file
// or the user gives a range.
HexRangeTexts EmptyRangeTexts();

// Reading a file from disk.
struct HexFileLoad {
    bool opened = false;
    QString errorText; // the system's reason when the file could not be opened
    HexLoadResult result;
};
HexFileLoad ReadHexFile(MemoryImage& image, const QString& path);

// The open dialog's answer as the load uses it: ".hex" is appended only
// when no "." occurs anywhere in the path.
QString HexPathWithDefaultExtension(const QString& path);
