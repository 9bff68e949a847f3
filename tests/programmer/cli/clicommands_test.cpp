// orsenk-cli as a script runs it: each command end to end through the
// virtual adapter, with the chips kept in a --sim-state file.

#include "clitestsupport.h"

#include <QSerialPort>

#include <cstdlib>
#include <fcntl.h>

namespace {

struct CommandCase {
    const char* name;
    std::function<void(VirtualAdapter&)> prepare;
    QStringList arguments;     // "*.hex" names are files in the test's folder
    int exitCode;
    QStringList shown;         // lines expected on standard error, in order
    const char* printed;       // standard output
    std::function<void(VirtualAdapter&)> check;  // the chips afterwards
};

void Nothing(VirtualAdapter&) {}

void ProgrammedWithSmallFile(VirtualAdapter& adapter)
{
    VirtualChip& chip = adapter.chip(ChipName(kPic12f675));
    chip.setProgramWord(0, 0x2805);
    chip.setProgramWord(1, 0x0000);
    chip.setEepromByte(0, 0x55);
    chip.setEepromByte(1, 0xAA);
    chip.setConfigAreaWord(7, 0x31A4);
}

// A pic16f628a holding data outside the one-unit files below.
void Pic16f628aWithData(VirtualAdapter& adapter)
{
    adapter.chip(ChipName(kPic16f628a)).setProgramWord(0x001, 0x0123);
    adapter.chip(ChipName(kPic16f628a)).setEepromByte(0x00, 0x12);
}

// Checks that the pic16f628a holds Pic16f628aWithData plus one changed unit.
std::function<void(VirtualAdapter&)> OnlyChanged(bool eeprom, int unit, int value)
{
    return [=](VirtualAdapter& adapter) {
        VirtualAdapter expected;
        Pic16f628aWithData(expected);
        VirtualChip& want = expected.chip(ChipName(kPic16f628a));
        if (eeprom)
            want.setEepromByte(unit, quint8(value));
        else
            want.setProgramWord(unit, quint16(value));
        VirtualChip& chip = adapter.chip(ChipName(kPic16f628a));
        for (int w = 0; w < 2048; ++w)
            ASSERT_EQ(chip.programWord(w), want.programWord(w)) << "Flash word " << w;
        for (int b = 0; b < 128; ++b)
            ASSERT_EQ(chip.eepromByte(b), want.eepromByte(b)) << "EEPROM byte " << b;
    };
}

class Command : public CliFixture, public ::testing::WithParamInterface<CommandCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Commands, Command,
    ::testing::Values(
        CommandCase{"IdentifyFindsTheChipInTheSocket", Nothing, {"identify", "--chip", "pic16f628a"}, 0,
                    {ru("Тип PIC считан")}, "pic16f628a id=1060 rev=06 cfg=3FFF\n", Nothing},
        CommandCase{"IdentifyNamesTheChipAsTheWindowDoes", Nothing,
                    {"identify", "--chip", "pic12f629", "--sim-chip", "pic12f675"}, 0,
                    {ru("Тип PIC считан")}, "pic12f675 id=0FC0 rev=04 cfg=21FF\n", Nothing},
        CommandCase{"IdentifyFindsANewChipOfTheTable", Nothing,
                    {"identify", "--chip", "auto", "--sim-chip", "pic16f874a"}, 0,
                    {ru("Тип PIC считан")}, "pic16f874a id=0E60 rev=05 cfg=3FFF\n", Nothing},
        CommandCase{"ProgramANewChipOfTheTable", Nothing,
                    {"program", "small.hex", "--chip", "pic16f873a", "--sim-chip", "pic16f873a", "--mode", "ErsPgm"}, 0,
                    {ru("Программа - в PIC`e")}, "",
                    [](VirtualAdapter& adapter) {
                        VirtualChip& chip = adapter.chip(QStringLiteral("pic16f873a"));
                        EXPECT_EQ(chip.programWord(1), 0x0000);
                        EXPECT_EQ(chip.eepromByte(1), 0xAA);
                        EXPECT_EQ(chip.configurationWord(), 0x31A4 | 0x1030) << "the unused bits read 1";
                    }},
        CommandCase{"IdentifyOfAChipWithoutDeviceId", Nothing,
                    {"identify", "--chip", "auto", "--sim-chip", "pic16f84"}, 5,
                    {"orsenk-cli: no chip in the socket, or one without a device ID (every word reads 3FFF)"}, "",
                    Nothing},
        CommandCase{"IdentifyAsJson", Nothing, {"identify", "--format", "json"}, 0, {ru("Тип PIC считан")},
                    R"({"chip":"pic12f675","config":"21FF","device_id":"0FC0","revision":"04"})" "\n", Nothing},
        CommandCase{"EraseKeepsTheCalibrationWord", ProgrammedWithSmallFile, {"erase", "--yes"}, 0,
                    {ru("Стирание PIC"), ru("PIC чистый")}, "",
                    [](VirtualAdapter& adapter) {
                        EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(0), 0x3FFF);
                        EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).eepromByte(0), 0xFF);
                        EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(0x3FF), 0x3480);
                    }},
        CommandCase{"ProgramWritesTheFile", Nothing, {"program", "small.hex"}, 0,
                    {ru("Файл в программаторе"), ru("Запись Flash"), ru("Запись EEprom"), ru("Программа - в PIC`e")},
                    "",
                    [](VirtualAdapter& adapter) {
                        VirtualChip& chip = adapter.chip(ChipName(kPic12f675));
                        EXPECT_EQ(chip.programWord(0), 0x2805);
                        EXPECT_EQ(chip.programWord(1), 0x0000);
                        EXPECT_EQ(chip.eepromByte(1), 0xAA);
                        EXPECT_EQ(chip.configurationWord(), 0x21A4) << "the file's word, the chip's band-gap bits";
                        EXPECT_EQ(chip.programWord(0x3FF), 0x3480) << "the file does not reach the calibration word";
                    }},
        CommandCase{"ProgramWithoutConfigurationWord", Nothing, {"program", "small.hex", "--no-config"}, 0,
                    {ru("Программа - в PIC`e")}, "",
                    [](VirtualAdapter& adapter) { EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).configurationWord(), 0x21FF); }},
        CommandCase{"ProgrammingOnlyCycleCannotSetBits",
                    [](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic16f628)).setProgramWord(0, 0x0000); },
                    {"program", "small.hex", "--chip", "pic16f628", "--mode", "Pgm"}, 1,
                    {ru("Запись Flash"), ru("Ош. a0000 w2805 r0000")}, "", Nothing},
        CommandCase{"EraseProgramCycleCanSetThem",
                    [](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic16f628)).setProgramWord(0, 0x0000); },
                    {"program", "small.hex", "--chip", "pic16f628", "--mode", "ErsPgm"}, 0,
                    {ru("Программа - в PIC`e")}, "",
                    [](VirtualAdapter& adapter) { EXPECT_EQ(adapter.chip(ChipName(kPic16f628)).programWord(0), 0x2805); }},
        CommandCase{"EraseProgramErasesFirst",
                    [](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic12f675)).setProgramWord(0x10, 0x1234); },
                    {"erase-program", "small.hex"}, 0,
                    {ru("Стирание PIC"), ru("Запись Flash"), ru("Запись EEprom"), ru("Программа - в PIC`e")}, "",
                    [](VirtualAdapter& adapter) {
                        EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(0x10), 0x3FFF);
                        EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(0), 0x2805);
                    }},
        CommandCase{"VerifyReportsEveryDifference", Nothing, {"verify", "small.hex"}, 1,
                    {ru("Чтение Flash"), ru("Ош. a0000 w2805 r3FFF"), ru("Ош. a0001 w0000 r3FFF"), ru("Ош. a00 w55 rFF"),
                     ru("Ош. a01 wAA rFF"), ru("Ош. a2007 w21A4 r21FF"), ru("Расхождений: 5")},
                    "", Nothing},
        CommandCase{"VerifyAsJson", ProgrammedWithSmallFile, {"verify", "small.hex", "--format", "json", "--no-eeprom"}, 0,
                    {ru("Проверено: PIC совпадает с файлом")},
                    R"({"chip":"pic12f675","config":"31A4","device_id":"0FC0","differences":[],"match":true,"revision":"04"})" "\n",
                    Nothing},
        CommandCase{"VerifyDifferencesAsJson", Nothing, {"verify", "small.hex", "--format", "json", "--no-eeprom", "--no-config"}, 1,
                    {ru("Расхождений: 2")},
                    R"({"chip":"pic12f675","config":"21FF","device_id":"0FC0","differences":[)"
                    R"({"address":"0000","chip":"3FFF","file":"2805"},{"address":"0001","chip":"3FFF","file":"0000"}],)"
                    R"("match":false,"revision":"04"})" "\n",
                    Nothing},
        CommandCase{"VerifyOfAProgrammedChip", ProgrammedWithSmallFile, {"verify", "small.hex"}, 0,
                    {ru("Чтение Flash"), ru("Чтение EEprom"), ru("Проверено: PIC совпадает с файлом")}, "", Nothing},
        CommandCase{"VerifyOnlyTheParts", [](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic12f675)).setProgramWord(0, 0x2805); },
                    {"verify", "small.hex", "--flash-range", "0000:0001", "--no-eeprom", "--no-config"}, 1,
                    {ru("Ош. a0001 w0000 r3FFF"), ru("Расхождений: 1")}, "", Nothing},
        CommandCase{"ProgramOneWordAtZero", Pic16f628aWithData, {"program", "word0.hex", "--chip", "pic16f628a"}, 0,
                    {ru("Программа - в PIC`e")}, "", OnlyChanged(false, 0, 0x2805)},
        CommandCase{"ProgramOneWordInTheMiddle", Pic16f628aWithData, {"program", "word123.hex", "--chip", "pic16f628a"},
                    0, {ru("Программа - в PIC`e")}, "", OnlyChanged(false, 0x123, 0x2805)},
        CommandCase{"ProgramTheLastWord", Pic16f628aWithData, {"program", "word7ff.hex", "--chip", "pic16f628a"}, 0,
                    {ru("Программа - в PIC`e")}, "", OnlyChanged(false, 0x7FF, 0x2805)},
        CommandCase{"ProgramOneEepromByte", Pic16f628aWithData, {"program", "byte40.hex", "--chip", "pic16f628a"}, 0,
                    {ru("Запись EEprom"), ru("Программа - в PIC`e")}, "", OnlyChanged(true, 0x40, 0x55)},
        CommandCase{"ProgramAFlashRangeOfOneWord", Pic16f628aWithData,
                    {"program", "small.hex", "--chip", "pic16f628a", "--flash-range", "1:1", "--no-eeprom"}, 0,
                    {ru("Программа - в PIC`e")}, "", OnlyChanged(false, 1, 0x0000)},
        CommandCase{"VerifyOneWordFindsItsDifference", Pic16f628aWithData,
                    {"verify", "word123.hex", "--chip", "pic16f628a"}, 1,
                    {ru("Ош. a0123 w2805 r3FFF"), ru("Расхождений: 1")}, "", Nothing},
        CommandCase{"VerifyOneEepromByteFindsItsDifference", Pic16f628aWithData,
                    {"verify", "byte40.hex", "--chip", "pic16f628a"}, 1,
                    {ru("Ош. a40 w55 rFF"), ru("Расхождений: 1")}, "", Nothing},
        CommandCase{"QuietSuccessShowsNothing", Nothing, {"program", "small.hex", "--quiet"}, 0, {}, "", Nothing},
        CommandCase{"QuietFailureShowsTheResult", Nothing, {"verify", "small.hex", "--quiet"}, 1,
                    {ru("Ош. a0000 w2805 r3FFF"), ru("Ош. a0001 w0000 r3FFF"), ru("Ош. a00 w55 rFF"),
                     ru("Ош. a01 wAA rFF"), ru("Ош. a2007 w21A4 r21FF"), ru("Расхождений: 5")},
                    "", Nothing}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(Command, EndsWithItsStatusAndItsTexts)
{
    const CommandCase& command = GetParam();
    writeState(command.prepare);
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    writeFile(QStringLiteral("word0.hex"), HexRecord(0, WordBytes({0x2805})) + ":00000001FF\r\n");
    writeFile(QStringLiteral("word123.hex"), HexRecord(2 * 0x123, WordBytes({0x2805})) + ":00000001FF\r\n");
    writeFile(QStringLiteral("word7ff.hex"), HexRecord(2 * 0x7FF, WordBytes({0x2805})) + ":00000001FF\r\n");
    writeFile(QStringLiteral("byte40.hex"), HexRecord(0x4200 + 2 * 0x40, WordBytes({0x55})) + ":00000001FF\r\n");
    QStringList arguments = command.arguments;
    for (QString& argument : arguments) {
        if (argument.endsWith(QStringLiteral(".hex")))
            argument = path(argument);
    }
    const CliRun run = runCli(arguments + simArguments());

    EXPECT_EQ(run.exitCode, command.exitCode) << run.err.toStdString();
    EXPECT_EQ(run.out, QString::fromUtf8(command.printed));
    // The texts in their order; progress lines may stand between them.
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList texts;
    for (const QString& line : lines) {
        if (!line.contains(QLatin1Char('%')))
            texts << line;
    }
    qsizetype from = 0;
    for (const QString& expected : command.shown) {
        const qsizetype at = texts.indexOf(expected, from);
        EXPECT_GE(at, 0) << "missing or out of order: " << expected.toStdString() << "\n" << run.err.toStdString();
        from = at < 0 ? from : at + 1;
    }
    if (command.shown.isEmpty()) {
        EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    }
    VirtualAdapter after;
    loadState(after);
    command.check(after);
}

