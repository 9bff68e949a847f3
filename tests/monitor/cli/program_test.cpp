// tulvar-cli as a program: over a real serial device (a pseudo-terminal
// with the virtual target on its far side, its frames paced, in one piece or
// 16 ms late), its faults of the port by cause, and its signals.

#include "programfixture.h"

#include "monitor/support/virtualtargetptyserver.h"

#include <QElapsedTimer>
#include <QSerialPort>

#include <pty.h>
#include <unistd.h>

namespace {
using namespace std::chrono_literals;

int Executed(VirtualTargetPtyServer& server, std::uint8_t code)
{
    return server.WithTarget([code](VirtualTarget& target) {
        int count = 0;
        for (const ExecutedCommand& command : target.ExecutedLog())
            count += (command.bytes[0] & 0xE0) == code ? 1 : 0;
        return count;
    });
}

struct DeviceCase {
    Delivery delivery;
    int baud;
};

void PrintTo(const DeviceCase& c, std::ostream* out)
{
    *out << c.delivery.name << "At" << c.baud;
}

class OverASerialDevice : public ProgramTest, public ::testing::WithParamInterface<DeviceCase> {
protected:
    VirtualTargetPtyServer server{GetParam().delivery.Options()};
};

TEST_P(OverASerialDevice, everyCommandTakesEffectOnceAndReadsWhatTheTargetHolds)
{
    ASSERT_FALSE(server.DevicePath().isEmpty());
    const CliRun run = RunProgram({"-p", server.DevicePath(), "-b", QString::number(GetParam().baud), "halt", "read",
                                   "0x20", "8", "write", "0x130", "0x5A", "expect", "0x130", "0x5A", "step", "2",
                                   "read", "0x130", "1", "run"});
    ASSERT_EQ(run.status, kExitDone) << run.err.toStdString();
    EXPECT_EQ(Lines(run.out).size(), 2);
    EXPECT_EQ(Lines(run.out).value(1), "RAM 130: 5A");
    server.WithTarget([&](VirtualTarget& target) {
        EXPECT_EQ(target.Ram(0x130), 0x5A);
        EXPECT_TRUE(target.Running());
        EXPECT_EQ(target.BaudRate(), GetParam().baud);
        return 0;
    });
    EXPECT_EQ(Executed(server, 0x40), 2) << "each step carried out once";
    // A write whose answers came too late goes again (the same byte again is
    // harmless): at least once, and the byte is there.
    EXPECT_GE(Executed(server, 0xC0), 1);
    EXPECT_TRUE(run.err.contains(QString::fromUtf8("Отключите MCLR"))) << "a serial device is a board";
}

INSTANTIATE_TEST_SUITE_P(Deliveries, OverASerialDevice,
                         ::testing::Values(DeviceCase{kPaced, 9600}, DeviceCase{kPaced, 115200},
                                           DeviceCase{kWhole, 115200}, DeviceCase{kLate, 9600},
                                           DeviceCase{kLate, 115200}),
                         [](const auto& param) {
                             return std::string(param.param.delivery.name) + "At" + std::to_string(param.param.baud);
                         });

// Started with standard input, output and error closed, tulvar-cli must
// not let the serial port take one of their numbers: its status texts
// would go to the target as bytes of requests.
TEST_F(ProgramTest, withTheStandardDescriptorsClosedNothingButRequestsReachesThePort)
{
    VirtualTargetPtyServer server;
    ASSERT_FALSE(server.DevicePath().isEmpty());
    QProcess process;
    process.start("/bin/sh", {"-c", "exec \"$0\" -p \"$1\" halt read 0x20 1 <&- >&- 2>&-", TULVAR_CLI_PATH,
                              server.DevicePath()});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), kExitDone);
    const auto received = server.WithTarget([](VirtualTarget& target) { return target.ReceivedLog(); });
    std::string bytes;
    for (const ReceivedByte& byte : received)
        bytes += char(byte.byte);
    EXPECT_EQ(bytes.find('\n'), std::string::npos) << "the port received a line of text";
    EXPECT_LE(received.size(), 6u) << "more than a Halt and a read or two reached the port";
    EXPECT_FALSE(server.WithTarget([](VirtualTarget& target) { return target.Running(); }));
}

// The far side of a pseudo-terminal that nothing serves: a port that is no
// monitor.
struct SilentDevice {
    int master = -1, slave = -1;
    QString path;
    SilentDevice()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) == 0)
            path = QString::fromLocal8Bit(name);
    }
    ~SilentDevice()
    {
        ::close(master);
        ::close(slave);
    }
};

