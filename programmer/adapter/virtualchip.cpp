#include "programmer/adapter/virtualchip.h"

#include "common/hextext.h"

#include <QStringList>

#include <algorithm>

#include <utility>

namespace {
constexpr int kConfigSpace = 0x2000;
constexpr int kConfigurationWordAddress = 0x2007;
constexpr int kLastIdWordAddress = 0x2003;
constexpr quint16 kBlankWord = 0x3FFF;
constexpr quint8 kBlankByte = 0xFF;
constexpr quint16 kDataReadHighBits = 0x3F00;  // bits 8..13 of a data-memory read
} // namespace

VirtualChip::VirtualChip(const VirtualChipType& type)
    : m_type(type),
      m_flash(static_cast<std::size_t>(m_type.flashWords)),
      m_eeprom(static_cast<std::size_t>(m_type.eepromBytes))
{
    restoreFactoryState();
}

void VirtualChip::restoreFactoryState()
{
    std::fill(m_flash.begin(), m_flash.end(), kBlankWord);
    std::fill(m_eeprom.begin(), m_eeprom.end(), kBlankByte);
    m_configArea.fill(kBlankWord);
    if (m_type.hasCalibrationWord) {
        m_flash[VirtualChipTypes::kCalibrationWordAddress] = m_factoryCalibrationWord;
        m_configArea[7] = (kBlankWord & ~VirtualChipTypes::kBandGapBits) | m_factoryBandGapBits;
    }
}

void VirtualChip::setFactoryCalibration(quint16 word, int bandGap)
{
    if (!m_type.hasCalibrationWord)
        return;
    m_factoryCalibrationWord = word & 0x3FFF;
    m_factoryBandGapBits = quint16((bandGap & 3) << 12);
    m_flash[VirtualChipTypes::kCalibrationWordAddress] = m_factoryCalibrationWord;
    m_configArea[7] = (m_configArea[7] & ~VirtualChipTypes::kBandGapBits) | m_factoryBandGapBits;
}

// --- pins -------------------------------------------------------------------

void VirtualChip::powerUp()
{
    m_powered = true;
    m_address = 0;
    m_phase = Phase::Command;
    m_bitCount = 0;
    m_shift = 0;
    m_outClock = 0;
    m_driving = false;
    m_latch = Latch::Program;
    m_programLatch = kBlankWord;
    m_dataLatch = kBlankByte;
    m_previousCommand = 0xFF;
    m_setupPairArmed = false;
    m_heldWrite.reset();
    record(ChipEvent::Kind::PowerUp);
}

void VirtualChip::powerDown()
{
    if (!m_powered)
        return;
    settleCycle();  // a cycle still running when the power goes is judged by its time so far
    m_heldWrite.reset();
    m_powered = false;
    m_driving = false;
    record(ChipEvent::Kind::PowerDown);
}

void VirtualChip::clockRising()
{
    if (!m_powered)
        return;
    settleCycle();
    if (m_phase != Phase::DataOut)
        return;
    // Bit k of the word goes out from the rising edge of clock k + 2; the
    // first clock carries the start bit, the line is released at clock 16.
    ++m_outClock;
    if (m_outClock >= 2 && m_outClock <= 15) {
        m_driving = true;
        m_drivenBit = ((m_outWord >> (m_outClock - 2)) & 1) != 0;
    } else {
        m_driving = false;
    }
}

void VirtualChip::clockFalling(bool dataBit)
{
    if (!m_powered)
        return;
    switch (m_phase) {
    case Phase::Command:
        m_shift |= quint32{dataBit} << m_bitCount;
        if (++m_bitCount == 6) {
            const auto code = static_cast<quint8>(m_shift & 0x3F);
            m_bitCount = 0;
            m_shift = 0;
            decode(code);
        }
        break;
    case Phase::DataIn:
        m_shift |= quint32{dataBit} << m_bitCount;
        if (++m_bitCount == 16) {
            // Start bit, 14 data bits least significant first, stop bit.
            const auto word = static_cast<quint16>((m_shift >> 1) & 0x3FFF);
            m_bitCount = 0;
            m_shift = 0;
            m_phase = Phase::Command;
            loadData(word);
        }
        break;
    case Phase::DataOut:
        if (m_outClock >= 16) {
            m_outClock = 0;
            m_driving = false;
            m_phase = Phase::Command;
        }
        break;
    }
}

std::optional<bool> VirtualChip::drivenData() const
{
    if (m_powered && m_driving)
        return m_drivenBit;
    return std::nullopt;
}

// --- commands ---------------------------------------------------------------

bool VirtualChip::knows(quint8 code) const
{
    return ((m_type.commands >> code) & 1) != 0;
}

