#pragma once

// The programmer's chip operations. Each runs to its end inside the handler
// that calls it: it claims ChipBusy (and does nothing at all when another
// operation holds it), opens one connection, moves words between the chip and
// the image, reports its stages and results in the status line, and always
// ends the connection before it returns.

#include "programmer/adapter/programminglink.h"
#include "programmer/chipops/operationhost.h"

// Device identification (F9): the configuration area into the image, the
// device ID decoded, the matching chip applied.
void IdentifyChip(OperationHost& host, ProgrammingLink& link);

// Reading the chip (F6): Flash, configuration area and EEPROM into the image.
void ReadChip(OperationHost& host, ProgrammingLink& link);

// Chip erase and blank check (F8), after the user's answer to the erase
// question; keeps the calibration word and band-gap bits on the chips that
// have them.
void EraseChip(OperationHost& host, ProgrammingLink& link);

// Programming and verify (F5) of the Flash range, EEPROM range, ID words and
// configuration word.
void ProgramChip(OperationHost& host, ProgrammingLink& link);

// Erase, blank check, then programming and verify, in one connection and
// without a question.
void EraseAndProgramChip(OperationHost& host, ProgrammingLink& link);
