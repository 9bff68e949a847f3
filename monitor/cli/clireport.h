#pragma once

// The result lines tulvar-cli prints on standard output, one per result:
// as text in the window's notation (addresses of three hex digits, bytes of
// two), or as one JSON object each with --format json.
//
//   read    RAM 020: 03 01 11 33
//   watch   0.0321 running RAM 020: 03 01 11 33 04 05 06 07
//   wait    checkpoint 3: 1.2040 running RAM 020: 03
//
// A byte that did not come in time shows as "??" (null in JSON).

#include "monitor/cli/cliarguments.h"
#include "monitor/cli/clicommands.h"
#include "monitor/exchange/monitorframe.h"

#include <QByteArray>

// The bytes `window` asks for, out of a frame of a window that covers it.
QByteArray ReadLine(const MemoryWindow& window, const MonitorFrame& frame, CliFormat format);

// A frame of a watch, `seconds` after the first one.
QByteArray WatchLine(const MonitorFrame& frame, double seconds, CliFormat format);

// The frame on which a wait's condition held, `seconds` after the wait began.
QByteArray WaitMetLine(const QString& condition, const MonitorFrame& frame, double seconds, CliFormat format);

// A wait not met within its time-out: JSON only (the text says so on
// standard error); empty for text.
QByteArray WaitNotMetLine(const QString& condition, double seconds, CliFormat format);

// "RAM 030", "EEPROM 010": a place in the window's notation.
QString PlaceText(MonitorMemory memory, int address);
