// The files orsenk-cli writes, the read's output and the --sim-state file,
// on a full disk, in a read-only folder, and as a FIFO or device node: exit
// status 2, one line with the reason, and the target left as it was.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"
#include "support/smallfilesystem.h"

#include <QFileInfo>

namespace {

enum class Written { ReadOutput, SimState };

struct FileFault {
    const char* name;
    Written file;
    SaveFault fault;
    int systemError;        // the reason the line gives; 0: not a regular file
    bool refusedBeforeWork; // known before the chip is touched
};

void PrintTo(const FileFault& fault, std::ostream* out) { *out << fault.name; }

class CliFileFaults : public CliFixture, public ::testing::WithParamInterface<FileFault>
{
};

INSTANTIATE_TEST_SUITE_P(
    Faults, CliFileFaults,
    ::testing::Values(FileFault{"ReadOutputOnAFullDisk", Written::ReadOutput, SaveFault::FullDisk, ENOSPC, false},
                      FileFault{"ReadOutputInAReadOnlyFolder", Written::ReadOutput, SaveFault::ReadOnlyFolder, EROFS, true},
                      FileFault{"ReadOutputToAFifo", Written::ReadOutput, SaveFault::Fifo, 0, true},
                      FileFault{"ReadOutputToADevice", Written::ReadOutput, SaveFault::DeviceNode, 0, true},
                      FileFault{"SimStateOnAFullDisk", Written::SimState, SaveFault::FullDisk, ENOSPC, false},
                      FileFault{"SimStateInAReadOnlyFolder", Written::SimState, SaveFault::ReadOnlyFolder, EROFS, true},
                      FileFault{"SimStateAsAFifo", Written::SimState, SaveFault::Fifo, 0, true}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(CliFileFaults, EndWithStatus2AndOneLineAndLeaveTheTarget)
{
    const FileFault& c = GetParam();
    VirtualAdapter chips;
    chips.chip(ChipName(kPic12f675)).setProgramWord(0, 0x2805);
    const QByteArray oldState = SaveVirtualAdapterState(chips);
    const QByteArray oldOutput = ":00000001FF\r\n";
    const FaultyTarget faulty(c.fault, dir.path(), c.file == Written::ReadOutput ? "out.hex" : "state.txt",
                              c.file == Written::ReadOutput ? oldOutput : oldState);
    const QString target = faulty.path();
    if (target.isEmpty())
        GTEST_SKIP() << faulty.whyNot().toStdString();
    const bool targetIsFile = QFileInfo(target).isFile();

    QStringList arguments{QStringLiteral("read"), path(QStringLiteral("back.hex")), QStringLiteral("--port"),
                          QStringLiteral("sim")};
    if (c.file == Written::ReadOutput) {
        arguments[1] = target;
        writeFile(QStringLiteral("state.txt"), oldState);
        arguments << QStringLiteral("--sim-state") << statePath();
    } else {
        arguments << QStringLiteral("--sim-state") << target;
    }
    const CliRun run = runCli(arguments);

    EXPECT_EQ(run.exitCode, kExitBadArguments) << run.err.toStdString();
    const QStringList errorLines = run.err.split(QLatin1Char('\n')).filter(QStringLiteral("orsenk-cli: "));
    ASSERT_EQ(errorLines.size(), 1) << run.err.toStdString();
    const QString reason = c.systemError != 0 ? QString::fromLocal8Bit(std::strerror(c.systemError))
                                              : QStringLiteral("not a regular file");
    EXPECT_TRUE(errorLines[0].startsWith(QStringLiteral("orsenk-cli: ") + target + QStringLiteral(": ")));
    EXPECT_TRUE(errorLines[0].contains(reason)) << errorLines[0].toStdString();
    if (c.file == Written::ReadOutput) {
        EXPECT_FALSE(run.err.contains(ru("Программа - в файле"))) << run.err.toStdString();
    }
    EXPECT_EQ(run.err.contains(ru("Чтение Flash")), !c.refusedBeforeWork) << run.err.toStdString();

    EXPECT_EQ(QFileInfo(target).isFile(), targetIsFile);
    if (targetIsFile) {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.file == Written::ReadOutput ? oldOutput : oldState);
    }
    if (c.fault == SaveFault::Fifo) {
        EXPECT_TRUE(IsFifo(target));
    }
    if (c.fault == SaveFault::DeviceNode) {
        EXPECT_TRUE(IsCharacterDevice(target));
    }
}

// Two runs on one --sim-state file: the second waits for the first, and the
// chips end up with what both wrote.
TEST_F(RunningCliFixture, TwoRunsOnOneStateFileKeepWhatEachWrote)
{
    // The first run programs for some five seconds: long past the second's start.
    QByteArray first;
    for (int w = 0; w < 0x400; w += 8)
        first += HexRecord(2 * w, WordBytes(QList<int>(8, 0x2800)));
    writeFile(QStringLiteral("first.hex"), first + ":00000001FF\n");
    writeFile(QStringLiteral("second.hex"), HexRecord(2 * 0x500, WordBytes({0x2805})) + ":00000001FF\n");
    const QStringList chip{QStringLiteral("--chip"), QStringLiteral("pic16f628a")};
    QProcess firstRun;
    firstRun.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(startCli(firstRun, QStringList{QStringLiteral("program"), path(QStringLiteral("first.hex"))} + chip
                                       + simArguments()));
    ASSERT_TRUE(waitForLine(firstRun, IsProgressLine)) << "the first run holds the file";
    QProcess secondRun;
    secondRun.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(startCli(secondRun, QStringList{QStringLiteral("program"), path(QStringLiteral("second.hex"))} + chip
                                        + simArguments()));

    const CliRun firstEnded = finish(firstRun);
    const CliRun secondEnded = finish(secondRun);
    EXPECT_EQ(firstEnded.exitCode, kExitSuccess) << firstEnded.err.toStdString();
    EXPECT_EQ(secondEnded.exitCode, kExitSuccess) << secondEnded.err.toStdString();
    EXPECT_TRUE(secondEnded.err.contains(QStringLiteral("is in use by another run; waiting for it")))
        << secondEnded.err.toStdString();
    VirtualAdapter after;
    loadState(after);
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).programWord(0x3FF), 0x2800) << "the first run's last word";
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).programWord(0x500), 0x2805) << "the second run's word";
}

// read into the state file would be overwritten by the run's own save.
TEST_F(CliFixture, ReadIntoTheStateFileIsRefused)
{
    writeState([](VirtualAdapter& adapter) { adapter.chip(ChipName(kPic12f675)).setProgramWord(0, 0x2805); });
    const QByteArray state = readFile(QStringLiteral("state.txt"));
    for (const QString& target : {statePath(), statePath() + QStringLiteral(".lock")}) {
        const CliRun run = runCli(QStringList{QStringLiteral("read"), target} + simArguments());
        EXPECT_EQ(run.exitCode, kExitBadArguments) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("is the --sim-state file"))) << run.err.toStdString();
    }
    EXPECT_EQ(readFile(QStringLiteral("state.txt")), state);
}

} // namespace