TEST_F(CliFixture, ProgramReadAndVerifyRoundTripThroughTheStateFile)
{
    // 104 words from 0x0120, four EEPROM bytes, ID words and a configuration word.
    QByteArray hex;
    for (int w = 0x120; w < 0x188; w += 8) {
        QList<int> words;
        for (int k = 0; k < 8; ++k)
            words << (w + k) * 37 % 0x3FFF;
        hex += HexRecord(2 * w, WordBytes(words));
    }
    hex += HexRecord(0x4000, WordBytes({0x0001, 0x0002, 0x0003, 0x0004, 0x3FFF, 0x3FFF, 0x3FFF, 0x3F62}));
    hex += HexRecord(0x4210, WordBytes({0x11, 0x22, 0x33, 0x44}));
    hex += ":00000001FF\r\n";
    writeFile(QStringLiteral("firmware.hex"), hex);
    const QStringList chip{QStringLiteral("--chip"), QStringLiteral("pic16f628")};

    CliRun run = runCli(QStringList{QStringLiteral("program"), path(QStringLiteral("firmware.hex"))} + chip
                        + simArguments());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli(QStringList{QStringLiteral("read"), path(QStringLiteral("back.hex"))} + chip + simArguments());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli(QStringList{QStringLiteral("verify"), path(QStringLiteral("back.hex"))} + chip + simArguments());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCli(QStringList{QStringLiteral("verify"), path(QStringLiteral("firmware.hex"))} + chip + simArguments());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();

    // The read file holds the whole chip: 2048 words, the configuration
    // area and 128 EEPROM bytes, in records of 8.
    const QList<QByteArray> lines = readFile(QStringLiteral("back.hex")).split('\n');
    EXPECT_EQ(lines.size() - 1, 256 + 1 + 16 + 1);
    EXPECT_TRUE(lines.contains(":104000000100020003000400FF3FFF3FC307623FBF\r"));
}

