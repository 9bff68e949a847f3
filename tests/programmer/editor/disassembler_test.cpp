#include "programmer/editor/disassembler.h"

#include "common/hextext.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    std::int32_t word;
    const char* text;
};

void ExpectTexts(std::initializer_list<Case> cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(DisassembleWord(c.word).toStdString(), c.text) << std::hex << c.word;
}

TEST(DisassembleWord, KnownWords)
{
    ExpectTexts({
        {0x0000, "nop"},        {0x0060, "nop"},          {0x0008, "return"},     {0x0009, "retfie"},
        {0x0063, "sleep"},      {0x0064, "clrwdt"},       {0x0001, "dw 0001h"},   {0x0083, "movwf 03h"},
        {0x0103, "clrw"},       {0x0185, "clrf 05h"},     {0x0703, "addwf 03h,w"}, {0x0783, "addwf 03h"},
        {0x1683, "bsf 03h,5"},  {0x1C03, "btfss 03h,0"},  {0x2805, "goto 0005h"}, {0x2FFF, "goto 07FFh"},
        {0x3400, "retlw 00h"},  {0x3B00, "dw 3B00h"},     {0x3FFF, "addlw FFh"},  {0x4000, "dw 4000h"},
        {0xFFFF, "dw FFFFh"},
    });
}

TEST(DisassembleWord, BoundariesBetweenDecodeRows)
{
    ExpectTexts({
        {0x007F, "dw 007Fh"},   {0x0080, "movwf 00h"},    {0x00FF, "movwf 7Fh"},
        {0x0100, "clrw"},       {0x017F, "clrw"},         {0x0180, "clrf 00h"},   {0x01FF, "clrf 7Fh"},
        {0x0200, "subwf 00h,w"}, {0x0FFF, "incfsz 7Fh"},  {0x1000, "bcf 00h,0"},  {0x13FF, "bcf 7Fh,7"},
        {0x1400, "bsf 00h,0"},  {0x1800, "btfsc 00h,0"},  {0x1FFF, "btfss 7Fh,7"}, {0x2000, "call 0000h"},
        {0x27FF, "call 07FFh"}, {0x2800, "goto 0000h"},   {0x3000, "movlw 00h"},  {0x33FF, "movlw FFh"},
        {0x37FF, "retlw FFh"},  {0x3800, "iorlw 00h"},    {0x3900, "andlw 00h"},  {0x3A00, "xorlw 00h"},
        {0x3AFF, "xorlw FFh"},  {0x3BFF, "dw 3BFFh"},     {0x3C00, "sublw 00h"},  {0x3DFF, "sublw FFh"},
        {0x3E00, "addlw 00h"},
    });
}

TEST(DisassembleWord, RegisterFileOpcodesFollowTheHighByte)
{
    // H = 0x02..0x0F names entries 8..21 in table order; bit 7 chooses ",w".
    for (int high = 0x02; high <= 0x0F; ++high) {
        const PicR& entry = MnemonicTable[std::size_t(high + 6)];
        EXPECT_EQ(entry.code, high << 8);
        EXPECT_EQ(DisassembleWord(high << 8 | 0x25), QString::fromLatin1(entry.mnemonic) + " 25h,w");
        EXPECT_EQ(DisassembleWord(high << 8 | 0xA5), QString::fromLatin1(entry.mnemonic) + " 25h");
    }
}

TEST(DisassembleWord, OtherLowBytesOfTheZeroPageAreDataWords)
{
    for (int low = 0; low < 0x80; ++low) {
        const bool decoded = low == 0x00 || low == 0x20 || low == 0x40 || low == 0x60 || low == 0x08
                             || low == 0x09 || low == 0x63 || low == 0x64;
        EXPECT_EQ(DisassembleWord(low).startsWith("dw "), !decoded) << low;
    }
}

TEST(DisassembleWord, ValueOutsideSixteenBitsIsDecodedByItsLowSixteenBits)
{
    // Only a cell with characters other than hex digits reads below zero.
    EXPECT_EQ(DisassembleWord(HexToWord(QStringLiteral("G000"))), "dw F000h");
    EXPECT_EQ(DisassembleWord(HexToWord(QStringLiteral("ZZZZ"))), "dw EEEFh");
    EXPECT_EQ(DisassembleWord(-1), "dw FFFFh");
    EXPECT_EQ(DisassembleWord(0x13FFF), "addlw FFh");
}

} // namespace
