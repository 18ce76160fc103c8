#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include "CClaSet.h"
#include "CDFSet.h"
#include "CFLOWSET.h"
#include "CUserSet.h"
#include "Database.h"
#include "DbFixture.h"

using namespace DbFixture;

class tst_RecordSet final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void emptyResultCountsZero();
    void walkSelectedThenAdded();
    void queryWithParameters();
    void valuesRoundTrip();
    void columnsReachTheirMembers();
    void editUpdateCancel();
    void removeWhileWalking();
    void refusedWrite_data();
    void refusedWrite();
    void rowsDeletedElsewhere();
    void editWritesOnlyItsChanges_data();
    void editWritesOnlyItsChanges();
    void badQuery_data();
    void badQuery();
    void twoProcessesAddRows();
    void addsAfterTheConnectionReopened();

private:
    QString archPath() const { return Database::filePath(m_dir.path(), DbFile::Arch); }
    int addCardRows(int card, const QStringList &names);

    QTemporaryDir m_dir;
};

void tst_RecordSet::init()
{
    // The results of the removals are ignored because the files do not exist before the first
    // test. Without the removals, keys and counts would carry over from the test before.
    QFile::remove(Database::filePath(m_dir.path(), DbFile::Classes));
    QFile::remove(Database::filePath(m_dir.path(), DbFile::Arch));
    QFile::remove(Database::filePath(m_dir.path(), DbFile::Users));
    QString error;
    QVERIFY2(Database::create(m_dir.path(), &error), qPrintable(error));
}

void tst_RecordSet::cleanup()
{
    // Runs after a failed test as well, so the next init does not delete files that this thread
    // still has open.
    Database::closeThreadConnections();
}

// Adds one FILESERVER row per name (s2) for card number card (n1); returns the first new sn.
int tst_RecordSet::addCardRows(int card, const QStringList &names)
{
    CDFSet set(m_dir.path());
    set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 0"));
    // Zero means that no key has been taken yet. update() puts the new key into m_sn, and only the
    // first one is kept. An empty name list returns 0.
    int first = 0;
    for (const QString &name : names) {
        set.addNew();
        set.m_n1 = card;
        set.m_s2 = name;
        if (!set.update())
            qWarning() << set.lastError();
        if (first == 0)
            first = set.m_sn;
    }
    return first;
}

