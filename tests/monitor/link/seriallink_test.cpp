#include "monitor/link/serialmonitorlink.h"
#include "monitor/support/virtualtargetptyserver.h"

#include <QTest>
#include <gtest/gtest.h>

#include <thread>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

// A pseudo-terminal hands bytes written on one side to the other a little
// later; waits until `count` of them wait on the link's side.
bool AwaitBytesWaiting(MonitorLink& link, int count)
{
    return QTest::qWaitFor([&] { return link.BytesWaiting() >= count; }, 2000);
}

// A bare pseudo-terminal pair: the test plays the target on the master.
class PtyPair {
public:
    PtyPair()
    {
        termios raw{};
        cfmakeraw(&raw);
        char name[128] = {};
        if (openpty(&m_master, &m_slave, name, &raw, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~PtyPair()
    {
        if (m_master >= 0)
            close(m_master);
        if (m_slave >= 0)
            close(m_slave);
    }
    void Send(std::uint8_t byte) { ASSERT_EQ(write(m_master, &byte, 1), 1); }
    void SendAll(const std::vector<std::uint8_t>& bytes)
    {
        ASSERT_EQ(write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    std::optional<std::uint8_t> Take()
    {
        for (int i = 0; i < 100; ++i) {
            std::uint8_t byte = 0;
            if (read(m_master, &byte, 1) == 1)
                return byte;
            usleep(1000);
        }
        return std::nullopt;
    }
    speed_t Speed() const
    {
        termios settings{};
        tcgetattr(m_master, &settings);
        return cfgetospeed(&settings);
    }
    void MakeMasterNonBlocking() { fcntl(m_master, F_SETFL, fcntl(m_master, F_GETFL) | O_NONBLOCK); }

    QString path;

private:
    int m_master = -1;
    int m_slave = -1;
};

TEST(SerialMonitorLink, aDeviceThatDoesNotExistIsNotObtained)
{
    SerialMonitorLink link;
    EXPECT_FALSE(link.Open("/dev/no-such-serial-port"));
    EXPECT_FALSE(link.ReadLinkByte().has_value()); // no port: reads yield nothing
}

TEST(SerialMonitorLink, readsAndWritesSingleBytes)
{
    PtyPair pty;
    pty.MakeMasterNonBlocking();
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(115200);
    pty.Send(0x5A);
    pty.Send(0xA5);
    EXPECT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0x5A));
    EXPECT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0xA5)); // both came in one wait
    EXPECT_FALSE(link.ReadLinkByte().has_value());
    link.WriteLinkByte(0xC8);
    EXPECT_EQ(pty.Take(), std::optional<std::uint8_t>(0xC8));
}

TEST(SerialMonitorLink, appliesTheBaudRateItIsGiven)
{
    PtyPair pty;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(4800);
    EXPECT_EQ(pty.Speed(), static_cast<speed_t>(B4800));
    link.Configure(115200);
    EXPECT_EQ(pty.Speed(), static_cast<speed_t>(B115200));
}

TEST(SerialMonitorLink, configureEmptiesWhatWaitedInTheInputQueue)
{
    PtyPair pty;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    pty.Send(0x11);
    ASSERT_TRUE(AwaitBytesWaiting(link, 1));
    link.Configure(9600);
    EXPECT_FALSE(link.ReadLinkByte().has_value());
}

TEST(SerialMonitorLink, discardingDropsWhatThePortAndTheSystemHold)
{
    PtyPair pty;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(115200);
    for (int i = 0; i < 300; ++i) // more than the port's own 256-byte queue
        pty.Send(static_cast<std::uint8_t>(i));
    ASSERT_TRUE(AwaitBytesWaiting(link, 300));
    ASSERT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0)); // the port takes what it can
    EXPECT_EQ(link.BytesWaiting(), 299);
    link.DiscardWaitingInput();
    EXPECT_EQ(link.BytesWaiting(), 0);
    EXPECT_FALSE(link.ReadLinkByteWithin(2ms).has_value());
}

// A byte is dated when the link had it, not when the host began to wait
// for it: a wait that began long before the byte came says nothing of when
// it came.
TEST(SerialMonitorLink, aByteIsSeenWhenItCameNotWhenTheWaitForItBegan)
{
    PtyPair pty;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(115200);
    std::chrono::steady_clock::time_point sentAt;
    std::thread target([&] {
        std::this_thread::sleep_for(30ms);
        sentAt = std::chrono::steady_clock::now();
        pty.Send(0x07);
    });
    const auto byte = link.ReadLinkByteWithin(2s);
    target.join();
    ASSERT_EQ(byte, std::optional<std::uint8_t>(0x07));
    EXPECT_GE(link.LastByteTiming().cameAfter, sentAt);
    EXPECT_LE(link.LastByteTiming().cameAfter, link.LastByteTiming().seenAt);
}

