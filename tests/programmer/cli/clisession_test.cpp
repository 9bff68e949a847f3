// The command line's session in-process, where a test needs a chip fault,
// an adapter pulled out part way, or an answer at the terminal.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clisession.h"
#include "programmer/cli/terminalquestion.h"
#include "programmer/catalogue/cataloguetexts.h"

#include <QRegularExpression>

namespace {

class Session : public CliFixture
{
protected:
    VirtualAdapter adapter;
    QByteArray shown;
    CliOutput output{[this](const QByteArray& bytes) { shown += bytes; }, false, false};
    CliEnvironment environment{output};

    void SetUp() override
    {
        environment.linesForPort = [this](const QString&) -> ProgrammerLines& { return adapter; };
    }

    int run(const QStringList& arguments)
    {
        const CliParse parse = ParseCliArguments(arguments + QStringList{QStringLiteral("--port"), QStringLiteral("sim")});
        EXPECT_TRUE(parse.request.has_value()) << parse.error.toStdString();
        adapter.insertChip(QString::fromLatin1(parse.request->chip != nullptr ? parse.request->chip->name : "pic12f675"));
        return RunCliCommand(*parse.request, environment);
    }

    QStringList lines() const { return QString::fromUtf8(shown).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

TEST_F(Session, AChipThatWillNotEraseEndsWithStatus1)
{
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    for (const QStringList& command : {QStringList{QStringLiteral("erase"), QStringLiteral("--yes")},
                                       QStringList{QStringLiteral("erase-program"), path(QStringLiteral("small.hex"))}}) {
        VirtualChip& chip = adapter.chip(ChipName(kPic16f628));
        chip.setProgramWord(0, 0x0000);
        chip.setEraseHasNoEffect(true);
        shown.clear();
        EXPECT_EQ(run(command + QStringList{QStringLiteral("--chip"), QStringLiteral("pic16f628")}), kExitMismatch);
        EXPECT_EQ(lines().last(), ru("PIC не стирается")) << command.first().toStdString();
    }
}

// A chip whose device ID no row of the chip table names: identify and the
// check before a command both name the ID read and refuse with status 5.
TEST_F(Session, ADeviceIdNoChipHasIsNamedAndRefused)
{
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    adapter.chip(ChipName(kPic12f675)).setDeviceIdOverride(0x1234);
    EXPECT_EQ(run({QStringLiteral("identify")}), kExitWrongChip);
    EXPECT_EQ(lines().last(), QStringLiteral("orsenk-cli: device ID 1234 names no chip orsenk knows"));
    shown.clear();
    EXPECT_EQ(run({QStringLiteral("program"), path(QStringLiteral("small.hex"))}), kExitWrongChip);
    EXPECT_TRUE(lines().contains(QStringLiteral(
        "orsenk-cli: device ID 1234 names no chip orsenk knows, not pic12f675: nothing written (--force goes on)")))
        << shown.toStdString();
}

struct EraseQuestionCase {
    const char* name;
    EraseAnswer answer;
    int exitCode;
    quint16 wordAfter;
};

class EraseQuestion : public Session, public ::testing::WithParamInterface<EraseQuestionCase>
{
};

INSTANTIATE_TEST_SUITE_P(Answers, EraseQuestion,
                         ::testing::Values(EraseQuestionCase{"Yes", EraseAnswer::Proceed, kExitSuccess, 0x3FFF},
                                           EraseQuestionCase{"No", EraseAnswer::Cancel, kExitInterrupted, 0x2805}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_P(EraseQuestion, AtATerminalIsAskedOnceTheLinkIsConfirmed)
{
    environment.stdinIsTerminal = true;
    int asked = 0;
    environment.askErase = [&] {
        ++asked;
        EXPECT_TRUE(adapter.rts()) << "asked with the target in program mode, as the window asks";
        return GetParam().answer;
    };
    adapter.chip(ChipName(kPic12f675)).setProgramWord(0, 0x2805);
    EXPECT_EQ(run({QStringLiteral("erase")}), GetParam().exitCode);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(adapter.chip(ChipName(kPic12f675)).programWord(0), GetParam().wordAfter);
    EXPECT_FALSE(adapter.isOpen());
}

} // namespace

namespace {

struct EarlyInterruptCase {
    const char* name;
    QStringList arguments;  // "*.hex" names are files in the test's folder
};

class EarlyInterrupt : public Session, public ::testing::WithParamInterface<EarlyInterruptCase>
{
};

INSTANTIATE_TEST_SUITE_P(Commands, EarlyInterrupt,
                         ::testing::Values(EarlyInterruptCase{"Erase", {"erase", "--yes"}},
                                           EarlyInterruptCase{"EraseOfACalibrationChip", {"erase", "--yes", "-c", "pic12f629"}},
                                           EarlyInterruptCase{"Program", {"program", "small.hex", "-c", "pic16f628"}},
                                           EarlyInterruptCase{"EraseProgram", {"erase-program", "small.hex", "-c", "pic16f628a"}}),
                         [](const auto& test) { return std::string(test.param.name); });

// Ctrl+C while the operation's connection opens (the target powered, the
// program-mode waits running) stops it before the chip is changed at all.
TEST_P(EarlyInterrupt, WhileTheConnectionOpensLeavesTheChipUntouched)
{
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    QStringList arguments = GetParam().arguments;
    for (QString& argument : arguments) {
        if (argument.endsWith(QStringLiteral(".hex")))
            argument = path(argument);
    }
    const int position = arguments.contains(QStringLiteral("-c")) ? int(ChipNames().indexOf(arguments.last())) : int(kPic12f675);
    VirtualChip& chip = adapter.chip(ChipName(position));
    chip.setProgramWord(0, 0x1234);
    chip.setEepromByte(0, 0x42);
    int connections = 0;
    environment.linesForPort = [&](const QString&) -> ProgrammerLines& {
        ++connections;
        return adapter;
    };
    // From the second connection on (the first checks the chip), Ctrl+C
    // has been pressed once the target is powered.
    environment.interrupted = [&] { return connections >= 2 && adapter.rts(); };
    chip.startTrace();
    EXPECT_EQ(run(arguments), kExitInterrupted) << shown.toStdString();
    EXPECT_EQ(connections, 2);
    EXPECT_EQ(chip.programWord(0), 0x1234);
    EXPECT_EQ(chip.eepromByte(0), 0x42);
    for (const QString& command : {QStringLiteral("02"), QStringLiteral("03"), QStringLiteral("08"), QStringLiteral("09"),
                                   QStringLiteral("18"), QStringLiteral("1F")})
        EXPECT_FALSE(chip.traceText().split(QLatin1Char(' ')).contains(command)) << "sent " << command.toStdString();
    EXPECT_FALSE(adapter.isOpen());
    EXPECT_FALSE(adapter.rts());
}

TEST_F(Session, CtrlCBeforeAnyConnectionOpensNone)
{
    environment.interrupted = [] { return true; };
    int connections = 0;
    environment.linesForPort = [&](const QString&) -> ProgrammerLines& {
        ++connections;
        return adapter;
    };
    EXPECT_EQ(run({QStringLiteral("read"), path(QStringLiteral("out.hex"))}), kExitInterrupted);
    EXPECT_EQ(connections, 0);
    EXPECT_EQ(lines().last(), QStringLiteral("orsenk-cli: interrupted before the chip was changed"));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.hex"))));
}

TEST(EraseQuestionAnswer, OnlyYesErases)
{
    for (const char* yes : {"y", "YES", " да ", "Д"})
        EXPECT_EQ(EraseAnswerForLine(ru(yes)), EraseAnswer::Proceed) << yes;
    for (const char* no : {"", "n", "нет", "yes please"})
        EXPECT_EQ(EraseAnswerForLine(ru(no)), EraseAnswer::Cancel) << no;
}

struct LostLinkCase {
    const char* name;
    QStringList arguments;  // "*.hex" names are files in the test's folder
    const char* notShown;   // the success text that must not appear
};

class LostLink : public Session, public ::testing::WithParamInterface<LostLinkCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Commands, LostLink,
    ::testing::Values(LostLinkCase{"Identify", {"identify"}, "Тип PIC считан"},
                      LostLinkCase{"Read", {"read", "out.hex"}, "PIC считан"},
                      LostLinkCase{"Erase", {"erase", "--yes"}, "PIC чистый"},
                      LostLinkCase{"Program", {"program", "small.hex"}, "Программа - в PIC`e"},
                      LostLinkCase{"EraseProgram", {"erase-program", "small.hex"}, "Программа - в PIC`e"},
                      LostLinkCase{"Verify", {"verify", "small.hex"}, "Проверено: PIC совпадает с файлом"}),
    [](const auto& test) { return std::string(test.param.name); });

// The adapter pulled out part way: a few hundred line calls after the port opened.
TEST_P(LostLink, MidOperationEndsWithNoLinkAndStatus3)
{
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    QStringList arguments = GetParam().arguments;
    for (QString& argument : arguments) {
        if (argument.endsWith(QStringLiteral(".hex")))
            argument = path(argument);
    }
    adapter.chip(ChipName(kPic12f675)).startTrace();
    adapter.pullAfterCalls(300);
    EXPECT_EQ(run(arguments), kExitNoLink) << shown.toStdString();
    const QString decoded = adapter.chip(ChipName(kPic12f675)).traceText();
    EXPECT_TRUE(adapter.pulled() && decoded.contains(QRegularExpression(QStringLiteral("^on [0-9A-F<>]"))))
        << "the adapter went during the operation: " << decoded.toStdString();
    EXPECT_EQ(lines().last(), ru("Нет связи"));
    EXPECT_FALSE(lines().contains(ru(GetParam().notShown))) << shown.toStdString();
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.hex"))));
}

// Erase-and-program of a pic12f629-family chip stopped after its erase:
// the chip holds its own calibration word and band-gap bits whatever stops
// it, the notes say so, and the status tells a chip left half done from one
// never touched.
struct EraseProgramStopCase {
    const char* name;
    int interruptAtWord;   // Ctrl+C once the chip holds this word of the file; -1: none
    int pullAtWord;        // the adapter pulled once the chip holds this word; -1: none
    int unprogrammable;    // a Flash word that will not program; -1: none
    int exitCode;
    const char* lastText;  // the status text among the last lines
};

class EraseProgramStop : public Session, public ::testing::WithParamInterface<EraseProgramStopCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Stops, EraseProgramStop,
    ::testing::Values(EraseProgramStopCase{"CtrlCAfterTheFirstWord", 0, -1, -1, kExitChangedIncomplete, "Запись Flash прервана"},
                      EraseProgramStopCase{"CtrlCAfter63Words", 62, -1, -1, kExitChangedIncomplete, "Запись Flash прервана"},
                      EraseProgramStopCase{"AdapterPulled", -1, 10, -1, kExitChangedIncomplete, "Нет связи, PIC не дописан"},
                      EraseProgramStopCase{"VerifyDifference", -1, -1, 0x20, kExitMismatch, "Ош. a0020 w2820 r3FFF"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(EraseProgramStop, LeavesTheCalibrationOnTheChipAndSaysSo)
{
    const EraseProgramStopCase& c = GetParam();
    VirtualChip& chip = adapter.chip(ChipName(kPic12f675));
    chip.setFactoryCalibration(0x3455, 1);
    chip.restoreFactoryState();
    if (c.unprogrammable >= 0)
        chip.setUnprogrammableAddress(c.unprogrammable);
    QByteArray file;
    for (int w = 0; w < 0x100; w += 8) {
        QList<int> words;
        for (int k = 0; k < 8; ++k)
            words << 0x2800 + w + k;
        file += HexRecord(2 * w, WordBytes(words));
    }
    writeFile(QStringLiteral("long.hex"), file + ":00000001FF\n");
    const auto holds = [&chip](int word) { return word >= 0 && chip.programWord(word) == 0x2800 + word; };
    environment.interrupted = [&] {
        if (holds(c.pullAtWord) && !adapter.pulled())
            adapter.pullAfterCalls(100);
        return holds(c.interruptAtWord);
    };

    EXPECT_EQ(run({QStringLiteral("erase-program"), path(QStringLiteral("long.hex"))}), c.exitCode)
        << shown.toStdString();
    adapter.pullAfterCalls(std::nullopt);
    EXPECT_EQ(chip.programWord(0x3FF), 0x3455);
    EXPECT_EQ(chip.configurationWord() & 0x3000, 0x1000);
    EXPECT_TRUE(lines().mid(lines().size() - 3).contains(ru(c.lastText))) << shown.toStdString();
    EXPECT_TRUE(lines().contains(
        QStringLiteral("orsenk-cli: the chip holds its calibration word 3455 and band-gap bits 01, kept through the erase")))
        << shown.toStdString();
}

} // namespace
