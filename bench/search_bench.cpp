// marqelo-search-bench: times the archive's general search over a large FILESERVER.
//
// Fills a new database folder with a million card item rows (Arabic and Latin words; file
// names, keywords and descriptions, and long texts in m1 for text items), then runs the
// general search of the search dialog (a phrase over s5, s6, m3, m1 and the card's name, notes
// and editor s2, s3, s4, a date range, ten
// permitted classes) for a rare and a common phrase, through the trigram index and as plain
// LIKE, exact and with flexible Arabic matching (the phrase typed in another spelling, found
// through the index of folded texts), and prints how long the first row and all rows take, and
// the sizes of the table and of both indexes; with and without the text read off pictures
// (--page-texts of them are given a page of text, some holding a phrase found only there). --upgrade also times bringing the archive from
// the version before the folded index to the current one (the index made and filled in
// batches, as the first start after an update does); --refold times the upgrade from version 9,
// which folds both folded indexes anew and makes the index of page texts without spaces;
// --card-fields times the first start after the upgrade that adds the card's fields to both
// indexes of FILESERVER (both emptied and filled again in batches). With
// flexible matching the page texts are searched as the reading is forgiven (spaces, a misread
// letter): the phrase on pages only is printed on 5 pages and misread on 5 more.
//
// --ratios measures the two ratios the search is held to, with the index as the fill left it
// and after the merge that the open of an upgraded file runs: the rare phrase beside the plain
// FTS5 query on the same rows (a table of their texts made as FTS5 makes one), and the common
// phrase flexible beside exact; each the median of 15 runs, every query on a new connection.
//
// --engines sqlite,postgresql runs it all on both engines, one after the other in one run: on
// the server the search goes through its trigram indexes (the LIKE lines), and a cluster is
// started in a temporary folder for it.
//
//   marqelo-search-bench [--engines LIST] [--rows N] [--page-texts N] [--dir FOLDER] [--keep] [--upgrade] [--refold]
//                        [--card-fields] [--ratios [--only-ratios]]
//
// Without --dir the database lives in a temporary folder that is removed at the end.

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <optional>
#include <tuple>

#include "ArchiveQuery.h"
#include "CDFSet.h"
#include "ClassificationStore.h"
#include "Database.h"
#include "FoldedIndexCatchUp.h"
#include "SchemaMigrations.h"
#include "SearchTextIndex.h"
#include "SqlDialect.h"
#include "ServerCluster.h"

