#pragma once

// The serial-port lines of orsenk-cli: the programmer's own serial lines,
// with the port's descriptor made known to the Ctrl+C handler while the
// port is open, so that a second Ctrl+C can drop the lines at once.

#include "programmer/adapter/serialportlines.h"

class InterruptibleSerialLines final : public ProgrammerLines
{
public:
    bool open(const QString& portName) override;
    PortOpenFailure openFailure() const override { return m_lines.openFailure(); }
    void close() override;
    bool isOpen() const override { return m_lines.isOpen(); }
    bool setRts(bool on) override { return m_lines.setRts(on); }
    bool setDtr(bool on) override { return m_lines.setDtr(on); }
    bool setBreak(bool on) override { return m_lines.setBreak(on); }
    std::optional<bool> readDsr() override { return m_lines.readDsr(); }

private:
    SerialPortLines m_lines;
};
