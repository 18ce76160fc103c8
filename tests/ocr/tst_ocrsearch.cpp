/*
 * Builds one small archive, has two generated pictures read into it once, and then checks what
 * searches find. initTestCase prepares the database, the picture files and the stored page texts;
 * the tests after it add no rows of their own and share that state. A search starts as an
 * ArchiveSearchInput, becomes SQL with parameters in ArchiveQuery::compose, runs on the archive
 * database and is compared as pairs of card and item. Other checks look at the composed request
 * itself, at the matching of single fields, and at the page text looked up by card and item.
 */
#include <QDir>
#include <QGuiApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "ArchiveQuery.h"
#include "Database.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrQueue.h"
#include "OcrWorker.h"

using Rows = QList<std::pair<int, int>>;

// Archived pages are found by a word printed on them once their text is read; the switch
// turns that off; a row is known as found only through its page text.
class TestOcrSearch : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_dataDir;
    QString m_serverDir;

    // Depends on m_dataDir, so it is of use only after initTestCase has set the path.
    QSqlDatabase db() { return Database::connection(m_dataDir, DbFile::Arch); }

    // Runs the composed query as a whole. The range from 2020 to 2030 holds the d1 value
    // 2025-05-01 of the rows in initTestCase, so the phrase and the two switches decide the
    // outcome.
    Rows found(const QString &phrase, bool pictureText, bool flexible = false)
    {
        ArchiveSearchInput input;
        input.fromDate = QDate(2020, 1, 1);
        input.toDate = QDate(2030, 1, 1);
        input.phrase = phrase;
        input.pictureText = pictureText;
        input.flexibleArabic = flexible;
        const ArchiveQueryResult result = ArchiveQuery::compose(input, {QStringLiteral("1")});
        QSqlQuery query(db());
        query.prepare(result.request.query);
        // Values are bound by position, so their order in params has to match the placeholders in
        // the query.
        for (const QVariant &value : result.request.params)
            query.addBindValue(value);
        // The order of the query is kept and counts in the comparison: {1, 1} has to come before
        // {2, 1}.
        Rows rows;
        // A failing query gives a warning and an empty list, which looks like a search without
        // matches; check the log when rows are missing.
        if (!query.exec())
            qWarning() << query.lastError().text();
        while (query.next())
            rows.append({query.value(QStringLiteral("n1")).toInt(), query.value(QStringLiteral("n2")).toInt()});
        return rows;
    }

