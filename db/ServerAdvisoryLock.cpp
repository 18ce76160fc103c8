/*
 * Takes a PostgreSQL advisory lock, named by two integer keys, so that processes sharing a
 * database can exclude one another. An object gets a session on its first attempt, from the one
 * idle session the process keeps or by a new connection, and the lock lives exactly as long as
 * that session or until release(). take() blocks in the server's queue while cancel() may be
 * called from another thread; m_cancelMutex guards the cancel flag and handle they share. The
 * static functions work from outside, over short sessions of their own, to see who holds the lock,
 * whether others wait, and to end the holder's session.
 */
#include "ServerAdvisoryLock.h"

#include "LeftToRight.h"

#include <QSysInfo>

#include <libpq-fe.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

// The text belongs to conn, so it must be read before the session is closed. libpq ends its
// messages with a newline, hence the trim.
QString serverText(const PGconn *conn)
{
    return leftToRight(QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}

// LOGNAME counts when USER is unset or empty; with neither the account is empty.
QString account()
{
    QString name = qEnvironmentVariable("USER");
    return name.isEmpty() ? qEnvironmentVariable("LOGNAME") : name;
}

struct ResultDeleter
{
    void operator()(PGresult *result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

struct ConnDeleter
{
    void operator()(PGconn *conn) const { PQfinish(conn); }
};
using Conn = std::unique_ptr<PGconn, ConnDeleter>;

// A session to choice's database, named as this program's sessions are; the failure in *error.
Conn open(const EngineChoice &choice, QString *error)
{
    // These arrays own the bytes that the pointers below refer to, so they must outlive the
    // PQconnectdbParams call.
    const QByteArray host = choice.host().toUtf8();
    const QByteArray port = QByteArray::number(choice.port());
    const QByteArray database = choice.database().toUtf8();
    const QByteArray user = choice.user().toUtf8();
    const QByteArray application = ServerAdvisoryLock::applicationName().toUtf8();
    std::vector<const char *> keys{"host", "port", "dbname", "application_name", "connect_timeout"};
    std::vector<const char *> values{host.constData(), port.constData(), database.constData(), application.constData(), "10"};
    // Without a user name the key is left out and libpq applies its own default.
    if (!user.isEmpty()) {
        keys.push_back("user");
        values.push_back(user.constData());
    }
    // libpq finds the end of both arrays by the null entry, and the two must stay the same length.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    Conn conn(PQconnectdbParams(keys.data(), values.data(), 0));
    // libpq returns a null connection only when memory runs out; otherwise a failed one still
    // carries the message, which is read before Conn closes it.
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) {
        setError(error, QStringLiteral("تعذر الاتصال بخادم قاعدة البيانات %1 لقفل ترقيم البطاقات: %2")
                            .arg(choice.serverName(), conn ? serverText(conn.get()) : QString()));
        return {};
    }
    // The wait for the lock is the queue itself: no lock_timeout a role or server may set.
    Result set(PQexec(conn.get(), "SET lock_timeout = 0"));
    return conn;
}

// Runs a query with the two keys bound; the result whatever its status.
Result runWithKeys(PGconn *conn, const char *sql, int classKey, int objectKey)
{
    // Both keys travel as decimal text, so the SQL has to cast $1 and $2 itself.
    const QByteArray first = QByteArray::number(classKey);
    const QByteArray second = QByteArray::number(objectKey);
    const char *values[] = {first.constData(), second.constData()};
    return Result(PQexecParams(conn, sql, 2, nullptr, values, nullptr, nullptr, 0));
}

// In text format a boolean arrives as "t" or "f". Status and row count are tested first, so that
// no value is read from a failed or empty result; a null result counts as failed.
bool isTrue(const PGresult *result)
{
    return PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) == 1 && PQgetvalue(result, 0, 0)[0] == 't';
}

// One idle lock session per process, kept for the next Add: a new session costs the server a
// process of its own, which would be paid for every card. It holds no lock while it waits here.
std::mutex g_idleMutex;
// Owned here while set, and touched only under g_idleMutex.
PGconn *g_idle = nullptr;
// Tells which server, database and user g_idle belongs to; without meaning while g_idle is null.
QString g_idleKey;

// Line breaks keep neighbouring parts apart: without them port 54 with database "32x" would equal
// port 5432 with database "x".
QString sessionKey(const EngineChoice &choice)
{
    return QStringLiteral("%1\n%2\n%3\n%4").arg(choice.host()).arg(choice.port()).arg(choice.database(), choice.user());
}

// Hands over ownership and leaves g_idle null, so two locks can never share a session. A session
// for another choice stays where it is; one that libpq knows to be broken or in a transaction is
// closed on return. The check makes no round trip to the server.
Conn takeIdle(const EngineChoice &choice)
{
    std::lock_guard<std::mutex> guard(g_idleMutex);
    if (!g_idle || g_idleKey != sessionKey(choice))
        return {};
    Conn conn(std::exchange(g_idle, nullptr));
    if (PQstatus(conn.get()) != CONNECTION_OK || PQtransactionStatus(conn.get()) != PQTRANS_IDLE)
        return {};
    return conn;
}

// Takes ownership of conn. One session is kept at most: the newest replaces and closes the one
// before.
void keepIdle(const EngineChoice &choice, PGconn *conn)
{
    std::lock_guard<std::mutex> guard(g_idleMutex);
    if (g_idle)
        PQfinish(g_idle);
    g_idle = conn;
    g_idleKey = sessionKey(choice);
}

} // namespace

