#include "programmer/cli/clifileplan.h"

#include "common/hextext.h"

#include <QBitArray>

#include <algorithm>

namespace {
constexpr int kIdWords = 6;  // 0x2000..0x2005: what programming writes as ID words
constexpr int kConfigWordCell = 7;
constexpr int kCalibrationAddress = 0x3FF;
constexpr quint16 kBandGapBits = 0x3000;
constexpr quint16 kErasedConfigBelowBandGap = 0x01FF;  // the erase's restore: bits 0..8 set, 9..11 clear
constexpr quint16 kFactoryCalibrationWord = 0x3480;    // RETLW 0x80, what the erase puts back for a lost word

QString Hex4(int value)
{
    return WordToHex(std::uint32_t(value), 4);
}

bool IsRetlw(quint16 word)
{
    return (word & 0x3F00) == 0x3400;
}

class FilePlan
{
public:
    FilePlan(CliOperationHost& host, const CliRequest& request, const HexFileWords& file,
             const std::optional<ChipIdentity>& identity)
        : m_host(host), m_request(request), m_file(file), m_identity(identity)
    {
    }

    QStringList run()
    {
        flash();
        eeprom();
        configArea();
        return m_notes;
    }

private:
    void flash();
    void eeprom();
    void configArea();
    void note(const QString& line) { m_notes << line; }

    CliOperationHost& m_host;
    const CliRequest& m_request;
    const HexFileWords& m_file;
    const std::optional<ChipIdentity>& m_identity;
    QStringList m_notes;
};

void FilePlan::flash()
{
    const ChipDescription& chip = m_host.chip();
    QBitArray written(MemoryImage::kFlashWords);
    for (int w = 0; w < chip.FlashWords; ++w) {
        const std::optional<quint16> word = m_file.flash[std::size_t(w)];
        if (!word)
            continue;
        m_host.image().SetFlashCell(w, Hex4(*word));
        const bool inRange = !m_request.flashRange || (w >= m_request.flashRange->first && w <= m_request.flashRange->last);
        written.setBit(w, inRange);
    }
    if (chip.HasOscCal && !m_request.calibration) {
        if (written.testBit(kCalibrationAddress)) {
            note(QStringLiteral("the file's word at 03FF is left out: the chip keeps its calibration word "
                                "(--calibration writes the file's)"));
        }
        written.clearBit(kCalibrationAddress);
        // The erase of erase-program takes the chip's word with it: it is
        // written back as the erase does, from the word read before.
        if (m_request.command == CliCommand::EraseProgram && m_identity && m_identity->calibrationWord) {
            const quint16 word = *m_identity->calibrationWord;
            if (!IsRetlw(word)) {
                note(QStringLiteral("the chip's calibration word reads %1, not a RETLW: %2 is written in its place")
                         .arg(Hex4(word), Hex4(kFactoryCalibrationWord)));
            }
            m_host.image().SetFlashCell(kCalibrationAddress, Hex4(IsRetlw(word) ? word : kFactoryCalibrationWord));
            written.setBit(kCalibrationAddress);
        }
    }
    int first = -1;
    int last = -1;
    for (int w = 0; w < written.size(); ++w) {
        if (written.testBit(w)) {
            first = first < 0 ? w : first;
            last = w;
        }
    }
    m_host.flashWritten = written;
    m_host.pgmFL = m_request.flash && first >= 0;
    m_host.begFL = Hex4(std::max(first, 0));
    m_host.endFL = Hex4(std::max(last, 0));
}

void FilePlan::eeprom()
{
    QBitArray written(MemoryImage::kEepromBytes);
    int first = -1;
    int last = -1;
    for (int b = 0; b < m_host.chip().EepromBytes; ++b) {
        const std::optional<quint8> byte = m_file.eeprom[std::size_t(b)];
        const bool inRange = !m_request.eepromRange || (b >= m_request.eepromRange->first && b <= m_request.eepromRange->last);
        if (!byte || !inRange)
            continue;
        m_host.image().SetEepromCell(b, ByteToHex(*byte));
        written.setBit(b);
        first = first < 0 ? b : first;
        last = b;
    }
    m_host.eepromWritten = written;
    m_host.pgmEE = m_request.eeprom && first >= 0;
    m_host.begEE = ByteToHex(std::uint8_t(std::max(first, 0)));
    m_host.endEE = ByteToHex(std::uint8_t(std::max(last, 0)));
}

void FilePlan::configArea()
{
    QBitArray idWritten(kIdWords);
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
        if (const std::optional<quint16> word = m_file.config[std::size_t(n)]) {
            m_host.image().SetConfigCell(n, Hex4(*word));
            if (n < kIdWords)
                idWritten.setBit(n);
        }
    }
    m_host.idWritten = idWritten;
    m_host.pgmID = m_request.id && idWritten.count(true) > 0;

    const bool calibrationChip = m_host.chip().HasOscCal;
    const std::optional<quint16> fileWord = m_file.config[kConfigWordCell];
    std::optional<quint16> chipWord;
    if (m_identity)
        chipWord = m_identity->configWord();
    m_host.pgmCfg = m_request.config && fileWord.has_value();
    if (m_host.pgmCfg && calibrationChip && !m_request.bandGap && chipWord) {
        // The chip's own band-gap calibration over the file's bits.
        const quint16 word = quint16((*fileWord & ~kBandGapBits) | (*chipWord & kBandGapBits));
        m_host.image().SetConfigCell(kConfigWordCell, Hex4(word));
    }
    if (m_host.pgmCfg || m_request.command == CliCommand::Verify)
        return;
    if (m_request.command == CliCommand::Program) {
        if (!fileWord)
            note(QStringLiteral("the file holds no configuration word: the chip's is left as it was"));
        return;
    }
    const QString why = fileWord ? QStringLiteral("--no-config: the configuration word is")
                                 : QStringLiteral("the file holds no configuration word: it is");
    // erase-program: the erase clears the word; the band-gap bits go back,
    // as after an erase.
    if (calibrationChip && chipWord) {
        m_host.image().SetConfigCell(kConfigWordCell, Hex4((*chipWord & kBandGapBits) | kErasedConfigBelowBandGap));
        m_host.pgmCfg = true;
        note(why + QStringLiteral(" left erased, the band-gap bits kept"));
    } else {
        note(why + QStringLiteral(" left erased"));
    }
}
} // namespace

QStringList PlanFileWrites(CliOperationHost& host, const CliRequest& request, const HexFileWords& file,
                           const std::optional<ChipIdentity>& identity)
{
    return FilePlan(host, request, file, identity).run();
}
