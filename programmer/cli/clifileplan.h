#pragma once

// What programming and verify do with a file on the command line: the
// file's locations go into the image, and the request names just those to
// write (and verify to compare). A word the file does not hold
// keeps the chip's value; on the pic12f629 family the chip's calibration word
// and band-gap bits are kept unless the options ask for the file's.

#include "programmer/chipops/chiprequest.h"
#include "programmer/cli/cliarguments.h"
#include "programmer/image/memoryimage.h"
#include "programmer/image/stricthexreader.h"

#include <QStringList>

#include <optional>

struct FilePlan {
    ProgramRequest request;
    QStringList notes;  // what the user is to read (a part left out, a word kept)
};

FilePlan PlanFileWrites(const ChipType& chip, MemoryImage& image, const CliRequest& request,
                        const HexFileWords& file);