namespace {

const QString CommonPhrase = QStringLiteral("عقد الايجار السنوي"); // in 15 of every 1,000 rows
const QString RarePhrase = QStringLiteral("Qzx-marqelo-7731");     // in 5 rows
const QString PagePhrase = QStringLiteral("كشف الجرد الخاص بالمستودع"); // on 5 read pages only
// The same as the reading left it on 5 more pages: spaces put in, a letter misread; the
// flexible search finds these too.
const QString PagePhraseMisread = QStringLiteral("كشف الج رد الخاص بالمستوذع");
// The same phrases as a user may type them: other spellings that fold to the stored ones.
const QString CommonPhraseTyped = QStringLiteral("عَقد الإيجار السنوى");
const QString RarePhraseTyped = QStringLiteral("qzx-MARQELO-٧٧٣١");
const QString PagePhraseTyped = QStringLiteral("كشـف الجَرد الخاص بالمستودع");
constexpr int ClassCount = 20;                                     // the user sees 1 to 10

void print(const QString &text)
{
    std::printf("%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

QStringList vocabulary()
{
    const QStringList arabic = QStringLiteral(
        "عقد بيع ايجار شقة محل مكتب تقرير مالي سنوي رسالة وزارة بلدية مدرسة كتاب فاتورة شراء صيانة "
        "موظف راتب اجازة طلب نقل تعيين استقالة محضر اجتماع لجنة قرار تعميم كشف حساب مصرف شيك سند "
        "قبض صرف ضريبة جمرك شحن بضاعة مخزن جرد الادارة المالية الموارد البشرية المشتريات العقود "
        "الشؤون القانونية الارشيف الوارد الصادر المدير العام رئيس القسم")
                                  .split(QLatin1Char(' '));
    const QStringList latin = QStringLiteral(
        "contract invoice report letter scan page office budget annual meeting minutes decision tax "
        "customs shipping store inventory salary leave request transfer lease payment receipt bank")
                                 .split(QLatin1Char(' '));
    QStringList words = arabic + latin;
    // Inflected Arabic forms and code-like Latin words make the vocabulary broad.
    for (const QString &word : arabic) {
        for (const QString &suffix : {QStringLiteral("ات"), QStringLiteral("ة"), QStringLiteral("ين")})
            words.append(word + suffix);
    }
    for (int i = 0; i < 3000; ++i)
        words.append(QStringLiteral("w%1").arg(i * 7919 % 100000));
    return words;
}

class Words
{
public:
    Words() : m_words(vocabulary()), m_random(20240101) {}

    QString take(int count)
    {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += QLatin1Char(' ');
            text += m_words.at(int(m_random.bounded(quint32(m_words.size()))));
        }
        return text;
    }
    int bounded(int from, int to) { return from + int(m_random.bounded(quint32(to - from + 1))); }

private:
    QStringList m_words;
    QRandomGenerator m_random;
};

bool fail(const QString &message)
{
    print(QStringLiteral("error: ") + message);
    return false;
}

bool addClasses(const QString &dataDir)
{
    ClassificationStore store(dataDir);
    for (int code = 1; code <= ClassCount; ++code) {
        const ClassResult result =
            store.add({QString(), QString(), QString::number(code), QStringLiteral("تصنيف %1").arg(code), QString(), QString()});
        if (!result.ok)
            return fail(result.message + QLatin1Char(' ') + result.detail);
    }
    return true;
}

// One transaction, one prepared statement; the index triggers run for every row.
bool fillItems(const QString &dataDir, int rows)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return fail(query.lastError().text());
    if (!query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, n5, n6, s1, s2, s3, s4, s5, s6, s7, s8, "
                                      "m1, m3, d1, d2) VALUES (?, ?, ?, 1, 1000, ?, ?, '', ?, ?, ?, 'Ser1', ?, ?, ?, ?, ?)")))
        return fail(query.lastError().text());

    Words words;
    const SqlDialect &dialect = SqlDialect::current();
    const QDate firstDay(2012, 1, 1);
    int card = 0;
    int item = 0;
    int itemsInCard = 0;
    QVariant cardDate;
    QString marks;
    QString cardName;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rows; ++i) {
        if (item == itemsInCard) {
            ++card;
            item = 0;
            itemsInCard = words.bounded(1, 5);
            cardDate = dialect.dateValue(firstDay.addDays(card * 4000LL / (rows / 3 + 1)).startOfDay());
            marks = QStringLiteral("@%1@").arg(words.bounded(1, ClassCount));
            if (words.bounded(0, 4) == 0)
                marks += QStringLiteral("%1@").arg(words.bounded(1, ClassCount));
            cardName = words.take(3);
        }
        ++item;
        const int kind = std::array{1, 2, 2, 2, 3, 55}[words.bounded(0, 5)];
        QString fileName, keywords, description, text, extension;
        if (kind == 55) {
            keywords = words.take(3);
            text = words.take(words.bounded(30, 80));
        } else {
            extension = kind == 2 ? QStringLiteral("JPG") : QStringLiteral("PDF");
            fileName = QStringLiteral("%1_%2.%3").arg(words.take(1)).arg(i).arg(extension.toLower());
            keywords = words.take(4);
            description = words.take(words.bounded(5, 15));
        }
        if (i % 200 < 3) // 15,000 of a million
            (kind == 55 ? text : description) += QLatin1Char(' ') + CommonPhrase;
        if (i % (rows / 5) == rows / 10) // 5 rows
            (kind == 55 ? text : description) += QLatin1Char(' ') + RarePhrase + QStringLiteral(" end");

        query.addBindValue(card);
        query.addBindValue(item);
        query.addBindValue(kind);
        query.addBindValue(marks);
        query.addBindValue(cardName);
        query.addBindValue(QStringLiteral("bench"));
        query.addBindValue(fileName);
        query.addBindValue(keywords);
        query.addBindValue(extension);
        query.addBindValue(text);
        query.addBindValue(description);
        query.addBindValue(cardDate);
        query.addBindValue(cardDate);
        if (!query.exec())
            return fail(query.lastError().text());
        if ((i + 1) % 200000 == 0)
            print(QStringLiteral("  %1 rows, %2 s").arg(i + 1).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    }
    if (!query.exec(QStringLiteral("COMMIT")))
        return fail(query.lastError().text());
    return true;
}

