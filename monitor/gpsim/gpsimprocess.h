#pragma once

// A chip that gpsim simulates, running a HEX file, with its serial pins
// joined to a pseudo-terminal at the baud rate by our gpsim module
// (ptyuart), and the simulation held to the wall clock. gpsim runs as a
// child process that ends with the object, and on Linux with this process
// however that ends (even killed), so no simulation is left behind.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <functional>

struct GpsimLaunch {
    QString gpsim;     // the gpsim executable
    QString module;    // the ptyuart module, libtulvar_ptyuart.so
    QString processor; // gpsim's name of the chip: "p16f628a"
    QString hexFile;
    qint64 clockHz = 4000000;
    QString txPin;     // the chip's transmit pin: "portb2"
    QString rxPin;     // the chip's receive pin
    int baud = 9600;
    // The simulation stops by itself after this many of its seconds (0:
    // it runs until stopped).
    int longestRunSeconds = 0;
    // gpsim stops at every watchdog reset; a program that the watchdog
    // resets needs the simulation started again that often.
    int runs = 1;
    // Stop after this many instruction cycles and dump the RAM into the
    // log (0: run on).
    long long stopAfterCycles = 0;
    // Record every byte on the line in LineLogFile() (for tests: the record
    // grows with every byte).
    bool recordLine = false;
};

class GpsimProcess {
public:
    explicit GpsimProcess(const GpsimLaunch& launch);
    ~GpsimProcess();
    GpsimProcess(const GpsimProcess&) = delete;
    GpsimProcess& operator=(const GpsimProcess&) = delete;

    // Waits until the module has made the pseudo-terminal (the simulation
    // runs); false with the reason in Error() when gpsim did not get that
    // far within `limit`, or as soon as `stop` says so.
    bool WaitReady(std::chrono::milliseconds limit, const std::function<bool()>& stop = {});
    // The device to open: a symlink to the pseudo-terminal.
    QString Device() const { return m_dir.filePath(QStringLiteral("target")); }
    QString Error() const { return m_error; }
    // Bytes written whole to this file go to the chip at half the baud rate,
    // so that it sees each with a framing error (noise, a wrong rate).
    QString NoiseFile() const { return m_dir.filePath(QStringLiteral("noise")); }
    // The bytes of a request written whole to this file go to the chip as a
    // slow host would send them (see the module).
    QString TimedFile() const { return m_dir.filePath(QStringLiteral("timed")); }
    // Every byte on the line, when the launch asked for the record.
    QString LineLogFile() const { return m_dir.filePath(QStringLiteral("line.log")); }
    // What gpsim has said so far.
    QString Log() const;
    // Waits for gpsim to end by itself; what it said.
    QString WaitForEnd(int ms);
    // Ends the simulation at once.
    void Stop();

private:
    QTemporaryDir m_dir;
    QProcess m_gpsim;
    QString m_error;
};
