/*
 * Runs an installation as one straight sequence: refusals first, then the folders, the copies, the
 * paths file, the database, the users and their folders, and last the check of the runtime
 * libraries. A step that fails ends the run with a result naming what was copied so far. Nothing
 * is rolled back, and because present files are skipped, a later run carries on from what is
 * already there. The order matters: the paths file is edited after the copies that bring it, and a
 * server is named in the data folder before the passwords are stored. Progress and pauses reach
 * the caller through its feedback functions only.
 */
#include "SetupInstaller.h"

#include "CUserSet.h"
#include "Cp1256.h"
#include "Database.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "PathsRecord.h"
#include "SchemaMigrations.h"
#include "SqlDialect.h"
#include "ReceivedFolders.h"
#include "UserLookup.h"
#include "UserPasswords.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <utility>

namespace {

// Medium file -> installed name. Numbered medium files get their real names here; the
// executables keep (or receive) their executable permission.
constexpr SetupInstaller::Copy CopyTable[] = {
    {"Disk1/1", "marqelo", true},
    {"Disk1/2", "Agencies.dat", false},
    {"Disk1/3", "CDSer.da", false},
    {"Disk1/4", "CDSize.da~", false},
    {"Disk1/6", "filelist2.dat", false},
    {"Disk1/7", "filelist.dat", false},
    {"Disk1/10", "LK.txt", false},
    {"Disk1/11", "num2.txt", false},
    {"Disk1/12", "num.txt", false},
    {"Disk1/13", "Read me.mht", false},
    {"Disk1/17", "SCons2.dat", false},
    {"Disk1/18", "SCons.dat", false},
    {"Disk1/19", "Text.txt", false},
    {"Disk1/20", "temp.tif", false},
    {"Disk1/29", "text.txt", false},
    {"Disk1/30", "wrindo", true},
    // Decodes, in a process of its own, the pictures whose library may end its process.
    {"Disk1/31", "marqelo-decode", true},
    // The administrators' command-line program (the audit of the stored files).
    {"Disk1/32", "marqelo-admin", true},
    // Libraries the program loads beside itself when first needed: the browser windows' and
    // the picture reader's.
    {"Disk1/33", "marqelo-browser.so", true},
    {"Disk1/34", "marqelo-ocr-engine.so", true},
    {"Disk2/1", "COM/movrel", true},
    {"Disk2/2", "COM/movrel2", true},
    {"Disk2/4", "COM/num.txt", false},
    {"Disk2/5", "COM/qpth.txt", false},
    {"Disk2/6", "COM/Qua.txt", false},
    {"Disk2/7", "COM/CUSR.txt", false},
    {"Disk2/8", "COM/filelist2.dat", false},
    {"Disk2/9", "COM/filelist.dat", false},
    {"Disk2/10", "COM/LK.txt", false},
    {"Disk2/11", "COM/num2.txt", false},
    {"Disk2/12", "COM/pathes.txt", false},
    {"Disk2/13", "COM/Qua88.txt", false},
    {"Disk2/14", "COM/Quary.txt", false},
    {"Disk2/15", "COM/sites.dat", false},
    {"Disk2/16", "COM/t.txt", false},
    {"Disk2/17", "COM/temp.tif", false},
    {"Disk2/18", "COM/test.txt", false},
    {"Disk2/19", "COM/Text.txt", false},
    {"Disk2/22", "COM/textpad", true},
    {"Disk2/ICONS/ANY.JPG", "COM/ICONS/ANY.JPG", false},
    {"Disk2/ICONS/chm.JPG", "COM/ICONS/chm.JPG", false},
    {"Disk2/ICONS/DAT.JPG", "COM/ICONS/DAT.JPG", false},
    {"Disk2/ICONS/DLB.JPG", "COM/ICONS/DLB.JPG", false},
    {"Disk2/ICONS/exe.JPG", "COM/ICONS/exe.JPG", false},
    {"Disk2/ICONS/htm.JPG", "COM/ICONS/htm.JPG", false},
    {"Disk2/ICONS/mdb.JPG", "COM/ICONS/mdb.JPG", false},
    {"Disk2/ICONS/pdf.JPG", "COM/ICONS/pdf.JPG", false},
    {"Disk2/ICONS/Text.JPG", "COM/ICONS/Text.JPG", false},
    {"Disk2/ICONS/word.JPG", "COM/ICONS/word.JPG", false},
    {"Disk2/ICONS/xls.JPG", "COM/ICONS/xls.JPG", false},
    {"Disk2/ICONS/ZIP.JPG", "COM/ICONS/ZIP.JPG", false},
    // Pictures the report view also names (folders and the kinds above did not cover).
    {"Disk2/ICONS/FOLDER.JPG", "COM/ICONS/FOLDER.JPG", false},
    {"Disk2/ICONS/rar.JPG", "COM/ICONS/rar.JPG", false},
    {"Disk2/ICONS/mht.JPG", "COM/ICONS/mht.JPG", false},
    {"Disk2/ICONS/pps.JPG", "COM/ICONS/pps.JPG", false},
    {"Disk2/ICONS/ppt.JPG", "COM/ICONS/ppt.JPG", false},
    {"Disk2/TRANSFER/st.txt", "COM/TRANSFER/st.txt", false},
    {"Disk3/1", "DataBase/Arch.db", false},
    {"Disk3/2", "DataBase/Classes.db", false},
    {"Disk3/3", "DataBase/SUS.db", false},
    {"Disk3/Agencies.dat", "DataBase/Agencies.dat", false},
    {"Disk3/CDSer.da", "DataBase/CDSer.da", false},
    {"Disk3/CDSize.da~", "DataBase/CDSize.da~", false},
    {"Disk3/filelist.dat", "DataBase/filelist.dat", false},
    {"Disk3/LK.txt", "DataBase/LK.txt", false},
    {"Disk3/num.txt", "DataBase/num.txt", false},
    {"Disk3/pathes.txt", "DataBase/pathes.txt", false},
    {"Disk3/SCons2.dat", "DataBase/SCons2.dat", false},
    {"Disk3/SCons.dat", "DataBase/SCons.dat", false},
    {"Disk3/1.txt", "DataBase/1.txt", false},
    {"Disk3/2.txt", "DataBase/2.txt", false},
    {"Disk3/3.txt", "DataBase/3.txt", false},
};

constexpr int CopyPauseMs = 100;
// The 72 table rows and the three steps around the paths file bring the bar to 75, so these ten
// steps take it to 80, back to 0 and on to 4. On a server one step more comes before them, and the
// bar ends at 5.
constexpr int ClosingSteps = 10;
// One pause length for each full run of the bar. A run visits 81 positions, so the three take 81 *
// (5 + 10 + 15) = 2430 ms when the caller really waits.
constexpr int OpeningRunPausesMs[] = {5, 10, 15};

// Follows the progress bar of the installation page: stepping past the end starts it again
// at zero, as the bar of the original installer did.
class Progress final
{
public:
    explicit Progress(const SetupInstaller::Feedback &feedback) : m_feedback(feedback) {}

