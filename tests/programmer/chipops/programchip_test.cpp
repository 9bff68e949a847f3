#include "testoperationhost.h"

#include <QRegularExpression>

namespace {

const QString kProgramDone = ru("Программа - в PIC`e");

class ProgramChipTest : public ChipOpsTest
{
protected:
    QStringList traceWords(const VirtualChip& chip) const { return chip.traceText().split(' '); }

    // The ranges to program; start above end is none.
    void ranges(int begFL, int endFL, int begEE, int endEE)
    {
        program.flash = Range(begFL, endFL);
        program.eeprom = Range(begEE, endEE);
    }
};

TEST_F(ProgramChipTest, ProgramsDifferingWordsAndVerifiesEveryPart)
{
    VirtualChip& chip = use(3);  // pic16f628a
    host.memory.SetFlashCell(0, QStringLiteral("2805"));
    host.memory.SetFlashCell(0x7FF, QStringLiteral("0008"));
    host.memory.SetEepromCell(0x10, QStringLiteral("55"));
    host.memory.SetConfigCell(0, QStringLiteral("0001"));
    host.memory.SetConfigCell(7, QStringLiteral("3F18"));
    ranges(0x0000, 0x07FF, 0x00, 0x7F);
    programChip();

    EXPECT_EQ(host.statuses, (QStringList{ru("Запись Flash"), ru("Запись EEprom"), kProgramDone}));
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(chip.programWord(0x7FF), 0x0008);
    EXPECT_EQ(chip.eepromByte(0x10), 0x55);
    EXPECT_EQ(chip.configAreaWord(0), 0x0001);
    EXPECT_EQ(chip.configurationWord() & 0x21FF, 0x2118);
    // Two Flash words, one EEPROM byte, six ID words and the configuration word.
    EXPECT_EQ(traceWords(chip).count("08"), 2 + 1 + 6 + 1);
    EXPECT_FALSE(chip.traceText().contains("cut"));
    EXPECT_FALSE(host.progressVisible);
    EXPECT_FALSE(host.addressVisible);
    EXPECT_TRUE(portClosed());
    EXPECT_FALSE(link.ChipBusy());
}

TEST_F(ProgramChipTest, StartAboveEndProgramsNoFlashAndNoEeprom)
{
    VirtualChip& chip = use(3);
    host.memory.SetFlashCell(0, QStringLiteral("2805"));
    host.memory.SetEepromCell(0, QStringLiteral("55"));
    ranges(0x0FFF, 0x0000, 0xFF, 0x00);  // as after loading a file with neither
    programChip();
    EXPECT_TRUE(chip.traceText().startsWith("on 00 <3FFF 02 <3FFF 08")) << chip.traceText().toStdString();
    EXPECT_EQ(traceWords(chip).count("on"), 1);
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.eepromByte(0), 0xFF);
    EXPECT_EQ(host.statuses, (QStringList{ru("Запись Flash"), kProgramDone}));
}

TEST_F(ProgramChipTest, StartAddressIsReachedBy256IncrementsWithTheBarMoving)
{
    VirtualChip& chip = use(3);
    host.memory.SetFlashCell(0x100, QStringLiteral("2805"));
    ranges(0x0100, 0x0101, 0x00, 0x00);
    onlyFlash();
    programChip();
    const QStringList words = traceWords(chip);
    ASSERT_GE(words.size(), 258);
    EXPECT_EQ(words.mid(1, 256), QStringList(256, QStringLiteral("06")));
    EXPECT_EQ(words[257], "04");
    EXPECT_EQ(chip.programWord(0x100), 0x2805);
    EXPECT_EQ(host.progressValues.mid(0, 3), (QList<int>{0, 0, 0}));
    EXPECT_EQ(host.progressValues[256], 255 * 100 / 0x101) << "the walk's last step";
    EXPECT_EQ(host.addressTexts.mid(0, 2), (QStringList{"0000", "0010"}));
}

TEST_F(ProgramChipTest, ImageIdenticalToTheChipNeedsNoCycle)
{
    VirtualChip& chip = use(5);
    chip.setProgramWord(5, 0x2805);
    host.memory.SetFlashCell(5, QStringLiteral("2805"));
    host.memory.SetFlashCell(0x3FF, QStringLiteral("3480"));  // the factory calibration word
    ranges(0x0000, 0x03FF, 0x00, 0x7F);
    program.ids = false;
    program.config = false;
    programChip();
    EXPECT_EQ(traceWords(chip).count("08"), 0);
    EXPECT_EQ(traceWords(chip).count("02"), 0);
    EXPECT_EQ(host.statuses.last(), kProgramDone);
}

struct CycleCase {
    const char* name;
    int position;
    const char* caption;
    const char* cycle;  // from the loaded word to the verify read
};

