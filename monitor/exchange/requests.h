#pragma once

// Filling the request slot. Each request replaces one not yet sent; the
// fields each sets beside the code keep their values even when the request
// is replaced before it goes out.

#include "monitor/exchange/exchangestate.h"
#include "monitor/exchange/monitorrequest.h"

#include <QString>

void MakeRequest(ExchangeState& state, const MonitorRequest& request);

// The values of the monitor's hex fields as shown, in which a blank place
// reads as "0". A count is held to 1..8 (a count of 0, or anything the field
// should not hold, cannot make a wrong command byte), an address to
// 0x000..0x1FF.
int CountFromText(const QString& countText);
int AddressFromText(const QString& addressText);
std::uint8_t ByteFromText(const QString& byteText);

// Where the effect of a request of this code is awaited once it has gone:
// Run, Halt and Step in the run state, reads in the window; writes nowhere
// (null).
std::optional<AwaitedEffect>* AwaitedSlotFor(ExchangeState& state, std::uint8_t code);
