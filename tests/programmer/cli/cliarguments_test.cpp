// Bad arguments: one clear line and exit status 2, before any line of the
// port moves.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"
#include "programmer/cli/clisession.h"

namespace {

struct BadArguments {
    const char* name;
    QStringList arguments;
    const char* error;  // a part of the line shown
};

class BadCommandLine : public ::testing::TestWithParam<BadArguments>
{
};

INSTANTIATE_TEST_SUITE_P(
    Arguments, BadCommandLine,
    ::testing::Values(
        BadArguments{"NoCommand", {"--port", "sim"}, "no command"},
        BadArguments{"UnknownCommand", {"burn", "a.hex"}, "unknown command \"burn\""},
        BadArguments{"FileMissing", {"program"}, "needs exactly one FILE"},
        BadArguments{"FileWhereNoneIsTaken", {"erase", "a.hex"}, "takes no FILE"},
        BadArguments{"UnknownChip", {"identify", "--chip", "pic16f877"}, "unknown chip \"pic16f877\""},
        BadArguments{"UnknownOption", {"identify", "--forse"}, "unknown option --forse"},
        BadArguments{"UnknownShortOption", {"identify", "-x"}, "unknown option -x"},
        BadArguments{"ShortOptionWithoutValue", {"identify", "-qp"}, "--port needs a value"},
        BadArguments{"CalibrationWithoutAFileToWrite", {"erase", "--calibration"}, "--calibration"},
        BadArguments{"JsonForACommandWithoutAResult", {"program", "a.hex", "--format", "json"}, "--format json"},
        BadArguments{"ForceWithoutAChipNamed", {"program", "a.hex", "-c", "auto", "-F"}, "--force needs --chip"},
        BadArguments{"SimStateOnStandardOutput", {"identify", "-p", "sim", "--sim-state", "-"}, "--sim-state"},
        BadArguments{"OptionWithoutValue", {"identify", "--port"}, "--port needs a value"},
        BadArguments{"DelayNotANumber", {"identify", "--delay", "2O"}, "--delay"},
        BadArguments{"DelayOfFiveDigits", {"identify", "--delay=10000"}, "--delay"},
        BadArguments{"UnknownMode", {"program", "a.hex", "--mode", "pgm"}, "--mode"},
        BadArguments{"RangeBackwards", {"program", "a.hex", "--flash-range", "0100:00FF"}, "--flash-range"},
        BadArguments{"RangeBeyondTheImage", {"program", "a.hex", "--flash-range", "0000:2000"}, "--flash-range"},
        BadArguments{"RangeNotHex", {"program", "a.hex", "--eeprom-range", "00:GG"}, "--eeprom-range"},
        BadArguments{"RangeWithoutColon", {"program", "a.hex", "--eeprom-range", "7F"}, "--eeprom-range"},
        BadArguments{"SimStateOnARealPort", {"identify", "--port", "com1", "--sim-state", "s"}, "--port sim"},
        BadArguments{"SimChipOnARealPort", {"identify", "--sim-chip", "pic16f84"}, "--port sim"},
        BadArguments{"ReadingNothing", {"read", "a.hex", "--no-flash", "--no-eeprom"}, "--no-flash"},
        BadArguments{"SwitchWithValue", {"erase", "--yes=no"}, "takes no value"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(BadCommandLine, IsRefusedWithOneLine)
{
    const CliParse parse = ParseCliArguments(GetParam().arguments);
    EXPECT_FALSE(parse.request.has_value());
    EXPECT_FALSE(parse.error.contains(QLatin1Char('\n')));
    EXPECT_TRUE(parse.error.contains(QString::fromLatin1(GetParam().error))) << parse.error.toStdString();
}

TEST(CommandLine, TakesShortOptionsClustersAndTheEndOfOptions)
{
    const CliParse parse = ParseCliArguments({"-qyFpsim", "-c", "pic16f628", "program", "--", "-"});
    ASSERT_TRUE(parse.request.has_value()) << parse.error.toStdString();
    EXPECT_TRUE(parse.request->quiet);
    EXPECT_TRUE(parse.request->yes);
    EXPECT_TRUE(parse.request->force);
    EXPECT_EQ(parse.request->port, QStringLiteral("sim"));
    EXPECT_EQ(parse.request->chip, &ChipNamed("pic16f628"));
    EXPECT_EQ(parse.request->file, QStringLiteral("-"));

    const CliParse dashFile = ParseCliArguments({"verify", "--", "--port"});
    ASSERT_TRUE(dashFile.request.has_value()) << dashFile.error.toStdString();
    EXPECT_EQ(dashFile.request->file, QStringLiteral("--port")) << "after -- an option's name is a FILE";
    EXPECT_TRUE(ParseCliArguments({"help"}).help);
    EXPECT_TRUE(ParseCliArguments({"-h"}).help);
    EXPECT_TRUE(ParseCliArguments({"identify", "--version"}).version);
}

TEST(CommandLine, TakesTheWindowsDefaultsAndBothOptionSpellings)
{
    const CliParse parse = ParseCliArguments({"program", "a.hex", "--chip=PIC16F628", "--flash-range", "10:3f"});
    ASSERT_TRUE(parse.request.has_value()) << parse.error.toStdString();
    const CliRequest& request = *parse.request;
    EXPECT_EQ(request.port, QStringLiteral("com1"));
    EXPECT_EQ(request.delay, QStringLiteral("20"));
    EXPECT_EQ(request.chip, &ChipNamed("pic16f628"));
    EXPECT_EQ(request.flashRange->first, 0x10);
    EXPECT_EQ(request.flashRange->last, 0x3F);
    EXPECT_FALSE(request.mode.has_value()) << "the mode button keeps its caption unless asked";

    EXPECT_TRUE(ParseCliArguments({"identify", "--help"}).help);
    EXPECT_EQ(ParseCliArguments({"read", "a.hex", "--chip", "auto"}).request->chip, nullptr);
}

// A port seam that only counts whether anything opened it.
class WatchedLines : public ProgrammerLines
{
public:
    bool open(const QString& name) override
    {
        ++opens;
        return adapter.open(name);
    }
    void close() override { adapter.close(); }
    bool isOpen() const override { return adapter.isOpen(); }
    bool setRts(bool on) override { return adapter.setRts(on); }
    bool setDtr(bool on) override { return adapter.setDtr(on); }
    bool setBreak(bool on) override { return adapter.setBreak(on); }
    std::optional<bool> readDsr() override { return adapter.readDsr(); }

    VirtualAdapter adapter;
    int opens = 0;
};

struct RefusedRequest {
    const char* name;
    QStringList arguments;
    const char* error;
};

class RefusedBeforeConnecting : public CliFixture, public ::testing::WithParamInterface<RefusedRequest>
{
};

INSTANTIATE_TEST_SUITE_P(
    Requests, RefusedBeforeConnecting,
    ::testing::Values(
        RefusedRequest{"UnreadableFile", {"program", "missing.hex"}, "missing.hex"},
        RefusedRequest{"BrokenHexFile", {"verify", "broken.hex"}, "broken.hex: line 2: empty line"},
        RefusedRequest{"EraseWithoutAsking", {"erase"}, "--yes"},
        RefusedRequest{"RangeBeyondTheChip", {"program", "small.hex", "--flash-range", "0000:0400"},
                       "--flash-range: Flash words up to 0400 do not fit pic12f675 (0000..03FF)"},
        RefusedRequest{"EepromRangeBeyondTheChip", {"read", "out.hex", "--chip", "pic16f84", "--eeprom-range", "00:40"},
                       "pic16f84 (00..3F)"},
        RefusedRequest{"FileBeyondTheChip", {"program", "big.hex"}, "big.hex: line 1: Flash word 0400 is beyond pic12f675"},
        RefusedRequest{"CalibrationWordNotInTheFile", {"program", "small.hex", "--calibration"},
                       "--calibration: the file holds no calibration word at 03FF"},
        RefusedRequest{"CalibrationOnAChipWithoutOne", {"program", "small.hex", "-c", "pic16f628", "--band-gap"},
                       "pic16f628 has no calibration word"},
        RefusedRequest{"FolderToReadIntoMissing", {"read", "no/such/folder/out.hex"}, "cannot write"},
        RefusedRequest{"BrokenSimState", {"identify", "--sim-state", "broken.hex"}, "not a virtual adapter state"},
        RefusedRequest{"SimStateFolderMissing", {"identify", "--sim-state", "no/such/folder/state.hex"}, "cannot write"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(RefusedBeforeConnecting, ExitsWithStatus2AndNoLineMoved)
{
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    writeFile(QStringLiteral("broken.hex"), ":0400000005280000CF\n\n:00000001FF\n");
    writeFile(QStringLiteral("big.hex"), ":04080000FF3FFF3F78\n:00000001FF\n");  // words 0x400, 0x401
    QStringList arguments = GetParam().arguments;
    for (QString& argument : arguments) {
        if (argument.endsWith(QStringLiteral(".hex")))
            argument = path(argument);
    }
    if (!arguments.contains(QStringLiteral("--port")))
        arguments << QStringLiteral("--port") << QStringLiteral("sim");
    const CliParse parse = ParseCliArguments(arguments);
    ASSERT_TRUE(parse.request.has_value()) << parse.error.toStdString();

    QByteArray shown;
    CliOutput output([&shown](const QByteArray& bytes) { shown += bytes; }, false, false);
    CliEnvironment environment(output);
    WatchedLines lines;
    environment.linesForPort = [&lines](const QString&) -> ProgrammerLines& { return lines; };
    EXPECT_EQ(RunCliCommand(*parse.request, environment), kExitBadArguments);
    EXPECT_EQ(lines.opens, 0);
    EXPECT_EQ(shown.count('\n'), 1) << shown.toStdString();
    EXPECT_TRUE(QString::fromUtf8(shown).contains(ru(GetParam().error))) << shown.toStdString();
}

} // namespace
