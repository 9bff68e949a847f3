#include "testoperationhost.h"

namespace {

struct EraseSequenceCase {
    const char* name;
    int position;
    const char* sequence;  // what the chip decodes, from power-up to the end
};

class EraseSequence : public ChipOpsTest, public ::testing::WithParamInterface<EraseSequenceCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Chips, EraseSequence,
    ::testing::Values(
        EraseSequenceCase{"pic16f876", 0,
                          "on 00 <3FFF 06 06 06 06 06 06 06 01 07 08 ok 01 07 off on 04 >3FFF off"},
        EraseSequenceCase{"pic16f876a", 1, "on 00 <3FFF 1F ok 08 ok 17 off on 04 >3FFF off"},
        EraseSequenceCase{"pic16f628a", 3, "on 00 <3FFF 09 ok 0B ok off on 04 >3FFF off"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(EraseSequence, ErasesWithTheChipsSequenceAndChecksWordZero)
{
    VirtualChip& chip = use(GetParam().position);
    chip.setProgramWord(0, 0x2805);
    chip.setEepromByte(1, 0x12);
    chip.startTrace();
    eraseChip();

    EXPECT_EQ(chip.traceText(), QString::fromLatin1(GetParam().sequence));
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.eepromByte(1), 0xFF);
    EXPECT_EQ(host.statuses, (QStringList{ru("Стирание PIC"), ru("PIC чистый")}));
    EXPECT_EQ(host.questionsAsked, 1);
    EXPECT_EQ(host.answer, EraseAnswer::None) << "the answer is used once";
    EXPECT_FALSE(host.everShowedProgress);
    EXPECT_TRUE(portClosed());
    EXPECT_FALSE(link.ChipBusy());
}

class EraseCalibrationChip : public ChipOpsTest
{
protected:
    VirtualChip& chip = use(5);

    void SetUp() override
    {
        chip.setProgramWord(0, 0x2805);
        chip.setProgramWord(0x3FF, 0x3480);
        chip.setConfigAreaWord(7, 0x31A4);
        host.memory.SetFlashCell(0x3FF, QStringLiteral("3455"));
        host.memory.SetConfigCell(7, QStringLiteral("3FC4"));
        chip.startTrace();
    }
};

TEST_F(EraseCalibrationChip, KeepsTheCalibrationWordAndBandGapBits)
{
    eraseChip();

    EXPECT_EQ(host.memory.FlashCell(0x3FF), "3480");
    EXPECT_EQ(host.calibrationText, "80");
    EXPECT_EQ(host.calibrationOrigin, OriginColour::Blue);
    EXPECT_EQ(host.memory.ConfigCell(7), "31FF");
    EXPECT_EQ(host.bandGapChoice, 3);
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.programWord(0x3FF), 0x3480);
    EXPECT_EQ(chip.configurationWord(), 0x31FF);
    EXPECT_EQ(host.statuses, (QStringList{ru("Стирание PIC"), ru("PIC чистый")}));
    EXPECT_EQ(host.memory.Origin(ImagePart::Flash), OriginColour::Blue);
    EXPECT_EQ(host.memory.Origin(ImagePart::Config), OriginColour::Blue);
    EXPECT_TRUE(host.everShowedProgress);
    EXPECT_EQ(host.progressValues.last(), 1022 * 100 / 1023);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_TRUE(portClosed());
}

TEST_F(EraseCalibrationChip, RestoresTheConfigurationWordWithEachBandGapValue)
{
    for (int bandGap = 0; bandGap < 4; ++bandGap) {
        SCOPED_TRACE(bandGap);
        chip.setProgramWord(0, 0x2805);
        chip.setConfigAreaWord(7, static_cast<quint16>(bandGap << 12 | 0x00A4));
        eraseChip();

        const auto kept = static_cast<quint16>(bandGap << 12 | 0x01FF);
        EXPECT_EQ(host.statuses.last(), ru("PIC чистый"));
        EXPECT_EQ(host.bandGapChoice, bandGap);
        EXPECT_EQ(host.memory.ConfigCell(7), WordToHex(kept, 4));
        EXPECT_EQ(chip.configurationWord(), kept);
        EXPECT_EQ(chip.programWord(0), 0x3FFF);
    }
}

// Under code protection program memory reads 0x0000: that is no calibration
// word, so the erase keeps the image's RETLW, or the factory middle value.
TEST_F(EraseCalibrationChip, CodeProtectedChipKeepsTheCalibrationWordOfTheImage)
{
    struct Case {
        const char* imageWord;
        const char* kept;
    };
    const std::vector<Case> cases{{"3455", "3455"}, {"3FFF", "3480"}, {"2805", "3480"}, {"34", "3480"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.imageWord);
        chip.setProgramWord(0x3FF, 0x3470);
        chip.setConfigAreaWord(7, 0x3124);  // CP on: bit 7 clear; band-gap bits 11
        host.memory.SetFlashCell(0x3FF, QString::fromLatin1(c.imageWord));
        host.memory.SetOrigin(ImagePart::Flash, OriginColour::Black);
        host.calibrationOrigin = OriginColour::Blue;
        eraseChip();

        EXPECT_EQ(host.statuses.last(), ru("PIC чистый"));
        EXPECT_EQ(host.memory.FlashCell(0x3FF), c.kept);
        EXPECT_EQ(host.calibrationText, QString::fromLatin1(c.kept).right(2));
        EXPECT_EQ(host.calibrationOrigin, OriginColour::Black) << "not from the chip";
        EXPECT_EQ(host.memory.Origin(ImagePart::Flash), OriginColour::Black);
        EXPECT_EQ(chip.programWord(0x3FF), HexToWord(QString::fromLatin1(c.kept)));
        EXPECT_EQ(chip.configurationWord(), 0x31FF);
    }
}

TEST_F(EraseCalibrationChip, ChipThatWillNotEraseGetsNothingWrittenBack)
{
    chip.setEraseHasNoEffect(true);
    eraseChip();

    EXPECT_EQ(host.statuses.last(), ru("PIC не стирается"));
    EXPECT_EQ(chip.programWord(0), 0x2805);
    const QStringList trace = chip.traceText().split(' ');
    EXPECT_EQ(trace.count("02"), 0);
    EXPECT_EQ(trace.count("08"), 0);
    // The image holds what was saved.
    EXPECT_EQ(host.memory.FlashCell(0x3FF), "3480");
    EXPECT_EQ(host.memory.ConfigCell(7), "31FF");
}

TEST_F(EraseCalibrationChip, CancelLeavesChipAndImageUntouched)
{
    host.answerToGive = EraseAnswer::Cancel;
    eraseChip();

    EXPECT_EQ(chip.traceText(), "on off");
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(host.memory.FlashCell(0x3FF), "3455");
    EXPECT_EQ(host.memory.ConfigCell(7), "3FC4");
    EXPECT_EQ(host.statuses, (QStringList{ru("Стирание PIC"), QString()}));
    EXPECT_EQ(host.answer, EraseAnswer::None);
    EXPECT_FALSE(host.questionStanding);
    EXPECT_TRUE(portClosed());
    EXPECT_FALSE(link.ChipBusy());
}

TEST_F(EraseCalibrationChip, EscDuringTheSaveWalkErasesNothing)
{
    int calls = 0;
    host.duringOperation = [&] {
        if (++calls == 100)
            host.abort = true;
    };
    eraseChip();

    EXPECT_EQ(host.statuses.last(), ru("Чтение Flash прервано"));
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(host.memory.FlashCell(0x3FF), "3455");
    EXPECT_FALSE(chip.traceText().contains("09"));
    EXPECT_TRUE(portClosed());
}

TEST_F(EraseCalibrationChip, CalibrationWordThatWillNotProgramIsReported)
{
    chip.setConfigAreaWord(7, 0x21A4);  // band-gap bits 10
    chip.setUnprogrammableAddress(0x3FF);
    eraseChip();
    EXPECT_EQ(host.statuses.last(), ru("Ош. a03ff w3480 r3FFF"));
    EXPECT_EQ(host.memory.ConfigCell(7), "21FF");
    EXPECT_EQ(chip.configurationWord(), 0x31FF) << "the erased word: band-gap bits 10 not restored";
}

TEST_F(ChipOpsTest, EraseDoesNothingWhileAnotherOperationRuns)
{
    VirtualChip& chip = use(3);
    chip.setProgramWord(0, 0x2805);
    link.SetChipBusy(true);
    eraseChip();
    EXPECT_EQ(chip.traceText(), "");
    EXPECT_TRUE(host.statuses.isEmpty());
    EXPECT_EQ(host.questionsAsked, 0);
    EXPECT_TRUE(link.ChipBusy()) << "the running operation keeps its mark";
}

} // namespace
