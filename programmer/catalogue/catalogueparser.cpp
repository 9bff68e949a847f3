#include "programmer/catalogue/catalogueparser.h"

#include "common/hextext.h"
#include "programmer/catalogue/cataloguetexts.h"
#include "programmer/catalogue/chiptable.h"

#include <QtGlobal>

#include <optional>

namespace {

constexpr int kMaxLineLength = 255;
constexpr int kMaxLines = 255;

struct Failure {
    QString text;
};

// Index of the first line at or after `from` that contains `marker`.
std::optional<int> findLine(const QStringList& lines, const QString& marker, int from)
{
    for (int i = qMax(from, 0); i < lines.size(); ++i) {
        if (lines[i].contains(marker))
            return i;
    }
    return std::nullopt;
}

// A catalogue number: "$" and hex digits (only the first four count), or a
// decimal integer.
std::optional<std::int32_t> readNumber(const QString& text)
{
    if (text.startsWith(QChar(u'$'))) {
        const QString digits = text.mid(1);
        if (digits.isEmpty())
            return std::nullopt;
        return HexToWord(digits);
    }
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

// Reads a list of items separated by "," or "." that ends at the first
// separator followed by a space. `pos` starts at the first item and ends on
// the space after the list.
std::optional<QStringList> readList(const QString& line, int& pos)
{
    QStringList items;
    int start = pos;
    while (start < line.size()) {
        int sep = -1;
        for (int i = start + 1; i < line.size(); ++i) {
            if (line[i] == QChar(u',') || line[i] == QChar(u'.')) {
                sep = i;
                break;
            }
        }
        if (sep < 0)
            return std::nullopt; // no closing separator
        items << line.mid(start, sep - start);
        start = sep + 1;
        if (start >= line.size())
            return std::nullopt; // the list must be followed by a space and more
        if (line[start] == QChar(u' ')) {
            pos = start;
            return items;
        }
    }
    return std::nullopt;
}

int skipSpaces(const QString& line, int pos)
{
    while (pos < line.size() && line[pos] == QChar(u' '))
        ++pos;
    return pos;
}

// The value after `key` up to the next space, which must exist when
// `needSpace` is set.
std::optional<std::int32_t> valueAfter(const QString& line, const QString& key, bool needSpace)
{
    const int at = line.indexOf(key);
    if (at < 0)
        return std::nullopt;
    const int begin = at + key.size();
    int end = line.indexOf(QChar(u' '), begin);
    if (end < 0) {
        if (needSpace)
            return std::nullopt;
        end = line.size();
    }
    return readNumber(line.mid(begin, end - begin));
}

std::optional<Failure> parseSizeLine(const QString& line, ChipDescription& d)
{
    if (!line.startsWith(QStringLiteral("FL=")))
        return Failure{QStringLiteral("size line does not begin with FL=")};
    const auto flash = valueAfter(line, QStringLiteral("FL="), false);
    const auto eeprom = valueAfter(line, QStringLiteral("EE="), true);
    const int pgm = line.indexOf(QStringLiteral("Pgm="));
    if (!flash || *flash <= 0)
        return Failure{QStringLiteral("unreadable Flash size")};
    if (!eeprom || *eeprom <= 0)
        return Failure{QStringLiteral("unreadable EEPROM size")};
    if (pgm < 0 || pgm + 4 >= line.size() || !line[pgm + 4].isDigit())
        return Failure{QStringLiteral("unreadable programming algorithm")};
    d.FlashWords = *flash;
    d.EepromBytes = *eeprom;
    d.ProgAlgorithm = static_cast<std::uint8_t>(line[pgm + 4].digitValue());
    return std::nullopt;
}

std::optional<Failure> parseOrMaskLine(const QString& line, ChipDescription& d)
{
    if (!line.startsWith(QStringLiteral("or=")))
        return Failure{QStringLiteral("or-mask line does not begin with or=")};
    const auto mask = valueAfter(line, QStringLiteral("or="), true);
    if (!mask)
        return Failure{QStringLiteral("unreadable or-mask")};
    d.OrMask = *mask;
    return std::nullopt;
}

std::optional<Failure> parseCalibrationLine(const QString& line, ChipDescription& d)
{
    if (!line.startsWith(QStringLiteral("OscCal=")) || line.size() < 8)
        return Failure{QStringLiteral("calibration line does not begin with OscCal=")};
    d.HasOscCal = line[7] != QChar(u'0');
    if (!d.HasOscCal)
        return std::nullopt;
    const int at = line.indexOf(QStringLiteral("A="));
    if (at < 0)
        return Failure{QStringLiteral("calibration line without A=")};
    QString address = line.mid(at + 2);
    if (!address.startsWith(QChar(u'$'))) {
        int first = 0;
        while (first < address.size() && !address[first].isDigit())
            ++first;
        address = address.mid(first);
    }
    const auto value = readNumber(address);
    if (!value)
        return Failure{QStringLiteral("unreadable calibration address")};
    d.OscCalAddress = *value;
    return std::nullopt;
}

CatalogueParseResult failed(const QString& why)
{
    CatalogueParseResult result;
    result.error = why;
    return result;
}

} // namespace

std::int32_t ChipDescription::ImplementedConfigBits() const
{
    std::int32_t bits = 0;
    for (int k = 0; k < FieldCount && k < kMaxConfigFields; ++k)
        bits |= Fields[k].FieldMask;
    return bits;
}

QString ParseFieldLine(const QString& line, ConfigField& field)
{
    const int space = line.indexOf(QChar(u' '));
    if (space <= 0)
        return QStringLiteral("field line without caption");
    int pos = skipSpaces(line, space);
    const auto names = readList(line, pos);
    if (!names)
        return QStringLiteral("option names not ended by a separator and a space");
    if (names->size() > kMaxFieldOptions)
        return QStringLiteral("more than eight options");
    pos = skipSpaces(line, pos);
    const auto valueTexts = readList(line, pos);
    if (!valueTexts)
        return QStringLiteral("option values not ended by a separator and a space");
    if (valueTexts->size() != names->size() - 1)
        return QStringLiteral("value count does not match the option names");
    std::array<std::int32_t, kMaxFieldOptions> values{};
    for (int i = 0; i < valueTexts->size(); ++i) {
        const auto value = readNumber((*valueTexts)[i]);
        if (!value)
            return QStringLiteral("unreadable option value '%1'").arg((*valueTexts)[i]);
        values[i + 1] = *value;
    }
    pos = skipSpaces(line, pos);

    field.Caption = line.left(space);
    field.Hint = line.mid(pos).left(kMaxHintLength);
    for (int i = 0; i < names->size(); ++i) {
        field.OptionNames[i] = (*names)[i];
        field.OptionValues[i] = values[i];
    }
    field.OptionValues[0] = 0;
    field.LastOption = static_cast<std::int32_t>(names->size() - 1);
    field.FieldMask = values[field.LastOption];
    return {};
}

CatalogueParseResult ParseFamilyText(const QStringList& lines, ChipDescription& description)
{
    if (lines.size() > kMaxLines)
        return failed(QStringLiteral("more than %1 lines").arg(kMaxLines));
    for (const QString& line : lines) {
        if (line.size() > kMaxLineLength)
            return failed(QStringLiteral("a line longer than %1 characters").arg(kMaxLineLength));
    }
    const auto nameLine = findLine(lines, QStringLiteral("pic"), 0);
    if (!nameLine)
        return failed(QStringLiteral("no name line"));
    const auto sizeLine = findLine(lines, QStringLiteral("FL="), *nameLine);
    if (!sizeLine)
        return failed(QStringLiteral("no size line"));
    const auto firstField = findLine(lines, QStringLiteral("Osc"), 1);
    if (!firstField)
        return failed(QStringLiteral("no field line"));
    const auto orLine = findLine(lines, QStringLiteral("or="), *firstField + 1);
    if (!orLine)
        return failed(QStringLiteral("no or-mask line"));
    const auto calLine = findLine(lines, QStringLiteral("OscCal="), *orLine + 1);
    if (!calLine)
        return failed(QStringLiteral("no calibration line"));
    const int fieldCount = *orLine - *firstField;
    if (fieldCount > kMaxConfigFields)
        return failed(QStringLiteral("more than nine fields"));

    ChipDescription parsed = description;
    if (const auto f = parseSizeLine(lines[*sizeLine], parsed))
        return failed(f->text);
    for (int n = 0; n < fieldCount; ++n) {
        const QString error = ParseFieldLine(lines[*firstField + n], parsed.Fields[n]);
        if (!error.isEmpty())
            return failed(QStringLiteral("field line %1: %2").arg(n).arg(error));
    }
    parsed.FieldCount = static_cast<std::uint8_t>(fieldCount);
    if (const auto f = parseOrMaskLine(lines[*orLine], parsed))
        return failed(f->text);
    if (const auto f = parseCalibrationLine(lines[*calLine], parsed))
        return failed(f->text);

    description = parsed;
    CatalogueParseResult result;
    result.ok = true;
    const QString& name = lines[*nameLine];
    const int space = name.indexOf(QChar(u' '));
    result.chipName = space < 0 ? name : name.left(space);
    return result;
}

namespace {

// The problems of one family text on its own.
QStringList CheckFamilyText(const QString& name, ChipDescription& description)
{
    const auto result = ParseFamilyText(FamilyTextLines(name), description);
    if (!result.ok)
        return {QStringLiteral("%1: %2").arg(name, result.error)};
    QStringList problems;
    // Field masks and the or-mask never overlap, or composing the
    // configuration word by addition would carry into other fields.
    std::int32_t covered = description.OrMask;
    for (int k = 0; k < description.FieldCount; ++k) {
        const ConfigField& field = description.Fields[k];
        if (covered & field.FieldMask)
            problems << QStringLiteral("%1: field %2 overlaps another").arg(name, field.Caption);
        covered |= field.FieldMask;
        for (int t = 0; t <= field.LastOption; ++t) {
            if (field.OptionValues[t] & ~field.FieldMask)
                problems << QStringLiteral("%1: option %2 of %3 lies outside its field")
                                .arg(name, field.OptionNames[t], field.Caption);
        }
    }
    if (covered & ~0x3FFF)
        problems << QStringLiteral("%1: bits above the 14-bit word").arg(name);
    return problems;
}

// The programming-algorithm digit of a family text for each erase method.
int AlgorithmOf(EraseMethod erase)
{
    switch (erase) {
    case EraseMethod::SetupPair:
        return 1;
    case EraseMethod::BulkErase:
        return 2;
    case EraseMethod::ChipErase:
        return 3;
    }
    return 0;
}

// A row and its family text must tell the same chip.
QStringList CheckChipAgainstText(const ChipType& chip, const ChipDescription& text)
{
    QStringList problems;
    const auto problem = [&](const QString& what) { problems << QStringLiteral("%1: %2").arg(QString::fromLatin1(chip.name), what); };
    if (text.FlashWords != chip.flashWords || text.EepromBytes != chip.eepromBytes)
        problem(QStringLiteral("sizes differ from %1").arg(QString::fromLatin1(chip.familyText)));
    if (text.ProgAlgorithm != AlgorithmOf(chip.erase))
        problem(QStringLiteral("erase method differs from Pgm= of %1").arg(QString::fromLatin1(chip.familyText)));
    if (text.ImplementedConfigBits() != chip.configBits)
        problem(QStringLiteral("configuration bits differ from the fields of %1").arg(QString::fromLatin1(chip.familyText)));
    if (text.HasOscCal != chip.hasCalibration || (chip.hasCalibration && text.OscCalAddress != kCalibrationWordAddress))
        problem(QStringLiteral("calibration word differs from %1").arg(QString::fromLatin1(chip.familyText)));
    for (const DeviceName& device : chip.devices) {
        if (device.number & ~kDeviceNumberMask)
            problem(QStringLiteral("device number with revision bits"));
    }
    return problems;
}

} // namespace

QStringList CheckBuiltInCatalogue()
{
    QStringList problems;
    for (const QString& name : FamilyTextNames()) {
        ChipDescription description;
        problems << CheckFamilyText(name, description);
    }
    QList<quint16> numbers;
    for (const ChipType& chip : Chips()) {
        ChipDescription description;
        if (FamilyTextLines(QString::fromLatin1(chip.familyText)).isEmpty()) {
            problems << QStringLiteral("%1: no family text %2").arg(QString::fromLatin1(chip.name), QString::fromLatin1(chip.familyText));
            continue;
        }
        if (!ParseFamilyText(FamilyTextLines(QString::fromLatin1(chip.familyText)), description).ok)
            continue;  // reported with the text
        problems << CheckChipAgainstText(chip, description);
        if (&ChipNamed(QString::fromLatin1(chip.name)) != &chip)
            problems << QStringLiteral("%1: named twice").arg(QString::fromLatin1(chip.name));
        for (const DeviceName& device : chip.devices) {
            if (device.number == 0)
                continue;
            if (numbers.contains(device.number))
                problems << QStringLiteral("%1: device number %2 named twice").arg(QString::fromLatin1(chip.name)).arg(device.number, 4, 16, QLatin1Char('0'));
            numbers << device.number;
        }
    }
    return problems;
}

void VerifyBuiltInCatalogueOnce()
{
    static const QStringList problems = CheckBuiltInCatalogue();
    static bool reported = false;
    if (problems.isEmpty() || reported)
        return;
    reported = true;
#ifdef QT_DEBUG
    qFatal("Built-in chip catalogue is malformed: %s", qPrintable(problems.join(QStringLiteral("; "))));
#else
    qCritical("Built-in chip catalogue is malformed: %s", qPrintable(problems.join(QStringLiteral("; "))));
#endif
}
