#include "Database.h"

#include "NativeHandle.h"

#include "LeftToRight.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QHash>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>
#include <QThread>

#include <cerrno>
#include <libpq-fe.h>
#include <cstring>
#include <optional>
#include <sys/stat.h>

#include "EngineChoice.h"
#include "FoldSqlFunction.h"
#include "SchemaMigrations.h"
#include "SqlDialect.h"

namespace {

QAtomicInt g_busyTimeout = 10000;

// Files this process has brought to the latest schema (absolute paths).
QMutex g_currentMutex;
QSet<QString> g_currentFiles;

const QString connectionPrefix = QStringLiteral("marqelo|");

QString threadPrefix()
{
    return connectionPrefix
        + QString::number(reinterpret_cast<quintptr>(QThread::currentThreadId()), 16)
        + QLatin1Char('|');
}

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

bool setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
    return false;
}

// Opens the existing file at path under the connection name and checks that it is a
// database. An invalid QSqlDatabase (connection removed) on failure.
QSqlDatabase openFile(const QString &path, const QString &name, QString *error)
{
    const SqlDialect &dialect = SqlDialect::current();
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), name);
        db.setDatabaseName(path);
        db.setConnectOptions(dialect.connectOptions(Database::busyTimeout()));
        if (!db.open()) {
            message = dialect.errorMessage(db.lastError(), path);
        } else {
            QSqlQuery query(db);
            // SQLite opens any file; the first read tells whether it is a database.
            if (!query.exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"))) {
                message = dialect.errorMessage(query.lastError(), path);
            } else {
                for (const QString &statement : dialect.sessionStatements())
                    query.exec(statement);
                // Arch.db's triggers call the folding function on every write of FILESERVER.
                if (dialect.engine() != SqlDialect::Engine::SQLite || FoldSqlFunction::install(db))
                    return db;
                message = QStringLiteral("تعذرت إضافة دالة البحث %1 إلى الاتصال بقاعدة البيانات %2.")
                              .arg(FoldSqlFunction::name(), shownPath(path));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    setError(error, message);
    return {};
}

// The connection to the schema of file on the server of choice, under the connection name;
// every statement of it finds that file's tables first (search_path) and the server's
// extensions (pg_trgm, citext) in public. An invalid QSqlDatabase on failure; schemaMustExist
// false lets create() make the schema.
QSqlDatabase openServer(const EngineChoice &choice, DbFile file, const QString &name, bool schemaMustExist,
                        QString *error)
{
    const SqlDialect &dialect = SqlDialect::current();
    const QString shown = Database::serverDisplayName(choice, file);
    QString message;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), name);
        db.setHostName(choice.host());
        db.setPort(choice.port());
        db.setDatabaseName(choice.database());
        if (!choice.user().isEmpty())
            db.setUserName(choice.user());
        db.setConnectOptions(dialect.connectOptions(Database::busyTimeout()));
        if (!db.open()) {
            message = dialect.errorMessage(db.lastError(), shown);
        } else {
            QSqlQuery query(db);
            const QString schema = Database::schemaName(file);
            bool ok = true;
            for (const QString &statement : dialect.sessionStatements(Database::busyTimeout())) {
                if (!query.exec(statement)) {
                    ok = false;
                    break;
                }
            }
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"));
            query.addBindValue(schema);
            if (!ok || !query.exec() || !query.next()) {
                message = dialect.errorMessage(query.lastError(), shown);
            } else if (schemaMustExist && query.value(0).toInt() == 0) {
                message = QStringLiteral("قاعدة البيانات %1 غير موجودة على الخادم: لم ينشئها برنامج الإعداد بعد.").arg(shown);
            } else if (!query.exec(QStringLiteral("SET search_path TO %1, public").arg(dialect.quoteIdentifier(schema)))) {
                message = dialect.errorMessage(query.lastError(), shown);
            } else {
                return db;
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    setError(error, message);
    return {};
}

bool serverAlive(const QSqlDatabase &db)
{
    PGconn *connection = NativeHandle::server(db);
    return connection && PQstatus(connection) == CONNECTION_OK;
}

// The engine.ini of dataDir, read again each time a connection is opened, so that a move to a
// server takes effect at the next task; nullopt and *error when it is unreadable.
std::optional<EngineChoice> engineOf(const QString &dataDir, QString *error)
{
    // Asked on every connection call: the file is parsed again only when it changed (a look at
    // its time and size), so a task's many record sets cost a stat each.
    struct Known
    {
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        EngineChoice choice;
    };
    static QMutex mutex;
    static QHash<QString, Known> known;
    const QFileInfo info(EngineChoice::filePath(dataDir));
    const bool exists = info.exists();
    const QDateTime modified = exists ? info.lastModified() : QDateTime();
    const qint64 size = exists ? info.size() : -1;
    std::optional<EngineChoice> choice;
    {
        QMutexLocker locker(&mutex);
        const auto found = known.constFind(info.filePath());
        if (found != known.constEnd() && found->exists == exists && found->modified == modified && found->size == size)
            choice = found->choice;
    }
    if (!choice) {
        choice = EngineChoice::read(dataDir, error);
        if (!choice)
            return std::nullopt;
        QMutexLocker locker(&mutex);
        known.insert(info.filePath(), Known{exists, modified, size, *choice});
    }
    SqlDialect::setCurrent(choice->isServer() ? SqlDialect::Engine::PostgreSQL : SqlDialect::Engine::SQLite);
    return choice;
}

// The mode bits the process's umask leaves of 0666: what any other new file of the folder
// gets. Read from the kernel's status file, since umask() can only be read by changing it,
// which would race with files other threads create meanwhile.
mode_t newFileMode()
{
    QFile status(QStringLiteral("/proc/self/status"));
    // Read whole: a file of /proc has no size, so it is never "at its end" before reading.
    if (status.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = status.readAll().split('\n');
        for (const QByteArray &line : lines) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(0666 & ~mask);
            }
        }
    }
    return 0644;
}

