#include "programmer/image/hexwriter.h"

#include "common/hextext.h"
#include "programmer/image/hexaddresses.h"

#include <algorithm>
#include <functional>

namespace {

constexpr int kUnitsPerRecord = 8;

// One record being assembled: its text so far and its running sum.
class Record {
public:
    Record(int byteCount, int address)
        : m_text(QLatin1Char(':') + ByteToHex(std::uint8_t(byteCount)) + WordToHex(std::uint32_t(address), 4)
                 + QStringLiteral("00"))
        , m_sum(byteCount + (address >> 8) + (address & 0xFF))
    {
    }

    void AppendByte(const QString& twoCharacters)
    {
        m_text += twoCharacters;
        m_sum += HexToByte(twoCharacters);
    }

    QString Finish() const
    {
        return m_text + ByteToHex(std::uint8_t((0 - m_sum) & 0xFF));
    }

private:
    QString m_text;
    int m_sum;
};

// The cell text cut or left-padded with "0" to exactly `width` characters.
QString FullWidth(const QString& cell, int width)
{
    return cell.rightJustified(width, QLatin1Char('0'), true);
}

// Units first..last in aligned records of up to 8 units. `addressOf` gives
// a unit's byte address, `appendUnit` adds its two data bytes.
void WriteSection(QStringList& lines, int first, int last, const std::function<int(int)>& addressOf,
                  const std::function<void(Record&, int)>& appendUnit)
{
    for (int groupStart = first; groupStart <= last;) {
        const int groupEnd = std::min(last, groupStart - groupStart % kUnitsPerRecord + kUnitsPerRecord - 1);
        Record record(2 * (groupEnd - groupStart + 1), addressOf(groupStart));
        for (int unit = groupStart; unit <= groupEnd; ++unit)
            appendUnit(record, unit);
        lines.append(record.Finish());
        groupStart = groupEnd + 1;
    }
}

void AppendWord(Record& record, const QString& cell)
{
    const QString word = FullWidth(cell, 4);
    record.AppendByte(word.mid(2, 2)); // low byte
    record.AppendByte(word.mid(0, 2)); // high byte
}

} // namespace

QStringList WriteHexLines(const MemoryImage& image, const HexRangeTexts& ranges)
{
    HexSections sections;
    const int flashFirst = std::max(0, HexToWord(ranges.begFL));
    const int flashLast = HexToWord(ranges.endFL);
    if (flashFirst <= flashLast)
        sections.flash = AddressRange{flashFirst, flashLast};
    const int eepromFirst = HexToByte(ranges.begEE);
    const int eepromLast = HexToByte(ranges.endEE);
    if (eepromFirst <= eepromLast)
        sections.eeprom = AddressRange{eepromFirst, eepromLast};
    return WriteHexLines(image, sections);
}

QStringList WriteHexLines(const MemoryImage& image, const HexSections& sections)
{
    QStringList lines;

    if (sections.flash) {
        const int flashFirst = std::max(0, sections.flash->first);
        const int flashLast = std::min(MemoryImage::kFlashWords - 1, sections.flash->last);
        WriteSection(
            lines, flashFirst, flashLast, [](int word) { return 2 * word; },
            [&image](Record& record, int word) { AppendWord(record, image.FlashCell(word)); });
    }

    Record config(2 * MemoryImage::kConfigWords, kHexConfigBase);
    for (int n = 0; n < MemoryImage::kConfigWords; ++n)
        AppendWord(config, image.ConfigCell(n));
    lines.append(config.Finish());

    if (sections.eeprom) {
        WriteSection(
            lines, std::max(0, sections.eeprom->first), std::min(MemoryImage::kEepromBytes - 1, sections.eeprom->last),
            [](int byteIndex) { return kHexEepromBase + 2 * byteIndex; },
            [&image](Record& record, int byteIndex) {
                record.AppendByte(FullWidth(image.EepromCell(byteIndex), 2));
                record.AppendByte(QStringLiteral("00"));
            });
    }

    lines.append(kHexEndRecord);
    return lines;
}

QByteArray HexFileBytes(const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines) {
        bytes += line.toLatin1();
        bytes += "\r\n";
    }
    return bytes;
}

FileSaveResult SaveHexLines(const QString& path, const QStringList& lines)
{
    return SaveWholeFile(path, HexFileBytes(lines));
}
