#include "programmer/catalogue/catalogueparser.h"
#include "programmer/catalogue/cataloguetexts.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

struct FamilyExpectation {
    const char* family;
    const char* chipName;
    int flashWords;
    int eepromBytes;
    int progAlgorithm;
    int fieldCount;
    int orMask;
    bool hasOscCal;
    // caption and mask of each field, in order
    std::vector<std::pair<const char*, int>> fields;
};

const std::vector<FamilyExpectation>& expectations()
{
    static const std::vector<FamilyExpectation> rows = {
        {"mm876", "pic16f876", 8192, 256, 1, 9, 0x0400, false,
         {{"Osc", 0x3}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"BOD", 0x40}, {"LVP", 0x80},
          {"CPD", 0x100}, {"Wrt", 0x200}, {"Deb", 0x800}, {"CP", 0x3030}}},
        {"mm876a", "pic16f876a", 8192, 256, 3, 9, 0x1030, false,
         {{"Osc", 0x3}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"BOR", 0x40}, {"LVP", 0x80},
          {"CPD", 0x100}, {"Wrt", 0x600}, {"Deb", 0x800}, {"CP", 0x2000}}},
        {"mm628", "pic16f628", 2048, 128, 1, 8, 0x0200, false,
         {{"Osc", 0x13}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"Mclr", 0x20}, {"BOD", 0x40},
          {"LVP", 0x80}, {"CPD", 0x100}, {"CP", 0x3C00}}},
        {"mm628a", "pic16f628a", 2048, 128, 2, 8, 0x1E00, false,
         {{"Osc", 0x13}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"Mclr", 0x20}, {"BOD", 0x40},
          {"LVP", 0x80}, {"CPD", 0x100}, {"CP", 0x2000}}},
        {"mm629", "pic12f629", 1024, 128, 2, 8, 0x0000, true,
         {{"Osc", 0x7}, {"Wdt", 0x8}, {"PwrT", 0x10}, {"Mclr", 0x20}, {"BOD", 0x40},
          {"CP", 0x80}, {"CD", 0x100}, {"BG", 0x3000}}},
        {"mm84", "pic16f84a", 1024, 64, 1, 4, 0x0000, false,
         {{"Osc", 0x3}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"CPfe", 0x3FF0}}},
        {"mm627a", "pic16f627a", 1024, 128, 2, 8, 0x1E00, false,
         {{"Osc", 0x13}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"Mclr", 0x20}, {"BOD", 0x40},
          {"LVP", 0x80}, {"CPD", 0x100}, {"CP", 0x2000}}},
        {"mm648a", "pic16f648a", 4096, 256, 2, 8, 0x1E00, false,
         {{"Osc", 0x13}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"Mclr", 0x20}, {"BOD", 0x40},
          {"LVP", 0x80}, {"CPD", 0x100}, {"CP", 0x2000}}},
        {"mm873a", "pic16f873a", 4096, 128, 3, 9, 0x1030, false,
         {{"Osc", 0x3}, {"Wdt", 0x4}, {"PwrT", 0x8}, {"BOR", 0x40}, {"LVP", 0x80},
          {"CPD", 0x100}, {"Wrt", 0x600}, {"Deb", 0x800}, {"CP", 0x2000}}},
    };
    return rows;
}

TEST(BuiltInCatalogue, hasNoProblems)
{
    EXPECT_TRUE(CheckBuiltInCatalogue().isEmpty()) << CheckBuiltInCatalogue().join("\n").toStdString();
}

TEST(BuiltInCatalogue, parsesEachFamilyIntoItsDescription)
{
    for (const auto& row : expectations()) {
        SCOPED_TRACE(row.family);
        ChipDescription d;
        const auto result = ParseFamilyText(FamilyTextLines(row.family), d);
        ASSERT_TRUE(result.ok) << result.error.toStdString();
        EXPECT_EQ(result.chipName, row.chipName);
        EXPECT_EQ(d.FlashWords, row.flashWords);
        EXPECT_EQ(d.EepromBytes, row.eepromBytes);
        EXPECT_EQ(d.ProgAlgorithm, row.progAlgorithm);
        EXPECT_EQ(d.FieldCount, row.fieldCount);
        EXPECT_EQ(d.OrMask, row.orMask);
        EXPECT_EQ(d.HasOscCal, row.hasOscCal);
        if (row.hasOscCal) {
            EXPECT_EQ(d.OscCalAddress, 0x3FF);
        }
        ASSERT_EQ(int(row.fields.size()), row.fieldCount);
        std::int32_t covered = d.OrMask;
        for (int k = 0; k < row.fieldCount; ++k) {
            EXPECT_EQ(d.Fields[k].Caption, row.fields[k].first) << k;
            EXPECT_EQ(d.Fields[k].FieldMask, row.fields[k].second) << k;
            EXPECT_EQ(d.Fields[k].OptionValues[0], 0) << k;
            covered |= d.Fields[k].FieldMask;
        }
        EXPECT_EQ(covered, QString::fromLatin1(row.family) == "mm629" ? 0x31FF : 0x3FFF);
        EXPECT_EQ(d.ImplementedConfigBits(), covered & ~d.OrMask);
    }
}

