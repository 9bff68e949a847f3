#pragma once

// The oscillator calibration word: a RETLW instruction (0x34 in the high
// byte) whose literal is the factory calibration byte. The value field shows
// the word's low byte; the word itself lives only in the Flash image.

#include <QString>

#include <cstdint>

// The middle of the calibration range, RETLW 0x80: what a chip whose own
// word is lost gets back when nothing better is known.
inline constexpr std::uint16_t kFactoryCalibrationWord = 0x3480;

// The low-byte characters of a calibration cell (its third and fourth
// characters, read with leading zeros when the cell is short).
QString CalibrationByteText(const QString& cell);

// The cell after the value field changed: its first two characters kept, the
// low byte replaced by the field's byte.
QString CalibrationCellWithByte(const QString& cell, const QString& byteText);

// The RETLW word "34" + the field's byte.
QString RetlwCell(const QString& byteText);

// Whether a word is a RETLW instruction (0x34 in the high byte), as a
// calibration word is; a negative value (no word) is none.
bool IsRetlwWord(int word);
