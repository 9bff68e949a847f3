#include "programmer/adapter/programminglink.h"
#include "programmer/adapter/virtualadapter.h"
#include "testhost.h"

#include <QTimer>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

using namespace ProgCmd;

const char* const kChipNames[] = {"pic16f876",  "pic16f876a", "pic16f628",  "pic16f628a", "pic12f629",
                                  "pic12f675",  "pic16f630",  "pic16f676",  "pic16f84a",  "pic16f84",
                                  "pic16f627a", "pic16f648a", "pic16f873a", "pic16f874a"};
constexpr int kChipCount = int(std::size(kChipNames));

// A link on port "sim" with the program's virtual adapter; each test puts a
// chip into the socket by naming it, by its place in kChipNames.
class VirtualChipTest : public ::testing::Test
{
protected:
    TestHost host;
    VirtualAdapter adapter;
    ProgrammingLink link{host, adapter};
    QString socket;  // the chip the socket takes at the next open

    VirtualChipTest() { adapter.setSocketChooser([this] { return socket; }); }

    VirtualChip& chipAt(int index) { return adapter.chip(QString::fromLatin1(kChipNames[index])); }

    VirtualChip& use(int index)
    {
        socket = QString::fromLatin1(kChipNames[index]);
        VirtualChip& chip = chipAt(index);
        chip.startTrace();
        return chip;
    }

    void open() { ASSERT_TRUE(link.OpenProgrammer()); }

    // The chip operations' programming steps, as they send them.
    quint16 readProgram()
    {
        link.SendCommand(ReadDataProgramMemory);
        return link.ReadWord();
    }
    quint16 readData()
    {
        link.SendCommand(ReadDataDataMemory);
        return link.ReadWord();
    }
    void increment(int times = 1)
    {
        for (int i = 0; i < times; ++i)
            link.SendCommand(IncrementAddress);
    }
    void loadConfiguration()
    {
        link.SendCommand(LoadConfiguration);
        link.SendWord(0x3FFF);
    }
    void load(quint8 command, quint16 word)
    {
        link.SendCommand(command);
        link.SendWord(word);
    }
    // The cycle times of the chip type in the socket, from its facts.
    const CycleTimes& cycles() { return adapter.chip(socket).type().cycles; }
    static int Ms(std::chrono::milliseconds d) { return static_cast<int>(d.count()); }

    void eraseProgramCycle()
    {
        link.SendCommand(BeginEraseProgrammingCycle);
        link.WaitMs(Ms(cycles().eraseProgram));
    }
};

class EveryChipType : public VirtualChipTest, public ::testing::WithParamInterface<int>
{
};

INSTANTIATE_TEST_SUITE_P(All, EveryChipType, ::testing::Range(0, kChipCount),
                         [](const auto& test) { return std::string(kChipNames[test.param]); });

// --- program, read back --------------------------------------------------------------

struct ConfigFacts {
    quint16 readAfterWritingAllOnes;
    quint16 readAfterWritingZero;  // the fixed bits alone
};
// By kChipNames. The pic12f629 family keeps bits 9..11 at 0; the others read
// their unimplemented bits as 1.
const ConfigFacts kConfigFacts[] = {
    {0x3FFF, 0x0400}, {0x3FFF, 0x1030}, {0x3FFF, 0x0200}, {0x3FFF, 0x1E00}, {0x31FF, 0x0000},
    {0x31FF, 0x0000}, {0x31FF, 0x0000}, {0x31FF, 0x0000}, {0x3FFF, 0x0000}, {0x3FFF, 0x0000},
    {0x3FFF, 0x1E00}, {0x3FFF, 0x1E00}, {0x3FFF, 0x1030}, {0x3FFF, 0x1030},
};

