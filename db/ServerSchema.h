#pragma once

#include <QList>
#include <QStringList>

#include "Database.h"

// The schema of the three databases on a PostgreSQL server, step by step with the same
// version numbers as the SQLite files. A server database was never carried through the steps
// an SQLite file went through before servers were supported, so its version 1 is the schema of
// the files' version 14 in one go and versions 2 to 14 are recorded without statements; every
// later version of the files has its step here too, empty where it concerns only what SQLite
// keeps (FTS5 tables, their merges, the triggers that call the program's own marqelo_fold), so
// that a server made at an earlier version is brought up to date as a file is.
//
// What SQLite keeps in FTS5 tables is here a pair of pg_trgm GIN indexes per searched column,
// over the text as stored and as folded by marqelo_fold, an IMMUTABLE SQL function made of the
// server's own normalize(), translate() and regexp_replace(), so that any client that writes
// rows keeps the indexes right and psql can query them.
class ServerSchema final
{
public:
    // The statements of each version of file, from version 1 (the tables and first rows) on:
    // as many steps as the SQLite file has.
    static QList<QStringList> steps(DbFile file);

    // The definition of marqelo_fold and marqelo_fold_contains (part of Arch's version 1).
    static QStringList foldFunctions();
};
