#include "programmer/image/stricthexreader.h"

#include "common/hextext.h"
#include "programmer/image/hexaddresses.h"

#include <QByteArray>

#include <algorithm>

namespace {
constexpr int kFlashEndByte = kHexConfigBase;  // program words below
constexpr int kEepromEndByte = kHexEepromBase + 2 * 256;
constexpr quint16 kWordMask = 0x3FFF;
// The longest record: ":" and 2 digits for each of count, address (2),
// type, 255 data bytes and the checksum.
constexpr qint64 kLongestRecord = 1 + 2 * (1 + 2 + 1 + 255 + 1);
// What one read takes at most: the longest record, its CR LF, and one byte
// more to see that a line is longer than that. QIODevice::readLine(n)
// returns at most n - 1 bytes.
constexpr qint64 kLineReadLimit = kLongestRecord + 2 + 1 + 1;

QString Hex(int value, int digits)
{
    return WordToHex(std::uint32_t(value), digits);
}

std::optional<int> HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return std::nullopt;
}

class Reader
{
public:
    explicit Reader(QIODevice& device) : m_device(device) {}
    StrictHexRead run();

private:
    // Each returns false with m_problem set when the line is bad.
    bool takeLine(const QByteArray& line);
    bool decode(const QByteArray& line, QByteArray& bytes);
    bool takeData(qint64 address, const QByteArray& data);
    bool fail(const QString& problem)
    {
        m_problem = problem;
        return false;
    }

    QIODevice& m_device;
    HexFileWords m_words;
    int m_line = 0;
    qint64 m_base = 0;  // from the extended address records
    bool m_ended = false;
    bool m_anyData = false;
    QString m_problem;
};

StrictHexRead Reader::run()
{
    StrictHexRead result;
    for (;;) {
        QByteArray line = m_device.readLine(kLineReadLimit);
        if (line.isEmpty())
            break;
        ++m_line;
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.size() > kLongestRecord) {
            result.line = m_line;
            result.problem = QStringLiteral("line too long for a record");
            return result;
        }
        if (!takeLine(line)) {
            result.line = m_line;
            result.problem = m_problem;
            return result;
        }
    }
    if (m_line == 0) {
        result.problem = QStringLiteral("the file is empty");
    } else if (!m_ended) {
        result.line = m_line + 1;
        result.problem = QStringLiteral("no end record (:00000001FF): the file is cut short");
    } else if (!m_anyData) {
        result.problem = QStringLiteral("the file holds no data record");
    } else {
        result.words = std::move(m_words);
    }
    return result;
}

bool Reader::takeLine(const QByteArray& line)
{
    if (line.trimmed().isEmpty()) {
        // Blank lines may close the file; before its end they are an error,
        // as in the window's reader.
        return m_ended || fail(QStringLiteral("empty line before the end record"));
    }
    if (m_ended)
        return fail(QStringLiteral("text after the end record"));
    QByteArray bytes;
    if (!decode(line, bytes))
        return false;
    const int count = quint8(bytes[0]);
    const int offset = (quint8(bytes[1]) << 8) | quint8(bytes[2]);
    const int type = quint8(bytes[3]);
    const QByteArray data = bytes.mid(4, count);
    switch (type) {
    case 0x00:
        return takeData(m_base + offset, data);
    case 0x01:
        if (count != 0)
            return fail(QStringLiteral("end record with data"));
        m_ended = true;
        return true;
    case 0x02:
    case 0x04: {
        if (count != 2)
            return fail(QStringLiteral("address record of %1 bytes, not 2").arg(count));
        const int value = (quint8(data[0]) << 8) | quint8(data[1]);
        m_base = type == 0x02 ? qint64(value) * 16 : qint64(value) * 0x10000;
        return true;
    }
    case 0x03:
    case 0x05:
        return true;  // a start address means nothing to a PIC
    default:
        return fail(QStringLiteral("unknown record type %1").arg(Hex(type, 2)));
    }
}

