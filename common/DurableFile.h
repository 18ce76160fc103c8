#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Writes that survive a power cut once they return: a file's data is flushed to the medium
// (fdatasync) before the file takes its final name, and the folder that holds the name is
// flushed (fsync of the directory) before the write counts as done. Without the folder flush
// a rename can be lost while the old name's blocks are already reused; without the data flush
// the new name can point at a file that is still empty on the disk.
//
// replace() is the write-to-temporary, flush, rename, flush-the-folder sequence for a file that
// the program replaces in place (the paths file, the data files, saved pictures, palettes).
// The copy program uses the single steps for the copies it makes.
//
// The steps report to an observer when one is set, so a test can check their order on a real
// file system without tracing system calls. Linux only (POSIX file calls).
namespace DurableFile {

enum class Step {
    DataFlushed,   // fdatasync of a file (path: the file, under its temporary name)
    CacheDropped,  // the file's cached pages let go, so the next read comes from the medium
    Renamed,       // path: the final name
    FolderFlushed, // fsync of a folder (path: the folder)
    FileSystemFlushed, // syncfs of the file system that holds a folder (path: the folder)
};

// Called after each step that succeeded, on the thread that made it, one call at a time. Set by
// tests only; not thread-safe to change while writes run. An empty function removes the observer.
using Observer = std::function<void(Step step, const QString &path)>;
void setObserver(Observer observer);

// The steps one at a time; each returns false with errno set when the call failed.
bool flushData(int fd, const QString &pathForObserver);
bool dropCache(int fd, const QString &pathForObserver);
bool flushFolder(const QString &folder);
// Everything written on the file system that holds the folder fd was opened on (syncfs): one
// call for the many files a backup writes, in place of a flush of each. A write-back error is
// reported for the writes made since fd was opened (Linux 5.8 and later), so it is opened before
// them.
bool flushFileSystem(int folderFd, const QString &pathForObserver);

// Renames from to to; replace false refuses an existing target (RENAME_NOREPLACE, and on a
// file system without that mode a plain rename after checking that the target is absent).
bool rename(const QString &from, const QString &to, bool replace);

// Replaces the file's content with bytes through a temporary file in the same folder, which
// must exist. On failure the old file is whole and no temporary is left behind. *error gets a
// sentence for the user that names the file.
bool replace(const QString &filePath, const QByteArray &bytes, QString *error = nullptr);

} // namespace DurableFile
