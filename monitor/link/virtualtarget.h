#pragma once

// A target chip running the monitor routine, simulated byte by byte in time.
//
// The target streams frames (a header, then 1 to 8 bytes of a RAM or EEPROM
// window) and listens for a command for a short gap after each frame. It
// answers every byte of a command with its echo and waits a while for the
// command's next byte; it carries the command out once the last byte has
// come, and drops it when one does not come in time. After a command, done
// or dropped, it listens for another gap before the next frame, and takes a
// byte that comes then for a new command, as the routine does; after a Step
// the next frame follows the answer at once. A byte that comes while it
// sends a frame makes it keep quiet for a while after that frame, bytes
// meanwhile ignored, so a host out of step with the frames falls back into
// step. Every byte takes ten bit times at the line's baud rate, so the
// stream has the pace of a real line.
//
// The model is driven by the time of the caller: a byte the host sends is
// handed over with the time it has fully arrived, and bytes for the host are
// taken once they have reached it. Between frames a small demo program runs
// one step per frame while the target runs.
//
// How bytes reach the host is the adapter's business, not the line's: a
// serial port on the mainboard hands each byte over as soon as it has
// crossed the line; a pseudo-terminal may hand over a frame in one piece;
// a USB serial adapter collects what crosses the line and hands it over in
// packets, up to its latency timer (16 ms by default) late. The options
// below give each of these; the target's own timing (when it sends, when it
// listens) stays on the line's clock whatever the host sees of it.

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>
#include <vector>

struct VirtualTargetOptions {
    // Header and data go nowhere; the target neither streams nor answers.
    bool silent = false;
    // Data byte of this position (0 to 7) comes this much later than the
    // line would bring it, in every frame that has such a position.
    std::optional<int> lateDataPosition;
    std::chrono::microseconds lateBy{std::chrono::milliseconds(30)};
    // The first byte of every command is carried out but never answered.
    bool commandUnanswered = false;
    // How long the target listens for a command after a frame, and how long
    // it pauses after a command before the next frame.
    std::chrono::microseconds frameGap{std::chrono::milliseconds(3)};
    // How much later than at once every byte of a command is answered.
    std::chrono::microseconds answerDelay{0};
    // How long the routine waits for the next byte of a command it has
    // begun, from the moment it answered the byte before (the routine's
    // MON_WAIT_MS, which its ticks make a little longer still).
    std::chrono::microseconds nextByteWait{std::chrono::milliseconds(200)};
    // The bytes of a frame reach the host together, once the last of them
    // has crossed the line.
    bool wholeFrames = false;
    // Bytes reach the host in packets: a packet opens with the first byte
    // that crosses the line while none is open, takes every byte that
    // crosses the line until it is handed over, and is handed over this much
    // after it opened, drawn afresh for each packet between the two bounds
    // (none when the upper bound is 0).
    std::chrono::microseconds latencyMin{0};
    std::chrono::microseconds latencyMax{0};
    std::uint32_t latencySeed = 1;
    // A faulty line or adapter between the target and the host: each byte
    // the target sends is lost, comes twice, or reaches the host late, each
    // with its own chance, drawn from `faultSeed` (the same seed, the same
    // faults). The bytes keep their order: a late byte holds back the bytes
    // behind it. What the target itself received, sent and carried out is
    // logged as it happened, so the logs stay the truth of what it did.
    double dropChance = 0;
    double duplicateChance = 0;
    double delayChance = 0;
    std::chrono::microseconds delayMax{std::chrono::milliseconds(10)};
    std::uint32_t faultSeed = 1;
};

// What the target saw of the host, for tests and measurements: each frame
// it sent, and each byte it received with the moment it had fully arrived.
struct SentFrame {
    std::chrono::steady_clock::time_point start;     // the header begins
    std::chrono::steady_clock::time_point end;       // the last byte has crossed the line
    std::chrono::steady_clock::time_point delivered; // ... and has reached the host
    std::vector<std::uint8_t> bytes;                 // header and data
};

// A command the target carried out, and when its last byte arrived.
struct ExecutedCommand {
    std::vector<std::uint8_t> bytes;
    std::chrono::steady_clock::time_point arrival;
};

struct ReceivedByte {
    enum class When {
        InGap,     // listening after a frame: the first byte of a command
        InCommand, // the further bytes of a command begun in a gap
        Sending,   // in the middle of a frame: the host is out of step
        Pausing,   // keeping quiet after a stray byte (or at power-up): ignored
    };
    std::uint8_t byte = 0;
    std::chrono::steady_clock::time_point arrival;
    When when = When::Pausing;
    // The end of the last frame sent before the byte came, and when the
    // answer to the byte before it in the same command reached the host.
    std::chrono::steady_clock::time_point lastFrameEnd;
    std::optional<std::chrono::steady_clock::time_point> previousAnswer;
};

