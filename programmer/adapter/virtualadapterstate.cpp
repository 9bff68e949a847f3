#include "programmer/adapter/virtualadapterstate.h"

#include "common/hextext.h"

#include <QList>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace {
const QByteArray kHeader = QByteArrayLiteral("orsenk-sim-state 1");
const QByteArray kEnd = QByteArrayLiteral("end");
constexpr int kUnitsPerLine = 16;
constexpr int kConfigWords = 8;
constexpr int kDeviceIdIndex = 6;
constexpr quint16 kBlankWord = 0x3FFF;
constexpr quint8 kBlankByte = 0xFF;

// The facts of a chip the file names exactly as the adapter names it.
const VirtualChipType* TypeOfChipName(const QByteArray& name)
{
    for (const VirtualChipType& type : VirtualChipTypes::kTypes) {
        if (name == type.name)
            return &type;
    }
    return nullptr;
}

// A run of exactly `digits` hex digits, or nullopt.
std::optional<int> HexNumber(const QByteArray& token, int digits)
{
    if (token.size() != digits)
        return std::nullopt;
    bool ok = false;
    const int value = token.toInt(&ok, 16);
    if (!ok || token.startsWith('+') || token.startsWith('-'))
        return std::nullopt;
    return value;
}

QByteArray LineOfUnits(const char* keyword, int address, int addressDigits, const QList<int>& units,
                       int unitDigits)
{
    QByteArray line = QByteArray(keyword) + ' ' + WordToHex(std::uint32_t(address), addressDigits).toLatin1();
    for (const int unit : units)
        line += ' ' + WordToHex(std::uint32_t(unit), unitDigits).toLatin1();
    return line + '\n';
}

// One chip's memories as read from the file, applied only when the whole
// file is good.
struct ChipImage {
    const VirtualChipType* type;
    std::vector<quint16> flash;
    std::vector<quint8> eeprom;
    std::array<quint16, kConfigWords> config;
};

ChipImage BlankImage(const VirtualChipType& type)
{
    ChipImage image{&type, std::vector<quint16>(static_cast<std::size_t>(type.flashWords), kBlankWord),
                    std::vector<quint8>(static_cast<std::size_t>(type.eepromBytes), kBlankByte), {}};
    image.config.fill(kBlankWord);
    return image;
}

class StateParser
{
public:
    bool parse(const QByteArray& text);
    const std::vector<ChipImage>& chips() const { return m_chips; }
    const QString& error() const { return m_error; }

private:
    bool fail(const QString& what)
    {
        m_error = QStringLiteral("line %1: %2").arg(m_lineNumber).arg(what);
        return false;
    }
    bool parseLine(const QList<QByteArray>& tokens);
    bool parseUnits(const QList<QByteArray>& tokens, int addressDigits, int unitDigits, int size,
                    const std::function<void(int, int)>& store);

    std::vector<ChipImage> m_chips;
    ChipImage* m_current = nullptr;
    int m_lineNumber = 0;
    QString m_error;
};

bool StateParser::parse(const QByteArray& text)
{
    const QList<QByteArray> lines = text.split('\n');
    bool ended = false;
    for (const QByteArray& raw : lines) {
        ++m_lineNumber;
        const QByteArray line = raw.trimmed();
        if (m_lineNumber == 1) {
            if (line != kHeader)
                return fail(QStringLiteral("not a virtual adapter state (expected \"%1\")").arg(QString::fromLatin1(kHeader)));
            continue;
        }
        if (ended) {
            if (!line.isEmpty())
                return fail(QStringLiteral("text after \"end\""));
            continue;
        }
        if (line == kEnd) {
            ended = true;
            continue;
        }
        if (line.isEmpty())
            continue;
        if (!parseLine(line.simplified().split(' ')))
            return false;
    }
    if (!ended)
        return fail(QStringLiteral("the file ends without \"end\" (cut short?)"));
    return true;
}

