// The monitor in real time over a pseudo-terminal, against a virtual target
// with its usual short listening gap that never gets a request twice: the
// user clicks once. Timing is judged by the target, which records when each
// frame ended and when each byte it received had arrived; the tests assert
// on those records, never on how long something took here.

#include "monitor/support/virtualtargetptyserver.h"
#include "monitor/support/windowfixture.h"
#include "monitor/window/datagrid.h"
#include "monitor/window/lamps.h"

#include <algorithm>

namespace {
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using When = ReceivedByte::When;

class PtyRealTimeTest : public MonitorWindowTest {
protected:
    explicit PtyRealTimeTest(VirtualTargetOptions options = {})
        : server(options)
    {
    }

    void OpenAt(int baudRate)
    {
        ASSERT_FALSE(server.DevicePath().isEmpty());
        SetBaud(QString::number(baudRate));
        SetPort(server.DevicePath());
        PressKey(Qt::Key_F2);
        ASSERT_EQ(Status(), "Порт открыт");
        PressKey(Qt::Key_F3);
    }
    DataGrid* Grid(const char* name) { return Control<DataGrid>(name); }
    QStringList Row(const char* name)
    {
        QStringList cells;
        for (int k = 0; k < DataGrid::kColumns; ++k)
            cells << Grid(name)->CellText(k);
        return cells;
    }
    template <typename Function>
    auto Target(Function function)
    {
        return server.WithTarget([&](VirtualTarget& t) { return function(t); });
    }
    std::deque<ReceivedByte> Received()
    {
        return Target([](VirtualTarget& t) { return t.ReceivedLog(); });
    }
    int FramesSent()
    {
        return Target([](VirtualTarget& t) { return t.FramesSent(); });
    }
    // The frame the target sent whose data bytes a grid row shows, if any.
    std::optional<SentFrame> FrameShowing(const QStringList& row)
    {
        return Target([&](VirtualTarget& t) -> std::optional<SentFrame> {
            for (const SentFrame& frame : t.FrameLog()) {
                QStringList data;
                for (std::size_t k = 1; k < frame.bytes.size(); ++k)
                    data << QStringLiteral("%1").arg(frame.bytes[k], 2, 16, QLatin1Char('0')).toUpper();
                if (data == row.mid(0, data.size()))
                    return frame;
            }
            return std::nullopt;
        });
    }
    // Every byte the target received arrived where a command may: its first
    // byte in the gap after a frame, each further byte only after the answer
    // to the one before had reached the host.
    void ExpectEveryByteInItsPlace(const std::deque<ReceivedByte>& received)
    {
        for (const ReceivedByte& byte : received) {
            EXPECT_TRUE(byte.when == When::InGap || byte.when == When::InCommand)
                << "byte " << int(byte.byte) << " came while the target was not listening ("
                << (byte.when == When::Sending ? "sending" : "pausing") << ", "
                << std::chrono::duration_cast<std::chrono::microseconds>(byte.arrival - byte.lastFrameEnd).count()
                << " us after a frame's end)";
            if (byte.when == When::InCommand) {
                ASSERT_TRUE(byte.previousAnswer.has_value());
                EXPECT_GE(byte.arrival, *byte.previousAnswer) << "byte " << int(byte.byte) << " before its answer";
            }
        }
    }

