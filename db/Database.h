#pragma once

#include <QSqlDatabase>
#include <QString>

class EngineChoice;

// The three database files of the shared database folder.
enum class DbFile { Classes, Arch, Users };

// Opens the database files of a database folder. One named connection per thread and file;
// the schema of a file is brought to the current version (ordered migrations in one
// transaction) the first time this process opens it. A missing file is an error, never
// silently created: only create() makes new databases.
//
// Several processes on several workstations share the files: every connection uses a
// rollback journal and waits up to busyTimeout() for another process's lock before failing.
//
// An installation whose engine.ini names a PostgreSQL server (EngineChoice) keeps the three
// files as three schemas of one server database (schemaName()); the same calls reach them.
class Database final
{
public:
    static QString fileName(DbFile file); // "Classes.db", "Arch.db", "SUS.db"
    static QString filePath(const QString &dataDir, DbFile file);

    // The message for a database file this account may not read (made owner-only by
    // another account).
    static QString noPermissionMessage(const QString &path);

    // The calling thread's open connection to the file; an invalid QSqlDatabase and a clear
    // message in *error when the file is missing, is not a database, or cannot be opened.
    static QSqlDatabase connection(const QString &dataDir, DbFile file, QString *error = nullptr);

    // Creates the three files at the current schema version with their initial rows
    // (the counter rows of FILESERVER and FLOW, user MASTER with every permission and no
    // password). Existing files are left as they are (only brought to the current schema);
    // a new file appears whole or not at all, with the permissions the process's umask gives
    // any new file (not owner-only), so that the other accounts sharing the folder can open
    // it. The folder must exist.
    static bool create(const QString &dataDir, QString *error = nullptr);

    // The schema that stands for file on a server: "marqelo_classes", "marqelo_arch",
    // "marqelo_users".
    static QString schemaName(DbFile file);
    // How a database is named in messages: its file, or "host:port/database/Arch.db".
    static QString displayName(const QString &dataDir, DbFile file);
    static QString serverDisplayName(const EngineChoice &choice, DbFile file);

    // The calling thread's connection to file's schema on the server of choice, brought to
    // the current schema version the first time; the schema must exist.
    static QSqlDatabase serverConnection(const EngineChoice &choice, DbFile file, QString *error = nullptr);
    // Makes the three schemas on the server (the server database must exist and the role may
    // create schemas there) at the current version with their first rows; existing ones are
    // only brought up to date.
    static bool createOnServer(const EngineChoice &choice, QString *error = nullptr);

    // Closes and removes every connection the calling thread opened (worker threads call
    // this before they end).
    static void closeThreadConnections();

    // How long, in milliseconds, a statement waits for another process's lock (default
    // 10000). Applies to connections opened afterwards.
    static int busyTimeout();
    static void setBusyTimeout(int milliseconds);
};