TEST_F(ProgramTest, aPortThatCannotBeHadOrIsNoMonitorEndsWithStatus3AndItsCause)
{
    SilentDevice silent;
    SilentDevice held;
    QSerialPort holder(held.path);
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << "another program holds the port";
    struct Case {
        QString port;
        QString says;
    };
    const Case cases[] = {
        {"/nonexistent/ttyUSB9", "/nonexistent/ttyUSB9: no such device"},
        {"/dev/null", "/dev/null: not a serial port"},
        {held.path, held.path + ": port busy: another program holds it"},
        {silent.path, "read 0x20 1: no frames from the target within 1 s"},
    };
    for (const Case& c : cases) {
        QElapsedTimer clock;
        clock.start();
        const CliRun run = RunProgram({"-p", c.port, "read", "0x20", "1"});
        EXPECT_EQ(run.status, kExitLink) << c.port.toStdString();
        EXPECT_TRUE(run.err.contains(c.says)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_LT(clock.elapsed(), 20000) << "a port that is no monitor is told in about a second";
    }
}

TEST_F(ProgramTest, withoutGpsimASimulatedChipNamesTheDebianPackage)
{
    QFile hex(path("app.hex"));
    ASSERT_TRUE(hex.open(QIODevice::WriteOnly));
    hex.write(":00000001FF\n");
    hex.close();
    environment.insert("PATH", dir.path());
    const CliRun run = RunProgram({"-p", "gpsim:pic16f628a:app.hex", "read", "0x20", "1"});
    EXPECT_EQ(run.status, kExitLink);
    EXPECT_EQ(run.err, "tulvar-cli: gpsim is not installed: install the Debian package gpsim "
                       "(sudo apt-get install gpsim)\n");
}

// Ctrl+C, SIGTERM and SIGHUP stop an endless watch after its pass; two in
// a row end it at once. Either way the status is 4.
TEST_F(ProgramTest, aSignalStopsTheRunWithStatus4)
{
    struct Case {
        int signal;
        int times;
    };
    for (const Case c : {Case{SIGINT, 1}, Case{SIGTERM, 1}, Case{SIGHUP, 1}, Case{SIGINT, 2}}) {
        err.clear();
        QProcess process;
        ASSERT_TRUE(Start(process, {"-p", "sim", "--power", "watch", "0x20", "8"}));
        ASSERT_TRUE(AwaitLine(process, "Порт открыт"));
        process.setReadChannel(QProcess::StandardOutput);
        ASSERT_TRUE(process.waitForReadyRead(30000)) << "no frame watched";
        for (int n = 0; n < c.times; ++n)
            ASSERT_TRUE(Signal(process, c.signal));
        const CliRun run = Finish(process);
        EXPECT_EQ(run.status, kExitInterrupted) << c.signal << " " << run.err.toStdString();
        EXPECT_TRUE(run.err.contains("tulvar-cli: stopping")) << run.err.toStdString();
        if (c.times == 1) {
            EXPECT_TRUE(run.err.contains("watch 0x20 8: interrupted; the port is closed")) << run.err.toStdString();
        }
    }
}

TEST_F(ProgramTest, aClosedPipeOnTheOutputStopsTheRunAsCtrlCDoes)
{
    QProcess shell;
    shell.setProcessEnvironment(environment);
    shell.start("bash", {"-c", QStringLiteral("'%1' -p sim --power watch 0x20 8 | head -1; echo \"status ${PIPESTATUS[0]}\"")
                                   .arg(QStringLiteral(TULVAR_CLI_PATH))});
    ASSERT_TRUE(shell.waitForFinished(60000));
    const QStringList lines = Lines(QString::fromUtf8(shell.readAllStandardOutput()));
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("0.0000 running RAM 020: "));
    EXPECT_EQ(lines[1], "status 4") << "not killed by SIGPIPE";
}

TEST_F(ProgramTest, aScriptFromStandardInputStopsAtItsFirstFailure)
{
    const CliRun run = RunProgram({"-p", "sim", "--power", "-s", "-"},
                                  "halt\nwrite 0x40 7\nexpect 0x40 7\nexpect 0x40 8 # wrong\nrun\n");
    EXPECT_EQ(run.status, kExitNotMet);
    EXPECT_TRUE(run.err.contains("standard input:3: expect 0x40 7: met\n"));
    EXPECT_TRUE(run.err.contains("tulvar-cli: standard input:4: expect 0x40 8: RAM 040 holds 0x07 (7), not 0x08 (8)\n"))
        << run.err.toStdString();
    EXPECT_FALSE(run.err.contains("run: running"));
}

} // namespace
