#pragma once

// The five commands of orsenk-cli, each one chip operation on the chip the
// run works on, its result written out and its exit status returned.

#include "programmer/cli/clicontext.h"

int RunIdentify(CliContext& context);
int RunRead(CliContext& context);
int RunErase(CliContext& context);
// program and erase-program: what the file holds, as its plan says.
int RunProgram(CliContext& context, bool eraseFirst);
int RunVerify(CliContext& context);
