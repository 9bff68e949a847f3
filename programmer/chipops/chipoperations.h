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
// it: the configuration area (ID words, device ID, configuration word).
struct ChipIdentity {
    std::array<quint16, 8> configArea{};

    quint16 deviceId() const { return configArea[6]; }
    quint16 configWord() const { return configArea[7]; }
    // Every word reads 3FFF, the released data line: an empty socket (or a
    // chip without a device ID whose configuration area is blank).
    bool readsBlank() const
    {
        for (const quint16 word : configArea) {
            if (word != 0x3FFF)
                return false;
        }
        return true;
    }
};

// Reads the chip's identity in a connection of its own, leaving the image
// and the window as they are.
ChipOutcome ReadChipIdentity(OperationHost& host, ProgrammingLink& link, ChipIdentity& identity);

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

// Compares the chip with what programming would write, by programming's own
// rules, writing nothing: Completed when it matches, Differs with every
// location that does not.
ChipOutcome VerifyChip(OperationHost& host, ProgrammingLink& link, const ProgramRequest& request);
