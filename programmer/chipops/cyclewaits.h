#pragma once

// How long the programmer waits after starting each timed cycle, one row per
// chip of the chip-type list. A chip left less time than its cycle needs
// keeps the old contents of the location (a verify error, or an erase that
// did not take), so each wait is the longest the chip may take: the larger
// of the wait our sequences have always used and the chip's data-sheet worst
// case where we know it. The source of every figure stands beside it.

#include <array>

struct CycleWaits {
    const char* chip;
    int eraseProgramMs;  // after Begin Erase/Programming Cycle (0x08) of one location
    int programOnlyMs;   // after Begin Programming Only Cycle (0x18)
    int eraseMs;         // after each step of a whole-chip erase (setup pair, 0x09, 0x0B, 0x1F and its 0x08)
};

// Sources:
//   seq      the wait our sequences use: 5 ms erase/program, 1 ms programming
//            only, 10 ms erase; no larger data-sheet figure is at hand for the chip.
//   DS39025  Microchip, PIC16F87X Flash memory programming, Table 6-1:
//            an erase up to 4 ms and programming up to 4 ms; Begin
//            Erase/Programming Cycle erases and then programs (4 + 4 ms).
//   --       the chip has no such cycle; the row keeps seq's figure.
inline constexpr std::array<CycleWaits, 10> kCycleWaits{{
    //  chip          erase/program     programming only   whole-chip erase
    {"pic16f876",    8 /* DS39025 */,  4 /* DS39025 */,   10 /* seq; above DS39025 4 + 4 */},
    {"pic16f876a",   5 /* seq */,      1 /* seq */,       10 /* seq */},
    {"pic16f628",    5 /* seq */,      1 /* seq */,       10 /* seq */},
    {"pic16f628a",   5 /* seq */,      1 /* -- */,        10 /* seq */},
    {"pic12f629",    5 /* seq */,      1 /* -- */,        10 /* seq */},
    {"pic12f675",    5 /* seq */,      1 /* -- */,        10 /* seq */},
    {"pic16f630",    5 /* seq */,      1 /* -- */,        10 /* seq */},
    {"pic16f676",    5 /* seq */,      1 /* -- */,        10 /* seq */},
    {"pic16f84a",    5 /* seq */,      1 /* seq */,       10 /* seq */},
    {"pic16f84",     5 /* seq */,      1 /* -- */,        10 /* seq */},
}};

// The row of a chip-type list position; outside the list, the longest wait
// of every column, so that no chip is cut short.
CycleWaits CycleWaitsFor(int position);
