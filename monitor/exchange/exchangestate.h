#pragma once

// What the exchange loop and the request handlers share: the single
// request slot and the address state. It lives as long as the program and
// survives stopping and restarting the exchange. Everything runs on one
// thread and the handlers run only between two passes, so nothing is locked.

#include "monitor/exchange/monitorrequest.h"

#include <chrono>
#include <cstdint>
#include <optional>

// A request that went out and whose effect the next frame shows: Halt and
// Run in the halted flag, a window read in the count and the memory flag.
// Until a frame shows it the host does not take it as done: an answer that
// came late, or a header read in its place, says nothing of what the target
// did. The run state and the window are awaited apart, since a Halt made
// right after a read changes nothing of the window.
struct AwaitedEffect {
    MonitorRequest request; // what went out
    std::uint8_t code = 0;  // its command byte
    bool resent = false;    // it is the second attempt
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
    // The waiting request is the one resend of a request the frames showed
    // had not taken effect.
    bool RequestIsResend = false;
    std::optional<AwaitedEffect> AwaitedRunState; // a Halt or Run sent
    std::optional<AwaitedEffect> AwaitedWindow;   // a window read sent
};

inline constexpr std::chrono::seconds kRequestPatience{1};
