#pragma once

// The window's three data grids as a watcher of the frames: a RAM frame
// fills the RAM window it belongs to, an EEPROM frame the EEPROM grid, each
// byte as two hex digits and the cells past the frame's count "--". A byte
// that came too late leaves its cell as it was.

#include "monitor/exchange/monitorframe.h"

class DataGrid;

class FrameCells final : public FrameObserver {
public:
    FrameCells(DataGrid& ram1, DataGrid& ram2, DataGrid& eeprom);

    void FrameArrived(const MonitorFrame& frame) override;

private:
    DataGrid& GridFor(const MonitorFrame& frame) const;

    DataGrid& m_ram1;
    DataGrid& m_ram2;
    DataGrid& m_eeprom;
};
