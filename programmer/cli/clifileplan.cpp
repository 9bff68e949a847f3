#include "programmer/cli/clifileplan.h"

#include "common/hextext.h"

namespace {
class Planner
{
public:
    Planner(const ChipType& chip, MemoryImage& image, const CliRequest& request, const HexFileWords& file)
        : m_chip(chip), m_image(image), m_request(request), m_file(file)
    {
        ProgramRequest& program = m_plan.request;
        program.chip = &chip;
        program.mode = request.mode.value_or(ProgrammingMode::Pgm);
        program.only = HeldLocations{};
        // The chip's own calibration survives unless the file's is asked for.
        program.calibration = request.calibration ? CalibrationPolicy::FromImage : CalibrationPolicy::KeepChips;
        program.bandGap = request.bandGap ? BandGapPolicy::FromImage : BandGapPolicy::KeepChips;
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
    FilePlan m_plan;
};

void Planner::flash()
{
    std::vector<bool>& written = held().flash;
    written.assign(MemoryImage::kFlashWords, false);
    for (int w = 0; w < m_chip.flashWords; ++w) {
        const std::optional<quint16> word = m_file.flash[std::size_t(w)];
        if (!word)
            continue;
        m_image.SetFlashCell(w, WordToHex(*word));
        written[std::size_t(w)] = !m_request.flashRange || m_request.flashRange->contains(w);
    }
    if (m_plan.request.keepsCalibrationWord() && written[kCalibrationWordAddress]) {
        note(QStringLiteral("the file's word at 03FF is left out: the chip keeps its calibration word "
                            "(--calibration writes the file's)"));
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
            m_image.SetConfigCell(n, WordToHex(*word));
            if (n < kIdWords) {
                held().ids[std::size_t(n)] = true;
                anyId = true;
            }
        }
    }
    m_plan.request.ids = m_request.id && anyId;

    const bool fileWord = m_file.config[MemoryImage::kConfigWordCell].has_value();
    m_plan.request.config = m_request.config && fileWord;
    if (m_plan.request.config || m_request.command == CliCommand::Verify)
        return;
    if (m_request.command == CliCommand::Program) {
        if (!fileWord)
            note(QStringLiteral("the file holds no configuration word: the chip's is left as it was"));
        return;
    }
    const QString why = fileWord ? QStringLiteral("--no-config: the configuration word is")
                                 : QStringLiteral("the file holds no configuration word: it is");
    // erase-program: the erase clears the word and writes the band-gap bits back.
    note(why + (m_chip.hasCalibration ? QStringLiteral(" left erased, the band-gap bits kept")
                                      : QStringLiteral(" left erased")));
}
} // namespace

FilePlan PlanFileWrites(const ChipType& chip, MemoryImage& image, const CliRequest& request,
                        const HexFileWords& file)
{
    return Planner(chip, image, request, file).run();
}