// The text read off count picture items (the first ones), as the reading of pictures stores
// it: a page of 120 to 200 words, the common phrase on 15 of every 1,000 pages (page text
// and fields may both hold it), PagePhrase on 5 pages only and misread on 5 more.
bool fillPageTexts(const QString &dataDir, int count)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("BEGIN")))
        return fail(query.lastError().text());
    QList<std::tuple<int, int, qint64>> items;
    query.prepare(QStringLiteral("SELECT n1, n2, sn FROM FILESERVER WHERE n3 = 2 ORDER BY sn LIMIT ?"));
    query.addBindValue(count);
    if (!query.exec())
        return fail(query.lastError().text());
    while (query.next())
        items.append({query.value(0).toInt(), query.value(1).toInt(), query.value(2).toLongLong()});
    if (!query.prepare(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, item_sn, state, text) VALUES (?, ?, ?, 1, ?)")))
        return fail(query.lastError().text());
    Words words;
    const qsizetype pages = items.size();
    for (qsizetype i = 0; i < pages; ++i) {
        QString text = words.take(words.bounded(120, 200));
        if (i % 200 < 3)
            text += QLatin1Char(' ') + CommonPhrase;
        if (pages >= 5 && i % (pages / 5) == pages / 10)
            text += QLatin1Char(' ') + PagePhrase + QStringLiteral(" end");
        if (pages >= 5 && i % (pages / 5) == pages / 10 + 1)
            text += QLatin1Char(' ') + PagePhraseMisread + QStringLiteral(" end");
        query.addBindValue(std::get<0>(items.at(i)));
        query.addBindValue(std::get<1>(items.at(i)));
        query.addBindValue(std::get<2>(items.at(i)));
        query.addBindValue(text);
        if (!query.exec())
            return fail(query.lastError().text());
    }
    return query.exec(QStringLiteral("COMMIT")) || fail(query.lastError().text());
}

struct Timing
{
    int rows = 0;
    double firstMs = 0; // exec and the first row
    double allMs = 0;   // every row with every field read
};

std::optional<Timing> run(const QString &dataDir, const ReportRequest &request)
{
    QSqlQuery query(Database::connection(dataDir, DbFile::Arch));
    query.setForwardOnly(true);
    QElapsedTimer timer;
    timer.start();
    if (!query.prepare(request.query))
        return std::nullopt;
    for (const QVariant &value : request.params)
        query.addBindValue(value);
    if (!query.exec()) {
        fail(query.lastError().text());
        return std::nullopt;
    }
    Timing timing;
    const int columns = query.record().count();
    while (query.next()) {
        for (int c = 0; c < columns; ++c)
            query.value(c);
        if (timing.rows++ == 0)
            timing.firstMs = double(timer.nsecsElapsed()) / 1e6;
    }
    timing.allMs = double(timer.nsecsElapsed()) / 1e6;
    if (timing.rows == 0)
        timing.firstMs = timing.allMs;
    return timing;
}

// The way a report window's record set opens: the keys in order, then the first row.
double openRecordSet(const QString &dataDir, const ReportRequest &request, int *rows)
{
    QElapsedTimer timer;
    timer.start();
    CDFSet set(dataDir);
    set.open(request.query, request.params);
    *rows = set.recordCount();
    return double(timer.nsecsElapsed()) / 1e6;
}

void measure(const QString &dataDir, const QString &label, const ReportRequest &request, int repeats)
{
    QList<Timing> timings;
    for (int i = 0; i < repeats; ++i) {
        if (const std::optional<Timing> timing = run(dataDir, request))
            timings.append(*timing);
    }
    if (timings.isEmpty())
        return;
    const Timing cold = timings.constFirst();
    std::sort(timings.begin(), timings.end(), [](const Timing &a, const Timing &b) { return a.allMs < b.allMs; });
    const Timing median = timings.at(timings.size() / 2);
    print(QStringLiteral("%1: %2 rows; first run: first row %3 ms, all %4 ms; median of %5: first row %6 ms, all %7 ms")
              .arg(label)
              .arg(cold.rows)
              .arg(cold.firstMs, 0, 'f', 1)
              .arg(cold.allMs, 0, 'f', 1)
              .arg(timings.size())
              .arg(median.firstMs, 0, 'f', 1)
              .arg(median.allMs, 0, 'f', 1));
}

