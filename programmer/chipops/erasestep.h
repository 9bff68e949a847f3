#pragma once

// The erase as both erasing operations run it (the erase of F8 and the
// erase-and-program): on the chips with a factory calibration the
// calibration word and band-gap bits are read first, then the chip's erase
// sequence runs and word 0 is checked blank, and the two are written back
// right after, before any other word. Wherever the operation stops from then
// on, its outcome tells the values kept and whether the chip holds them.

#include "programmer/chipops/operationsteps.h"

// Where the calibration read before the erase goes besides the outcome.
enum class KeptCalibrationShown {
    InTheImage,  // the erase: into the image's cells, the calibration field and the BG field
    NotShown,    // the erase-and-program: the image holds what is to be programmed
};

// Walks to 0x3FF (Esc polled: nothing is changed yet), reads the calibration
// word and the configuration word's band-gap bits and keeps them in `steps`.
OperationSteps::Outcome SaveCalibration(OperationHost& host, OperationSteps& steps, KeptCalibrationShown shown);

// Load Configuration, the chip's erase sequence, then program mode restarted
// and word 0 read blank.
OperationSteps::Outcome EraseAndCheckBlank(OperationSteps& steps);

// The kept calibration word programmed back at 0x3FF and then the
// configuration word with the kept band-gap bits (bits 0..8 set, 9..11
// clear), each verified. No Esc and no messages here: the chip is erased.
OperationSteps::Outcome RestoreCalibration(OperationHost& host, OperationSteps& steps);
