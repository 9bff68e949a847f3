#pragma once

// The programming adapter as the driver sees it: four modem-control lines of
// one serial port. RTS powers the target into program mode, the break state
// of the transmit line is the clock, DTR carries data to the chip and DSR
// brings the data line back. No byte ever passes through the port.

#include "common/serialportfault.h"

#include <QString>

#include <optional>

// Why a port could not be opened: the same causes as for any serial device.
using PortFault = SerialPortFault;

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
