#pragma once

// One run of orsenk-cli: the arguments and the file checked before any line
// of the port moves, the chip in the socket checked before anything is
// written, then one command through the same chip operations the window
// runs, and an exit status a script can test.

#include "programmer/cli/clicontext.h"

int RunCliCommand(const CliRequest& request, CliEnvironment& environment);