void VirtualChip::decode(quint8 code)
{
    using namespace ProgCmd;
    if (!knows(code)) {
        record(ChipEvent::Kind::IgnoredCommand, code);
        return;
    }
    record(ChipEvent::Kind::Command, code);

    const bool setupPairArmed = m_setupPairArmed;
    m_setupPairArmed = code == BulkEraseSetup2 && m_previousCommand == BulkEraseSetup1;
    m_previousCommand = code;
    const std::optional<HeldWrite> held = std::exchange(m_heldWrite, std::nullopt);

    switch (code) {
    case LoadConfiguration:
        m_address = kConfigSpace;
        [[fallthrough]];
    case LoadDataProgramMemory:
    case LoadDataDataMemory:
        m_loadCommand = code;
        m_phase = Phase::DataIn;
        break;
    case ReadDataProgramMemory:
    case ReadDataDataMemory:
        m_outWord = code == ReadDataProgramMemory ? readProgramSpace() : readDataMemory();
        m_outClock = 0;
        m_phase = Phase::DataOut;
        record(ChipEvent::Kind::DataOut, m_outWord);
        break;
    case IncrementAddress:
        incrementAddress();
        break;
    case BeginEraseProgrammingCycle:
        if (setupPairArmed && m_address == kConfigurationWordAddress)
            startCycle(CycleKind::EraseAll, m_type.cycles.erase);
        else
            startCycle(CycleKind::EraseProgram, m_type.cycles.eraseProgram);
        break;
    case BeginProgrammingOnlyCycle:
        startCycle(CycleKind::ProgramOnly, m_type.cycles.programOnly);
        break;
    case BulkEraseProgramMemory:
        startCycle(CycleKind::BulkEraseProgram, m_type.cycles.erase);
        break;
    case BulkEraseDataMemory:
        startCycle(CycleKind::BulkEraseData, m_type.cycles.erase);
        break;
    case ChipErase:
        // Internally timed from the command on: the next clock edge must wait for it.
        startCycle(CycleKind::EraseAll, m_type.cycles.erase);
        break;
    case EndProgramming:
        if (held)
            writeLocation(held->address, held->latch, held->value, true);
        break;
    default:  // the setup commands only arm the next cycle
        break;
    }
}

void VirtualChip::loadData(quint16 word)
{
    record(ChipEvent::Kind::DataIn, word);
    if (m_loadCommand == ProgCmd::LoadDataDataMemory) {
        m_dataLatch = static_cast<quint8>(word & 0xFF);
        m_latch = Latch::Data;
    } else {
        m_programLatch = word;
        m_latch = Latch::Program;
    }
}

void VirtualChip::incrementAddress()
{
    // The counter wraps inside program space and inside configuration space.
    if (m_address == kConfigSpace - 1)
        m_address = 0;
    else if (m_address == 0x3FFF)
        m_address = kConfigSpace;
    else
        ++m_address;
}

// --- cycles -----------------------------------------------------------------

void VirtualChip::startCycle(CycleKind kind, Clock::duration minimum)
{
    const quint16 value = m_latch == Latch::Data ? m_dataLatch : m_programLatch;
    m_cycle = Cycle{kind, m_now(), minimum, m_address, m_latch, value};
}

void VirtualChip::settleCycle()
{
    if (!m_cycle)
        return;
    const Cycle cycle = *m_cycle;
    m_cycle.reset();
    const Clock::duration elapsed = m_now() - cycle.start;
    const auto elapsedUs = std::chrono::duration_cast<std::chrono::microseconds>(elapsed);
    if (elapsed < cycle.minimum) {
        record(ChipEvent::Kind::CycleCut, 0, elapsedUs);
        return;
    }
    record(ChipEvent::Kind::CycleCompleted, 0, elapsedUs);
    if (cycle.kind == CycleKind::ProgramOnly && m_type.programOnlyWaitsForEnd)
        m_heldWrite = HeldWrite{cycle.address, cycle.latch, cycle.value};
    else
        applyCycle(cycle);
}

void VirtualChip::applyCycle(const Cycle& cycle)
{
    switch (cycle.kind) {
    case CycleKind::EraseProgram:
        writeLocation(cycle.address, cycle.latch, cycle.value, false);
        break;
    case CycleKind::ProgramOnly:
        writeLocation(cycle.address, cycle.latch, cycle.value, true);
        break;
    case CycleKind::BulkEraseProgram:
        eraseProgramMemory(cycle.address >= kConfigSpace);
        break;
    case CycleKind::BulkEraseData:
        eraseDataMemory();
        break;
    case CycleKind::EraseAll:
        eraseProgramMemory(true);
        eraseDataMemory();
        break;
    }
}

void VirtualChip::writeLocation(int address, Latch latch, quint16 value, bool andWithOld)
{
    if (latch == Latch::Data) {
        quint8& cell = m_eeprom[static_cast<std::size_t>(eepromIndex(address))];
        const auto byte = static_cast<quint8>(value & 0xFF);
        cell = andWithOld ? static_cast<quint8>(cell & byte) : byte;
        return;
    }
    const quint16 word = value & 0x3FFF;
    quint16* cell = nullptr;
    int location = address;
    if (address < kConfigSpace) {
        location = flashIndex(address);
        cell = &m_flash[static_cast<std::size_t>(location)];
    } else if (address <= kLastIdWordAddress || address == kConfigurationWordAddress) {
        cell = &m_configArea[static_cast<std::size_t>(address - kConfigSpace)];
    }
    if (cell == nullptr || m_unprogrammable == location)
        return;  // reserved words and the device ID are read-only
    *cell = andWithOld ? static_cast<quint16>(*cell & word) : word;
}

