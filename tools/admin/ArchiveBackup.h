#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A backup of a running installation into a backup folder. Each backup is a folder of its own
// inside it (named by its UTC time, "20270103-041500-123"), made under a temporary name and
// renamed when whole, so that a backup cut short leaves the earlier ones as they were. It holds
//   COM/pathes.txt, COM/ICONS/...                   the paths file and the report pictures,
//   DataBase/Classes.db, Arch.db, SUS.db             one consistent snapshot of the three,
//   DataBase/<data files>, DataBase/USERS/...        the small data files, the received files,
//   FileServer/SerN/...                              the volumes,
//   sources.tsv                                      size, time and digest of what was read,
//   manifest-sha256.txt                              the digest of every file above.
//
// The databases are copied from one connection that holds a read transaction on all three at
// once: workstations keep reading, and their writes wait only for the copy (the busy timeout),
// never see it torn. In rollback-journal mode the read lock keeps each file as committed, so the
// file is copied as it is (read once through SQLite's handle, hashed on the way); otherwise
// SQLite's online backup copies what the transaction sees. The other files are taken after the snapshot,
// so that every file its rows name that was stored by then is taken too.
//
// A file of the volumes, the received files or the pictures that the latest earlier backup in
// the same folder holds with the same size and time, and whose digest recorded in ITEMDIGEST
// (where it has one) is the one that backup took, is not read again: the new backup links to
// that copy (a hard link; a copy of it where the file system has none). Every file written is
// flushed before the backup counts as made.
//
// A database is not copied again either when its file provably did not change since the
// earlier backup's snapshot: sources.tsv records, beside the snapshot's size, time and digest,
// the live file's state read inside the snapshot's read transaction (the header's change
// counter, which every committing writer increments in rollback-journal mode, the whole
// header, and the file's identity and times); the next backup reads the same inside its own
// read transaction and links the earlier copy only when all of it is the same. In WAL mode, or
// when anything cannot be read, the database is copied.
class ArchiveBackup final
{
public:
    struct Report
    {
        QString error;       // why no backup was made; empty when one was
        QString generation;  // the new backup's folder
        qint64 files = 0;    // files the backup holds
        qint64 bytes = 0;
        qint64 readFiles = 0; // files read from the installation (the others linked)
        qint64 readBytes = 0;
        QStringList warnings; // what was left out or does not match its recorded digest
        QStringList copiedDatabases; // the database files copied ("Arch.db"); the others were linked
    };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static Report take(const QString &home, const QString &folder, const Progress &progress = {});

    // The latest whole backup inside folder; empty when it holds none.
    static QString latestGeneration(const QString &folder);
    static QString sourcesFileName() { return QStringLiteral("sources.tsv"); }
};
