#include "common/hextext.h"

#include <gtest/gtest.h>

namespace {

struct ByteCase {
    const char* name;
    QString text;
    std::uint8_t expected;
};

class HexToByteTest : public ::testing::TestWithParam<ByteCase> {};

TEST_P(HexToByteTest, readsTheFirstTwoCharactersWithNonDigitsAsZero)
{
    EXPECT_EQ(HexToByte(GetParam().text), GetParam().expected) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, HexToByteTest, ::testing::Values(
    ByteCase{"empty", "", 0x00},
    ByteCase{"one digit", "5", 0x05},
    ByteCase{"lower case", "ab", 0xAB},
    ByteCase{"third character dropped", "ABC", 0xAB},
    ByteCase{"non-digit first", "G5", 0x05},
    ByteCase{"non-digit second", "5G", 0x50},
    ByteCase{"two non-digits", "GG", 0x00},
    ByteCase{"space then digit", " 7", 0x07},
    ByteCase{"digit then space", "7 ", 0x70},
    ByteCase{"cyrillic is not upper-cased into a digit", QString::fromUtf8("\xd0\xb0" "1"), 0x01}),
    [](const auto& row) { return "row" + std::to_string(row.index); });

struct WordCase {
    const char* name;
    QString text;
    std::int32_t expected;
    std::uint16_t low16;
};

class HexToWordTest : public ::testing::TestWithParam<WordCase> {};

TEST_P(HexToWordTest, countsNonDigitsAsMinusOneAtTheirPlace)
{
    const auto& c = GetParam();
    const std::int32_t value = HexToWord(c.text);
    EXPECT_EQ(value, c.expected) << c.name;
    EXPECT_EQ(static_cast<std::uint16_t>(value & 0xFFFF), c.low16) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, HexToWordTest, ::testing::Values(
    WordCase{"blank word", "3FFF", 16383, 0x3FFF},
    WordCase{"lower case", "3fff", 16383, 0x3FFF},
    WordCase{"empty", "", 0, 0x0000},
    WordCase{"one digit", "7", 7, 0x0007},
    WordCase{"two digits", "ab", 171, 0x00AB},
    WordCase{"fifth character ignored", "12345", 4660, 0x1234},
    WordCase{"single non-digit", "G", -1, 0xFFFF},
    WordCase{"non-digit in front", "G000", -4096, 0xF000},
    WordCase{"trailing space", "3FF ", 16367, 0x3FEF},
    WordCase{"only four characters count", "3ff more text", 16367, 0x3FEF},
    WordCase{"leading space", " 1", -15, 0xFFF1},
    WordCase{"digit then space", "1 ", 15, 0x000F},
    WordCase{"four non-digits", "ZZZZ", -4369, 0xEEEF}),
    [](const auto& row) { return "row" + std::to_string(row.index); });

TEST(ByteToHexTest, givesTwoUpperCaseDigits)
{
    EXPECT_EQ(ByteToHex(0), "00");
    EXPECT_EQ(ByteToHex(10), "0A");
    EXPECT_EQ(ByteToHex(171), "AB");
    EXPECT_EQ(ByteToHex(255), "FF");
}

TEST(HexRoundTrip, everyByteComesBackThroughItsText)
{
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(HexToByte(ByteToHex(static_cast<std::uint8_t>(b))), b);
}

TEST(HexRoundTrip, everyFourDigitTextInEitherCaseGivesItsValue)
{
    for (int w = 0; w < 0x10000; w += 0x0101) {
        const QString upper = WordToHex(static_cast<std::uint32_t>(w));
        ASSERT_EQ(HexToWord(upper), w) << upper.toStdString();
        ASSERT_EQ(HexToWord(upper.toLower()), w) << upper.toStdString();
    }
}

TEST(HexRoundTrip, shortDigitTextsGiveTheirValue)
{
    EXPECT_EQ(HexToWord("F"), 0xF);
    EXPECT_EQ(HexToWord("1F"), 0x1F);
    EXPECT_EQ(HexToWord("1fF"), 0x1FF);
}

TEST(WordToHexTest, padsToTheRequestedWidth)
{
    EXPECT_EQ(WordToHex(0x123), "0123");
    EXPECT_EQ(WordToHex(0xA, 2), "0A");
    EXPECT_EQ(WordToHex(0x2000, 4), "2000");
}

} // namespace
