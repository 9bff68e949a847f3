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

class ProgrammingRanges : public ::testing::TestWithParam<RangeCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Fields, ProgrammingRanges,
    ::testing::Values(RangeCase{"Ordinary", "0010", "03FE", 1024, AddressRange{0x10, 0x3FE}},
                      RangeCase{"StartEqualsEnd", "0000", "0000", 1024, std::nullopt},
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

// A chip-type box without a list position (never the window's case: it
// keeps the last chosen chip) names no erase sequence and no cycle.
TEST_F(ChipOpsTest, OperationsThatNeedTheChipTypeDoNothingWithoutOne)
{
    VirtualChip& chip = use(5);
    host.position = -1;
    EraseChip(host, link);
    ProgramChip(host, link);
    EraseAndProgramChip(host, link);
    EXPECT_EQ(chip.traceText(), "");
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_FALSE(link.ChipBusy());
}

} // namespace