ServerAdvisoryLock::ServerAdvisoryLock(const EngineChoice &choice, int classKey, int objectKey)
    : m_choice(choice)
    , m_classKey(classKey)
    , m_objectKey(objectKey)
{
}

// A session that still holds the lock is closed, which makes the server drop it. A cancelled one
// is closed too, since a late cancel request could otherwise hit the next owner's statement.
ServerAdvisoryLock::~ServerAdvisoryLock()
{
    // A session that holds nothing is kept for the next lock of this process.
    if (m_conn && !m_taken && !m_cancelled && PQstatus(m_conn) == CONNECTION_OK
        && PQtransactionStatus(m_conn) == PQTRANS_IDLE) {
        {
            std::lock_guard<std::mutex> guard(m_cancelMutex);
            if (m_cancel)
                PQfreeCancel(m_cancel);
            m_cancel = nullptr;
        }
        keepIdle(m_choice, std::exchange(m_conn, nullptr));
        return;
    }
    disconnect();
}

// holder() takes this text apart again, so the prefix and the "@" must change in both places.
QString ServerAdvisoryLock::applicationName()
{
    // The server keeps 63 bytes of it; the workstation is what the administrator needs most.
    return QStringLiteral("Marqelo %1@%2").arg(account(), QSysInfo::machineHostName());
}

bool ServerAdvisoryLock::connect(QString *error)
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return true;
    // Clears what is left of a broken session, including m_taken: its lock ended with it.
    disconnect();
    Conn conn = takeIdle(m_choice);
    if (!conn)
        conn = open(m_choice, error);
    if (!conn)
        return false;
    // Handle and session are published together under the mutex, as cancel() may run at this
    // moment. Until then it finds no handle and only sets the flag, which take() looks at after
    // connecting.
    std::lock_guard<std::mutex> guard(m_cancelMutex);
    m_cancel = PQgetCancel(conn.get());
    m_conn = conn.release();
    return true;
}

// The handle is freed under the mutex, so that cancel() never uses a freed one. Closing the
// session also gives up a lock it holds, hence m_taken is cleared.
void ServerAdvisoryLock::disconnect()
{
    {
        std::lock_guard<std::mutex> guard(m_cancelMutex);
        if (m_cancel)
            PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    if (m_conn)
        PQfinish(m_conn);
    m_conn = nullptr;
    m_taken = false;
}

// Never queues: Busy means another session has the lock, and the session stays open for the next
// try. A lock already held is not asked for again, because PostgreSQL counts repeated requests and
// would need as many unlocks.
ServerAdvisoryLock::Result ServerAdvisoryLock::tryTake(QString *error)
{
    if (m_taken)
        return Result::Taken;
    if (!connect(error))
        return Result::Error;
    // Inside the class, Result means its outcome type; ::Result is the owner of a PGresult.
    const ::Result result = runWithKeys(m_conn, "SELECT pg_try_advisory_lock($1::int4, $2::int4)", m_classKey, m_objectKey);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        setError(error, QStringLiteral("تعذر طلب قفل ترقيم البطاقات من خادم قاعدة البيانات %1: %2")
                            .arg(m_choice.serverName(), serverText(m_conn)));
        disconnect(); // a session in doubt is not kept
        return Result::Error;
    }
    m_taken = isTrue(result.get());
    return m_taken ? Result::Taken : Result::Busy;
}

