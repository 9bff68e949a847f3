#include "monitor/link/monitorlink.h"

#include "common/portname.h"
#include "monitor/link/serialmonitorlink.h"
#include "monitor/link/virtualtargetlink.h"

#include <thread>

std::optional<std::uint8_t> NoPortLink::ReadLinkByteWithin(std::chrono::microseconds wait)
{
    std::this_thread::sleep_for(wait);
    return std::nullopt;
}

std::optional<MonitorLink::ByteTiming> MonitorLink::PeekByteWithin(std::chrono::microseconds wait)
{
    constexpr std::chrono::microseconds kLook{500};
    const auto deadline = Clock::now() + wait;
    // A byte already there at the first look came at some moment before it,
    // after the byte read last had come: the link cannot say when.
    if (BytesWaiting() > 0)
        return ByteTiming{LastByteTiming().cameAfter, Clock::now(), false};
    auto looked = Clock::now();
    for (;;) {
        std::this_thread::sleep_until(std::min(deadline, looked + kLook));
        if (BytesWaiting() > 0)
            return ByteTiming{looked, Clock::now(), true};
        looked = Clock::now();
        if (looked >= deadline)
            return std::nullopt;
    }
}

std::chrono::microseconds NoPortLink::ByteTime() const
{
    return ByteTimeAt(0);
}

std::chrono::microseconds ByteTimeAt(std::int32_t baudRate)
{
    constexpr std::int64_t kBitsPerByte = 10;
    const std::int64_t rate = baudRate > 0 ? baudRate : 9600;
    return std::chrono::microseconds((kBitsPerByte * 1'000'000 + rate - 1) / rate);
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
