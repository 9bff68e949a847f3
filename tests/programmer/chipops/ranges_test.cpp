// The ranges the operations must cope with although the hosts normally ask
// for sensible ones.

#include "programmer/chipops/operationsteps.h"
#include "testoperationhost.h"

namespace {

struct RangeCase {
    const char* name;
    std::optional<AddressRange> asked;
    int cells;
    std::optional<AddressRange> expected;
};

void PrintTo(const RangeCase& c, std::ostream* out) { *out << c.name; }

class RangesInsideTheChip : public ::testing::TestWithParam<RangeCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Requests, RangesInsideTheChip,
    ::testing::Values(RangeCase{"Ordinary", AddressRange{0x10, 0x3FE}, 1024, AddressRange{0x10, 0x3FE}},
                      RangeCase{"OneWord", AddressRange{0, 0}, 1024, AddressRange{0, 0}},
                      RangeCase{"TheLastWord", AddressRange{0x3FF, 0x3FF}, 1024, AddressRange{0x3FF, 0x3FF}},
                      RangeCase{"None", std::nullopt, 1024, std::nullopt},
                      RangeCase{"FirstAboveLast", AddressRange{0x200, 0x100}, 1024, std::nullopt},
                      RangeCase{"EndBeyondTheChip", AddressRange{0, 0x7FF}, 1024, AddressRange{0, 0x3FF}},
                      RangeCase{"StartBeyondTheChip", AddressRange{0x400, 0x7FF}, 1024, std::nullopt},
                      RangeCase{"NegativeStart", AddressRange{-1, 0x10}, 1024, std::nullopt}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(RangesInsideTheChip, StayInsideItsMemory)
{
    const RangeCase& c = GetParam();
    EXPECT_EQ(RangeInside(c.asked, c.cells), c.expected);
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
    for (int unit = 0; unit < (c.eeprom ? 128 : 2048); ++unit) {
        if (c.eeprom)
            host.memory.SetEepromCell(unit, unit == c.address ? QStringLiteral("55") : QStringLiteral("11"));
        else
            host.memory.SetFlashCell(unit, unit == c.address ? QStringLiteral("2805") : QStringLiteral("1111"));
    }
    program.flash = c.eeprom ? std::nullopt : Range(c.address, c.address);
    program.eeprom = c.eeprom ? Range(c.address, c.address) : std::nullopt;
    program.ids = program.config = false;

    for (auto operation : {&ChipOpsTest::programChip, &ChipOpsTest::eraseAndProgramChip}) {
        VirtualChip& chip = use(kPic16f628a);
        chip.restoreFactoryState();
        host.statuses.clear();
        (this->*operation)();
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
    program.flash = AddressRange{0, 0x7FF};
    onlyFlash();
    programChip();
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(chip.traceText().split(' ').count("04"), 1024 + 1);
    EXPECT_EQ(host.statuses.last(), ru("Программа - в PIC`e"));
}

// A request without a chip (never a host's case) names no sequence and no cycle.
TEST_F(ChipOpsTest, OperationsDoNothingWithoutAChip)
{
    VirtualChip& chip = use(5);
    host.chipInForce = nullptr;
    programChip();
    eraseAndProgramChip();
    readChip();
    EXPECT_EQ(chip.traceText(), "");
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_FALSE(link.ChipBusy());
}

} // namespace
