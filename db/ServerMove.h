#pragma once

#include <QString>

#include <functional>

#include "EngineChoice.h"

// Moves an installation's three SQLite databases onto a PostgreSQL server: every table of the
// archive (Class, FILESERVER, FLOW, OCRTEXT, ITEMDIGEST, USERS) is copied into the server's
// empty database, whose schemas are made at the current version, all in one transaction: the
// server holds the whole archive or nothing of it. Before the commit, every table's row count
// and a checksum of all its values (independent of the order of rows) are compared on both
// sides. Only after the commit does engine.ini name the server; the SQLite files are then
// renamed aside ("Arch.db" to "Arch.db.moved-to-postgresql"), never changed, so that a failed
// move leaves the installation working as it was.
class ServerMove final
{
public:
    // table, rows copied of that table, its rows in all
    using Progress = std::function<void(const QString &table, qint64 done, qint64 total)>;

    struct Result
    {
        bool ok = false;
        QString message; // Arabic: what was moved and where the old files are, or why nothing was
        qint64 rows = 0; // rows copied in all
    };

    // A target whose database holds any of the installation's schemas is refused.
    static Result run(const QString &dataDir, const EngineChoice &target, const Progress &progress = {});

    // The name an SQLite file is renamed to after the move.
    static QString movedAsideName(const QString &fileName) { return fileName + QStringLiteral(".moved-to-postgresql"); }
};