void removeConnection(const QString &name)
{
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// Makes the new file at path: built under a temporary name in the same folder, then renamed,
// so that no process ever sees half a database and an existing file is never replaced.
bool createFile(const QString &path, DbFile file, QString *error)
{
    const QFileInfo info(path);
    QTemporaryFile temporary(info.absolutePath() + QLatin1String("/.") + info.fileName()
                             + QLatin1String(".XXXXXX"));
    if (!temporary.open()) {
        return setError(error, QStringLiteral("لا يمكن الكتابة في مجلد قاعدة البيانات %1: %2")
                                   .arg(shownPath(info.absolutePath()),
                                        temporary.errorString()));
    }
    // A temporary file is made owner-only; the database is shared by every account of the
    // office that reaches the folder, so it gets the permissions of the data files beside it.
    // SQLite gives its journal the database's permissions.
    if (::fchmod(temporary.handle(), newFileMode()) != 0) {
        return setError(error, QStringLiteral("تعذر ضبط صلاحيات قاعدة البيانات الجديدة في %1: %2")
                                   .arg(shownPath(info.absolutePath()),
                                        QString::fromLocal8Bit(std::strerror(errno))));
    }
    temporary.close();

    const QString name = threadPrefix() + temporary.fileName();
    bool made = false;
    {
        QSqlDatabase db = openFile(temporary.fileName(), name, error);
        if (!db.isValid())
            return false;
        made = SchemaMigrations::migrate(db, SchemaMigrations::steps(file), error);
    }
    removeConnection(name);
    if (!made)
        return false;

    if (!QFile::rename(temporary.fileName(), path)) {
        if (QFileInfo::exists(path))
            return true; // another process made it meanwhile; theirs stays
        return setError(error, QStringLiteral("تعذر إنشاء قاعدة البيانات %1: %2")
                                   .arg(shownPath(path), temporary.errorString()));
    }
    return true;
}

} // namespace

QString Database::fileName(DbFile file)
{
    switch (file) {
    case DbFile::Classes:
        return QStringLiteral("Classes.db");
    case DbFile::Arch:
        return QStringLiteral("Arch.db");
    case DbFile::Users:
        return QStringLiteral("SUS.db");
    }
    return {};
}

QString Database::noPermissionMessage(const QString &path)
{
    return QStringLiteral("لا يحق لحساب المستخدم على هذا الجهاز فتح قاعدة البيانات %1: الملف لحساب آخر "
                          "ولا يقرؤه غيره. على مدير النظام أن يمنح حسابات المكتب حق القراءة والكتابة "
                          "على ملفات مجلد قاعدة البيانات.")
        .arg(shownPath(path));
}

QString Database::filePath(const QString &dataDir, DbFile file)
{
    return absolutePath(QDir(dataDir).filePath(fileName(file)));
}

QString Database::schemaName(DbFile file)
{
    switch (file) {
    case DbFile::Classes:
        return QStringLiteral("marqelo_classes");
    case DbFile::Arch:
        return QStringLiteral("marqelo_arch");
    case DbFile::Users:
        return QStringLiteral("marqelo_users");
    }
    return {};
}

QString Database::serverDisplayName(const EngineChoice &choice, DbFile file)
{
    return choice.serverName() + QLatin1Char('/') + fileName(file);
}

QString Database::displayName(const QString &dataDir, DbFile file)
{
    const std::optional<EngineChoice> choice = EngineChoice::read(dataDir);
    if (choice && choice->isServer())
        return serverDisplayName(*choice, file);
    return filePath(dataDir, file);
}

