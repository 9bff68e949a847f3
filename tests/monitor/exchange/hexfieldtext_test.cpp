/*
 * Pins how field texts become numbers, including the odd results for places that hold no digit,
 * and how BlankPlacesAsZero, applied first, avoids them for blanks.
 */
#include "monitor/exchange/hexfieldtext.h"

#include <gtest/gtest.h>

namespace {
struct TextCase {
    const char* text;
    int value;
};

TEST(HexTextToByte, readsTwoUpperCaseDigitsAndCountsOthersAsMinusOne)
{
    // A bad digit counts as -1 and the sum is cut to a byte: "a5" gives -16 + 5 = -11, which is
    // 0xF5.
    const TextCase cases[] = {
        {"00", 0x00}, {"FF", 0xFF}, {"7", 0x07}, {"80", 0x80}, {"A5X", 0xA5},
        {"a5", (16 * -1 + 5) & 0xFF}, // lower case is not a digit here
        {"G", (0 * 16 - 1) & 0xFF},  {"_5", 0xF5},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexTextToByte(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(HexTextToAddress, readsExactlyThreePlaces)
{
    // Addresses are not cut, so "0_0" stays -16; the missing third place of "12" counts as -1,
    // giving 287.
    const TextCase cases[] = {
        {"000", 0x000}, {"1FF", 0x1FF}, {"FFF", 0xFFF}, {"028", 0x028}, {"0_0", -16}, {"12", 256 + 32 - 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexTextToAddress(QString::fromLatin1(c.text)), c.value) << c.text;
}

TEST(BlankPlacesAsZero, readsABlankPlaceAsZeroAtItsPlace)
{
    EXPECT_EQ(HexTextToAddress(BlankPlacesAsZero("1_F")), 0x10F);
    EXPECT_EQ(HexTextToByte(BlankPlacesAsZero("_5")), 0x05);
    EXPECT_EQ(HexTextToAddress(BlankPlacesAsZero("___")), 0);
}
} // namespace
