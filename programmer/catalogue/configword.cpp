#include "programmer/catalogue/configword.h"

#include "common/hextext.h"

namespace {


bool isHexDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

} // namespace

std::int32_t ComposeConfigWord(const ChipDescription& chip, const FieldSelections& selections,
                               std::int32_t currentWord)
{
    std::int32_t word = 0;
    for (int k = 0; k < chip.FieldCount && k < kMaxConfigFields; ++k) {
        const ConfigField& field = chip.Fields[k];
        const auto& selection = selections[k];
        if (selection && *selection >= 0 && *selection <= field.LastOption)
            word += field.OptionValues[*selection];
        else
            word += currentWord & field.FieldMask;
    }
    return word + chip.OrMask;
}

FieldSelections SelectionsForConfigWord(const ChipDescription& chip, std::int32_t word)
{
    FieldSelections selections{};
    for (int k = 0; k < kMaxConfigFields; ++k) {
        if (k >= chip.FieldCount) {
            selections[k] = 0;
            continue;
        }
        const ConfigField& field = chip.Fields[k];
        for (int t = 0; t <= field.LastOption; ++t) {
            if (field.OptionValues[t] == (word & field.FieldMask)) {
                selections[k] = t;
                break;
            }
        }
    }
    return selections;
}

QChar IdDigitOfCell(const QString& cell)
{
    return PadHexText(cell, 4)[3];
}

QString IdTextFromCells(const std::array<QString, 4>& idCells)
{
    QString text;
    for (const QString& cell : idCells)
        text += IdDigitOfCell(cell);
    return text;
}

QString IdCellWithDigit(const QString& cell, QChar digit)
{
    if (!isHexDigit(digit))
        return cell;
    return PadHexText(cell, 4).left(3) + digit;
}
