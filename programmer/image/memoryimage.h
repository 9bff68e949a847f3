#pragma once

// The programmer's working image of a chip: program memory (Flash), data
// EEPROM and the configuration area, held as the texts of their cells.
//
// The texts are the image: there is no numeric copy. A cell's value is what
// HexToWord (Flash, configuration) or HexToByte (EEPROM) reads from its text,
// so short, empty and lower-case texts are all valid cell contents. The grids
// of the window are views over this class (see ImageTableModel).

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <array>
#include <chrono>

enum class ImagePart { Flash, Eeprom, Config };

// Where a part's content came from; the grids paint every data cell of a
// part in its colour. Black: cleared or loaded from a file. Blue: read from
// a chip.
enum class OriginColour { Black, Blue };

class MemoryImage : public QObject {
    Q_OBJECT

public:
    static constexpr int kFlashWords = 8192;
    static constexpr int kEepromBytes = 256;
    static constexpr int kConfigWords = 8;
    // The configuration area: cell n holds the word at 0x2000 + n; cells 0..3
    // the ID words, 6 the device ID, 7 the configuration word.
    static constexpr int kConfigAreaAddress = 0x2000;
    static constexpr int kDeviceIdCell = 6;
    static constexpr int kConfigWordCell = 7;
    static constexpr int kConfigWordAddress = kConfigAreaAddress + kConfigWordCell;
    static constexpr int kFlashColumns = 8;   // words per grid row
    static constexpr int kEepromColumns = 16; // bytes per grid row

    static inline const QString kBlankWord = QStringLiteral("3FFF");
    static inline const QString kBlankByte = QStringLiteral("FF");

    explicit MemoryImage(QObject* parent = nullptr);

    // Cell texts. An address outside the image has no cell: reading one
    // gives an empty (null) text, whose value is 0, and storing to one does
    // nothing. So a caller with a stray address can neither crash nor
    // overwrite a neighbouring cell.
    QString FlashCell(int word) const;
    void SetFlashCell(int word, const QString& text);
    QString EepromCell(int byteIndex) const;
    void SetEepromCell(int byteIndex, const QString& text);
    QString ConfigCell(int n) const;
    void SetConfigCell(int n, const QString& text);

    // Generic access by part and cell index, for the models and the HEX code.
    static int CellCount(ImagePart part);
    QString Cell(ImagePart part, int index) const;
    void SetCell(ImagePart part, int index, const QString& text);

    // Every cell of the part blank ("3FFF" or "FF"). Only the cells: the
    // range fields, the calibration field and the configuration display
    // belong to the window, which updates them after calling these.
    void ClearFlashImage();
    void ClearEepromImage();
    void ClearConfigImage();

    OriginColour Origin(ImagePart part) const;
    void SetOrigin(ImagePart part, OriginColour colour);

    // Long operations (a chip read writes cells one by one) bracket their
    // writes with these. In between, cellsChanged is not sent for every
    // cell: the changed cells of each part are gathered and announced at
    // most once per kBulkNotifyInterval, and once more at the outermost
    // EndBulkUpdate, so views stay current without repainting per word.
    // Calls nest.
    void BeginBulkUpdate();
    void EndBulkUpdate();

    static constexpr std::chrono::milliseconds kBulkNotifyInterval{100};
    void SetBulkNotifyInterval(std::chrono::milliseconds interval) { m_bulkInterval = interval; }

signals:
    // Cells first..last (cell indexes, inclusive) of the part may have new
    // texts. A clear sends one signal for the whole part.
    void cellsChanged(ImagePart part, int first, int last);
    void originChanged(ImagePart part, OriginColour colour);

private:
    struct DirtyRange {
        int first = -1;
        int last = -1;
    };

    QString* CellSlot(ImagePart part, int index);
    const QString* CellSlot(ImagePart part, int index) const;
    void Fill(ImagePart part, const QString& text);
    void NoteChanged(ImagePart part, int first, int last);
    void FlushPending();

    std::array<QString, kFlashWords> m_flash;
    std::array<QString, kEepromBytes> m_eeprom;
    std::array<QString, kConfigWords> m_config;
    std::array<OriginColour, 3> m_origin{OriginColour::Black, OriginColour::Black, OriginColour::Black};

    int m_bulkDepth = 0;
    std::array<DirtyRange, 3> m_pending;
    QElapsedTimer m_sinceFlush;
    std::chrono::milliseconds m_bulkInterval = kBulkNotifyInterval;
};

// Rows of the grids and the address text of their fixed column 0.
int ImageRowCount(ImagePart part);
int ImageColumnCount(ImagePart part); // including the address column
QString RowAddressText(ImagePart part, int row); // "0000".."1FF8", "00".."F0", "2000"; empty outside

// Brackets a long operation's cell writes (BeginBulkUpdate .. EndBulkUpdate)
// for the life of the object, on every way out.
class ImageBulkUpdate {
public:
    explicit ImageBulkUpdate(MemoryImage& image)
        : m_image(image)
    {
        m_image.BeginBulkUpdate();
    }
    ~ImageBulkUpdate() { m_image.EndBulkUpdate(); }
    ImageBulkUpdate(const ImageBulkUpdate&) = delete;
    ImageBulkUpdate& operator=(const ImageBulkUpdate&) = delete;

private:
    MemoryImage& m_image;
};
