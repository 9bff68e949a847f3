#pragma once

// File-system faults as a user's save meets them: a small tmpfs mounted on
// a folder for one test, which the test can fill to the last block or make
// read-only. Mounting needs root (or CAP_SYS_ADMIN); where the test cannot
// mount, mounted() is false and whyNot() says why, for GTEST_SKIP.
//
// Also the special files a save must refuse: a FIFO, and a character device
// node of our own (the same device as /dev/full), so that a faulty save
// replaces only the test's node and never the system's.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class SmallFileSystem
{
public:
    // Mounts a tmpfs of `kilobytes` on `folder`, which is made if missing.
    SmallFileSystem(const QString& folder, int kilobytes) : m_folder(folder)
    {
        QDir().mkpath(folder);
        m_options = QByteArray("size=") + QByteArray::number(kilobytes) + "k";
        m_mounted = ::mount("tmpfs", encoded().constData(), "tmpfs", 0, m_options.constData()) == 0;
        if (!m_mounted) {
            m_whyNot = QStringLiteral("cannot mount a small tmpfs on %1: %2 (needs root)")
                           .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
        }
    }

    ~SmallFileSystem()
    {
        if (m_mounted)
            ::umount2(encoded().constData(), MNT_DETACH);
    }

    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& whyNot() const { return m_whyNot; }
    QString filePath(const QString& name) const { return QDir(m_folder).filePath(name); }

    // Takes every free block with one file; true once a write met "no space".
    bool fill()
    {
        const int fd = ::open(QFile::encodeName(filePath(QStringLiteral(".filler"))).constData(),
                              O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd < 0)
            return false;
        const QByteArray block(4096, 'x');
        int error = 0;
        while (error == 0) {
            if (::write(fd, block.constData(), std::size_t(block.size())) < 0)
                error = errno;
        }
        // Whatever fits of a single byte too, so that no partial block is left.
        while (::write(fd, "x", 1) == 1) {
        }
        ::close(fd);
        return error == ENOSPC;
    }

    bool makeReadOnly()
    {
        return ::mount("tmpfs", encoded().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, m_options.constData()) == 0;
    }

private:
    QByteArray encoded() const { return QFile::encodeName(m_folder); }

    QString m_folder;
    QByteArray m_options;
    bool m_mounted = false;
    QString m_whyNot;
};

inline bool MakeFifo(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// A character device node like /dev/full; needs root (CAP_MKNOD).
inline bool MakeFullDeviceNode(const QString& path)
{
    return ::mknod(QFile::encodeName(path).constData(), S_IFCHR | 0600, makedev(1, 7)) == 0;
}

inline bool IsFifo(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISFIFO(status.st_mode);
}

inline bool IsCharacterDevice(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 && S_ISCHR(status.st_mode);
}

// Where a save can fail, as a test prepares it.
enum class SaveFault { MissingFolder, FullDisk, ReadOnlyFolder, Fifo, DeviceNode };

// A target named `name` in `folder` with the fault in place; a full disk or
// read-only folder holds `old` in it as the file to be replaced. path() is
// empty where this machine cannot make the fault, and whyNot() says why.
class FaultyTarget
{
public:
    FaultyTarget(SaveFault fault, const QString& folder, const QString& name, const QByteArray& old)
    {
        const QDir in(folder);
        switch (fault) {
        case SaveFault::MissingFolder:
            m_path = in.filePath(QStringLiteral("no-such-folder/") + name);
            break;
        case SaveFault::FullDisk:
        case SaveFault::ReadOnlyFolder:
            m_disk = std::make_unique<SmallFileSystem>(in.filePath(QStringLiteral("disk")), 64);
            if (!m_disk->mounted()) {
                m_whyNot = m_disk->whyNot();
                break;
            }
            if (!writeOld(m_disk->filePath(name), old)
                || !(fault == SaveFault::FullDisk ? m_disk->fill() : m_disk->makeReadOnly())) {
                m_whyNot = QStringLiteral("cannot prepare the small file system");
                break;
            }
            m_path = m_disk->filePath(name);
            break;
        case SaveFault::Fifo:
            if (MakeFifo(in.filePath(name)))
                m_path = in.filePath(name);
            else
                m_whyNot = QStringLiteral("cannot make a FIFO here");
            break;
        case SaveFault::DeviceNode:
            if (MakeFullDeviceNode(in.filePath(name)))
                m_path = in.filePath(name);
            else
                m_whyNot = QStringLiteral("cannot make a device node here (needs root)");
            break;
        }
    }

    const QString& path() const { return m_path; }
    const QString& whyNot() const { return m_whyNot; }

private:
    static bool writeOld(const QString& path, const QByteArray& old)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(old) == old.size();
    }

    std::unique_ptr<SmallFileSystem> m_disk;
    QString m_path;
    QString m_whyNot;
};
