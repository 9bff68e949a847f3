#pragma once

// Readers of the monitor's hex fields. Unlike HexToByte and HexToWord they
// do not upper-case, and a character that is not one of "0123456789ABCDEF"
// counts as -1 at its place.

#include <QString>
#include <cstdint>

// Two digits (a single one gets a "0" in front), taken modulo 256; further
// characters are ignored.
std::uint8_t HexTextToByte(const QString& text);

// Three digits: 256 x first + 16 x second + third; a missing place counts
// as a non-digit.
int HexTextToAddress(const QString& text);

// The blank character of the hex fields.
inline constexpr QChar kBlankPlace = u'_';

// A field's text with every blank place read as "0": a field with a place
// blanked by Delete or Backspace yields the value of its digits at their
// places, which stays within the field's range, where a blank counted as -1
// would make an address negative or a byte wrap round.
QString BlankPlacesAsZero(QString text);
