#pragma once

// How long the calling thread has waited, all told, to be run after it was
// ready to run: the system's own account of it (on Linux the second figure
// of /proc/thread-self/schedstat). A thread that wakes from a wait for
// input and finds this grown by d was ready d before it ran: the input came
// then, not when the thread got to look. Zero where the system keeps no
// such account.

#include <chrono>

std::chrono::nanoseconds RunQueueDelaySoFar();
