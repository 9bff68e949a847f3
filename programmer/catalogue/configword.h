#pragma once

// The configuration word and the ID digits as the configuration editor sees
// them: composing the word from the field selections, finding the selection
// that shows a word, and the ID field's four digits.

#include "programmer/catalogue/chipdescription.h"

#include <QString>

#include <array>
#include <optional>

// One selection per field box: the option index, or none.
using FieldSelections = std::array<std::optional<int>, kMaxConfigFields>;

// The word the field boxes compose: the sum of the selected options' values
// and the or-mask. A field in use whose box shows no selection keeps its bits
// from `currentWord` (what the configuration cell holds), so recomposing after
// a change of another field never alters a field the user has not chosen.
// Boxes at FieldCount and above add nothing.
std::int32_t ComposeConfigWord(const ChipDescription& chip, const FieldSelections& selections,
                               std::int32_t currentWord);

// The option each box shows for `word`: for a field in use, the first option
// whose value equals the word's bits under the field mask, or none when no
// option does (the box then keeps the selection it had); option 0 for the
// boxes at FieldCount and above.
FieldSelections SelectionsForConfigWord(const ChipDescription& chip, std::int32_t word);

// The ID digit an ID cell gives: its fourth character. A cell of fewer than
// four characters is read as its value reads, with leading zeros, so "3F"
// gives "F" and an empty cell gives "0".
QChar IdDigitOfCell(const QString& cell);

// The ID field's text for the four ID cells.
QString IdTextFromCells(const std::array<QString, 4>& idCells);

// The ID cell after the ID field set its digit: the cell's first three
// characters (read with leading zeros as above) followed by `digit`. A digit
// that is not a hex digit (an unfilled place of the ID field) leaves the cell
// as it is.
QString IdCellWithDigit(const QString& cell, QChar digit);