TEST_F(CliFixture, ReadWritesOnlyWhatItRead)
{
    writeState([](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic16f84)).setProgramWord(0x10, 0x2805); });
    const CliRun run = runCli(QStringList{QStringLiteral("read"), path(QStringLiteral("part.hex")),
                                          QStringLiteral("--chip"), QStringLiteral("pic16f84"),
                                          QStringLiteral("--flash-range"), QStringLiteral("10:1F"),
                                          QStringLiteral("--no-eeprom")}
                              + simArguments());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray expected = HexRecord(0x20, WordBytes({0x2805, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF}))
                                + HexRecord(0x30, WordBytes(QList<int>(8, 0x3FFF)))
                                + HexRecord(0x4000, WordBytes({0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF, 0x3FFF}))
                                + ":00000001FF\r\n";
    EXPECT_EQ(readFile(QStringLiteral("part.hex")), expected) << "no EEPROM record: the EEPROM was not read";
}

TEST_F(CliFixture, ReadOfOneWordWritesOneRecord)
{
    writeState([](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic16f84)).setProgramWord(0x5, 0x2805); });
    const CliRun run = runCli(QStringList{QStringLiteral("read"), path(QStringLiteral("one.hex")),
                                          QStringLiteral("--chip"), QStringLiteral("pic16f84"),
                                          QStringLiteral("--flash-range"), QStringLiteral("5:5"),
                                          QStringLiteral("--eeprom-range"), QStringLiteral("3F:3F")}
                              + simArguments());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QByteArray expected = HexRecord(0xA, WordBytes({0x2805}))
                                + HexRecord(0x4000, WordBytes(QList<int>(8, 0x3FFF)))
                                + HexRecord(0x4200 + 2 * 0x3F, WordBytes({0xFF})) + ":00000001FF\r\n";
    EXPECT_EQ(readFile(QStringLiteral("one.hex")), expected);
}