QSqlDatabase Database::serverConnection(const EngineChoice &choice, DbFile file, QString *error)
{
    SqlDialect::setCurrent(SqlDialect::Engine::PostgreSQL);
    const QString name = threadPrefix() + QLatin1String("server|") + serverDisplayName(choice, file);
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        // A connection the server dropped (restarted, or the network went) stays "open" for
        // Qt; the next task connects again instead of failing on it for ever.
        if (db.isOpen() && serverAlive(db))
            return db;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    QSqlDatabase db = openServer(choice, file, name, true, error);
    if (!db.isValid())
        return {};
    const QString key = QLatin1String("server|") + serverDisplayName(choice, file);
    QMutexLocker locker(&g_currentMutex);
    if (!g_currentFiles.contains(key)) {
        if (!SchemaMigrations::migrate(db, SchemaMigrations::steps(file), error)) {
            db = QSqlDatabase();
            removeConnection(name);
            return {};
        }
        g_currentFiles.insert(key);
    }
    return db;
}

bool Database::createOnServer(const EngineChoice &choice, QString *error)
{
    SqlDialect::setCurrent(SqlDialect::Engine::PostgreSQL);
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        const QString name = threadPrefix() + QLatin1String("create|") + serverDisplayName(choice, file);
        bool made = false;
        {
            QSqlDatabase db = openServer(choice, file, name, false, error);
            if (!db.isValid())
                return false;
            // A schema the server's administrator made (for a role that may not create one)
            // is used as it is.
            QSqlQuery query(db);
            query.prepare(QStringLiteral("SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?"));
            query.addBindValue(schemaName(file));
            made = query.exec() && query.next()
                && (query.value(0).toInt() > 0
                    || query.exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS ")
                                  + SqlDialect::current().quoteIdentifier(schemaName(file))));
            if (!made)
                setError(error, SqlDialect::current().errorMessage(query.lastError(), serverDisplayName(choice, file)));
        }
        removeConnection(name);
        if (!made || !serverConnection(choice, file, error).isValid())
            return false;
    }
    return true;
}

QSqlDatabase Database::connection(const QString &dataDir, DbFile file, QString *error)
{
    const std::optional<EngineChoice> choice = engineOf(dataDir, error);
    if (!choice)
        return {};
    if (choice->isServer())
        return serverConnection(*choice, file, error);

    // Refused before the file is touched: writing it would fail later, in the middle of a task.
    if (const QString problem = SchemaMigrations::engineProblem(file); !problem.isEmpty()) {
        setError(error, problem);
        return {};
    }
    const QString path = filePath(dataDir, file);
    const QString name = threadPrefix() + path;
    if (QSqlDatabase::contains(name)) {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        if (db.isOpen())
            return db;
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }

    // Checked first: SQLite would create a missing file as an empty database.
    const QFileInfo info(path);
    if (!info.dir().exists()) {
        setError(error, QStringLiteral("مجلد قاعدة البيانات %1 غير موجود.")
                            .arg(shownPath(info.absolutePath())));
        return {};
    }
    if (!info.isFile()) {
        setError(error, QStringLiteral("ملف قاعدة البيانات %1 غير موجود.").arg(shownPath(path)));
        return {};
    }

    // SQLite says only that it cannot open the file: the account's lack of rights is named
    // here, with what the administrator has to change.
    if (!info.isReadable()) {
        setError(error, Database::noPermissionMessage(path));
        return {};
    }

    QSqlDatabase db = openFile(path, name, error);
    if (!db.isValid())
        return {};

    QMutexLocker locker(&g_currentMutex);
    if (!g_currentFiles.contains(path)) {
        if (!SchemaMigrations::migrate(db, SchemaMigrations::steps(file), error)
            || (file == DbFile::Arch && !SchemaMigrations::completeTextIndex(db, 1000, error))) {
            db = QSqlDatabase();
            removeConnection(name);
            return {};
        }
        g_currentFiles.insert(path);
    }
    return db;
}

bool Database::create(const QString &dataDir, QString *error)
{
    if (!QFileInfo(dataDir).isDir()) {
        return setError(error, QStringLiteral("مجلد قاعدة البيانات %1 غير موجود.")
                                   .arg(shownPath(dataDir)));
    }
    const std::optional<EngineChoice> choice = engineOf(dataDir, error);
    if (!choice)
        return false;
    if (choice->isServer())
        return createOnServer(*choice, error);
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        if (const QString problem = SchemaMigrations::engineProblem(file); !problem.isEmpty())
            return setError(error, problem);
    }
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        const QString path = filePath(dataDir, file);
        if (!QFileInfo::exists(path) && !createFile(path, file, error))
            return false;
        // Existing or just made: it must open as a database at the current schema.
        if (!connection(dataDir, file, error).isValid())
            return false;
    }
    return true;
}

void Database::closeThreadConnections()
{
    const QString prefix = threadPrefix();
    const QStringList names = QSqlDatabase::connectionNames();
    for (const QString &name : names) {
        if (name.startsWith(prefix))
            removeConnection(name);
    }
}

int Database::busyTimeout()
{
    return g_busyTimeout.loadRelaxed();
}

void Database::setBusyTimeout(int milliseconds)
{
    g_busyTimeout.storeRelaxed(milliseconds);
}
