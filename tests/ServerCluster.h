#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <unistd.h>

#include "Database.h"
#include "EngineChoice.h"
#include "FoldSqlFunction.h"

// The database-touching tests run once on SQLite files and once on a real PostgreSQL server
// (ctest's "<test>_postgres", which sets MARQELO_TEST_POSTGRES=1). In that run the test starts
// a throw-away cluster of its own: initdb and postgres from Debian's packages in a temporary
// folder, reached only through a Unix socket there, fsync off; it goes with the test process
// (the server is its child and gets SIGTERM when the test ends, however it ends). PostgreSQL
// refuses to run as root, so as root the server runs as the system account "postgres".
//
// A test's data folder becomes a server installation through prepare(): a fresh database of
// the cluster and an engine.ini naming it; copy() makes another folder with a copy of one
// (CREATE DATABASE ... TEMPLATE), as the SQLite run copies the files.
namespace ServerCluster {

inline bool requested()
{
    return qEnvironmentVariableIntValue("MARQELO_TEST_POSTGRES") == 1;
}

class Cluster
{
public:
    // Starts the cluster; false and *error (the reason to skip with) when it cannot.
    bool start(QString *error)
    {
        if (m_server)
            return true;
        const QString bin = binDir();
        if (bin.isEmpty())
            return fail(error, QStringLiteral("PostgreSQL's initdb and postgres are not installed (Debian package postgresql-15)"));
        if (!m_folder.isValid())
            return fail(error, QStringLiteral("no temporary folder for the cluster"));
        QStringList runAs;
        if (::geteuid() == 0) {
            // The account must reach the folder: it becomes the folder's owner.
            const QByteArray owner = "postgres:postgres";
            QProcess chown;
            chown.start(QStringLiteral("chown"), {QString::fromLatin1(owner), m_folder.path()});
            if (!chown.waitForFinished() || chown.exitCode() != 0)
                return fail(error, QStringLiteral("running as root, and there is no account \"postgres\" to run the server as"));
            runAs = {QStringLiteral("--reuid=postgres"), QStringLiteral("--regid=postgres"), QStringLiteral("--init-groups")};
        }
        const QString data = m_folder.filePath(QStringLiteral("data"));
        QProcess initdb;
        initdb.setProcessChannelMode(QProcess::MergedChannels);
        initdb.start(QStringLiteral("setpriv"), runAs + QStringList{bin + QStringLiteral("/initdb"), QStringLiteral("-D"), data,
                                                                   QStringLiteral("-E"), QStringLiteral("UTF8"),
                                                                   QStringLiteral("--locale=C.UTF-8"), QStringLiteral("-A"),
                                                                   QStringLiteral("trust"), QStringLiteral("-U"), user(),
                                                                   QStringLiteral("--no-sync")});
        if (!initdb.waitForFinished(120000) || initdb.exitCode() != 0)
            return fail(error, QStringLiteral("initdb failed: ") + QString::fromLocal8Bit(initdb.readAll()));

        m_server = std::make_unique<QProcess>();
        m_server->setProcessChannelMode(QProcess::MergedChannels);
        m_server->start(QStringLiteral("setpriv"),
                        runAs + QStringList{QStringLiteral("--pdeathsig=TERM"), bin + QStringLiteral("/postgres"),
                                            QStringLiteral("-D"), data, QStringLiteral("-k"), m_folder.path(),
                                            QStringLiteral("-p"), QString::number(port()), QStringLiteral("-c"),
                                            QStringLiteral("listen_addresses="), QStringLiteral("-c"),
                                            m_durable ? QStringLiteral("fsync=on") : QStringLiteral("fsync=off"),
                                            QStringLiteral("-c"),
                                            m_durable ? QStringLiteral("full_page_writes=on") : QStringLiteral("full_page_writes=off"),
                                            QStringLiteral("-c"),
                                            QStringLiteral("max_connections=200")});
        QByteArray log;
        while (!log.contains("ready to accept connections")) {
            if (!m_server->waitForReadyRead(60000)) {
                m_server.reset();
                return fail(error, QStringLiteral("the server did not start: ") + QString::fromLocal8Bit(log));
            }
            log += m_server->readAll();
        }
        return true;
    }

    ~Cluster()
    {
        if (m_server) {
            m_server->terminate();
            m_server->waitForFinished(30000);
        }
    }

    // Before start(): the server flushes its writes as a production server does (benchmarks
    // compare it with SQLite files that are flushed too); tests run without.
    void setDurable(bool durable) { m_durable = durable; }