bool StateParser::parseLine(const QList<QByteArray>& tokens)
{
    const QByteArray& keyword = tokens.first();
    if (keyword == "chip") {
        const VirtualChipType* type = tokens.size() == 2 ? TypeOfChipName(tokens[1]) : nullptr;
        if (type == nullptr)
            return fail(QStringLiteral("unknown chip"));
        for (const ChipImage& chip : m_chips) {
            if (chip.type == type)
                return fail(QStringLiteral("chip named twice"));
        }
        m_chips.push_back(BlankImage(*type));
        m_current = &m_chips.back();
        return true;
    }
    if (m_current == nullptr)
        return fail(QStringLiteral("memory line before any \"chip\" line"));
    ChipImage& chip = *m_current;
    if (keyword == "flash")
        return parseUnits(tokens, 4, 4, int(chip.flash.size()), [&chip](int at, int value) {
            chip.flash[std::size_t(at)] = quint16(value);
        });
    if (keyword == "eeprom")
        return parseUnits(tokens, 2, 2, int(chip.eeprom.size()), [&chip](int at, int value) {
            chip.eeprom[std::size_t(at)] = quint8(value);
        });
    if (keyword == "config") {
        if (tokens.size() != kConfigWords + 1)
            return fail(QStringLiteral("a config line holds 8 words"));
        for (int n = 0; n < kConfigWords; ++n) {
            const std::optional<int> word = HexNumber(tokens[n + 1], 4);
            if (!word || *word > kBlankWord)
                return fail(QStringLiteral("bad configuration word"));
            chip.config[std::size_t(n)] = quint16(*word);
        }
        return true;
    }
    return fail(QStringLiteral("unknown line \"%1\"").arg(QString::fromLatin1(keyword)));
}

bool StateParser::parseUnits(const QList<QByteArray>& tokens, int addressDigits, int unitDigits, int size,
                             const std::function<void(int, int)>& store)
{
    if (tokens.size() != kUnitsPerLine + 2)
        return fail(QStringLiteral("a memory line holds an address and 16 values"));
    const std::optional<int> address = HexNumber(tokens[1], addressDigits);
    if (!address || *address % kUnitsPerLine != 0 || *address + kUnitsPerLine > size)
        return fail(QStringLiteral("address outside the chip's memory"));
    const int maximum = unitDigits == 4 ? kBlankWord : kBlankByte;
    for (int k = 0; k < kUnitsPerLine; ++k) {
        const std::optional<int> value = HexNumber(tokens[k + 2], unitDigits);
        if (!value || *value > maximum)
            return fail(QStringLiteral("bad value"));
        store(*address + k, *value);
    }
    return true;
}
} // namespace

QByteArray SaveVirtualAdapterState(VirtualAdapter& adapter)
{
    QByteArray text = kHeader + '\n';
    for (const std::unique_ptr<VirtualChip>& each : adapter.chips()) {
        VirtualChip& chip = *each;
        text += QByteArray("chip ") + chip.type().name + '\n';
        for (int at = 0; at < chip.type().flashWords; at += kUnitsPerLine) {
            QList<int> words;
            for (int k = 0; k < kUnitsPerLine; ++k)
                words << chip.programWord(at + k);
            if (words.count(kBlankWord) != kUnitsPerLine)
                text += LineOfUnits("flash", at, 4, words, 4);
        }
        for (int at = 0; at < chip.type().eepromBytes; at += kUnitsPerLine) {
            QList<int> bytes;
            for (int k = 0; k < kUnitsPerLine; ++k)
                bytes << chip.eepromByte(at + k);
            if (bytes.count(kBlankByte) != kUnitsPerLine)
                text += LineOfUnits("eeprom", at, 2, bytes, 2);
        }
        QByteArray config("config");
        for (int n = 0; n < kConfigWords; ++n)
            config += ' ' + WordToHex(chip.configAreaWord(n), 4).toLatin1();
        text += config + '\n';
    }
    return text + kEnd + '\n';
}

bool LoadVirtualAdapterState(VirtualAdapter& adapter, const QByteArray& text, QString* error)
{
    StateParser parser;
    if (!parser.parse(text)) {
        if (error != nullptr)
            *error = parser.error();
        return false;
    }
    for (const ChipImage& image : parser.chips()) {
        VirtualChip& chip = adapter.chip(QString::fromLatin1(image.type->name));
        for (std::size_t at = 0; at < image.flash.size(); ++at)
            chip.setProgramWord(int(at), image.flash[at]);
        for (std::size_t at = 0; at < image.eeprom.size(); ++at)
            chip.setEepromByte(int(at), image.eeprom[at]);
        for (int n = 0; n < kConfigWords; ++n) {
            if (n != kDeviceIdIndex)
                chip.setConfigAreaWord(n, image.config[std::size_t(n)]);
        }
    }
    return true;
}