    void set(int position)
    {
        // The position is kept even when nobody listens, so step() counts the same way with and
        // without a progress function.
        m_position = position;
        if (m_feedback.progress)
            m_feedback.progress(m_position);
    }
    // From 79 the bar goes to 80, and from 80 to 0, so a reported position never passes
    // ProgressMax however many steps are added.
    void step() { set(m_position >= SetupInstaller::ProgressMax ? 0 : m_position + 1); }
    void pause(int ms) const
    {
        // Calling an empty std::function throws, so a caller that passes no pause function simply
        // gets no waiting.
        if (m_feedback.pause)
            m_feedback.pause(ms);
    }

private:
    // Held by reference, not copied: the feedback must outlive this object. In install() it is the
    // caller's argument, which lasts for the whole call.
    const SetupInstaller::Feedback &m_feedback;
    int m_position = 0;
};

// The refusals made before copying leave the list empty. Failures after that pass what was copied,
// because those files stay in the target.
SetupInstaller::Result failure(SetupInstaller::Outcome outcome, const QString &message,
                               const QStringList &copied = {})
{
    SetupInstaller::Result result;
    result.outcome = outcome;
    result.message = message;
    result.copied = copied;
    return result;
}

// exists() follows a link and is false when the link leads nowhere, so isSymLink() is asked as
// well. A broken link therefore counts as present, and install() leaves it alone as it does a
// file.
bool isPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The program of programsDir that the medium's entry from links to; empty when from is no
// link, or leads anywhere else.
QString linkedProgram(const QString &from, const QString &programsDir)
{
    if (programsDir.isEmpty() || !QFileInfo(from).isSymLink())
        return {};
    // Both sides are resolved to canonical paths, so a programs folder that is itself reached
    // through a link still compares equal. The result is empty for a path that does not exist,
    // which rules out broken links.
    const QString program = QFileInfo(from).canonicalFilePath();
    const QString folder = QFileInfo(programsDir).canonicalFilePath();
    // The program must lie directly in the folder: with /opt/p as the folder, a link to
    // /opt/p/marqelo is accepted, while one to /opt/p/sub/marqelo gives an empty result and is
    // copied like an ordinary file.
    if (program.isEmpty() || folder.isEmpty() || QFileInfo(program).absolutePath() != folder
        || !QFileInfo(program).isFile())
        return {};
    return program;
}

} // namespace

