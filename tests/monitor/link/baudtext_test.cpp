/*
 * Checks what happens around opening and closing the link: the typed baud rate becomes either a
 * number or a message, closing follows a fixed order, and a port name yields a link or null.
 */
#include "monitor/link/baudtext.h"
#include "monitor/link/monitorlink.h"
#include "monitor/support/scriptedlink.h"

#include <gtest/gtest.h>

namespace {
TEST(BaudRateFromText, readsDecimalIntegersAsTyped)
{
    for (auto [text, rate] : {std::pair{"9600", 9600}, {"4800", 4800}, {"115200", 115200}, {"250000", 250000}})
        EXPECT_EQ(std::get<std::int32_t>(BaudRateFromText(text)), rate) << text;
}

TEST(BaudRateFromText, refusesLettersNothingAndNumbersBeyond32Bits)
{
    // "96OO" holds two letters O, and "0x2580" is refused though it is 9600 in hex. The message
    // must quote the typed text.
    for (const char* text : {"96OO", "", "fast", "99999999999", "0x2580", "9600 baud"}) {
        const auto result = BaudRateFromText(QString::fromLatin1(text));
        ASSERT_TRUE(std::holds_alternative<QString>(result)) << text;
        EXPECT_TRUE(std::get<QString>(result).contains(QString::fromLatin1(text))) << text;
    }
}

TEST(MonitorLinkClose, lowersRtsThenDtrThenClosesThePort)
{
    ScriptedLink link;
    link.CloseLink();
    EXPECT_EQ(link.log, (std::vector<std::string>{"RTS off", "DTR off", "close"}));
}

TEST(OpenMonitorLink, aDeviceThatDoesNotExistCannotBeHad)
{
    EXPECT_EQ(OpenMonitorLink("/dev/no-such-serial-port"), nullptr);
    EXPECT_EQ(OpenMonitorLink(""), nullptr);
}

TEST(OpenMonitorLink, simIsTheVirtualTargetInAnyCase)
{
    // The name selects the virtual target, so no serial device is needed.
    EXPECT_NE(OpenMonitorLink("sim"), nullptr);
    EXPECT_NE(OpenMonitorLink("SIM"), nullptr);
}
} // namespace
