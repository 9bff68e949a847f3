#include "programmer/cli/portlines.h"

#include "programmer/cli/interrupt.h"

#include <QSet>

#include <fcntl.h>
#include <unistd.h>

namespace {
constexpr int kDescriptorsScanned = 1024;

// The terminal devices this process has open.
QSet<int> OpenTerminalDescriptors()
{
    QSet<int> open;
    for (int fd = 0; fd < kDescriptorsScanned; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 && isatty(fd) == 1)
            open.insert(fd);
    }
    return open;
}
} // namespace

// The serial lines do not hand out their descriptor: it is the terminal
// descriptor that their open adds.
bool InterruptibleSerialLines::open(const QString& portName)
{
    const QSet<int> before = OpenTerminalDescriptors();
    if (!m_lines.open(portName))
        return false;
    const QSet<int> added = OpenTerminalDescriptors() - before;
    SetInterruptPortDescriptor(added.size() == 1 ? *added.cbegin() : -1);
    return true;
}

void InterruptibleSerialLines::close()
{
    SetInterruptPortDescriptor(-1);
    m_lines.close();
}