void tst_RecordSet::emptyResultCountsZero()
{
    CDFSet set(m_dir.path());
    QVERIFY2(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 4242")), qPrintable(set.lastError()));
    QVERIFY(set.isOpen());
    QCOMPARE(set.recordCount(), 0);
    QVERIFY(set.isEOF());
    QVERIFY(set.isBOF());
    // With no current row, edit and remove return false but leave lastError empty, as do the
    // moves: an empty result is not an error.
    QVERIFY(!set.edit());
    QVERIFY(!set.remove());
    set.moveNext();
    set.movePrevious();
    QVERIFY(set.isEOF() && set.isBOF());
    QVERIFY(set.lastError().isEmpty());
}

void tst_RecordSet::walkSelectedThenAdded()
{
    // This row takes sn 2 and is not selected below, so the rows added through the set get 3 and
    // 4. A set that picked up the whole table would show "older" in the walk.
    addCardRows(3, {QStringLiteral("older")});
    CDFSet set(m_dir.path());
    // The doubled space and the closing semicolon with blanks around it must be accepted; only a
    // second statement is refused, see badQuery_data.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER  WHERE sn=1 ; ")));
    QCOMPARE(set.recordCount(), 1);
    QCOMPARE(set.m_sn, 1);

    for (const QString &name : {QStringLiteral("first added"), QStringLiteral("second added")}) {
        QVERIFY(set.addNew());
        QCOMPARE(set.m_sn, 0); // every member starts empty
        QVERIFY(set.m_s2.isEmpty());
        set.m_n1 = 9;
        set.m_s2 = name;
        QVERIFY2(set.update(), qPrintable(set.lastError()));
        QVERIFY(set.m_sn > 2); // the key the database gave
    }
    // One selected row plus two added ones: added rows join the open set although the query ran
    // before they existed and n1 = 9 has no part in its condition.
    QCOMPARE(set.recordCount(), 3);

    QStringList forward;
    for (set.moveFirst(); !set.isEOF(); set.moveNext())
        forward.append(QString::number(set.m_sn) + QLatin1Char(':') + set.m_s2);
    QCOMPARE(forward, (QStringList{"1:", "3:first added", "4:second added"}));
    // Walking off one end sets only that end's flag. Both flags are true together only when there
    // is no row, as in emptyResultCountsZero.
    QVERIFY(!set.isBOF());

    QStringList backward;
    for (set.moveLast(); !set.isBOF(); set.movePrevious())
        backward.append(set.m_s2);
    QCOMPARE(backward, (QStringList{"second added", "first added", ""}));
    QVERIFY(!set.isEOF());

    // A new open sees both added rows in table order.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 9 ORDER BY sn DESC")));
    QCOMPARE(set.recordCount(), 2);
    // DESC puts sn 4 before sn 3, and open() makes the first row of the result current.
    QCOMPARE(set.m_s2, QStringLiteral("second added"));
}

void tst_RecordSet::queryWithParameters()
{
    addCardRows(5, {QStringLiteral("a"), QStringLiteral("b'); DROP TABLE FILESERVER; --"), QStringLiteral("c")});
    CDFSet set(m_dir.path());
    // Parameters fill the placeholders from left to right: n1 = 5, then s2 <> 'a'. That leaves two
    // of the three rows, "c" first because of DESC.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND s2 <> ? ORDER BY s2 DESC"),
                     {5, QStringLiteral("a")}));
    QCOMPARE(set.recordCount(), 2);
    QCOMPARE(set.m_s2, QStringLiteral("c"));
    set.moveNext();
    QCOMPARE(set.m_s2, QStringLiteral("b'); DROP TABLE FILESERVER; --"));
    // Three added rows and the one from init. The table still exists, so the quote and the
    // semicolons in the name were stored as text and not run as SQL.
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT COUNT(*) FROM FILESERVER")).toInt(), 4);
}

