#pragma once

// The programming adapter built into the program (port "sim"): four lines and
// a socket that holds one of ten virtual chips. Each chip type has its own
// chip for the life of the adapter, so what was programmed stays there; the
// chip in the socket is chosen when the port opens.

#include "programmer/adapter/programmerlines.h"
#include "programmer/adapter/virtualchip.h"

#include <array>
#include <functional>
#include <memory>

class VirtualAdapter final : public ProgrammerLines
{
public:
    VirtualAdapter();

    bool open(const QString& portName) override;
    void close() override;
    bool isOpen() const override { return m_open; }
    bool setRts(bool on) override;
    bool setDtr(bool on) override;
    bool setBreak(bool on) override;
    std::optional<bool> readDsr() override;

    // Which chip type goes into the socket at each open: the chooser's list
    // position (outside 0..9: the socket stays empty). Without a chooser the
    // position last given to insertChip is used.
    void setSocketChooser(std::function<int()> chooser) { m_chooser = std::move(chooser); }
    void insertChip(int chipTypePosition) { m_insertedPosition = chipTypePosition; }

    VirtualChip& chip(int chipTypePosition);
    // The chip in the socket now (while open) or at the last open; null if none.
    VirtualChip* socketChip() { return m_socket; }

    // Adapter options: no adapter on the port (DSR never on); an adapter with
    // nothing in its socket (the data line stays released).
    void setNoAdapter(bool on) { m_noAdapter = on; }
    void setSocketEmpty(bool on) { m_socketEmpty = on; }

    bool rts() const { return m_rts; }
    bool dtr() const { return m_dtr; }
    bool breakOn() const { return m_break; }

private:
    VirtualChip* poweredChip();

    std::array<std::unique_ptr<VirtualChip>, ChipTable::kChipTypeCount> m_chips;
    std::function<int()> m_chooser;
    int m_insertedPosition = 5;
    VirtualChip* m_socket = nullptr;
    bool m_noAdapter = false;
    bool m_socketEmpty = false;
    bool m_open = false;
    bool m_rts = false;
    bool m_dtr = false;
    bool m_break = false;
};