TEST(BuiltInCatalogue, keepsEverySpaceOfItsLines)
{
    EXPECT_EQ(FamilyTextLines("mm876")[9], u8("Wrt   запр,разр.   $200.    Запись программы через EECON"));
    EXPECT_EQ(FamilyTextLines("mm876a").last(), "");
    EXPECT_EQ(FamilyTextLines("mm629").last(), "OscCal=1, A=$3ff");
}

TEST(FieldLine, readsNamesValuesMaskAndHint)
{
    ConfigField field;
    const QString error = ParseFieldLine(u8("CP   100%,50%hi,3%hi,выкл. $1010,$2020,$3030. Защита программы"), field);
    ASSERT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(field.Caption, "CP");
    EXPECT_EQ(field.LastOption, 3);
    EXPECT_EQ(field.OptionNames[1], "50%hi");
    EXPECT_EQ(field.OptionNames[3], u8("выкл"));
    EXPECT_EQ(field.OptionValues[0], 0);
    EXPECT_EQ(field.OptionValues[1], 0x1010);
    EXPECT_EQ(field.OptionValues[2], 0x2020);
    EXPECT_EQ(field.OptionValues[3], 0x3030);
    EXPECT_EQ(field.FieldMask, 0x3030);
    EXPECT_EQ(field.Hint, u8("Защита программы"));
}

TEST(FieldLine, anEightNameOscFieldFillsAllSlots)
{
    ConfigField field;
    ASSERT_TRUE(ParseFieldLine("Osc  LP,XT,HS,EC,IRC,IRC+,ER,ER+. 1,2,3,$10,$11,$12,$13. x", field).isEmpty());
    EXPECT_EQ(field.LastOption, 7);
    EXPECT_EQ(field.OptionNames[7], "ER+");
    EXPECT_EQ(field.FieldMask, 0x13);
}

TEST(FieldLine, cutsTheHintTo256Characters)
{
    ConfigField field;
    ASSERT_TRUE(ParseFieldLine("Wdt  a,b. 4. " + QString(300, QChar(u'h')), field).isEmpty());
    EXPECT_EQ(field.Hint.size(), 256);
}

struct MalformedLine {
    const char* name;
    const char* line;
};

class MalformedFieldLine : public ::testing::TestWithParam<MalformedLine> {};

TEST_P(MalformedFieldLine, isReportedAndLeavesTheFieldAlone)
{
    ConfigField field;
    field.Caption = "kept";
    EXPECT_FALSE(ParseFieldLine(u8(GetParam().line), field).isEmpty()) << GetParam().name;
    EXPECT_EQ(field.Caption, "kept");
}

INSTANTIATE_TEST_SUITE_P(Table, MalformedFieldLine, ::testing::Values(
    MalformedLine{"no closing separator", "Osc  LP,XT,HS,RC 1,2,3.   hint"},
    MalformedLine{"nine options", "Osc  a,b,c,d,e,f,g,h,i. 1,2,3,4,5,6,7,8. hint"},
    MalformedLine{"too few values", "Osc  LP,XT,HS,RC. 1,2.   hint"},
    MalformedLine{"unreadable value", "Osc  LP,XT. x1.   hint"},
    MalformedLine{"no caption", "Osc"}),
    [](const auto& row) { return "row" + std::to_string(row.index); });

TEST(FamilyText, namesAndIdItemsAfterTheFirstHaveNoEffect)
{
    QStringList lines = FamilyTextLines("mm629");
    ChipDescription plain;
    ASSERT_TRUE(ParseFamilyText(lines, plain).ok);
    lines[2] = "pic99f999 id=$FFFF";
    lines[1] = "pic12f675 id=????";
    ChipDescription changed;
    const auto result = ParseFamilyText(lines, changed);
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.chipName, "pic12f629");
    EXPECT_EQ(changed.FlashWords, plain.FlashWords);
    EXPECT_EQ(changed.FieldCount, plain.FieldCount);
}

TEST(FamilyText, aMalformedTextLeavesTheDescriptionUntouched)
{
    QStringList lines = FamilyTextLines("mm84");
    lines.removeAt(lines.indexOf("or=$0  ;не исп бит =1"));
    ChipDescription d;
    ASSERT_TRUE(ParseFamilyText(FamilyTextLines("mm876"), d).ok);
    const auto result = ParseFamilyText(lines, d);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(d.FieldCount, 9);
    EXPECT_EQ(d.FlashWords, 8192);
}

TEST(FamilyText, fieldsBeyondTheCountKeepWhatAnEarlierChipLeft)
{
    ChipDescription d;
    ASSERT_TRUE(ParseFamilyText(FamilyTextLines("mm876"), d).ok);
    ASSERT_TRUE(ParseFamilyText(FamilyTextLines("mm84"), d).ok);
    EXPECT_EQ(d.FieldCount, 4);
    EXPECT_EQ(d.Fields[8].Caption, "CP");
    EXPECT_EQ(d.Fields[3].Caption, "CPfe");
}

} // namespace
