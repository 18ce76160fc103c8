#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QStringList>

#include "Database.h"

// Versioned schema of the database files. Every file carries its version in the table
// marqelo_schema(version INTEGER); step n of a file's list brings it from version n-1 to n
// (step 1 creates the tables and their first rows). Released steps never change: a later
// release appends steps.
class SchemaMigrations final
{
public:
    using Step = QStringList; // SQL statements run in order
    using Steps = QList<Step>;

    static Steps steps(DbFile file);

    // The full-text index over the text fields that the archive search reads in FILESERVER
    // (s5, s6, m3, m1): an FTS5 table with the trigram tokenizer, ignoring ASCII letter case
    // like LIKE does, kept in step with FILESERVER by triggers. Arch.db version 2 creates it
    // when this process's SQLite offers FTS5 with the trigram tokenizer; without it the file
    // is still brought to version 2, and searches read the table directly.
    static QString textIndexTable() { return QStringLiteral("FILESERVER_fts"); }
    static bool textIndexSupported();
    static int latestVersion(DbFile file) { return int(steps(file).size()); }

    // The file's version; 0 for a file without the version table. -1 and *error on failure.
    static int version(const QSqlDatabase &db, QString *error = nullptr);

    // Runs the steps after the file's version, all in one transaction that takes the write
    // lock at once (two processes never both migrate), and records the new version. On any
    // failure the file stays as it was. A file newer than the steps is refused.
    static bool migrate(const QSqlDatabase &db, const Steps &steps, QString *error = nullptr);
};
