#pragma once

#include "monitor/link/monitorlink.h"

#include <QSerialPort>

// The monitor link on a serial device.
class SerialMonitorLink final : public MonitorLink {
public:
    SerialMonitorLink() = default;

    // Obtains the device exclusively; false when it is absent or held.
    bool Open(const QString& device);

    void Configure(std::int32_t baudRate) override;
    void ClosePort() override;
    std::optional<std::uint8_t> ReadLinkByte() override;
    void WriteLinkByte(std::uint8_t byte) override;
    void SetRts(bool high) override;
    void SetDtr(bool high) override;

private:
    QSerialPort m_port;
};
