#pragma once

// The byte protocol between the monitor and the monitor routine in the
// target. The target speaks first: frames of a header and 1 to 8 bytes of a
// RAM or EEPROM window. Right after a frame the monitor may send one
// request, one byte at a time, each answered by one byte from the target.

#include "monitor/link/monitorlink.h"

#include <chrono>
#include <cstdint>
#include <functional>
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

// One data position of a frame: its byte, or nothing when it came too late.
using FramePositionHandler = std::function<void(int position, std::optional<std::uint8_t> byte)>;
using FrameHeaderHandler = std::function<void(const FrameHeader&)>;

// Waits for a header; with none, there is no frame and nothing is handed
// over. Otherwise the header and then every position are handed over each
// as soon as it is read, so the caller can show a byte before the next is
// read. A late byte is skipped, never waited for again.
std::optional<FrameHeader> ReceiveFrame(MonitorLink& link, const FrameHeaderHandler& onHeader,
                                        const FramePositionHandler& onPosition);

// The target listens for a command only for a short gap after each frame.
// A request starts only this soon after the frame's last byte arrived, so
// that its command byte is on the line well inside that gap; later it
// waits for the next frame.
inline constexpr std::chrono::microseconds kRequestWindow{1500};

struct RequestOutcome {
    bool sent = false;            // the command byte went out
    bool commandAnswered = false; // and was answered in time
    bool allAnswered = false;     // every byte that went out was answered in time
};

// Sends a request right after a frame: the command byte (only within
// kRequestWindow of the frame's end), then for reads and writes the address
// byte, then for writes the data byte, each only after the previous one was
// answered within kLinkReadTimeout.
RequestOutcome SendRequest(MonitorLink& link, std::uint8_t command, std::uint8_t address, std::uint8_t data);

// Drops whatever waits on the line and then waits until it has been quiet
// for longer than its bytes are ever apart inside a frame: the next byte is
// then the header of a frame. False when the line did not fall quiet within
// a frame's time and a read time-out (a target that never leaves a gap).
bool AwaitQuietLine(MonitorLink& link);

// Whether the line is quiet once more right now, for as long as
// AwaitQuietLine asks, with nothing dropped.
bool LineStaysQuiet(MonitorLink& link);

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
