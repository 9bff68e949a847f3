// tulvar-cli's arguments and scripts: what is refused before any port
// opens, and what the commands mean once they parse.

#include "tulvarclifixture.h"

#include "monitor/cli/cliscript.h"
#include "monitor/cli/commandgrammar.h"
#include "monitor/cli/portchoice.h"

#include <QFile>

namespace {

struct Refusal {
    const char* name;
    QStringList arguments;
    const char* says; // a part of the one line that says why
};

void PrintTo(const Refusal& refusal, std::ostream* out)
{
    *out << refusal.name;
}

class RefusedBeforeThePortOpens : public TulvarCliTest, public ::testing::WithParamInterface<Refusal> {};

// Nothing is half done: the port is not even opened, and one line says why.
TEST_P(RefusedBeforeThePortOpens, withStatus2AndOneLine)
{
    const CliRun run = Run(GetParam().arguments);
    EXPECT_EQ(run.status, kExitUsage);
    EXPECT_FALSE(run.portOpened);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.startsWith(QStringLiteral("tulvar-cli: "))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::fromUtf8(GetParam().says))) << run.err.toStdString();
}

const QStringList kGpsimHex{QStringLiteral("-p"), QStringLiteral("gpsim:pic16f628a:app.hex")};

INSTANTIATE_TEST_SUITE_P(
    BadInput, RefusedBeforeThePortOpens,
    ::testing::Values(
        Refusal{"noCommand", {}, "no command given"},
        Refusal{"unknownCommand", {"halt", "raed", "0x20", "8"}, "unknown command \"raed\""},
        Refusal{"unknownOption", {"--frobnicate"}, "unknown option --frobnicate"},
        Refusal{"unknownShortOption", {"-x", "halt"}, "unknown option -x"},
        Refusal{"optionOfAnotherCommand", {"read", "0x20", "8", "--timeout", "2"}, "read: unknown option --timeout"},
        Refusal{"addressBeyondRam", {"read", "0x200", "1"}, "address 0x200 is beyond RAM (0x000..0x1FF)"},
        Refusal{"windowRunningPastRam", {"read", "0x1FC", "8"}, "8 bytes from 0x1FC run beyond RAM"},
        Refusal{"waitBeyondRam", {"wait", "bits", "0x200", "1", "1"}, "address 0x200 is beyond RAM"},
        Refusal{"addressBeyondEeprom", {"write", "0x100", "1", "--eeprom"}, "beyond the EEPROM (0x00..0xFF)"},
        Refusal{"addressBeyondTheSimulatedChipsEeprom", kGpsimHex + QStringList{"expect", "0x80", "1", "--eeprom"},
                "address 0x80 is beyond the EEPROM (0x00..0x7F)"},
        Refusal{"valueOver255", {"write", "0x30", "256"}, "VALUE 256 is out of range (0..255)"},
        Refusal{"countOf9", {"read", "0x20", "9"}, "COUNT 9 is out of range (1..8)"},
        Refusal{"countOf0", {"watch", "0x20", "0"}, "COUNT 0 is out of range"},
        Refusal{"decimalWithALeadingZero", {"read", "020", "1"}, "write hex numbers as 0x20"},
        Refusal{"notANumber", {"write", "0x3G", "1"}, "\"0x3G\" is not a number"},
        Refusal{"missingArgument", {"write", "0x30"}, "write: needs VALUE"},
        Refusal{"stepOfNone", {"step", "0"}, "N 0 is out of range"},
        Refusal{"checkpointOf8", {"wait", "checkpoint", "8"}, "N 8 is out of range (0..7)"},
        Refusal{"unknownCondition", {"wait", "bit", "0x21", "1", "1"}, "unknown condition \"bit\""},
        Refusal{"badComparison", {"wait", "value", "0x22", "=>", "5"}, "OP => is none of"},
        Refusal{"bitValueOf2", {"wait", "bits", "0x21", "0x81", "2"}, "VALUE 2 is out of range (0 or 1"},
        Refusal{"maskOf0", {"wait", "bits", "0x21", "0", "1"}, "MASK 0 is out of range"},
        Refusal{"timeoutNotANumber", {"wait", "checkpoint", "3", "--timeout", "soon"}, "--timeout takes seconds"},
        Refusal{"secondsAndFrames", {"watch", "0x20", "8", "--seconds", "1", "--frames", "3"}, "one or the other"},
        Refusal{"optionTwice", {"read", "0x20", "1", "--eeprom", "--eeprom"}, "--eeprom given twice"},
        Refusal{"badBaud", {"--baud", "fast", "halt"}, "--baud takes the rate"},
        Refusal{"badFormat", {"--format", "xml", "halt"}, "--format is text or json"},
        Refusal{"scriptAndCommands", {"--script", "t.tulvar", "halt"}, "give no command with it"},
        Refusal{"missingScript", {"--script", "/nonexistent/t.tulvar"}, "/nonexistent/t.tulvar: "},
        Refusal{"gpsimWithoutFile", {"-p", "gpsim:pic16f628a", "halt"}, "write gpsim:CHIP:FILE.hex[:CLOCK]"},
        Refusal{"gpsimUnknownChip", {"-p", "gpsim:pic16f84:app.hex", "halt"}, "unknown chip \"pic16f84\""},
        Refusal{"gpsimClockTooFast", {"-p", "gpsim:pic16f628a:app.hex:40MHz", "halt"}, "clock \"40MHz\""},
        Refusal{"gpsimProgramMissing", {"-p", "gpsim:pic16f628a:/nonexistent/app.hex", "halt"},
                "/nonexistent/app.hex: no such file"},
        Refusal{"recordingIntoAFolder", {"watch", "0x20", "8", "--frames", "1", "--csv", "/tmp"},
                "/tmp: not a regular file"}),
    [](const auto& param) { return std::string(param.param.name); });

