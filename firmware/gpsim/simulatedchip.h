#pragma once

// A chip that gpsim simulates for the tests and benchmarks, running a HEX
// file of the build's firmware folder, with its serial pins joined to a
// pseudo-terminal by the ptyuart module at the baud rate and held to the
// wall clock (GpsimProcess, the launcher the command line ships with). The
// process ends with the object.

#include "monitor/gpsim/gpsimprocess.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <chrono>
#include <cstdint>
#include <vector>

struct SimulatedChipSetup {
    const char* name;      // also the test's name suffix
    const char* processor; // gpsim's processor name
    const char* hexFile;   // in the build's firmware folder
    const char* txPin;     // the chip's transmit pin
    const char* rxPin;     // the chip's receive pin
    int frequency;         // Hz
    int baud;
    // gpsim stops at every watchdog reset; a program that the watchdog
    // resets needs the simulation started again that often.
    int runs = 1;
    // Stop after this many instruction cycles and dump the RAM into the
    // log (0: run on).
    long long stopAfterCycles = 0;
};

class SimulatedChip {
public:
    explicit SimulatedChip(const SimulatedChipSetup& chipSetup);
    ~SimulatedChip();
    SimulatedChip(const SimulatedChip&) = delete;
    SimulatedChip& operator=(const SimulatedChip&) = delete;

    // Waits until the pseudo-terminal is there; false with the reason in
    // error() when gpsim did not get that far.
    bool WaitReady();
    // The device to open: a symlink to the pseudo-terminal.
    QString Device() const { return m_gpsim.Device(); }
    QString error() const { return m_error; }
    // Sends the bytes to the chip at half the baud rate, so that it sees
    // each with a framing error, as noise or a wrong rate would give.
    bool SendNoise(const QByteArray& bytes);
    // Sends a request to the chip as a host that slow would, timed on the
    // chip's simulated clock (so a busy machine changes nothing): the first
    // byte `after` into a quiet that follows the chip's last byte (a
    // listening gap), each further one `after` the chip's answer to the
    // byte before (or after the byte before, when no answer came).
    struct TimedByte {
        std::chrono::microseconds after;
        std::uint8_t byte;
    };
    bool SendTimed(const std::vector<TimedByte>& bytes);
    // Waits for gpsim to end by itself; its output.
    QString WaitForEnd(int ms);
    // Every byte the chip has sent so far, in order, as the line carried
    // it: what the chip did, whatever the host made of it.
    QByteArray BytesSent();
    // The last lines of the line's record ("simulated s, wall-clock s,
    // chip|host|noise, byte"), to say what happened when a test fails.
    QString LineTail(int lines) const;

private:
    GpsimProcess m_gpsim;
    QString m_error;
    QFile m_lineLog;
    QByteArray m_logTail;
    QByteArray m_sent;
};
