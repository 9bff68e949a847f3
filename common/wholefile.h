#pragma once

// Saving a file whole or not at all. The new contents go into a temporary
// file beside the target, which replaces the target only once every byte
// has been written and synced; any failure (a full disk, a folder that
// cannot be written, a lost device) leaves an existing file exactly as it
// was and no temporary file behind.
//
// Only regular files are replaced. A device, FIFO, socket or folder at the
// path is refused and left untouched: replacing it would turn a device node
// such as /dev/full into a plain file. A symbolic link is followed to the
// file it points to (also when that does not exist yet, as the shell's ">"
// does): that file gets the new contents and the link stays a link.

#include <QByteArray>
#include <QString>

enum class FileSaveOutcome {
    Saved,
    NotRegularFile, // the path names a device, FIFO, socket or folder
    CannotCreate,   // no file can be made there (missing or read-only folder, ...)
    WriteFailed,    // writing, syncing or replacing the file failed
};

struct FileSaveResult {
    FileSaveOutcome outcome = FileSaveOutcome::Saved;
    // The system's reason for CannotCreate and WriteFailed.
    QString reason;

    bool saved() const { return outcome == FileSaveOutcome::Saved; }
};

// Whether a file can be saved at `path`, checked without creating or
// opening anything: Saved when it names a regular file or nothing yet in a
// folder that can be written, else the outcome a save would have. Lets a
// caller refuse a target before the work whose result it is to hold.
FileSaveResult CheckSaveTarget(const QString& path);

FileSaveResult SaveWholeFile(const QString& path, const QByteArray& contents);
