#pragma once

// A link that hands every call to the link behind it, for a test or a
// benchmark that watches or changes one or two of them: override those and
// call ForwardingLink's. Every call goes through, the link's own looks at
// the line and its clock included, so the exchange meets the link behind it
// as it is and not the interface's defaults.

#include "monitor/link/monitorlink.h"

#include <memory>
#include <utility>

class ForwardingLink : public MonitorLink {
public:
    explicit ForwardingLink(std::shared_ptr<MonitorLink> inner)
        : m_inner(std::move(inner))
    {
    }

    void Configure(std::int32_t baudRate) override { m_inner->Configure(baudRate); }
    void ClosePort() override { m_inner->ClosePort(); }
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds wait) override
    {
        return m_inner->ReadLinkByteWithin(wait);
    }
    std::optional<std::uint8_t> ReadAnswerWithin(std::chrono::microseconds wait) override
    {
        return m_inner->ReadAnswerWithin(wait);
    }
    ByteTiming LastByteTiming() const override { return m_inner->LastByteTiming(); }
    Clock::time_point Now() const override { return m_inner->Now(); }
    std::optional<ByteTiming> PeekByteWithin(std::chrono::microseconds wait) override
    {
        return m_inner->PeekByteWithin(wait);
    }
    int BytesWaiting() override { return m_inner->BytesWaiting(); }
    void DiscardWaitingInput() override { m_inner->DiscardWaitingInput(); }
    void WriteLinkByte(std::uint8_t byte) override { m_inner->WriteLinkByte(byte); }
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t byte,
                                                         std::optional<Clock::time_point> deadline) override
    {
        return m_inner->WriteLinkByteBefore(byte, deadline);
    }
    std::chrono::microseconds ByteTime() const override { return m_inner->ByteTime(); }
    void SetRts(bool high) override { m_inner->SetRts(high); }
    void SetDtr(bool high) override { m_inner->SetDtr(high); }

private:
    std::shared_ptr<MonitorLink> m_inner;
};
