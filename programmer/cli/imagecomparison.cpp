#include "programmer/cli/imagecomparison.h"

#include "common/hextext.h"

namespace {
constexpr int kConfigWordCell = 7;

VerifyDifference Difference(const QString& address, const QString& written, const QString& readBack)
{
    return VerifyDifference{address, written, readBack};
}

quint16 WordOf(const QString& cell)
{
    return static_cast<quint16>(HexToWord(cell));
}
} // namespace

QString VerifyDifference::message() const
{
    return QString::fromUtf8("Ош. a") + address + QStringLiteral(" w") + wanted + QStringLiteral(" r") + read;
}

ImageCells ImageCells::Of(const MemoryImage& image)
{
    ImageCells cells;
    for (int w = 0; w < MemoryImage::kFlashWords; ++w)
        cells.flash.push_back(image.FlashCell(w));
    for (int b = 0; b < MemoryImage::kEepromBytes; ++b)
        cells.eeprom.push_back(image.EepromCell(b));
    for (int n = 0; n < MemoryImage::kConfigWords; ++n)
        cells.config.push_back(image.ConfigCell(n));
    return cells;
}

QList<VerifyDifference> VerifyDifferences(const ImageCells& wanted, const MemoryImage& read,
                                          const ProgramRequest& scope)
{
    QList<VerifyDifference> differences;
    const std::optional<AddressRange> flash = RangeInside(scope.flash, scope.chip->flashWords);
    const std::optional<AddressRange> eeprom = RangeInside(scope.eeprom, scope.chip->eepromBytes);
    if (flash) {
        for (int j = flash->first; j <= flash->last; ++j) {
            if (!scope.writesFlashWord(j))
                continue;
            const quint16 w = WordOf(wanted.flash[std::size_t(j)]);
            const quint16 r = WordOf(read.FlashCell(j));
            if (w != r)
                differences << Difference(WordToHex(std::uint32_t(j), 4), WordToHex(w, 4), WordToHex(r, 4));
        }
    }
    if (eeprom) {
        for (int j = eeprom->first; j <= eeprom->last; ++j) {
            if (!scope.writesEepromByte(j))
                continue;
            const quint8 b = HexToByte(wanted.eeprom[std::size_t(j)]);
            const quint8 r = HexToByte(read.EepromCell(j));
            if (b != r)
                differences << Difference(ByteToHex(std::uint8_t(j)), ByteToHex(b), ByteToHex(r));
        }
    }
    for (int n = 0; scope.ids && n < kIdWords; ++n) {
        if (!scope.writesIdWord(n))
            continue;
        const quint16 w = WordOf(wanted.config[std::size_t(n)]);
        const quint16 r = WordOf(read.ConfigCell(n));
        if (w != r)
            differences << Difference(WordToHex(std::uint32_t(0x2000 + n), 4), WordToHex(w, 4), WordToHex(r, 4));
    }
    if (scope.config) {
        const QString cell = wanted.config[kConfigWordCell];
        const quint16 r = WordOf(read.ConfigCell(kConfigWordCell));
        if (!ConfigWordMatches(*scope.chip, WordOf(cell), r))
            differences << Difference(QStringLiteral("2007"), cell, WordToHex(r, 4));
    }
    return differences;
}
