#pragma once

#include <QStringList>

#include "Database.h"

// The schema of the three databases on a PostgreSQL server. A server database is only ever
// made new (by setup or by the move of an SQLite archive), never carried through the steps an
// SQLite file went through, so version 1 here is the current schema in one go and the later
// versions, up to the SQLite files' latest, are recorded without statements: both engines then
// carry the same version numbers, and a later release appends its steps to both.
//
// What SQLite keeps in FTS5 tables is here a pair of pg_trgm GIN indexes per searched column,
// over the text as stored and as folded by marqelo_fold, an IMMUTABLE SQL function made of the
// server's own normalize(), translate() and regexp_replace(), so that any client that writes
// rows keeps the indexes right and psql can query them.
class ServerSchema final
{
public:
    // The statements of version 1 of file (the current schema and first rows).
    static QStringList current(DbFile file);

    // The definition of marqelo_fold and marqelo_fold_contains (part of Arch's version 1).
    static QStringList foldFunctions();
};
