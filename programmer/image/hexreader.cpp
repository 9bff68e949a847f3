#include "programmer/image/hexreader.h"

#include "common/hextext.h"

#include <QFile>
#include <algorithm>

namespace {

constexpr int kConfigBase = 0x4000;
constexpr int kConfigEnd = 0x400F;
constexpr int kEepromBase = 0x4200;

// Characters at 1-based positions first..first+count-1; positions past the
// end of the line are missing, so the text comes out shorter or empty.
QString Field(const QString& line, int first, int count)
{
    return line.mid(first - 1, count);
}

struct DataRecord {
    int count;   // L
    int address; // A
    const QString& line;

    QString LowByte(int pair) const { return Field(line, 10 + 4 * pair, 2); }
    QString HighByte(int pair) const { return Field(line, 12 + 4 * pair, 2); }
    QString Word(int pair) const { return HighByte(pair) + LowByte(pair); }
    int Pairs() const { return count / 2; }
};

void StoreFlash(MemoryImage& image, const DataRecord& record, HexLoadResult& result)
{
    image.SetOrigin(ImagePart::Flash, OriginColour::Black);
    result.flashTouched = true;
    const int firstWord = record.address / 2;
    for (int k = 0; k < record.Pairs() && firstWord + k < MemoryImage::kFlashWords; ++k)
        image.SetFlashCell(firstWord + k, record.Word(k));
    result.lowestFlashByte = std::min(result.lowestFlashByte, record.address);
    result.highestFlashByte = std::max(result.highestFlashByte, record.address + record.count - 1);
}

void StoreConfig(MemoryImage& image, const DataRecord& record, HexLoadResult& result)
{
    image.SetOrigin(ImagePart::Config, OriginColour::Black);
    result.configTouched = true;
    const int first = (record.address - kConfigBase) / 2;
    for (int k = 0; k < record.Pairs() && first + k < MemoryImage::kConfigWords; ++k)
        image.SetConfigCell(first + k, record.Word(k));
}

void StoreEeprom(MemoryImage& image, const DataRecord& record, HexLoadResult& result)
{
    image.SetOrigin(ImagePart::Eeprom, OriginColour::Black);
    result.eepromTouched = true;
    result.eepromSeen = true;
    const int offset = record.address - kEepromBase;
    const int first = offset / 2;
    for (int k = 0; k < record.Pairs() && first + k < MemoryImage::kEepromBytes; ++k)
        image.SetEepromCell(first + k, record.LowByte(k));
    result.lowestEepromIndex = std::min(result.lowestEepromIndex, first);
    result.highestEepromIndex = std::max(result.highestEepromIndex, (offset + record.count - 1) / 2);
}

void ReadDataRecord(MemoryImage& image, const QString& line, HexLoadResult& result)
{
    const DataRecord record{HexToByte(Field(line, 2, 2)), HexToWord(Field(line, 4, 4)), line};
    // An address field with non-hex characters can read below zero. Such a
    // record names no place in the image, and its address could not be shown
    // in the range fields, so it is skipped as a whole, like a non-data line.
    if (record.address < 0)
        return;
    if (record.address < kConfigBase)
        StoreFlash(image, record, result);
    else if (record.address <= kConfigEnd)
        StoreConfig(image, record, result);
    else if (record.address >= kEepromBase)
        StoreEeprom(image, record, result);
    // 0x4010..0x41FF: nothing of the image lives there.
}

bool IsDataRecord(const QString& line)
{
    return line.size() >= 9 && line[8] == QLatin1Char('0');
}

} // namespace

HexLoadResult ReadHexLines(MemoryImage& image, const QStringList& lines)
{
    HexLoadResult result;
    const ImageBulkUpdate bulk(image);
    for (const QString& line : lines) {
        if (line.isEmpty()) {
            result.fileError = true;
            break;
        }
        if (line == kHexEndRecord) {
            result.endRecordSeen = true;
            break;
        }
        if (IsDataRecord(line))
            ReadDataRecord(image, line, result);
    }
    return result;
}

HexLoadResult ReadHexText(MemoryImage& image, const QByteArray& text)
{
    QStringList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        const qsizetype next = end < 0 ? text.size() : end + 1;
        if (end < 0)
            end = text.size();
        qsizetype length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            --length; // CR LF ending
        lines.append(QString::fromLatin1(text.constData() + start, length));
        start = next;
    }
    return ReadHexLines(image, lines);
}

HexRangeTexts RangeTextsAfterLoad(const HexLoadResult& result)
{
    const int lowestEeprom = result.eepromSeen ? result.lowestEepromIndex : 0;
    return HexRangeTexts{
        WordToHex(std::uint32_t(result.lowestFlashByte / 2), 4),
        WordToHex(std::uint32_t(result.highestFlashByte / 2), 4),
        ByteToHex(std::uint8_t(lowestEeprom & 0xFF)),
        ByteToHex(std::uint8_t(result.highestEepromIndex & 0xFF)),
    };
}

HexFileLoad ReadHexFile(MemoryImage& image, const QString& path)
{
    HexFileLoad load;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        load.errorText = file.errorString();
        return load;
    }
    load.opened = true;
    load.result = ReadHexText(image, file.readAll());
    return load;
}

QString HexPathWithDefaultExtension(const QString& path)
{
    if (path.contains(QLatin1Char('.')))
        return path;
    return path + QStringLiteral(".hex");
}
