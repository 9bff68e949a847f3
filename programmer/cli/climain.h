#pragma once

// The whole of orsenk-cli: its process set up (the standard descriptors, the
// signals), its arguments parsed, one command run with the process's own
// streams. main calls it; a test program that stands in for the hardware
// calls it as well.
int RunOrsenkCli(int argc, char** argv);
