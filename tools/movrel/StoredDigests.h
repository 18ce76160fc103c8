#pragma once

#include "FileCopyRecord.h"
#include "ItemCopier.h"
#include "ItemDigests.h"

#include <QDir>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

// The copy program's side of the stored files' digests: it finds the database and file-server
// folders through the paths file of its COM folder, records the digests of the items it stored
// (ItemDigests), checks the files it copies out against theirs, and seals the full volumes its
// run leaves behind (VolumeSeal, through the audit without re-hashing).
//
// Digests are no condition of storing: when the database cannot be reached the items are
// stored all the same and their digests stay pending until the audit takes them.
class StoredDigests final
{
public:
    explicit StoredDigests(const QDir &com);

    bool available() const { return !m_dataDir.isEmpty(); }

    // An archived item stored under record's key: its digests wait to be recorded with the others.
    void add(const FileCopyRecord &record, const QList<ItemCopier::StoredFile> &files);
    // Records what was added; a sentence for the log when that failed.
    QString flush();

    // Copying out: the copies (of files) whose bytes differ from the digest stored for the
    // archived file they were made of. source is the stored path, target the copy's.
    QStringList differing(const QString &source, const QString &target, const QList<ItemCopier::StoredFile> &files) const;

    // Seals every full volume among those written into and the ones just before them.
    void seal(const QByteArray &ownRun);

private:
    QString m_dataDir;
    QString m_serverDir;
    QList<ItemDigests::Entry> m_waiting;
    QSet<quint32> m_volumes;
};
