#pragma once

// The chip in the socket, checked before anything is written: its device ID
// read in a connection of its own, a chip other than the one --chip names
// (or none) refused with status 5, --force going on with a note, and with
// --chip auto the chip found taken as the chip worked on.

#include "programmer/cli/clicontext.h"

// kExitSuccess when the command may go on (context.chip and
// context.identity then say what is in the socket), else its exit status.
int CheckChipInSocket(CliContext& context);
