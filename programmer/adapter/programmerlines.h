#pragma once

// The programming adapter as the driver sees it: four modem-control lines of
// one serial port. RTS powers the target into program mode, the break state
// of the transmit line is the clock, DTR carries data to the chip and DSR
// brings the data line back. No byte ever passes through the port.

#include <QString>

#include <optional>

// Why a port could not be opened.
enum class PortFault {
    Busy,              // held by another program (or refused for no reason the system gives)
    PermissionDenied,  // the user may not open the device
    NoSuchDevice,      // nothing at that name, or the device has gone
    NotSerialPort,     // the device is no serial port (no terminal, no modem lines)
};

struct PortOpenFailure {
    PortFault fault = PortFault::Busy;
    QString device;  // the device the name stands for, as opened
    QString reason;  // the system's words, when it gave any
};

class ProgrammerLines
{
public:
    virtual ~ProgrammerLines() = default;

    // Opens the device a port name stands for; false when it cannot be had
    // (absent, not a serial device, held by another program).
    virtual bool open(const QString& portName) = 0;
    // Why the last open failed.
    virtual PortOpenFailure openFailure() const { return {}; }
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Each returns false when the line call failed (the port vanished, or
    // the device refuses modem control): the link to the adapter is lost.
    virtual bool setRts(bool on) = 0;
    virtual bool setDtr(bool on) = 0;
    virtual bool setBreak(bool on) = 0;

    // The DSR input; nullopt when the status call failed.
    virtual std::optional<bool> readDsr() = 0;
};
