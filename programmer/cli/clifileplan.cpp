#include "programmer/cli/clifileplan.h"

#include "common/hextext.h"


#include <algorithm>

namespace {
constexpr int kConfigWordCell = 7;
constexpr int kCalibrationAddress = 0x3FF;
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

class Planner
{
public:
    Planner(const ChipType& chip, MemoryImage& image, const CliRequest& request, const HexFileWords& file,
            const std::optional<ChipIdentity>& identity)
        : m_chip(chip), m_image(image), m_request(request), m_file(file), m_identity(identity)
    {
        m_plan.request.chip = &chip;
        m_plan.request.mode = request.mode.value_or(ProgrammingMode::Pgm);
        m_plan.request.only = HeldLocations{};
    }

    FilePlan run()
    {
        flash();
        eeprom();
        configArea();
        return m_plan;
    }

private:
    void flash();
    void eeprom();
    void configArea();
    void note(const QString& line) { m_plan.notes << line; }
    HeldLocations& held() { return *m_plan.request.only; }

    const ChipType& m_chip;
    MemoryImage& m_image;
    const CliRequest& m_request;
    const HexFileWords& m_file;
    const std::optional<ChipIdentity>& m_identity;
    FilePlan m_plan;
};

// The span of the locations held, as a range; none when none is.
std::optional<AddressRange> SpanOf(const std::vector<bool>& held)
{
    std::optional<AddressRange> span;
    for (int at = 0; at < int(held.size()); ++at) {
        if (!held[std::size_t(at)])
            continue;
        if (!span)
            span = AddressRange{at, at};
        span->last = at;
    }
    return span;
}

void Planner::flash()
{
    std::vector<bool>& written = held().flash;
    written.assign(MemoryImage::kFlashWords, false);
    for (int w = 0; w < m_chip.flashWords; ++w) {
        const std::optional<quint16> word = m_file.flash[std::size_t(w)];
        if (!word)
            continue;
        m_image.SetFlashCell(w, Hex4(*word));
        written[std::size_t(w)] = !m_request.flashRange || m_request.flashRange->contains(w);
    }
    if (m_chip.hasCalibration && !m_request.calibration) {
        if (written[kCalibrationAddress]) {
            note(QStringLiteral("the file's word at 03FF is left out: the chip keeps its calibration word "
                                "(--calibration writes the file's)"));
        }
        written[kCalibrationAddress] = false;
        // The erase of erase-program takes the chip's word with it: it is
        // written back as the erase does, from the word read before.
        if (m_request.command == CliCommand::EraseProgram && m_identity && m_identity->calibrationWord) {
            const quint16 word = *m_identity->calibrationWord;
            if (!IsRetlw(word)) {
                note(QStringLiteral("the chip's calibration word reads %1, not a RETLW: %2 is written in its place")
                         .arg(Hex4(word), Hex4(kFactoryCalibrationWord)));
            }
            m_image.SetFlashCell(kCalibrationAddress, Hex4(IsRetlw(word) ? word : kFactoryCalibrationWord));
            written[kCalibrationAddress] = true;
        }
    }
    if (m_request.flash)
        m_plan.request.flash = SpanOf(written);
}

void Planner::eeprom()
{
    std::vector<bool>& written = held().eeprom;
    written.assign(MemoryImage::kEepromBytes, false);
    for (int b = 0; b < m_chip.eepromBytes; ++b) {
        const std::optional<quint8> byte = m_file.eeprom[std::size_t(b)];
        if (!byte || (m_request.eepromRange && !m_request.eepromRange->contains(b)))
            continue;
        m_image.SetEepromCell(b, ByteToHex(*byte));
        written[std::size_t(b)] = true;
    }
    if (m_request.eeprom)
        m_plan.request.eeprom = SpanOf(written);
}

void Planner::configArea()
{
    bool anyId = false;
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
        if (const std::optional<quint16> word = m_file.config[std::size_t(n)]) {
            m_image.SetConfigCell(n, Hex4(*word));
            if (n < kIdWords) {
                held().ids[std::size_t(n)] = true;
                anyId = true;
            }
        }
    }
    m_plan.request.ids = m_request.id && anyId;

    const bool calibrationChip = m_chip.hasCalibration;
    const std::optional<quint16> fileWord = m_file.config[kConfigWordCell];
    std::optional<quint16> chipWord;
    if (m_identity)
        chipWord = m_identity->configWord();
    bool& config = m_plan.request.config;
    config = m_request.config && fileWord.has_value();
    if (config && calibrationChip && !m_request.bandGap && chipWord) {
        // The chip's own band-gap calibration over the file's bits.
        const quint16 word = quint16((*fileWord & ~kBandGapBits) | (*chipWord & kBandGapBits));
        m_image.SetConfigCell(kConfigWordCell, Hex4(word));
    }
    if (config || m_request.command == CliCommand::Verify)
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
        m_image.SetConfigCell(kConfigWordCell, Hex4((*chipWord & kBandGapBits) | kErasedConfigBelowBandGap));
        config = true;
        note(why + QStringLiteral(" left erased, the band-gap bits kept"));
    } else {
        note(why + QStringLiteral(" left erased"));
    }
}
} // namespace

FilePlan PlanFileWrites(const ChipType& chip, MemoryImage& image, const CliRequest& request,
                        const HexFileWords& file, const std::optional<ChipIdentity>& identity)
{
    return Planner(chip, image, request, file, identity).run();
}