TEST(SerialMonitorLink, bytesHandedOverTogetherAreSeenTogether)
{
    PtyPair pty;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(115200);
    EXPECT_FALSE(link.ReadLinkByteWithin(1ms).has_value()); // nothing there yet
    const auto lookedAt = std::chrono::steady_clock::now();
    pty.SendAll({0x02, 0x11, 0x22});
    ASSERT_TRUE(AwaitBytesWaiting(link, 3));
    ASSERT_TRUE(link.ReadLinkByte().has_value());
    const MonitorLink::ByteTiming header = link.LastByteTiming();
    // The host was not looking when they came: since it last looked.
    EXPECT_LE(header.cameAfter, lookedAt);
    EXPECT_GE(header.seenAt, lookedAt);
    ASSERT_TRUE(link.ReadLinkByte().has_value());
    ASSERT_TRUE(link.ReadLinkByte().has_value());
    EXPECT_EQ(link.LastByteTiming().seenAt, header.seenAt);
    EXPECT_EQ(link.LastByteTiming().cameAfter, header.cameAfter);
}

// Looking at the next byte tells when it came and leaves it for the read.
TEST(SerialMonitorLink, aByteLookedAtStaysForTheNextRead)
{
    PtyPair pty;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(115200);
    EXPECT_FALSE(link.PeekByteWithin(2ms).has_value());
    std::chrono::steady_clock::time_point sentAt;
    std::thread target([&] {
        std::this_thread::sleep_for(20ms);
        sentAt = std::chrono::steady_clock::now();
        pty.SendAll({0x41, 0x42});
    });
    const auto seen = link.PeekByteWithin(2s);
    target.join();
    ASSERT_TRUE(seen.has_value());
    EXPECT_TRUE(seen->waitedFor);
    EXPECT_GE(seen->cameAfter, sentAt);
    EXPECT_EQ(link.PeekByteWithin(0ms)->cameAfter, seen->cameAfter);
    EXPECT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0x41));
    EXPECT_EQ(link.LastByteTiming().cameAfter, seen->cameAfter);
    EXPECT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0x42));
}

// A request goes only while nothing from the target waits and, when the
// exchange gives a deadline, before it.
TEST(SerialMonitorLink, aTimedWriteGoesOnlyWithNothingWaitingAndBeforeItsDeadline)
{
    PtyPair pty;
    pty.MakeMasterNonBlocking();
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(pty.path));
    link.Configure(115200);
    const auto now = std::chrono::steady_clock::now();
    pty.Send(0x08);
    ASSERT_TRUE(AwaitBytesWaiting(link, 1));
    EXPECT_FALSE(link.WriteLinkByteBefore(0x20, std::nullopt)); // the next frame has begun
    ASSERT_TRUE(link.ReadLinkByte().has_value());
    EXPECT_FALSE(link.WriteLinkByteBefore(0x20, now)); // past its deadline
    EXPECT_TRUE(link.WriteLinkByteBefore(0x40, now + 10s));
    EXPECT_TRUE(link.WriteLinkByteBefore(0x00, std::nullopt));
    EXPECT_EQ(pty.Take(), std::optional<std::uint8_t>(0x40)); // only those that went
    EXPECT_EQ(pty.Take(), std::optional<std::uint8_t>(0x00));
    EXPECT_FALSE(pty.Take().has_value());
}

TEST(SerialMonitorLink, aVanishedDeviceYieldsNothing)
{
    VirtualTargetPtyServer server;
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(server.DevicePath()));
    link.Configure(115200);
    server.Vanish();
    // What was already queued may still come; after that, nothing.
    std::optional<std::uint8_t> last = 0;
    for (int i = 0; i < 300 && last; ++i)
        last = link.ReadLinkByte();
    EXPECT_FALSE(last.has_value());
    EXPECT_FALSE(link.ReadLinkByte().has_value());
    link.WriteLinkByte(0x20); // goes nowhere, harmlessly
    link.CloseLink();
}

TEST(VirtualTargetPtyServer, servesFramesAtTheHostsBaudRate)
{
    // The test thread answers the frame it read; on a busy machine it can be
    // descheduled for longer than the usual 3 ms listening gap, and then its
    // command meets the next frame instead of an echo.
    VirtualTargetOptions options;
    options.frameGap = 100ms;
    VirtualTargetPtyServer server(options);
    ASSERT_FALSE(server.DevicePath().isEmpty());
    SerialMonitorLink link;
    ASSERT_TRUE(link.Open(server.DevicePath()));
    link.Configure(115200);
    std::optional<std::uint8_t> header;
    for (int i = 0; i < 20 && !header; ++i)
        header = link.ReadLinkByte();
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(*header & 0x87, 0x07);
    for (int k = 0; k < 8; ++k)
        ASSERT_TRUE(link.ReadLinkByte().has_value());
    link.WriteLinkByte(0x20);
    EXPECT_EQ(link.ReadLinkByte(), std::optional<std::uint8_t>(0x20));
    EXPECT_EQ(server.WithTarget([](VirtualTarget& t) { return t.BaudRate(); }), 115200);
    EXPECT_FALSE(server.WithTarget([](VirtualTarget& t) { return t.Running(); }));
}
} // namespace
