/*
 * Checks how the request functions turn field texts into the ExchangeState that a later pass sends
 * from. Each call sets the command code and only the side fields it needs, so there is one waiting
 * request and no queue. Nothing is sent here.
 */
#include "monitor/exchange/requests.h"

#include <gtest/gtest.h>

namespace {
TEST(Requests, ramReadSetsWindowAddressAndCode)
{
    ExchangeState state;
    RequestRamRead(state, 2, "4", "028");
    EXPECT_TRUE(state.RequestPending);
    EXPECT_EQ(state.RequestCode, 0x83);
    EXPECT_EQ(state.ReadAddress, 0x028);
    EXPECT_EQ(state.RequestWindow, 2);
}

TEST(Requests, eepromReadLeavesTheRamWindowAlone)
{
    ExchangeState state;
    state.RequestWindow = 2;
    RequestEepromRead(state, "8", "120");
    EXPECT_EQ(state.RequestCode, 0xAF);
    EXPECT_EQ(state.ReadAddress, 0x120);
    EXPECT_EQ(state.RequestWindow, 2);
}

TEST(Requests, writesSetAddressAndData)
{
    ExchangeState state;
    // The RAM write takes data before address, the EEPROM write address before data.
    RequestRamWrite(state, "55", "1FF");
    EXPECT_EQ(state.RequestCode, 0xC8);
    EXPECT_EQ(state.WriteAddress, 0x1FF);
    EXPECT_EQ(state.RequestData, 0x55);

    RequestEepromWrite(state, "010", "00");
    EXPECT_EQ(state.RequestCode, 0xE0);
    EXPECT_EQ(state.WriteAddress, 0x10);
    EXPECT_EQ(state.RequestData, 0x00);

    RequestEepromWrite(state, "1A5", "3C");
    EXPECT_EQ(state.RequestCode, 0xE8);
    // For EEPROM only the low eight bits stay in WriteAddress; bit 8 of 0x1A5 is carried by the
    // code, 0xE0 | 0x08 = 0xE8.
    EXPECT_EQ(state.WriteAddress, 0xA5);
}

TEST(Requests, aLaterRequestReplacesTheWaitingOneButSideFieldsStay)
{
    ExchangeState state;
    RequestRamRead(state, 2, "4", "028");
    RequestRun(state);
    EXPECT_EQ(state.RequestCode, 0x00);
    EXPECT_EQ(state.ReadAddress, 0x028);
    EXPECT_EQ(state.RequestWindow, 2);
}

TEST(Requests, countZeroOrBlankNeverMakesAnotherCommand)
{
    struct Case {
        const char* count;
        std::uint8_t code;
    };
    // Counts are held to 1..8: zero and blank become 1, and "C", which is 12, becomes 8.
    for (const Case c : {Case{"0", 0x80}, Case{"_", 0x80}, Case{"C", 0x87}, Case{"8", 0x87}}) {
        ExchangeState state;
        RequestRamRead(state, 1, c.count, "020");
        EXPECT_EQ(state.RequestCode, c.code) << c.count;
    }
}

TEST(Requests, blankAddressPlacesReadAsZeroWithinRange)
{
    ExchangeState state;
    RequestRamRead(state, 1, "1", "1_0");
    EXPECT_EQ(state.ReadAddress, 0x100);
    EXPECT_EQ(state.RequestCode, 0x88);
    // The blanks in "_2_" are filled where they stand, giving 020 and not 002.
    RequestRamWrite(state, "_7", "_2_");
    EXPECT_EQ(state.WriteAddress, 0x020);
    EXPECT_EQ(state.RequestData, 0x07);
}
} // namespace