void printPlan(const QString &dataDir, const ReportRequest &request)
{
    QSqlQuery query(Database::connection(dataDir, DbFile::Arch));
    const bool server = SqlDialect::current().engine() == SqlDialect::Engine::PostgreSQL;
    if (server) {
        // The driver cannot prepare an EXPLAIN with parameters: the server's auto_explain says
        // the plan of the query itself, as a notice on standard error.
        if (!query.exec(QStringLiteral("LOAD 'auto_explain'")) || !query.exec(QStringLiteral("SET auto_explain.log_min_duration = 0"))
            || !query.exec(QStringLiteral("SET auto_explain.log_level = notice"))
            || !query.exec(QStringLiteral("SET client_min_messages = notice"))) {
            print(QStringLiteral("  plan: not available: ") + query.lastError().text());
            return;
        }
        query.prepare(request.query);
        for (const QVariant &value : request.params)
            query.addBindValue(value);
        fflush(stdout);
        query.exec();
        while (query.next()) {
        }
        query.exec(QStringLiteral("SET auto_explain.log_min_duration = -1"));
        query.exec(QStringLiteral("SET client_min_messages = warning"));
        return;
    }
    query.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + request.query);
    for (const QVariant &value : request.params)
        query.addBindValue(value);
    if (!query.exec()) {
        if (server)
            print(QStringLiteral("  plan: not available: ") + query.lastError().text());
        return;
    }
    while (query.next())
        print(QStringLiteral("  plan: ") + query.value(server ? 0 : 3).toString());
}

void printSizes(const QString &dataDir)
{
    QSqlQuery query(Database::connection(dataDir, DbFile::Arch));
    const QString index = SchemaMigrations::textIndexTable();
    const QString folded = SchemaMigrations::foldedIndexTable();
    if (!query.exec(QStringLiteral("SELECT CASE WHEN name LIKE '%1%' THEN 'index' WHEN name LIKE '%2%' THEN 'folded index' "
                                   "WHEN name = 'FILESERVER' THEN 'table' WHEN name = 'OCRTEXT' THEN 'page texts' "
                                   "WHEN name LIKE '%3%' THEN 'page text index' WHEN name LIKE '%4%' THEN 'folded page text index' "
                                   "WHEN name LIKE '%5%' THEN 'page text index without spaces' "
                                   "ELSE 'other' END AS part, SUM(pgsize) FROM dbstat GROUP BY part ORDER BY part")
                        .arg(index, folded, SchemaMigrations::pictureTextIndexTable(),
                             SchemaMigrations::foldedPictureTextIndexTable(),
                             SchemaMigrations::squeezedPictureTextIndexTable()))) {
        print(QStringLiteral("sizes: dbstat is not available: ") + query.lastError().text());
        return;
    }
    while (query.next())
        print(QStringLiteral("size of %1: %2 MB").arg(query.value(0).toString()).arg(query.value(1).toDouble() / 1e6, 0, 'f', 1));
    print(QStringLiteral("file Arch.db: %1 MB").arg(QFileInfo(Database::filePath(dataDir, DbFile::Arch)).size() / 1e6, 0, 'f', 1));
}

// Takes the archive back to version 9, before the folding changed and the index of page texts
// without spaces, and times the upgrade (both folded indexes made anew, the new one made).
bool timeRefold(const QString &dataDir)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    for (const QString &statement :
         {QStringLiteral("DROP TRIGGER OCRTEXT_squeezed_insert"), QStringLiteral("DROP TRIGGER OCRTEXT_squeezed_delete"),
          QStringLiteral("DROP TRIGGER OCRTEXT_squeezed_update"),
          QStringLiteral("DROP TABLE ") + SchemaMigrations::squeezedPictureTextIndexTable(),
          QStringLiteral("UPDATE marqelo_schema SET version = 9")}) {
        if (!query.exec(statement))
            return fail(query.lastError().text());
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error))
        return fail(error);
    const double migrateMs = double(timer.nsecsElapsed()) / 1e6;
    if (!SchemaMigrations::completeTextIndex(db, 1000, &error))
        return fail(error);
    print(QStringLiteral("refold from version 9: schema steps (page texts folded anew and indexed without spaces) %1 s, "
                         "folded index of the item rows in batches of 1000: %2 s")
              .arg(migrateMs / 1000.0, 0, 'f', 1)
              .arg(double(timer.nsecsElapsed()) / 1e9 - migrateMs / 1000.0, 0, 'f', 1));
    printSizes(dataDir);
    return true;
}

