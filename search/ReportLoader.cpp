/*
 * Walks a report's query on a worker thread and turns its rows into signals for the window.
 * start() launches runPass() with the key of the last row walked, and runPass() moves that key on
 * after each row, so a stopped pass can be continued by another start(). The owner and the worker
 * share only atomics and the key under its mutex. Item and text counters are not reset between
 * passes, which keeps slots and sequences unique for the loader's lifetime.
 */
#include "ReportLoader.h"

#include "ArchiveQuery.h"

#include "CDFSet.h"
#include "Database.h"
#include "ReportIcons.h"
#include "ThumbnailMaker.h"
#include "ThumbnailStore.h"

#include <QDir>
#include <QSqlQuery>
#include <QThread>

namespace {

constexpr int FileKind = 1;
constexpr int PictureKind = 2;
constexpr int FolderKind = 3;
constexpr int TextKind = 55;

// Accepts one path component only: "V1" passes, while "..", "a/b" and "a\b" do not.
bool isSingleName(const QString &name)
{
    return !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
           && name != QLatin1String(".") && name != QLatin1String("..");
}

// The query of a pass that resumes after key: the request's query (a trailing ";" dropped)
// restricted to the rows after key in the report order and ordered by it. Its parameters are
// the request's, then the key's three values.
QString resumeQuery(const QString &query)
{
    // A ";" left inside the parentheses would end the statement early. The loop also removes
    // repeated ones with spaces between them, as in "; ;".
    QString inner = query.trimmed();
    while (inner.endsWith(QLatin1Char(';')))
        inner = inner.chopped(1).trimmed();
    // The three columns compare as one value: after (5, 2, 10) come (5, 2, 11) and (5, 3, 1), but
    // not (5, 2, 10) itself.
    return QLatin1String("SELECT * FROM (") + inner
        + QLatin1String(") AS report_rows WHERE (n1, n2, sn) > (?, ?, ?) ORDER BY n1, n2, sn");
}

QVariantList resumeParams(const QVariantList &params, const ReportKey &key)
{
    // The inner query's placeholders come first in the text, so the key's values must follow the
    // request's: two parameters become five.
    QVariantList values = params;
    values << key.card << key.item << key.sn;
    return values;
}

} // namespace

ReportLoader::ReportLoader(const QString &appDir, const QString &dataDir, const QString &serverDir,
                           const ReportRequest &request, QObject *parent)
    : QObject(parent)
    , m_appDir(appDir)
    , m_dataDir(dataDir)
    , m_serverDir(serverDir)
    , m_request(request)
{
}

ReportLoader::~ReportLoader()
{
    // The worker uses this object's members, so the wait has no time limit and must end before
    // they are destroyed.
    m_stopRequested.store(true);
    if (m_thread)
        m_thread->wait();
}

QString ReportLoader::storedPath(const QString &serverDir, const QString &volumeFolder, int card,
                                 int item, const QString &name)
{
    // "." and ".." need no test in name, because the card and item prefix makes them part of a
    // longer file name: "12&3&..".
    if (!isSingleName(volumeFolder) || name.contains(QLatin1Char('/'))
        || name.contains(QLatin1Char('\\')))
        return {};
    const QString key = QString::number(card) + QLatin1Char('&') + QString::number(item)
                        + QLatin1Char('&');
    return QDir::cleanPath(serverDir + QLatin1Char('/') + volumeFolder + QLatin1Char('/') + key + name);
}

bool ReportLoader::start()
{
    if (m_thread) {
        if (m_running.load() && !m_stopRequested.load())
            return false;
        m_thread->wait(); // a stopping pass ends before its next record
        m_thread.reset();
    }
    // Cleared only after the old worker has ended; cleared earlier, that worker could miss the
    // request and run on.
    m_stopRequested.store(false);
    m_running.store(true);
    // The key is read here, after the wait, so it includes the last row the previous pass walked.
    m_thread.reset(QThread::create([this, after = resumeAfter()] { runPass(after); }));
    m_thread->start();
    return true;
}

bool ReportLoader::stop(int timeoutMs)
{
    if (!m_thread)
        return true;
    m_stopRequested.store(true);
    // On a timeout the request stays set, so the pass still ends by itself and start() can wait
    // for it.
    return m_thread->wait(QDeadlineTimer(timeoutMs));
}

