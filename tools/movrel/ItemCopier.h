#pragma once

#include "RunTemporaries.h"

#include <QSet>
#include <QString>

#include <sys/types.h>

#include <utility>

// Copies one file or folder tree to a target path the way the copy program stores archived
// items: into a temporary name in the target's folder (RunTemporaries: short and of fixed
// form, whatever the target's name), each file checked against its source (size and bytes)
// right after it is written, and only then renamed to the target. A target that already
// exists is never overwritten: when it holds the same bytes as the source the item counts as
// copied, otherwise it fails. A failed item leaves no temporary file behind; the temporaries of
// a run that was killed are removed by the next run that copies into the same folder.
//
// A folder that holds the target (the installation folder when the volumes lie inside it) is
// copied without the copy itself: the folders made for the copy are never entered as sources.
//
// Files are copied inside the kernel (copy_file_range) where the file systems allow it and
// through a buffer where they do not; then the copy and its source are read and compared
// block by block, and a source that is shorter or longer than when it was opened fails the
// item. The folder of the target is created when missing. Symbolic links inside a folder are copied as links.
// Linux only (POSIX file calls).
class ItemCopier final
{
public:
    ItemCopier();

    // Empty on success, else the reason (Arabic, with the system's error text).
    QString copy(const QString &source, const QString &target);

private:
    // CopyFailed: the kernel copy failed, and its error does not say which side.
    enum class Transfer { Done, SourceShorter, ReadFailed, WriteFailed, CopyFailed };

    QString copyTree(const QString &source, const QString &target);
    QString copyFile(const QString &source, const QString &target);
    Transfer copyBytes(int in, int out, off_t size);
    QString copyLink(const QString &source, const QString &target);
    bool sameContent(const QString &source, const QString &target);

    QByteArray m_buffer;
    QByteArray m_check;
    RunTemporaries m_temporaries;
    // Device and inode of every folder made for the copy in progress.
    QSet<std::pair<dev_t, ino_t>> m_madeFolders;
};
