// What orsenk-cli refuses, as a script meets it: each bad input ends with
// its exit status and one first line on standard error, prints nothing on
// standard output, and leaves the chip as it was.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"

#include <QSerialPort>

namespace {

constexpr quint16 kOldWord = 0x1234;

struct RefusalCase {
    const char* name;
    QByteArray file;        // written as in.hex; empty with fileIsPath
    QStringList arguments;  // "in.hex" is the file above
    int exitCode;
    const char* firstLine;  // the start of the first line on standard error
};

// One data record with a wrong checksum, and records of every other fault.
const QByteArray kEnd = ":00000001FF\n";
const QByteArray kWord0 = ":020000000528D1\n";

class Refusal : public CliFixture, public ::testing::WithParamInterface<RefusalCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Inputs, Refusal,
    ::testing::Values(
        RefusalCase{"RandomBytes", QByteArray("\x8f\x03\xff\x00\x12:0\n\xee", 9), {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: not a record"},
        RefusalCase{"TextFile", "Hello,\nworld\n", {"program", "in.hex"}, 2, "orsenk-cli: in.hex: line 1: not a record"},
        RefusalCase{"EmptyFile", "", {"program", "in.hex"}, 2, "orsenk-cli: in.hex: the file is empty"},
        RefusalCase{"DevNull", "", {"program", "/dev/null"}, 2, "orsenk-cli: /dev/null: the file is empty"},
        RefusalCase{"CutShort", ":10000000FF3FFF3FFF3FFF3FFF3FFF3FFF3FFF3F00\n:1000", {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 2: record too short"},
        RefusalCase{"NoEndRecord", kWord0, {"program", "in.hex"}, 2, "orsenk-cli: in.hex: line 2: no end record"},
        RefusalCase{"ChecksumAltered", ":020000000528D2\n" + kEnd, {"verify", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: checksum D2, expected D1"},
        RefusalCase{"CountNotMatchingTheData", ":040000000528D1\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: byte count 04 does not match"},
        RefusalCase{"NotHexDigits", ":02000000G528D1\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: \"G\" is not a hex digit"},
        RefusalCase{"UnknownRecordType", kWord0 + ":00000006FA\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 2: unknown record type 06"},
        RefusalCase{"BlankLineBeforeTheEnd", kWord0 + "\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 2: empty line before the end record"},
        RefusalCase{"TextAfterTheEnd", kWord0 + kEnd + kWord0, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 3: text after the end record"},
        RefusalCase{"NoDataRecord", kEnd, {"program", "in.hex"}, 2, "orsenk-cli: in.hex: the file holds no data record"},
        RefusalCase{"WordWiderThan14Bits", ":020000000540B9\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: word 4005 at 0000 is wider than 14 bits"},
        RefusalCase{"HalfAWord", ":0100000005FA\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: data record at 0000 of 1 bytes"},
        RefusalCase{"EepromWithAHighByte", ":02420000551255\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: EEPROM byte 00 is given as the word 1255"},
        RefusalCase{"OutsideEveryMemory", ":02402000FF3F60\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 1: data at 4020..4021 lies outside"},
        RefusalCase{"BeyondTheChip", kWord0 + ":02080000FF3FB8\n" + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 2: Flash word 0400 is beyond pic12f675 (0000..03FF)"},
        RefusalCase{"BeyondTheLinearAddress", ":020000040001F9\n" + kWord0 + kEnd, {"program", "in.hex"}, 2,
                    "orsenk-cli: in.hex: line 2: data at 10000 lies beyond"},
        RefusalCase{"CalibrationWordNotARetlw", ":0207FE00FF3FBB\n" + kEnd, {"program", "in.hex", "--calibration"}, 2,
                    "orsenk-cli: in.hex: --calibration: the file's word at 03FF is 3FFF, not a RETLW"},
        RefusalCase{"PortNotASerialPort", kWord0 + kEnd, {"program", "in.hex", "--port", "/dev/null"}, 3,
                    "orsenk-cli: /dev/null: not a serial port"},
        RefusalCase{"PortWithoutADevice", kWord0 + kEnd, {"program", "in.hex", "--port", "com99"}, 3,
                    "orsenk-cli: com99 (/dev/ttyS98): no such device"},
        RefusalCase{"UsbAdapterNotPluggedIn", kWord0 + kEnd, {"program", "in.hex", "--port", "/dev/ttyUSB9"}, 3,
                    "orsenk-cli: /dev/ttyUSB9: no such device"},
        RefusalCase{"WrongChipInTheSocket", kWord0 + kEnd, {"program", "in.hex", "--sim-chip", "pic16f628a"}, 5,
                    "orsenk-cli: the socket holds pic16f628a (device ID 1066), not pic12f675: nothing written"},
        RefusalCase{"EmptySocket", kWord0 + kEnd, {"erase", "--yes", "--sim-chip", "empty"}, 5,
                    "orsenk-cli: no chip in the socket (every word reads 3FFF), not pic12f675"},
        RefusalCase{"FileBeyondTheChipFoundByAuto", ":02080000FF3FB8\n" + kEnd,
                    {"program", "in.hex", "--chip", "auto", "--sim-chip", "pic12f629"}, 2,
                    "orsenk-cli: in.hex: line 1: Flash word 0400 is beyond pic12f629"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(Refusal, EndsWithItsStatusAndFirstLineAndChangesNothing)
{
    const RefusalCase& refusal = GetParam();
    writeState([](VirtualAdapter& adapter) {
        for (const int position : {kPic12f675, kPic12f629, kPic16f628a}) {
            adapter.chip(ChipName(position)).setProgramWord(0, kOldWord);
            adapter.chip(ChipName(position)).setEepromByte(0, 0x42);
        }
    });
    writeFile(QStringLiteral("in.hex"), refusal.file);
    QStringList arguments = refusal.arguments;
    for (QString& argument : arguments) {
        if (argument == QStringLiteral("in.hex"))
            argument = path(argument);
    }
    if (!arguments.contains(QStringLiteral("--port")))
        arguments += simArguments();
    const CliRun run = runCli(arguments);

    EXPECT_EQ(run.exitCode, refusal.exitCode) << run.err.toStdString();
    const QString firstLine = run.err.section(QLatin1Char('\n'), 0, 0).replace(dir.path() + QLatin1Char('/'), QString());
    EXPECT_TRUE(firstLine.startsWith(ru(refusal.firstLine))) << firstLine.toStdString();
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    VirtualAdapter after;
    loadState(after);
    for (const int position : {kPic12f675, kPic12f629, kPic16f628a}) {
        EXPECT_EQ(after.chip(ChipName(position)).programWord(0), kOldWord);
        EXPECT_EQ(after.chip(ChipName(position)).eepromByte(0), 0x42);
    }
}

// --force goes on with the chip found, and says so.
TEST_F(CliFixture, ForceProgramsAChipOtherThanTheOneNamed)
{
    writeState([](VirtualAdapter&) {});
    writeFile(QStringLiteral("in.hex"), kWord0 + kEnd);
    const CliRun run = runCli(QStringList{QStringLiteral("program"), path(QStringLiteral("in.hex")), QStringLiteral("-F"),
                                          QStringLiteral("-c"), QStringLiteral("pic12f629"), QStringLiteral("--sim-chip"),
                                          QStringLiteral("pic12f675")}
                              + simArguments());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.startsWith(
        QStringLiteral("orsenk-cli: the socket holds pic12f675 (device ID 0FC4); going on as pic12f629 (--force)\n")))
        << run.err.toStdString();
    VirtualAdapter after;
    loadState(after);
    EXPECT_EQ(after.chip(ChipName(kPic12f675)).programWord(0), 0x2805);
}

// A chip without a device ID cannot be checked: said once, and the command goes on.
TEST_F(CliFixture, ChipWithoutADeviceIdIsNotCheckedAndSaysSoOnce)
{
    writeState([](VirtualAdapter&) {});
    writeFile(QStringLiteral("in.hex"), kWord0 + kEnd);
    const CliRun run = runCli(QStringList{QStringLiteral("program"), path(QStringLiteral("in.hex")), QStringLiteral("-c"),
                                          QStringLiteral("pic16f84")}
                              + simArguments());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.err.count(QStringLiteral("has no device ID")), 1) << run.err.toStdString();
}

// Standard output that cannot take the result: one line and status 2.
TEST_F(CliFixture, FullStandardOutputIsAnError)
{
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    startCli(process, QStringList{QStringLiteral("identify")} + simArguments());
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), kExitBadArguments);
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_TRUE(err.endsWith(QStringLiteral("orsenk-cli: standard output: No space left on device\n"))) << err.toStdString();
}

// "-" reads the file from standard input and writes a read file to
// standard output, with the status texts on standard error.
TEST_F(CliFixture, DashIsStandardInputAndOutput)
{
    writeState([](VirtualAdapter&) {});
    QProcess program;
    startCli(program, QStringList{QStringLiteral("program"), QStringLiteral("-")} + simArguments());
    program.write(kSmallHexFile);
    program.closeWriteChannel();
    ASSERT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    ASSERT_EQ(runCli(QStringList{QStringLiteral("read"), path(QStringLiteral("back.hex"))} + simArguments()).exitCode, 0);
    const CliRun toOutput = runCli(QStringList{QStringLiteral("read"), QStringLiteral("-")} + simArguments());
    EXPECT_EQ(toOutput.exitCode, 0) << toOutput.err.toStdString();
    EXPECT_EQ(toOutput.out.toLatin1(), readFile(QStringLiteral("back.hex")));
    EXPECT_TRUE(toOutput.out.startsWith(QStringLiteral(":1000000005280000FF3FFF3FFF3FFF3FFF3FFF3F")));
    EXPECT_TRUE(toOutput.err.endsWith(ru("PIC считан\nПрограмма - в файле\n"))) << toOutput.err.toStdString();
}

// Progress ends at 100 %, and the result is the last line.
TEST_F(CliFixture, ProgressEndsAtItsEndAndTheResultComesLast)
{
    const CliRun run = runCli(QStringList{QStringLiteral("erase"), QStringLiteral("-y")} + simArguments());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.last(), ru("PIC чистый"));
    EXPECT_EQ(lines.count(QStringLiteral("100% 03F0")), 2) << "the save walk and the write-back both end\n"
                                                           << run.err.toStdString();
    EXPECT_EQ(lines[lines.size() - 2], QStringLiteral("100% 03F0"));
}

} // namespace
