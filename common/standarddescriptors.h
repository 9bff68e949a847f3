#pragma once

// The standard descriptors 0, 1 and 2 (standard input, output and error)
// are where the program's own messages go. A process started with some of
// them closed (as some service managers and `cmd <&- >&- 2>&-` do) hands
// those numbers to the next files it opens, so that a serial port could
// become "standard error" and receive the status texts. Called first thing
// in main, before anything opens a file: every closed one of the three is
// opened on the null device.
void EnsureStandardDescriptorsOpen();