class VirtualTarget {
public:
    using Clock = std::chrono::steady_clock;
    using TimePoint = Clock::time_point;

    static constexpr int kRamSize = 512;
    static constexpr int kEepromSize = 256;
    static constexpr std::uint16_t kPowerUpWindow = 0x020;
    static constexpr int kPowerUpCount = 8;
    static constexpr std::int32_t kDefaultBaudRate = 9600;

    explicit VirtualTarget(VirtualTargetOptions options = {});

    const VirtualTargetOptions& Options() const { return m_options; }
    void SetOptions(const VirtualTargetOptions& options);

    // A rate that is not positive leaves the line as it was, as a port
    // refuses such a setting.
    void SetBaudRate(std::int32_t baudRate);
    std::int32_t BaudRate() const { return m_baudRate; }
    Clock::duration ByteTime() const;

    // Power-up clears RAM (EEPROM keeps its contents) and starts the target
    // running, streaming the RAM window 0x020 with 8 bytes.
    void SetPower(bool on, TimePoint now);
    bool Powered() const { return m_phase != Phase::Off; }

    // A byte from the host that has fully arrived at `arrival`.
    void Receive(std::uint8_t byte, TimePoint arrival);

    // Moves the target on to `now`. Earlier times are ignored.
    void AdvanceTo(TimePoint now);

    // The next moment at which a byte reaches the host or the target
    // changes what it does; nothing when it is switched off.
    std::optional<TimePoint> NextEventTime() const;

    // A byte for the host that has reached it by `now`.
    std::optional<std::uint8_t> TakeArrivedByte(TimePoint now);

    // Drops every byte on its way to the host (a purge of the host's queue).
    void DiscardPendingOutput();
    // Bytes on their way to the host that have reached it by `now`.
    int BytesArrivedBy(TimePoint now) const;

    bool Running() const { return m_running; }
    std::uint8_t Ram(int address) const { return m_ram[static_cast<std::size_t>(address % kRamSize)]; }
    std::uint8_t Eeprom(int address) const { return m_eeprom[static_cast<std::size_t>(address % kEepromSize)]; }
    std::uint16_t WindowStart() const { return m_windowStart; }
    int WindowCount() const { return m_windowCount; }
    bool WindowIsEeprom() const { return m_windowEeprom; }
    int FramesSent() const { return m_framesSent; }
    // The latest frames sent and bytes received, oldest first (the logs keep
    // the last kLogLength entries, so a target left running stays small).
    static constexpr std::size_t kLogLength = 20000;
    const std::deque<SentFrame>& FrameLog() const { return m_frameLog; }
    const std::deque<ReceivedByte>& ReceivedLog() const { return m_receivedLog; }
    const std::deque<ExecutedCommand>& ExecutedLog() const { return m_executedLog; }

private:
    enum class Phase { Off, Sending, Listening, InCommand, Pausing };

    void StartFrame(TimePoint start);
    void StepProgram();
    void Execute(const std::vector<std::uint8_t>& command);
    // `crossed`: the byte has crossed the line (or, for a frame that reaches
    // the host in one piece, the whole frame has). Yields when it reaches
    // the host, or nothing when it is lost.
    std::optional<TimePoint> Send(std::uint8_t byte, TimePoint crossed);
    TimePoint DeliveryTime(TimePoint crossed);
    bool Drawn(double chance);
    void Queue(TimePoint delivered, std::uint8_t byte);
    // The routine listens for a command for the gap from `from` on.
    void ListenAfter(TimePoint from);
    void Record(std::uint8_t byte, TimePoint arrival, ReceivedByte::When when);
    std::uint8_t FrameHeader() const;

    VirtualTargetOptions m_options;
    std::int32_t m_baudRate = kDefaultBaudRate;
    Phase m_phase = Phase::Off;
    TimePoint m_now{};
    TimePoint m_phaseEnd{};
    std::deque<std::pair<TimePoint, std::uint8_t>> m_output; // reaches the host, byte
    std::optional<TimePoint> m_packetDelivery; // the open packet is handed over then
    std::minstd_rand m_latencyDraw;
    std::mt19937 m_faultDraw;
    std::vector<std::uint8_t> m_command;
    std::deque<SentFrame> m_frameLog;
    std::deque<ReceivedByte> m_receivedLog;
    std::deque<ExecutedCommand> m_executedLog;
    TimePoint m_lastFrameEnd{};
    std::optional<TimePoint> m_lastAnswer;

    std::array<std::uint8_t, kRamSize> m_ram{};
    std::array<std::uint8_t, kEepromSize> m_eeprom{};
    bool m_hostOutOfStep = false;
    bool m_running = false;
    std::uint16_t m_windowStart = kPowerUpWindow;
    int m_windowCount = kPowerUpCount;
    bool m_windowEeprom = false;
    int m_framesSent = 0;
};