bool ReportLoader::isRunning() const
{
    return m_running.load();
}

std::optional<ReportKey> ReportLoader::resumeAfter() const
{
    QMutexLocker locker(&m_keyMutex);
    return m_resumeAfter;
}

ReportTexts::PageTextPassage ReportLoader::passageOf(qint64 sn, int card, int item) const
{
    QSqlQuery query(Database::connection(m_dataDir, DbFile::Arch));
    query.prepare(QStringLiteral("SELECT text FROM OCRTEXT WHERE item_sn = ? AND n1 = ? AND n2 = ? AND state = 1"));
    query.addBindValue(sn);
    query.addBindValue(card);
    query.addBindValue(item);
    // A failed query and a missing text look the same to the caller: the passage is empty and the
    // row is still shown.
    if (!query.exec() || !query.next())
        return {};
    const QString text = query.value(0).toString();
    return ReportTexts::pageTextPassage(text, PageTextMatch::find(text, m_request.pageTextPhrase, m_request.pageTextFolded));
}

void ReportLoader::runPass(std::optional<ReportKey> after)
{
    const ReportIcons icons(m_appDir);
    bool stopped = false;
    QString error;
    {
        // The inner block destroys the record set before the thread's connections are closed
        // below.
        CDFSet set(m_dataDir);
        const bool opened = after ? set.open(resumeQuery(m_request.query), resumeParams(m_request.params, *after))
                                  : set.open(m_request.query, m_request.params);
        if (!opened) {
            error = set.lastError();
        } else {
            for (int position = 0; !set.isEOF(); set.moveNext(), ++position) {
                // position starts at 0 in each pass and counts rows of every kind, so the default
                // of -1 never matches.
                if (position == m_stopAt.load())
                    m_stopRequested.store(true);
                if (m_stopRequested.load()) {
                    stopped = true;
                    break;
                }
                const int kind = set.m_n3;
                if (kind == FileKind || kind == PictureKind || kind == FolderKind) {
                    ReportItemRow row;
                    row.slot = m_itemCount.load();
                    // Only the worker changes the counter, so reading it here and adding 1 before
                    // the signal cannot give two rows one slot.
                    row.kind = kind;
                    row.storedPath = storedPath(m_serverDir, set.m_s7, set.m_n1, set.m_n2, set.m_s5);
                    row.keywords = set.m_s6;
                    row.notes = set.m_m3;
                    row.card = set.m_n1;
                    row.cardName = set.m_s2;
                    row.item = set.m_n2;
                    row.text = set.m_m1;
                    row.pageTextOnly = kind == PictureKind && !m_request.pageTextPhrase.isEmpty()
                                       && !ArchiveQuery::fieldsHold(m_request.pageTextPhrase,
                                                                    {set.m_s5, set.m_s6, set.m_m3, set.m_m1, set.m_s2,
                                                                     set.m_s3, set.m_s4},
                                                                    m_request.pageTextFolded);
                    if (row.pageTextOnly)
                        row.pageTextPassage = passageOf(set.m_sn, set.m_n1, set.m_n2);
                    // Slots 0 to 1999 get a thumbnail, counted over all passes and not per pass.
                    if (row.slot < ThumbnailSlots)
                        row.thumbnail = ThumbnailStore::shared().make(icons.thumbnailSource(kind, set.m_s8, row.storedPath));
                    m_itemCount.fetch_add(1);
                    emit itemRowLoaded(row);
                } else if (kind == TextKind) {
                    ReportTextRow row;
                    row.sequence = m_textCount.fetch_add(1);
                    row.keywords = set.m_s6;
                    row.text = set.m_m1;
                    row.card = set.m_n1;
                    row.cardName = set.m_s2;
                    row.item = set.m_n2;
                    emit textRowLoaded(row);
                }
                QMutexLocker locker(&m_keyMutex);
                // Stored after the row's signal, and also for kinds that send none, so the next
                // pass starts behind this row. The lock ends with the loop body, before the next
                // row is fetched.
                m_resumeAfter = ReportKey{set.m_n1, set.m_n2, set.m_sn};
            }
            if (!stopped)
                error = set.lastError();
        }
    }
    Database::closeThreadConnections();
    m_running.store(false);
    emit passFinished(stopped, error);
}
