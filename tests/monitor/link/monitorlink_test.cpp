#include "monitor/link/monitorlink.h"

#include <gtest/gtest.h>

namespace {
using namespace std::chrono_literals;

// A link that knows nothing of when its bytes came: only how many wait
// now, as a plain driver tells. The rest goes nowhere.
class CountingLink final : public MonitorLink {
public:
    void Configure(std::int32_t) override {}
    void ClosePort() override {}
    std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds) override { return std::nullopt; }
    ByteTiming LastByteTiming() const override { return last; }
    int BytesWaiting() override { return Clock::now() >= arrives ? 1 : 0; }
    void DiscardWaitingInput() override {}
    void WriteLinkByte(std::uint8_t) override {}
    std::optional<Clock::time_point> WriteLinkByteBefore(std::uint8_t, std::optional<Clock::time_point>) override
    {
        return std::nullopt;
    }
    std::chrono::microseconds ByteTime() const override { return ByteTimeAt(115200); }
    void SetRts(bool) override {}
    void SetDtr(bool) override {}

    Clock::time_point arrives = Clock::time_point::max();
    ByteTiming last;
};

// A link without timing of its own looks at its queue: a byte there at the
// first look came before it, at a moment the link cannot tell, and must not
// pass for one that came just then (that would make a quiet on the line out
// of bytes that came together).
TEST(MonitorLinkPeek, aByteAlreadyWaitingIsNotDatedByTheLook)
{
    CountingLink link;
    const auto earlier = MonitorLink::Clock::now() - 50ms;
    link.last = {earlier, earlier, true};
    link.arrives = earlier;
    const auto before = MonitorLink::Clock::now();
    const auto seen = link.PeekByteWithin(20ms);
    ASSERT_TRUE(seen.has_value());
    EXPECT_FALSE(seen->waitedFor);
    EXPECT_LE(seen->cameAfter, earlier); // no later than it can have come
    EXPECT_GE(seen->seenAt, before);
}

TEST(MonitorLinkPeek, aByteThatComesDuringTheLookIsDatedBetweenTwoLooks)
{
    CountingLink link;
    const auto start = MonitorLink::Clock::now();
    link.arrives = start + 5ms;
    const auto seen = link.PeekByteWithin(2s);
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->waitedFor);
    EXPECT_LE(seen->cameAfter, seen->seenAt);
    EXPECT_LE(seen->cameAfter, link.arrives); // the last look that found nothing
    EXPECT_GE(seen->seenAt, link.arrives);
    link.arrives = MonitorLink::Clock::time_point::max();
    EXPECT_FALSE(link.PeekByteWithin(1ms).has_value());
}
} // namespace