bool Reader::decode(const QByteArray& line, QByteArray& bytes)
{
    if (!line.startsWith(':'))
        return fail(QStringLiteral("not a record: it does not start with \":\""));
    const qsizetype digits = line.size() - 1;
    if (digits % 2 != 0)
        return fail(QStringLiteral("odd number of hex digits"));
    for (qsizetype i = 1; i < line.size(); i += 2) {
        const std::optional<int> high = HexDigit(line[i]);
        const std::optional<int> low = HexDigit(line[i + 1]);
        if (!high || !low)
            return fail(QStringLiteral("\"%1\" is not a hex digit").arg(QLatin1Char(!high ? line[i] : line[i + 1])));
        bytes.append(char(*high * 16 + *low));
    }
    if (bytes.size() < 5)
        return fail(QStringLiteral("record too short"));
    const int count = quint8(bytes[0]);
    if (bytes.size() != 5 + count)
        return fail(QStringLiteral("byte count %1 does not match the %2 data bytes of the record")
                        .arg(Hex(count, 2))
                        .arg(bytes.size() - 5));
    int sum = 0;
    for (qsizetype i = 0; i + 1 < bytes.size(); ++i)
        sum += quint8(bytes[i]);
    const int expected = (0x100 - (sum & 0xFF)) & 0xFF;
    const int given = quint8(bytes.back());
    if (given != expected)
        return fail(QStringLiteral("checksum %1, expected %2").arg(Hex(given, 2), Hex(expected, 2)));
    return true;
}

bool Reader::takeData(qint64 address, const QByteArray& data)
{
    if (data.isEmpty())
        return true;
    if (address >= 0x10000)
        return fail(QStringLiteral("data at %1 lies beyond the 64K bytes of a PIC16 file")
                        .arg(QString::number(address, 16).toUpper()));
    if (address % 2 != 0 || data.size() % 2 != 0)
        return fail(QStringLiteral("data record at %1 of %2 bytes: words are two bytes at even addresses")
                        .arg(Hex(int(address), 4))
                        .arg(data.size()));
    const int end = int(address) + int(data.size());
    const auto within = [&](int first, int last) { return address >= first && end <= last; };
    using Memory = HexRecordSpan::Memory;
    Memory memory;
    int first;
    if (within(0, kFlashEndByte)) {
        memory = Memory::Flash;
        first = int(address) / 2;
    } else if (within(kHexConfigBase, kHexConfigEnd)) {
        memory = Memory::Config;
        first = (int(address) - kHexConfigBase) / 2;
    } else if (within(kHexEepromBase, kEepromEndByte)) {
        memory = Memory::Eeprom;
        first = (int(address) - kHexEepromBase) / 2;
    } else {
        return fail(QStringLiteral("data at %1..%2 lies outside program memory (0000..3FFF), the configuration "
                                   "area (4000..400F) and the EEPROM (4200..43FF)")
                        .arg(Hex(int(address), 4), Hex(end - 1, 4)));
    }
    const int units = int(data.size()) / 2;
    for (int k = 0; k < units; ++k) {
        const int low = quint8(data[2 * k]);
        const int high = quint8(data[2 * k + 1]);
        const int word = (high << 8) | low;
        const int index = first + k;
        if (memory == Memory::Eeprom) {
            if (high != 0)
                return fail(QStringLiteral("EEPROM byte %1 is given as the word %2: its high byte must be 00")
                                .arg(Hex(index, 2), Hex(word, 4)));
            m_words.eeprom[std::size_t(index)] = quint8(low);
            continue;
        }
        if (word > kWordMask)
            return fail(QStringLiteral("word %1 at %2 is wider than 14 bits")
                            .arg(Hex(word, 4), Hex(memory == Memory::Flash ? index : 0x2000 + index, 4)));
        if (memory == Memory::Flash)
            m_words.flash[std::size_t(index)] = quint16(word);
        else
            m_words.config[std::size_t(index)] = quint16(word);
    }
    m_words.records.push_back(HexRecordSpan{m_line, memory, first, units});
    m_anyData = true;
    return true;
}

} // namespace

QString StrictHexRead::message() const
{
    return line > 0 ? QStringLiteral("line %1: %2").arg(line).arg(problem) : problem;
}

StrictHexRead ReadHexStrictly(QIODevice& device)
{
    return Reader(device).run();
}

std::optional<QString> HexFileBeyondChip(const HexFileWords& words, const QString& chipName, int flashWords,
                                         int eepromBytes)
{
    for (const HexRecordSpan& record : words.records) {
        const int last = record.first + record.count - 1;
        if (record.memory == HexRecordSpan::Memory::Flash && last >= flashWords)
            return QStringLiteral("line %1: Flash word %2 is beyond %3 (0000..%4)")
                .arg(record.line)
                .arg(Hex(std::max(record.first, flashWords), 4), chipName, Hex(flashWords - 1, 4));
        if (record.memory == HexRecordSpan::Memory::Eeprom && last >= eepromBytes)
            return QStringLiteral("line %1: EEPROM byte %2 is beyond %3 (00..%4)")
                .arg(record.line)
                .arg(Hex(std::max(record.first, eepromBytes), 2), chipName, Hex(eepromBytes - 1, 2));
    }
    return std::nullopt;
}
