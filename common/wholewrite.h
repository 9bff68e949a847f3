#pragma once

// Writing to a descriptor of the command-line programs' own (standard output
// or error), where a short write or a signal that breaks in must not lose
// the rest of a line.

#include <cstddef>

// Writes all `size` bytes, again after each short write or EINTR; 0 when
// all went, else the errno of the failure (EIO for a write that took none).
int WriteWhole(int descriptor, const char* data, std::size_t size);