TEST_P(EveryChipType, ProgramsAndReadsBackEachKindOfLocation)
{
    VirtualChip& chip = use(GetParam());
    open();

    // A program word at address 2.
    increment(2);
    load(LoadDataProgramMemory, 0x2805);
    eraseProgramCycle();
    EXPECT_EQ(readProgram(), 0x2805);

    // An EEPROM byte at address 1, after a restart (address back to 0).
    link.RestartProgramMode(ClearOrder::DtrFirst);
    increment();
    load(LoadDataDataMemory, 0x0055);
    eraseProgramCycle();
    EXPECT_EQ(readData(), 0x3F55) << "bits 8..13 of a data read are 1";

    // ID word 1 and the configuration word.
    loadConfiguration();
    increment();
    load(LoadDataProgramMemory, 0x0123);
    eraseProgramCycle();
    EXPECT_EQ(readProgram(), 0x0123);
    increment(6);
    load(LoadDataProgramMemory, 0x3FFF);
    eraseProgramCycle();
    EXPECT_EQ(readProgram(), kConfigFacts[GetParam()].readAfterWritingAllOnes);
    link.CloseProgrammer();

    EXPECT_EQ(chip.programWord(2), 0x2805);
    EXPECT_EQ(chip.eepromByte(1), 0x55);
    EXPECT_EQ(chip.configAreaWord(1), 0x0123);
    EXPECT_EQ(chip.traceText().count(QStringLiteral("ok")), 4);
    EXPECT_FALSE(chip.traceText().contains(QStringLiteral("cut")));
}

TEST_P(EveryChipType, ConfigurationWordKeepsItsFixedBitsAndProtects)
{
    VirtualChip& chip = use(GetParam());
    chip.restoreFactoryState();
    chip.setProgramWord(0, 0x1234);
    chip.setEepromByte(0, 0x5A);
    open();
    loadConfiguration();
    increment(7);
    load(LoadDataProgramMemory, 0x0000);
    eraseProgramCycle();
    EXPECT_EQ(readProgram(), kConfigFacts[GetParam()].readAfterWritingZero);

    link.RestartProgramMode(ClearOrder::RtsFirst);
    EXPECT_EQ(readProgram(), 0x0000) << "program memory protected";
    EXPECT_EQ(readData(), 0x3F00) << "data memory protected";
    link.CloseProgrammer();
    EXPECT_EQ(chip.programWord(0), 0x1234) << "protection hides, it does not erase";
    chip.restoreFactoryState();
}

TEST_F(VirtualChipTest, PartialProtectionHidesOnlyTheUpperPart)
{
    VirtualChip& chip = use(0);  // pic16f876, CP 50%hi protects 0x1000..0x1FFF
    chip.restoreFactoryState();
    chip.setProgramWord(0x0FFF, 0x0ABC);
    chip.setProgramWord(0x1000, 0x0DEF);
    chip.setConfigAreaWord(7, (0x3FFF & ~0x3030) | 0x1010);
    open();
    increment(0x0FFF);
    EXPECT_EQ(readProgram(), 0x0ABC);
    increment();
    EXPECT_EQ(readProgram(), 0x0000);
    EXPECT_EQ(readData(), 0x3FFF) << "data protection is a separate bit";
    link.CloseProgrammer();
    chip.restoreFactoryState();
}

TEST_P(EveryChipType, IdentificationReadsTheDeviceIdWithItsRevision)
{
    const quint16 kDeviceNumbers[] = {0x09E0, 0x0E00, 0x07C0, 0x1060, 0x0F80, 0x0FC0, 0x10C0,
                                      0x10E0, 0x0560, 0x3FE0, 0x1040, 0x1100, 0x0E40, 0x0E60};
    use(GetParam());
    open();
    loadConfiguration();
    increment(6);
    const quint16 id = readProgram();
    link.CloseProgrammer();
    EXPECT_EQ(id & 0x3FE0, kDeviceNumbers[GetParam()]);
    if (GetParam() == 9)
        EXPECT_EQ(id, 0x3FFF) << "pic16f84 has no device ID";
    else
        EXPECT_NE(id & 0x1F, 0) << "a revision in bits 0..4";
}

TEST_P(EveryChipType, LeavesTheFactoryBlankWithCalibrationWhereItBelongs)
{
    VirtualChip& chip = use(GetParam());
    chip.restoreFactoryState();
    const bool calibrated = GetParam() >= 4 && GetParam() <= 7;
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.programWord(0x3FF), calibrated ? 0x3480 : 0x3FFF);
    EXPECT_EQ(chip.eepromByte(0), 0xFF);
    EXPECT_EQ(chip.configAreaWord(0), 0x3FFF);
    EXPECT_EQ(chip.configurationWord(), calibrated ? 0x21FF : 0x3FFF);
}

