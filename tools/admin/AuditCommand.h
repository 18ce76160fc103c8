#pragma once

#include <QStringList>

// `marqelo-admin audit --home DIR [--volume N] [--since D/M/YYYY] [--json]`: runs ArchiveAudit on
// an installation and reports on standard output (a line per finding and a summary line, or the
// report as JSON), with a progress bar on standard error when that is a terminal. Returns the
// exit status: 0 all sound, 1 findings, 2 could not run (or bad arguments).
namespace AuditCommand {

int run(const QStringList &arguments);
QString help();

} // namespace AuditCommand
