#pragma once

// verify: what programming would write, compared with what was read from
// the chip, by the programming's own rules and reported in its own verify
// messages ("Ош. a0010 w2805 r3FFF").

#include "programmer/chipops/chiprequest.h"
#include "programmer/chipops/operationsteps.h"
#include "programmer/image/memoryimage.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// A copy of the image's cell texts.
struct ImageCells {
    std::vector<QString> flash;
    std::vector<QString> eeprom;
    std::vector<QString> config;
    static ImageCells Of(const MemoryImage& image);
};

// One location whose chip value differs from the file's, as programming's
// verify message names it: address, the value wanted, the value read.
struct VerifyDifference {
    QString address;
    QString wanted;
    QString read;
    // "Ош. a0010 w2805 r3FFF"
    QString message() const;
};

// Every difference, in the order programming meets the locations: Flash,
// EEPROM, ID words 0x2000..0x2005, configuration word. A Flash or ID word
// is compared as the 16-bit value of its cell (a word above 0x3FFF never
// matches, as it never verifies), an EEPROM byte as its 8 bits, and the
// configuration word on the bits the chip stores.
QList<VerifyDifference> VerifyDifferences(const ImageCells& wanted, const MemoryImage& read,
                                          const ProgramRequest& scope);
