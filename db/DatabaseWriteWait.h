#pragma once

#include <QString>

#include <atomic>

#include "Database.h"

// Waits until a database file lets a writer in: another connection (a workstation storing a
// card, the picture reader storing a page's text, a migration) that holds its write lock has
// let it go. The write lock is taken on a connection of the calling thread and given back at
// once; nothing is written. Readers do not hold it, so they are neither waited for nor kept
// out meanwhile.
//
// Meant for a worker thread: the wait has no limit but maxWaitMs (DatabaseBusyScope::Forever
// for none) and the stop flag, which ends it within a few milliseconds. The thread's
// connections are closed afterwards.
namespace DatabaseWriteWait {

enum class Result { Free, Stopped, TimedOut, Failed };

// *error: the database's message when Failed, the busy message when TimedOut.
Result wait(const QString &dataDir, DbFile file, int maxWaitMs, const std::atomic_bool *stop, QString *error = nullptr);

} // namespace DatabaseWriteWait
