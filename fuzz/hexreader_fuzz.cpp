// Feeds arbitrary bytes to the Intel HEX reader as a file's text, then saves
// the resulting image with the ranges the load reported and reads that back.
// Memory errors and undefined behaviour are caught by the sanitizers; the
// checks below abort on results the window could not show.

#include "programmer/image/hexreader.h"
#include "programmer/image/hexwriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

void BlankTouchedParts(MemoryImage& image, const HexLoadResult& result)
{
    if (result.flashTouched)
        image.ClearFlashImage();
    if (result.eepromTouched)
        image.ClearEepromImage();
    if (result.configTouched)
        image.ClearConfigImage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Both images start blank; each run blanks again only the parts it
    // touched, which keeps the fuzzer fast.
    static MemoryImage image;
    static MemoryImage readBack;

    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const HexLoadResult result = ReadHexText(image, text);
    Require(result.lowestFlashByte >= 0 && result.lowestFlashByte <= 0x1FFF);
    Require(result.highestFlashByte >= 0);
    Require(result.eepromSeen || result.highestEepromIndex == 0);

    const HexRangeTexts ranges = RangeTextsAfterLoad(result);
    Require(ranges.begFL.size() == 4 && ranges.endFL.size() == 4);
    Require(ranges.begEE.size() == 2 && ranges.endEE.size() == 2);

    // The writer's records always read back: every line a data record or the
    // end record, and the reader meets the end record.
    const QStringList lines = WriteHexLines(image, ranges);
    const HexLoadResult again = ReadHexLines(readBack, lines);
    Require(!again.fileError && again.endRecordSeen);
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
        const QString cell = image.ConfigCell(n);
        // Cells of four characters travel unchanged.
        if (cell.size() == 4)
            Require(readBack.ConfigCell(n) == cell);
    }

    BlankTouchedParts(image, result);
    BlankTouchedParts(readBack, again);
    return 0;
}