// Empties both indexes of FILESERVER and marks every row as waiting, as the schema steps that
// make them anew over the card's fields and let any client write the tables leave an archive:
// the index of the texts as stored waits for its fill, every row of the folded one for the
// catch-up. Times the first start after it.
bool timeCardFieldsFill(const QString &dataDir)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    const QString waiting = FoldedIndexCatchUp::itemTable();
    for (const QString &statement :
         {QStringLiteral("INSERT INTO FILESERVER_fts (FILESERVER_fts) VALUES ('delete-all')"),
          QStringLiteral("UPDATE marqelo_text_index_fill SET done = 0, last = (SELECT MAX(sn) FROM FILESERVER)"),
          // The folded index follows its waiting table: emptied through it, then every row
          // marked without this connection's own folding of marked rows.
          QStringLiteral("DELETE FROM ") + waiting,
          QStringLiteral("DROP TRIGGER temp.marqelo_fold_now_") + waiting,
          QStringLiteral("INSERT INTO %1 (sn) SELECT sn FROM FILESERVER").arg(waiting)}) {
        if (!query.exec(statement))
            return fail(query.lastError().text());
    }
    if (!FoldedIndexCatchUp::attach(db))
        return fail(QStringLiteral("the folding of marked rows could not be set up again"));
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!SchemaMigrations::completeTextIndex(db, 1000, &error))
        return fail(error);
    print(QStringLiteral("card fields: both indexes of the item rows filled (the folded one caught up) in batches of 1000: %1 s")
              .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 1));
    printSizes(dataDir);
    return true;
}

// Takes the archive back to the version before the folded index and times the upgrade.
bool timeUpgrade(const QString &dataDir)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    for (const QString &statement :
         {QStringLiteral("DROP TRIGGER FILESERVER_fold_insert"), QStringLiteral("DROP TRIGGER FILESERVER_fold_delete"),
          QStringLiteral("DROP TRIGGER FILESERVER_fold_update"), QStringLiteral("DROP TABLE FILESERVER_fold"),
          QStringLiteral("DROP TABLE marqelo_folded_index_fill"),
          // Later steps run again too: the page text indexes go (the table itself is made again).
          QStringLiteral("DROP TABLE ") + SchemaMigrations::pictureTextIndexTable(),
          QStringLiteral("DROP TABLE ") + SchemaMigrations::foldedPictureTextIndexTable(),
          QStringLiteral("DROP TABLE ") + SchemaMigrations::squeezedPictureTextIndexTable(),
          QStringLiteral("DROP INDEX FILESERVER_card"),
          // The triggers that tie page texts to their pictures name the table made again.
          QStringLiteral("DROP TRIGGER OCRTEXT_item_delete"), QStringLiteral("DROP TRIGGER OCRTEXT_item_update"),
          QStringLiteral("UPDATE marqelo_schema SET version = 4"),
          QStringLiteral("VACUUM")}) {
        if (!query.exec(statement))
            return fail(query.lastError().text());
    }
    print(QStringLiteral("before the upgrade:"));
    printSizes(dataDir);
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch), &error))
        return fail(error);
    const double migrateMs = double(timer.nsecsElapsed()) / 1e6;
    if (!SchemaMigrations::completeTextIndex(db, 1000, &error))
        return fail(error);
    print(QStringLiteral("upgrade: schema step %1 ms, folded index of the old rows in batches of 1000: %2 s")
              .arg(migrateMs, 0, 'f', 1)
              .arg(double(timer.nsecsElapsed()) / 1e9, 0, 'f', 1));
    print(QStringLiteral("after the upgrade:"));
    printSizes(dataDir);
    return true;
}


// How many segments each trigram index holds.
void printSegments(const QString &dataDir)
{
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QStringList parts;
    for (const QString &index : SchemaMigrations::mergedIndexTables())
        parts.append(QStringLiteral("%1 %2").arg(index).arg(SchemaMigrations::indexSegments(db, index)));
    print(QStringLiteral("segments: ") + parts.join(QLatin1String(", ")));
}

