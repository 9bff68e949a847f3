#pragma once

// What the exchange loop and the request handlers share: the single
// request slot and the address state. It lives as long as the program and
// survives stopping and restarting the exchange. Everything runs on one
// thread and the handlers run only between two passes, so nothing is locked.

#include "monitor/exchange/monitorrequest.h"

#include <chrono>
#include <cstdint>
#include <optional>

// A request that went out and whose effect the frames show: Halt, Run and
// Step in the halted flag, a window read in the count and the memory flag,
// a write to a byte a halted target's window shows in that byte. Until a
// frame confirmed by the one after it shows it, the host does not take it as
// done: an answer that came late, or a header read in its place, says
// nothing of what the target did. The run state, the window and a write
// are awaited apart, since a Halt made right after a read changes nothing
// of the window.
struct AwaitedEffect {
    MonitorRequest request; // what went out
    std::uint8_t code = 0;  // its command byte
    bool resent = false;    // it is the second attempt
    // An attempt was answered byte by byte with the line quiet after it
    // (a Step: its answer): the routine took a command then.
    bool answered = false;
    // The host lost its place on the line after the attempt went and before
    // a frame confirmed it again: what came in between says nothing.
    bool placeLost = false;
    // Its frames look like those before it (a read of the same count and
    // memory, a Halt of a halted target, a Run of a running one): only its
    // answers tell that it took.
    bool lookAlike = false;
};

struct ExchangeState {
    bool RequestPending = false;
    std::uint8_t RequestCode = 0;   // command byte of the waiting request
    std::uint8_t RequestData = 0;   // data byte of a write request
    int RequestWindow = 1;          // RAM window of the last RAM read request made
    std::uint16_t ReadAddress = 0;  // start of the last read request made; base of break matching
    std::uint16_t WriteAddress = 0; // address of the last write request made
    bool RamWindow2 = false;        // RAM frames go to window 2
    bool LastReadWasEeprom = false; // the last read request sent was an EEPROM read

    // The waiting request as it was asked for; the fields above are its
    // bytes and the side fields it set.
    MonitorRequest PendingRequest;
    // The start of the window the frames show, once frames have shown a
    // window read to have taken effect; until then ReadAddress stands for it.
    std::optional<std::uint16_t> WindowAddress;

    // When the waiting request was made: one that finds no moment to go
    // within kRequestPatience while frames come is given up, and the user
    // is told.
    std::chrono::steady_clock::time_point RequestMadeAt{};
    // The waiting request is the one resend of a request that did not take
    // effect, or did not reach the routine, the first time.
    bool RequestIsResend = false;
    // ... and its first attempt was answered byte by byte (AwaitedEffect::answered).
    bool ResendFollowsAnswer = false;
    std::optional<AwaitedEffect> AwaitedRunState; // a Halt, Run or Step sent
    std::optional<AwaitedEffect> AwaitedWindow;   // a window read sent
    std::optional<AwaitedEffect> AwaitedWrite;    // a write sent, to be read back
    // The run state the host was last told the frames show (ShowHalted or
    // ShowRunning); unknown at the start and once a click made a Run, Halt
    // or Step, which changes the buttons by itself.
    std::optional<bool> ShownHalted;
};

inline constexpr std::chrono::seconds kRequestPatience{1};
