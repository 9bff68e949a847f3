#include "monitor/exchange/monitorprotocol.h"
#include "monitor/support/scriptedlink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>

namespace {
using Bytes = std::vector<std::uint8_t>;

struct HeaderCase {
    const char* name;
    std::uint8_t header;
    int count;
    bool halted;
    bool eeprom;
};

class FrameHeaderTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(FrameHeaderTest, decodesCountHaltAndMemory)
{
    const auto& c = GetParam();
    const FrameHeader header = DecodeFrameHeader(c.header);
    EXPECT_EQ(header.count, c.count);
    EXPECT_EQ(header.halted, c.halted);
    EXPECT_EQ(header.eeprom, c.eeprom);
}

// The low three bits hold the count less one, 0x20 means halted and 0x80 means EEPROM. In 0x58
// only other bits are set, so it reads as one RAM byte from a running target.
INSTANTIATE_TEST_SUITE_P(Headers, FrameHeaderTest,
                         testing::Values(HeaderCase{"eightRamBytes", 0x07, 8, false, false},
                                         HeaderCase{"oneEepromByte", 0x80, 1, false, true},
                                         HeaderCase{"eightRamBytesHalted", 0x27, 8, true, false},
                                         HeaderCase{"ignoredBitsSet", 0x58, 1, false, false},
                                         HeaderCase{"everything", 0xFF, 8, true, true}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(RequestEncoding, readsCarryCountAndHighAddressBit)
{
    // The count goes in less one and address bit 8 becomes 0x08: 0x80 | 0x08 | 7 = 0x8F. The low
    // eight address bits are not in this byte; they follow as a byte of their own.
    EXPECT_EQ(ReadCommandByte(CmdReadRam, 0x120, 8), 0x8F);
    EXPECT_EQ(ReadCommandByte(CmdReadEeprom, 0x000, 1), 0xA0);
    EXPECT_EQ(ReadCommandByte(CmdReadRam, 0x028, 4), 0x83);
    EXPECT_EQ(ReadCommandByte(CmdReadRam, 0x0FF, 1), 0x80);
    EXPECT_EQ(ReadCommandByte(CmdReadRam, 0x100, 1), 0x88);
}

TEST(RequestEncoding, countOutsideOneToEightCannotChangeTheCode)
{
    // The count is held to 1..8 before it is encoded. Unlimited, 9 would go in as 8 and set the
    // bit that stands for address bit 8, so another address would be read.
    EXPECT_EQ(ReadCommandByte(CmdReadRam, 0x020, 0), 0x80);
    EXPECT_EQ(ReadCommandByte(CmdReadRam, 0x020, 9), 0x87);
    EXPECT_EQ(ReadCommandByte(CmdReadEeprom, 0x020, 200), 0xA7);
}

TEST(RequestEncoding, writesCarryOnlyTheHighAddressBit)
{
    EXPECT_EQ(WriteCommandByte(CmdWriteRam, 0x1FF), 0xC8);
    EXPECT_EQ(WriteCommandByte(CmdWriteEeprom, 0x010), 0xE0);
}

// The command alone decides how many bytes go out: one for run, halt and step, two for reads,
// three for writes. Address and data are passed in each case, so the one-byte cases use nonzero
// values to show that they are left out.
struct SendCase {
    const char* name;
    std::uint8_t command;
    std::uint8_t address;
    std::uint8_t data;
    Bytes expected;
};

class SendRequestTest : public testing::TestWithParam<SendCase> {};

TEST_P(SendRequestTest, sendsEachByteAfterTheAnswerToThePrevious)
{
    const auto& c = GetParam();
    ScriptedLink link;
    const RequestOutcome outcome = SendRequest(link, c.command, c.address, c.data);
    EXPECT_TRUE(outcome.sent && outcome.commandAnswered && outcome.allAnswered && outcome.quietAfter);
    EXPECT_EQ(link.written, c.expected);
    // One answer awaited per byte, and after each a look that nothing else
    // comes (a frame the command met).
    EXPECT_EQ(link.reads, static_cast<int>(2 * c.expected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Requests, SendRequestTest,
    testing::Values(SendCase{"run", CmdRun, 0x12, 0x34, {0x00}}, SendCase{"halt", CmdHalt, 0x12, 0x34, {0x20}},
                    SendCase{"step", CmdStep, 0x12, 0x34, {0x40}},
                    SendCase{"readRam8From120", 0x8F, 0x20, 0x00, {0x8F, 0x20}},
                    SendCase{"readEeprom1From000", 0xA0, 0x00, 0x00, {0xA0, 0x00}},
                    SendCase{"write55ToRam1FF", 0xC8, 0xFF, 0x55, {0xC8, 0xFF, 0x55}},
                    SendCase{"write00ToEeprom010", 0xE0, 0x10, 0x00, {0xE0, 0x10, 0x00}}),
    [](const auto& param) { return std::string(param.param.name); });

// Nothing may follow an unanswered command byte: the address 0xFF and data 0x55 must stay unsent.
TEST(SendRequest, unansweredCommandByteStopsTheRequest)
{
    ScriptedLink link;
    link.answerWrites = false;
    const RequestOutcome outcome = SendRequest(link, 0xC8, 0xFF, 0x55);
    EXPECT_TRUE(outcome.sent);
    EXPECT_FALSE(outcome.commandAnswered);
    EXPECT_EQ(link.written, Bytes{0xC8});
}

// A request that misses the gap must not wait for an answer either, hence no reads at all; sent =
// false tells the caller that nothing went out.
TEST(SendRequest, aHostTooLateForTheGapAfterTheFrameSendsNothing)
{
    ScriptedLink link;
    link.tooLateForTheGap = true;
    EXPECT_FALSE(SendRequest(link, 0xC8, 0xFF, 0x55).sent);
    EXPECT_TRUE(link.written.empty());
    EXPECT_EQ(link.reads, 0);
}

// The address byte is itself written, since the command was answered; its own missing answer is
// what holds back 0x55.
TEST(SendRequest, unansweredAddressByteStopsBeforeTheData)
{
    ScriptedLink link;
    link.answeredBytes = 1; // only the command byte is answered
    const RequestOutcome outcome = SendRequest(link, 0xC8, 0xFF, 0x55);
    EXPECT_TRUE(outcome.commandAnswered);
    EXPECT_FALSE(outcome.allAnswered);
    EXPECT_EQ(link.written, (Bytes{0xC8, 0xFF}));
}

TEST(AwaitQuietLine, dropsWhatWaitsAndReturnsOnceTheLineIsQuiet)
{
    ScriptedLink link;
    link.Queue({0x07, 1, 2, 3}); // waiting: sent while nobody listened
    link.QueueSilence();         // the gap after it
    link.Queue({0x80, 0x11});
    EXPECT_TRUE(AwaitQuietLine(link));
    EXPECT_EQ(link.discarded, 4);
    ASSERT_EQ(link.incoming.size(), 2u); // the next frame begins with its header
    EXPECT_EQ(link.incoming.front().byte, std::optional<std::uint8_t>(0x80));
}

TEST(AwaitQuietLine, givesUpOnALineThatNeverFallsQuiet)
{
    struct Chatter : ScriptedLink {
        // Returns a byte at once whatever the time allowed, so the line never looks quiet.
        // AwaitQuietLine has to limit its own search, or this test would not end.
        std::optional<std::uint8_t> ReadLinkByteWithin(std::chrono::microseconds) override { return 0x55; }
    } link;
    EXPECT_FALSE(AwaitQuietLine(link));
}

TEST(ReceiveFrame, silenceIsNoFrame)
{
    ScriptedLink link;
    EXPECT_FALSE(ReceiveFrame(link).has_value());
    EXPECT_EQ(link.reads, 1);
}

TEST(ReceiveFrame, readsEachPositionAndSkipsALateOne)
{
    ScriptedLink link;
    link.Queue({0x02, 0x12});
    link.QueueSilence();
    link.Queue({0x56, 0x99});
    const auto frame = ReceiveFrame(link);
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->headerByte, 0x02);
    EXPECT_EQ(frame->header.count, 3);
    EXPECT_FALSE(frame->whole);
    const std::array<std::optional<std::uint8_t>, 3> expected{0x12, std::nullopt, 0x56};
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), frame->bytes.begin()));
    EXPECT_EQ(link.incoming.size(), 1u); // the byte after the frame is left for the next frame
}
} // namespace
