#pragma once

#include <QString>
#include <QStringList>

// marqelo-admin move-to-postgres --home DIR --server URL: the installation's SQLite archive
// onto an empty PostgreSQL database (ServerMove), with a progress bar on a terminal.
namespace MoveCommand {

QString help();
int run(const QStringList &arguments);

} // namespace MoveCommand
