#include "monitor/window/framecells.h"

#include "common/hextext.h"
#include "monitor/window/datagrid.h"

FrameCells::FrameCells(DataGrid& ram1, DataGrid& ram2, DataGrid& eeprom)
    : m_ram1(ram1)
    , m_ram2(ram2)
    , m_eeprom(eeprom)
{
}

DataGrid& FrameCells::GridFor(const MonitorFrame& frame) const
{
    if (frame.Eeprom())
        return m_eeprom;
    return frame.ramWindow == 2 ? m_ram2 : m_ram1;
}

void FrameCells::FrameArrived(const MonitorFrame& frame)
{
    DataGrid& grid = GridFor(frame);
    for (int column = 0; column < DataGrid::kColumns; ++column) {
        if (column >= frame.Count()) {
            grid.SetCellText(column, QStringLiteral("--"));
            continue;
        }
        if (const auto byte = frame.bytes[static_cast<std::size_t>(column)])
            grid.SetCellText(column, ByteToHex(*byte));
    }
}
