#include "monitor/link/monitorlink.h"

#include "common/portname.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/link/virtualtargetlink.h"

#include <thread>

std::optional<std::uint8_t> NoPortLink::ReadLinkByte()
{
    std::this_thread::sleep_for(kLinkReadTimeout);
    return std::nullopt;
}

std::unique_ptr<MonitorLink> OpenMonitorLink(const QString& portName)
{
    if (IsVirtualPortName(portName))
        return std::make_unique<VirtualTargetLink>(SharedVirtualTarget());
    const QString device = SerialDeviceForPortName(portName);
    if (device.isEmpty())
        return nullptr;
    auto link = std::make_unique<SerialMonitorLink>();
    if (!link->Open(device))
        return nullptr;
    return link;
}
