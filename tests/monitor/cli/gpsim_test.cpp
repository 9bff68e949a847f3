// tulvar-cli on chips that gpsim simulates, two families of them, running
// the demo with the monitor routine: scripts that pass and fail, and gpsim
// gone once tulvar-cli has ended, however it ended.

#include "programfixture.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>

#include <thread>

namespace {
using namespace std::chrono_literals;

struct Chip {
    const char* name;
    const char* hexFile; // the demo's test build: a longer listening gap for a busy machine
    int baud;
};

void PrintTo(const Chip& chip, std::ostream* out)
{
    *out << chip.name;
}

class OnASimulatedChip : public ProgramTest, public ::testing::WithParamInterface<Chip> {
protected:
    OnASimulatedChip()
    {
        // gpsim's folder goes where the test looks for it afterwards.
        environment.insert("TMPDIR", dir.path());
    }

    QStringList Port() const
    {
        return {"-p", QStringLiteral("gpsim:%1:%2/%3").arg(GetParam().name, DEMO_HEX_DIR, GetParam().hexFile), "-b",
                QString::number(GetParam().baud)};
    }

    QString WriteScript(const QString& name, const QString& text)
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return file.fileName();
    }

    // The gpsim processes started for this test that still run.
    int GpsimsLeft() const
    {
        int left = 0;
        for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
            QFile cmdline("/proc/" + entry + "/cmdline");
            if (!cmdline.open(QIODevice::ReadOnly))
                continue;
            const QByteArray words = cmdline.readAll();
            left += words.startsWith("gpsim") || words.contains("/gpsim\0") ? words.contains(dir.path().toUtf8()) : 0;
        }
        return left;
    }

    bool NoGpsimLeftWithin(std::chrono::milliseconds limit) const
    {
        QElapsedTimer clock;
        clock.start();
        while (GpsimsLeft() > 0) {
            if (clock.elapsed() > limit.count())
                return false;
            std::this_thread::sleep_for(20ms);
        }
        return true;
    }
};

TEST_P(OnASimulatedChip, aScriptOfEveryCommandPasses)
{
    const QString csv = path("frames.csv");
    const QString script = WriteScript("demo.tulvar", QStringLiteral(R"(# every command against the demo
halt
read 0x20 8
write 0x30 0x5A        # a free byte of bank 0
expect 0x30 0x5A
write 0x10 0xA5 --eeprom
expect 0x10 0xA5 --eeprom
step 2
run
wait checkpoint 3 --timeout 30
watch 0x20 8 --frames 3 --csv %1
run
wait bits 0x21 0x80 1 --timeout 30
read 0x30 1
)").arg(csv));
    const CliRun run = RunProgram(Port() + QStringList{"--script", script});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    const QStringList lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 7) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith("RAM 020: "));
    EXPECT_TRUE(lines[1].startsWith("checkpoint 3: ") && lines[1].endsWith(" running RAM 020: 03"))
        << lines[1].toStdString();
    for (int k = 2; k < 5; ++k)
        EXPECT_TRUE(lines[k].contains(" halted RAM 020: ")) << lines[k].toStdString();
    // The window the watch left covers the walking bit: its frame shows bit 7.
    EXPECT_TRUE(lines[5].startsWith("bits 0x21 0x80 1: ") && lines[5].contains(" running RAM 020: "))
        << lines[5].toStdString();
    EXPECT_EQ(lines[5].section(QLatin1Char(' '), 9, 9), "80") << lines[5].toStdString();
    EXPECT_EQ(lines[6], "RAM 030: 5A");
    EXPECT_TRUE(run.err.contains("demo.tulvar:8: step 2: done"));
    QFile recording(csv);
    ASSERT_TRUE(recording.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(recording.readAll()).count("\r\n"), 4) << "a header and the three frames";
    EXPECT_TRUE(NoGpsimLeftWithin(5s));
}

