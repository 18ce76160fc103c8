#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <optional>

#include "EngineChoice.h"

class QTextStream;

// The command line of marqelo-setup. Without --unattended the wizard opens, optionally on
// another medium folder (--medium). With --unattended the installation runs without windows:
//   marqelo-setup --unattended [--medium DIR] --target DIR --start-date D/M/YYYY
//                 [--admin-password-file FILE] [--database-server URL]
// --database-server postgresql://user@host:port/database keeps the archive on that server
// (the password never in the URL: ~/.pgpass, PGPASSFILE or a service file).
// The password file's first line is MASTER's password; it is read, never printed.
class SetupCommandLine final
{
public:
    static constexpr int ExitFailed = 1;
    static constexpr int ExitUsage = 2;

    bool help = false;    // --help: print usage() and do nothing else
    bool unattended = false;
    QString medium;       // folder with Disk1..Disk3; defaultMedium when not given
    QString target;
    QDate startDate;
    QString passwordFile; // empty: no password given
    std::optional<EngineChoice> server; // --database-server

    // nullopt with *error on unknown options, missing or malformed values, stray arguments.
    static std::optional<SetupCommandLine> parse(const QStringList &arguments,
                                                 const QString &defaultMedium,
                                                 QString *error = nullptr);
    static QString usage();

    // The medium used without --medium: the setup program's own folder when it holds the
    // disks (a medium copied with the program), otherwise the medium the package installed
    // (packageMedium, empty in a build that is not installed).
    static QString defaultMedium(const QString &programDir, const QString &packageMedium);

    // True when the arguments ask for the unattended mode (decides the application type
    // before the arguments are parsed).
    static bool asksUnattended(const QStringList &arguments);

    // Runs the installation. The closing message goes to out, failures to err. Returns the
    // process exit code: 0 installed, ExitFailed when the installation did not complete.
    int runUnattended(QTextStream &out, QTextStream &err) const;
};
