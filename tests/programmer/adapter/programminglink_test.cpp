#include "programmer/adapter/programminglink.h"
#include "testhost.h"

#include <QCoreApplication>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <deque>

namespace {

// Lines that record every call; DSR follows a script or, by default, loops
// DTR back as a working adapter with nothing in its socket does. From call
// `failFrom` on (counting line and status calls from 0) every call fails and
// is logged with "!".
class RecordingLines : public ProgrammerLines
{
public:
    std::optional<int> failFrom;
    int calls = 0;
    bool openSucceeds = true;
    bool loopBack = true;
    std::deque<std::optional<bool>> dsrScript;  // consumed first, when not empty
    std::optional<bool> dsrAfterScript = false; // then this, when not looping back
    QStringList log;
    std::vector<bool> dtrAtClock;  // DTR at each rising clock edge
    int opens = 0;

    bool open(const QString&) override
    {
        ++opens;
        if (openSucceeds)
            m_open = true;
        return openSucceeds;
    }
    void close() override
    {
        log << QStringLiteral("close");
        m_open = false;
    }
    bool isOpen() const override { return m_open; }
    bool setRts(bool on) override
    {
        if (fails(on ? "rts1" : "rts0"))
            return false;
        log << (on ? QStringLiteral("rts1") : QStringLiteral("rts0"));
        return true;
    }
    bool setDtr(bool on) override
    {
        if (fails(on ? "dtr1" : "dtr0"))
            return false;
        m_dtr = on;
        log << (on ? QStringLiteral("dtr1") : QStringLiteral("dtr0"));
        return true;
    }
    bool setBreak(bool on) override
    {
        if (fails(on ? "brk1" : "brk0"))
            return false;
        if (on)
            dtrAtClock.push_back(m_dtr);
        log << (on ? QStringLiteral("brk1") : QStringLiteral("brk0"));
        return true;
    }
    std::optional<bool> readDsr() override
    {
        if (fails("dsr"))
            return std::nullopt;
        log << QStringLiteral("dsr");
        if (!dsrScript.empty()) {
            const std::optional<bool> next = dsrScript.front();
            dsrScript.pop_front();
            return next;
        }
        return loopBack ? std::optional<bool>(m_dtr) : dsrAfterScript;
    }

private:
    bool fails(const char* call)
    {
        if (!failFrom || calls++ < *failFrom)
            return false;
        log << QLatin1String(call) + u'!';
        return true;
    }

    bool m_open = false;
    bool m_dtr = false;
};

class ProgrammingLinkTest : public ::testing::Test
{
protected:
    TestHost host;
    RecordingLines lines;
    ProgrammingLink link{host, [this](const QString&) -> ProgrammerLines& { return lines; }};

