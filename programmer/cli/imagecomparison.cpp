#include "programmer/cli/imagecomparison.h"

#include "common/hextext.h"

namespace {
constexpr int kIdWords = 6;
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

VerifyScope VerifyScopeOf(const OperationHost& host)
{
    VerifyScope scope;
    if (host.programFlashChecked())
        scope.flash = ProgrammingRange(host.programFlashBeginText(), host.programFlashEndText(),
                                       host.chip().FlashWords, MemoryImage::kFlashWords);
    if (host.programEepromChecked())
        scope.eeprom = ProgrammingRange(host.programEepromBeginText(), host.programEepromEndText(),
                                        host.chip().EepromBytes, MemoryImage::kEepromBytes);
    scope.ids = host.programIdChecked();
    scope.config = host.programConfigChecked();
    scope.flashWritten = [&host](int address) { return host.writesFlashWord(address); };
    scope.eepromWritten = [&host](int address) { return host.writesEepromByte(address); };
    scope.idWritten = [&host](int n) { return host.writesIdWord(n); };
    return scope;
}

QList<VerifyDifference> VerifyDifferences(const ImageCells& wanted, const MemoryImage& read, const VerifyScope& scope,
                                          const std::function<bool(quint16, quint16)>& configMatches)
{
    QList<VerifyDifference> differences;
    if (scope.flash) {
        for (int j = scope.flash->start; j <= scope.flash->end; ++j) {
            if (!scope.flashWritten(j))
                continue;
            const quint16 w = WordOf(wanted.flash[std::size_t(j)]);
            const quint16 r = WordOf(read.FlashCell(j));
            if (w != r)
                differences << Difference(WordToHex(std::uint32_t(j), 4), WordToHex(w, 4), WordToHex(r, 4));
        }
    }
    if (scope.eeprom) {
        for (int j = scope.eeprom->start; j <= scope.eeprom->end; ++j) {
            if (!scope.eepromWritten(j))
                continue;
            const quint8 b = HexToByte(wanted.eeprom[std::size_t(j)]);
            const quint8 r = HexToByte(read.EepromCell(j));
            if (b != r)
                differences << Difference(ByteToHex(std::uint8_t(j)), ByteToHex(b), ByteToHex(r));
        }
    }
    for (int n = 0; scope.ids && n < kIdWords; ++n) {
        if (!scope.idWritten(n))
            continue;
        const quint16 w = WordOf(wanted.config[std::size_t(n)]);
        const quint16 r = WordOf(read.ConfigCell(n));
        if (w != r)
            differences << Difference(WordToHex(std::uint32_t(0x2000 + n), 4), WordToHex(w, 4), WordToHex(r, 4));
    }
    if (scope.config) {
        const QString cell = wanted.config[kConfigWordCell];
        const quint16 r = WordOf(read.ConfigCell(kConfigWordCell));
        if (!configMatches(WordOf(cell), r))
            differences << Difference(QStringLiteral("2007"), cell, WordToHex(r, 4));
    }
    return differences;
}