// The folder is fixed when the program is built. Without the definition the result is empty, which
// makes linkedProgram() refuse at once, so every file of the medium is copied.
QString SetupInstaller::packagePrograms()
{
#ifdef MARQELO_PACKAGE_PROGRAMS
    return QStringLiteral(MARQELO_PACKAGE_PROGRAMS);
#else
    return {};
#endif
}

std::span<const SetupInstaller::Copy> SetupInstaller::copyTable()
{
    // The span refers to the constant table itself, so it stays valid for the whole run and the
    // caller owns nothing.
    return CopyTable;
}

QStringList SetupInstaller::folders()
{
    // QFile::copy() creates no folders, so each folder that a table row copies into has to be
    // listed here. A new row with a new subfolder needs its folder added too.
    return {QStringLiteral("COM"),   QStringLiteral("FileServer"), QStringLiteral("DataBase"),
            QStringLiteral("FileServer/Ser1"), QStringLiteral("USERS"),
            QStringLiteral("COM/ICONS"), QStringLiteral("COM/TRANSFER")};
}

QString SetupInstaller::folderMissingMessage()
{
    return QStringLiteral("المجلد غير موجود");
}

QString SetupInstaller::passwordRequiredMessage()
{
    return QStringLiteral("أدخل كلمة مرور لمدير النظام MASTER قبل التنصيب");
}

QString SetupInstaller::mediumMissingMessage(const QString &sourceRoot)
{
    return QStringLiteral("لم يتم العثور على وسيط التنصيب (Disk1، Disk2، Disk3) في %1").arg(sourceRoot);
}

QString SetupInstaller::finishedMessage()
{
    // install() does not put this text into its result: the message stays empty on success, and
    // the caller shows this one itself.
    return QStringLiteral("انتهى التنصيب");
}

