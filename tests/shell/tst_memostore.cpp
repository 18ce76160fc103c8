/*
 * Runs MemoStore against database rows that it did not write itself. The database tests each build
 * a MemoFixture, stop if it is not valid, put rows in through it, and then open a MemoStore on the
 * same data folder, so the two meet only in the stored data. Reads are compared by row number and
 * field, and saves are checked by reading the raw row back through the fixture. The due check and
 * the text helpers are static and are called without a database.
 */
#include <QTest>

#include "MemoFixture.h"
#include "../LocalTimeZone.h"
#include "MemoStore.h"

// Memos on the FILESERVER item rows of a real database.
class tst_MemoStore final : public QObject
{
    Q_OBJECT

private:
    // Reduces memos to their row numbers in list order, so one comparison catches a missing row,
    // an extra row and a wrong order.
    static QList<int> snsOf(const QList<MemoRecord> &memos)
    {
        QList<int> sns;
        for (const MemoRecord &memo : memos)
            sns << memo.sn;
        return sns;
    }

private Q_SLOTS:
    // A user's memos: reminder on, addressed to him in any letter case, in sn order.
    void memosOfAUser()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        // Read once and reused for the rows and the expected value, so a run that crosses midnight
        // still compares equal dates.
        const QDate today = QDate::currentDate();
        const int lower = db.addItem({"a.tif", "kw", "ali", "one", today, true});
        // Same user as the query, so the reminder flag alone must keep this row out.
        db.addItem({"b.tif", "kw", "ALI", "off", today, false});
        db.addItem({"c.tif", "kw", "OMAR", "other", today, true});
        // The searched name is a prefix of this one; a match on the beginning of the name would
        // let the row in.
        db.addItem({"d.tif", "kw", "ALIX", "longer name", today, true});
        // Dated tomorrow: the list holds memos that are not due yet, since being due is a separate
        // question answered by isDue.
        const int upper = db.addItem({"e.tif", "kw", "ALI", "two", today.addDays(1), true});
        const int quote = db.addItem({"f.tif", "kw", "O'Neil", "three", today, true});

        const MemoStore store(db.dataDir());
        QString error;
        const QList<MemoRecord> memos = store.memosOf(QStringLiteral("ALI"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(snsOf(memos), QList<int>({lower, upper}));
        const MemoRecord first = memos.constFirst();
        QCOMPARE(first.fileName, QStringLiteral("a.tif"));
        QCOMPARE(first.keywords, QStringLiteral("kw"));
        QCOMPARE(first.text, QStringLiteral("one"));
        QCOMPARE(first.reminderDate, today);
        QCOMPARE(first.entryDate, QDate(2020, 3, 4));
        QVERIFY(first.remind);
        // The lower-case query must find the mixed-case row, so letter case is ignored on both
        // sides, and the apostrophe has to reach the comparison as part of the name.
        QCOMPARE(snsOf(store.memosOf(QStringLiteral("o'neil"))), QList<int>({quote}));
        // Pasted into the SQL text, this name would close the literal and its OR would match other
        // rows. An empty list shows it is compared as one whole name.
        QVERIFY(store.memosOf(QStringLiteral("ALI' OR '1'='1")).isEmpty());
    }

    // The offset is in days from the reference day, negative for the past.
    void dueOnlyOnTheDay_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<bool>("due");
        QTest::newRow("today") << 0 << true;
        QTest::newRow("yesterday") << -1 << false;
        QTest::newRow("tomorrow") << 1 << false;
    }
    void dueOnlyOnTheDay()
    {
        QFETCH(int, offset);
        QFETCH(bool, due);
        // A fixed leap day keeps the clock out of the test: offset 1 gives 1 March 2024 and offset
        // -1 gives 28 February.
        const QDate today(2024, 2, 29);
        MemoRecord memo;
        memo.reminderDate = today.addDays(offset);
        QCOMPARE(MemoStore::isDue(memo, today), due);
        // A record left at its defaults must not count as due.
        QVERIFY(!MemoStore::isDue(MemoRecord(), today));
    }

    void texts()
    {
        MemoRecord memo;
        memo.fileName = QStringLiteral("scan.tif");
        memo.keywords = QStringLiteral("عقد");
        memo.text = QStringLiteral("راجع");
        // The title is built from the file name and keywords without the memo text; its leading
        // space and double spaces are part of the expected value.
        QCOMPARE(MemoStore::titleOf(memo), QStringLiteral(" الملف / scan.tif  /  عقد"));
        QCOMPARE(MemoStore::reminderText(memo), QStringLiteral("scan.tif\nعقد\nراجع"));
        QCOMPARE(MemoStore::dateText(QDate(2024, 3, 5)), QStringLiteral("5/3/2024")); // day/month/year
        // An invalid date becomes empty text, not a row of zeros or separators.
        QCOMPARE(MemoStore::dateText(QDate()), QString());
    }

