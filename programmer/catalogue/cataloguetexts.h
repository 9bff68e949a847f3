#pragma once

// The chip catalogue built into the programmer: ten chip types in six
// families, each family described by a plain text (see catalogueparser.h for
// its format). There is no other chip table for the configuration editor.

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

enum class FamilyText { mm876, mm876a, mm628, mm628a, mm629, mm84 };

inline constexpr int kChipTypeCount = 10;

// The items of the chip-type box, in list order: position 0 "pic16f876" ..
// position 9 "pic16f84".
const QStringList& ChipTypeNames();

// The family text that a list position of the chip-type box selects.
std::optional<FamilyText> FamilyForPosition(int position);

// The lines of a family text.
const QStringList& FamilyTextLines(FamilyText family);

// "mm876", "mm876a", ... : the family text's own name.
QString FamilyTextName(FamilyText family);

const std::array<FamilyText, 6>& AllFamilyTexts();
