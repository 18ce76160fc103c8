#pragma once

#include <QList>
#include <QString>

#include <functional>

// Checks a backup that ArchiveBackup made, and lays out a working installation from it.
//
// A backup folder comes from outside: anyone who could write it may have changed a file, put a
// link in place of one, or written a manifest that names "../" or an absolute path. verify()
// names every such file; restore() refuses the backup when anything is wrong with it, reads
// only regular files inside the backup's folder, and writes only inside its target.
//
// Either function takes a backup folder (its latest backup is used) or one backup's own folder.
class BackupRestore final
{
public:
    enum class Kind {
        Missing,    // named by the manifest, not there (or not a regular file)
        Changed,    // its digest is not the manifest's
        Unexpected, // there, but not named by the manifest (a link counts as one)
        BadName,    // a manifest line whose path may not be used
    };
    struct Finding
    {
        Kind kind;
        QString path;
    };
    struct Verification
    {
        QString error;      // the backup could not be checked at all
        QString generation; // the backup checked
        QList<Finding> findings;
        qint64 files = 0;
        qint64 bytes = 0;
    };
    struct Restored
    {
        QString error; // empty when the installation was laid out
        QString generation;
        qint64 files = 0;
        qint64 bytes = 0;
    };
    using Progress = std::function<void(qint64 done, qint64 total)>;

    static Verification verify(const QString &folder, const Progress &progress = {});

    // Lays out the installation in target, which must be missing or an empty folder: COM/ with
    // the paths file (its database and file-server folders now target's own), DataBase/ and
    // FileServer/. On failure nothing is left in target.
    static Restored restore(const QString &folder, const QString &target, const Progress &progress = {});

    static QString kindName(Kind kind, bool arabic);
};
