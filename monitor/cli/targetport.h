#pragma once

// The port tulvar-cli talks through, obtained for what --port names: the
// built-in virtual target, a serial device, or a chip gpsim simulates (gpsim
// started on the program with our module, its pseudo-terminal opened as a
// serial device, and gpsim stopped when the port goes).

#include "monitor/cli/portchoice.h"
#include "monitor/gpsim/gpsimprocess.h"
#include "monitor/link/monitorlink.h"

#include <QString>

#include <functional>
#include <memory>

class TargetPort {
public:
    ~TargetPort();
    TargetPort(const TargetPort&) = delete;
    TargetPort& operator=(const TargetPort&) = delete;

    // The port, or null with one line saying why it cannot be had; a
    // simulated chip that is starting stops as soon as `interrupted` says so.
    static std::unique_ptr<TargetPort> Open(const PortChoice& choice, std::int32_t baud, QString& why,
                                            const std::function<bool()>& interrupted = {});
    // A port around a link a caller has made (the tests' targets).
    explicit TargetPort(std::unique_ptr<MonitorLink> link);

    MonitorLink& Link() { return *m_link; }
    // A serial device's descriptor, for the second Ctrl+C; -1 for others.
    int Descriptor() const { return m_descriptor; }
    // A device on a real line (not the virtual target, not gpsim).
    bool Hardware() const { return m_hardware; }

private:
    TargetPort() = default;

    std::unique_ptr<GpsimProcess> m_gpsim; // outlives the link on its pseudo-terminal
    std::unique_ptr<MonitorLink> m_link;
    int m_descriptor = -1;
    bool m_hardware = false;
};

// gpsim on the PATH; empty when it is not installed.
QString FindGpsimExecutable();
// Our gpsim module where it is installed beside tulvar-cli (and built in the
// build tree); empty when it is not there.
QString FindPtyUartModule();
