#pragma once

// What orsenk-cli checks before a line of the port moves: the command's
// needs (an answer to the erase question), the file read whole and checked,
// the options against the file, the ranges and the file against the chip,
// and the files a run will write. Each check shows its one line and returns
// false when it refuses; nothing of a refused run reaches the chip.

#include "programmer/cli/clicontext.h"

// Every check that needs no chip, and those that need one when --chip names it.
bool CheckBeforeConnecting(CliContext& context);

// The ranges and the file against the chip, once it is known (--chip auto
// learns it from the socket).
bool CheckAgainstChip(CliContext& context);

// Whether a file can be saved at `path`, refused before the chip is touched.
bool CheckFileToWrite(CliContext& context, const QString& path);
// Saves a file whole or not at all; false with the reason shown.
bool SaveFile(CliContext& context, const QString& path, const QByteArray& contents);
