#pragma once

// --sim-state: the virtual chips' memories kept in a file from one run to
// the next. The file is checked and loaded before the chip is touched and
// saved at the end of the run, whatever its status.

#include "programmer/cli/clicontext.h"

class SimStateFile
{
public:
    explicit SimStateFile(CliContext& context) : m_context(context) {}

    // Checks the file can be saved and loads it when it is there; true
    // without --sim-state. False with its line shown.
    bool open();
    // Saves the chips when the file was opened; a save that fails turns a
    // success into status 2.
    int close(int status);

private:
    CliContext& m_context;
    bool m_opened = false;
};
