// The command line's session in-process, where a test needs a chip fault
// or an answer at the terminal.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clisession.h"
#include "programmer/cli/terminalquestion.h"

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
        adapter.insertChip(parse.request->chipPosition.value_or(kPic12f675));
        return RunCliCommand(*parse.request, environment);
    }

    QStringList lines() const { return QString::fromUtf8(shown).split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
};

TEST_F(Session, AChipThatWillNotEraseEndsWithStatus1)
{
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    for (const QStringList& command : {QStringList{QStringLiteral("erase"), QStringLiteral("--yes")},
                                       QStringList{QStringLiteral("erase-program"), path(QStringLiteral("small.hex"))}}) {
        VirtualChip& chip = adapter.chip(kPic16f628);
        chip.setProgramWord(0, 0x0000);
        chip.setEraseHasNoEffect(true);
        shown.clear();
        EXPECT_EQ(run(command + QStringList{QStringLiteral("--chip"), QStringLiteral("pic16f628")}), kExitMismatch);
        EXPECT_EQ(lines().last(), ru("PIC не стирается")) << command.first().toStdString();
    }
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
    adapter.chip(kPic12f675).setProgramWord(0, 0x2805);
    EXPECT_EQ(run({QStringLiteral("erase")}), GetParam().exitCode);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(adapter.chip(kPic12f675).programWord(0), GetParam().wordAfter);
    EXPECT_FALSE(adapter.isOpen());
}

} // namespace

namespace {

TEST_F(Session, CtrlCBeforeTheFirstWordStillStopsTheReadAndDropsTheLines)
{
    // Unlike the window's Esc, Ctrl+C is not forgotten when an operation
    // starts: one pressed while the port opened stops the read at its first word.
    environment.interrupted = [] { return true; };
    adapter.chip(kPic12f675).startTrace();
    EXPECT_EQ(run({QStringLiteral("read"), path(QStringLiteral("out.hex"))}), kExitInterrupted);
    EXPECT_EQ(lines().last(), ru("Чтение Flash прервано"));
    EXPECT_FALSE(adapter.isOpen());
    EXPECT_FALSE(adapter.rts());
    EXPECT_FALSE(adapter.dtr());
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.hex"))));
    EXPECT_EQ(adapter.chip(kPic12f675).traceText().count(QStringLiteral(">")), 1) << "one word read";
}

TEST(EraseQuestionAnswer, OnlyYesErases)
{
    for (const char* yes : {"y", "YES", " да ", "Д"})
        EXPECT_EQ(EraseAnswerForLine(ru(yes)), EraseAnswer::Proceed) << yes;
    for (const char* no : {"", "n", "нет", "yes please"})
        EXPECT_EQ(EraseAnswerForLine(ru(no)), EraseAnswer::Cancel) << no;
}

} // namespace
