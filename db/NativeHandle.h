#pragma once

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

// The engine's own connection under an open Qt connection: SQLite's or libpq's, null when
// the connection is closed or of the other engine.
namespace NativeHandle {

template <typename Handle>
Handle *of(const QSqlDatabase &db, const char *typeName)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    return *static_cast<Handle *const *>(handle.constData());
}

inline sqlite3 *sqlite(const QSqlDatabase &db) { return of<sqlite3>(db, "sqlite3*"); }
inline PGconn *server(const QSqlDatabase &db) { return of<PGconn>(db, "pg_conn*"); }

} // namespace NativeHandle
