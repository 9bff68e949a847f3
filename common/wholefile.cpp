#include "common/wholefile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace {
// A longer chain of links is taken for a loop, as the system does.
constexpr int kMostLinksFollowed = 40;

FileSaveResult Failure(FileSaveOutcome outcome, const QString& reason)
{
    return FileSaveResult{outcome, reason};
}

// The path with its symbolic links followed; the last link's target also
// when that does not exist yet. Empty for a chain of links too long.
QString FollowLinks(const QString& path)
{
    QFileInfo file(path);
    for (int k = 0; k < kMostLinksFollowed && file.isSymLink(); ++k)
        file.setFile(file.symLinkTarget());
    return file.isSymLink() ? QString() : file.filePath();
}

#ifdef Q_OS_UNIX
// The system's reason why `path` cannot be accessed as `mode` asks, or empty.
QString AccessRefusal(const QString& path, int mode)
{
    if (::access(QFile::encodeName(path).constData(), mode) == 0)
        return {};
    return qt_error_string(errno);
}
#endif

// The temporary file is made in the target's folder and the target, when it
// exists, is replaced: both need the right to write.
FileSaveResult CheckTarget(const QString& target)
{
    const QFileInfo file(target);
    if (file.exists() && !file.isFile())
        return Failure(FileSaveOutcome::NotRegularFile, {});
#ifdef Q_OS_UNIX
    if (const QString refusal = AccessRefusal(file.absolutePath(), W_OK | X_OK); !refusal.isEmpty())
        return Failure(FileSaveOutcome::CannotCreate, refusal);
    if (file.exists()) {
        if (const QString refusal = AccessRefusal(target, W_OK); !refusal.isEmpty())
            return Failure(FileSaveOutcome::CannotCreate, refusal);
    }
#else
    if (!QFileInfo(file.absolutePath()).isWritable() || (file.exists() && !file.isWritable()))
        return Failure(FileSaveOutcome::CannotCreate, QStringLiteral("Permission denied"));
#endif
    return {};
}

// Writes everything, going on after a short write: the system says why only
// when a write fails outright.
bool WroteAll(QSaveFile& file, const QByteArray& contents)
{
    qint64 done = 0;
    while (done < contents.size()) {
        const qint64 written = file.write(contents.constData() + done, contents.size() - done);
        if (written <= 0)
            return false;
        done += written;
    }
    return file.flush();
}

// A failed sync means the contents may never reach the disk. A file system
// that cannot sync at all says EINVAL; that is no failure of this file.
bool SyncedToDisk(QSaveFile& file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0 || errno == EINVAL;
#else
    Q_UNUSED(file);
    return true;
#endif
}
} // namespace

FileSaveResult CheckSaveTarget(const QString& path)
{
    const QString target = FollowLinks(path);
    if (target.isEmpty())
        return Failure(FileSaveOutcome::CannotCreate, qt_error_string(ELOOP));
    return CheckTarget(target);
}

FileSaveResult SaveWholeFile(const QString& path, const QByteArray& contents)
{
    const FileSaveResult check = CheckSaveTarget(path);
    if (!check.saved())
        return check;
    // Leaving a QSaveFile without commit() discards its temporary file.
    QSaveFile file(FollowLinks(path));
    // Unbuffered, so that every write reaches the system at once and its
    // failure is seen here: a commit does not report a buffer it failed to
    // flush, and would put the short file in place of the old one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return Failure(FileSaveOutcome::CannotCreate, file.errorString());
    if (!WroteAll(file, contents))
        return Failure(FileSaveOutcome::WriteFailed, file.errorString());
    if (!SyncedToDisk(file))
        return Failure(FileSaveOutcome::WriteFailed, qt_error_string(errno));
    if (!file.commit())
        return Failure(FileSaveOutcome::WriteFailed, file.errorString());
    return {};
}
