#include "programmer/chipops/operationsteps.h"

#include "common/hextext.h"
#include "programmer/adapter/progcmd.h"

#include <algorithm>

using namespace ProgCmd;

namespace {
constexpr quint16 kBlankWord = 0x3FFF;
constexpr int kAddressDisplayStep = 16;

const QString kWriteEeprom = QString::fromUtf8("Запись EEprom");
const QString kReadEeprom = QString::fromUtf8("Чтение EEprom");
using Stage = ChipOutcome::Stage;
using Location = ChipOutcome::Location;
} // namespace

ChipOutcome FailedOpenOutcome(ChipOperation operation, const ProgrammingLink& link, const QString& portName)
{
    if (link.Failure() == LinkFailure::Abandoned)
        return ChipOutcome::Of(operation, ChipOutcome::Kind::Abandoned);
    if (link.Failure() != LinkFailure::PortNotOpened)
        return ChipOutcome::Of(operation, ChipOutcome::Kind::NoLink);
    ChipOutcome outcome = ChipOutcome::Of(operation, ChipOutcome::Kind::PortNotOpened);
    outcome.portName = portName;
    outcome.port = link.PortFailure();
    return outcome;
}

ChipOutcome OperationSteps::withChipState(ChipOutcome outcome) const
{
    if (m_changed) {
        outcome.change = outcome.completed() ? ChipChange::Complete : ChipChange::Incomplete;
        outcome.stoppedAt = m_position;
    }
    outcome.calibration = m_kept;
    return outcome;
}

OperationSteps::Outcome OperationSteps::stop(const ChipOutcome& outcome)
{
    m_stoppedWith = withChipState(outcome);
    m_host.showOutcome(m_stoppedWith);
    return Outcome::Stopped;
}

OperationSteps::Outcome OperationSteps::stopForLostConnection()
{
    return stop(m_link.Failure() == LinkFailure::Abandoned ? ChipOutcome::Kind::Abandoned
                                                            : ChipOutcome::Kind::NoLink);
}

ChipOutcome OperationSteps::completedOutcome() const
{
    return withChipState(ChipOutcome::Of(m_operation, ChipOutcome::Kind::Completed));
}

ChipOutcome OperationSteps::complete()
{
    const ChipOutcome outcome = completedOutcome();
    m_host.showOutcome(outcome);
    return outcome;
}

OperationSteps::Outcome OperationSteps::checkBeforeChange()
{
    if (m_host.stopBeforeChange())
        return stopInterrupted(Stage::BeforeChange);
    return Outcome::Completed;
}

std::optional<AddressRange> RangeInside(const std::optional<AddressRange>& range, int cells)
{
    if (!range || range->first < 0 || range->first > range->last || range->first >= cells)
        return std::nullopt;
    return AddressRange{range->first, std::min(range->last, cells - 1)};
}

bool ConfigWordMatches(const ChipType& chip, quint16 written, quint16 readBack)
{
    return (written & chip.configBits) == (readBack & chip.configBits);
}

int ProgressPercent(int i, int n)
{
    return n == 0 ? 100 : i * 100 / n;
}

void OperationSteps::showProgressDisplays()
{
    m_host.setProgress(0);
    m_host.setProgressVisible(true);
    m_host.setAddressVisible(true);
}

void OperationSteps::hideProgressDisplays()
{
    m_host.setProgressVisible(false);
    m_host.setAddressVisible(false);
}

void OperationSteps::showUnit(int i, int n)
{
    m_host.setProgress(ProgressPercent(i, n));
    if (i % kAddressDisplayStep == 0)
        m_host.setAddressText(WordToHex(std::uint32_t(i), 4));
}

OperationSteps::Outcome OperationSteps::walk(int count, int divisor, ChipOutcome::Stage abortStage)
{
    for (int j = 0; j < count; ++j) {
        increment();
        if (connectionLost())
            return stopForLostConnection();
        showUnit(j, divisor);
        m_host.ProcessMessages();
        if (m_host.abortRequested())
            return stopInterrupted(abortStage);
    }
    return Outcome::Completed;
}

