#pragma once

#include "programmer/adapter/programmerlines.h"

#include <QSerialPort>

// The adapter on a real serial port. Only the modem-control lines and the
// break are used: no baud rate, framing, time-out or buffer is set and no
// byte is read or written. Line-control results are not checked (the
// programming sequence has no use for them; a pseudo-terminal refuses them).
class SerialPortLines final : public ProgrammerLines
{
public:
    SerialPortLines() = default;

    bool open(const QString& portName) override;
    void close() override;
    bool isOpen() const override;

    bool setRts(bool on) override;
    bool setDtr(bool on) override;
    bool setBreak(bool on) override;
    std::optional<bool> readDsr() override;

private:
    QSerialPort m_port;
};
