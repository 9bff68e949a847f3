#include "monitor/link/virtualtargetlink.h"

#include <algorithm>
#include <thread>

VirtualTargetLink::VirtualTargetLink(std::shared_ptr<VirtualTarget> target)
    : m_target(std::move(target))
{
}

VirtualTargetLink::~VirtualTargetLink()
{
    ClosePort();
}

void VirtualTargetLink::Configure(std::int32_t baudRate)
{
    if (!m_open)
        return;
    m_target->SetBaudRate(baudRate);
    m_target->AdvanceTo(VirtualTarget::Clock::now());
    m_target->DiscardPendingOutput();
}

void VirtualTargetLink::ClosePort()
{
    if (!m_open)
        return;
    m_target->SetPower(false, VirtualTarget::Clock::now());
    m_open = false;
}

std::optional<std::uint8_t> VirtualTargetLink::ReadLinkByte()
{
    const auto deadline = VirtualTarget::Clock::now() + kLinkReadTimeout;
    for (;;) {
        const auto now = VirtualTarget::Clock::now();
        if (m_open) {
            if (const auto byte = m_target->TakeArrivedByte(now))
                return byte;
        }
        if (now >= deadline)
            return std::nullopt;
        auto wakeUp = deadline;
        if (m_open) {
            if (const auto next = m_target->NextEventTime())
                wakeUp = std::clamp(*next, now, deadline);
        }
        std::this_thread::sleep_until(wakeUp);
    }
}

void VirtualTargetLink::WriteLinkByte(std::uint8_t byte)
{
    if (!m_open)
        return;
    const auto arrival = std::max(VirtualTarget::Clock::now(), m_lineFreeAt) + m_target->ByteTime();
    m_lineFreeAt = arrival;
    m_target->Receive(byte, arrival);
}

void VirtualTargetLink::SetRts(bool high)
{
    if (m_open)
        m_target->SetPower(high, VirtualTarget::Clock::now());
}

std::shared_ptr<VirtualTarget> SharedVirtualTarget()
{
    static const auto target = std::make_shared<VirtualTarget>();
    return target;
}
