#pragma once

// Hexadecimal text as both programs show and enter numbers.
//
// None of these fails: any text yields a number. The two readers differ on
// purpose: HexToByte counts a non-digit as 0 and keeps two characters,
// HexToWord counts a non-digit as -1 at its place and keeps four.

#include <QString>
#include <cstdint>

// Exactly two upper-case digits: the value div 16, then the value mod 16.
QString ByteToHex(std::uint8_t value);

// Value of the first two characters (padded on the left with "0" when
// shorter). Only the ASCII letters a-z are upper-cased; any other character
// that is not a hex digit adds nothing.
std::uint8_t HexToByte(const QString& text);

// Value of the first four characters (padded on the left with "0" when
// shorter), as a signed 32-bit number. A character that is not a hex digit
// counts as -1 at its place, so "G000" is -4096 and " 1" is -15. Callers that
// need a 16-bit word take the low 16 bits of the result.
std::int32_t HexToWord(const QString& text);

// The text left-padded with "0" to `width` characters (longer text stays
// as it is): a short cell as its value reads, "3F" -> "003F".
QString PadHexText(const QString& text, int width);

// Upper-case hex text of a value with at least `width` digits, zero-padded.
QString WordToHex(std::uint32_t value, int width = 4);
