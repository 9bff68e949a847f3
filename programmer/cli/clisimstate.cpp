#include "programmer/cli/clisimstate.h"

#include "programmer/adapter/virtualadapterstate.h"
#include "programmer/cli/clipreflight.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {
constexpr int kLockPollMs = 100;
} // namespace

QString SimStateFile::LockPathFor(const QString& statePath)
{
    return statePath + QStringLiteral(".lock");
}

SimStateFile::~SimStateFile()
{
    unlock();
}

bool SimStateFile::lock()
{
    const QString& path = m_context.request.simState;
    const QString lockPath = LockPathFor(path);
    m_lockDescriptor = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (m_lockDescriptor < 0)
        return m_context.fail(QStringLiteral("%1: cannot lock it: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
    bool told = false;
    while (::flock(m_lockDescriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return m_context.fail(QStringLiteral("%1: cannot lock it: %2").arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
        if (!told) {
            m_context.note(QStringLiteral("%1 is in use by another run; waiting for it").arg(path));
            told = true;
        }
        if (m_context.env.interrupted())
            return m_context.fail(QStringLiteral("interrupted while waiting for %1").arg(path));
        QThread::msleep(kLockPollMs);
    }
    return true;
}

void SimStateFile::unlock()
{
    if (m_lockDescriptor >= 0)
        ::close(m_lockDescriptor);  // releases the lock
    m_lockDescriptor = -1;
}

bool SimStateFile::open()
{
    const QString& path = m_context.request.simState;
    if (path.isEmpty())
        return true;
    if (!CheckFileToWrite(m_context, path) || !lock())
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
    const bool saved = SaveFile(m_context, m_context.request.simState, SaveVirtualAdapterState(m_context.adapter));
    unlock();  // once the file is whole
    if (!saved)
        return status == kExitSuccess ? kExitBadArguments : status;
    return status;
}
