#pragma once

#include "RunTemporaries.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <sys/types.h>

#include <atomic>
#include <utility>

// Copies one file or folder tree to a target path the way the copy program stores archived
// items: into a temporary name in the target's folder (RunTemporaries: short and of fixed
// form, whatever the target's name), flushed to the medium, read back from the medium and
// compared with its source, and only then renamed to the target, whose folder is flushed
// before the copy counts as stored (DurableFile's steps). A target that already exists is never
// overwritten: when it holds the same bytes as the source the item counts as copied, otherwise
// it fails. A failed item leaves no temporary file behind; the temporaries of a run that was
// killed are removed by the next run that copies into the same folder.
//
// The work is split in three calls so that the copy program can flush many items at once:
// prepare() takes the temporary name (and makes a folder's tree of folders and links), transfer()
// copies every file of a batch of items and starts its write-back, then waits until each copy is
// on the medium (fdatasync), drops its cached pages (POSIX_FADV_DONTNEED) and compares what the
// medium gives back with the source, block by block, computing the SHA-256 of each file as it
// goes (each step for all the files, several at once on threads of its own); commit() renames
// the checked copies of the batch to their targets and then flushes each target folder once.
//
// A folder that holds the target (the installation folder when the volumes lie inside it) is
// copied without the copy itself: the folders made for the copy are never entered as sources.
// Inside a folder every file is flushed and checked, then every folder made for the copy is
// flushed, deepest first, before the whole is renamed. Symbolic links inside a folder are
// copied as links (they have no digest). Linux only (POSIX file calls).
class ItemCopier final
{
public:
    // A stored file: its path below the target's folder ("12&3&scan.jpg",
    // "12&4&Folder/sub/a.txt"), its SHA-256 (hex) and its size.
    struct StoredFile
    {
        QString path;
        QByteArray sha256;
        qint64 size = 0;
    };

    // One item on its way: filled by prepare(), transfer() and commit() in turn. error stays empty
    // while the item goes well; once it is set the item is not stored and nothing of it is
    // left under a temporary name.
    struct Item
    {
        QString source;
        QString target;
        QString error;
        QList<StoredFile> files; // after transfer(): what the stored copy holds
        bool committed = false;  // after commit(): the copy is under its target name, on the disk

    private:
        friend class ItemCopier;
        QString temporary;
        bool alreadyThere = false; // the target existed: only compared, never written
        struct Copied
        {
            QString source;
            QString copy; // under the temporary name
            QString path; // below the target's folder, as the stored name will be
        };
        QList<Copied> copied;
        QStringList folders; // made for the copy, in the order they were made
    };

    // What a run shares with the threads that copy: the stop that the user asked for (set by a
    // signal handler, so a lock-free flag), and the work done so far in bytes copied plus bytes
    // read back for the check.
    struct Control
    {
        std::atomic<bool> stop{false};
        std::atomic<qint64> done{0};
    };
    // The reason of an item that a stop left uncopied.
    static const QString StoppedReason;

    ItemCopier();

    // Once set, every copy and check counts its bytes in control and stops within a block when
    // asked: the item it was on is discarded (nothing left under a temporary name), items that
    // were checked whole before are still committed.
    void setControl(Control *control) { m_control = control; }

    Item prepare(const QString &source, const QString &target);
    void transfer(QList<Item> &items);
    void commit(QList<Item> &items);

    // The three steps for one item; empty on success, else the reason (Arabic, with the
    // system's error text).
    QString copy(const QString &source, const QString &target, QList<StoredFile> *files = nullptr);

    // The run's digits (RunTemporaries), which its lock files carry.
    QByteArray run() const { return m_temporaries.run(); }

private:
    // CopyFailed: the kernel copy failed, and its error does not say which side.
    enum class Transfer { Done, SourceShorter, ReadFailed, WriteFailed, CopyFailed, Stopped };

    QString copyTree(Item &item, const QString &source, const QString &target, const QString &path);
    static QString copyFile(const QString &source, const QString &target, QByteArray &buffer, Control *control);
    static Transfer copyBytes(int in, int out, off_t size, QByteArray &buffer, Control *control);
    QString copyLink(const QString &source, const QString &target);
    static QString checkFile(const QString &source, const QString &copy, const QString &path, QByteArray &buffer,
                             QByteArray &check, StoredFile *file, Control *control);
    bool stopRequested() const { return m_control && m_control->stop.load(); }
    bool sameContent(const QString &source, const QString &target, const QString &path, QList<StoredFile> *files);
    void discard(Item &item, const QString &error);

    Control *m_control = nullptr;
    QByteArray m_buffer;
    QByteArray m_check;
    RunTemporaries m_temporaries;
    // Device and inode of every folder made for the copy in progress.
    QSet<std::pair<dev_t, ino_t>> m_madeFolders;
};