// --- erase -----------------------------------------------------------------------------------

struct EraseCase {
    int position;
    const char* sequence;  // the chip's trace, from power-up to the blank check's read
};

const char* const kSetupPair =
    "on 00 <3FFF 06 06 06 06 06 06 06 01 07 08 ok 01 07 off on 04 >3FFF";
const char* const kBulk = "on 00 <3FFF 09 ok 0B ok off on 04 >3FFF";
const char* const kChip = "on 00 <3FFF 1F ok 08 ok 17 off on 04 >3FFF";

class EveryEraseSequence : public VirtualChipTest, public ::testing::WithParamInterface<EraseCase>
{
protected:
    // The erase of each chip group, as the erase operation sends it, with
    // the chip's erase time or the given wait.
    void sendErase(int position, std::optional<int> wait = std::nullopt)
    {
        const int waitMs = wait.value_or(Ms(cycles().erase));
        loadConfiguration();
        switch (chipAt(position).type().erase) {
        case VirtualChipType::Erase::SetupPair:
            increment(7);
            link.SendCommand(BulkEraseSetup1);
            link.SendCommand(BulkEraseSetup2);
            link.SendCommand(BeginEraseProgrammingCycle);
            link.WaitMs(waitMs);
            link.SendCommand(BulkEraseSetup1);
            link.SendCommand(BulkEraseSetup2);
            link.WaitMs(waitMs);
            break;
        case VirtualChipType::Erase::BulkErase:
            link.SendCommand(BulkEraseProgramMemory);
            link.WaitMs(waitMs);
            link.SendCommand(BulkEraseDataMemory);
            link.WaitMs(waitMs);
            break;
        case VirtualChipType::Erase::ChipErase:
            link.SendCommand(ChipErase);
            link.WaitMs(waitMs);
            link.SendCommand(BeginEraseProgrammingCycle);
            link.WaitMs(waitMs);
            link.SendCommand(EndProgramming);
            break;
        }
    }

    VirtualChip& programmedChip(int position)
    {
        VirtualChip& chip = use(position);
        chip.restoreFactoryState();
        chip.setProgramWord(0, 0x0123);
        chip.setProgramWord(0x3FF, 0x3412);
        chip.setEepromByte(3, 0x42);
        chip.setConfigAreaWord(2, 0x0007);
        chip.setConfigAreaWord(7, 0x0000);  // every protection on
        return chip;
    }

    quint16 eraseAndCheckBlank(std::optional<int> waitMs = std::nullopt)
    {
        open();
        sendErase(GetParam().position, waitMs);
        link.RestartProgramMode(ClearOrder::DtrFirst);
        const quint16 word0 = readProgram();
        link.CloseProgrammerDtrFirst();
        return word0;
    }
};

INSTANTIATE_TEST_SUITE_P(All, EveryEraseSequence,
                         ::testing::Values(EraseCase{0, kSetupPair}, EraseCase{1, kChip}, EraseCase{2, kSetupPair},
                                           EraseCase{3, kBulk}, EraseCase{4, kBulk}, EraseCase{5, kBulk},
                                           EraseCase{6, kBulk}, EraseCase{7, kBulk}, EraseCase{8, kSetupPair},
                                           EraseCase{9, kSetupPair}, EraseCase{10, kBulk}, EraseCase{11, kBulk},
                                           EraseCase{12, kChip}, EraseCase{13, kChip}),
                         [](const auto& test) { return std::string(kChipNames[test.param.position]); });

TEST_P(EveryEraseSequence, ErasesEverythingAndClearsProtection)
{
    VirtualChip& chip = programmedChip(GetParam().position);
    EXPECT_EQ(eraseAndCheckBlank(), 0x3FFF);
    EXPECT_EQ(chip.traceText(), QString::fromLatin1(GetParam().sequence) + " off");
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.programWord(0x3FF), 0x3FFF) << "the calibration word goes too";
    EXPECT_EQ(chip.eepromByte(3), 0xFF);
    EXPECT_EQ(chip.configAreaWord(2), 0x3FFF);
    const bool bandGap = GetParam().position >= 4 && GetParam().position <= 7;
    EXPECT_EQ(chip.configurationWord(), bandGap ? 0x31FF : 0x3FFF) << "band-gap bits erase to 11";
}

