#pragma once

#include <QStringList>

// `marqelo-admin export --home DIR --to FOLDER --user NAME --password-file FILE
//  [--from D/M/YYYY] [--to-date D/M/YYYY] [--class CODE]`: logs the user in (the first line of
// FILE is his password, so that it never shows in the process list) and runs CardExport with
// his permissions. Exit status: 0 exported, 1 exported with warnings, 2 nothing exported.
//
// `marqelo-admin import --home DIR --from FOLDER --user NAME --password-file FILE`: logs the user
// in the same way and runs CardImport. Exit status: 0 imported, 1 imported with warnings, 2
// nothing imported.
namespace ExportCommand {

int run(const QStringList &arguments);
QString help();
int runImport(const QStringList &arguments);
QString importHelp();

} // namespace ExportCommand
