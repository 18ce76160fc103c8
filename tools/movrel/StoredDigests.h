#pragma once

#include "FileCopyRecord.h"
#include "ItemCopier.h"
#include "ItemDigests.h"

#include <QDir>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <thread>

// The copy program's side of the stored files' digests: it finds the database and file-server
// folders through the paths file of its COM folder, records the digests of the items it stored
// (ItemDigests), checks the files it copies out against theirs, and seals the full volumes its
// run leaves behind (VolumeSeal, through the audit without re-hashing).
//
// Digests are no condition of storing: when the database cannot be reached the items are
// stored all the same and their digests stay pending until the audit takes them.
//
// The database writes and the sealing of the volumes the run does not write into go on threads
// of their own, so that the next batch's copies need not wait for them; the run waits for them
// before it ends (seal(), and finally the destructor).
class StoredDigests final
{
public:
    explicit StoredDigests(const QDir &com);
    ~StoredDigests();
    StoredDigests(const StoredDigests &) = delete;
    StoredDigests &operator=(const StoredDigests &) = delete;

    bool available() const { return !m_dataDir.isEmpty(); }

    // An archived item stored under record's key: its digests wait to be recorded with the others.
    void add(const FileCopyRecord &record, const QList<ItemCopier::StoredFile> &files);
    // Starts recording what was added, after the recording started by the previous call has
    // ended; a sentence for the log when that previous recording failed.
    QString flush();
    // Waits for the recording in progress; a sentence for the log when it failed.
    QString wait();

    // Copying out: the copies (of files) whose bytes differ from the digest stored for the
    // archived file they were made of. source is the stored path, target the copy's.
    QStringList differing(const QString &source, const QString &target, const QList<ItemCopier::StoredFile> &files) const;

    // Starts sealing the full volumes just before those that records write into, where the run
    // writes nothing: their manifests do not depend on what this run stores.
    void sealAhead(const QList<FileCopyRecord> &records, const QByteArray &ownRun);

    // Seals every full volume among those written into and the ones just before them (after
    // the sealing sealAhead() started has ended).
    void seal(const QByteArray &ownRun);

private:
    void sealVolumes(const QSet<quint32> &candidates, const QByteArray &ownRun) const;

    QString m_dataDir;
    QString m_serverDir;
    QList<ItemDigests::Entry> m_waiting;
    QSet<quint32> m_volumes;
    std::thread m_recording;
    QString m_recordingError; // written by m_recording, read after it was joined
    std::thread m_sealing;
};
