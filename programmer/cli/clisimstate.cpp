#include "programmer/cli/clisimstate.h"

#include "programmer/adapter/virtualadapterstate.h"
#include "programmer/cli/clipreflight.h"

#include <QFile>

bool SimStateFile::open()
{
    const QString& path = m_context.request.simState;
    if (path.isEmpty())
        return true;
    if (!CheckFileToWrite(m_context, path))
        return false;
    QFile file(path);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return m_context.fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        QString error;
        if (!LoadVirtualAdapterState(m_context.adapter, file.readAll(), &error))
            return m_context.fail(QStringLiteral("%1: %2").arg(path, error));
    }
    // A file not there yet is created at the end.
    m_opened = true;
    return true;
}

int SimStateFile::close(int status)
{
    if (!m_opened)
        return status;
    if (!SaveFile(m_context, m_context.request.simState, SaveVirtualAdapterState(m_context.adapter)))
        return status == kExitSuccess ? kExitBadArguments : status;
    return status;
}