// Waits without limit until the lock is granted, cancel() is called or the session fails. queued
// runs on the calling thread, before the wait.
ServerAdvisoryLock::Result ServerAdvisoryLock::take(const std::function<void()> &queued, QString *error)
{
    if (m_taken)
        return Result::Taken;
    if (!connect(error))
        return Result::Error;
    {
        std::lock_guard<std::mutex> guard(m_cancelMutex);
        if (m_cancelled)
            return Result::Cancelled;
    }
    const QByteArray first = QByteArray::number(m_classKey);
    const QByteArray second = QByteArray::number(m_objectKey);
    const char *values[] = {first.constData(), second.constData()};
    // Sending returns without waiting for the grant, which leaves room to call queued() before
    // blocking.
    if (!PQsendQueryParams(m_conn, "SELECT pg_advisory_lock($1::int4, $2::int4)", 2, nullptr, values, nullptr, nullptr, 0)) {
        setError(error, QStringLiteral("تعذر طلب قفل ترقيم البطاقات من خادم قاعدة البيانات %1: %2")
                            .arg(m_choice.serverName(), serverText(m_conn)));
        disconnect();
        return Result::Error;
    }
    {
        // A cancel() between the look above and the send reached an idle session, which the
        // server ignores: asked again now that the statement is on its way.
        std::lock_guard<std::mutex> guard(m_cancelMutex);
        if (m_cancelled && m_cancel) {
            char ignored[256];
            PQcancel(m_cancel, ignored, sizeof ignored);
        }
    }
    // Called even when the lock is free and the grant is already on its way.
    if (queued)
        queued();
    bool failed = false;
    QString why;
    // Blocks here until the server answers. Reading on to the null result is required before the
    // session accepts another statement.
    while (PGresult *raw = PQgetResult(m_conn)) {
        const ::Result result(raw);
        if (PQresultStatus(raw) != PGRES_TUPLES_OK) {
            failed = true;
            why = QString::fromUtf8(PQresultErrorMessage(raw)).trimmed();
        }
    }
    bool cancelled = false;
    {
        std::lock_guard<std::mutex> guard(m_cancelMutex);
        cancelled = m_cancelled;
    }
    // The grant can win the race against a cancel request. m_taken has to be set first, since
    // release() does nothing without it.
    if (!failed) {
        m_taken = true;
        if (!cancelled)
            return Result::Taken;
        release(); // came after the waiter gave up
        return Result::Cancelled;
    }
    // A cancelled wait ends as a failed statement, so it is told apart by the flag and leaves
    // *error alone.
    if (cancelled)
        return Result::Cancelled;
    setError(error, QStringLiteral("تعذر انتظار قفل ترقيم البطاقات على خادم قاعدة البيانات %1: %2")
                        .arg(m_choice.serverName(), leftToRight(why)));
    disconnect();
    return Result::Error;
}

// Makes the server abort the waiting statement, so that take() returns. The mutex is held during
// PQcancel to keep the handle from being freed meanwhile.
void ServerAdvisoryLock::cancel()
{
    std::lock_guard<std::mutex> guard(m_cancelMutex);
    m_cancelled = true;
    if (m_cancel) {
        char ignored[256];
        PQcancel(m_cancel, ignored, sizeof ignored);
    }
}

// Releasing a lock that is not held succeeds.
bool ServerAdvisoryLock::release(QString *error)
{
    if (!m_taken)
        return true;
    m_taken = false;
    const ::Result result = runWithKeys(m_conn, "SELECT pg_advisory_unlock($1::int4, $2::int4)", m_classKey, m_objectKey);
    // The status alone is not enough: the server answers an unlock of a lock the session lacks
    // with false, not with an error.
    if (isTrue(result.get()))
        return true;
    // Whatever went wrong, ending the session lets the server drop the lock.
    setError(error, QStringLiteral("تعذر تحرير قفل ترقيم البطاقات على خادم قاعدة البيانات %1: %2")
                        .arg(m_choice.serverName(), serverText(m_conn)));
    disconnect();
    return false;
}

