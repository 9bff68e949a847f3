#pragma once

// A chip that gpsim simulates, running a HEX file, with its serial pins
// joined to a pseudo-terminal by the ptyuart module at the baud rate and
// held to the wall clock. The process ends with the object.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

struct SimulatedChipSpec {
    const char* name;      // also the test's name suffix
    const char* processor; // gpsim's processor name
    const char* hexFile;   // in the build's firmware folder
    const char* txPin;     // the chip's transmit pin
    const char* rxPin;     // the chip's receive pin
    int frequency;         // Hz
    int baud;
};

class SimulatedChip {
public:
    explicit SimulatedChip(const SimulatedChipSpec& chipSetup);
    ~SimulatedChip();
    SimulatedChip(const SimulatedChip&) = delete;
    SimulatedChip& operator=(const SimulatedChip&) = delete;

    // Waits until the pseudo-terminal is there; false with the reason in
    // error() when gpsim did not get that far.
    bool WaitReady();
    // The device to open: a symlink to the pseudo-terminal.
    QString Device() const { return m_dir.filePath("target"); }
    QString error() const { return m_error; }

private:
    QTemporaryDir m_dir;
    QProcess m_gpsim;
    QString m_error;
};