private slots:
    // When a check fails here, Qt Test does not run the test functions that need this archive.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_dataDir = m_dir.filePath(QStringLiteral("DataBase"));
        m_serverDir = m_dir.filePath(QStringLiteral("FileServer"));
        QVERIFY(QDir().mkpath(m_dataDir));
        QVERIFY(QDir().mkpath(m_serverDir + QStringLiteral("/Ser1")));
        QString error;
        QVERIFY2(Database::create(m_dataDir, &error), qPrintable(error));

        // Card 1: a clean page (item 1) and a text row numbered like it; card 2: the noisy,
        // turned page, whose notes hold "Invoice" too.
        const auto add = [&](int card, int item, int kind, const QString &name, const QString &notes) {
            QSqlQuery query(db());
            query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s5, s7, m3, d1) "
                                         "VALUES (?, ?, ?, '@1@', ?, 'Ser1', ?, ?)"));
            query.addBindValue(card);
            query.addBindValue(item);
            query.addBindValue(kind);
            query.addBindValue(name);
            query.addBindValue(notes);
            query.addBindValue(QDateTime(QDate(2025, 5, 1), QTime(0, 0)));
            QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
        };
        add(1, 1, 2, QStringLiteral("clean.png"), QString());
        // Shares card 1 and item 1 with the picture but has kind 55: enqueueCard(1) still gives 1,
        // and a search for a page word lists {1, 1} once.
        add(1, 1, 55, QString(), QString());
        add(2, 1, 2, QStringLiteral("noisy.png"), QStringLiteral("Invoice copy"));
        // The file name is made of card, item and the name in s5, joined by "&", in the folder
        // named in s7. Both pages carry the same lines, so a printed word is expected on both
        // cards.
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(m_serverDir + QStringLiteral("/Ser1/1&1&clean.png")));
        QVERIFY(OcrPage::render(OcrPage::lines(), true).save(m_serverDir + QStringLiteral("/Ser1/2&1&noisy.png")));

        OcrQueue queue(db(), m_serverDir);
        QCOMPARE(queue.enqueueCard(1), 1);
        QCOMPARE(queue.enqueueCard(2), 1);
        OcrEngine engine;
        std::atomic<bool> stop{false};
        // Both texts must be stored when run returns, because the count is checked right after it.
        QVERIFY2(OcrWorker(m_dataDir, m_serverDir).run(engine, stop, {}, false, &error), qPrintable(error));
        QCOMPARE(queue.counts().done, 2);
    }

    // The letters "nV" match inside "Invoice" in any case. The other spelling ends both words in ه
    // where the page prints ة, so it matches only with the flexible switch.
    void findsPagesByAWordOnThem_data()
    {
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<bool>("pictureText");
        QTest::addColumn<bool>("flexible");
        QTest::addColumn<Rows>("rows");
        QTest::newRow("Arabic word on both pages") << QStringLiteral("المدرسة") << true << false << Rows{{1, 1}, {2, 1}};
        QTest::newRow("English word, any case") << QStringLiteral("INVOICE") << true << false << Rows{{1, 1}, {2, 1}};
        QTest::newRow("switch off: only the notes") << QStringLiteral("Invoice") << false << false << Rows{{2, 1}};
        QTest::newRow("switch off: page words not found") << QStringLiteral("المدرسة") << false << false << Rows{};
        QTest::newRow("a word on no page") << QStringLiteral("الميزانية") << true << false << Rows{};
        // Too short for the trigram indexes: the page texts are read through.
        QTest::newRow("two letters") << QStringLiteral("nV") << true << false << Rows{{1, 1}, {2, 1}};
        QTest::newRow("other spelling, flexible") << QStringLiteral("المدرسه الجديده") << true << true << Rows{{1, 1}, {2, 1}};
        QTest::newRow("other spelling, exact") << QStringLiteral("المدرسه الجديده") << true << false << Rows{};
    }

    void findsPagesByAWordOnThem()
    {
        QFETCH(QString, phrase);
        QFETCH(bool, pictureText);
        QFETCH(bool, flexible);
        QFETCH(Rows, rows);
        QCOMPARE(found(phrase, pictureText, flexible), rows);
    }

    // The report marks the rows that only the page text found.
    void knowsRowsFoundOnlyThroughPageText()
    {
        QVERIFY(!ArchiveQuery::fieldsHold(QStringLiteral("Invoice"), {QString(), QString()}));
        QVERIFY(ArchiveQuery::fieldsHold(QStringLiteral("INVOICE"), {QStringLiteral("Invoice copy")}));
        QVERIFY(!ArchiveQuery::fieldsHold(QStringLiteral("المدرسة"), {QStringLiteral("Invoice copy")}));
        // With flexible matching a field in another spelling holds the phrase: the row was
        // found through its notes, not only through its page.
        QVERIFY(ArchiveQuery::fieldsHold(QStringLiteral("مدرسه"), {QStringLiteral("مدرسة البنات")}, true));
        // Same phrase and field as the check before; only the switch differs.
        QVERIFY(!ArchiveQuery::fieldsHold(QStringLiteral("مدرسه"), {QStringLiteral("مدرسة البنات")}, false));
        ArchiveSearchInput input;
        input.phrase = QStringLiteral("x");
        // pictureText is not set here, so this also holds its default to being on.
        QCOMPARE(ArchiveQuery::compose(input, {}).request.pageTextPhrase, QStringLiteral("x"));
        QVERIFY(!ArchiveQuery::compose(input, {}).request.pageTextFolded);
        input.flexibleArabic = true;
        QVERIFY(ArchiveQuery::compose(input, {}).request.pageTextFolded);
        // flexibleArabic stays on from above; switching off the picture text alone has to empty
        // the phrase.
        input.pictureText = false;
        QVERIFY(ArchiveQuery::compose(input, {}).request.pageTextPhrase.isEmpty());
    }

    void fileInformationShowsThePageText()
    {
        QVERIFY(OcrQueue::pageTextNote(m_dataDir, 1, 1).contains(QStringLiteral("المدرسة")));
        // No item 9 of card 9 was archived, and the note for it is empty.
        QVERIFY(OcrQueue::pageTextNote(m_dataDir, 9, 9).isEmpty());
    }
};

QTEST_MAIN(TestOcrSearch)
#include "tst_ocrsearch.moc"