    QString socketDir() const { return m_folder.path(); }
    static int port() { return 5432; }
    static QString user() { return QStringLiteral("marqelo_test"); }

    // Runs statements on the maintenance database; the first failure in *error.
    bool admin(const QStringList &statements, QString *error = nullptr)
    {
        const QString name = QStringLiteral("cluster-admin");
        bool ok = true;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(socketDir());
            db.setPort(port());
            db.setUserName(user());
            db.setDatabaseName(QStringLiteral("postgres"));
            ok = db.open();
            if (!ok && error)
                *error = db.lastError().text();
            QSqlQuery query(db);
            for (const QString &statement : statements) {
                if (!ok)
                    break;
                ok = query.exec(statement);
                if (!ok && error)
                    *error = query.lastError().text();
            }
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    EngineChoice choiceFor(const QString &database) const
    {
        EngineChoice choice;
        choice.setServer(socketDir(), port(), database, user());
        return choice;
    }

private:
    static bool fail(QString *error, const QString &message)
    {
        if (error)
            *error = message;
        return false;
    }

    static QString binDir()
    {
        QDir lib(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
        std::sort(versions.begin(), versions.end(), [](const QString &a, const QString &b) { return a.toInt() > b.toInt(); });
        for (const QString &version : versions) {
            const QString bin = lib.filePath(version + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/postgres")))
                return bin;
        }
        return {};
    }

    QTemporaryDir m_folder{QDir::tempPath() + QStringLiteral("/marqelo-pg-XXXXXX")};
    std::unique_ptr<QProcess> m_server;
    bool m_durable = false;
};

inline Cluster &cluster()
{
    static Cluster instance;
    return instance;
}

// For initTestCase: in the server run, the cluster is started (or the reason it cannot be,
// to skip with); in the SQLite run nothing happens and the result is empty.
inline QString startIfRequested()
{
    if (!requested())
        return {};
    QString error;
    return cluster().start(&error) ? QString() : QStringLiteral("no PostgreSQL cluster for this run: ") + error;
}

inline QString newDatabaseName()
{
    return QStringLiteral("t_") + QUuid::createUuid().toString(QUuid::Id128).left(16);
}

// In the server run: dataDir becomes an installation on a new database of the cluster (from
// templateDatabase when given). Nothing in the SQLite run.
inline bool prepare(const QString &dataDir, QString *error = nullptr, const QString &templateDatabase = {})
{
    if (!requested())
        return true;
    const QString database = newDatabaseName();
    QString statement = QStringLiteral("CREATE DATABASE \"%1\"").arg(database);
    if (!templateDatabase.isEmpty())
        statement += QStringLiteral(" TEMPLATE \"%1\"").arg(templateDatabase);
    return cluster().admin({statement}, error) && cluster().choiceFor(database).write(dataDir, error);
}

// The server database of a prepared data folder.
inline QString databaseOf(const QString &dataDir)
{
    const std::optional<EngineChoice> choice = EngineChoice::read(dataDir);
    return choice && choice->isServer() ? choice->database() : QString();
}

// toDir gets what fromDir holds: the files copied, or a copy of its server database (no
// connection to it may be open: Database::closeThreadConnections() first).
inline bool copy(const QString &fromDir, const QString &toDir, QString *error = nullptr)
{
    if (requested())
        return prepare(toDir, error, databaseOf(fromDir));
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users}) {
        if (!QFile::copy(Database::filePath(fromDir, file), Database::filePath(toDir, file))) {
            if (error)
                *error = QStringLiteral("cannot copy ") + Database::filePath(fromDir, file);
            return false;
        }
    }
    return true;
}

// A connection of its own to file of dataDir's installation, as another workstation has:
// the SQLite file (with the folding function its triggers call) or the file's schema on the
// server. Removed by the caller (QSqlDatabase::removeDatabase(name)).
inline QSqlDatabase otherConnection(const QString &dataDir, DbFile file, const QString &name)
{
    if (!requested()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(Database::filePath(dataDir, file));
        if (db.open())
            FoldSqlFunction::install(db);
        return db;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(cluster().socketDir());
    db.setPort(Cluster::port());
    db.setUserName(Cluster::user());
    db.setDatabaseName(databaseOf(dataDir));
    if (db.open())
        QSqlQuery(db).exec(QStringLiteral("SET search_path TO %1, public").arg(Database::schemaName(file)));
    return db;
}

} // namespace ServerCluster
