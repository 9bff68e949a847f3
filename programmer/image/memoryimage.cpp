#include "programmer/image/memoryimage.h"

#include "common/hextext.h"

#include <algorithm>

namespace {

int PartSlot(ImagePart part)
{
    return static_cast<int>(part);
}

} // namespace

MemoryImage::MemoryImage(QObject* parent)
    : QObject(parent)
{
    m_flash.fill(kBlankWord);
    m_eeprom.fill(kBlankByte);
    m_config.fill(kBlankWord);
}

int MemoryImage::CellCount(ImagePart part)
{
    switch (part) {
    case ImagePart::Flash: return kFlashWords;
    case ImagePart::Eeprom: return kEepromBytes;
    case ImagePart::Config: return kConfigWords;
    }
    return 0;
}

QString* MemoryImage::CellSlot(ImagePart part, int index)
{
    if (index < 0 || index >= CellCount(part))
        return nullptr;
    switch (part) {
    case ImagePart::Flash: return &m_flash[std::size_t(index)];
    case ImagePart::Eeprom: return &m_eeprom[std::size_t(index)];
    case ImagePart::Config: return &m_config[std::size_t(index)];
    }
    return nullptr;
}

const QString* MemoryImage::CellSlot(ImagePart part, int index) const
{
    return const_cast<MemoryImage*>(this)->CellSlot(part, index);
}

QString MemoryImage::Cell(ImagePart part, int index) const
{
    const QString* slot = CellSlot(part, index);
    return slot ? *slot : QString();
}

void MemoryImage::SetCell(ImagePart part, int index, const QString& text)
{
    QString* slot = CellSlot(part, index);
    if (!slot)
        return;
    *slot = text;
    NoteChanged(part, index, index);
}

QString MemoryImage::FlashCell(int word) const { return Cell(ImagePart::Flash, word); }
void MemoryImage::SetFlashCell(int word, const QString& text) { SetCell(ImagePart::Flash, word, text); }
QString MemoryImage::EepromCell(int byteIndex) const { return Cell(ImagePart::Eeprom, byteIndex); }
void MemoryImage::SetEepromCell(int byteIndex, const QString& text) { SetCell(ImagePart::Eeprom, byteIndex, text); }
QString MemoryImage::ConfigCell(int n) const { return Cell(ImagePart::Config, n); }
void MemoryImage::SetConfigCell(int n, const QString& text) { SetCell(ImagePart::Config, n, text); }

void MemoryImage::Fill(ImagePart part, const QString& text)
{
    // One shared text for all cells: no per-cell allocation, one signal.
    switch (part) {
    case ImagePart::Flash: m_flash.fill(text); break;
    case ImagePart::Eeprom: m_eeprom.fill(text); break;
    case ImagePart::Config: m_config.fill(text); break;
    }
    NoteChanged(part, 0, CellCount(part) - 1);
}

void MemoryImage::ClearFlashImage() { Fill(ImagePart::Flash, kBlankWord); }
void MemoryImage::ClearEepromImage() { Fill(ImagePart::Eeprom, kBlankByte); }
void MemoryImage::ClearConfigImage() { Fill(ImagePart::Config, kBlankWord); }

OriginColour MemoryImage::Origin(ImagePart part) const
{
    return m_origin[std::size_t(PartSlot(part))];
}

void MemoryImage::SetOrigin(ImagePart part, OriginColour colour)
{
    OriginColour& slot = m_origin[std::size_t(PartSlot(part))];
    if (slot == colour)
        return;
    slot = colour;
    emit originChanged(part, colour);
}

void MemoryImage::BeginBulkUpdate()
{
    if (m_bulkDepth++ == 0)
        m_sinceFlush.start();
}

void MemoryImage::EndBulkUpdate()
{
    if (m_bulkDepth == 0)
        return;
    if (--m_bulkDepth == 0)
        FlushPending();
}

void MemoryImage::NoteChanged(ImagePart part, int first, int last)
{
    if (m_bulkDepth == 0) {
        emit cellsChanged(part, first, last);
        return;
    }
    DirtyRange& range = m_pending[std::size_t(PartSlot(part))];
    range.first = range.first < 0 ? first : std::min(range.first, first);
    range.last = std::max(range.last, last);
    if (m_sinceFlush.elapsed() >= m_bulkInterval.count())
        FlushPending();
}

void MemoryImage::FlushPending()
{
    m_sinceFlush.start();
    for (ImagePart part : {ImagePart::Flash, ImagePart::Eeprom, ImagePart::Config}) {
        DirtyRange& range = m_pending[std::size_t(PartSlot(part))];
        if (range.first < 0)
            continue;
        const DirtyRange sent = range;
        range = DirtyRange{};
        emit cellsChanged(part, sent.first, sent.last);
    }
}

int ImageRowCount(ImagePart part)
{
    switch (part) {
    case ImagePart::Flash: return MemoryImage::kFlashWords / MemoryImage::kFlashColumns;
    case ImagePart::Eeprom: return MemoryImage::kEepromBytes / MemoryImage::kEepromColumns;
    case ImagePart::Config: return 1;
    }
    return 0;
}

int ImageColumnCount(ImagePart part)
{
    return 1 + (part == ImagePart::Eeprom ? MemoryImage::kEepromColumns : MemoryImage::kFlashColumns);
}

QString RowAddressText(ImagePart part, int row)
{
    if (row < 0 || row >= ImageRowCount(part))
        return {};
    switch (part) {
    case ImagePart::Flash: return WordToHex(std::uint32_t(row * MemoryImage::kFlashColumns), 4);
    case ImagePart::Eeprom: return WordToHex(std::uint32_t(row * MemoryImage::kEepromColumns), 2);
    case ImagePart::Config: return QStringLiteral("2000");
    }
    return {};
}