TEST_P(EveryEraseSequence, EraseCutShortLeavesTheChipProgrammed)
{
    VirtualChip& chip = programmedChip(GetParam().position);
    // The chip's clock stands still: no erase ever has its time, however
    // long a busy machine takes between two commands.
    const ChipEvent::Clock::time_point frozen = ChipEvent::Clock::now();
    chip.setClock([frozen] { return frozen; });
    EXPECT_EQ(eraseAndCheckBlank(1), 0x0000) << "still protected";
    EXPECT_TRUE(chip.traceText().contains(QStringLiteral("cut")));
    EXPECT_EQ(chip.programWord(0), 0x0123);
}

TEST_P(EveryEraseSequence, ChipThatWillNotEraseStaysProgrammed)
{
    VirtualChip& chip = programmedChip(GetParam().position);
    chip.setEraseHasNoEffect(true);
    EXPECT_NE(eraseAndCheckBlank(), 0x3FFF);
    EXPECT_EQ(chip.eepromByte(3), 0x42);
    chip.setEraseHasNoEffect(false);
}

TEST_F(VirtualChipTest, EraseSequenceOfAnotherGroupDoesNotErase)
{
    struct Case {
        int position;
        std::vector<quint8> commands;
        const char* why;
    };
    const std::vector<Case> cases{
        {0, {BulkEraseProgramMemory, BulkEraseDataMemory}, "the pic16f876 has no bulk erase commands"},
        {3, {IncrementAddress, IncrementAddress, IncrementAddress, IncrementAddress, IncrementAddress,
             IncrementAddress, IncrementAddress, BulkEraseSetup1, BulkEraseSetup2, BeginEraseProgrammingCycle},
         "the pic16f628a has no setup pair"},
        {2, {BulkEraseSetup1, BulkEraseSetup2, BeginEraseProgrammingCycle}, "the setup pair erases only at 0x2007"},
        {1, {BeginEraseProgrammingCycle}, "without Chip Erase, 0x08 programs the latch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VirtualChip& chip = use(c.position);
        chip.restoreFactoryState();
        chip.setProgramWord(0, 0x0123);
        open();
        loadConfiguration();
        for (const quint8 command : c.commands) {
            link.SendCommand(command);
            link.WaitMs(10);
        }
        link.RestartProgramMode(ClearOrder::DtrFirst);
        EXPECT_EQ(readProgram(), 0x0123);
        link.CloseProgrammerDtrFirst();
    }
    EXPECT_TRUE(chipAt(0).traceText().contains(QStringLiteral("09? 0B?")));
}

// --- cycles ----------------------------------------------------------------------------------

TEST_P(EveryChipType, ProgramWordWithoutItsWaitDoesNotVerify)
{
    VirtualChip& chip = use(GetParam());
    chip.restoreFactoryState();
    open();
    load(LoadDataProgramMemory, 0x2805);
    link.SendCommand(BeginEraseProgrammingCycle);
    EXPECT_EQ(readProgram(), 0x3FFF);
    link.CloseProgrammer();
    EXPECT_EQ(chip.traceText(), "on 02 <2805 08 cut 04 >3FFF off");
}

// The chip accepts no cycle shorter than its own time, not by a microsecond:
// our waits are exact minimums. The chip's clock is held by the test here.
TEST_P(EveryChipType, CycleShorterThanTheChipsOwnTimeIsCut)
{
    VirtualChip& chip = use(GetParam());
    chip.restoreFactoryState();
    ChipEvent::Clock::time_point now = ChipEvent::Clock::now();
    chip.setClock([&now] { return now; });
    const VirtualChipType& type = chip.type();
    struct Cycle {
        const char* name;
        std::function<void()> start;
        std::chrono::milliseconds time;
    };
    std::vector<Cycle> kinds{
        {"erase/program", [this] { load(LoadDataProgramMemory, 0); link.SendCommand(BeginEraseProgrammingCycle); },
         cycles().eraseProgram},
        {"erase", [this, &type] {
             loadConfiguration();
             if (type.erase == VirtualChipType::Erase::SetupPair) {
                 increment(7);
                 link.SendCommand(BulkEraseSetup1);
                 link.SendCommand(BulkEraseSetup2);
                 link.SendCommand(BeginEraseProgrammingCycle);
             } else {
                 link.SendCommand(type.erase == VirtualChipType::Erase::ChipErase ? ChipErase : BulkEraseProgramMemory);
             }
         }, cycles().erase},
    };
    if ((type.commands >> BeginProgrammingOnlyCycle) & 1) {
        kinds.push_back({"programming only",
                         [this] { load(LoadDataProgramMemory, 0); link.SendCommand(BeginProgrammingOnlyCycle); },
                         cycles().programOnly});
    }
    using std::chrono::microseconds;
    for (const Cycle& cycle : kinds) {
        for (const bool full : {false, true}) {
            SCOPED_TRACE(std::string(cycle.name) + (full ? ", its full time" : ", 1 us short"));
            open();
            cycle.start();
            now += cycle.time - (full ? microseconds(0) : microseconds(1));
            link.SendCommand(IncrementAddress);  // the next clock edge ends the cycle
            link.CloseProgrammer();
            const std::vector<ChipEvent>& trace = chip.trace();
            const auto judged = std::find_if(trace.rbegin(), trace.rend(), [](const ChipEvent& e) {
                return e.kind == ChipEvent::Kind::CycleCut || e.kind == ChipEvent::Kind::CycleCompleted;
            });
            ASSERT_NE(judged, trace.rend());
            EXPECT_EQ(judged->kind, full ? ChipEvent::Kind::CycleCompleted : ChipEvent::Kind::CycleCut);
            chip.startTrace();
        }
    }
}

TEST_F(VirtualChipTest, ChipEraseCutByTheNextCommandLeavesTheChip)
{
    // Chip Erase runs inside the chip from the command on; a command sent
    // before it has ended interrupts it.
    VirtualChip& chip = use(1);
    chip.restoreFactoryState();
    chip.setProgramWord(0, 0x0123);
    open();
    loadConfiguration();
    link.SendCommand(ChipErase);
    link.SendCommand(BeginEraseProgrammingCycle);
    link.WaitMs(Ms(cycles().erase));
    link.SendCommand(EndProgramming);
    link.RestartProgramMode(ClearOrder::DtrFirst);
    EXPECT_EQ(readProgram(), 0x0123);
    link.CloseProgrammer();
    EXPECT_EQ(chip.traceText(), "on 00 <3FFF 1F cut 08 ok 17 off on 04 >0123 off");
}

TEST_F(VirtualChipTest, CycleCutByPowerDownLeavesTheLocation)
{
    VirtualChip& chip = use(5);
    chip.restoreFactoryState();
    open();
    load(LoadDataProgramMemory, 0x0001);
    link.SendCommand(BeginEraseProgrammingCycle);
    link.CloseProgrammer();
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_EQ(chip.trace().back().kind, ChipEvent::Kind::PowerDown);
    EXPECT_EQ(chip.trace().at(chip.trace().size() - 2).kind, ChipEvent::Kind::CycleCut);
}

TEST_F(VirtualChipTest, ProgrammingOnlyCycleCannotSetABit)
{
    struct Case {
        int position;
        bool endProgramming;
        quint16 expected;
        const char* why;
    };
    const std::vector<Case> cases{
        {0, false, 0x0F00, "pic16f876: old AND latch"},
        {2, false, 0x0F00, "pic16f628"},
        {8, false, 0x0F00, "pic16f84a"},
        {1, true, 0x0F00, "pic16f876a completes at End Programming"},
        {1, false, 0x0F0F, "pic16f876a without End Programming writes nothing"},
        {3, false, 0x0F0F, "pic16f628a has no programming-only cycle"},
        {9, false, 0x0F0F, "pic16f84 has no programming-only cycle"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        VirtualChip& chip = use(c.position);
        chip.restoreFactoryState();
        chip.setProgramWord(0, 0x0F0F);
        open();
        load(LoadDataProgramMemory, 0x3FF0);
        link.SendCommand(BeginProgrammingOnlyCycle);
        link.WaitMs(Ms(cycles().programOnly));
        if (c.endProgramming)
            link.SendCommand(EndProgramming);
        EXPECT_EQ(readProgram(), c.expected);
        link.CloseProgrammer();
    }
}

TEST_F(VirtualChipTest, WaitInterruptedByAnotherWaitStillGivesTheCycleItsTime)
{
    VirtualChip& chip = use(3);
    chip.restoreFactoryState();
    open();
    load(LoadDataProgramMemory, 0x0ABC);
    link.SendCommand(BeginEraseProgrammingCycle);
    // A handler that runs during the wait uses the same timer for 1 ms.
    QTimer::singleShot(0, [this] { link.WaitMs(1); });
    link.WaitMs(Ms(cycles().eraseProgram));
    EXPECT_EQ(readProgram(), 0x0ABC);
    link.CloseProgrammer();
    EXPECT_FALSE(chip.traceText().contains(QStringLiteral("cut")));
}

// --- faults and options ------------------------------------------------------------------------

TEST_F(VirtualChipTest, AddressThatWillNotProgram)
{
    VirtualChip& chip = use(4);
    chip.restoreFactoryState();
    chip.setUnprogrammableAddress(1);
    open();
    for (int address = 0; address < 3; ++address) {
        load(LoadDataProgramMemory, static_cast<quint16>(0x0100 + address));
        eraseProgramCycle();
        EXPECT_EQ(readProgram(), address == 1 ? 0x3FFF : 0x0100 + address) << address;
        increment();
    }
    link.CloseProgrammer();
    chip.setUnprogrammableAddress(std::nullopt);
}

TEST_F(VirtualChipTest, AnotherDeviceId)
{
    VirtualChip& chip = use(5);
    chip.setDeviceIdOverride(0x1234);
    open();
    loadConfiguration();
    increment(6);
    EXPECT_EQ(readProgram(), 0x1234);
    link.CloseProgrammer();
    chip.setDeviceIdOverride(std::nullopt);
}

TEST_F(VirtualChipTest, ReservedWordsAndDeviceIdAreReadOnly)
{
    VirtualChip& chip = use(5);
    chip.restoreFactoryState();
    open();
    loadConfiguration();
    increment(4);
    for (int n = 4; n <= 6; ++n) {
        const quint16 before = chip.configAreaWord(n);
        load(LoadDataProgramMemory, 0x0000);
        eraseProgramCycle();
        EXPECT_EQ(readProgram(), before) << n;
        increment();
    }
    link.CloseProgrammer();
}

TEST_F(VirtualChipTest, EmptySocketReadsBlankAndKeepsNothing)
{
    adapter.setSocketEmpty(true);
    VirtualChip& chip = use(0);
    chip.restoreFactoryState();
    open();
    EXPECT_EQ(adapter.socketChip(), nullptr);
    load(LoadDataProgramMemory, 0x0000);
    eraseProgramCycle();
    EXPECT_EQ(readProgram(), 0x3FFF);
    EXPECT_EQ(readData(), 0x3FFF);
    loadConfiguration();
    increment(6);
    EXPECT_EQ(readProgram(), 0x3FFF);
    link.CloseProgrammer();
    EXPECT_EQ(chip.programWord(0), 0x3FFF);
    EXPECT_TRUE(chip.trace().empty());
    adapter.setSocketEmpty(false);
}

TEST_F(VirtualChipTest, NoAdapterGivesNoLinkAndDropsTheLines)
{
    adapter.setNoAdapter(true);
    use(5);
    EXPECT_FALSE(link.OpenProgrammer());
    EXPECT_EQ(link.Failure(), LinkFailure::NoAdapter);
    EXPECT_FALSE(adapter.isOpen());
    EXPECT_FALSE(adapter.rts());
    EXPECT_FALSE(adapter.dtr());
    EXPECT_EQ(chipAt(5).traceText(), "on off") << "RTS rose for the delay time";
    adapter.setNoAdapter(false);
}

TEST_F(VirtualChipTest, LineTraceHoldsEveryCallWithItsTime)
{
    use(5);
    adapter.startLineTrace();
    open();
    link.ClockPulse();
    link.CloseProgrammer();
    EXPECT_EQ(adapter.lineTraceWords(), QStringList({"open", "rts0", "dtr0", "brk0", "rts1", "dtr1", "dsr1", "dtr0",
                                                     "brk1", "brk0", "rts0", "dtr0", "close"}));
    const std::vector<LineEvent>& trace = adapter.lineTrace();
    EXPECT_TRUE(std::is_sorted(trace.begin(), trace.end(),
                               [](const LineEvent& a, const LineEvent& b) { return a.at < b.at; }));
    EXPECT_GE(trace[4].at - trace[3].at, std::chrono::milliseconds(20)) << "all lines low before RTS rises";
}

TEST_F(VirtualChipTest, PulledAdapterFailsEveryCallFromThenOn)
{
    VirtualChip& chip = use(5);
    open();
    adapter.startLineTrace();
    adapter.pullAfterCalls(2);
    EXPECT_TRUE(adapter.setDtr(true));
    EXPECT_EQ(adapter.readDsr(), std::optional<bool>(true));
    EXPECT_FALSE(adapter.setBreak(true));
    EXPECT_EQ(adapter.readDsr(), std::nullopt);
    EXPECT_TRUE(adapter.pulled());
    EXPECT_FALSE(adapter.rts()) << "the target lost its supply";
    EXPECT_EQ(chip.trace().back().kind, ChipEvent::Kind::PowerDown);
    adapter.close();
    EXPECT_FALSE(adapter.open(QStringLiteral("sim"))) << "a pulled adapter cannot be opened";
    EXPECT_EQ(adapter.lineTraceWords(), QStringList({"dtr1", "dsr1", "brk1!", "dsr!", "close"}));
    adapter.pullAfterCalls(std::nullopt);
    EXPECT_TRUE(adapter.open(QStringLiteral("sim"))) << "plugged back in";
    adapter.close();
}

TEST_F(VirtualChipTest, SocketHoldsTheChipChosenWhenThePortOpens)
{
    socket = QString::fromLatin1(kChipNames[3]);
    open();
    EXPECT_EQ(adapter.socketChip(), &chipAt(3));
    socket = QString::fromLatin1(kChipNames[7]);  // a change during the connection does not swap chips
    EXPECT_EQ(adapter.socketChip(), &chipAt(3));
    link.CloseProgrammer();
    open();
    EXPECT_EQ(adapter.socketChip(), &chipAt(7));
    link.CloseProgrammer();

    socket.clear();  // no chip named: an empty socket
    open();
    EXPECT_EQ(adapter.socketChip(), nullptr);
    EXPECT_EQ(readProgram(), 0x3FFF);
    link.CloseProgrammer();
}

TEST_F(VirtualChipTest, ChipKeepsItsMemoryAcrossConnections)
{
    VirtualChip& chip = use(8);
    chip.restoreFactoryState();
    open();
    load(LoadDataProgramMemory, 0x0777);
    eraseProgramCycle();
    link.CloseProgrammer();
    socket = QString::fromLatin1(kChipNames[0]);
    open();
    link.CloseProgrammer();
    socket = QString::fromLatin1(kChipNames[8]);
    open();
    EXPECT_EQ(readProgram(), 0x0777);
    link.CloseProgrammer();
}

TEST_F(VirtualChipTest, AddressCounterWrapsInEachSpace)
{
    VirtualChip& chip = use(4);  // 1024 words: program addresses are taken modulo the size
    chip.restoreFactoryState();
    chip.setProgramWord(0, 0x0AAA);
    open();
    increment(0x2000);
    EXPECT_EQ(readProgram(), 0x0AAA) << "0x1FFF wraps to 0x0000";
    loadConfiguration();
    increment(0x2000);
    EXPECT_EQ(readProgram(), chip.configAreaWord(0)) << "0x3FFF wraps to 0x2000";
    increment(8);
    EXPECT_EQ(readProgram(), 0x3FFF) << "configuration space beyond 0x2007";
    link.CloseProgrammer();
}

} // namespace
