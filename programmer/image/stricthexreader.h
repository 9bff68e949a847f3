#pragma once

// The command line's reading of an Intel HEX file: the whole file is checked
// before anything of it is used, and what it holds is known word by word.
// (The window keeps the lenient reader of hexreader.h.)
//
// Every line must be a record: ":", then hexadecimal digits for the byte
// count, the address, the type, the data and a checksum that makes the sum
// of all bytes 0. Known types: 00 data, 01 end of file, 02 extended segment
// address, 03 and 05 start addresses (ignored), 04 extended linear address.
// Data records hold whole 14-bit words at even byte addresses, placed as the
// programmer writes them: program word w at byte address 2w, configuration
// word n at 0x4000 + 2n, EEPROM byte b at 0x4200 + 2b with the high byte 00.
// The file needs an end record and at least one data record; after the end
// record only blank lines may follow.

#include <QIODevice>
#include <QString>

#include <array>
#include <optional>
#include <vector>

// A run of locations one data record fills.
struct HexRecordSpan {
    enum class Memory { Flash, Config, Eeprom };
    int line;     // 1-based
    Memory memory;
    int first;    // word, configuration index or EEPROM byte
    int count;
};

// The locations a file holds, and their values.
struct HexFileWords {
    std::vector<std::optional<quint16>> flash = std::vector<std::optional<quint16>>(8192);
    std::array<std::optional<quint8>, 256> eeprom{};
    std::array<std::optional<quint16>, 8> config{};
    std::vector<HexRecordSpan> records;
};

struct StrictHexRead {
    std::optional<HexFileWords> words;  // set when the file is good
    int line = 0;                       // where the fault is; 0: the file as a whole
    QString problem;                    // what is wrong
    // "line 3: checksum 5A, expected 5B", or the whole-file problem alone.
    QString message() const;
};

StrictHexRead ReadHexStrictly(QIODevice& device);

// The first record that reaches beyond a chip of these sizes, as a message
// naming its line; none when the file fits.
std::optional<QString> HexFileBeyondChip(const HexFileWords& words, const QString& chipName, int flashWords,
                                         int eepromBytes);
