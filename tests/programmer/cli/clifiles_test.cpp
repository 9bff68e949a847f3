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

} // namespace
