// The ranges and chip positions the operations must cope with although the
// window's fields normally hold sensible values.

#include "programmer/chipops/operationsteps.h"
#include "testoperationhost.h"

namespace {

struct RangeCase {
    const char* name;
    const char* begin;
    const char* end;
    int chipCells;
    std::optional<AddressRange> expected;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class ProgrammingRanges : public ::testing::TestWithParam<RangeCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Fields, ProgrammingRanges,
    ::testing::Values(RangeCase{"Ordinary", "0010", "03FE", 1024, AddressRange{0x10, 0x3FE}},
                      RangeCase{"StartEqualsEnd", "0000", "0000", 1024, AddressRange{0, 0}},
                      RangeCase{"StartEqualsEndAtTheLastWord", "03FF", "03FF", 1024, AddressRange{0x3FF, 0x3FF}},
                      RangeCase{"StartAboveEnd", "0200", "0100", 1024, std::nullopt},
                      RangeCase{"UnfilledStart", "_000", "03FE", 1024, std::nullopt},
                      RangeCase{"UnfilledEnd", "0000", "_3FE", 1024, std::nullopt},
                      RangeCase{"UnfilledLastPlace", "0000", "03F_", 1024, AddressRange{0, 0x3EF}},
                      RangeCase{"EndBeyondTheChip", "0000", "07FF", 1024, AddressRange{0, 0x3FF}},
                      RangeCase{"EndBeyondTheImage", "0000", "FFFF", 8192, AddressRange{0, 0x1FFF}},
                      RangeCase{"StartBeyondTheChip", "0400", "07FF", 1024, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(ProgrammingRanges, StayInsideTheChipAndTheImage)
{
    const RangeCase& c = GetParam();
    const std::optional<AddressRange> range =
        ProgrammingRange(QString::fromLatin1(c.begin), QString::fromLatin1(c.end), c.chipCells, 8192);
    ASSERT_EQ(range.has_value(), c.expected.has_value());
    if (range) {
        EXPECT_EQ(range->start, c.expected->start);
        EXPECT_EQ(range->end, c.expected->end);
    }
}

// One word or byte: start equal to end. Its neighbours in the image hold
// other values, which must not reach the chip.
struct OneUnitCase {
    const char* name;
    bool eeprom;
    int address;
};

void PrintTo(const OneUnitCase& c, std::ostream* out) { *out << c.name; }

class OneUnitRanges : public ChipOpsTest, public ::testing::WithParamInterface<OneUnitCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Addresses, OneUnitRanges,
    ::testing::Values(OneUnitCase{"FlashWord0", false, 0}, OneUnitCase{"FlashMiddleWord", false, 0x123},
                      OneUnitCase{"FlashLastWord", false, 0x7FF}, OneUnitCase{"EepromByte0", true, 0},
                      OneUnitCase{"EepromMiddleByte", true, 0x40}, OneUnitCase{"EepromLastByte", true, 0x7F}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(OneUnitRanges, ProgramAndVerifyThatOneUnit)
{
    const OneUnitCase& c = GetParam();
    constexpr int kPic16f628a = 3;  // 2048 words, 128 EEPROM bytes
    const QString at = c.eeprom ? ByteToHex(std::uint8_t(c.address)) : WordToHex(std::uint32_t(c.address), 4);
    for (int unit = 0; unit < (c.eeprom ? 128 : 2048); ++unit) {
        if (c.eeprom)
            host.memory.SetEepromCell(unit, unit == c.address ? QStringLiteral("55") : QStringLiteral("11"));
        else
            host.memory.SetFlashCell(unit, unit == c.address ? QStringLiteral("2805") : QStringLiteral("1111"));
    }
    host.pgmFL = !c.eeprom;
    host.pgmEE = c.eeprom;
    host.pgmID = host.pgmCfg = false;
    (c.eeprom ? host.begEE : host.begFL) = at;
    (c.eeprom ? host.endEE : host.endFL) = at;

    for (auto operation : {ProgramChip, EraseAndProgramChip}) {
        VirtualChip& chip = use(kPic16f628a);
        chip.restoreFactoryState();
        host.statuses.clear();
        operation(host, link);
        EXPECT_EQ(host.statuses.last(), ru("Программа - в PIC`e"));
        for (int unit = 0; unit < (c.eeprom ? 128 : 2048); ++unit) {
            const int held = c.eeprom ? chip.eepromByte(unit) : chip.programWord(unit);
            const int wanted = unit != c.address ? (c.eeprom ? 0xFF : 0x3FFF) : (c.eeprom ? 0x55 : 0x2805);
            ASSERT_EQ(held, wanted) << unit;
        }
        // Loaded, programmed and read back once.
        const QStringList trace = chip.traceText().split(' ');
        EXPECT_EQ(trace.count(c.eeprom ? "03" : "02"), 1) << chip.traceText().toStdString();
        EXPECT_EQ(trace.count(c.eeprom ? ">3F55" : ">2805"), 1) << chip.traceText().toStdString();
        EXPECT_EQ(host.progress, 100);
    }
}

// Programming to an end beyond the chip's memory would walk its wrapped
// address counter over its low words with the image's blank words.
TEST_F(ChipOpsTest, ProgrammingEndBeyondTheChipLeavesItsLowWordsAlone)
{
    VirtualChip& chip = use(5);
    chip.restoreFactoryState();
    host.memory.SetFlashCell(0, QStringLiteral("2805"));
    host.memory.SetFlashCell(0x3FF, QStringLiteral("3480"));
    host.begFL = QStringLiteral("0000");
    host.endFL = QStringLiteral("07FF");
    host.pgmEE = host.pgmID = host.pgmCfg = false;
    ProgramChip(host, link);
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(chip.traceText().split(' ').count("04"), 1024 + 1);
    EXPECT_EQ(host.statuses.last(), ru("Программа - в PIC`e"));
}

// Without a chip in force (never the window's case: it keeps the last
// chosen chip) there is no erase sequence and no cycle.
TEST_F(ChipOpsTest, OperationsThatNeedTheChipTypeDoNothingWithoutOne)
{
    VirtualChip& chip = use(5);
    host.chipInForce = nullptr;
    EraseChip(host, link);
    ProgramChip(host, link);
    EraseAndProgramChip(host, link);
    EXPECT_EQ(chip.traceText(), "");
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_FALSE(link.ChipBusy());
}

} // namespace
