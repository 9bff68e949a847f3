#pragma once

// What the exchange loop and the request handlers share: the single
// request slot and the address state. It lives as long as the program and
// survives stopping and restarting the exchange. Everything runs on one
// thread and the handlers run only between two passes, so nothing is locked.

#include <cstdint>

struct ExchangeState {
    bool RequestPending = false;
    std::uint8_t RequestCode = 0;   // command byte of the waiting request
    std::uint8_t RequestData = 0;   // data byte of a write request
    int RequestWindow = 1;          // RAM window of the last RAM read request made
    std::uint16_t ReadAddress = 0;  // start of the last read request made; base of break matching
    std::uint16_t WriteAddress = 0; // address of the last write request made
    bool RamWindow2 = false;        // RAM frames go to window 2
    bool LastReadWasEeprom = false; // the last read request sent was an EEPROM read
};