class ProgrammingCycles : public ProgramChipTest, public ::testing::WithParamInterface<CycleCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    ChipAndCaption, ProgrammingCycles,
    ::testing::Values(CycleCase{"pic16f876aPgm", 1, "Pgm", "<2805 18 ok 17 04"},
                      CycleCase{"pic16f876aErsPgm", 1, "ErsPgm", "<2805 08 ok 04"},
                      CycleCase{"pic16f876Pgm", 0, "Pgm", "<2805 18 ok 04"},
                      CycleCase{"pic16f876ErsPgm", 0, "ErsPgm", "<2805 08 ok 04"},
                      CycleCase{"pic16f84aPgm", 8, "Pgm", "<2805 18 ok 04"},
                      CycleCase{"pic16f628ErsPgm", 2, "ErsPgm", "<2805 08 ok 04"},
                      CycleCase{"pic16f628aIgnoresPgm", 3, "Pgm", "<2805 08 ok 04"},
                      CycleCase{"pic16f84IgnoresPgm", 9, "Pgm", "<2805 08 ok 04"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(ProgrammingCycles, CycleFollowsChipAndCaption)
{
    VirtualChip& chip = use(GetParam().position);
    program.mode = QString::fromLatin1(GetParam().caption) == "Pgm" ? ProgrammingMode::Pgm : ProgrammingMode::ErsPgm;
    host.memory.SetFlashCell(0, QStringLiteral("2805"));
    ranges(0x0000, 0x0001, 0x00, 0x00);
    onlyFlash();
    programChip();
    EXPECT_TRUE(chip.traceText().contains(QString::fromLatin1(GetParam().cycle))) << chip.traceText().toStdString();
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_EQ(host.statuses.last(), kProgramDone);
}

TEST_F(ProgramChipTest, ConfigurationWordAlwaysUsesTheEraseProgramCycle)
{
    VirtualChip& chip = use(1);
    program.mode = ProgrammingMode::Pgm;
    host.memory.SetConfigCell(7, QStringLiteral("3F72"));
    program.ids = false;
    programChip();
    EXPECT_TRUE(chip.traceText().endsWith("02 <3F72 08 ok 04 >3F72 off")) << chip.traceText().toStdString();
    EXPECT_EQ(host.statuses.last(), kProgramDone);
}

struct VerifyCase {
    const char* name;
    int position;
    int unprogrammable;  // -1: none
    bool emptySocket;
    const char* cells;   // "f:addr=text", "e:addr=text", "c:n=text"
    const char* ranges;  // begFL endFL begEE endEE
    const char* message;
};

class VerifyMessages : public ProgramChipTest, public ::testing::WithParamInterface<VerifyCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Locations, VerifyMessages,
    ::testing::Values(
        VerifyCase{"FlashWord", 3, 0x10, false, "f:10=2805", "0000 0020 00 00", "Ош. a0010 w2805 r3FFF"},
        VerifyCase{"WordAbove3FFF", 3, -1, false, "f:0=4000", "0000 0001 00 00", "Ош. a0000 w4000 r0000"},
        VerifyCase{"EepromByte", 3, -1, true, "e:10=55", "0000 0000 10 11", "Ош. a10 w55 rFF"},
        VerifyCase{"IdWord", 3, 0x2002, false, "c:2=0005", "0000 0000 00 00", "Ош. a2002 w0005 r3FFF"},
        VerifyCase{"ConfigurationKeepsLowerCase", 5, 0x2007, false, "c:7=3f84", "0000 0000 00 00",
                   "Ош. a2007 w3f84 r21FF"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(VerifyMessages, FirstMismatchEndsTheOperationWithItsMessage)
{
    const VerifyCase& c = GetParam();
    VirtualChip& chip = use(c.position);
    chip.restoreFactoryState();
    if (c.unprogrammable >= 0)
        chip.setUnprogrammableAddress(c.unprogrammable);
    adapter.setSocketEmpty(c.emptySocket);
    const QStringList cell = QString::fromLatin1(c.cells).split(QRegularExpression("[:=]"));
    const int index = cell[1].toInt(nullptr, 16);
    if (cell[0] == "f")
        host.memory.SetFlashCell(index, cell[2]);
    else if (cell[0] == "e")
        host.memory.SetEepromCell(index, cell[2]);
    else
        host.memory.SetConfigCell(index, cell[2]);
    const QStringList r = QString::fromLatin1(c.ranges).split(' ');
    ranges(r[0].toInt(nullptr, 16), r[1].toInt(nullptr, 16), r[2].toInt(nullptr, 16), r[3].toInt(nullptr, 16));
    host.memory.SetConfigCell(7, cell[0] == "c" && index == 7 ? cell[2] : QStringLiteral("3FFF"));

    programChip();
    EXPECT_EQ(host.statuses.last(), ru(c.message));
    EXPECT_TRUE(portClosed());
    EXPECT_FALSE(link.ChipBusy());
}

// A file from a common assembler sets the unimplemented bits 9..11; the
// pic12f629 family reads them as 0. The word verifies on the bits its fields cover.
TEST_F(ProgramChipTest, ConfigurationWordComparesOnTheImplementedBits)
{
    VirtualChip& chip = use(5);
    chip.restoreFactoryState();
    host.memory.SetConfigCell(7, QStringLiteral("3FC4"));
    programChip();
    EXPECT_EQ(chip.configurationWord(), 0x31C4);
    EXPECT_EQ(host.statuses.last(), kProgramDone);
}

TEST_F(ProgramChipTest, SixIncrementsPrecedeTheConfigurationWordWithIdClear)
{
    VirtualChip& chip = use(3);
    program.flash.reset();
    program.eeprom.reset();
    program.ids = false;
    host.memory.SetConfigCell(7, QStringLiteral("3F18"));
    programChip();
    EXPECT_TRUE(chip.traceText().startsWith("on 00 <3FFF 06 06 06 06 06 06 06 02 <3F18 08"))
        << chip.traceText().toStdString();
}

TEST_F(ProgramChipTest, EscInTheFlashSkipsTheRest)
{
    VirtualChip& chip = use(3);
    ranges(0x0000, 0x07FF, 0x00, 0x7F);
    host.memory.SetEepromCell(0, QStringLiteral("55"));
    int calls = 0;
    host.duringOperation = [&] {
        if (++calls == 20)
            host.abort = true;
    };
    host.abort = true;  // pressed before the operation: cleared at its start
    programChip();
    EXPECT_EQ(host.statuses, (QStringList{ru("Запись Flash"), ru("Запись Flash прервана")}));
    EXPECT_EQ(traceWords(chip).count("04"), 20);
    EXPECT_EQ(traceWords(chip).count("05"), 0);
    EXPECT_EQ(chip.eepromByte(0), 0xFF);
    EXPECT_FALSE(host.progressVisible);
    EXPECT_TRUE(portClosed());
}

TEST_F(ProgramChipTest, EscInTheEepromSkipsTheConfigurationArea)
{
    VirtualChip& chip = use(3);
    ranges(0x0000, 0x0001, 0x00, 0x7F);
    host.duringOperation = [&] {
        if (host.statuses.last() == ru("Запись EEprom"))
            host.abort = true;
    };
    programChip();
    EXPECT_EQ(host.statuses.last(), ru("Запись EEprom прервана"));
    EXPECT_EQ(traceWords(chip).count("00"), 0) << "no Load Configuration";
}

// --- erase-and-program ---------------------------------------------------------------

TEST_F(ProgramChipTest, EraseAndProgramOfABlankImageWritesOnlyTheConfigurationArea)
{
    VirtualChip& chip = use(3);
    chip.setProgramWord(0, 0x2805);
    chip.setEepromByte(0, 0x12);
    ranges(0x0000, 0x07FF, 0x00, 0x7F);
    host.abort = true;
    eraseAndProgramChip();
    EXPECT_EQ(host.statuses,
              (QStringList{ru("Стирание PIC"), ru("Запись Flash"), ru("Запись EEprom"), kProgramDone}));
    EXPECT_EQ(traceWords(chip).count("08"), 7) << "six ID words and the configuration word";
    EXPECT_EQ(traceWords(chip).count("03"), 0);
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.eepromByte(0), 0xFF);
    EXPECT_EQ(host.questionsAsked, 0);
    // One connection: powered up at the open, at the blank check and for the EEPROM.
    EXPECT_EQ(traceWords(chip).count("off"), 3);
}

TEST_F(ProgramChipTest, EraseAndProgramOfAChipThatWillNotEraseSendsNoProgramming)
{
    VirtualChip& chip = use(0);
    chip.setProgramWord(0, 0x2805);
    chip.setEraseHasNoEffect(true);
    host.memory.SetFlashCell(0, QStringLiteral("0001"));
    ranges(0x0000, 0x0010, 0x00, 0x10);
    eraseAndProgramChip();
    EXPECT_EQ(host.statuses, (QStringList{ru("Стирание PIC"), ru("PIC не стирается")}));
    const QStringList words = traceWords(chip);
    for (const char* command : {"02", "03", "18"})
        EXPECT_EQ(words.count(command), 0) << command;
    EXPECT_EQ(words.count("08"), 1) << "only the erase's own cycle";
    EXPECT_EQ(chip.programWord(0), 0x2805);
    EXPECT_TRUE(portClosed());
}

} // namespace
