// The adapter on a real serial port: SerialPortLines over a pseudo-terminal
// whose modem-line and break calls are answered by ModemLineFake below Qt, so
// the test sees every system call a line operation makes and what it did to
// the lines.

#include "programmer/adapter/serialportlines.h"

#include "support/modemlinefake.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

using ModemLineFake::Call;

// A pseudo-terminal pair; the adapter opens its far end by path.
class PseudoTerminal {
public:
    PseudoTerminal()
    {
        int far = -1;
        char name[256] = {};
        if (openpty(&m_master, &far, name, nullptr, nullptr) != 0)
            return;
        ::close(far);
        m_path = QString::fromLocal8Bit(name);
    }
    ~PseudoTerminal() { HangUp(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    const QString& path() const { return m_path; }
    // As when a USB adapter is pulled: the far end reads end in an error.
    void HangUp()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_path;
};

class SerialPortLinesOverPty : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(pty.path().isEmpty());
        ASSERT_TRUE(ModemLineFake::Watch(pty.path()));
        ASSERT_TRUE(lines.open(pty.path()));
        ModemLineFake::TakeCalls(); // whatever opening the port asked of the lines
    }
    void TearDown() override
    {
        lines.close();
        ModemLineFake::StopWatching();
    }

    PseudoTerminal pty;
    SerialPortLines lines;
};

struct LineCase {
    const char* name;
    std::function<bool(SerialPortLines&)> operation;
    int linesBefore;
    bool breakBefore;
    int linesAfter;
    bool breakAfter;
};

constexpr int kRts = TIOCM_RTS;
constexpr int kDtr = TIOCM_DTR;

const LineCase kLineCases[] = {
    {"set RTS", [](SerialPortLines& l) { return l.setRts(true); }, kDtr, true, kDtr | kRts, true},
    {"clear RTS", [](SerialPortLines& l) { return l.setRts(false); }, kDtr | kRts, true, kDtr, true},
    {"set DTR", [](SerialPortLines& l) { return l.setDtr(true); }, kRts, true, kRts | kDtr, true},
    {"clear DTR", [](SerialPortLines& l) { return l.setDtr(false); }, kRts | kDtr, true, kRts, true},
    {"set the break", [](SerialPortLines& l) { return l.setBreak(true); }, kRts | kDtr, false, kRts | kDtr, true},
    {"clear the break", [](SerialPortLines& l) { return l.setBreak(false); }, kRts | kDtr, true, kRts | kDtr, false},
};

TEST_F(SerialPortLinesOverPty, EachLineChangeSetsItsOwnLineWithOneCall)
{
    for (const LineCase& c : kLineCases) {
        ModemLineFake::SetLines(c.linesBefore, c.breakBefore);
        EXPECT_TRUE(c.operation(lines)) << c.name;
        EXPECT_EQ(ModemLineFake::TakeCalls().size(), 1u) << c.name;
        EXPECT_EQ(ModemLineFake::Lines(), c.linesAfter) << c.name;
        EXPECT_EQ(ModemLineFake::BreakOn(), c.breakAfter) << c.name;
    }
}

TEST_F(SerialPortLinesOverPty, DsrIsReadWithOneStatusCall)
{
    ModemLineFake::SetLines(kRts | kDtr, false);
    for (const bool dsr : {true, false}) {
        ModemLineFake::SetDsr(dsr ? ModemLineFake::Dsr::On : ModemLineFake::Dsr::Off);
        EXPECT_EQ(lines.readDsr(), std::optional<bool>(dsr));
        const std::vector<Call> statusRead{Call{TIOCMGET, 0}};
        EXPECT_EQ(ModemLineFake::TakeCalls(), statusRead);
    }
    EXPECT_EQ(ModemLineFake::Lines(), kRts | kDtr); // reading changes no line
}

TEST_F(SerialPortLinesOverPty, FailingCallIsReported)
{
    ModemLineFake::FailWith(EIO);
    for (const LineCase& c : kLineCases) {
        ModemLineFake::SetLines(c.linesBefore, c.breakBefore);
        EXPECT_FALSE(c.operation(lines)) << c.name;
    }
    EXPECT_EQ(lines.readDsr(), std::nullopt);
    // Each call reports its own outcome: once the device answers, so do the calls.
    ModemLineFake::FailWith(0);
    EXPECT_TRUE(lines.setRts(true));
    EXPECT_EQ(lines.readDsr(), std::optional<bool>(false));
}

TEST_F(SerialPortLinesOverPty, AfterThePortReportsAnErrorEveryCallFailsUntilReopened)
{
    pty.HangUp();
    // The port learns of the hang-up when the event loop runs.
    const QDeadlineTimer deadline(10000);
    while (lines.setDtr(true) && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_FALSE(deadline.hasExpired()) << "the port never reported the hang-up";
    for (const LineCase& c : kLineCases)
        EXPECT_FALSE(c.operation(lines)) << c.name;
    EXPECT_EQ(lines.readDsr(), std::nullopt);

    // The same lines serve the next connection.
    lines.close();
    PseudoTerminal next;
    ASSERT_TRUE(ModemLineFake::Watch(next.path()));
    ASSERT_TRUE(lines.open(next.path()));
    EXPECT_TRUE(lines.setRts(true));
    EXPECT_EQ(ModemLineFake::Lines(), kRts);
    EXPECT_TRUE(lines.readDsr().has_value());
}

TEST_F(SerialPortLinesOverPty, ClosedPortMakesNoCallAndReportsFailure)
{
    lines.close();
    for (const LineCase& c : kLineCases)
        EXPECT_FALSE(c.operation(lines)) << c.name;
    EXPECT_EQ(lines.readDsr(), std::nullopt);
    EXPECT_TRUE(ModemLineFake::TakeCalls().empty());
}

} // namespace
