#pragma once

// A mid-range PIC in the socket of the virtual adapter, simulated at the level
// of its programming pins: power (program mode), clock, data in and data out.
// It decodes the serial commands of its family, keeps its memories, times its
// erase and programming cycles with a steady clock (a clock edge that comes
// too early interrupts a cycle and leaves the location unchanged) and applies
// code protection, so that a wrong sequence fails here as on a real chip.
// Its cycle times are the chip type's own worst case (VirtualChipType::cycles) and
// nothing less is accepted.

#include "programmer/adapter/virtualchiptypes.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// One thing the chip decoded or did, for tests that assert a sequence.
struct ChipEvent {
    using Clock = std::chrono::steady_clock;
    enum class Kind {
        PowerUp,         // program mode entered (rising RTS)
        PowerDown,       // program mode left
        Command,         // a command of the family; value = code
        IgnoredCommand,  // a code the family does not have; value = code
        DataIn,          // a data word loaded; value = the 14-bit word
        DataOut,         // a word driven out; value = the word
        CycleCompleted,  // a timed cycle ran its time; elapsed = its time
        CycleCut,        // a timed cycle interrupted too early; elapsed = its time
    };
    Kind kind;
    quint16 value = 0;
    std::chrono::microseconds elapsed{0};
    Clock::time_point at{};  // when it happened
};

class VirtualChip
{
public:
    using Clock = std::chrono::steady_clock;

    explicit VirtualChip(const VirtualChipType& type);

    const VirtualChipType& type() const { return m_type; }

    // Pins, driven by the adapter.
    void powerUp();
    void powerDown();
    void clockRising();
    void clockFalling(bool dataBit);
    // The level the chip drives on the data line; nullopt when it does not drive.
    std::optional<bool> drivenData() const;

    // Direct access for tests and for setting a chip up. Program words are
    // taken modulo the memory size, EEPROM bytes modulo theirs.
    quint16 programWord(int address) const;
    void setProgramWord(int address, quint16 word);
    quint8 eepromByte(int address) const;
    void setEepromByte(int address, quint8 value);
    // Configuration-area word n (0..7, address 0x2000 + n) as the chip reads it.
    quint16 configAreaWord(int n) const;
    // Stores word n (ID words 0..3, reserved 4..5, configuration word 7);
    // the device ID (6) is fixed and not changed.
    void setConfigAreaWord(int n, quint16 word);
    quint16 configurationWord() const { return configAreaWord(7); }
    void restoreFactoryState();
    // The calibration a chip of the pic12f629 family left its factory with,
    // its own as each chip is trimmed apart: the word at 0x3FF (a RETLW) and
    // the band-gap bits 13..12 (0..3). Set now, and by restoreFactoryState.
    void setFactoryCalibration(quint16 word, int bandGap);

    // Fault options.
    void setEraseHasNoEffect(bool on) { m_eraseHasNoEffect = on; }
    // A location (program word address, or 0x2000..0x2007) that no cycle changes.
    void setUnprogrammableAddress(std::optional<int> address) { m_unprogrammable = address; }
    void setDeviceIdOverride(std::optional<quint16> id) { m_deviceIdOverride = id; }

    // The clock that times cycles and the trace (tests hold it still).
    void setClock(std::function<Clock::time_point()> now) { m_now = std::move(now); }

    // Trace of decoded events; off until started.
    void startTrace();
    const std::vector<ChipEvent>& trace() const { return m_trace; }
    // The trace in short words: "on", "off", a command as two hex digits
    // ("06"), an unknown one with "?" ("1F?"), "<3FFF" loaded, ">3FFF" read,
    // "ok" for a cycle that ran its time and "cut" for one interrupted.
    QString traceText() const;

private:
    enum class Phase { Command, DataIn, DataOut };
    enum class Latch { Program, Data };
    enum class CycleKind { EraseProgram, ProgramOnly, BulkEraseProgram, BulkEraseData, EraseAll };

    struct Cycle {
        CycleKind kind;
        Clock::time_point start;
        Clock::duration minimum;
        int address;   // the address counter when the cycle began
        Latch latch;
        quint16 value;
    };

    struct HeldWrite {  // a programming-only write waiting for End Programming
        int address;
        Latch latch;
        quint16 value;
    };

    bool knows(quint8 code) const;
    void decode(quint8 code);
    void loadData(quint16 word);
    void startCycle(CycleKind kind, Clock::duration minimum);
    void settleCycle();
    void applyCycle(const Cycle& cycle);
    void writeLocation(int address, Latch latch, quint16 value, bool andWithOld);
    void eraseProgramMemory(bool withConfiguration);
    void eraseDataMemory();
    void incrementAddress();
    quint16 readProgramSpace() const;
    quint16 readDataMemory() const;
    bool programProtectedAt(int wordAddress) const;
    bool dataProtected() const;
    int flashIndex(int address) const;
    int eepromIndex(int address) const;
    void record(ChipEvent::Kind kind, quint16 value = 0, std::chrono::microseconds elapsed = {});

    const VirtualChipType& m_type;
    std::vector<quint16> m_flash;
    std::vector<quint8> m_eeprom;
    std::array<quint16, 8> m_configArea{};  // 6 unused: the device ID comes from the type
    quint16 m_factoryCalibrationWord = VirtualChipTypes::kFactoryCalibrationWord;
    quint16 m_factoryBandGapBits = VirtualChipTypes::kFactoryBandGapBits;

    bool m_powered = false;
    int m_address = 0;
    Phase m_phase = Phase::Command;
    int m_bitCount = 0;
    quint32 m_shift = 0;
    quint8 m_loadCommand = 0;
    int m_outClock = 0;
    quint16 m_outWord = 0x3FFF;
    bool m_driving = false;
    bool m_drivenBit = true;
    Latch m_latch = Latch::Program;
    quint16 m_programLatch = 0x3FFF;
    quint8 m_dataLatch = 0xFF;
    quint8 m_previousCommand = 0xFF;
    bool m_setupPairArmed = false;
    std::optional<Cycle> m_cycle;
    std::optional<HeldWrite> m_heldWrite;

    bool m_eraseHasNoEffect = false;
    std::optional<int> m_unprogrammable;
    std::optional<quint16> m_deviceIdOverride;

    std::function<Clock::time_point()> m_now = [] { return Clock::now(); };
    bool m_tracing = false;
    std::vector<ChipEvent> m_trace;
};
