#pragma once

// A stand-in for the kernel's modem-line calls on one terminal device.
//
// Linking modemlinefake.cpp into a program defines `ioctl` in the program
// itself, which takes the place of the C library's for every caller, Qt's
// serial-port library included. On a descriptor of the watched device the
// requests that drive or read the modem lines and the break (TIOCMBIS,
// TIOCMBIC, TIOCMSET, TIOCMGET, TIOCSBRK, TIOCCBRK) are recorded and answered
// from emulated line state; every other call goes to the system unchanged.
// A pseudo-terminal, whose driver has no modem lines, so behaves like a
// serial port with an adapter on it.

#include <QString>

#include <vector>

namespace ModemLineFake {

struct Call {
    unsigned long request;
    int bits; // the line bits handed in (TIOCMBIS, TIOCMBIC, TIOCMSET); 0 otherwise
    bool operator==(const Call&) const = default;
};

enum class Dsr { Off, On, FollowsDtr };

// Watches the device at this path (found again by its device number through
// any descriptor) with all lines low, the break off and DSR off, recording
// nothing yet; false when the path is no character device.
bool Watch(const QString& devicePath);
void StopWatching();

// The requests recorded since the last call, oldest first.
std::vector<Call> TakeCalls();
// How many requests were recorded since watching began; not cleared by TakeCalls.
long CallCount();

// Emulated state: the output lines as TIOCM_RTS | TIOCM_DTR bits, the break.
int Lines();
bool BreakOn();
void SetLines(int bits, bool breakOn);
// What TIOCMGET reports for DSR; FollowsDtr is the adapter's loop-back.
void SetDsr(Dsr dsr);

// From now on every watched request fails with this errno (0: succeeds again).
// Failed requests are recorded too.
void FailWith(int error);

} // namespace ModemLineFake
