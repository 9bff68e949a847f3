#pragma once

// The byte protocol between the monitor and the monitor routine in the
// target. The target speaks first: frames of a header and 1 to 8 bytes of a
// RAM or EEPROM window. Right after a frame the monitor may send one
// request, one byte at a time, each answered by one byte from the target.

#include "monitor/link/monitorlink.h"

#include <chrono>
#include <cstdint>
#include <array>
#include <optional>

// Command codes, bits 7-5 of the command byte. 0x60 is never sent.
inline constexpr std::uint8_t CmdRun = 0x00;
inline constexpr std::uint8_t CmdHalt = 0x20;
inline constexpr std::uint8_t CmdStep = 0x40;
inline constexpr std::uint8_t CmdReadRam = 0x80;
inline constexpr std::uint8_t CmdReadEeprom = 0xA0;
inline constexpr std::uint8_t CmdWriteRam = 0xC0;
inline constexpr std::uint8_t CmdWriteEeprom = 0xE0;

inline constexpr std::uint8_t kCommandCodeMask = 0xE0;
// Bit 3 of a read or write command: bit 8 of the address.
inline constexpr std::uint8_t kHighAddressBit = 0x08;
inline constexpr int kHighestAddress = 0x1FF;
inline constexpr int kLargestWindow = 8;

// Command byte of a read: the code, the count minus 1, and the high
// address bit. The count is held to 1..8 so that no other code can result.
std::uint8_t ReadCommandByte(std::uint8_t code, int address, int count);
// Command byte of a write: the code and the high address bit.
std::uint8_t WriteCommandByte(std::uint8_t code, int address);

constexpr bool IsReadCommand(std::uint8_t command) { return command >= 0x80 && command <= 0xBF; }

struct FrameHeader {
    int count = 1;       // data bytes that follow, 1 to 8
    bool halted = false; // the target reports itself halted
    bool eeprom = false; // the data are EEPROM contents, else RAM
};

FrameHeader DecodeFrameHeader(std::uint8_t header);

// A frame as the link had it.
struct ReceivedFrame {
    std::uint8_t headerByte = 0;
    FrameHeader header;
    // Positions 0 to count - 1: each byte, or nothing when it came too late.
    std::array<std::optional<std::uint8_t>, kLargestWindow> bytes{};
    bool whole = true; // every data byte came in time
    // When the host had the frame's last byte (ByteTiming::seenAt).
    MonitorLink::Clock::time_point lastSeenAt{};
    // The frame's last byte came after this moment (ByteTiming::cameAfter):
    // the earliest the frame may have ended, as far as the host can tell.
    MonitorLink::Clock::time_point endCameAfter{};
    // Where the host was waiting when the bytes came, it knows when: when
    // the frame's last byte came, and when its header had crossed the line.
    // A byte that came with later bytes of its frame (in one piece, or in
    // one packet) crossed the line at least one byte time per later byte
    // before them, so that can be well before the host had the header.
    std::optional<MonitorLink::Clock::time_point> endCame;
    std::optional<MonitorLink::Clock::time_point> headerCrossed;
};

// Waits for a header; with none, there is no frame. Otherwise reads every
// position the header announces, each with its own wait: a late byte is
// skipped, never waited for again.
std::optional<ReceivedFrame> ReceiveFrame(MonitorLink& link);

// The longest a USB serial adapter holds received bytes before it hands
// them to the PC (its latency timer).
inline constexpr std::chrono::milliseconds kLargestAdapterLatency{16};
// How long the host waits for an answer: the target answers within the
// read time-out, and the answer may then wait in the adapter.
inline constexpr std::chrono::milliseconds kAnswerWait = kLinkReadTimeout + kLargestAdapterLatency;

struct RequestOutcome {
    bool sent = false;            // the command byte went out
    bool commandAnswered = false; // and was answered in time
    bool allAnswered = false;     // every byte that went out was answered in time
    // The command met a frame on its way: what came back was the frame, not
    // an answer. The target drops a byte that comes while it sends, so the
    // request was not carried out.
    bool metAFrame = false;
    // How much later than the line allows the command's answer reached the
    // host (the adapter's latency, and the host's own).
    std::optional<MonitorLink::Clock::duration> answerLatency;
    // After the last answer the line stayed quiet for as long as bytes are
    // ever apart inside a frame. When it did not, the last "answer" may
    // have been a frame's header: the host no longer knows where it is.
    bool quietAfter = false;
};

// Sends a request right after a frame: the command byte, unless the next
// frame has begun to come or the link's clock has passed `deadline`; then
// for reads and writes the address byte, then for writes the data byte,
// each only after the previous one was answered within kAnswerWait.
//
// The target answers each byte alone and sends nothing else until the
// request is complete. So when more than the answer comes before the next
// byte of the request goes (the host looks for as long as the line's bytes
// are ever apart inside a frame), what came was the next frame, not an
// answer: the command met the frame on its way, and the request stops
// there (RequestOutcome::metAFrame). After the last answer the host looks
// once more, which tells it whether what it took for that answer may have
// been a header (RequestOutcome::quietAfter).
RequestOutcome SendRequest(MonitorLink& link, std::uint8_t command, std::uint8_t address, std::uint8_t data,
                           std::optional<MonitorLink::Clock::time_point> deadline = std::nullopt);

// Drops whatever waits on the line and then waits until it has been quiet
// for longer than its bytes are ever apart inside a frame: the next byte is
// then the header of a frame. False when the line did not fall quiet within
// a frame's time and a read time-out (a target that never leaves a gap).
bool AwaitQuietLine(MonitorLink& link);

// Whether the line is quiet once more right now, for as long as
// AwaitQuietLine asks, with nothing dropped.
bool LineStaysQuiet(MonitorLink& link);

// Whether no byte comes within `wait` and none waits; a byte that comes is
// read (and so dropped).
bool NothingFollowsWithin(MonitorLink& link, std::chrono::microseconds wait);

enum class FrameCheck {
    NoHeader,  // nothing came: the line is still quiet
    WholeFrame, // a frame came whole and the line fell quiet after it
    NotAFrame, // a byte was missing, or more came straight after
};

// Reads a frame after a quiet line without handing it over, to see that it
// is one: all the bytes its header announces, and then quiet again. A line
// that paused inside a frame (a sender held up for a moment) looks quiet
// to the host; the frame after it then does not end where its header says.
FrameCheck CheckFrameAfterQuiet(MonitorLink& link);
