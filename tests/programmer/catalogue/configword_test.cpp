#include "programmer/catalogue/calibration.h"
#include "programmer/catalogue/catalogueparser.h"
#include "programmer/catalogue/cataloguetexts.h"
#include "programmer/catalogue/configword.h"

#include <gtest/gtest.h>

namespace {

ChipDescription chipOf(const char* family)
{
    ChipDescription d;
    EXPECT_TRUE(ParseFamilyText(FamilyTextLines(family), d).ok);
    return d;
}

FieldSelections allAt(const ChipDescription& chip, bool last)
{
    FieldSelections s{};
    for (int k = 0; k < chip.FieldCount && k < kMaxConfigFields; ++k)
        s[k] = last ? chip.Fields[k].LastOption : 0;
    return s;
}

TEST(ComposeConfigWord, firstAndLastOptionsOfPic16f876GiveOrMaskAndFullWord)
{
    const ChipDescription chip = chipOf("mm876");
    EXPECT_EQ(ComposeConfigWord(chip, allAt(chip, false), 0x3FFF), 0x0400);
    EXPECT_EQ(ComposeConfigWord(chip, allAt(chip, true), 0x0000), 0x3FFF);
}

TEST(ComposeConfigWord, addsTheChosenOptionValues)
{
    const ChipDescription f84 = chipOf("mm84");
    // Osc = XT, Wdt = on, PwrT = on, CPfe = off
    EXPECT_EQ(ComposeConfigWord(f84, FieldSelections{1, 1, 0, 1}, 0), 0x3FF5);

    const ChipDescription f629 = chipOf("mm629");
    EXPECT_EQ(ComposeConfigWord(f629, allAt(f629, true), 0x3FFF), 0x31FF); // bits 9..11 never set
}

TEST(ComposeConfigWord, aFieldWithoutSelectionKeepsItsBitsFromTheCurrentWord)
{
    const ChipDescription chip = chipOf("mm876");
    FieldSelections s = allAt(chip, false);
    s[8].reset(); // CP shows no selection: the word held 0x1000 there
    EXPECT_EQ(ComposeConfigWord(chip, s, 0x1FCF), 0x0400 + 0x1000);
}

TEST(ComposeConfigWord, boxesBeyondTheFieldCountAddNothing)
{
    const ChipDescription chip = chipOf("mm84");
    FieldSelections s = allAt(chip, false);
    s[6] = 3; // a hidden box from an earlier chip
    EXPECT_EQ(ComposeConfigWord(chip, s, 0), 0);
}

TEST(SelectionsForConfigWord, showsEachFieldsOptionForTheWord)
{
    const ChipDescription chip = chipOf("mm876");
    const FieldSelections s = SelectionsForConfigWord(chip, 0x3F7F);
    // RC, on, off, enabled, Hprg (LVP clear), off, enabled, off, off
    const int expected[] = {3, 1, 1, 1, 0, 1, 1, 1, 3};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(s[k], expected[k]) << k;
}

TEST(SelectionsForConfigWord, aMultiBitOptionNeedsAllItsBits)
{
    const ChipDescription chip = chipOf("mm876");
    EXPECT_FALSE(SelectionsForConfigWord(chip, 0x1FCF)[8].has_value()); // bit 12 without bit 4
    EXPECT_EQ(SelectionsForConfigWord(chip, 0x1FDF)[8], 1);             // 50%hi: 0x1010
}

TEST(SelectionsForConfigWord, putsBoxesBeyondTheFieldCountAtOptionZero)
{
    const ChipDescription chip = chipOf("mm628");
    const FieldSelections s = SelectionsForConfigWord(chip, 0x3FFF);
    EXPECT_EQ(s[8], 0);
    EXPECT_EQ(s[0], 7); // ER+ = 0x13
}

TEST(SelectionsForConfigWord, aNegativeWordFromANonHexCellSelectsSafely)
{
    const ChipDescription chip = chipOf("mm629");
    const FieldSelections s = SelectionsForConfigWord(chip, -4096);
    for (int k = 0; k < 9; ++k) {
        if (s[k]) {
            EXPECT_LE(*s[k], chip.Fields[k].LastOption);
        }
    }
}

TEST(IdDigits, takeTheFourthCharacterOfEachCell)
{
    EXPECT_EQ(IdTextFromCells({"3FF1", "3FF2", "3ffa", "3FFF"}), "12aF");
    EXPECT_EQ(IdTextFromCells({"3F", "", "1", "12345"}), "F014");
}

TEST(IdDigits, replaceOnlyTheLastDigitOfTheCell)
{
    EXPECT_EQ(IdCellWithDigit("3FFF", u'A'), "3FFA");
    EXPECT_EQ(IdCellWithDigit("1234", u'5'), "1235");
    EXPECT_EQ(IdCellWithDigit("3F", u'1'), "0031");
    EXPECT_EQ(IdCellWithDigit("3FFF", u'_'), "3FFF"); // an unfilled place changes nothing
}

TEST(CalibrationCell, keepsTheHighPartWhenTheByteChanges)
{
    EXPECT_EQ(CalibrationCellWithByte("3FFF", "4C"), "3F4C");
    EXPECT_EQ(CalibrationCellWithByte("3480", "4C"), "344C");
    EXPECT_EQ(CalibrationCellWithByte("3480", "4c"), "344C");
    EXPECT_EQ(RetlwCell("FF"), "34FF");
    EXPECT_EQ(CalibrationByteText("3480"), "80");
    EXPECT_EQ(CalibrationByteText("3F"), "3F");
}

} // namespace