void VirtualChip::eraseProgramMemory(bool withConfiguration)
{
    if (m_eraseHasNoEffect)
        return;
    std::fill(m_flash.begin(), m_flash.end(), kBlankWord);
    if (withConfiguration) {
        for (int n = 0; n <= kLastIdWordAddress - kConfigSpace; ++n)
            m_configArea[static_cast<std::size_t>(n)] = kBlankWord;
        m_configArea[7] = kBlankWord;  // also clears code protection
    }
}

void VirtualChip::eraseDataMemory()
{
    if (m_eraseHasNoEffect)
        return;
    std::fill(m_eeprom.begin(), m_eeprom.end(), kBlankByte);
}

// --- reads --------------------------------------------------------------------

quint16 VirtualChip::readProgramSpace() const
{
    if (m_address < kConfigSpace) {
        const int index = flashIndex(m_address);
        return programProtectedAt(index) ? 0x0000 : m_flash[static_cast<std::size_t>(index)];
    }
    if (m_address <= kConfigurationWordAddress)
        return configAreaWord(m_address - kConfigSpace);
    return kBlankWord;
}

quint16 VirtualChip::readDataMemory() const
{
    const quint8 byte = dataProtected() ? 0x00 : m_eeprom[static_cast<std::size_t>(eepromIndex(m_address))];
    return kDataReadHighBits | byte;
}

bool VirtualChip::programProtectedAt(int wordAddress) const
{
    const quint16 mask = m_type.programProtectionMask;
    const quint16 bits = configurationWord() & mask;
    if (bits == mask)
        return false;
    for (const ProtectionLevel& level : m_type.programProtectionLevels) {
        if (level.pattern == bits)
            return wordAddress >= level.firstProtectedWord;
    }
    return true;
}

bool VirtualChip::dataProtected() const
{
    const quint16 mask = m_type.dataProtectionMask;
    return (configurationWord() & mask) != mask;
}

int VirtualChip::flashIndex(int address) const
{
    return ((address % m_type.flashWords) + m_type.flashWords) % m_type.flashWords;
}

int VirtualChip::eepromIndex(int address) const
{
    return ((address % m_type.eepromBytes) + m_type.eepromBytes) % m_type.eepromBytes;
}

// --- direct access -------------------------------------------------------------

quint16 VirtualChip::programWord(int address) const
{
    return m_flash[static_cast<std::size_t>(flashIndex(address))];
}

void VirtualChip::setProgramWord(int address, quint16 word)
{
    m_flash[static_cast<std::size_t>(flashIndex(address))] = word & 0x3FFF;
}

quint8 VirtualChip::eepromByte(int address) const
{
    return m_eeprom[static_cast<std::size_t>(eepromIndex(address))];
}

void VirtualChip::setEepromByte(int address, quint8 value)
{
    m_eeprom[static_cast<std::size_t>(eepromIndex(address))] = value;
}

quint16 VirtualChip::configAreaWord(int n) const
{
    Q_ASSERT(n >= 0 && n < 8);
    if (n == 6)
        return m_deviceIdOverride.value_or(m_type.deviceId);
    const quint16 stored = m_configArea[static_cast<std::size_t>(n & 7)];
    if (n == 7)
        return (stored & m_type.implementedConfigBits) | m_type.fixedConfigOnes;
    return stored;
}

void VirtualChip::setConfigAreaWord(int n, quint16 word)
{
    Q_ASSERT(n >= 0 && n < 8);
    if (n != 6)
        m_configArea[static_cast<std::size_t>(n & 7)] = word & 0x3FFF;
}

// --- trace --------------------------------------------------------------------------

void VirtualChip::startTrace()
{
    m_trace.clear();
    m_tracing = true;
}

void VirtualChip::record(ChipEvent::Kind kind, quint16 value, std::chrono::microseconds elapsed)
{
    if (m_tracing)
        m_trace.push_back(ChipEvent{kind, value, elapsed, m_now()});
}

QString VirtualChip::traceText() const
{
    QStringList words;
    for (const ChipEvent& event : m_trace) {
        switch (event.kind) {
        case ChipEvent::Kind::PowerUp: words << QStringLiteral("on"); break;
        case ChipEvent::Kind::PowerDown: words << QStringLiteral("off"); break;
        case ChipEvent::Kind::Command: words << WordToHex(event.value, 2); break;
        case ChipEvent::Kind::IgnoredCommand: words << WordToHex(event.value, 2) + u'?'; break;
        case ChipEvent::Kind::DataIn: words << u'<' + WordToHex(event.value, 4); break;
        case ChipEvent::Kind::DataOut: words << u'>' + WordToHex(event.value, 4); break;
        case ChipEvent::Kind::CycleCompleted: words << QStringLiteral("ok"); break;
        case ChipEvent::Kind::CycleCut: words << QStringLiteral("cut"); break;
        }
    }
    return words.join(u' ');
}
