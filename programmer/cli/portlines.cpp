#include "programmer/cli/portlines.h"

#include "common/interrupt.h"

bool InterruptibleSerialLines::open(const QString& portName)
{
    if (!m_lines.open(portName))
        return false;
    SetInterruptPortDescriptor(static_cast<int>(m_lines.handle()));
    return true;
}

void InterruptibleSerialLines::close()
{
    SetInterruptPortDescriptor(-1);
    m_lines.close();
}
