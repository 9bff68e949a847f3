// The factory calibration of the pic12f629 family through the erasing
// operations: kept as a step of the erase itself, written back before any
// other word, and on the chip wherever a later step stops.

#include "testoperationhost.h"

#include <QRegularExpression>

namespace {

const QString kProgramDone = ru("Программа - в PIC`e");
constexpr quint16 kOwnCalibration = 0x3455;  // this chip's own trim, not the factory middle value
constexpr int kOwnBandGap = 1;

class KeptCalibration_ : public ChipOpsTest
{
protected:
    VirtualChip& chip = use("pic12f675");

    void SetUp() override
    {
        chip.setFactoryCalibration(kOwnCalibration, kOwnBandGap);
        chip.restoreFactoryState();
        chip.setProgramWord(0, 0x2000);
        // An image of 256 words, none of them blank, and no calibration word.
        host.memory.ClearFlashImage();
        for (int w = 0; w < 256; ++w)
            host.memory.SetFlashCell(w, WordToHex(std::uint32_t(0x2800 + w), 4));
        host.memory.SetConfigCell(7, QStringLiteral("3FC4"));  // band-gap bits 11 in the image
        program.flash = AddressRange{0, 0x3FE};                  // "OscCal" clear
        program.eeprom.reset();
        chip.startTrace();
    }

