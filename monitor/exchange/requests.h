#pragma once

// Filling the request slot. Each request replaces one not yet sent; the
// fields each sets beside the code keep their values even when the request
// is replaced before it goes out. Texts are the fields' texts as shown, in
// which a blank place reads as "0".

#include "monitor/exchange/exchangestate.h"

#include <QString>

void RequestRun(ExchangeState& state);
void RequestHalt(ExchangeState& state);
void RequestStep(ExchangeState& state);
// window is 1 or 2.
void RequestRamRead(ExchangeState& state, int window, const QString& countText, const QString& addressText);
void RequestEepromRead(ExchangeState& state, const QString& countText, const QString& addressText);
void RequestRamWrite(ExchangeState& state, const QString& dataText, const QString& addressText);
// The EEPROM address is three digits: the high address bit is set when the
// first is not "0", the address byte is the last two.
void RequestEepromWrite(ExchangeState& state, const QString& addressText, const QString& dataText);

// The value of a count field, held to 1..8: a count of 0 (or anything the
// field should not hold) cannot make a wrong command byte.
int CountFromText(const QString& countText);
// The value of an address field, held to 0x000..0x1FF.
int AddressFromText(const QString& addressText);

// Where the effect of a request of this code is awaited once it has gone:
// Run, Halt and Step in the run state, reads in the window; writes nowhere
// (null).
std::optional<AwaitedEffect>* AwaitedSlotFor(ExchangeState& state, std::uint8_t code);
