#include "monitor/link/virtualtarget.h"

#include <algorithm>

namespace {
constexpr int kBitsPerByte = 10; // start bit, 8 data bits, stop bit
// Header bits the monitor ignores; the target sets them so that a host
// that looks at them shows the fault.
constexpr std::uint8_t kIgnoredHeaderBits = 0x58;
constexpr std::uint8_t kHaltedFlag = 0x20;
constexpr std::uint8_t kEepromFlag = 0x80;
constexpr std::uint8_t kHighAddressBit = 0x08;
// The host's input queue; bytes beyond it are lost, as on an overrun.
constexpr std::size_t kHostQueueBytes = 256;
// After a long time without the host reading, the target does not replay
// every frame it would have sent; the lost ones would not fit the queue.
constexpr std::chrono::seconds kLongestCatchUp{1};
// A byte that comes while the routine sends a frame means the host has
// fallen out of step with the frames. The routine then keeps quiet after
// that frame (MON_QUIET_MS), longer than two read time-outs, so that the
// host's waits run out and its next header is a real one; bytes that come
// meanwhile are ignored.
constexpr std::chrono::milliseconds kQuietAfterStray{60};
constexpr std::uint8_t kStepCode = 0x40;

enum DemoAddress : int {
    kCheckPoint = 0x020,
    kWalkingBit = 0x021,
    kCountUp = 0x022,
    kCountBy3 = 0x023,
    kCountDown = 0x024,
    kSixteens = 0x025,
    kStepsLow = 0x026,
    kStepsHigh = 0x027,
};
} // namespace

VirtualTarget::VirtualTarget(VirtualTargetOptions options)
    : m_options(options)
    , m_latencyDraw(options.latencySeed)
    , m_faultDraw(options.faultSeed)
{
    m_eeprom.fill(0xFF);
}

void VirtualTarget::SetOptions(const VirtualTargetOptions& options)
{
    m_options = options;
    m_latencyDraw.seed(options.latencySeed);
    m_faultDraw.seed(options.faultSeed);
}

void VirtualTarget::SetBaudRate(std::int32_t baudRate)
{
    if (baudRate > 0)
        m_baudRate = baudRate;
}

