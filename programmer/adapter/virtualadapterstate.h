#pragma once

// The memories of the virtual adapter's chips as a text file, so that
// port "sim" can keep a chip's contents from one run of a program to the
// next. The file says only what differs from a blank chip:
//
//   orsenk-sim-state 1
//   chip pic12f675
//   flash 03F0 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3480
//   eeprom 10 55 FF FF FF FF FF FF FF FF FF FF FF FF FF FF FF
//   config 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 3FFF 21FF
//   end
//
// A "flash" line holds 16 words from an address that is a multiple of 16,
// an "eeprom" line 16 bytes likewise; a chip's words and bytes not named
// are blank (3FFF, FF). The "config" line holds the configuration area
// 0x2000..0x2007; the device ID (the seventh) is the chip type's own and is
// not taken from the file. A chip not named keeps its factory state.

#include "programmer/adapter/virtualadapter.h"

#include <QByteArray>
#include <QString>

QByteArray SaveVirtualAdapterState(VirtualAdapter& adapter);

// Replaces the memories of the chips the text names. Nothing changes when
// the text is malformed; the error then names the line and what is wrong.
bool LoadVirtualAdapterState(VirtualAdapter& adapter, const QByteArray& text, QString* error);