OperationSteps::Outcome OperationSteps::programFlash(const ProgramRequest& request)
{
    const std::optional<AddressRange> range =
        RangeInside(request.flash, std::min(chip().flashWords, MemoryImage::kFlashWords));
    m_host.clearAbortRequested();
    if (!range)
        return Outcome::Completed;
    const Stage stage = comparing() ? Stage::ReadingFlash : Stage::WritingFlash;
    if (walk(range->first, range->last, stage) == Outcome::Stopped)
        return Outcome::Stopped;
    for (int j = range->first; j <= range->last; ++j) {
        workingOn(ChipPart::Flash, j);
        const auto w = static_cast<quint16>(HexToWord(m_host.image().FlashCell(j)));
        // A location left alone is neither read nor written.
        const std::optional<quint16> r = request.writesFlashWord(j) ? readProgramWord() : w;
        if (!r)
            return stopForLostConnection();
        if (*r != w && comparing()) {
            *m_differences << ChipDifference{Location::FlashWord, j, w, *r, {}};
        } else if (*r != w) {
            loadProgramWord(w);
            runProgrammingCycle(request.mode);
            const std::optional<quint16> v = readProgramWord();
            if (!v)
                return stopForLostConnection();
            if (*v != w)
                return stopVerifyFailed({Location::FlashWord, j, w, *v, {}});
        }
        increment();
        if (connectionLost())
            return stopForLostConnection();
        showUnit(j, range->last);
        m_host.ProcessMessages();
        if (m_host.abortRequested())
            return stopInterrupted(stage);
    }
    return Outcome::Completed;
}

OperationSteps::Outcome OperationSteps::programEeprom(const ProgramRequest& request)
{
    const std::optional<AddressRange> range =
        RangeInside(request.eeprom, std::min(chip().eepromBytes, MemoryImage::kEepromBytes));
    if (!range)
        return Outcome::Completed;
    m_link.RestartProgramMode(ClearOrder::DtrFirst);
    if (connectionLost())
        return stopForLostConnection();
    m_host.setStatus(comparing() ? kReadEeprom : kWriteEeprom);
    m_host.setProgress(0);
    const Stage stage = comparing() ? Stage::ReadingEeprom : Stage::WritingEeprom;
    if (walk(range->first, range->last, stage) == Outcome::Stopped)
        return Outcome::Stopped;
    for (int j = range->first; j <= range->last; ++j) {
        workingOn(ChipPart::Eeprom, j);
        const quint8 b = HexToByte(m_host.image().EepromCell(j));
        const std::optional<quint8> r = request.writesEepromByte(j) ? readDataByte() : b;
        if (!r)
            return stopForLostConnection();
        if (*r != b && comparing()) {
            *m_differences << ChipDifference{Location::EepromByte, j, b, *r, {}};
        } else if (*r != b) {
            m_link.SendCommand(LoadDataDataMemory);
            m_link.SendWord(b);
            runProgrammingCycle(request.mode);
            const std::optional<quint8> v = readDataByte();
            if (!v)
                return stopForLostConnection();
            if (*v != b)
                return stopVerifyFailed({Location::EepromByte, j, b, *v, {}});
        }
        increment();
        if (connectionLost())
            return stopForLostConnection();
        showUnit(j, range->last);
        m_host.ProcessMessages();
        if (m_host.abortRequested())
            return stopInterrupted(stage);
    }
    return Outcome::Completed;
}

// ID words and the configuration word. Esc is not polled here.
OperationSteps::Outcome OperationSteps::programConfigArea(const ProgramRequest& request)
{
    loadConfiguration();
    for (int n = 0; n < kIdWords; ++n) {
        if (request.ids && request.writesIdWord(n)) {
            workingOn(ChipPart::IdWords, MemoryImage::kConfigAreaAddress + n);
            const auto w = static_cast<quint16>(HexToWord(m_host.image().ConfigCell(n)));
            if (!comparing()) {
                loadProgramWord(w);
                runProgrammingCycle(request.mode);
            }
            const std::optional<quint16> r = readProgramWord();
            if (!r)
                return stopForLostConnection();
            if (*r != w && comparing())
                *m_differences << ChipDifference{Location::IdWord, MemoryImage::kConfigAreaAddress + n, w, *r, {}};
            else if (*r != w)
                return stopVerifyFailed({Location::IdWord, MemoryImage::kConfigAreaAddress + n, w, *r, {}});
        }
        increment();
    }
    if (request.config) {
        increment();  // 0x2007
        workingOn(ChipPart::ConfigWord, MemoryImage::kConfigWordAddress);
        const QString cell = m_host.image().ConfigCell(MemoryImage::kConfigWordCell);
        auto w = static_cast<quint16>(HexToWord(cell));
        if (request.keepsBandGap()) {
            // The chip's own band-gap bits: as the erase kept them, or as the chip holds them now.
            const std::optional<int> bandGap = chipsBandGap();
            if (!bandGap)
                return stopForLostConnection();
            w = static_cast<quint16>((w & ~kBandGapBits) | (*bandGap << kBandGapShift));
        }
        if (!comparing()) {
            loadProgramWord(w);
            eraseProgramCycle();  // whatever the chip and mode
        }
        const std::optional<quint16> r = readProgramWord();
        if (!r)
            return stopForLostConnection();
        if (!ConfigWordMatches(chip(), w, *r)) {
            // The cell's own text, unless the chip's band-gap bits went into the word.
            const ChipDifference mismatch{Location::ConfigWord, MemoryImage::kConfigWordAddress, w, *r,
                                          request.keepsBandGap() ? WordToHex(w, 4) : cell};
            if (!comparing())
                return stopVerifyFailed(mismatch);
            *m_differences << mismatch;
        }
    }
    if (connectionLost())
        return stopForLostConnection();
    return Outcome::Completed;
}

