#include "monitor/exchange/requests.h"

#include <gtest/gtest.h>

namespace {
TEST(Requests, ramReadSetsWindowAddressAndCode)
{
    ExchangeState state;
    MakeRequest(state, MonitorRequest::Read(MonitorMemory::Ram, 0x028, 4, 2));
    EXPECT_TRUE(state.RequestPending);
    EXPECT_EQ(state.RequestCode, 0x83);
    EXPECT_EQ(state.ReadAddress, 0x028);
    EXPECT_EQ(state.RequestWindow, 2);
}

TEST(Requests, eepromReadLeavesTheRamWindowAlone)
{
    ExchangeState state;
    state.RequestWindow = 2;
    MakeRequest(state, MonitorRequest::Read(MonitorMemory::Eeprom, 0x120, 8));
    EXPECT_EQ(state.RequestCode, 0xAF);
    EXPECT_EQ(state.ReadAddress, 0x120);
    EXPECT_EQ(state.RequestWindow, 2);
}

TEST(Requests, writesGoOutAsCommandAddressByteAndData)
{
    struct Case {
        MonitorMemory memory;
        int address;
        std::uint8_t value;
        std::uint8_t command;
        std::uint8_t addressByte;
    };
    const Case cases[] = {{MonitorMemory::Ram, 0x1FF, 0x55, 0xC8, 0xFF},
                          {MonitorMemory::Eeprom, 0x010, 0x00, 0xE0, 0x10},
                          {MonitorMemory::Eeprom, 0x1A5, 0x3C, 0xE8, 0xA5}};
    for (const Case& c : cases) {
        ExchangeState state;
        MakeRequest(state, MonitorRequest::Write(c.memory, c.address, c.value));
        EXPECT_EQ(state.RequestCode, c.command) << c.address;
        EXPECT_EQ(AddressByteOf(state.PendingRequest), c.addressByte) << c.address;
        EXPECT_EQ(state.RequestData, c.value) << c.address;
        EXPECT_EQ(state.WriteAddress, c.address);
    }
}

TEST(Requests, aLaterRequestReplacesTheWaitingOneButSideFieldsStay)
{
    ExchangeState state;
    MakeRequest(state, MonitorRequest::Read(MonitorMemory::Ram, 0x028, 4, 2));
    MakeRequest(state, MonitorRequest::Run());
    EXPECT_EQ(state.RequestCode, 0x00);
    EXPECT_EQ(state.PendingRequest, MonitorRequest::Run());
    EXPECT_EQ(state.ReadAddress, 0x028);
    EXPECT_EQ(state.RequestWindow, 2);
}

TEST(Requests, outOfRangeNumbersNeverMakeAnotherCommand)
{
    EXPECT_EQ(CommandByteOf(MonitorRequest::Read(MonitorMemory::Ram, 0x020, 0)), 0x80);
    EXPECT_EQ(CommandByteOf(MonitorRequest::Read(MonitorMemory::Ram, 0x020, 12)), 0x87);
    EXPECT_EQ(CommandByteOf(MonitorRequest::Read(MonitorMemory::Ram, 0x2FF, 1)), 0x88);
    EXPECT_EQ(MonitorRequest::Write(MonitorMemory::Ram, -5, 1).address, 0);
}

// The fields as shown: a blank place reads as "0", and a count is 1..8.
TEST(FieldTexts, blankPlacesReadAsZeroWithinRange)
{
    struct Case {
        const char* count;
        int value;
    };
    for (const Case c : {Case{"0", 1}, Case{"_", 1}, Case{"C", 8}, Case{"8", 8}, Case{"3", 3}})
        EXPECT_EQ(CountFromText(c.count), c.value) << c.count;
    EXPECT_EQ(AddressFromText("1_0"), 0x100);
    EXPECT_EQ(AddressFromText("_2_"), 0x020);
    EXPECT_EQ(ByteFromText("_7"), 0x07);
}
} // namespace
