#pragma once

#include <QStringList>

// `marqelo-admin export --home DIR --to FOLDER --user NAME --password-file FILE
//  [--from D/M/YYYY] [--to-date D/M/YYYY] [--class CODE]`: logs the user in (the first line of
// FILE is his password, so that it never shows in the process list) and runs CardExport with
// his permissions. Exit status: 0 exported, 1 exported with warnings, 2 nothing exported.
namespace ExportCommand {

int run(const QStringList &arguments);
QString help();

} // namespace ExportCommand