QString SetupInstaller::checkRuntime(bool onServer)
{
    // All missing parts are gathered before answering, so the user learns of them in one message
    // instead of one at each attempt.
    QStringList missing;
    // The SQLite driver is asked for on a server installation too; only the text index check below
    // is dropped there.
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE")))
        missing << QStringLiteral("مشغل قاعدة البيانات SQLite (QSQLITE)");
    if (onServer && !QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL")))
        missing << QStringLiteral("مشغل قاعدة البيانات PostgreSQL (QPSQL، الحزمة libqt6sql6-psql)");
    if (!PasswordHash::init())
        missing << QStringLiteral("مكتبة تشفير كلمات المرور (libsodium)");
    if (!Cp1256::isAvailable())
        missing << QStringLiteral("ترميز windows-1256");
    // A server's search indexes are its own (pg_trgm): SQLite's FTS5 is not needed there.
    if (!onServer && !SchemaMigrations::textIndexSupported())
        missing << QStringLiteral("SQLite 3.34 أو أحدث مع FTS5 (مقسّم trigram)");
    if (missing.isEmpty())
        return {};
    return QStringLiteral("مكتبات التشغيل التالية غير متوفرة: %1").arg(missing.join(QStringLiteral("، ")));
}

bool SetupInstaller::adminNeedsPassword(const QString &targetRoot, QString *error)
{
    const QString dataDir = InstallLayout::defaultDataDir(targetRoot);
    // Without a users' file there is nobody to ask, and the answer is yes without opening a
    // database.
    if (!isPresent(Database::filePath(dataDir, DbFile::Users)))
        return true;
    // Stays false when the table cannot be read, so a caller has to look at *error before it
    // trusts a false answer.
    bool needs = false;
    {
        // The inner block ends the record set before the thread's connections are closed below, so
        // no query is still using them at that point.
        CUserSet users(dataDir);
        if (!UserLookup::find(users, QString::fromLatin1(AdminUser))) {
            if (error)
                *error = QStringLiteral("تعذر قراءة جدول المستخدمين: %1").arg(users.lastError());
        } else {
            // A successful search may still find no row. A missing MASTER and a MASTER with an
            // empty password both count as needing one.
            needs = users.isEOF() || users.m_password.isEmpty();
        }
    }
    Database::closeThreadConnections();
    return needs;
}

namespace {

// Whether the server database of choice holds this program's users' schema; nullopt and
// *error when the server cannot be asked.
std::optional<bool> usersSchemaExists(const EngineChoice &choice, QString *error)
{
    // A named connection of its own keeps this check apart from the default connection. The name
    // is released at the end, so the check can be repeated.
    const QString name = QStringLiteral("setup-server-check");
    // Stays empty unless the count was really read, which lets the caller tell "no schema" from
    // "no answer". Every path that leaves it empty fills *error, so error must not be null here.
    std::optional<bool> exists;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        db.setHostName(choice.host());
        db.setPort(choice.port());
        db.setDatabaseName(choice.database());
        // Without a user name the PostgreSQL client library picks its own default. No password is
        // set here either, so the library looks for one in its usual places.
        if (!choice.user().isEmpty())
            db.setUserName(choice.user());
        // The limit is in seconds; without it an unreachable host could hold up the check for much
        // longer.
        db.setConnectOptions(QStringLiteral("connect_timeout=10"));
        QSqlQuery query(db);
        if (!db.open()) {
            *error = SqlDialect(SqlDialect::Engine::PostgreSQL).errorMessage(db.lastError(), choice.serverName());
        } else if (!query.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"))
                   || (query.addBindValue(Database::schemaName(DbFile::Users)), !query.exec()) || !query.next()) {
            *error = SqlDialect(SqlDialect::Engine::PostgreSQL).errorMessage(query.lastError(), choice.serverName());
        } else {
            // A count of 0 is an answer too: it gives false, not an empty value.
            exists = query.value(0).toInt() > 0;
        }
    }
    // Qt wants every QSqlDatabase and QSqlQuery of a connection gone before it is removed; the
    // block above ends both.
    QSqlDatabase::removeDatabase(name);
    return exists;
}

} // namespace

bool SetupInstaller::adminNeedsPasswordOnServer(const EngineChoice &server, QString *error)
{
    // The check needs somewhere to write its error, while this method's own error pointer may be
    // null.
    QString why;
    const std::optional<bool> exists = usersSchemaExists(server, &why);
    if (!exists) {
        if (error)
            *error = why;
        return false;
    }
    if (!*exists)
        return true; // the new users' table gets MASTER without a password
    // The users of the server, read as the installation will read them: through a folder whose
    // engine.ini names the server.
    QTemporaryDir probe;
    // The temporary folder holds only the engine settings, so the users can be read before
    // anything is written to the real target. It removes itself when the method returns.
    if (!probe.isValid() || !server.write(probe.path(), error))
        return false;
    bool needs = false;
    {
        CUserSet users(probe.path());
        if (!UserLookup::find(users, QString::fromLatin1(AdminUser))) {
            if (error)
                *error = QStringLiteral("تعذر قراءة جدول المستخدمين: %1").arg(users.lastError());
        } else {
            needs = users.isEOF() || users.m_password.isEmpty();
        }
    }
    // The connections opened through the temporary folder are closed while that folder still
    // exists; it goes when the method returns.
    Database::closeThreadConnections();
    return needs;
}