VirtualTarget::Clock::duration VirtualTarget::ByteTime() const
{
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::nanoseconds(std::int64_t{1'000'000'000} * kBitsPerByte / m_baudRate));
}

void VirtualTarget::SetPower(bool on, TimePoint now)
{
    AdvanceTo(now);
    if (on == Powered())
        return;
    DiscardPendingOutput();
    m_command.clear();
    if (!on) {
        m_phase = Phase::Off;
        return;
    }
    m_ram.fill(0);
    m_running = true;
    m_windowStart = kPowerUpWindow;
    m_windowCount = kPowerUpCount;
    m_windowEeprom = false;
    m_phase = Phase::Pausing;
    m_phaseEnd = std::max(now, m_now) + m_options.frameGap;
}

void VirtualTarget::AdvanceTo(TimePoint now)
{
    if (now <= m_now)
        return;
    m_now = now;
    if (m_phase != Phase::Off && now - m_phaseEnd > kLongestCatchUp) {
        m_phase = Phase::Pausing;
        m_phaseEnd = now - m_options.frameGap;
    }
    while (m_phase != Phase::Off && m_phaseEnd <= now) {
        switch (m_phase) {
        case Phase::Sending:
            if (m_hostOutOfStep) {
                m_hostOutOfStep = false;
                m_phase = Phase::Pausing;
                m_phaseEnd += kQuietAfterStray;
                break;
            }
            m_phase = Phase::Listening;
            m_phaseEnd += m_options.frameGap;
            break;
        case Phase::InCommand: // the rest of the command never came: dropped
            m_command.clear();
            ListenAfter(m_phaseEnd);
            break;
        case Phase::Listening:
        case Phase::Pausing:
            StartFrame(m_phaseEnd);
            break;
        case Phase::Off:
            break;
        }
    }
}

std::optional<VirtualTarget::TimePoint> VirtualTarget::NextEventTime() const
{
    std::optional<TimePoint> next;
    if (m_phase != Phase::Off)
        next = m_phaseEnd;
    if (!m_output.empty() && (!next || m_output.front().first < *next))
        next = m_output.front().first;
    return next;
}

std::optional<std::uint8_t> VirtualTarget::TakeArrivedByte(TimePoint now)
{
    AdvanceTo(now);
    if (m_output.empty() || m_output.front().first > now)
        return std::nullopt;
    const std::uint8_t byte = m_output.front().second;
    m_output.pop_front();
    return byte;
}

void VirtualTarget::DiscardPendingOutput()
{
    m_output.clear();
    m_packetDelivery.reset();
}

int VirtualTarget::BytesArrivedBy(TimePoint now) const
{
    return static_cast<int>(std::count_if(m_output.begin(), m_output.end(),
                                          [now](const auto& byte) { return byte.first <= now; }));
}

void VirtualTarget::Record(std::uint8_t byte, TimePoint arrival, ReceivedByte::When when)
{
    const bool inCommand = when == ReceivedByte::When::InCommand;
    m_receivedLog.push_back(ReceivedByte{byte, arrival, when, m_lastFrameEnd,
                                         inCommand ? m_lastAnswer : std::nullopt});
    if (m_receivedLog.size() > kLogLength)
        m_receivedLog.pop_front();
}

void VirtualTarget::Receive(std::uint8_t byte, TimePoint arrival)
{
    AdvanceTo(arrival);
    arrival = std::max(arrival, m_now);
    if (m_phase == Phase::Sending) {
        Record(byte, arrival, ReceivedByte::When::Sending);
        m_hostOutOfStep = true;
        return;
    }
    if (m_phase == Phase::Pausing) {
        Record(byte, arrival, ReceivedByte::When::Pausing);
        return;
    }
    if (m_phase == Phase::Off)
        return;
    Record(byte, arrival, m_command.empty() ? ReceivedByte::When::InGap : ReceivedByte::When::InCommand);
    m_command.push_back(byte);
    const bool unanswered = m_options.commandUnanswered && m_command.size() == 1;
    const TimePoint answered = arrival + m_options.answerDelay + ByteTime();
    m_lastAnswer.reset();
    if (!unanswered)
        m_lastAnswer = Send(byte, answered);
    const std::uint8_t code = m_command.front();
    const std::size_t length = code >= 0xC0 ? 3 : code >= 0x80 ? 2 : 1;
    if (m_command.size() < length) {
        m_phase = Phase::InCommand;
        m_phaseEnd = arrival + m_options.answerDelay + m_options.nextByteWait;
        return;
    }
    Execute(m_command);
    m_executedLog.push_back(ExecutedCommand{m_command, arrival});
    if (m_executedLog.size() > kLogLength)
        m_executedLog.pop_front();
    const bool step = (code & 0xE0) == kStepCode;
    m_command.clear();
    // After a step the frame follows the answer at once; after any other
    // command the routine listens for the gap again.
    if (step)
        StartFrame(answered);
    else
        ListenAfter(answered);
}

void VirtualTarget::ListenAfter(TimePoint from)
{
    m_phase = Phase::Listening;
    m_phaseEnd = from + m_options.frameGap;
}

void VirtualTarget::Execute(const std::vector<std::uint8_t>& command)
{
    const std::uint8_t code = command[0] & 0xE0;
    const int address = command.size() > 1 ? ((command[0] & kHighAddressBit) ? 0x100 : 0) | command[1] : 0;
    switch (code) {
    case 0x00: m_running = true; break;
    case 0x20: m_running = false; break;
    case 0x40:
        StepProgram();
        m_running = false;
        break;
    case 0x80:
    case 0xA0:
        m_windowStart = static_cast<std::uint16_t>(address);
        m_windowCount = (command[0] & 0x07) + 1;
        m_windowEeprom = code == 0xA0;
        break;
    case 0xC0: m_ram[static_cast<std::size_t>(address % kRamSize)] = command[2]; break;
    case 0xE0: m_eeprom[static_cast<std::size_t>(address % kEepromSize)] = command[2]; break;
    default: break; // 0x60 is no command; the routine only answers it
    }
}

void VirtualTarget::StepProgram()
{
    auto cell = [this](int address) -> std::uint8_t& { return m_ram[static_cast<std::size_t>(address)]; };
    cell(kCheckPoint) = static_cast<std::uint8_t>((cell(kCheckPoint) + 1) % 8);
    const std::uint8_t bit = cell(kWalkingBit);
    const bool singleBit = bit != 0 && (bit & (bit - 1)) == 0;
    cell(kWalkingBit) = !singleBit || bit == 0x80 ? 0x01 : static_cast<std::uint8_t>(bit << 1);
    cell(kCountUp) = static_cast<std::uint8_t>(cell(kCountUp) + 1);
    cell(kCountBy3) = static_cast<std::uint8_t>(cell(kCountBy3) + 3);
    cell(kCountDown) = static_cast<std::uint8_t>(cell(kCountDown) - 1);
    cell(kSixteens) = static_cast<std::uint8_t>(cell(kSixteens) + 0x10);
    if (++cell(kStepsLow) == 0)
        ++cell(kStepsHigh);
}

std::uint8_t VirtualTarget::FrameHeader() const
{
    return static_cast<std::uint8_t>((m_windowCount - 1) | kIgnoredHeaderBits | (m_running ? 0 : kHaltedFlag)
                                     | (m_windowEeprom ? kEepromFlag : 0));
}

void VirtualTarget::StartFrame(TimePoint start)
{
    if (m_running)
        StepProgram();
    const auto byteTime = ByteTime();
    SentFrame record{start, start, start, {FrameHeader()}};
    for (int k = 0; k < m_windowCount; ++k)
        record.bytes.push_back(m_windowEeprom ? Eeprom(m_windowStart + k) : Ram(m_windowStart + k));
    // When each byte has crossed the line: back to back, but for a late one.
    std::vector<TimePoint> crossed;
    TimePoint arrival = start + byteTime;
    crossed.push_back(arrival);
    for (int k = 0; k < m_windowCount; ++k) {
        arrival += byteTime;
        if (m_options.lateDataPosition == k)
            arrival += m_options.lateBy;
        crossed.push_back(arrival);
    }
    record.end = arrival;
    // A frame that would not fit the host's queue is lost whole, so what the
    // host finds there later still starts with a header.
    const bool fits = m_output.size() + record.bytes.size() <= kHostQueueBytes;
    for (std::size_t i = 0; fits && i < record.bytes.size(); ++i) {
        const auto delivered = Send(record.bytes[i], m_options.wholeFrames ? record.end : crossed[i]);
        record.delivered = delivered.value_or(record.end);
    }
    ++m_framesSent;
    m_phase = Phase::Sending;
    m_phaseEnd = record.end;
    m_lastFrameEnd = record.end;
    m_frameLog.push_back(std::move(record));
    if (m_frameLog.size() > kLogLength)
        m_frameLog.pop_front();
}

std::optional<VirtualTarget::TimePoint> VirtualTarget::Send(std::uint8_t byte, TimePoint crossed)
{
    if (m_options.silent || m_output.size() >= kHostQueueBytes)
        return std::nullopt;
    TimePoint delivered = DeliveryTime(crossed);
    if (Drawn(m_options.dropChance))
        return std::nullopt;
    if (Drawn(m_options.delayChance)) {
        std::uniform_int_distribution<std::int64_t> delay(1, std::max<std::int64_t>(1, m_options.delayMax.count()));
        delivered += std::chrono::microseconds(delay(m_faultDraw));
    }
    Queue(delivered, byte);
    if (Drawn(m_options.duplicateChance))
        Queue(delivered, byte);
    return delivered;
}

bool VirtualTarget::Drawn(double chance)
{
    return chance > 0 && std::uniform_real_distribution<double>(0, 1)(m_faultDraw) < chance;
}

// The host has the bytes in the order they were sent: one that comes late
// holds back those behind it.
void VirtualTarget::Queue(TimePoint delivered, std::uint8_t byte)
{
    if (!m_output.empty())
        delivered = std::max(delivered, m_output.back().first);
    m_output.emplace_back(delivered, byte);
}

// Packets reach the host in the order they were opened, and a byte joins
// the open packet while it has not been handed over, so bytes reach the
// host in the order they crossed the line.
VirtualTarget::TimePoint VirtualTarget::DeliveryTime(TimePoint crossed)
{
    if (m_options.latencyMax <= Clock::duration::zero())
        return crossed;
    if (m_packetDelivery && crossed <= *m_packetDelivery)
        return *m_packetDelivery;
    const auto lowest = std::min(m_options.latencyMin, m_options.latencyMax).count();
    std::uniform_int_distribution<std::int64_t> latency(lowest, m_options.latencyMax.count());
    m_packetDelivery = crossed + std::chrono::microseconds(latency(m_latencyDraw));
    return *m_packetDelivery;
}
