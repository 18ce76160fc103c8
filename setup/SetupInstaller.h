#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include "EngineChoice.h"

#include <functional>
#include <optional>
#include <span>

// Installs Marqelo from an installation medium into a target folder: creates the folder
// tree, copies the fixed copy table (never overwriting a file that exists), writes the
// database folder, file-server folder and start date into the copied paths file, gives the
// administrator MASTER a password when he has none, re-stores plain passwords as hashes and
// checks that the runtime libraries the program needs are present.
//
// Logic only: it never opens a window. The installation page and the unattended mode call
// install() with the same options and differ only in the feedback they pass.
class SetupInstaller final
{
public:
    // One row of the copy table: a file of the medium (relative to the source root) and the
    // name it receives under the target root.
    struct Copy
    {
        const char *source;
        const char *target;
        bool executable;
    };

    // The copy table, in the order the copies are made.
    static std::span<const Copy> copyTable();
    // The folders created under the target root, in creation order.
    static QStringList folders();

    static constexpr int ProgressMax = 80; // the progress bar runs 0..ProgressMax
    static constexpr char AdminUser[] = "MASTER";

    // The folder of the programs an installed package brings (lib/marqelo under the prefix).
    static QString packagePrograms();

    struct Options
    {
        QString sourceRoot;    // folder holding Disk1, Disk2 and Disk3
        QString targetRoot;    // installation folder; must exist
        QDate startDate;       // archive start date
        QString adminPassword; // MASTER's password when he has none yet; may be empty otherwise
        // A program of the medium that is a link to a program of this folder is installed as
        // a link to it, so that an update of the package reaches the installation; every
        // other file is copied. Empty: everything is copied.
        QString linkedPrograms = packagePrograms();
        // The archive's tables on this database server instead of the medium's SQLite files:
        // engine.ini names it, and the schemas are made there (or brought up to date) by the
        // program's own migrations. The server database must exist.
        std::optional<EngineChoice> server;
    };

    // How the caller follows the installation. progress(position) reports the bar position
    // (0..ProgressMax) after each step; pause(ms) is called for every pause of the visible
    // installation (the page waits there and keeps its window responsive). Either may be
    // empty: an empty pause means no pauses at all (unattended mode, tests).
    struct Feedback
    {
        std::function<void(int position)> progress;
        std::function<void(int milliseconds)> pause;
    };

    enum class Outcome {
        Installed,
        TargetMissing,    // the target folder does not exist; nothing was done
        MediumMissing,    // the source root holds no Disk1, Disk2 or Disk3; nothing was done
        TargetUnusable,   // the target path cannot be stored in the paths file; nothing was done
        PasswordRequired, // MASTER has no password and none was given; nothing was done
        Failed,           // a later step failed; what was copied stays, message says what failed
    };

    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;      // empty when installed
        QStringList copied;   // target names copied by this run, in table order
        bool ok() const { return outcome == Outcome::Installed; }
    };

    static Result install(const Options &options, const Feedback &feedback = {});

    // The check that replaces registering components: the SQLite driver and the password
    // hashing library are usable. Empty when all is well, otherwise what is missing.
    // On a server installation the PostgreSQL driver instead of SQLite's text index.
    static QString checkRuntime(bool onServer = false);

    // True when MASTER has no password yet in the installation at targetRoot (or there is no
    // users database there yet, so the medium's one, which has none, will be copied).
    // *error is set, and false returned, when an existing users database cannot be read.
    static bool adminNeedsPassword(const QString &targetRoot, QString *error = nullptr);
    // The same for an installation on a server: true when its users' schema is not there yet.
    static bool adminNeedsPasswordOnServer(const EngineChoice &server, QString *error = nullptr);

    // Messages shown to the user.
    static QString folderMissingMessage(); // "المجلد غير موجود"
    static QString passwordRequiredMessage();
    static QString mediumMissingMessage(const QString &sourceRoot);
    static QString finishedMessage();      // "انتهى التنصيب"
};
