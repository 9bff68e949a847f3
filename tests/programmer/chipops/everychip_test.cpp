// Every chip of the chip table through every operation on port "sim": what
// the table says of it (sizes, device ID, erase, cycles) must take on its
// virtual chip, the new rows as much as the old.

#include "testoperationhost.h"

namespace {

const QString kProgramDone = ru("Программа - в PIC`e");

class EveryChip : public ChipOpsTest, public ::testing::WithParamInterface<QString>
{
protected:
    const ChipType& type() const { return ChipNamed(GetParam()); }

    // The last program word that is the user's: below the calibration word
    // on the chips that keep one there.
    int lastWord() const { return type().flashWords - (type().hasCalibration ? 2 : 1); }

    // Words at both ends of the Flash, bytes at both ends of the EEPROM, an
    // ID word and the configuration word with every field at its last option.
    void imageToProgram()
    {
        host.memory.SetFlashCell(0, QStringLiteral("2805"));
        host.memory.SetFlashCell(lastWord(), QStringLiteral("0123"));
        host.memory.SetEepromCell(0, QStringLiteral("55"));
        host.memory.SetEepromCell(type().eepromBytes - 1, QStringLiteral("AA"));
        host.memory.SetConfigCell(1, QStringLiteral("0007"));
        host.memory.SetConfigCell(7, WordToHex(type().configBits, 4));
        program.flash = AddressRange{0, lastWord()};
        program.eeprom = AddressRange{0, type().eepromBytes - 1};
    }
};

INSTANTIATE_TEST_SUITE_P(Table, EveryChip, ::testing::ValuesIn(ChipNames()),
                         [](const auto& test) { return test.param.toStdString(); });

TEST_P(EveryChip, IsIdentifiedProgrammedVerifiedReadAndErased)
{
    VirtualChip& chip = use(GetParam());
    chip.restoreFactoryState();

    if (type().hasDeviceId()) {
        const QString inSocket = GetParam();
        adapter.setSocketChooser([inSocket] { return inSocket; });
        host.applyChip(DefaultChip());
        EXPECT_TRUE(identifyChip().completed());
        EXPECT_EQ(host.selectedChip, &type());
        EXPECT_EQ(host.chipBoxText, GetParam());
        host.applyChip(type());
    }

    imageToProgram();
    ASSERT_EQ(programChip().kind, ChipOutcome::Kind::Completed) << host.statuses.join(u'|').toStdString();
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(chip.programWord(lastWord()), 0x0123);
    EXPECT_EQ(chip.eepromByte(type().eepromBytes - 1), 0xAA);
    EXPECT_EQ(chip.configAreaWord(1), 0x0007);
    EXPECT_EQ(chip.configurationWord() & type().configBits, type().configBits);
    EXPECT_FALSE(chip.traceText().contains(QStringLiteral("cut"))) << "every cycle given its time";

    EXPECT_EQ(VerifyChip(host, link, program).kind, ChipOutcome::Kind::Completed);
    chip.setProgramWord(lastWord(), 0x0124);
    const ChipOutcome differs = VerifyChip(host, link, program);
    ASSERT_EQ(differs.kind, ChipOutcome::Kind::Differs);
    ASSERT_EQ(differs.differences.size(), 1);
    EXPECT_EQ(differs.differences[0].address, lastWord());

    read.flashLast = type().flashWords - 1;
    read.eepromLast = type().eepromBytes - 1;
    host.memory.ClearFlashImage();
    ASSERT_TRUE(readChip().completed());
    EXPECT_EQ(host.memory.FlashCell(lastWord()), "0124");
    EXPECT_EQ(host.memory.EepromCell(type().eepromBytes - 1), "AA");
    EXPECT_EQ(host.memory.ConfigCell(6), WordToHex(chip.configAreaWord(6), 4));

    ASSERT_TRUE(eraseChip().completed());
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.eepromByte(0), 0xFF);
    EXPECT_EQ(chip.programWord(0x3FF), type().hasCalibration ? 0x3480 : 0x3FFF);

    imageToProgram();
    EXPECT_EQ(eraseAndProgramChip().kind, ChipOutcome::Kind::Completed);
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(chip.programWord(lastWord()), 0x0123);
    EXPECT_TRUE(portClosed());
}

} // namespace
