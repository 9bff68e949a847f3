#pragma once

#include "programmer/adapter/programmerlines.h"

#include <QSerialPort>

// The adapter on a real serial port. Only the modem-control lines and the
// break are used: no byte is read or written. QSerialPort opens and closes
// the port; on Linux each line change and each DSR sample is one call on the
// port's handle, since QSerialPort reads all modem lines back before it
// changes one, which doubles what a clock bit costs.
//
// Every call reports whether it took effect. Once the port reports an error
// (the device vanished, a USB adapter pulled) every later call fails until
// the port is opened again.
class SerialPortLines final : public ProgrammerLines
{
public:
    SerialPortLines();

    bool open(const QString& portName) override;
    PortOpenFailure openFailure() const override { return m_openFailure; }
    void close() override;
    bool isOpen() const override;

    bool setRts(bool on) override;
    bool setDtr(bool on) override;
    bool setBreak(bool on) override;
    std::optional<bool> readDsr() override;

    // The open port's system handle (a file descriptor on Linux); -1 while closed.
    qintptr handle() const;

private:
    bool usable() const { return m_port.isOpen() && !m_portFailed; }
    void onPortError(QSerialPort::SerialPortError error);

    QSerialPort m_port;
    bool m_portFailed = false;
    PortOpenFailure m_openFailure;
};