void tst_RecordSet::valuesRoundTrip()
{
    const QString memo = QStringLiteral("سطر طويل من النص ").repeated(40); // longer than 255
    const QDateTime due(QDate(2024, 2, 29), QTime(13, 45, 10));
    // The amount is a whole number of ten-thousandths, kept in 64 bits; it is far beyond 32 bits,
    // so narrowing anywhere on the way would show.
    const qint64 amount = Q_INT64_C(123456789012345); // 12,345,678,901.2345

    CFLOWSET set(m_dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FLOW WHERE sn = 1")));
    QVERIFY(set.addNew());
    set.m_n10 = -5;
    set.m_s12 = QStringLiteral("الجهة 'أ'");
    set.m_m1 = memo;
    set.m_g3 = 2.5;
    set.m_d1 = due;
    set.m_b4 = true;
    set.m_cr15 = amount;
    set.m_cr1 = -1;
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    const int key = set.m_sn;

    // How the values are stored.
    const auto stored = [&](const QString &expression) {
        return scalar(archPath(), QStringLiteral("SELECT %1 FROM FLOW WHERE sn = %2").arg(expression).arg(key));
    };
    QCOMPARE(stored(QStringLiteral("d1")).toString(), QStringLiteral("2024-02-29T13:45:10"));
    // Members left alone after addNew are stored by type: an unset date as NULL, an unset flag as
    // 0 and an unset text as an empty string, not NULL.
    QCOMPARE(stored(QStringLiteral("d16 IS NULL")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("b4")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("b1")).toInt(), 0);
    QCOMPARE(stored(QStringLiteral("cr15")).toLongLong(), amount);
    QCOMPARE(stored(QStringLiteral("s1 = ''")).toInt(), 1);
    QCOMPARE(stored(QStringLiteral("typeof(g3)")).toString(), QStringLiteral("real"));

    // And read back.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FLOW WHERE sn = ?"), {key}));
    QCOMPARE(set.recordCount(), 1);
    QCOMPARE(set.m_n10, -5);
    QCOMPARE(set.m_s12, QStringLiteral("الجهة 'أ'"));
    QCOMPARE(set.m_m1, memo);
    QCOMPARE(set.m_g3, 2.5);
    QCOMPARE(set.m_d1, due);
    // The stored NULL comes back as an invalid QDateTime, so isValid() tells whether a date was
    // set.
    QVERIFY(!set.m_d16.isValid());
    QVERIFY(set.m_b4);
    QVERIFY(!set.m_b1);
    QCOMPARE(set.m_cr15, amount);
    QCOMPARE(set.m_cr1, Q_INT64_C(-1));
}

// Each column written by name is read into the member of the same name, including the
// columns whose table order is not their numeric order.
void tst_RecordSet::columnsReachTheirMembers()
{
    // The values are written by column name outside the set, and all differ within a type. If the
    // set read a column into its neighbour's member, a comparison below would fail; writing
    // through the set could hide that, since the same mix-up would happen both ways.
    withRawConnection(archPath(), [](QSqlDatabase &db) {
        QSqlQuery(db).exec(QStringLiteral(
            "UPDATE FILESERVER SET n10 = 10, s9 = 'nine', s10 = 'ten', s11 = 'eleven', s12 = 'twelve', "
            "m3 = 'description', g2 = 0.25, d3 = '2023-12-31T00:00:00', b3 = 1 WHERE sn = 1"));
        return 0;
    });
    CDFSet items(m_dir.path());
    // Without SQL, open() uses the class's own query. The table has just the row from init, so
    // that row is current.
    QVERIFY(items.open());
    QCOMPARE(items.m_n10, 10);
    QCOMPARE(items.m_s9, QStringLiteral("nine"));
    QCOMPARE(items.m_s10, QStringLiteral("ten"));
    QCOMPARE(items.m_s11, QStringLiteral("eleven"));
    QCOMPARE(items.m_s12, QStringLiteral("twelve"));
    QCOMPARE(items.m_m3, QStringLiteral("description"));
    QCOMPARE(items.m_g2, 0.25);
    QCOMPARE(items.m_d3, QDateTime(QDate(2023, 12, 31), QTime(0, 0)));
    QVERIFY(items.m_b3 && !items.m_b2 && !items.m_b4);

    withRawConnection(Database::filePath(m_dir.path(), DbFile::Users), [](QSqlDatabase &db) {
        QSqlQuery(db).exec(QStringLiteral("UPDATE USERS SET s3 = '@1@', s4 = 'four', docmod = 0, ex8 = 3"));
        return 0;
    });
    CUserSet users(m_dir.path());
    QVERIFY(users.open());
    QCOMPARE(users.m_id, 1);
    QCOMPARE(users.m_s3, QStringLiteral("@1@"));
    QCOMPARE(users.m_s4, QStringLiteral("four"));
    QCOMPARE(users.m_docmod, 0);
    // The update above does not touch printjob; 7 is the value the user already has when the file
    // is created.
    QCOMPARE(users.m_printjob, 7);
    QCOMPARE(users.m_ex8, 3);

    withRawConnection(Database::filePath(m_dir.path(), DbFile::Classes), [](QSqlDatabase &db) {
        QSqlQuery(db).exec(QStringLiteral("INSERT INTO Class (n5, n6, n20, s1, s10, f3) VALUES (12, 'six', 20, '12', 'ten', 1.5)"));
        return 0;
    });
    CClaSet classes(m_dir.path());
    QVERIFY(classes.open());
    QCOMPARE(classes.m_n5, 12);
    // In Class, n6 holds text although n5 and n20 hold integers.
    QCOMPARE(classes.m_n6, QStringLiteral("six"));
    QCOMPARE(classes.m_n20, 20);
    QCOMPARE(classes.m_s1, QStringLiteral("12"));
    QCOMPARE(classes.m_s10, QStringLiteral("ten"));
    QCOMPARE(classes.m_f3, 1.5);
}

void tst_RecordSet::editUpdateCancel()
{
    CClaSet set(m_dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM Class ORDER BY sn ;")));
    QVERIFY(set.addNew());
    set.m_s1 = QStringLiteral("3");
    set.m_s2 = QStringLiteral("العقود");
    QVERIFY(set.update());
    // A successful update() ends the add, so a second call has nothing to write and fails with an
    // error text.
    QVERIFY(!set.update()); // nothing pending any more
    QVERIFY(!set.lastError().isEmpty());

    // The added row is reached with move last; its s4 is set to its own key.
    set.moveLast();
    QCOMPARE(set.m_s2, QStringLiteral("العقود"));
    // The key exists only once the row has been inserted, so storing it in the row's own s4 takes
    // a second round of edit and update.
    QVERIFY(set.edit());
    set.m_s4 = QString::number(set.m_sn);
    QVERIFY2(set.update(), qPrintable(set.lastError()));

    QVERIFY(set.edit());
    set.m_s2 = QStringLiteral("not kept");
    // Ends the edit and puts the row's values back into the members, so the update() that follows
    // has nothing pending either.
    set.cancelUpdate();
    QCOMPARE(set.m_s2, QStringLiteral("العقود"));
    QVERIFY(!set.update());

    // Opening the same object again replaces its rows, and the values now come from the database
    // and not from what the members still held.
    QVERIFY(set.open(QStringLiteral("SELECT * FROM Class WHERE s1 = ?"), {QStringLiteral("3")}));
    QCOMPARE(set.recordCount(), 1);
    QCOMPARE(set.m_s2, QStringLiteral("العقود"));
    QCOMPARE(set.m_s4, QString::number(set.m_sn));
}

void tst_RecordSet::removeWhileWalking()
{
    addCardRows(7, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    addCardRows(8, {QStringLiteral("other card")});
    CDFSet set(m_dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 7")));
    QCOMPARE(set.recordCount(), 3);

    // Delete the middle row: the walk goes on with the row after it.
    set.moveNext();
    QCOMPARE(set.m_s2, QStringLiteral("b"));
    QVERIFY(set.remove());
    // The members may still hold the removed row's values, but edit and remove are refused until a
    // move makes another row current.
    QVERIFY(!set.remove()); // no current row until the next move
    QVERIFY(!set.edit());
    set.moveNext();
    QCOMPARE(set.m_s2, QStringLiteral("c"));
    QCOMPARE(set.recordCount(), 2);

    // Removing in the loop skips no row: after remove() the set stands between rows, and
    // moveNext() goes to the one that followed. Here "a" goes first, then "c".
    for (set.moveFirst(); !set.isEOF(); set.moveNext())
        QVERIFY(set.remove());
    QCOMPARE(set.recordCount(), 0);
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT COUNT(*) FROM FILESERVER WHERE n1 = 7")).toInt(), 0);
    // The rows left are the one from init and the one for card 8, so only the walked rows were
    // deleted.
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT COUNT(*) FROM FILESERVER")).toInt(), 2);
}

void tst_RecordSet::refusedWrite_data()
{
    QTest::addColumn<bool>("users"); // USERS.user, else Class.s1
    QTest::addColumn<QString>("existing");
    QTest::addColumn<QString>("repeated");

    QTest::newRow("class code") << false << "12" << "12";
    QTest::newRow("user name, same case") << true << "Ali" << "Ali";
    QTest::newRow("user name, other case") << true << "Ali" << "aLI";
    // Nothing is added first: the name clashes with a user that a newly created file already
    // contains. User names are compared without regard to case.
    QTest::newRow("MASTER in lower case") << true << "" << "master";
}

void tst_RecordSet::refusedWrite()
{
    QFETCH(bool, users);
    QFETCH(QString, existing);
    QFETCH(QString, repeated);

    const auto check = [&](auto &set, QString &value, const QString &table) {
        const QString path = Database::filePath(m_dir.path(), users ? DbFile::Users : DbFile::Classes);
        QVERIFY(set.open());
        if (!existing.isEmpty()) {
            QVERIFY(set.addNew());
            value = existing;
            QVERIFY2(set.update(), qPrintable(set.lastError()));
        }
        QVERIFY(set.addNew());
        value = QStringLiteral("unrelated");
        QVERIFY(set.update());
        const int rows = scalar(path, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt();

        // A repeated value is refused, naming the rule; nothing is written.
        QVERIFY(set.addNew());
        value = repeated;
        QVERIFY(!set.update());
        QVERIFY2(set.lastError().contains(QLatin1String("UNIQUE")), qPrintable(set.lastError()));
        // Said in Arabic, the engine's words kept left to right for whoever looks into it.
        QVERIFY2(set.lastError().startsWith(QStringLiteral("رفضت قاعدة البيانات"))
                     && set.lastError().contains(QStringLiteral("لا يقبل التكرار")),
                 qPrintable(set.lastError()));
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), rows);

        // The add stays pending: a corrected value can still be written.
        value = QStringLiteral("corrected");
        QVERIFY2(set.update(), qPrintable(set.lastError()));

        // Changing an existing row to a repeated value is refused the same way.
        set.moveLast();
        QCOMPARE(value, QStringLiteral("corrected"));
        QVERIFY(set.edit());
        value = repeated;
        QVERIFY(!set.update());
        QVERIFY(!set.lastError().isEmpty());
        set.cancelUpdate();
        QCOMPARE(value, QStringLiteral("corrected"));
        QCOMPARE(scalar(path, QStringLiteral("SELECT COUNT(*) FROM ") + table).toInt(), rows + 1);
    };
    if (users) {
        CUserSet set(m_dir.path());
        check(set, set.m_user, QStringLiteral("USERS"));
    } else {
        CClaSet set(m_dir.path());
        check(set, set.m_s1, QStringLiteral("Class"));
    }
}

void tst_RecordSet::rowsDeletedElsewhere()
{
    const int first = addCardRows(4, {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    CDFSet set(m_dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 4 ORDER BY sn")));
    QCOMPARE(set.m_s2, QStringLiteral("a"));

    const auto deleteElsewhere = [&](int sn) {
        withRawConnection(archPath(), [&](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(QStringLiteral("DELETE FROM FILESERVER WHERE sn = ?"));
            query.addBindValue(sn);
            return query.exec();
        });
    };

    // A row another workstation deleted is skipped.
    deleteElsewhere(first + 1);
    set.moveNext();
    QCOMPARE(set.m_s2, QStringLiteral("c"));
    QVERIFY(set.lastError().isEmpty());
    QCOMPARE(set.recordCount(), 2);

    // Deleted between edit and update: reported, nothing written.
    QVERIFY(set.edit());
    set.m_s2 = QStringLiteral("changed");
    deleteElsewhere(first + 2);
    QVERIFY(!set.update());
    QVERIFY2(set.lastError().contains(QStringLiteral("حذف مستخدم آخر")), qPrintable(set.lastError()));
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT COUNT(*) FROM FILESERVER WHERE n1 = 4")).toInt(), 1);

    // Deleted before edit: reported too.
    set.moveFirst();
    QCOMPARE(set.m_s2, QStringLiteral("a"));
    deleteElsewhere(first);
    QVERIFY(!set.edit());
    QVERIFY2(set.lastError().contains(QStringLiteral("حذف مستخدم آخر")), qPrintable(set.lastError()));
    set.moveFirst();
    QVERIFY(set.isEOF());
    QCOMPARE(set.recordCount(), 0);
}

// Another workstation writes the row between this edit() and update(): only the columns this
// edit changed are written, and a column the other one changed too is not overwritten.
void tst_RecordSet::editWritesOnlyItsChanges_data()
{
    // Both statements may be empty, which means that nothing is run at that point. The row starts
    // with s2 'name', s3 'notes' and n6 10, and the edit always sets s2 to 'ours'.
    QTest::addColumn<QString>("before");  // run elsewhere before the row is read
    QTest::addColumn<QString>("between"); // run elsewhere between edit() and update()
    QTest::addColumn<bool>("conflict");
    QTest::addColumn<QString>("s2");
    QTest::addColumn<QString>("s3");

    QTest::newRow("nothing elsewhere") << "" << "" << false << "ours" << "notes";
    // s3 and n6 were not touched by this edit, so the values written elsewhere must survive next
    // to the new s2.
    QTest::newRow("other column changed elsewhere")
        << "" << "UPDATE FILESERVER SET s3 = 'theirs', n6 = 99 WHERE sn = ?" << false << "ours" << "theirs";
    QTest::newRow("same column changed elsewhere")
        << "" << "UPDATE FILESERVER SET s2 = 'theirs' WHERE sn = ?" << true << "theirs" << "notes";
    // 'name' and 'NAME' count as different, so the check for a change made elsewhere has to be
    // case-sensitive.
    QTest::newRow("same column, letter case only")
        << "" << "UPDATE FILESERVER SET s2 = 'NAME' WHERE sn = ?" << true << "NAME" << "notes";
    // A column that was NULL when read and still is NULL is no conflict. In SQL, s2 = NULL is
    // never true, so a plain comparison with the old value would miss this row.
    QTest::newRow("changed column stored as NULL")
        << "UPDATE FILESERVER SET s2 = NULL WHERE sn = ?" << "" << false << "ours" << "notes";
    QTest::newRow("other column stored as NULL, set elsewhere")
        << "UPDATE FILESERVER SET s3 = NULL WHERE sn = ?"
        << "UPDATE FILESERVER SET s3 = 'theirs' WHERE sn = ?" << false << "ours" << "theirs";
}

void tst_RecordSet::editWritesOnlyItsChanges()
{
    QFETCH(QString, before);
    QFETCH(QString, between);
    QFETCH(bool, conflict);
    QFETCH(QString, s2);
    QFETCH(QString, s3);

    const int sn = addCardRows(5, {QStringLiteral("name")});
    // Requires exactly one changed row; a statement that hit nothing would otherwise let a case
    // pass without the situation it describes.
    const auto elsewhere = [&](const QString &sql) {
        if (sql.isEmpty())
            return;
        QVERIFY(withRawConnection(archPath(), [&](QSqlDatabase &db) {
            QSqlQuery query(db);
            query.prepare(sql);
            query.addBindValue(sn);
            return query.exec() && query.numRowsAffected() == 1;
        }));
    };
    elsewhere(QStringLiteral("UPDATE FILESERVER SET s3 = 'notes', n6 = 10 WHERE sn = ?"));
    elsewhere(before);

    CDFSet set(m_dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {sn}));
    QVERIFY(set.edit());
    set.m_s2 = QStringLiteral("ours");
    // Runs after edit() has taken the row's values and before update() compares them with the
    // file; earlier, the set would simply have read the new values.
    elsewhere(between);
    QCOMPARE(set.update(), !conflict);
    // The flag separates a conflict from a write that went through, so a caller need not compare
    // error texts.
    QCOMPARE(set.lastWriteConflicted(), conflict);
    if (conflict)
        QCOMPARE(set.lastError(), CDFSet::conflictMessage());

    const QString row = QStringLiteral(" FROM FILESERVER WHERE sn = ") + QString::number(sn);
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT s2") + row).toString(), s2);
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT s3") + row).toString(), s3);
    // Only the second data row changes n6 elsewhere. In the others it keeps the 10 set at the
    // start.
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT n6") + row).toInt(), between.contains("n6") ? 99 : 10);

    if (conflict) {
        // Working on the other workstation's values, the change goes through.
        set.cancelUpdate();
        QCOMPARE(set.m_s2, s2);
        QVERIFY(set.edit());
        set.m_s2 = QStringLiteral("ours");
        QVERIFY2(set.update(), qPrintable(set.lastError()));
        QCOMPARE(scalar(archPath(), QStringLiteral("SELECT s2") + row).toString(), QStringLiteral("ours"));
    }
}

void tst_RecordSet::badQuery_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("expectedWords");

    // The set finds its rows again by sn, so a query that leaves the key out is refused even
    // though it is valid SQL.
    QTest::newRow("key not selected") << "SELECT n1, s2 FROM FILESERVER" << "\"sn\"";
    QTest::newRow("malformed") << "SELEC * FRM FILESERVER" << "syntax error";
    QTest::newRow("unknown table") << "SELECT * FROM NOSUCH" << "no such table";
    QTest::newRow("two statements") << "SELECT * FROM FILESERVER; DELETE FROM FILESERVER" << "multiple statements";
}

void tst_RecordSet::badQuery()
{
    QFETCH(QString, sql);
    QFETCH(QString, expectedWords);

    CDFSet set(m_dir.path());
    QVERIFY(!set.open(sql));
    QVERIFY2(!set.lastError().isEmpty() && set.lastError().contains(expectedWords), qPrintable(set.lastError()));
    // A failed open() leaves the set closed and with both end flags true, so a loop over it does
    // not run even if the result was not checked.
    QVERIFY(!set.isOpen());
    QVERIFY(set.isEOF() && set.isBOF());
    // The row from init is still there, so the DELETE after the semicolon was not run.
    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT COUNT(*) FROM FILESERVER")).toInt(), 1);
}

void tst_RecordSet::twoProcessesAddRows()
{
    const int perProcess = 150;
    // The helper program must lie next to this test's executable. Its arguments are the database
    // directory, the number of rows and a prefix for their s2.
    const QString writer = QCoreApplication::applicationDirPath() + QLatin1String("/tst_db_writer");
    QVERIFY2(QFileInfo(writer).isExecutable(), qPrintable(writer));

    QProcess first;
    QProcess second;
    // Both are started before either is waited for, so that their writes can overlap.
    first.start(writer, {m_dir.path(), QString::number(perProcess), QStringLiteral("first-")});
    second.start(writer, {m_dir.path(), QString::number(perProcess), QStringLiteral("second-")});
    for (QProcess *process : {&first, &second}) {
        // Allows up to four minutes for each wait, as the two writers may hold each other up.
        QVERIFY(process->waitForFinished(240000));
        QVERIFY2(process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0,
                 process->readAllStandardError().constData());
    }

    CDFSet set(m_dir.path());
    QVERIFY(set.open());
    // 2 * 150 + 1 = 301, the extra row being the one from init. The counts by prefix below show
    // that neither writer lost rows to the other.
    QCOMPARE(set.recordCount(), 2 * perProcess + 1);
    for (const QString &tag : {QStringLiteral("first-"), QStringLiteral("second-")}) {
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE s2 LIKE ?"), {tag + QLatin1Char('%')}));
        QCOMPARE(set.recordCount(), perProcess);
    }
}

// A set keeps its insert prepared between adds: once the thread's connection was closed and
// opened again, the next add goes through the new connection, with its own values only.
void tst_RecordSet::addsAfterTheConnectionReopened()
{
    CDFSet set(m_dir.path());
    QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 0")));
    QVERIFY(set.addNew());
    set.m_n1 = 7;
    set.m_s2 = QStringLiteral("before");
    set.m_s6 = QStringLiteral("first only");
    QVERIFY2(set.update(), qPrintable(set.lastError()));

    Database::closeThreadConnections();
    QVERIFY(set.addNew());
    set.m_n1 = 7;
    set.m_s2 = QStringLiteral("after");
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    QVERIFY(set.addNew());
    set.m_n1 = 7;
    set.m_s2 = QStringLiteral("again");
    QVERIFY2(set.update(), qPrintable(set.lastError()));
    set.close();

    QCOMPARE(scalar(archPath(), QStringLiteral("SELECT group_concat(s2 || ':' || IFNULL(s6, ''), ',') FROM "
                                               "(SELECT s2, s6 FROM FILESERVER WHERE n1 = 7 ORDER BY sn)"))
                 .toString(),
             QStringLiteral("before:first only,after:,again:"));
}

QTEST_GUILESS_MAIN(tst_RecordSet)
#include "tst_RecordSet.moc"