// The anchor: the same rows' texts in a plain FTS5 table of their own, made as FTS5 makes one
// (one INSERT ... SELECT, the default detail, no merge asked for), with the trigram tokenizer
// ignoring case as the archive's. Made once per database folder.
bool makePlainIndex(const QString &dataDir)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    if (db.tables().contains(QStringLiteral("bench_plain")))
        return true;
    QSqlQuery query(db);
    QElapsedTimer timer;
    timer.start();
    if (!query.exec(QStringLiteral("CREATE VIRTUAL TABLE bench_plain USING fts5(s5, s6, m3, m1, tokenize='trigram case_sensitive 0')"))
        || !query.exec(QStringLiteral("INSERT INTO bench_plain (rowid, s5, s6, m3, m1) SELECT sn, s5, s6, m3, m1 FROM FILESERVER")))
        return fail(query.lastError().text());
    query.exec(QStringLiteral("SELECT COUNT(DISTINCT segid) FROM bench_plain_idx"));
    print(QStringLiteral("plain FTS5 table of the same rows made in %1 s, %2 segments")
              .arg(timer.elapsed() / 1000.0, 0, 'f', 1)
              .arg(query.next() ? query.value(0).toInt() : -1));
    return true;
}

// The plain FTS5 query for phrase over those rows, reading every field of each row found.
ReportRequest plainRequest(const QString &phrase)
{
    ReportRequest request;
    request.query = QStringLiteral("SELECT f.* FROM bench_plain JOIN FILESERVER f ON f.sn = bench_plain.rowid "
                                   "WHERE bench_plain MATCH ?");
    request.params = {QLatin1Char('"') + QString(phrase).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"')};
    return request;
}

double medianMs(const QString &dataDir, const ReportRequest &request, int repeats, int *rows)
{
    Database::closeThreadConnections(); // the same setup for every query: a new connection
    QList<double> times;
    for (int i = 0; i < repeats; ++i) {
        if (const std::optional<Timing> timing = run(dataDir, request)) {
            times.append(timing->allMs);
            *rows = timing->rows;
        }
    }
    if (times.isEmpty())
        return 0;
    std::sort(times.begin(), times.end());
    return times.at(times.size() / 2);
}

// The two ratios the search is held to: the rare phrase through the archive's index beside
// the plain FTS5 query on the same rows, and the common phrase flexible beside exact.
void printRatios(const QString &dataDir, const QStringList &permitted, const QString &when)
{
    const auto archive = [&](const QString &phrase, bool flexible) {
        ArchiveSearchInput input;
        input.fromDate = QDate(2010, 1, 1);
        input.toDate = QDate(2030, 12, 31);
        input.phrase = phrase;
        input.flexibleArabic = flexible;
        input.pictureText = false;
        return ArchiveQuery::compose(input, permitted, true).request;
    };
    constexpr int Repeats = 15;
    int rows = 0;
    int plainRows = 0;
    const double plainRare = medianMs(dataDir, plainRequest(RarePhrase), Repeats, &plainRows);
    const double rare = medianMs(dataDir, archive(RarePhrase, false), Repeats, &rows);
    print(QStringLiteral("%1: rare phrase, exact, without page text: %2 ms (%3 rows); plain FTS5 on the same rows %4 ms "
                         "(%5 rows): %6 x")
              .arg(when).arg(rare, 0, 'f', 2).arg(rows).arg(plainRare, 0, 'f', 2).arg(plainRows)
              .arg(plainRare > 0 ? rare / plainRare : 0, 0, 'f', 2));
    const double plainCommon = medianMs(dataDir, plainRequest(CommonPhrase), Repeats, &plainRows);
    const double exact = medianMs(dataDir, archive(CommonPhrase, false), Repeats, &rows);
    int flexibleRows = 0;
    const double flexible = medianMs(dataDir, archive(CommonPhraseTyped, true), Repeats, &flexibleRows);
    print(QStringLiteral("%1: common phrase, without page text: exact %2 ms (%3 rows), flexible %4 ms (%5 rows): %6 x; "
                         "plain FTS5 on the same rows %7 ms (%8 rows)")
              .arg(when).arg(exact, 0, 'f', 2).arg(rows).arg(flexible, 0, 'f', 2).arg(flexibleRows)
              .arg(exact > 0 ? flexible / exact : 0, 0, 'f', 2).arg(plainCommon, 0, 'f', 2).arg(plainRows));
}

// Lists every index for the merge, as the upgrade does for a file written before it, and
// times the merge that the next open runs.
bool timeMerge(const QString &dataDir)
{
    QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
    QSqlQuery query(db);
    for (const QString &index : SchemaMigrations::mergedIndexTables()) {
        query.prepare(QStringLiteral("INSERT OR IGNORE INTO marqelo_index_merge (name) VALUES (?)"));
        query.addBindValue(index);
        if (!query.exec())
            return fail(query.lastError().text());
    }
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!SchemaMigrations::completeTextIndex(db, 1000, &error))
        return fail(error);
    print(QStringLiteral("merge of the five indexes at the open after the upgrade: %1 s").arg(timer.elapsed() / 1000.0, 0, 'f', 1));
    return true;
}