    void openAndForgetLog()
    {
        ASSERT_TRUE(link.OpenProgrammer());
        lines.log.clear();
        lines.dtrAtClock.clear();
        lines.calls = 0;
    }
};

std::vector<bool> Bits(std::initializer_list<int> bits)
{
    std::vector<bool> out;
    for (const int bit : bits)
        out.push_back(bit != 0);
    return out;
}

std::vector<bool> LowBitsFirst(quint32 value, int count)
{
    std::vector<bool> out;
    for (int bit = 0; bit < count; ++bit)
        out.push_back(((value >> bit) & 1) != 0);
    return out;
}

// --- bit level ------------------------------------------------------------------------

TEST_F(ProgrammingLinkTest, ClockPulseRaisesThenDropsTheBreak)
{
    openAndForgetLog();
    link.ClockPulse();
    EXPECT_EQ(lines.log, QStringList({"brk1", "brk0"}));
}

TEST_F(ProgrammingLinkTest, DataOnDtrClockByClock)
{
    struct Case {
        const char* name;
        std::function<void(ProgrammingLink&)> send;
        std::vector<bool> expected;
    };
    const std::vector<Case> cases{
        {"command 0x06", [](ProgrammingLink& l) { l.SendCommand(0x06); }, Bits({0, 1, 1, 0, 0, 0})},
        {"command 0x1F", [](ProgrammingLink& l) { l.SendCommand(0x1F); }, Bits({1, 1, 1, 1, 1, 0})},
        {"command high bits dropped", [](ProgrammingLink& l) { l.SendCommand(0xC2); }, Bits({0, 1, 0, 0, 0, 0})},
        {"word 0x3FFF", [](ProgrammingLink& l) { l.SendWord(0x3FFF); },
         Bits({0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0})},
        {"word 0x1234", [](ProgrammingLink& l) { l.SendWord(0x1234); }, LowBitsFirst(0x2468, 16)},
        {"word bit 15 not sent", [](ProgrammingLink& l) { l.SendWord(0xC000); }, LowBitsFirst(0x8000, 16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAndForgetLog();
        c.send(link);
        EXPECT_EQ(lines.dtrAtClock, c.expected);
        link.CloseProgrammer();
    }
}

TEST_F(ProgrammingLinkTest, ReadWordReleasesDataAndTakesSixteenSamples)
{
    struct Case {
        const char* name;
        std::deque<std::optional<bool>> samples;
        std::optional<bool> afterwards;
        quint16 expected;
    };
    const std::vector<Case> cases{
        {"DSR always on", {}, true, 0x3FFF},
        {"DSR always off", {}, false, 0x0000},
        // start bit, then 0x1234 least significant bit first, then stop bit
        {"a word", {false, false, false, true, false, true, true, false, false, false, true, false, false, true,
                    false, false}, false, 0x1234},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAndForgetLog();
        lines.loopBack = false;
        lines.dsrScript = c.samples;
        lines.dsrAfterScript = c.afterwards;
        EXPECT_EQ(link.ReadWord(), c.expected);
        EXPECT_EQ(lines.log.first(), "dtr1");
        EXPECT_EQ(lines.log.count("dsr"), 16);
        EXPECT_EQ(lines.log.count("dtr0"), 0) << "DTR stays set after the read";
        lines.loopBack = true;
        link.CloseProgrammer();
    }
}

// --- connection ------------------------------------------------------------------------

TEST_F(ProgrammingLinkTest, OpenPowersTheTargetAndChecksTheLink)
{
    ASSERT_TRUE(link.OpenProgrammer());
    EXPECT_EQ(lines.log, QStringList({"rts0", "dtr0", "brk0", "rts1", "dtr1", "dsr", "dtr0"}));
}

TEST_F(ProgrammingLinkTest, NoAdapterDropsTheLinesAndSaysSo)
{
    lines.loopBack = false;
    lines.dsrAfterScript = false;
    EXPECT_FALSE(link.OpenProgrammer());
    EXPECT_EQ(lines.log, QStringList({"rts0", "dtr0", "brk0", "rts1", "dtr1", "dsr", "dtr0", "rts0", "close"}));
    EXPECT_EQ(link.Failure(), LinkFailure::NoAdapter);
    EXPECT_FALSE(lines.isOpen());
    link.ClockPulse();
    EXPECT_EQ(lines.log.size(), 9) << "no line moves once the connection is gone";
}

TEST_F(ProgrammingLinkTest, PortThatCannotBeOpenedChangesNoLine)
{
    lines.openSucceeds = false;
    host.port = QStringLiteral("com7");
    host.delay = QStringLiteral("5");
    EXPECT_FALSE(link.OpenProgrammer());
    EXPECT_EQ(link.Failure(), LinkFailure::PortNotOpened);
    EXPECT_TRUE(lines.log.isEmpty());
    EXPECT_EQ(host.delay, "5") << "the delay is corrected only on an open port";
}

TEST_F(ProgrammingLinkTest, EndsOfConnectionClearLinesInTheirOrder)
{
    openAndForgetLog();
    link.CloseProgrammer();
    EXPECT_EQ(lines.log, QStringList({"rts0", "dtr0", "close"}));

    openAndForgetLog();
    link.CloseProgrammerDtrFirst();
    EXPECT_EQ(lines.log, QStringList({"dtr0", "rts0", "close"}));
}

TEST_F(ProgrammingLinkTest, RestartProgramModeClearsInTheGivenOrder)
{
    openAndForgetLog();
    link.RestartProgramMode(ClearOrder::RtsFirst);
    EXPECT_EQ(lines.log, QStringList({"rts0", "dtr0", "rts1"}));
    lines.log.clear();
    link.RestartProgramMode(ClearOrder::DtrFirst);
    EXPECT_EQ(lines.log, QStringList({"dtr0", "rts0", "rts1"}));
}

// --- programming delay -------------------------------------------------------------------

TEST_F(ProgrammingLinkTest, OpenBringsTheDelayIntoRange)
{
    struct Case {
        QString text;
        QString corrected;
        int waited;
    };
    // An emptied or unreadable field is corrected like a delay below range.
    const std::vector<Case> cases{
        {"5", "20", 20},   {"19", "20", 20},     {"20", "20", 20},          {"350", "350", 350},
        {"", "20", 20},    {"abc", "20", 20},    {"-3", "20", 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        host.delay = c.text;
        ASSERT_TRUE(link.OpenProgrammer());
        EXPECT_EQ(host.delay, c.corrected);
        EXPECT_EQ(link.lastWaitMs(), c.waited) << "the last wait of the open is the delay";
        link.CloseProgrammer();
    }
}

TEST_F(ProgrammingLinkTest, DelayAboveRangeIsCutTo1000)
{
    lines.loopBack = false;  // no adapter: the open ends after one delay
    for (const QString& text : {QStringLiteral("5000"), QStringLiteral("99999999999999999999999")}) {
        SCOPED_TRACE(text.toStdString());
        host.delay = text;
        EXPECT_FALSE(link.OpenProgrammer());
        EXPECT_EQ(host.delay, "1000");
        EXPECT_EQ(link.lastWaitMs(), 1000);
    }
}

TEST_F(ProgrammingLinkTest, DelayEditedDuringAnOperationIsReadAfreshAndKeptInRange)
{
    openAndForgetLog();
    struct Case {
        QString text;
        int delay;
    };
    const std::vector<Case> cases{{"0", 20},   {"", 20},      {"x1", 20},       {"7", 20},
                                  {"35", 35},  {"3000", 1000}, {"99999999", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        host.delay = c.text;
        EXPECT_EQ(link.ProgrammingDelayMs(), c.delay);
        EXPECT_EQ(host.delay, c.text) << "only the open writes the field";
    }
    host.delay = QStringLiteral("7");
    link.RestartProgramMode(ClearOrder::DtrFirst);
    EXPECT_EQ(link.lastWaitMs(), 20) << "the restart's wait after RTS rises";
}

// --- a lost link ----------------------------------------------------------------------------

TEST_F(ProgrammingLinkTest, FailedLineOrStatusCallEndsTheConnectionAtOnce)
{
    struct Case {
        const char* name;
        std::function<void(ProgrammingLink&)> use;
        int failingCall;
        const char* failed;
    };
    const std::vector<Case> cases{
        {"data line of a command", [](ProgrammingLink& l) { l.SendCommand(0x06); }, 3, "dtr1!"},
        {"clock of a word", [](ProgrammingLink& l) { l.SendWord(0x3FFF); }, 5, "brk0!"},
        {"status in a read", [](ProgrammingLink& l) { (void)l.ReadWord(); }, 9, "dsr!"},
        {"power in a restart", [](ProgrammingLink& l) { l.RestartProgramMode(ClearOrder::RtsFirst); }, 2, "rts1!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openAndForgetLog();
        lines.failFrom = c.failingCall;
        c.use(link);
        EXPECT_TRUE(link.ConnectionLost());
        EXPECT_EQ(link.Failure(), LinkFailure::Lost);
        EXPECT_FALSE(lines.isOpen());
        // The failed call, then the lines dropped as far as they answer, then the close.
        const QStringList tail = lines.log.mid(c.failingCall);
        EXPECT_EQ(tail, QStringList({c.failed, "rts0!", "dtr0!", "brk0!", "close"}));

        // Nothing more reaches the port, and waits end at once.
        const qsizetype logged = lines.log.size();
        c.use(link);
        link.CloseProgrammer();
        bool eventRan = false;
        QTimer::singleShot(0, [&] { eventRan = true; });
        link.WaitMs(1000);
        EXPECT_FALSE(eventRan) << "the wait returned before processing events";
        QCoreApplication::processEvents();
        EXPECT_EQ(lines.log.size(), logged);
        EXPECT_EQ(link.Failure(), LinkFailure::Lost);
        lines.failFrom.reset();
    }
    ASSERT_TRUE(link.OpenProgrammer());
    EXPECT_FALSE(link.ConnectionLost()) << "a new connection starts afresh";
    link.CloseProgrammer();
}

TEST_F(ProgrammingLinkTest, OpenWhoseLineCallsFailSaysNoLink)
{
    for (const int failingCall : {0, 3, 5}) {  // the first clear, RTS rising, the link check's status
        SCOPED_TRACE(failingCall);
        lines.log.clear();
        lines.calls = 0;
        lines.failFrom = failingCall;
        EXPECT_FALSE(link.OpenProgrammer());
        EXPECT_EQ(link.Failure(), LinkFailure::Lost);
        EXPECT_FALSE(lines.isOpen());
        EXPECT_EQ(lines.log.last(), "close");
        EXPECT_EQ(lines.log.size(), failingCall + 5) << "no call after the drop";
    }
}

TEST_F(ProgrammingLinkTest, PortVanishingAsTheConnectionEndsLeavesTheResult)
{
    openAndForgetLog();
    lines.failFrom = 0;
    link.CloseProgrammer();
    EXPECT_EQ(lines.log, QStringList({"rts0!", "dtr0!", "close"}));
}

TEST_F(ProgrammingLinkTest, AbandoningTheConnectionEndsAWaitAtOnceWithoutAWord)
{
    host.delay = QStringLiteral("1000");
    // The window closes while the open waits with all lines low.
    QTimer::singleShot(0, [this] { link.AbandonConnection(); });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(link.OpenProgrammer());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1))
        << "the open would otherwise wait 20 + 1000 + 1000 ms";
    EXPECT_EQ(lines.log, QStringList({"rts0", "dtr0", "brk0", "rts0", "dtr0", "brk0", "close"}));
    EXPECT_TRUE(link.ConnectionLost());
    EXPECT_FALSE(link.timer1().isActive());
}

// --- waiting ---------------------------------------------------------------------------------

TEST_F(ProgrammingLinkTest, WaitKeepsEventsFlowingAndEndsWithTheTimer)
{
    bool ran = false;
    QTimer::singleShot(0, [&] { ran = true; });
    link.WaitMs(5);
    EXPECT_TRUE(ran);
    EXPECT_FALSE(link.timer1().isActive());
    EXPECT_EQ(link.timer1().objectName(), "Timer1");
}

TEST_F(ProgrammingLinkTest, WaitOfZeroOrLessReturnsAtOnce)
{
    for (const int n : {0, -1, -1000}) {
        bool ran = false;
        QTimer::singleShot(0, [&] { ran = true; });
        link.WaitMs(n);
        EXPECT_FALSE(ran) << n << ": no event was processed";
        EXPECT_FALSE(link.timer1().isActive());
        QCoreApplication::processEvents();
    }
}

// --- ChipBusy ----------------------------------------------------------------------------------

TEST_F(ProgrammingLinkTest, SecondOperationDuringAWaitDoesNothing)
{
    int started = 0;
    int completed = 0;
    std::function<void()> operation = [&] {
        ChipBusyClaim claim(link);
        if (!claim)
            return;
        ++started;
        if (!link.OpenProgrammer())
            return;
        link.SendCommand(0x06);
        link.CloseProgrammer();
        ++completed;
    };
    // A double click: the second request arrives during the open's waits.
    QTimer::singleShot(1, operation);
    operation();
    QCoreApplication::processEvents();
    EXPECT_EQ(started, 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(lines.opens, 1);
    EXPECT_FALSE(link.ChipBusy()) << "the claim is released on the way out";
}

TEST_F(ProgrammingLinkTest, ClaimReleasesChipBusyOnEveryWayOut)
{
    lines.openSucceeds = false;
    {
        ChipBusyClaim claim(link);
        ASSERT_TRUE(claim);
        EXPECT_TRUE(link.ChipBusy());
        EXPECT_FALSE(link.OpenProgrammer());
    }
    EXPECT_FALSE(link.ChipBusy());
}

// --- the real serial port with names that cannot be opened ----------------------------------

TEST(SerialPortLinesTest, NamesThatAreNoSerialPortAreRefusedAndNothingElse)
{
    const std::vector<QString> names{
        QString(), QString(300, u'x'), QStringLiteral("/dev/nonexistent-port"), QStringLiteral("/dev/null"),
        QStringLiteral("/tmp"), QStringLiteral("com0"), QStringLiteral("not a port"),
        QStringLiteral("/dev/"), QString(QChar(u'\0')),
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        TestHost host;
        host.port = name;
        host.delay = QStringLiteral("5");
        ProgrammingLink link(host);
        EXPECT_FALSE(link.OpenProgrammer());
        EXPECT_EQ(link.Failure(), LinkFailure::PortNotOpened);
        EXPECT_NE(link.PortFailure().fault, PortFault::Busy) << "nothing holds these";
        EXPECT_EQ(host.delay, "5");
    }
}

TEST(SerialPortLinesTest, ClosedPortIgnoresLineCallsAndHasNoStatus)
{
    SerialPortLines lines;
    EXPECT_FALSE(lines.isOpen());
    lines.setRts(true);
    lines.setDtr(true);
    lines.setBreak(true);
    EXPECT_EQ(lines.readDsr(), std::nullopt);
}

} // namespace
