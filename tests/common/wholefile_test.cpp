// Saving a file whole or not at all, against the faults a user's disk and
// folders have: a full disk, a read-only folder, a device or FIFO where the
// file should go, and links.

#include "common/wholefile.h"
#include "support/smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

bool WriteOld(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

const QByteArray kOld = "old contents\r\n";
const QByteArray kSmall = ":02000000563412\r\n:00000001FF\r\n";

class WholeFile : public ::testing::Test
{
protected:
    QString path(const char* name) const { return dir.filePath(QLatin1String(name)); }
    QStringList entries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir dir;
};

TEST_F(WholeFile, ReplacesAnOldFileAndKeepsItsPermissions)
{
    const QString target = path("out.hex");
    ASSERT_TRUE(WriteOld(target, "old contents that are longer than the new ones\r\n"));
    ASSERT_TRUE(QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner));
    const FileSaveResult result = SaveWholeFile(target, kSmall);
    EXPECT_EQ(result.outcome, FileSaveOutcome::Saved);
    EXPECT_TRUE(result.reason.isEmpty());
    EXPECT_EQ(Contents(target), kSmall);
    EXPECT_EQ(QFile::permissions(target), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.hex")}) << "no temporary file left";
}

// A link is written through: the file it names gets the contents and the
// link stays a link, also when that file does not exist yet.
TEST_F(WholeFile, WritesThroughALinkAndKeepsTheLink)
{
    for (const bool targetExists : {true, false}) {
        const QString target = path(targetExists ? "real.hex" : "new.hex");
        const QString link = path(targetExists ? "link.hex" : "dangling.hex");
        if (targetExists) {
            ASSERT_TRUE(WriteOld(target, kOld));
        }
        ASSERT_TRUE(QFile::link(target, link));
        EXPECT_TRUE(SaveWholeFile(link, kSmall).saved());
        EXPECT_TRUE(QFileInfo(link).isSymLink()) << link.toStdString();
        EXPECT_EQ(Contents(target), kSmall) << target.toStdString();
    }
}

struct SpecialTarget {
    const char* name;
    bool (*make)(const QString& path);
    bool (*stillThere)(const QString& path);
};

void PrintTo(const SpecialTarget& target, std::ostream* out) { *out << target.name; }

class SpecialTargets : public WholeFile, public ::testing::WithParamInterface<SpecialTarget>
{
};

INSTANTIATE_TEST_SUITE_P(
    Kinds, SpecialTargets,
    ::testing::Values(SpecialTarget{"Fifo", MakeFifo, IsFifo},
                      SpecialTarget{"CharacterDevice", MakeFullDeviceNode, IsCharacterDevice},
                      SpecialTarget{"Folder", [](const QString& p) { return QDir().mkdir(p); },
                                    [](const QString& p) { return QFileInfo(p).isDir(); }}),
    [](const auto& test) { return std::string(test.param.name); });

// Refused before anything is opened (opening a FIFO would wait for a
// reader), directly and through a link, and left as it was.
TEST_P(SpecialTargets, AreRefusedAndLeftUntouched)
{
    const QString target = path("target");
    if (!GetParam().make(target))
        GTEST_SKIP() << "cannot make a " << GetParam().name << " here (a device node needs root)";
    ASSERT_TRUE(QFile::link(target, path("link")));
    for (const QString& given : {target, path("link")}) {
        EXPECT_EQ(CheckSaveTarget(given).outcome, FileSaveOutcome::NotRegularFile);
        EXPECT_EQ(SaveWholeFile(given, kSmall).outcome, FileSaveOutcome::NotRegularFile) << given.toStdString();
        EXPECT_TRUE(GetParam().stillThere(target));
    }
    EXPECT_TRUE(QFileInfo(path("link")).isSymLink());
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("link"), QStringLiteral("target")}));
}

// A file smaller than any write buffer and one larger: either way the disk
// fills part way and the old file must stay as it was.
TEST_F(WholeFile, OnAFullDiskKeepsTheOldFileAndSaysWhy)
{
    SmallFileSystem disk(path("disk"), 64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    const QString target = disk.filePath(QStringLiteral("out.hex"));
    ASSERT_TRUE(WriteOld(target, kOld));
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(CheckSaveTarget(target).outcome, FileSaveOutcome::Saved) << "only writing shows a full disk";
    for (const QByteArray& contents : {kSmall, QByteArray(100 * 1024, 'x')}) {
        const FileSaveResult result = SaveWholeFile(target, contents);
        EXPECT_EQ(result.outcome, FileSaveOutcome::WriteFailed) << contents.size();
        EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(ENOSPC)));
        EXPECT_EQ(Contents(target), kOld);
        EXPECT_EQ(entries(disk.filePath(QStringLiteral("."))), (QStringList{QStringLiteral(".filler"), QStringLiteral("out.hex")}));
    }
}

// The same fault without a file system to fill: the process may not write
// files larger than a few bytes.
TEST_F(WholeFile, AWriteFailingPartWayKeepsTheOldFile)
{
    const QString target = path("out.hex");
    ASSERT_TRUE(WriteOld(target, kOld));
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const FileSaveResult result = SaveWholeFile(target, QByteArray(1000, 'x'));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(result.outcome, FileSaveOutcome::WriteFailed);
    EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    EXPECT_EQ(Contents(target), kOld);
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("out.hex")});
}

TEST_F(WholeFile, InAReadOnlyFolderCannotCreateAndSaysWhy)
{
    SmallFileSystem disk(path("disk"), 64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.whyNot().toStdString();
    const QString target = disk.filePath(QStringLiteral("out.hex"));
    ASSERT_TRUE(WriteOld(target, kOld));
    ASSERT_TRUE(disk.makeReadOnly());
    const QString reason = QString::fromLocal8Bit(std::strerror(EROFS));
    EXPECT_EQ(CheckSaveTarget(target).reason, reason);
    const FileSaveResult result = SaveWholeFile(target, kSmall);
    EXPECT_EQ(result.outcome, FileSaveOutcome::CannotCreate);
    EXPECT_EQ(result.reason, reason);
    EXPECT_EQ(Contents(target), kOld);
}

TEST_F(WholeFile, InAFolderThatDoesNotExistCannotCreate)
{
    const QString target = path("missing/out.hex");
    const FileSaveResult result = SaveWholeFile(target, kSmall);
    EXPECT_EQ(result.outcome, FileSaveOutcome::CannotCreate);
    EXPECT_EQ(result.reason, QString::fromLocal8Bit(std::strerror(ENOENT)));
    EXPECT_FALSE(QFile::exists(target));
}

} // namespace
