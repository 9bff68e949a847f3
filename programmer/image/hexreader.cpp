#include "programmer/image/hexreader.h"

#include "programmer/image/hexaddresses.h"

#include "common/hextext.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr int kConfigEnd = 0x400F;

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
    const int first = (record.address - kHexConfigBase) / 2;
    for (int k = 0; k < record.Pairs() && first + k < MemoryImage::kConfigWords; ++k)
        image.SetConfigCell(first + k, record.Word(k));
}

void StoreEeprom(MemoryImage& image, const DataRecord& record, HexLoadResult& result)
{
    image.SetOrigin(ImagePart::Eeprom, OriginColour::Black);
    result.eepromTouched = true;
    result.eepromSeen = true;
    const int offset = record.address - kHexEepromBase;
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
    if (record.address < kHexConfigBase)
        StoreFlash(image, record, result);
    else if (record.address <= kConfigEnd)
        StoreConfig(image, record, result);
    else if (record.address >= kHexEepromBase)
        StoreEeprom(image, record, result);
    // 0x4010..0x41FF: nothing of the image lives there.
}

bool IsDataRecord(const QString& line)
{
    return line.size() >= 9 && line[8] == QLatin1Char('0');
}

// Takes a file's lines one at a time, so a load holds one line whatever the
// file's size.
class HexLineReader {
public:
    explicit HexLineReader(MemoryImage& image)
        : m_image(image)
        , m_bulk(image)
    {
    }

    // False once reading must stop: the end record, or an empty line.
    bool Take(const QString& line)
    {
        if (line.isEmpty()) {
            m_result.fileError = true;
            return false;
        }
        if (line == kHexEndRecord) {
            m_result.endRecordSeen = true;
            return false;
        }
        if (IsDataRecord(line))
            ReadDataRecord(m_image, line, m_result);
        return true;
    }

    const HexLoadResult& Result() const { return m_result; }

private:
    MemoryImage& m_image;
    const ImageBulkUpdate m_bulk;
    HexLoadResult m_result;
};

// The reader looks at no character beyond the last pair a count of 0xFF can
// announce (position 13 + 4 * 126 = 517) and at no line length beyond that of
// the end record, so it keeps at most this many characters of a line and
// skips the rest unread: one line of any length costs no more memory.
constexpr qsizetype kKeptLineLength = 1024;

// The lines of a device, read a block at a time: the reader holds one block
// and one line whatever the file's size.
class LineSource {
public:
    explicit LineSource(QIODevice& device)
        : m_device(device)
    {
        m_line.reserve(kKeptLineLength + 1);
    }

    // The next line without its LF or CR LF ending, cut to kKeptLineLength
    // characters; nullopt at the end of the data. A last line without an
    // ending counts. Bytes are read as Latin-1.
    std::optional<QString> Next()
    {
        m_line.clear();
        qsizetype length = 0; // of the whole line, kept or not
        bool found = false;
        bool ended = false;
        while (!ended && (m_position < m_block.size() || FillBlock())) {
            found = true;
            const char* start = m_block.constData() + m_position;
            const qsizetype available = m_block.size() - m_position;
            const char* newline = static_cast<const char*>(std::memchr(start, '\n', std::size_t(available)));
            const qsizetype taken = newline ? newline - start : available;
            const qsizetype room = kKeptLineLength + 1 - m_line.size();
            m_line.append(start, std::min(taken, room));
            length += taken;
            m_position += newline ? taken + 1 : taken;
            ended = newline != nullptr;
        }
        if (!found)
            return std::nullopt;
        if (ended && length == m_line.size() && m_line.endsWith('\r'))
            m_line.chop(1); // CR LF ending
        return QString::fromLatin1(m_line.constData(), std::min(m_line.size(), kKeptLineLength));
    }

private:
    static constexpr qint64 kBlockSize = 64 * 1024;

    bool FillBlock()
    {
        // A short text needs no full block. A device that cannot tell what
        // it holds (a pipe, a file of the proc file system) reads as a block.
        const qint64 available = m_device.bytesAvailable();
        m_block = m_device.read(available > 0 ? std::min(available, kBlockSize) : kBlockSize);
        m_position = 0;
        return !m_block.isEmpty();
    }

    QIODevice& m_device;
    QByteArray m_block;
    qsizetype m_position = 0;
    QByteArray m_line;
};

} // namespace

HexLoadResult ReadHexDevice(MemoryImage& image, QIODevice& device)
{
    HexLineReader reader(image);
    LineSource lines(device);
    while (const std::optional<QString> line = lines.Next()) {
        if (!reader.Take(*line))
            break;
    }
    return reader.Result();
}

HexLoadResult ReadHexLines(MemoryImage& image, const QStringList& lines)
{
    HexLineReader reader(image);
    for (const QString& line : lines) {
        if (!reader.Take(line))
            break;
    }
    return reader.Result();
}

HexLoadResult ReadHexText(MemoryImage& image, const QByteArray& text)
{
    QBuffer buffer;
    buffer.setData(text);
    buffer.open(QIODevice::ReadOnly);
    return ReadHexDevice(image, buffer);
}

HexRangeTexts RangeTextsAfterLoad(const HexLoadResult& result)
{
    return HexRangeTexts{
        WordToHex(std::uint32_t(result.lowestFlashByte / 2), 4),
        WordToHex(std::uint32_t(result.highestFlashByte / 2), 4),
        ByteToHex(std::uint8_t(result.lowestEepromIndex & 0xFF)),
        ByteToHex(std::uint8_t(result.highestEepromIndex & 0xFF)),
    };
}

HexRangeTexts EmptyRangeTexts()
{
    return RangeTextsAfterLoad(HexLoadResult{});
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
    load.result = ReadHexDevice(image, file);
    return load;
}

QString HexPathWithDefaultExtension(const QString& path)
{
    if (path.contains(QLatin1Char('.')))
        return path;
    return path + QStringLiteral(".hex");
}
