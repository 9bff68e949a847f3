#pragma once

// The memory editor: a tab control over the three grids of the image
// (Flash, EEPROM, configuration area) with three labels above them showing
// the selected cell's address, its text and, for Flash, its instruction.

#include "programmer/editor/memorygrid.h"
#include "programmer/image/memoryimage.h"

#include <QWidget>

class QLabel;
class QTabBar;

class MemoryEditor : public QWidget {
    Q_OBJECT
public:
    MemoryEditor(MemoryImage* image, QWidget* parent = nullptr);

    QTabBar* tabs() const { return m_tabs; }
    MemoryGrid* sgFLASH() const { return m_flash; }
    MemoryGrid* sgEEprom() const { return m_eeprom; }
    MemoryGrid* sg2000() const { return m_config; }
    QLabel* lbAddr() const { return m_addr; }
    QLabel* lbData() const { return m_data; }
    QLabel* lbMnem() const { return m_mnem; }

    // Rows the current chip has: FlashWords / 8 and EepromBytes / 16.
    void setShownRows(int flashRows, int eepromRows);

signals:
    // The text in a configuration-area cell's editor changed (column 1..8).
    void configCellEdited(int column, const QString& text);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showSelection(ImagePart part, int column, int row);
    void tcEditMemoryChange(int index);
    void sgFLASHClick(int column, int row);
    void sgEEpromClick(int column, int row);
    void sg2000Click(int column, int row);

    MemoryImage* m_image;
    QTabBar* m_tabs;
    MemoryGrid* m_flash;
    MemoryGrid* m_eeprom;
    MemoryGrid* m_config;
    QLabel* m_addr;
    QLabel* m_data;
    QLabel* m_mnem;
};
