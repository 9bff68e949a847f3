// Feeds arbitrary bytes to the command line's strict Intel HEX reader, the
// one that takes files from outside. A file it accepts must hold only what a
// chip can take, and, written out again by the writer, read back the same.
// Memory errors and undefined behaviour are caught by the sanitizers; the
// checks below abort on a result the command line could not stand on.

#include "programmer/image/hexwriter.h"
#include "programmer/image/stricthexreader.h"

#include <QBuffer>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

StrictHexRead ReadBytes(const QByteArray& bytes)
{
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return ReadHexStrictly(buffer);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const StrictHexRead read = ReadBytes(text);
    if (!read.words) {
        Require(!read.problem.isEmpty());
        Require(read.line >= 0 && read.line <= text.count('\n') + 2);
        return 0;
    }
    const HexFileWords& words = *read.words;
    Require(!words.records.empty());
    for (const std::optional<quint16>& word : words.flash)
        Require(!word || *word <= 0x3FFF);
    for (const std::optional<quint16>& word : words.config)
        Require(!word || *word <= 0x3FFF);

    // What the file holds, into an image and out through the writer.
    MemoryImage image;
    for (int w = 0; w < int(words.flash.size()); ++w) {
        if (words.flash[std::size_t(w)])
            image.SetFlashCell(w, QString::number(*words.flash[std::size_t(w)], 16));
    }
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
        if (words.config[std::size_t(n)])
            image.SetConfigCell(n, QString::number(*words.config[std::size_t(n)], 16));
    }
    for (int b = 0; b < int(words.eeprom.size()); ++b) {
        if (words.eeprom[std::size_t(b)])
            image.SetEepromCell(b, QString::number(*words.eeprom[std::size_t(b)], 16));
    }
    const HexSections sections{SpanOf(words.flash), SpanOf(words.eeprom)};
    const StrictHexRead again = ReadBytes(HexFileBytes(WriteHexLines(image, sections)));
    Require(again.words.has_value());
    for (int w = 0; w < int(words.flash.size()); ++w) {
        if (words.flash[std::size_t(w)])
            Require(again.words->flash[std::size_t(w)] == words.flash[std::size_t(w)]);
    }
    for (int n = 0; n < MemoryImage::kConfigWords; ++n) {
        if (words.config[std::size_t(n)])
            Require(again.words->config[std::size_t(n)] == words.config[std::size_t(n)]);
    }
    for (int b = 0; b < int(words.eeprom.size()); ++b) {
        if (words.eeprom[std::size_t(b)])
            Require(again.words->eeprom[std::size_t(b)] == words.eeprom[std::size_t(b)]);
    }
    return 0;
}
