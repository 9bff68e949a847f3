#include "monitor/exchange/hexfieldtext.h"

namespace {
int DigitValue(const QString& text, int place)
{
    static const QString kDigits = QStringLiteral("0123456789ABCDEF");
    if (place >= text.size())
        return -1;
    return static_cast<int>(kDigits.indexOf(text.at(place)));
}
} // namespace

std::uint8_t HexTextToByte(const QString& text)
{
    const QString digits = text.size() == 1 ? QStringLiteral("0") + text : text;
    const int value = 16 * DigitValue(digits, 0) + DigitValue(digits, 1);
    return static_cast<std::uint8_t>(value & 0xFF);
}

int HexTextToAddress(const QString& text)
{
    return 256 * DigitValue(text, 0) + 16 * DigitValue(text, 1) + DigitValue(text, 2);
}

QString BlankPlacesAsZero(QString text)
{
    return text.replace(kBlankPlace, QLatin1Char('0'));
}
