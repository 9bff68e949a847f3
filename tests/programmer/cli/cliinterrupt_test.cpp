// Ctrl+C sent to orsenk-cli as a real signal: the first stops the operation
// where the window's Esc stops it, the second ends the process at once.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"

#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace {

// The helpers return a result the test asserts on: a test that goes on
// after a failed wait would signal a process that has already ended.
class Interrupt : public RunningCliFixture
{
protected:
    // Ctrl+C (or another signal) for the program under test and nothing
    // else. A process that has ended has no id: its processId() is 0, and
    // kill(0, ...) would interrupt the test's whole process group, ctest and
    // its shell included.
    ::testing::AssertionResult interrupt(const QProcess& process, int signal = SIGINT)
    {
        const qint64 pid = process.processId();
        if (process.state() != QProcess::Running || pid <= 0)
            return ::testing::AssertionFailure() << "orsenk-cli is no longer running; it showed: " << shownSoFar();
        if (kill(pid_t(pid), signal) != 0)
            return ::testing::AssertionFailure() << "kill: " << std::strerror(errno);
        return ::testing::AssertionSuccess();
    }

};

TEST_F(Interrupt, DuringAReadStopsItAndWritesNoFile)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(startCli(process, QStringList{QStringLiteral("read"), path(QStringLiteral("out.hex")),
                                              QStringLiteral("--chip"), QStringLiteral("pic16f876")}
                                      + simArguments()));
    ASSERT_TRUE(waitForLine(process, IsProgressLine));
    ASSERT_TRUE(interrupt(process));
    const CliRun run = finish(process);

    EXPECT_EQ(run.exitCode, kExitInterrupted) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(ru("Чтение Flash\n"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(ru("Чтение Flash прервано\n"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(ru("PIC считан")));
    EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.hex"))));
}

TEST_F(Interrupt, DuringProgrammingKeepsWhatWasWrittenAndNothingMore)
{
    // 1024 words to program, about five seconds of programming cycles.
    QByteArray hex;
    for (int w = 0; w < 0x400; w += 8)
        hex += HexRecord(2 * w, WordBytes(QList<int>(8, 0x2800)));
    writeFile(QStringLiteral("long.hex"), hex + ":00000001FF\n");
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(startCli(process, QStringList{QStringLiteral("program"), path(QStringLiteral("long.hex")),
                                              QStringLiteral("--chip"), QStringLiteral("pic16f628a")}
                                      + simArguments()));
    ASSERT_TRUE(waitForLine(process, IsProgressLine));
    ASSERT_TRUE(interrupt(process));
    const CliRun run = finish(process);

    // The chip holds part of the file: a status of its own, not "interrupted".
    EXPECT_EQ(run.exitCode, kExitChangedIncomplete) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(ru("Запись Flash прервана\n"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("the chip was changed and not finished: stopped at Flash word ")))
        << run.err.toStdString();
    VirtualAdapter after;
    loadState(after);
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).programWord(0), 0x2800) << "the first word was written";
    EXPECT_EQ(after.chip(ChipName(kPic16f628a)).programWord(0x3FF), 0x3FFF) << "the last was not";
}

TEST_F(Interrupt, SecondOneEndsAtOnceWithoutFinishingTheCommand)
{
    // The programming's connection opens with two waits of the programming
    // delay, where nothing polls Ctrl+C.
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    ASSERT_TRUE(startCli(process, QStringList{QStringLiteral("program"), path(QStringLiteral("small.hex")),
                                              QStringLiteral("--delay"), QStringLiteral("1000")}
                                      + simArguments()));
    ASSERT_TRUE(waitForLine(process, [](const QString& line) { return line == ru("Файл в программаторе"); }));
    ASSERT_TRUE(interrupt(process));
    // Two signals sent together may arrive as one: the second goes once the
    // first has been taken.
    ASSERT_TRUE(waitForLine(process, [](const QString& line) { return line.contains(QStringLiteral("Ctrl+C again")); }));
    ASSERT_TRUE(interrupt(process));
    const CliRun run = finish(process);

    EXPECT_EQ(run.exitCode, kExitInterrupted) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("orsenk-cli: interrupted, lines dropped"))) << run.err.toStdString();
    EXPECT_FALSE(run.err.contains(ru("Запись Flash")));
    EXPECT_FALSE(QFile::exists(statePath())) << "ended at once: not even the state was saved";
}

// SIGTERM and SIGHUP end a command as Ctrl+C does: the operation stops where
// Esc would, the lines are dropped and the virtual chips' state is saved.
TEST_F(Interrupt, TerminateAndHangUpStopLikeCtrlC)
{
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        shownBefore.clear();
        QFile::remove(statePath());
        QProcess process;
        process.setReadChannel(QProcess::StandardError);
        ASSERT_TRUE(startCli(process, QStringList{QStringLiteral("read"), path(QStringLiteral("out.hex")),
                                                  QStringLiteral("--chip"), QStringLiteral("pic16f876")}
                                          + simArguments()));
        ASSERT_TRUE(waitForLine(process, IsProgressLine));
        ASSERT_TRUE(interrupt(process, signal));
        const CliRun run = finish(process);
        EXPECT_EQ(run.exitCode, kExitInterrupted) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(ru("Чтение Flash прервано\n"))) << run.err.toStdString();
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("out.hex"))));
        EXPECT_TRUE(QFile::exists(statePath())) << "the state is saved as on Ctrl+C";
    }
}

// A reader that goes away (| head -1) stops the command as Ctrl+C does,
// instead of a bare SIGPIPE.
TEST_F(Interrupt, ClosedPipeStopsTheCommandAsCtrlCDoes)
{
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    ::close(pipeEnds[0]);  // nobody reads
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/proc/%1/fd/%2").arg(getpid()).arg(pipeEnds[1]));
    const ::testing::AssertionResult started =
        startCli(process, QStringList{QStringLiteral("read"), QStringLiteral("-")} + simArguments());
    ::close(pipeEnds[1]);
    ASSERT_TRUE(started);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "not killed by SIGPIPE";
    EXPECT_EQ(process.exitCode(), kExitInterrupted);
    EXPECT_TRUE(QFile::exists(statePath())) << "the state is saved";
}

} // namespace