    VirtualTargetPtyServer server;
};

// ---- Stale input at the start of the exchange --------------------------------

class StaleInputTest : public PtyRealTimeTest, public testing::WithParamInterface<int> {};

TEST_P(StaleInputTest, startingTheExchangeShowsAFreshFrameAndActsOnNothingSentWhileItWasOff)
{
    OpenAt(GetParam());
    // The target streams RAM 0x020..0x027 from power-up; with no read request
    // made, break matching counts its columns from address 0, so "007" is
    // 0x027, the high byte of the demo program's step count. Check-point 0
    // there holds in every frame of the program's first 256 steps.
    Edit("meAdrHp")->setText("007");
    Control<QCheckBox>("cbHp0")->click();
    // With the exchange off, the target streams on past that point; what it
    // sent fills the port's queue and waits in the system behind it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Target([](VirtualTarget& t) { return t.Ram(0x027) != 0; }); }, 30000));
    const auto started = server.TargetTime();
    QStringList firstShown;
    int framesAtFirst = 0;
    EXPECT_TRUE(Exchange({{[&] { return Grid("sgDataRg1")->CellText(7) != ""; }, [&] {
                               firstShown = Row("sgDataRg1");
                               framesAtFirst = FramesSent();
                           }},
                          {[&] { return FramesSent() > framesAtFirst + 20; }, {}}}));

    const auto frame = FrameShowing(firstShown);
    ASSERT_TRUE(frame.has_value()) << firstShown.join(' ').toStdString() << " is no frame the target sent";
    EXPECT_GE(frame->start, started) << "the first frame shown was sent before the exchange started";
    EXPECT_TRUE(Received().empty()) << "a byte went out: a Halt, or a stray one";
    EXPECT_TRUE(Target([](VirtualTarget& t) { return t.Running(); }));
    EXPECT_FALSE(Control<Lamp>("lbHp0")->IsLit());
    for (int address = 0; address < VirtualTarget::kEepromSize; ++address)
        ASSERT_EQ(Target([&](VirtualTarget& t) { return t.Eeprom(address); }), 0xFF) << address;
}

INSTANTIATE_TEST_SUITE_P(BaudRates, StaleInputTest, testing::Values(9600, 115200));

// ---- Requests in the gap after a frame ---------------------------------------

// How the frames reach the host: byte by byte as they cross the line (a
// serial port on the mainboard), each frame in one piece (a pseudo-terminal,
// some USB adapters), or in packets 1 to 16 ms late (a USB adapter's latency
// timer; the target then needs a longer listening gap, as the shipped
// routine has).
struct GapCase {
    const char* name;
    int baudRate;
    std::chrono::microseconds gap;
    bool wholeFrames = false;
    std::chrono::microseconds latencyMax{0};
};

void PrintTo(const GapCase& c, std::ostream* out)
{
    *out << c.name;
}

VirtualTargetOptions DeliveredAs(const GapCase& c)
{
    VirtualTargetOptions options;
    options.frameGap = c.gap;
    options.wholeFrames = c.wholeFrames;
    options.latencyMin = std::min(c.latencyMax, std::chrono::microseconds(1000));
    options.latencyMax = c.latencyMax;
    return options;
}

class RequestGapTest : public PtyRealTimeTest, public testing::WithParamInterface<GapCase> {
protected:
    RequestGapTest()
        : PtyRealTimeTest(DeliveredAs(GetParam()))
    {
    }
};

// Each request is clicked once, and once more (as the user is told to) for
// each time the window says "Запрос не отправлен". A host that was held up
// after a frame sends nothing into the next one: its request waits for a
// later gap, or is given up and said so. So every click takes effect
// exactly once, and every byte the target got came where a command may come.
TEST_P(RequestGapTest, everyRequestLandsInTheGapAfterAFrameAndEachByteAfterItsAnswer)
{
    OpenAt(GetParam().baudRate);
    constexpr int kWrites = 6;
    auto settled = [&] {
        const ExchangeState& state = window.State();
        return !state.RequestPending && !state.AwaitedRunState && !state.AwaitedWindow && !state.AwaitedWrite;
    };
    // A click, made again while it settles as not sent.
    auto click = [&](std::function<void()> make) {
        auto made = std::make_shared<int>(0);
        return Session::Step{[this, settled, make, made] {
                                 if (*made > 0 && !settled())
                                     return false;
                                 if (*made > 0 && Status() != "Запрос не отправлен")
                                     return true;
                                 if (*made == 5)
                                     return true;
                                 ++*made;
                                 make();
                                 return false;
                             },
                             {}};
    };
    std::vector<Session::Step> steps{{[&] { return Grid("sgDataRg1")->CellText(7) != ""; }, {}}};
    for (int i = 0; i < kWrites; ++i) {
        steps.push_back(click([this, i] {
            Edit("meAdrRgWr")->setText(QStringLiteral("%1").arg(0x130 + i, 3, 16).toUpper());
            Edit("meDataRgWr")->setText(QStringLiteral("%1").arg(0xA0 + i, 2, 16).toUpper());
            Button("sdWrRg")->click();
        }));
    }
    steps.push_back(click([this] {
        Edit("meAdrRgRd2")->setText("130");
        Edit("meNbRg2")->setText(QString::number(kWrites));
        Button("sdRdRg2")->click();
    }));
    steps.push_back(click([this] { PressKey(Qt::Key_F5); }));
    EXPECT_TRUE(Exchange(std::move(steps), std::chrono::seconds(60)));
    EXPECT_EQ(Status(), "");

    // What the target carried out: each click once, in order.
    std::vector<std::vector<std::uint8_t>> clicked;
    for (int i = 0; i < kWrites; ++i)
        clicked.push_back({0xC8, static_cast<std::uint8_t>(0x30 + i), static_cast<std::uint8_t>(0xA0 + i)});
    clicked.push_back({0x8D, 0x30});
    clicked.push_back({0x20});
    std::vector<std::vector<std::uint8_t>> executed;
    for (const ExecutedCommand& command : Target([](VirtualTarget& t) { return t.ExecutedLog(); }))
        executed.push_back(command.bytes);
    EXPECT_EQ(executed, clicked);
    // Every byte came where a command may, with one exception a busy machine
    // can force: a command byte sent right after a frame that was handed
    // over late reaches the target just after its gap closed. The target
    // drops it unanswered; the host takes the frame it then reads for no
    // answer and sends the request again. Never an address or data byte.
    std::deque<ReceivedByte> received;
    for (const ReceivedByte& byte : Received()) {
        const bool command = byte.byte == 0xC8 || byte.byte == 0x8D || byte.byte == 0x20;
        if (command && (byte.when == When::Sending || byte.when == When::Pausing))
            continue;
        received.push_back(byte);
    }
    ExpectEveryByteInItsPlace(received);
    for (int i = 0; i < kWrites; ++i)
        EXPECT_EQ(Target([i](VirtualTarget& t) { return t.Ram(0x130 + i); }), 0xA0 + i);
    EXPECT_EQ(Row("sgDataRg2").mid(0, kWrites), (QStringList{"A0", "A1", "A2", "A3", "A4", "A5"}));
    EXPECT_FALSE(Target([](VirtualTarget& t) { return t.Running(); }));
}

INSTANTIATE_TEST_SUITE_P(Deliveries, RequestGapTest,
                         testing::Values(GapCase{"at9600", 9600, 3ms}, GapCase{"at115200", 115200, 3ms},
                                         GapCase{"at115200With2msGap", 115200, 2ms},
                                         GapCase{"wholeFramesAt9600With4msGap", 9600, 4ms, true},
                                         GapCase{"wholeFramesAt115200With4msGap", 115200, 4ms, true},
                                         GapCase{"usbLatencyAt9600With25msGap", 9600, 25ms, true, 16ms},
                                         GapCase{"usbLatencyAt115200With25msGap", 115200, 25ms, true, 16ms}),
                         [](const auto& param) { return std::string(param.param.name); });

// ---- Answers in time and too late --------------------------------------------

struct AnswerCase {
    const char* name;
    std::chrono::milliseconds answerDelay;
    bool taken;
};

void PrintTo(const AnswerCase& c, std::ostream* out)
{
    *out << c.name;
}

VirtualTargetOptions AnsweringAfter(std::chrono::milliseconds delay)
{
    VirtualTargetOptions options;
    options.answerDelay = delay;
    return options;
}

class AnswerTimeTest : public PtyRealTimeTest, public testing::WithParamInterface<AnswerCase> {
protected:
    AnswerTimeTest()
        : PtyRealTimeTest(AnsweringAfter(GetParam().answerDelay))
    {
    }
};

// A write of three bytes to a target that answers each byte late. The host
// waits for an answer for the target's 20 ms and a USB adapter's 16 ms: an
// answer within that lets the next byte go; a later one ends the attempt
// there, is not taken for anything else, and the frames after it show
// whole; the write goes once more, and ends the same way. An answer is
// judged by when it came, not by when a busy host got to look; the answer
// taken comes well inside the wait, since a busy machine can hold up the
// target's side too.
TEST_P(AnswerTimeTest, anAnswerWithinTheReadTimeOutIsTakenAndALaterOneIsNot)
{
    const AnswerCase& c = GetParam();
    OpenAt(115200);
    Edit("meAdrRgWr")->setText("140");
    Edit("meDataRgWr")->setText("5A");
    int framesAfter = 0;
    EXPECT_TRUE(Exchange({{[&] { return Grid("sgDataRg1")->CellText(7) != ""; }, [&] { Button("sdWrRg")->click(); }},
                          {[&] { return !window.State().RequestPending; }, [&] { framesAfter = FramesSent(); }},
                          {[&] { return FramesSent() > framesAfter + 10; }, {}}}));

    const auto received = Received();
    ExpectEveryByteInItsPlace(received);
    std::vector<std::uint8_t> bytes;
    for (const ReceivedByte& byte : received)
        bytes.push_back(byte.byte);
    EXPECT_EQ(bytes, c.taken ? (std::vector<std::uint8_t>{0xC8, 0x40, 0x5A}) : (std::vector<std::uint8_t>{0xC8, 0xC8}));
    EXPECT_EQ(Target([](VirtualTarget& t) { return t.Ram(0x140); }), c.taken ? 0x5A : 0x00);
    EXPECT_TRUE(FrameShowing(Row("sgDataRg1")).has_value()) << Row("sgDataRg1").join(' ').toStdString();
    EXPECT_EQ(Row("sgDataEeRd"), QStringList(DataGrid::kColumns, QString())) << "an answer was read as a header";
}

INSTANTIATE_TEST_SUITE_P(Delays, AnswerTimeTest,
                         testing::Values(AnswerCase{"after20ms", 20ms, true}, AnswerCase{"after45ms", 45ms, false}),
                         [](const auto& param) { return std::string(param.param.name); });
} // namespace
