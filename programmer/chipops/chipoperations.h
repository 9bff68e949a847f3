#pragma once

// The programmer's chip operations. Each runs to its end inside the handler
// that calls it: it claims ChipBusy (and does nothing at all when another
// operation holds it), opens one connection, moves words between the chip and
// the image, reports its stages in the status line and its outcome through
// the host's showOutcome, always ends the connection before it returns, and
// returns how it ended.

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/chipoutcome.h"
#include "programmer/chipops/chiprequest.h"
#include "programmer/chipops/operationhost.h"

#include <array>
#include <optional>

// Device identification (F9): the configuration area into the image, the
// device ID decoded, the matching chip applied.
ChipOutcome IdentifyChip(OperationHost& host, ProgrammingLink& link);

// What the command line learns of the chip in the socket before it changes
// it: the configuration area (ID words, device ID, configuration word) and,
// when asked for, the word at 0x3FF (the calibration word of the pic12f629
// family).
struct ChipIdentity {
    std::array<quint16, 8> configArea{};
    std::optional<quint16> calibrationWord;

    quint16 deviceId() const { return configArea[6]; }
    quint16 configWord() const { return configArea[7]; }
};

// Reads the chip's identity in a connection of its own, leaving the image
// and the window as they are. Interrupted (ReadingFlash) when the host asks
// to stop during the walk to 0x3FF.
ChipOutcome ReadChipIdentity(OperationHost& host, ProgrammingLink& link, bool withCalibrationWord,
                             ChipIdentity& identity);

// Reading the chip (F6): Flash, configuration area and EEPROM into the image.
ChipOutcome ReadChip(OperationHost& host, ProgrammingLink& link, const ReadRequest& request);

// Chip erase and blank check (F8), after the user's answer to the erase
// question; keeps the calibration word and band-gap bits on the chips that
// have them.
ChipOutcome EraseChip(OperationHost& host, ProgrammingLink& link, const ChipType& chip);

// Programming and verify (F5) of the Flash range, EEPROM range, ID words and
// configuration word.
ChipOutcome ProgramChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request);

// Erase, blank check, then programming and verify, in one connection and
// without a question.
ChipOutcome EraseAndProgramChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request);