// nullopt means either that nobody holds the lock or that the question failed; *error is cleared
// first, so only a failure leaves text in it. endHolder() relies on this.
std::optional<ServerAdvisoryLock::Holder> ServerAdvisoryLock::holder(const EngineChoice &choice, QString *error,
                                                                     int classKey, int objectKey)
{
    setError(error, QString());
    const Conn conn = open(choice, error);
    if (!conn)
        return std::nullopt;
    // PostgreSQL lists a lock with two integer keys under classid and objid with objsubid 2. Those
    // columns are unsigned, so the casts let negative keys match: -1 becomes 4294967295. Advisory
    // locks are separate per database, hence the filter.
    const ::Result result = runWithKeys(
        conn.get(),
        "SELECT a.pid, a.application_name, host(a.client_addr), a.client_hostname, a.query_start "
        "FROM pg_locks l JOIN pg_stat_activity a ON a.pid = l.pid "
        "WHERE l.locktype = 'advisory' AND l.granted AND l.database = "
        "(SELECT oid FROM pg_database WHERE datname = current_database()) "
        "AND l.classid = $1::int4::oid AND l.objid = $2::int4::oid AND l.objsubid = 2",
        classKey, objectKey);
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        setError(error, QStringLiteral("تعذر أن يُعرف من خادم قاعدة البيانات %1 من يحجز قفل ترقيم البطاقات: %2")
                            .arg(choice.serverName(), serverText(conn.get())));
        return std::nullopt;
    }
    if (PQntuples(result.get()) == 0)
        return std::nullopt;
    Holder found;
    found.pid = QByteArray(PQgetvalue(result.get(), 0, 0)).toLongLong();
    const QString application = QString::fromUtf8(PQgetvalue(result.get(), 0, 1));
    const QString prefix = QStringLiteral("Marqelo ");
    if (application.startsWith(prefix) && application.contains(QLatin1Char('@'))) {
        const QString named = application.mid(prefix.size());
        // The last "@" separates, so an account may contain one: "a@b@pc1" gives account "a@b" and
        // host "pc1".
        const qsizetype at = named.lastIndexOf(QLatin1Char('@'));
        found.account = named.left(at);
        found.host = named.mid(at + 1);
    }
    if (found.host.isEmpty()) {
        // Another client, or a name cut short: the address the server sees.
        const QString hostName = QString::fromUtf8(PQgetvalue(result.get(), 0, 3));
        // Null columns read as empty text. Both are null for a session over a Unix socket, which
        // gives "local".
        const QString address = QString::fromUtf8(PQgetvalue(result.get(), 0, 2));
        found.host = !hostName.isEmpty() ? hostName : !address.isEmpty() ? address : QStringLiteral("local");
    }
    // The session's last statement was the one that took the lock.
    found.since = QDateTime::fromString(QString::fromUtf8(PQgetvalue(result.get(), 0, 4)).left(19).replace(QLatin1Char(' '), QLatin1Char('T')),
                                        Qt::ISODate);
    return found;
}

// False also when the server cannot be reached or the query fails, so false does not prove that
// nobody waits.
bool ServerAdvisoryLock::hasWaiters(const EngineChoice &choice, int classKey, int objectKey)
{
    const Conn conn = open(choice, nullptr);
    if (!conn)
        return false;
    const ::Result result = runWithKeys(
        conn.get(),
        "SELECT EXISTS (SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND NOT granted "
        "AND database = (SELECT oid FROM pg_database WHERE datname = current_database()) "
        "AND classid = $1::int4::oid AND objid = $2::int4::oid AND objsubid = 2)",
        classKey, objectKey);
    return isTrue(result.get());
}

// Ending the session makes the server drop its locks. A refusal, such as for lack of rights, comes
// back as a failed statement.
bool ServerAdvisoryLock::terminate(const EngineChoice &choice, qint64 pid, QString *error)
{
    const Conn conn = open(choice, error);
    if (!conn)
        return false;
    const QByteArray value = QByteArray::number(pid);
    const char *values[] = {value.constData()};
    const ::Result result(PQexecParams(conn.get(), "SELECT pg_terminate_backend($1::int4)", 1, nullptr, values, nullptr,
                                       nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
        setError(error, QStringLiteral("رفض خادم قاعدة البيانات %1 إنهاء جلسة المحطة التي تحجز قفل ترقيم البطاقات: %2")
                            .arg(choice.serverName(), serverText(conn.get())));
        return false;
    }
    // false: the session had ended meanwhile, which frees the lock as well.
    return true;
}

bool ServerAdvisoryLock::endHolder(const EngineChoice &choice, QString *error)
{
    QString why;
    const std::optional<Holder> found = holder(choice, &why);
    if (!found) {
        // With no holder this clears *error and the call succeeds; after a failed lookup it passes
        // the reason on.
        setError(error, why);
        return why.isEmpty(); // nobody holds it: nothing to free
    }
    return terminate(choice, found->pid, error);
}
