#include "monitor/cli/targetport.h"

#include "common/portname.h"
#include "common/serialportfault.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/link/virtualtargetlink.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
// gpsim loads the program and its module and starts the simulation.
constexpr std::chrono::seconds kGpsimStart{20};
// gpsim stops the simulation at every watchdog reset, where the chip would
// start the program again: a program the watchdog resets (by design, or one
// that forgets CLRWDT) is started again this often. gpsim reads its whole
// script before it starts, some 25 ms for this many runs (more costs more
// than linearly); at the watchdog's shortest period (18 ms, no prescaler)
// they last three minutes, with a prescaler of 128 hours.
constexpr int kGpsimRuns = 10000;

// The serial device for a name, or null with the cause.
std::unique_ptr<SerialMonitorLink> OpenSerial(const QString& name, const QString& device, QString& why)
{
    auto link = std::make_unique<SerialMonitorLink>();
    if (!device.isEmpty() && link->Open(device))
        return link;
    const QString path = device.isEmpty() ? name : SerialDevicePath(device);
    const SerialPortFault fault = device.isEmpty()
        ? SerialPortFault::NoSuchDevice
        : SerialPortFaultOf(SerialDeviceFactsOf(path), link->OpenError());
    why = (path == name ? name : QStringLiteral("%1 (%2)").arg(name, path)) + QStringLiteral(": ")
        + SerialPortFaultText(fault);
    return nullptr;
}
} // namespace

QString FindGpsimExecutable()
{
    return QStandardPaths::findExecutable(QStringLiteral("gpsim"));
}

QString FindPtyUartModule()
{
    const QString module = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TULVAR_PTYUART_MODULE));
    return QFileInfo(module).isFile() ? QDir::cleanPath(module) : QString();
}

TargetPort::TargetPort(std::unique_ptr<MonitorLink> link)
    : m_link(std::move(link))
{
}

TargetPort::~TargetPort()
{
    // The link goes before the simulation it talks to.
    m_link.reset();
    m_gpsim.reset();
}

std::unique_ptr<TargetPort> TargetPort::Open(const PortChoice& choice, std::int32_t baud, QString& why,
                                             const std::function<bool()>& interrupted)
{
    std::unique_ptr<TargetPort> port(new TargetPort());
    if (std::holds_alternative<SimPort>(choice)) {
        port->m_link = std::make_unique<VirtualTargetLink>(SharedVirtualTarget());
        return port;
    }
    if (const auto* serial = std::get_if<SerialPortChoice>(&choice)) {
        auto link = OpenSerial(serial->name, SerialDeviceForPortName(serial->name), why);
        if (!link)
            return nullptr;
        port->m_descriptor = int(link->Handle());
        port->m_hardware = true;
        port->m_link = std::move(link);
        return port;
    }
    const auto& gpsim = std::get<GpsimPort>(choice);
    GpsimLaunch launch;
    launch.gpsim = FindGpsimExecutable();
    if (launch.gpsim.isEmpty()) {
        why = QStringLiteral("gpsim is not installed: install the Debian package gpsim (sudo apt-get install gpsim)");
        return nullptr;
    }
    launch.module = FindPtyUartModule();
    if (launch.module.isEmpty()) {
        why = QStringLiteral("tulvar's gpsim module is not installed beside tulvar-cli (%1)")
                  .arg(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(TULVAR_PTYUART_MODULE)));
        return nullptr;
    }
    launch.processor = QString::fromLatin1(gpsim.chip.processor);
    launch.hexFile = QFileInfo(gpsim.hexFile).absoluteFilePath();
    launch.clockHz = gpsim.clockHz;
    launch.txPin = QString::fromLatin1(gpsim.chip.txPin);
    launch.rxPin = QString::fromLatin1(gpsim.chip.rxPin);
    launch.baud = baud;
    launch.runs = kGpsimRuns;
    port->m_gpsim = std::make_unique<GpsimProcess>(launch);
    if (!port->m_gpsim->WaitReady(kGpsimStart, interrupted)) {
        why = QStringLiteral("gpsim (%1 on %2): %3").arg(gpsim.hexFile, gpsim.chip.name, port->m_gpsim->Error());
        return nullptr;
    }
    auto link = OpenSerial(port->m_gpsim->Device(), port->m_gpsim->Device(), why);
    if (!link)
        return nullptr;
    port->m_descriptor = int(link->Handle());
    port->m_link = std::move(link);
    return port;
}
