#include "programmer/adapter/virtualadapter.h"

VirtualAdapter::VirtualAdapter()
{
    for (const VirtualChipType& type : VirtualChipTypes::kTypes)
        m_chips.push_back(std::make_unique<VirtualChip>(type));
}

VirtualChip& VirtualAdapter::chip(const QString& chipName)
{
    for (const std::unique_ptr<VirtualChip>& chip : m_chips) {
        if (chipName.compare(QLatin1String(chip->type().name), Qt::CaseInsensitive) == 0)
            return *chip;
    }
    qFatal("the virtual adapter holds no chip named %s", qPrintable(chipName));
}

bool VirtualAdapter::open(const QString& /*portName*/)
{
    if (m_open || m_pulled)
        return false;  // one connection at a time, like a real port; a pulled adapter is gone
    const QString name = m_chooser ? m_chooser() : m_insertedName;
    m_socket = (FindVirtualChipType(name) != nullptr && !m_socketEmpty) ? &chip(name) : nullptr;
    m_open = true;
    m_rts = m_dtr = m_break = false;
    recordLine(LineEvent::Kind::Open, true, false);
    return true;
}

void VirtualAdapter::close()
{
    if (!m_open)
        return;
    // Closing the port drops every line: clock, data, then the power.
    applyBreak(false);
    m_dtr = false;
    applyRts(false);
    m_open = false;
    recordLine(LineEvent::Kind::Close, false, false);
}

void VirtualAdapter::pullAfterCalls(std::optional<long> calls)
{
    m_callsUntilPulled = calls;
    m_pulled = false;
}

void VirtualAdapter::pullOut()
{
    m_pulled = true;
    // The target loses its supply with the adapter; the lines fall.
    applyRts(false);
    m_dtr = false;
    m_break = false;
}

bool VirtualAdapter::lineCallTakes(LineEvent::Kind kind, bool level)
{
    if (!m_open)
        return false;
    ++m_lineCalls;
    if (!m_pulled && m_callsUntilPulled && (*m_callsUntilPulled)-- <= 0)
        pullOut();
    if (m_pulled) {
        recordLine(kind, level, true);
        return false;
    }
    return true;
}

VirtualChip* VirtualAdapter::poweredChip()
{
    return (m_open && m_rts) ? m_socket : nullptr;
}

bool VirtualAdapter::setRts(bool on)
{
    if (!lineCallTakes(LineEvent::Kind::Rts, on))
        return false;
    recordLine(LineEvent::Kind::Rts, on, false);
    applyRts(on);
    return true;
}

bool VirtualAdapter::setDtr(bool on)
{
    if (!lineCallTakes(LineEvent::Kind::Dtr, on))
        return false;
    recordLine(LineEvent::Kind::Dtr, on, false);
    m_dtr = on;
    return true;
}

bool VirtualAdapter::setBreak(bool on)
{
    if (!lineCallTakes(LineEvent::Kind::Break, on))
        return false;
    recordLine(LineEvent::Kind::Break, on, false);
    applyBreak(on);
    return true;
}

std::optional<bool> VirtualAdapter::readDsr()
{
    if (!lineCallTakes(LineEvent::Kind::Dsr, false))
        return std::nullopt;
    const bool dsr = dataLine();
    recordLine(LineEvent::Kind::Dsr, dsr, false);
    return dsr;
}

void VirtualAdapter::applyRts(bool on)
{
    if (on == m_rts)
        return;
    m_rts = on;
    if (m_socket == nullptr)
        return;
    if (on)
        m_socket->powerUp();
    else
        m_socket->powerDown();
}

void VirtualAdapter::applyBreak(bool on)
{
    if (on == m_break)
        return;
    m_break = on;
    VirtualChip* target = poweredChip();
    if (target == nullptr)
        return;
    // The break is the clock; the chip latches DTR on the falling edge.
    if (on)
        target->clockRising();
    else
        target->clockFalling(m_dtr);
}

bool VirtualAdapter::dataLine()
{
    if (m_noAdapter || !m_dtr)
        return false;  // DTR clear holds the data line low
    if (VirtualChip* target = poweredChip()) {
        if (const std::optional<bool> driven = target->drivenData())
            return *driven;
    }
    return true;  // released line, pulled high through DTR
}

// --- trace ------------------------------------------------------------------------

void VirtualAdapter::startLineTrace()
{
    m_lineTrace.clear();
    m_tracingLines = true;
}

void VirtualAdapter::recordLine(LineEvent::Kind kind, bool level, bool failed)
{
    if (m_tracingLines)
        m_lineTrace.push_back(LineEvent{kind, level, failed, LineEvent::Clock::now()});
}

QStringList VirtualAdapter::lineTraceWords() const
{
    QStringList words;
    for (const LineEvent& event : m_lineTrace) {
        QString word;
        switch (event.kind) {
        case LineEvent::Kind::Open: word = QStringLiteral("open"); break;
        case LineEvent::Kind::Close: word = QStringLiteral("close"); break;
        case LineEvent::Kind::Rts: word = QStringLiteral("rts"); break;
        case LineEvent::Kind::Dtr: word = QStringLiteral("dtr"); break;
        case LineEvent::Kind::Break: word = QStringLiteral("brk"); break;
        case LineEvent::Kind::Dsr: word = QStringLiteral("dsr"); break;
        }
        const bool hasLevel = event.kind != LineEvent::Kind::Open && event.kind != LineEvent::Kind::Close;
        if (hasLevel && !(event.kind == LineEvent::Kind::Dsr && event.failed))
            word += event.level ? u'1' : u'0';
        if (event.failed)
            word += u'!';
        words << word;
    }
    return words;
}