TEST_P(OnASimulatedChip, scriptsThatFailSayWhereWithTheirStatus)
{
    struct Case {
        const char* script;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"halt\nwrite 0x30 0x11\nexpect 0x30 0x12\nrun\n", kExitNotMet,
         "fails.tulvar:3: expect 0x30 0x12: RAM 030 holds 0x11 (17), not 0x12 (18)"},
        {"halt\nwait checkpoint 3 --timeout 1\n", kExitNotMet,
         "fails.tulvar:2: wait checkpoint 3 --timeout 1: not met within 1 s: the target was halted all the while"},
        {"halt\nread 0x20\n", kExitUsage, "fails.tulvar:2: read: needs COUNT"},
    };
    for (const Case& c : cases) {
        const QString script = WriteScript("fails.tulvar", QString::fromUtf8(c.script));
        const CliRun run = RunProgram(Port() + QStringList{"--script", script});
        EXPECT_EQ(run.status, c.status) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.says))) << run.err.toStdString();
    }
    EXPECT_TRUE(NoGpsimLeftWithin(5s));
}

// An interrupt closes the port and stops the simulation; a process killed
// outright takes its simulation with it.
TEST_P(OnASimulatedChip, gpsimEndsWithTulvarCliHoweverItEnds)
{
    for (const int signal : {SIGINT, SIGKILL}) {
        err.clear();
        QProcess process;
        ASSERT_TRUE(Start(process, Port() + QStringList{"watch", "0x20", "8"}));
        process.setReadChannel(QProcess::StandardOutput);
        ASSERT_TRUE(process.waitForReadyRead(60000)) << "no frame watched";
        ASSERT_GT(GpsimsLeft(), 0) << "the test does not see gpsim";
        ASSERT_TRUE(Signal(process, signal));
        const CliRun run = Finish(process);
        if (signal == SIGINT) {
            EXPECT_EQ(run.status, kExitInterrupted);
        }
        EXPECT_TRUE(NoGpsimLeftWithin(5s)) << "signal " << signal;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, OnASimulatedChip,
                         ::testing::Values(Chip{"pic16f628a", "demo-pic16f628a-9600-slow.hex", 9600},
                                           Chip{"pic16f876a", "demo-pic16f876a-115200-slow.hex", 115200}),
                         [](const auto& param) { return std::string(param.param.name); });

// A program without the routine sends nothing: no frames, status 3.
TEST_F(ProgramTest, aProgramWithoutTheRoutineSendsNoFrames)
{
    QFile hex(path("idle.hex"));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write(":020000000028D6\n:00000001FF\n"); // goto 0
    hex.close();
    const CliRun run = RunProgram({"-p", "gpsim:pic16f628a:idle.hex", "read", "0x20", "1"});
    EXPECT_EQ(run.status, kExitLink);
    EXPECT_TRUE(run.err.contains("read 0x20 1: no frames from the target within 10 s")) << run.err.toStdString();
    // The simulated chip runs whatever RTS does: the question is the program's.
    EXPECT_TRUE(run.err.contains("does idle.hex hold the monitor routine for a pic16f628a at 9600 baud?"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("--power")) << run.err.toStdString();
}

// gpsim stops at every watchdog reset, where a chip starts the program
// again. This one never clears the watchdog: it is reset every 150 ms or so,
// before the exchange has found its frames, and is served all the same.
TEST_F(ProgramTest, aProgramThatTheWatchdogResetsRunsOnAfterEachReset)
{
    const CliRun run = RunProgram({"-p", QStringLiteral("gpsim:pic16f628a:%1/program-watchdog.hex").arg(DEMO_HEX_DIR),
                                   "-b", "19200", "halt", "read", "0x20", "1"});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    // RAM 0x020 counts the watchdog resets the program has seen.
    const QString line = Lines(run.out).value(0);
    EXPECT_TRUE(line.startsWith("RAM 020: ")) << line.toStdString();
    EXPECT_NE(line, "RAM 020: 00") << "halted before the first reset";
}

} // namespace
