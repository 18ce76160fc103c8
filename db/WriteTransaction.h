#pragma once

#include <QSqlDatabase>
#include <QString>

#include "Database.h"

// A write transaction on the calling thread's connection to one database file.
//
// The outermost one begins with the dialect's immediate begin: the write lock is taken first
// (waiting up to the busy timeout while another process holds it), so nothing read inside
// can change before the commit and no write inside is refused at once for a lock the
// transaction could not upgrade (SQLite answers such an upgrade with SQLITE_BUSY without
// waiting, to avoid a deadlock).
//
// One begun while a transaction is already open on the connection (an outer
// WriteTransaction, when the rows of one card are written by several classes) is a savepoint
// inside it: its commit keeps its writes for the outer commit, its rollback undoes only its
// own. So a function that writes "all or nothing" stays all or nothing when its caller makes
// it part of a larger whole.
//
// Not committed when destroyed: rolled back. Use from one thread; never across a return to
// the event loop.
class WriteTransaction final
{
public:
    WriteTransaction(const QString &dataDir, DbFile file);
    ~WriteTransaction();
    WriteTransaction(const WriteTransaction &) = delete;
    WriteTransaction &operator=(const WriteTransaction &) = delete;

    // Begun and neither committed nor rolled back yet.
    bool isActive() const { return m_active; }
    // A savepoint inside a transaction begun by someone else on this connection.
    bool isNested() const { return !m_savepoint.isEmpty(); }
    // Why the transaction could not begin or commit, as a sentence for the user.
    QString error() const { return m_error; }
    // The connection the transaction runs on (invalid when it could not begin).
    QSqlDatabase database() const { return m_db; }

    // Commits (outermost) or keeps the savepoint's writes for the outer commit (nested).
    // False with error() when the commit failed; the transaction is rolled back then.
    bool commit();
    // Undoes what was written since this transaction began.
    void rollback();

    // Whether a transaction is open on the connection (begun by anyone).
    static bool isOpen(const QSqlDatabase &db);

private:
    bool run(const QString &statement);

    QSqlDatabase m_db;
    QString m_path;
    QString m_savepoint;
    QString m_error;
    bool m_active = false;
};
