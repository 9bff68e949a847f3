#pragma once

// The erase question at the terminal: "y" or "да" erases, anything else,
// the end of the input or Ctrl+C does not.

#include "programmer/chipops/operationhost.h"
#include "programmer/cli/clioutput.h"

#include <QString>

EraseAnswer AskEraseAtTerminal(CliOutput& output);

// The answer a typed line gives.
EraseAnswer EraseAnswerForLine(const QString& line);
