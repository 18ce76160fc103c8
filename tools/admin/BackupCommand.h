#pragma once

#include <QStringList>

// The backup commands of marqelo-admin, each reporting on standard output with a progress bar
// on standard error when that is a terminal; each returns the exit status (0 done and sound,
// 1 done with findings or warnings, 2 could not run or bad arguments):
//   backup --home DIR --to FOLDER        ArchiveBackup::take
//   verify-backup FOLDER                  BackupRestore::verify
//   restore FOLDER --to DIR               BackupRestore::restore
namespace BackupCommand {

int backup(const QStringList &arguments);
int verify(const QStringList &arguments);
int restore(const QStringList &arguments);
QString backupHelp();
QString verifyHelp();
QString restoreHelp();

} // namespace BackupCommand