std::optional<int> OperationSteps::chipsBandGap()
{
    if (m_kept)
        return m_kept->bandGap;
    const std::optional<quint16> word = readProgramWord();
    if (!word)
        return std::nullopt;
    return (*word & kBandGapBits) >> kBandGapShift;
}

// The cycle the chip offers for the mode asked for, with its wait.
void OperationSteps::runProgrammingCycle(ProgrammingMode mode)
{
    const ChipType& chip = this->chip();
    markChanged();
    switch (CycleFor(chip, ModeFor(chip, mode))) {
    case ProgrammingCycle::EraseProgram:
        eraseProgramCycle();
        break;
    case ProgrammingCycle::ProgramOnly:
        m_link.SendCommand(BeginProgrammingOnlyCycle);
        m_link.WaitMs(chip.waits.programOnlyMs);
        break;
    case ProgrammingCycle::ProgramOnlyThenEnd:
        m_link.SendCommand(BeginProgrammingOnlyCycle);
        m_link.WaitMs(chip.waits.programOnlyMs);
        m_link.SendCommand(EndProgramming);
        break;
    }
}

void OperationSteps::eraseSequence()
{
    markChanged();
    workingOn(ChipPart::Erase, 0);
    const int eraseMs = chip().waits.eraseMs;
    switch (chip().erase) {
    case EraseMethod::SetupPair:
        increment(7);  // 0x2007
        m_link.SendCommand(BulkEraseSetup1);
        m_link.SendCommand(BulkEraseSetup2);
        m_link.SendCommand(BeginEraseProgrammingCycle);
        m_link.WaitMs(eraseMs);
        m_link.SendCommand(BulkEraseSetup1);
        m_link.SendCommand(BulkEraseSetup2);
        m_link.WaitMs(eraseMs);
        break;
    case EraseMethod::BulkErase:
        m_link.SendCommand(BulkEraseProgramMemory);
        m_link.WaitMs(eraseMs);
        m_link.SendCommand(BulkEraseDataMemory);
        m_link.WaitMs(eraseMs);
        break;
    case EraseMethod::ChipErase:
        // Chip Erase is timed inside the chip from the command on: no
        // command may follow it before the erase time has passed.
        m_link.SendCommand(ChipErase);
        m_link.WaitMs(eraseMs);
        m_link.SendCommand(BeginEraseProgrammingCycle);
        m_link.WaitMs(eraseMs);
        m_link.SendCommand(EndProgramming);
        break;
    }
}

std::optional<quint16> OperationSteps::wordZeroAfterRestart()
{
    m_link.RestartProgramMode(ClearOrder::DtrFirst);
    return readProgramWord();
}

OperationSteps::Outcome OperationSteps::checkWordZeroBlank()
{
    const std::optional<quint16> word0 = wordZeroAfterRestart();
    if (!word0)
        return stopForLostConnection();
    if (*word0 != kBlankWord)
        return stop(ChipOutcome::Kind::NotBlank);
    return Outcome::Completed;
}

void OperationSteps::loadConfiguration()
{
    m_link.SendCommand(LoadConfiguration);
    m_link.SendWord(kBlankWord);
}

void OperationSteps::increment(int times)
{
    for (int i = 0; i < times; ++i)
        m_link.SendCommand(IncrementAddress);
}

std::optional<quint16> OperationSteps::readProgramWord()
{
    m_link.SendCommand(ReadDataProgramMemory);
    const quint16 word = m_link.ReadWord();
    if (connectionLost())
        return std::nullopt;
    return word;
}

std::optional<quint8> OperationSteps::readDataByte()
{
    m_link.SendCommand(ReadDataDataMemory);
    const quint16 word = m_link.ReadWord();
    if (connectionLost())
        return std::nullopt;
    return static_cast<quint8>(word & 0xFF);
}

void OperationSteps::loadProgramWord(quint16 word)
{
    m_link.SendCommand(LoadDataProgramMemory);
    m_link.SendWord(word);
}

void OperationSteps::eraseProgramCycle()
{
    markChanged();
    m_link.SendCommand(BeginEraseProgrammingCycle);
    m_link.WaitMs(chip().waits.eraseProgramMs);
}
