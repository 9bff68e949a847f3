#include "programmer/adapter/virtualadapter.h"

VirtualAdapter::VirtualAdapter()
{
    for (int position = 0; position < ChipTable::kChipTypeCount; ++position)
        m_chips[static_cast<std::size_t>(position)] = std::make_unique<VirtualChip>(position);
}

VirtualChip& VirtualAdapter::chip(int chipTypePosition)
{
    Q_ASSERT(chipTypePosition >= 0 && chipTypePosition < ChipTable::kChipTypeCount);
    return *m_chips.at(static_cast<std::size_t>(chipTypePosition));
}

bool VirtualAdapter::open(const QString& /*portName*/)
{
    if (m_open)
        return false;  // one connection at a time, like a real port
    const int position = m_chooser ? m_chooser() : m_insertedPosition;
    const bool known = position >= 0 && position < ChipTable::kChipTypeCount;
    m_socket = (known && !m_socketEmpty) ? &chip(position) : nullptr;
    m_open = true;
    m_rts = m_dtr = m_break = false;
    return true;
}

void VirtualAdapter::close()
{
    if (!m_open)
        return;
    // Closing the port drops every line.
    setBreak(false);
    setDtr(false);
    setRts(false);
    m_open = false;
}

VirtualChip* VirtualAdapter::poweredChip()
{
    return (m_open && m_rts) ? m_socket : nullptr;
}

bool VirtualAdapter::setRts(bool on)
{
    if (!m_open)
        return false;
    if (on == m_rts)
        return true;
    m_rts = on;
    if (m_socket == nullptr)
        return true;
    if (on)
        m_socket->powerUp();
    else
        m_socket->powerDown();
    return true;
}

bool VirtualAdapter::setDtr(bool on)
{
    if (!m_open)
        return false;
    m_dtr = on;
    return true;
}

bool VirtualAdapter::setBreak(bool on)
{
    if (!m_open)
        return false;
    if (on == m_break)
        return true;
    m_break = on;
    VirtualChip* target = poweredChip();
    if (target == nullptr)
        return true;
    // The break is the clock; the chip latches DTR on the falling edge.
    if (on)
        target->clockRising();
    else
        target->clockFalling(m_dtr);
    return true;
}

std::optional<bool> VirtualAdapter::readDsr()
{
    if (!m_open)
        return std::nullopt;
    if (m_noAdapter || !m_dtr)
        return false;  // DTR clear holds the data line low
    if (VirtualChip* target = poweredChip()) {
        if (const std::optional<bool> driven = target->drivenData())
            return *driven;
    }
    return true;  // released line, pulled high through DTR
}
