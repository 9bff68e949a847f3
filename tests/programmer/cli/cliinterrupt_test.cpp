// Ctrl+C sent to orsenk-cli as a real signal: the first stops the operation
// where the window's Esc stops it, the second ends the process at once.

#include "clitestsupport.h"

#include "programmer/cli/cliarguments.h"

#include <QRegularExpression>

#include <csignal>

#include <unistd.h>

namespace {

class Interrupt : public CliFixture
{
protected:
    // Waits until standard error has shown a line for which `seen` holds;
    // false when the program ended or went quiet first.
    [[nodiscard]] bool waitForLine(QProcess& process, const std::function<bool(const QString&)>& seen)
    {
        for (;;) {
            while (!process.canReadLine()) {
                if (!process.waitForReadyRead(60000)) {
                    ADD_FAILURE() << "no such line after: " << shownBefore.join(QLatin1Char('|')).toStdString();
                    return false;
                }
            }
            const QString line = QString::fromUtf8(process.readLine()).trimmed();
            shownBefore << line;
            if (seen(line))
                return true;
        }
    }

    // Sends a signal to the program under test, and to nothing else: never
    // to a process id that is not its own (0 would signal the whole group).
    [[nodiscard]] static bool sendSignal(const QProcess& process, int signal)
    {
        const qint64 pid = process.processId();
        if (process.state() != QProcess::Running || pid <= 0) {
            ADD_FAILURE() << "the program had already ended";
            return false;
        }
        return kill(pid_t(pid), signal) == 0;
    }

    CliRun finish(QProcess& process)
    {
        EXPECT_TRUE(process.waitForFinished(60000));
        CliRun run;
        run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        run.err = shownBefore.join(QLatin1Char('\n')) + QLatin1Char('\n') + QString::fromUtf8(process.readAllStandardError());
        return run;
    }

    static bool IsProgressLine(const QString& line)
    {
        static const QRegularExpression progress(QStringLiteral("^\\d+% [0-9A-F]{4}$"));
        return progress.match(line).hasMatch();
    }

    QStringList shownBefore;
};

TEST_F(Interrupt, DuringAReadStopsItAndWritesNoFile)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setReadChannel(QProcess::StandardError);
    startCli(process, QStringList{QStringLiteral("read"), path(QStringLiteral("out.hex")), QStringLiteral("--chip"),
                                  QStringLiteral("pic16f876")} + simArguments());
    ASSERT_TRUE(waitForLine(process, IsProgressLine));
    ASSERT_TRUE(sendSignal(process, SIGINT));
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
    startCli(process, QStringList{QStringLiteral("program"), path(QStringLiteral("long.hex")), QStringLiteral("--chip"),
                                  QStringLiteral("pic16f628a")} + simArguments());
    ASSERT_TRUE(waitForLine(process, IsProgressLine));
    ASSERT_TRUE(sendSignal(process, SIGINT));
    const CliRun run = finish(process);

    EXPECT_EQ(run.exitCode, kExitInterrupted) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(ru("Запись Flash прервана\n"))) << run.err.toStdString();
    VirtualAdapter after;
    loadState(after);
    EXPECT_EQ(after.chip(kPic16f628a).programWord(0), 0x2800) << "the first word was written";
    EXPECT_EQ(after.chip(kPic16f628a).programWord(0x3FF), 0x3FFF) << "the last was not";
}

TEST_F(Interrupt, SecondOneEndsAtOnceWithoutFinishingTheCommand)
{
    // The programming's connection opens with two waits of the programming
    // delay, where nothing polls Ctrl+C.
    writeFile(QStringLiteral("small.hex"), kSmallHexFile);
    QProcess process;
    process.setReadChannel(QProcess::StandardError);
    startCli(process, QStringList{QStringLiteral("program"), path(QStringLiteral("small.hex")), QStringLiteral("--delay"),
                                  QStringLiteral("1000")}
                          + simArguments());
    ASSERT_TRUE(waitForLine(process, [](const QString& line) { return line == ru("Файл в программаторе"); }));
    ASSERT_TRUE(sendSignal(process, SIGINT));
    // Two signals sent together may arrive as one: the second goes once the
    // first has been taken.
    ASSERT_TRUE(waitForLine(process, [](const QString& line) { return line.contains(QStringLiteral("Ctrl+C again")); }));
    ASSERT_TRUE(sendSignal(process, SIGINT));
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
        startCli(process, QStringList{QStringLiteral("read"), path(QStringLiteral("out.hex")), QStringLiteral("--chip"),
                                      QStringLiteral("pic16f876")} + simArguments());
        ASSERT_TRUE(waitForLine(process, IsProgressLine));
        ASSERT_TRUE(sendSignal(process, signal));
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
    startCli(process, QStringList{QStringLiteral("read"), QStringLiteral("-")} + simArguments());
    ::close(pipeEnds[1]);
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << "not killed by SIGPIPE";
    EXPECT_EQ(process.exitCode(), kExitInterrupted);
    EXPECT_TRUE(QFile::exists(statePath())) << "the state is saved";
}

} // namespace