SetupInstaller::Result SetupInstaller::install(const Options &options, const Feedback &feedback)
{
    // Cleaning drops a trailing slash and doubled separators, so the paths joined with '/' below
    // are well formed: "/srv/m/" becomes "/srv/m".
    const QString target = QDir::cleanPath(options.targetRoot);
    const QString source = QDir::cleanPath(options.sourceRoot);
    Progress progress(feedback);
    progress.set(0);

    if (target.isEmpty() || !QFileInfo(target).isDir())
        return failure(Outcome::TargetMissing, folderMissingMessage());
    if (!options.startDate.isValid())
        return failure(Outcome::Failed, QStringLiteral("تاريخ بداية الأرشيف غير صحيح"));
    const QDir medium(source);
    // An empty source is refused by itself because QDir takes an empty path as the current folder.
    // One of the three disks is enough; files that are absent are passed over in the copy loop.
    if (source.isEmpty()
        || !(medium.exists(QStringLiteral("Disk1")) || medium.exists(QStringLiteral("Disk2"))
             || medium.exists(QStringLiteral("Disk3"))))
        return failure(Outcome::MediumMissing, mediumMissingMessage(source));
    // The installed program finds its folders through the paths file: each path has to come
    // back from it unchanged.
    for (const auto &[field, path] : {std::pair{PathsRecord::DataDir, InstallLayout::defaultDataDir(target)},
                                      std::pair{PathsRecord::ServerDir, InstallLayout::defaultServerDir(target)}}) {
        if (const QString problem = PathsRecord::storableProblem(field, path); !problem.isEmpty())
            return failure(Outcome::TargetUnusable, problem);
    }
    if (options.server) {
        // An archive already in SQLite files is moved by its own command, never replaced.
        const QString dataDir = InstallLayout::defaultDataDir(target);
        // One of these files is enough to refuse. The test comes before the folders are made and
        // before the server is written to, so the existing archive stays as it was.
        for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
            if (isPresent(Database::filePath(dataDir, file)))
                return failure(Outcome::Failed,
                               QStringLiteral("في مجلد قاعدة البيانات %1 أرشيف في ملفات SQLite: لنقله إلى الخادم "
                                              "استعمل الأمر marqelo-admin move-to-postgres.")
                                   .arg(QDir::toNativeSeparators(dataDir)));
        }
    }
    // Only an empty password makes the check necessary: when one is given, it is used later if
    // MASTER turns out to have none.
    if (options.adminPassword.isEmpty()) {
        QString error;
        const bool needs = options.server ? adminNeedsPasswordOnServer(*options.server, &error)
                                          : adminNeedsPassword(target, &error);
        // The error comes first, because the checks also return false when they could not read the
        // users.
        if (!error.isEmpty())
            return failure(Outcome::Failed, error);
        if (needs)
            return failure(Outcome::PasswordRequired, passwordRequiredMessage());
    }

    const QDir root(target);
    for (const QString &folder : folders()) {
        // mkpath() also succeeds for a folder that is already there, so installing again over the
        // same target passes this step.
        if (!root.mkpath(folder))
            return failure(Outcome::Failed,
                           QStringLiteral("تعذر إنشاء المجلد %1").arg(root.filePath(folder)));
    }

    // The opening runs of the bar only give the user time to see that the work started.
    for (const int ms : OpeningRunPausesMs) {
        for (int position = 0; position <= ProgressMax; ++position) {
            progress.set(position);
            progress.pause(ms);
        }
    }
    progress.set(0);

    QStringList copied;
    // A row such as "Disk3/3" is read from the source root and becomes "DataBase/SUS.db" under the
    // target root.
    for (const Copy &copy : CopyTable) {
        const QString from = source + QLatin1Char('/') + QLatin1String(copy.source);
        const QString to = target + QLatin1Char('/') + QLatin1String(copy.target);
        // Never overwrite: a second installation keeps every file of the first. On a server
        // the medium's database files are not the archive.
        const bool databaseFile = QLatin1String(copy.target).endsWith(QLatin1String(".db"));
        // Three cases are passed over without an error: the target is present, the medium lacks
        // the file, or it is one of the .db files on a server installation. Such rows are not
        // listed as copied, but still pause and step, so the bar moves the same for each row.
        if (!isPresent(to) && QFileInfo(from).isFile() && !(options.server && databaseFile)) {
            // Only executable rows can become links. Data files have to be the installation's own,
            // since some of them, such as the paths file, are written to later.
            const QString program = copy.executable ? linkedProgram(from, options.linkedPrograms) : QString();
            if (!program.isEmpty()) {
                // The link leads to the resolved program, not to the medium's own link, so it
                // keeps working when the medium is removed.
                if (!QFile::link(program, to))
                    return failure(Outcome::Failed,
                                   QStringLiteral("تعذر إنشاء الرابط %1 إلى %2").arg(to, program), copied);
                copied << QLatin1String(copy.target);
                // This branch leaves the loop body early, so it has to pause and step itself to
                // keep one step for each row.
                progress.pause(CopyPauseMs);
                progress.step();
                continue;
            }
            QFile file(from);
            if (!file.copy(to))
                return failure(Outcome::Failed,
                               QStringLiteral("تعذر نسخ %1 إلى %2: %3")
                                   .arg(from, to, file.errorString()),
                               copied);
            // The bits are added to those the copy already has: a file that arrives as 0644
            // becomes 0755, so a program runs even if the medium lost its executable permission.
            if (copy.executable)
                QFile::setPermissions(to, QFile::permissions(to) | QFile::ExeOwner
                                              | QFile::ExeGroup | QFile::ExeOther);
            copied << QLatin1String(copy.target);
        }
        progress.pause(CopyPauseMs);
        progress.step();
    }

    const QString pathsFile = InstallLayout::pathsFile(target);
    QString error;
    // The record is read first and then changed, so its other fields are carried over. Unlike the
    // copied files, these three fields are set on every run: installing again with another date
    // changes the stored start date.
    PathsRecord paths = PathsRecord::read(pathsFile, &error);
    progress.step();
    if (!error.isEmpty())
        return failure(Outcome::Failed,
                       QStringLiteral("تعذر قراءة ملف المسارات %1: %2").arg(pathsFile, error),
                       copied);
    paths.setField(PathsRecord::DataDir, InstallLayout::defaultDataDir(target));
    paths.setField(PathsRecord::ServerDir, InstallLayout::defaultServerDir(target));
    paths.setField(PathsRecord::StartDate, PathsRecord::formatDate(options.startDate));
    progress.step();
    if (!paths.write(pathsFile, &error))
        return failure(Outcome::Failed,
                       QStringLiteral("تعذر كتابة ملف المسارات %1: %2").arg(pathsFile, error),
                       copied);
    progress.step();

    const QString dataDir = InstallLayout::defaultDataDir(target);
    if (options.server) {
        // engine.ini first: from here on every connection of the installation is the server's.
        if (!options.server->write(dataDir, &error) || !Database::createOnServer(*options.server, &error)) {
            Database::closeThreadConnections();
            return failure(Outcome::Failed, error, copied);
        }
        progress.step();
    }
    // The order counts: MASTER gets his password first, then the passwords still stored plainly
    // are hashed. A failure in the first leaves the second undone, and both report through the
    // same error text. The given password may be empty here, as the earlier check found that
    // MASTER has one.
    const bool passwordsOk =
        UserPasswords::setPasswordIfEmpty(dataDir, QString::fromLatin1(AdminUser),
                                          options.adminPassword, &error)
        && UserPasswords::rehashPlainPasswords(dataDir, &error);
    // Received files land in DataBase/USERS/<name>, where the program looks for them (the
    // installation's own USERS folder above is kept for the layout): MASTER, and any user of
    // a database installed before, can receive files from the first start.
    const ReceivedFolders::Summary folders = passwordsOk ? ReceivedFolders(dataDir).ensureAll()
                                                         : ReceivedFolders::Summary();
    // Closed before the results are looked at, so that success and both failures below leave no
    // connection open.
    Database::closeThreadConnections();
    if (!passwordsOk)
        return failure(Outcome::Failed,
                       QStringLiteral("تعذر حفظ كلمات مرور المستخدمين: %1").arg(error), copied);
    // A problem with a single user's folder fails the installation just as a general error does.
    if (!folders.error.isEmpty() || !folders.problems.isEmpty())
        return failure(Outcome::Failed, ReceivedFolders::summaryText(folders), copied);

    for (int i = 0; i < ClosingSteps; ++i) {
        progress.pause(CopyPauseMs);
        progress.step();
    }

    // This comes after all the work, so a missing library gives Failed although the files, paths
    // and passwords are already in place. Once the library is there, another run skips the files
    // it finds.
    if (const QString missing = checkRuntime(options.server.has_value()); !missing.isEmpty())
        return failure(Outcome::Failed, missing, copied);

    Result result;
    result.outcome = Outcome::Installed;
    result.copied = copied;
    return result;
}