    // Save writes the four memo fields and nothing else; twice in a row keeps the latest.
    void saveWritesOnlyTheMemoFields()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const int sn = db.addItem({"a.tif", "kw", "", "", QDate(), false});
        // The raw row is captured before any save, as the reference for the untouched fields.
        CDFSet before(db.dataDir());
        QVERIFY(db.readItem(sn, before));

        const MemoStore store(db.dataDir());
        QString error;
        // No user of this name was added to the table, yet the save must succeed.
        QVERIFY2(store.save(sn, {"nobody yet", "first", QDate(2025, 1, 2), true}, &error), qPrintable(error));
        // Differs from the first save in all four fields, so a value left over from it would show.
        // The line break must survive storage.
        QVERIFY2(store.save(sn, {"omar", "second\nline", QDate(2025, 6, 7), false}, &error), qPrintable(error));

        CDFSet after(db.dataDir());
        QVERIFY(db.readItem(sn, after));
        QCOMPARE(after.m_s10, QStringLiteral("omar"));
        QCOMPARE(after.m_s11, QStringLiteral("second\nline"));
        QCOMPARE(after.m_d3.date(), QDate(2025, 6, 7));
        QVERIFY(!after.m_b1);
        // Everything else as it was.
        after.m_s10 = before.m_s10;
        // The saved values are overwritten with the old ones, so that the comparison below can
        // fail only on fields that save should not touch.
        after.m_s11 = before.m_s11;
        after.m_d3 = before.m_d3;
        // Puts the fields in one list so that a single comparison covers them. The flag m_b1 is
        // not in it because it is checked on its own above.
        const auto fields = [](const CDFSet &s) {
            return QVariantList{s.m_n1, s.m_n2, s.m_n3, s.m_s1, s.m_s2, s.m_s5, s.m_s6, s.m_d1, s.m_d2,
                                s.m_d3, s.m_s10, s.m_s11, s.m_b2, s.m_b3, s.m_b4};
        };
        QCOMPARE(fields(after), fields(before));
        QCOMPARE(store.load(sn)->text, QStringLiteral("second\nline"));
    }

    // Where the clock skips midnight the reminder date is still stored, as the start of its day.
    void reminderDateWithoutMidnight()
    {
        // Declared before the fixture and the store and therefore destroyed after them, so the
        // zone is in force for the whole save and load.
        const LocalTimeZone zone(MidnightGapZone);
        QVERIFY(!QDateTime(midnightGapDay(), QTime(0, 0)).isValid()); // the zone really skips 00:00
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const int sn = db.addItem({"a.tif", "kw", "ALI", "", QDate(), false});
        const MemoStore store(db.dataDir());
        QString error;
        QVERIFY2(store.save(sn, {"ALI", "x", midnightGapDay(), true}, &error), qPrintable(error));
        // A date joined to 00:00 would be an invalid time here; getting the same day back shows
        // that the save avoided that.
        QCOMPARE(store.load(sn)->reminderDate, midnightGapDay());
        QCOMPARE(MemoStore::isDue(*store.load(sn), midnightGapDay()), true);
    }

    // A row deleted since it was listed: nothing to show, and Save says why it cannot write.
    void vanishedRow()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        const int sn = db.addItem({"a.tif", "kw", "ALI", "x", QDate::currentDate(), true});
        // The number belonged to a real row until now, as it would for a memo listed earlier.
        QVERIFY(db.removeItem(sn));

        const MemoStore store(db.dataDir());
        QString error;
        QVERIFY(!store.load(sn, &error));
        // A missing row is no error for load: an empty result with an empty message means gone,
        // while a message means the database could not be read.
        QVERIFY(error.isEmpty());
        QVERIFY(!store.save(sn, {"ALI", "y", QDate::currentDate(), true}, &error));
        QCOMPARE(error, MemoStore::VanishedMessage);
    }

    // MASTER is in the new database already. ZAID is added before ALI, so a list sorted by name
    // would fail the comparison.
    void usersInTableOrder()
    {
        MemoFixture db;
        QVERIFY2(db.isValid(), qPrintable(db.error()));
        QVERIFY(db.addUser(QStringLiteral("ZAID")));
        QVERIFY(db.addUser(QStringLiteral("ALI")));
        QString error;
        QCOMPARE(MemoStore(db.dataDir()).userNames(&error), QStringList({"MASTER", "ZAID", "ALI"}));
        QVERIFY(error.isEmpty());
    }

    // The folder exists but holds no database, so list, load and save must each report a message
    // of their own.
    void notADatabaseFolder()
    {
        QTemporaryDir empty;
        const MemoStore store(empty.path());
        QString error;
        QVERIFY(store.memosOf(QStringLiteral("ALI"), &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // Cleared between calls, or the message of the previous call would satisfy the next check.
        error.clear();
        QVERIFY(!store.load(2, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(!store.save(2, {}, &error));
        QVERIFY(!error.isEmpty());
        // Failing to open the database must not be mistaken for a deleted row.
        QVERIFY(error != MemoStore::VanishedMessage);
    }
};

QTEST_GUILESS_MAIN(tst_MemoStore)
#include "tst_memostore.moc"
