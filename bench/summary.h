#pragma once

// One machine-readable line per headline figure, gathered by scripts/bench
// into its table: SUMMARY|label|value|unit|bound (bound empty, "<=x" or ">=x").

#include <cstdio>

inline void Summary(const char* label, double value, const char* unit, const char* bound = "")
{
    std::printf("SUMMARY|%s|%.3f|%s|%s\n", label, value, unit, bound);
    std::fflush(stdout);
}