// gpsim loads nothing from these and runs the chip empty, which would show
// only as a target without frames, after the simulated chip's long wait.
TEST_F(TulvarCliTest, aProgramForGpsimThatIsNoIntelHexIsRefusedBeforeGpsimStarts)
{
    struct Case {
        QByteArray content;
        const char* says;
    };
    const Case cases[] = {
        {"", "app.hex: the file is empty"},
        {"garbage\n:00000001FF\n", "app.hex: not an Intel HEX program"},
        {"\n:00000001FF\n", "app.hex: not an Intel HEX program"},
    };
    for (const Case& c : cases) {
        QFile hex(path("app.hex"));
        ASSERT_TRUE(hex.open(QIODevice::WriteOnly | QIODevice::Truncate));
        hex.write(c.content);
        hex.close();
        const CliRun run = Run({"-p", "gpsim:pic16f628a:" + hex.fileName(), "read", "0x20", "1"});
        EXPECT_EQ(run.status, kExitUsage) << c.content.constData();
        EXPECT_FALSE(run.portOpened);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
}

TEST_F(TulvarCliTest, scriptLinesThatDoNotParseAreNamedAndNothingRuns)
{
    struct Case {
        const char* script;
        const char* says;
    };
    const Case cases[] = {
        {"halt\n# a comment\n\nread 0x20\n", "standard input:4: read: needs COUNT"},
        {"halt run\n", "standard input:1: one command a line: \"run\" follows \"halt\""},
        {"   # nothing but comments\n\n", "standard input: the script holds no command"},
        {"write 0x30 0x55\nexpect 0x30 0x155 # too big\n", "standard input:2: expect: VALUE 0x155 is out of range"},
        {"help\n", "standard input:1: unknown command \"help\""},
    };
    for (const Case& c : cases) {
        standardInput = c.script;
        const CliRun run = Run({QStringLiteral("--script"), QStringLiteral("-")});
        EXPECT_EQ(run.status, kExitUsage) << c.script;
        EXPECT_FALSE(run.portOpened) << c.script;
        EXPECT_TRUE(run.err.startsWith(QStringLiteral("tulvar-cli: %1").arg(QString::fromUtf8(c.says))))
            << run.err.toStdString();
        EXPECT_EQ(run.err.count('\n'), 1) << "one line";
    }
}

// One command line as the grammar reads it: several commands in a row, each
// with its own options, numbers in every notation, and the words after
// "--" taken as commands.
TEST(CommandGrammar, readsSeveralCommandsInARowIntoTypedCommands)
{
    const CommandParse parse = ParseCommands(
        {"halt", "read", "0x120", "8", "write", "16", "0b1010", "--eeprom", "step", "step", "3", "watch", "0x20", "2",
         "--frames=5", "--csv", "f.csv", "wait", "value", "0x22", ">=", "0x80", "--timeout", "2.5", "wait", "bits",
         "0x21", "0x81", "0", "expect", "0x1FF", "255"},
        TargetMemories{});
    ASSERT_TRUE(parse.error.isEmpty()) << parse.error.toStdString();
    ASSERT_EQ(parse.commands.size(), 9u);
    EXPECT_TRUE(std::holds_alternative<HaltCommand>(parse.commands[0].command));
    EXPECT_EQ(std::get<ReadCommand>(parse.commands[1].command).window, (MemoryWindow{MonitorMemory::Ram, 0x120, 8}));
    const auto& write = std::get<WriteCommand>(parse.commands[2].command);
    EXPECT_EQ(write.memory, MonitorMemory::Eeprom);
    EXPECT_EQ(write.address, 16);
    EXPECT_EQ(write.value, 10);
    EXPECT_EQ(std::get<StepCommand>(parse.commands[3].command).steps, 1);
    EXPECT_EQ(std::get<StepCommand>(parse.commands[4].command).steps, 3);
    const auto& watch = std::get<WatchCommand>(parse.commands[5].command);
    EXPECT_EQ(watch.frames, 5);
    EXPECT_FALSE(watch.seconds);
    EXPECT_EQ(watch.csvFile, "f.csv");
    const auto& value = std::get<WaitCommand>(parse.commands[6].command);
    EXPECT_EQ(value.condition, "value 0x22 >= 0x80");
    EXPECT_EQ(value.address, 0x22);
    EXPECT_EQ(value.timeout, 2.5);
    // ">=" is the window's ">" with "=" down: nothing else armed.
    EXPECT_TRUE(value.settings.greater && value.settings.equal && !value.settings.less && !value.settings.notEqual);
    EXPECT_EQ(value.settings.hvAddress, 0x22);
    EXPECT_EQ(value.settings.hvValue, 0x80);
    EXPECT_EQ(value.settings.HpMask, 0);
    EXPECT_EQ(value.settings.HbMask, 0);
    const auto& bits = std::get<WaitCommand>(parse.commands[7].command);
    EXPECT_EQ(bits.settings.HbMask, 0x81);
    EXPECT_FALSE(bits.settings.haltOnOne);
    EXPECT_FALSE(bits.settings.greater || bits.settings.equal || bits.settings.less || bits.settings.notEqual);
    const auto& expect = std::get<ExpectCommand>(parse.commands[8].command);
    EXPECT_EQ(expect.address, 0x1FF);
    EXPECT_EQ(expect.value, 255);
    EXPECT_EQ(parse.commands[5].text, "watch 0x20 2 --frames=5 --csv f.csv");
}

TEST(CommandLine, takesOptionsAnywhereShortClustersAndTheEndOfOptions)
{
    const TulvarCliParse parse = ParseTulvarCliArguments(
        {"halt", "-qpsim", "--baud=115200", "read", "0x20", "8", "--eeprom", "--power", "--", "-b", "run"});
    ASSERT_TRUE(parse.error.isEmpty()) << parse.error.toStdString();
    EXPECT_EQ(parse.options.port, "sim");
    EXPECT_EQ(parse.options.baud, 115200);
    EXPECT_TRUE(parse.options.quiet);
    EXPECT_TRUE(parse.options.power);
    // After "--" even "-b" is a command word (and refused as a command later).
    EXPECT_EQ(parse.commandWords, (QStringList{"halt", "read", "0x20", "8", "--eeprom", "-b", "run"}));
    EXPECT_TRUE(ParseTulvarCliArguments({"help"}).help);
    EXPECT_TRUE(ParseTulvarCliArguments({"-h"}).help);
    EXPECT_TRUE(ParseTulvarCliArguments({"-V"}).version);
    EXPECT_EQ(ParseTulvarCliArguments({"-p"}).error, "--port needs a value");
}

TEST(PortName, namesTheVirtualTargetASimulatedChipOrASerialPort)
{
    QString why;
    EXPECT_TRUE(std::holds_alternative<SimPort>(*ParsePortName("SIM", why)));
    EXPECT_EQ(std::get<SerialPortChoice>(*ParsePortName("/dev/ttyUSB0", why)).name, "/dev/ttyUSB0");
    const auto chip = std::get<GpsimPort>(*ParsePortName("gpsim:PIC16F876A:build/app.hex", why));
    EXPECT_STREQ(chip.chip.processor, "p16f876a");
    EXPECT_EQ(chip.hexFile, "build/app.hex");
    EXPECT_EQ(chip.clockHz, 20000000) << "the demo's clock when none is given";
    const auto clocked = std::get<GpsimPort>(*ParsePortName("gpsim:16f88:c:/x.hex:4MHz", why));
    EXPECT_EQ(clocked.hexFile, "c:/x.hex") << "a ':' in the file's name stays in it";
    EXPECT_EQ(clocked.clockHz, 4000000);
    EXPECT_EQ(ParseClock("32.768kHz"), 32768);
    EXPECT_EQ(ParseClock("20000000"), 20000000);
    EXPECT_EQ(ParseClock("4.0000001MHz"), std::nullopt) << "not a whole number of hertz";
    EXPECT_EQ(MemoriesOf(*ParsePortName("gpsim:pic16f648a:a.hex", why)).eepromBytes, 256);
    EXPECT_EQ(MemoriesOf(*ParsePortName("gpsim:pic16f873a:a.hex", why)).eepromBytes, 128);
}

TEST_F(TulvarCliTest, helpAndVersionPrintOnStandardOutputAndOpenNothing)
{
    for (const QStringList& arguments : {QStringList{"--help"}, QStringList{"help"}, QStringList{"-V"}}) {
        const CliRun run = Run(arguments);
        EXPECT_EQ(run.status, kExitDone);
        EXPECT_FALSE(run.portOpened);
        EXPECT_TRUE(run.err.isEmpty());
    }
    const QString help = Run({"--help"}).out;
    for (const char* word : {"read ADDR COUNT", "wait checkpoint N", "expect ADDR VALUE", "Exit status", "--power",
                             "gpsim:CHIP:FILE.hex"})
        EXPECT_TRUE(help.contains(QLatin1String(word))) << word;
    EXPECT_TRUE(Run({"--version"}).out.startsWith("tulvar-cli "));
}

} // namespace
