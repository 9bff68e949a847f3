#pragma once

// --sim-state: the virtual chips' memories kept in a file from one run to
// the next. The file is checked and loaded before the chip is touched and
// saved at the end of the run, whatever its status. A run holds the file's
// lock from the load to the save: a second run on the same file waits for
// it (Ctrl+C ends the wait), so that neither overwrites what the other wrote.
// The lock is the system's lock on a file beside the state file (kept
// there, empty); it goes with the process that holds it, however it ends.

#include "programmer/cli/clicontext.h"


class SimStateFile
{
public:
    explicit SimStateFile(CliContext& context) : m_context(context) {}
    ~SimStateFile();
    SimStateFile(const SimStateFile&) = delete;
    SimStateFile& operator=(const SimStateFile&) = delete;

    // Takes the file's lock, checks the file can be saved and loads it when
    // it is there; true without --sim-state. False with its line shown.
    bool open();
    // Saves the chips when the file was opened; a save that fails turns a
    // success into status 2.
    int close(int status);

    // The lock beside a state file.
    static QString LockPathFor(const QString& statePath);

private:
    bool lock();
    void unlock();

    CliContext& m_context;
    int m_lockDescriptor = -1;
    bool m_opened = false;
};