// The whole benchmark on one engine: SQLite files in the folder, or a PostgreSQL cluster.
int benchmark(const QCommandLineParser &parser, bool onServer)
{
    const int rows = parser.value(QStringLiteral("rows")).toInt();
    QTemporaryDir temporary;
    temporary.setAutoRemove(!parser.isSet(QStringLiteral("keep")));
    const QString dataDir = parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : temporary.path();
    if (!QDir().mkpath(dataDir)) {
        print(QStringLiteral("error: cannot make %1").arg(dataDir));
        return 1;
    }
    print(QStringLiteral("\n%1, database folder: %2").arg(onServer ? QStringLiteral("PostgreSQL") : QStringLiteral("SQLite"), dataDir));
    if (onServer) {
        // A new database of a cluster started for the run, flushing as a production server does.
        ServerCluster::Cluster &cluster = ServerCluster::cluster();
        cluster.setDurable(true);
        const QString database = ServerCluster::newDatabaseName();
        QString error;
        if (!cluster.start(&error) || !cluster.admin({QStringLiteral("CREATE DATABASE \"%1\"").arg(database)}, &error)
            || !cluster.choiceFor(database).write(dataDir, &error))
            return fail(error) ? 0 : 1;
    }
    print(QStringLiteral("trigram index supported: %1").arg(SchemaMigrations::textIndexSupported() ? "yes" : "no"));

    const bool fresh = onServer || !QFileInfo::exists(Database::filePath(dataDir, DbFile::Arch));
    QString error;
    if (!Database::create(dataDir, &error)) {
        fail(error);
        return 1;
    }
    if (fresh) {
        QElapsedTimer timer;
        timer.start();
        if (!addClasses(dataDir) || !fillItems(dataDir, rows))
            return 1;
        print(QStringLiteral("filled %1 rows in %2 s").arg(rows).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        timer.restart();
        const int pages = parser.value(QStringLiteral("page-texts")).toInt();
        if (!fillPageTexts(dataDir, pages))
            return 1;
        print(QStringLiteral("read page texts of %1 pictures stored in %2 s").arg(pages).arg(timer.elapsed() / 1000.0, 0, 'f', 1));
        if (onServer) { // the planner's figures for the new rows, as autovacuum would gather them
            QSqlQuery analyze(Database::connection(dataDir, DbFile::Arch));
            if (!analyze.exec(QStringLiteral("ANALYZE")))
                return fail(analyze.lastError().text()) ? 0 : 1;
        }
        Database::closeThreadConnections(); // the searches start on a new connection
    }
    printSizes(dataDir);
    if (parser.isSet(QStringLiteral("upgrade")) && !timeUpgrade(dataDir))
        return 1;
    if (parser.isSet(QStringLiteral("refold")) && !timeRefold(dataDir))
        return 1;
    if (parser.isSet(QStringLiteral("card-fields")) && !timeCardFieldsFill(dataDir))
        return 1;

    QStringList permitted;
    for (int code = 1; code <= 10; ++code)
        permitted.append(QString::number(code));
    const bool indexUsable = SearchTextIndex::isUsable(dataDir);
    print(QStringLiteral("index usable: %1").arg(indexUsable ? "yes" : "no"));
    if (indexUsable && parser.isSet(QStringLiteral("ratios"))) {
        if (!makePlainIndex(dataDir))
            return 1;
        printSegments(dataDir);
        printRatios(dataDir, permitted, QStringLiteral("as filled"));
        if (!timeMerge(dataDir))
            return 1;
        printSegments(dataDir);
        printRatios(dataDir, permitted, QStringLiteral("merged"));
        if (parser.isSet(QStringLiteral("only-ratios")))
            return 0;
    }

    const std::array phrases{std::tuple{QStringLiteral("rare phrase"), RarePhrase, RarePhraseTyped},
                             std::tuple{QStringLiteral("common phrase"), CommonPhrase, CommonPhraseTyped},
                             std::tuple{QStringLiteral("phrase on pages only"), PagePhrase, PagePhraseTyped}};
    for (const auto &[name, phrase, typed] : phrases) {
        for (const bool flexible : {false, true}) {
            for (const bool pictureText : {true, false}) {
                ArchiveSearchInput input;
                input.fromDate = QDate(2010, 1, 1);
                input.toDate = QDate(2030, 12, 31);
                input.phrase = flexible ? typed : phrase;
                input.flexibleArabic = flexible;
                input.pictureText = pictureText;
                const QString label = name + (flexible ? QStringLiteral(" \"%1\", flexible").arg(typed) : QStringLiteral(", exact"))
                    + (pictureText ? QStringLiteral(", with page text") : QStringLiteral(", without page text"));
                if (indexUsable) {
                    const ReportRequest request = ArchiveQuery::compose(input, permitted, true).request;
                    Database::closeThreadConnections(); // a new connection: nothing in its page cache
                    measure(dataDir, label + QStringLiteral(", index"), request, 7);
                    int found = 0;
                    const double openMs = openRecordSet(dataDir, request, &found);
                    print(QStringLiteral("%1, index, record set open (keys and first row): %2 rows, %3 ms")
                              .arg(label).arg(found).arg(openMs, 0, 'f', 1));
                    printPlan(dataDir, request);
                }
                if (pictureText)
                    continue; // plain LIKE over every page text says nothing new
                measure(dataDir, label + QStringLiteral(", plain LIKE"), ArchiveQuery::compose(input, permitted, false).request, 2);
                if (onServer) // the server's own index path is this one: its plan
                    printPlan(dataDir, ArchiveQuery::compose(input, permitted, false).request);
                { // after the timings, which should find the pages as the fill left them
                    QStringList everyClass;
                    for (int code = 1; code <= ClassCount; ++code)
                        everyClass.append(QString::number(code));
                    int hits = 0;
                    openRecordSet(dataDir, ArchiveQuery::compose(input, everyClass, indexUsable).request, &hits);
                    print(QStringLiteral("%1 \"%2\": %3 rows hold it in any class").arg(label, input.phrase).arg(hits));
                }
            }
        }
    }
    Database::closeThreadConnections();
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the archive search over a large FILESERVER table."));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"), QStringLiteral("Item rows to write."),
                                        QStringLiteral("N"), QStringLiteral("1000000"));
    const QCommandLineOption dirOption(QStringLiteral("dir"), QStringLiteral("Database folder (new or filled by an earlier run)."),
                                       QStringLiteral("FOLDER"));
    const QCommandLineOption keepOption(QStringLiteral("keep"), QStringLiteral("Keep the temporary database folder."));
    const QCommandLineOption upgradeOption(QStringLiteral("upgrade"),
                                           QStringLiteral("Also time the upgrade that adds the folded index."));
    const QCommandLineOption pagesOption(QStringLiteral("page-texts"),
                                         QStringLiteral("Picture items given a read page text (new database only)."),
                                         QStringLiteral("N"), QStringLiteral("50000"));
    const QCommandLineOption refoldOption(QStringLiteral("refold"),
                                          QStringLiteral("Also time the upgrade from version 9 (folding anew)."));
    const QCommandLineOption cardFieldsOption(QStringLiteral("card-fields"),
                                              QStringLiteral("Also time the fill after the card's fields joined the indexes."));
    const QCommandLineOption ratiosOption(QStringLiteral("ratios"),
                                          QStringLiteral("Also time the rare phrase beside plain FTS5 on the same rows and the "
                                                         "common phrase flexible beside exact, before and after the merge of "
                                                         "the indexes."));
    const QCommandLineOption onlyRatiosOption(QStringLiteral("only-ratios"), QStringLiteral("Stop after --ratios."));
    const QCommandLineOption enginesOption(QStringLiteral("engines"),
                                           QStringLiteral("sqlite, postgresql or both (a cluster started for the run)."),
                                           QStringLiteral("LIST"), QStringLiteral("sqlite"));
    parser.addOptions({enginesOption, rowsOption, dirOption, keepOption, upgradeOption, pagesOption, refoldOption, cardFieldsOption,
                       ratiosOption, onlyRatiosOption});
    parser.process(app);

    if (parser.value(rowsOption).toInt() < 10) {
        print(QStringLiteral("error: --rows needs at least 10"));
        return 2;
    }
    for (const QString &engine : parser.value(enginesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (engine != QLatin1String("sqlite") && engine != QLatin1String("postgresql")) {
            print(QStringLiteral("error: unknown engine %1 (sqlite, postgresql)").arg(engine));
            return 2;
        }
        if (const int code = benchmark(parser, engine == QLatin1String("postgresql")); code != 0)
            return code;
    }
    return 0;
}