TEST_F(CliFixture, HelpListsCommandsOptionsAndExitStatuses)
{
    const CliRun run = runCli({QStringLiteral("--help")});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"identify", "erase-program", "verify FILE", "--sim-state", "--calibration",
                             "Exit status", "5  wrong chip", "-F, --force", "--format"})
        EXPECT_TRUE(run.out.contains(QString::fromLatin1(word))) << word;
}

// The serial path: a pseudo-terminal has no adapter behind it (DSR never
// on), and one held by another program is busy.
class PseudoTerminal : public CliFixture
{
protected:
    void SetUp() override
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(m_master, 0);
        ASSERT_EQ(grantpt(m_master), 0);
        ASSERT_EQ(unlockpt(m_master), 0);
        device = QString::fromLatin1(ptsname(m_master));
    }
    void TearDown() override { close(m_master); }

    QString device;

private:
    int m_master = -1;
};

TEST_F(PseudoTerminal, WithoutAnAdapterEndsWithNoLink)
{
    const CliRun run = runCli({QStringLiteral("read"), path(QStringLiteral("out.hex")), QStringLiteral("--port"), device});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, ru("Нет связи\n"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.hex"))));
}

TEST_F(PseudoTerminal, HeldByAnotherProgramIsBusy)
{
    QSerialPort holder(device);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite));
    const CliRun run = runCli({QStringLiteral("identify"), QStringLiteral("--port"), device});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(run.err, QStringLiteral("orsenk-cli: %1: port busy: another program holds it\n").arg(device));
    EXPECT_TRUE(run.out.isEmpty()) << "nothing on standard output when identification fails";
}

} // namespace
