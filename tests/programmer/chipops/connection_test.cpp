// The connection of every chip operation as the adapter sees it: line orders
// and waits, a port that is busy or has no adapter, and an adapter pulled out
// part way.

#include "linetrace.h"
#include "testoperationhost.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>

namespace {

using std::chrono::milliseconds;
using Operation = ChipOutcome (ChipOpsTest::*)();

const QString kNoLink = ru("Нет связи");

// The five operations, each set up to use every part of its connection.
struct OperationCase {
    const char* name;
    Operation run;
    int position;
    QStringList restartClears;  // each program-mode restart, the line cleared first first
    QStringList endClears;
};

void PrintTo(const OperationCase& operation, std::ostream* out)
{
    *out << operation.name;
}

const std::vector<OperationCase> kOperations{
    {"identify", &ChipOpsTest::identifyChip, 5, {}, {"rts0", "dtr0"}},
    {"read", &ChipOpsTest::readChip, 5, {"rts0 dtr0"}, {"rts0", "dtr0"}},
    {"erase", &ChipOpsTest::eraseChip, 5, {"dtr0 rts0"}, {"dtr0", "rts0"}},
    {"program", &ChipOpsTest::programChip, 3, {"dtr0 rts0"}, {"rts0", "dtr0"}},
    {"erase and program", &ChipOpsTest::eraseAndProgramChip, 3, {"dtr0 rts0", "dtr0 rts0"}, {"rts0", "dtr0"}},
};

class ConnectionTest : public ChipOpsTest
{
protected:
    // The chip in the socket holds a program; the image holds another one,
    // so reads, erases and programming all have words to move.
    VirtualChip& prepare(const OperationCase& operation)
    {
        VirtualChip& chip = use(operation.position);
        host.statuses.clear();
        host.selectedChip = nullptr;
        chip.restoreFactoryState();
        for (int w = 0; w < 0x40; ++w)
            chip.setProgramWord(w, static_cast<quint16>(0x1000 + w));
        for (int b = 0; b < 0x10; ++b)
            chip.setEepromByte(b, static_cast<quint8>(0x20 + b));
        for (int w = 0; w < 0x40; ++w)
            host.memory.SetFlashCell(w, WordToHex(std::uint32_t(0x2000 + w), 4));
        for (int b = 0; b < 0x10; ++b)
            host.memory.SetEepromCell(b, ByteToHex(std::uint8_t(0x40 + b)));
        for (int n = 0; n < 8; ++n)  // ID words 0..3 differ from the chip's; the rest programs as it reads
            host.memory.SetConfigCell(n, n < 4 ? QStringLiteral("0ACE") : QStringLiteral("3FFF"));
        read.flashLast = 0x3F;
        read.eepromLast = 0x0F;
        program.flash = AddressRange{0, 0x0F};
        program.eeprom = AddressRange{0, 0x0F};
        chip.startTrace();
        adapter.startLineTrace();
        return chip;
    }
};

// The cell texts of an image part.
QStringList Cells(const MemoryImage& image, ImagePart part)
{
    QStringList cells;
    for (int i = 0; i < MemoryImage::CellCount(part); ++i)
        cells << image.Cell(part, i);
    return cells;
}

// --- line orders and waits ------------------------------------------------------------

class EveryOperation : public ConnectionTest, public ::testing::WithParamInterface<OperationCase>
{
};

INSTANTIATE_TEST_SUITE_P(Five, EveryOperation, ::testing::ValuesIn(kOperations), [](const auto& test) {
    QString name = QString::fromLatin1(test.param.name);
    return name.replace(u' ', u'_').toStdString();
});

TEST_P(EveryOperation, KeepsTheLineOrdersAndWaitsOfItsConnection)
{
    prepare(GetParam());
    host.delay = QStringLiteral("35");  // told apart from the 20 ms waits
    (this->*GetParam().run)();
    const LineTrace trace(adapter);

    const LineTrace::Open open = trace.open();
    EXPECT_EQ(open.calls, QStringList({"rts0", "dtr0", "brk0", "rts1", "dtr1", "dsr1", "dtr0"}));
    EXPECT_GE(open.allLow, milliseconds(20)) << "all lines low before program mode";
    EXPECT_GE(open.afterRts, milliseconds(35)) << "the delay before the link check";
    EXPECT_GE(open.afterCheck, milliseconds(35)) << "the delay after the link check";

    const std::vector<LineTrace::Restart> restarts = trace.restarts();
    ASSERT_EQ(restarts.size(), static_cast<std::size_t>(GetParam().restartClears.size()));
    for (std::size_t i = 0; i < restarts.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(restarts[i].clears.join(u' '), GetParam().restartClears[qsizetype(i)]);
        EXPECT_GE(restarts[i].linesLow, milliseconds(20));
        EXPECT_GE(restarts[i].afterRts, milliseconds(35));
    }
    EXPECT_EQ(trace.endClears(), GetParam().endClears);
    EXPECT_EQ(trace.words().last(), "close");
    EXPECT_FALSE(host.statuses.contains(kNoLink));
}

// The erase commands of each group and the waits after them, from the chip's trace.
struct EraseWaitCase {
    const char* name;
    Operation run;
    int position;
    std::vector<std::pair<quint8, int>> waitedCommands;  // command code, its occurrence (1 = first)
};

class EraseWaits : public ChipOpsTest, public ::testing::WithParamInterface<EraseWaitCase>
{
};

INSTANTIATE_TEST_SUITE_P(
    Groups, EraseWaits,
    ::testing::Values(EraseWaitCase{"setup_pair", &ChipOpsTest::eraseChip, 0, {{0x08, 1}, {0x07, 2}}},
                      EraseWaitCase{"setup_pair_then_program", &ChipOpsTest::eraseAndProgramChip, 8, {{0x08, 1}, {0x07, 2}}},
                      EraseWaitCase{"bulk", &ChipOpsTest::eraseChip, 3, {{0x09, 1}, {0x0B, 1}}},
                      EraseWaitCase{"chip_erase", &ChipOpsTest::eraseChip, 1, {{0x1F, 1}, {0x08, 1}}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_P(EraseWaits, EachEraseStepIsGivenTheEraseTime)
{
    VirtualChip& chip = use(GetParam().position);
    chip.setProgramWord(0, 0x2805);
    chip.startTrace();
    (this->*GetParam().run)();

    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_FALSE(host.statuses.contains(ru("PIC не стирается")));
    const std::vector<ChipEvent>& trace = chip.trace();
    for (const auto& [code, occurrence] : GetParam().waitedCommands) {
        SCOPED_TRACE(::testing::Message() << "command " << int(code) << " #" << occurrence);
        int seen = 0;
        const auto it = std::find_if(trace.begin(), trace.end(), [&](const ChipEvent& e) {
            return e.kind == ChipEvent::Kind::Command && e.value == code && ++seen == occurrence;
        });
        ASSERT_NE(it, trace.end());
        EXPECT_GE(GapToNextChipEvent(trace, std::size_t(it - trace.begin())), milliseconds(10));
    }
}

// --- busy port, no adapter -------------------------------------------------------------------

struct RefusalCase {
    const char* name;
    bool busy;  // else no adapter
};

class Refusals : public ConnectionTest,
                 public ::testing::WithParamInterface<std::tuple<OperationCase, RefusalCase>>
{
};

INSTANTIATE_TEST_SUITE_P(
    FiveTimesTwo, Refusals,
    ::testing::Combine(::testing::ValuesIn(kOperations),
                       ::testing::Values(RefusalCase{"busy_port", true}, RefusalCase{"no_adapter", false})),
    [](const auto& test) {
        QString name = QString::fromLatin1(std::get<0>(test.param).name);
        return name.replace(u' ', u'_').toStdString() + "_" + std::get<1>(test.param).name;
    });

TEST_P(Refusals, OperationEndsWithTheReasonAndChangesNothing)
{
    const auto& [operation, refusal] = GetParam();
    VirtualChip& chip = prepare(operation);
    const std::array<QStringList, 3> before{Cells(host.memory, ImagePart::Flash), Cells(host.memory, ImagePart::Eeprom),
                                            Cells(host.memory, ImagePart::Config)};
    if (refusal.busy) {
        ASSERT_TRUE(adapter.open(QStringLiteral("sim")));  // another program holds the port
    }
    adapter.setNoAdapter(!refusal.busy);
    (this->*operation.run)();

    const QString reason = refusal.busy ? QStringLiteral("sim занят") : kNoLink;
    EXPECT_EQ(host.statuses.last(), reason);
    EXPECT_EQ(host.statuses.size(), operation.run == &ChipOpsTest::identifyChip ? 2 : 1) << "identification clears it first";
    EXPECT_EQ(chip.traceText(), refusal.busy ? "" : "on off") << "RTS rises only for the link check";
    EXPECT_EQ(Cells(host.memory, ImagePart::Flash), before[0]);
    EXPECT_EQ(Cells(host.memory, ImagePart::Eeprom), before[1]);
    EXPECT_EQ(Cells(host.memory, ImagePart::Config), before[2]);
    for (const ImagePart part : {ImagePart::Flash, ImagePart::Eeprom, ImagePart::Config})
        EXPECT_EQ(host.memory.Origin(part), OriginColour::Black);
    EXPECT_FALSE(host.everShowedProgress);
    EXPECT_EQ(host.questionsAsked, 0);
    EXPECT_EQ(host.selectedChip, nullptr);
    EXPECT_FALSE(link.ChipBusy());
    if (refusal.busy) {
        EXPECT_TRUE(adapter.isOpen()) << "the other program keeps its port";
        adapter.close();
    }
    EXPECT_TRUE(portClosed());
}

// --- adapter pulled out part way ---------------------------------------------------------------

class PulledAdapter : public ConnectionTest, public ::testing::WithParamInterface<OperationCase>
{
protected:
    // The line and status calls of the whole operation, run once undisturbed.
    long callsOfTheOperation()
    {
        prepare(GetParam());
        const long before = adapter.lineCalls();
        (this->*GetParam().run)();
        return adapter.lineCalls() - before;
    }
};

INSTANTIATE_TEST_SUITE_P(Five, PulledAdapter, ::testing::ValuesIn(kOperations), [](const auto& test) {
    QString name = QString::fromLatin1(test.param.name);
    return name.replace(u' ', u'_').toStdString();
});

TEST_P(PulledAdapter, OperationEndsAtOnceWithNoLinkAndKeepsTheImageAsItStands)
{
    const long total = callsOfTheOperation();
    const bool reads = GetParam().run == &ChipOpsTest::readChip || GetParam().run == &ChipOpsTest::identifyChip;
    const QStringList successTexts{ru("Тип PIC считан"), ru("PIC считан"), ru("PIC чистый"),
                                   ru("Программа - в PIC`e")};
    // From the open's first call to just before the connection's end (the
    // last two calls drop the lines of a finished operation).
    for (const long pulledAfter : {0L, 5L, total / 5, total / 2, total * 4 / 5, total - 3}) {
        SCOPED_TRACE(::testing::Message() << "pulled after " << pulledAfter << " of " << total << " calls");
        VirtualChip& chip = prepare(GetParam());
        const ImagePart part = GetParam().run == &ChipOpsTest::identifyChip ? ImagePart::Config : ImagePart::Flash;
        const QStringList before = Cells(host.memory, part);
        adapter.pullAfterCalls(pulledAfter);
        const ChipOutcome outcome = (this->*GetParam().run)();
        adapter.pullAfterCalls(std::nullopt);

        // A chip that decoded an erase or a programming cycle is never
        // reported untouched: a script must not take it for one to retry.
        const QStringList decoded = chip.traceText().split(u' ');
        const bool changedOnChip = std::any_of(decoded.begin(), decoded.end(), [](const QString& word) {
            return QStringList{"08", "18", "09", "0B", "1F"}.contains(word);
        });
        EXPECT_EQ(outcome.kind, ChipOutcome::Kind::NoLink);
        if (changedOnChip) {
            EXPECT_TRUE(outcome.leftIncomplete());
        }
        if (reads) {
            EXPECT_EQ(outcome.change, ChipChange::Untouched);
        }
        const QString noLink = outcome.leftIncomplete() ? ru("Нет связи, PIC не дописан") : kNoLink;
        ASSERT_FALSE(host.statuses.isEmpty());
        EXPECT_EQ(host.statuses.last(), noLink);
        EXPECT_EQ(host.statuses.count(noLink), 1);
        for (const QString& text : host.statuses) {
            // The erase says "PIC чистый" before it restores the calibration word.
            if (GetParam().run != &ChipOpsTest::eraseChip) {
                EXPECT_FALSE(successTexts.contains(text)) << text.toStdString();
            }
            EXPECT_FALSE(text.startsWith(ru("Ош.")) || text == ru("PIC не стирается")) << text.toStdString();
        }

        // The failed call, the lines dropped as far as they answer, the close: nothing more.
        const QStringList words = adapter.lineTraceWords();
        const qsizetype failed = words.indexOf(QRegularExpression(QStringLiteral(".*!")));
        ASSERT_GE(failed, 0);
        EXPECT_LE(words.size() - failed, 5) << words.mid(failed).join(u' ').toStdString();
        EXPECT_EQ(words.last(), "close");
        EXPECT_TRUE(portClosed());
        EXPECT_FALSE(link.ChipBusy());
        EXPECT_FALSE(host.progressVisible);
        EXPECT_FALSE(host.addressVisible);
        EXPECT_FALSE(host.questionStanding);
        EXPECT_EQ(host.selectedChip, nullptr) << "no chip applied from a broken identification";

        // Words read before the link went are in the image, the rest as it was.
        const QStringList after = Cells(host.memory, part);
        const int checked = part == ImagePart::Config ? 8 : 0x40;
        int wordsRead = 0;
        if (reads) {
            auto chipWord = [&](int i) {
                return WordToHex(part == ImagePart::Config ? chip.configAreaWord(i) : chip.programWord(i), 4);
            };
            while (wordsRead < checked && after[wordsRead] == chipWord(wordsRead))
                ++wordsRead;
        }
        for (int i = wordsRead; i < checked; ++i)
            EXPECT_EQ(after[i], before[i]) << i;
    }
}

// With nothing to verify after it, the configuration area's increments are
// the last calls before the final text: a link lost there reports no success.
TEST_F(ConnectionTest, ProgrammingWithNothingToVerifyStillNoticesALostLink)
{
    const OperationCase programming = kOperations[3];
    prepare(programming);
    program.flash.reset();
    program.eeprom.reset();
    program.ids = program.config = false;
    const long before = adapter.lineCalls();
    programChip();
    const long total = adapter.lineCalls() - before;
    ASSERT_EQ(host.statuses.last(), ru("Программа - в PIC`e"));

    prepare(programming);
    program.flash.reset();
    program.eeprom.reset();
    program.ids = program.config = false;
    adapter.pullAfterCalls(total - 10);  // inside the last Increment Address
    programChip();
    adapter.pullAfterCalls(std::nullopt);
    EXPECT_EQ(host.statuses, QStringList({ru("Запись Flash"), kNoLink}));
    EXPECT_TRUE(portClosed());
}

} // namespace
