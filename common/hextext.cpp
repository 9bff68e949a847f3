#include "common/hextext.h"

namespace {

constexpr char kDigits[] = "0123456789ABCDEF";

// Upper-cases the ASCII letters a-z only; Cyrillic and every other
// character stay as they are.
QChar asciiUpper(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z')
        return QChar(char16_t(u - u'a' + u'A'));
    return c;
}

// Position of c in the digit table, or -1.
int digitValue(QChar c)
{
    const char16_t u = asciiUpper(c).unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The text cut or left-padded with '0' to exactly `width` characters.
QString fitToWidth(const QString& text, int width)
{
    if (text.size() >= width)
        return text.left(width);
    return QString(width - text.size(), QChar(u'0')) + text;
}

} // namespace

QString ByteToHex(std::uint8_t value)
{
    QString out;
    out += QChar(char16_t(kDigits[value / 16]));
    out += QChar(char16_t(kDigits[value % 16]));
    return out;
}

std::uint8_t HexToByte(const QString& text)
{
    const QString two = fitToWidth(text, 2);
    int value = 0;
    if (const int high = digitValue(two[0]); high >= 0)
        value += 16 * high;
    if (const int low = digitValue(two[1]); low >= 0)
        value += low;
    return static_cast<std::uint8_t>(value);
}

std::int32_t HexToWord(const QString& text)
{
    const QString four = fitToWidth(text, 4);
    std::int32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = value * 16 + digitValue(four[i]);
    return value;
}

QString WordToHex(std::uint32_t value, int width)
{
    return QString::number(value, 16).toUpper().rightJustified(width, QChar(u'0'));
}

QString PadHexText(const QString& text, int width)
{
    return text.size() >= width ? text : QString(width - text.size(), QChar(u'0')) + text;
}