    quint16 bandGapOnChip() const { return (chip.configurationWord() & 0x3000) >> 12; }
};

TEST_F(KeptCalibration_, IsWrittenBackRightAfterTheEraseBeforeAnyOtherWord)
{
    program.bandGap = BandGapPolicy::KeepChips;
    const ChipOutcome outcome = eraseAndProgramChip();

    ASSERT_EQ(host.statuses.last(), kProgramDone);
    EXPECT_EQ(chip.programWord(0x3FF), kOwnCalibration);
    EXPECT_EQ(bandGapOnChip(), kOwnBandGap);
    EXPECT_EQ(chip.programWord(0), 0x2800);
    // After the erase and its blank check, the first words loaded are the
    // calibration word and the configuration word with the kept bits.
    const QString trace = chip.traceText();
    const qsizetype blankCheck = trace.indexOf(QStringLiteral("09 ok 0B ok off on 04 >3FFF"));
    ASSERT_GE(blankCheck, 0) << trace.toStdString();
    const QStringList loads =
        trace.mid(blankCheck).split(u' ').filter(QRegularExpression(QStringLiteral("^<")));
    ASSERT_GE(loads.size(), 3);
    EXPECT_EQ(loads.mid(0, 3), (QStringList{"<3455", "<3FFF", "<11FF"}));
    ASSERT_TRUE(outcome.calibration.has_value());
    EXPECT_EQ(outcome.calibration->word, kOwnCalibration);
    EXPECT_EQ(outcome.calibration->bandGap, kOwnBandGap);
    EXPECT_TRUE(outcome.calibration->onChip);
    EXPECT_EQ(outcome.change, ChipChange::Complete);
}

// With "OscCal" checked the image's word is programmed over the kept one;
// the window's configuration word, band-gap bits and all, is the image's.
TEST_F(KeptCalibration_, TheImagesWordsFollowWhenTheRequestAsksForThem)
{
    host.memory.SetFlashCell(0x3FF, QStringLiteral("3466"));
    program.flash = AddressRange{0, 0x3FF};
    eraseAndProgramChip();
    ASSERT_EQ(host.statuses.last(), kProgramDone);
    EXPECT_EQ(chip.programWord(0x3FF), 0x3466);
    EXPECT_EQ(chip.configurationWord(), 0x31C4);

    program.calibration = CalibrationPolicy::KeepChips;
    program.bandGap = BandGapPolicy::KeepChips;
    chip.setFactoryCalibration(kOwnCalibration, kOwnBandGap);
    eraseAndProgramChip();
    EXPECT_EQ(chip.programWord(0x3FF), kOwnCalibration);
    EXPECT_EQ(chip.configurationWord(), 0x11C4);
}

// Programming without an erase keeps the chip's band-gap bits when asked,
// reading them from the chip just before the configuration word is written.
TEST_F(KeptCalibration_, ProgrammingKeepsTheChipsBandGapBitsWhenAsked)
{
    program.bandGap = BandGapPolicy::KeepChips;
    program.calibration = CalibrationPolicy::KeepChips;
    program.flash = AddressRange{0, 0x3FF};
    host.memory.SetFlashCell(0x3FF, QStringLiteral("3FFF"));
    programChip();
    ASSERT_EQ(host.statuses.last(), kProgramDone);
    EXPECT_EQ(chip.programWord(0x3FF), kOwnCalibration) << "0x3FF is never written";
    EXPECT_EQ(chip.configurationWord(), 0x11C4);
}

// Wherever erase-and-program stops after the erase, the chip holds its
// calibration word and band-gap bits, and the outcome says so and where it
// stopped.
struct StopCase {
    const char* name;
    int escAtWord;         // Esc once the programming shows this word's row; -1: none
    long pullAfterCalls;   // the adapter pulled this many calls into the programming; -1: never
    int unprogrammable;    // a location that will not program; -1: none
    ChipOutcome::Kind kind;
    ChipPart stoppedIn;
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopAfterTheErase : public KeptCalibration_, public ::testing::WithParamInterface<StopCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    ErasePrograms, StopAfterTheErase,
    ::testing::Values(StopCase{"EscAtTheFirstWord", 0, -1, -1, ChipOutcome::Kind::Interrupted, ChipPart::Flash},
                      StopCase{"EscAfter63Words", 63, -1, -1, ChipOutcome::Kind::Interrupted, ChipPart::Flash},
                      StopCase{"AdapterPulledWhileProgramming", -1, 5000, -1, ChipOutcome::Kind::NoLink,
                               ChipPart::Flash},
                      StopCase{"FlashWordThatWillNotProgram", -1, -1, 0x40, ChipOutcome::Kind::VerifyFailed,
                               ChipPart::Flash}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(StopAfterTheErase, LeavesTheKeptCalibrationOnTheChip)
{
    const StopCase& c = GetParam();
    program.bandGap = BandGapPolicy::KeepChips;
    if (c.unprogrammable >= 0)
        chip.setUnprogrammableAddress(c.unprogrammable);
    host.duringOperation = [this, &c] {
        if (host.statuses.last() != ru("Запись Flash"))
            return;
        if (c.escAtWord >= 0 && host.addressTexts.contains(WordToHex(std::uint32_t(c.escAtWord & ~0xF), 4)))
            host.abort = true;
        if (c.pullAfterCalls >= 0 && !adapter.pulled()) {
            adapter.pullAfterCalls(c.pullAfterCalls);
            host.duringOperation = nullptr;
        }
    };
    const ChipOutcome outcome = eraseAndProgramChip();
    adapter.pullAfterCalls(std::nullopt);

    EXPECT_EQ(outcome.kind, c.kind);
    EXPECT_EQ(outcome.change, ChipChange::Incomplete);
    EXPECT_EQ(outcome.stoppedAt.part, c.stoppedIn);
    ASSERT_TRUE(outcome.calibration.has_value());
    EXPECT_EQ(outcome.calibration->word, kOwnCalibration);
    EXPECT_EQ(outcome.calibration->bandGap, kOwnBandGap);
    EXPECT_TRUE(outcome.calibration->onChip);
    EXPECT_EQ(chip.programWord(0x3FF), kOwnCalibration);
    EXPECT_EQ(bandGapOnChip(), kOwnBandGap);
    EXPECT_TRUE(portClosed());
}

// Where the write-back itself cannot happen (the link lost during the
// erase), the outcome still holds the values kept, and says the chip lacks
// them.
TEST_F(KeptCalibration_, LinkLostDuringTheEraseLeavesTheKeptValuesInTheOutcome)
{
    // At the walk's row 03F0 the walk, the two reads and the erase's Load
    // Configuration and Bulk Erase Program Memory take some 660 line calls:
    // the adapter goes during the Bulk Erase Data Memory that follows.
    host.duringOperation = [this] {
        if (host.addressTexts.contains(QStringLiteral("03F0")) && !adapter.pulled()) {
            adapter.pullAfterCalls(670);
            host.duringOperation = nullptr;
        }
    };
    const ChipOutcome outcome = eraseAndProgramChip();
    adapter.pullAfterCalls(std::nullopt);
    ASSERT_EQ(outcome.kind, ChipOutcome::Kind::NoLink);
    EXPECT_EQ(chip.programWord(0x3FF), 0x3FFF) << "erased, and nothing written back";
    EXPECT_EQ(outcome.change, ChipChange::Incomplete);
    EXPECT_EQ(outcome.stoppedAt.part, ChipPart::Erase);
    ASSERT_TRUE(outcome.calibration.has_value());
    EXPECT_EQ(outcome.calibration->word, kOwnCalibration);
    EXPECT_EQ(outcome.calibration->bandGap, kOwnBandGap);
    EXPECT_FALSE(outcome.calibration->onChip);
}

} // namespace
