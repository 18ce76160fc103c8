#pragma once

#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include "ThumbnailMaker.h"

// The thumbnails made of files, kept on the disk so that a file is decoded once: a basket or
// report window opened again (in this run or a later one) shows its thumbnails at once.
//
// A thumbnail is kept for one version of a file: its path, size and modification time (to the
// nanosecond) and the box it was drawn for; a file that changed is another entry. Entries are
// small files, one per thumbnail, in a folder of the user's cache (shared() uses
// <generic cache location>/marqelo/thumbnails, mode 0700): the paths are this computer's (a
// folder another workstation shares may stand at another path there, or another folder at the
// same path), and the thumbnails show what the user's documents hold, which other accounts
// must not read.
//
// An entry is written under a temporary name and renamed over its place, so that a reader
// never sees half of one. It is not flushed to the disk: an entry that a power cut tore is
// caught like any other damaged one. An entry is read as hostile: its size is checked before
// it is read, its record (the version it is for, the pixel size, the zlib-compressed pixels)
// against its SHA-256, and the pixels' size before they are inflated; nothing of it is handed
// to a picture decoder. A damaged, truncated or foreign entry is removed and counts as none.
//
// Past its byte budget, the entries used least recently (a hit refreshes an entry's time) are
// removed until three quarters of the budget are left.
//
// Thread safety: every function may be called from any thread at the same time, and several
// processes may share the folder.
class ThumbnailStore final
{
public:
    static constexpr qint64 DefaultBudget = 64LL * 1024 * 1024;

    explicit ThumbnailStore(const QString &folder, qint64 budgetBytes = DefaultBudget);
    ThumbnailStore(const ThumbnailStore &) = delete;
    ThumbnailStore &operator=(const ThumbnailStore &) = delete;

    // The store of this user's cache folder, which the basket and report windows use.
    static ThumbnailStore &shared();

    QString folder() const { return m_folder; }
    qint64 budget() const { return m_budget; }

    // A file's version: its size and modification time; false when it cannot be looked at.
    struct Version
    {
        qint64 size = -1;
        qint64 modifiedNs = 0;
        bool operator==(const Version &) const = default;
    };
    static bool versionOf(const QString &path, Version *version);

    // The thumbnail kept for that version of path drawn for box; null when none is (or the
    // entry was damaged: it is removed).
    QImage find(const QString &path, const Version &version, QSize box) const;
    // Keeps thumbnail (of size box) for that version; false when it could not be written.
    bool store(const QString &path, const Version &version, QSize box, const QImage &thumbnail);

    // The thumbnail of the file: the one kept for its version, otherwise ThumbnailMaker::make()
    // of it, kept when the file could be decoded and did not change while it was read.
    QImage make(const QString &path, QSize box = ThumbnailMaker::ThumbnailSize);

    // The name of the entry of that version (for tests that damage one).
    QString entryPath(const QString &path, const Version &version, QSize box) const;
    // The bytes of all entries, as the folder holds them now.
    qint64 bytesHeld() const;

private:
    void trimIfOver(qint64 added);

    QString m_folder;
    qint64 m_budget;
    mutable QMutex m_mutex;
    qint64 m_held = -1; // bytes of the entries as last counted plus those written since; -1 not counted
};
