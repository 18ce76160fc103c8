/*
 * Runs CardTexts against a real SQLite database and real text files in a temporary directory.
 * initTestCase builds the folders and the database once, and the slots after it share them. Tests
 * that store texts there use card numbers of their own, so rows left by one don't disturb another.
 * Most follow one path: build TextRow lists, pass them to SaveTexts or ReplaceTexts, then check
 * both the rows read back from the FILESERVER table and the list that the call changed in place.
 * The remaining slots cover the phrase files and the hand-off file.
 */
#include "CardTexts.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "CDFSet.h"
#include "Database.h"

// Texts are stored as kind-55 rows numbered from the first item, empty ones dropped; replacing
// renumbers from 1 in one transaction; canned phrases read UTF-8 or code page 1256; the
// editor hand-off is exact code page 1256 bytes.
class TestCardTexts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Holds the database and also the phrase files, such as 4.txt.
    QString m_dataDir;
    // The root of the temporary directory; the COM folder for the hand-off file lies directly
    // below it.
    QString m_appDir;

    // Only title and text are set. The stored flag keeps its default, which the tests expect to
    // mean "not yet in the database".
    static TextRow newRow(const QString &title, const QString &text)
    {
        TextRow row;
        row.title = title;
        row.text = text;
        return row;
    }

    // Apart from the number, the fields are the same on every call, so a baseline from loadedKeys
    // and a later card() for the same number differ in nothing but the texts.
    static CardFields card(int number)
    {
        CardFields fields;
        fields.number = number;
        fields.date = QDate(2024, 5, 17);
        fields.name = QStringLiteral("عقد إيجار");
        fields.notes = QStringLiteral("ملاحظات");
        fields.editor = QStringLiteral("المحرر");
        fields.classCodes = {QStringLiteral("3"), QStringLiteral("12")};
        return fields;
    }

    // The row keys of a card's stored texts, as a dialog that shows the card holds them.
    // The card as a dialog loads it: the fields of card() and the stored texts.
    CardBaseline loadedKeys(int cardNumber) const
    {
        CardBaseline loaded;
        loaded.fields = card(cardNumber);
        // Reads the database at the moment of the call, so a test must take the baseline before
        // the change it wants the baseline not to know about.
        for (const TextRow &row : CardTexts::loadTexts(m_dataDir, cardNumber))
            loaded.texts.insert(row.rowKey, row);
        return loaded;
    }

    // (n2, s6, m1) of the card's text rows in item order.
    QList<std::tuple<int, QString, QString>> storedTexts(int cardNumber) const
    {
        QList<std::tuple<int, QString, QString>> texts;
        CDFSet set(m_dataDir);
        // The n3 filter leaves out the card's other items, and the order by n2 lets tests compare
        // by list position. A failed open gives the same empty list as a card without texts.
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 = 55 ORDER BY n2"), {cardNumber}))
            return texts;
        for (; !set.isEOF(); set.moveNext())
            texts.append({set.m_n2, set.m_s6, set.m_m1});
        return texts;
    }

    // Truncating matters because tests write the same path repeatedly with contents of different
    // lengths. The file is closed when the function returns, so the bytes are on disk before the
    // code under test reads them. A failed QVERIFY leaves only this helper, not the calling test.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Bounds how long a write waits for another connection's lock, so the test that holds the
        // write lock fails its call quickly.
        Database::setBusyTimeout(200);
        QVERIFY(m_dir.isValid());
        m_appDir = m_dir.path();
        m_dataDir = m_dir.filePath(QStringLiteral("DataBase"));
        QVERIFY(QDir().mkpath(m_dataDir));
        // The hand-off needs this folder to exist already: writeTextHandoff fails without it, as
        // textHandoffWithoutComFolder checks.
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("COM"))));
        QString error;
        QVERIFY2(Database::create(m_dataDir, &error), qPrintable(error));
    }

    void saveTextsStoresNonEmptyNewRows()
    {
        // The middle row has a title but no text, which shows that the text alone decides whether
        // a row counts as empty.
        QList<TextRow> rows = {newRow(QStringLiteral("أ"), QStringLiteral("a")), newRow(QStringLiteral("فارغ"), QString()),
                               newRow(QStringLiteral("ب"), QStringLiteral("b"))};
        QString error;
        QVERIFY2(CardTexts::SaveTexts(m_dataDir, card(10), 1, rows, &error), qPrintable(error));

        using Text = std::tuple<int, QString, QString>;
        QCOMPARE(storedTexts(10), (QList<Text>{{1, QStringLiteral("أ"), QStringLiteral("a")},
                                               {2, QStringLiteral("ب"), QStringLiteral("b")}}));
        QVERIFY(rows[0].stored && rows[2].stored);
        QVERIFY(!rows[1].stored); // stays new: it is stored once it gets a text
        // The skipped row uses up no number: the third list entry becomes item 2, not 3.
        QCOMPARE(rows[2].itemNumber, 2);

        // The card's fields are repeated on every row.
        CDFSet set(m_dataDir);
        // Looks at the second stored item, since checking the first would not show that later rows
        // carry the fields too.
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n2 = 2"), {10}));
        QVERIFY(!set.isEOF());
        QCOMPARE(set.m_n3, 55);
        // The codes 3 and 12 are joined with a separator before, between and after them.
        QCOMPARE(set.m_s1, QStringLiteral("@3@12@"));
        QCOMPARE(set.m_s2, QStringLiteral("عقد إيجار"));
        QCOMPARE(set.m_s3, QStringLiteral("ملاحظات"));
        QCOMPARE(set.m_s4, QStringLiteral("المحرر"));
        QCOMPARE(set.m_d1.date(), QDate(2024, 5, 17));

        // Stored rows are not stored again; a new row continues from the given number.
        rows[1].text = QStringLiteral("c");
        // Only rows[1] is still unstored, so it takes number 3. Inserting the other two again
        // would leave five rows instead of three.
        QVERIFY(CardTexts::SaveTexts(m_dataDir, card(10), 3, rows, &error));
        QCOMPARE(storedTexts(10).size(), 3);
        QCOMPARE(std::get<0>(storedTexts(10).at(2)), 3);
        QCOMPARE(std::get<2>(storedTexts(10).at(2)), QStringLiteral("c"));
    }

    void replaceTextsRenumbersFromOne()
    {
        const int number = 20;
        QList<TextRow> rows = {newRow(QStringLiteral("1"), QStringLiteral("first")),
                               newRow(QStringLiteral("2"), QStringLiteral("second")),
                               newRow(QStringLiteral("3"), QStringLiteral("third"))};
        QVERIFY(CardTexts::SaveTexts(m_dataDir, card(number), 1, rows));
        // A file item of the same card and a text of another card are not touched.
        CDFSet set(m_dataDir);
        // The query serves to open a set on the table; addNew then starts a row, the fields are
        // assigned, and update writes it.
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) && set.addNew());
        set.m_n1 = number;
        set.m_n2 = 1;
        // This item shares the card number and item number 1 with the first text, so only n3 keeps
        // the two apart.
        set.m_n3 = 1;
        set.m_s5 = QStringLiteral("scan.jpg");
        QVERIFY(set.update());
        QList<TextRow> other = {newRow(QString(), QStringLiteral("other card"))};
        QVERIFY(CardTexts::SaveTexts(m_dataDir, card(number + 1), 1, other));

        // Edit: the first text is deleted, the second emptied, a new one typed at the end.
        QList<TextRow> shown = CardTexts::loadTexts(m_dataDir, number);
        const CardBaseline loaded = loadedKeys(number);
        QCOMPARE(shown.size(), 3);
        // A text is deleted by being absent: its key is in the baseline but no longer in the shown
        // list.
        shown.removeFirst();
        shown.append(newRow(QStringLiteral("4"), QStringLiteral("fourth")));
        // The list is now second, an empty new row, third, fourth. The empty row takes no number,
        // so the others become 1, 2 and 3.
        shown.insert(1, newRow(QString(), QString()));
        QString error;
        QVERIFY2(CardTexts::ReplaceTexts(m_dataDir, loaded, card(number), shown, &error), qPrintable(error));

        using Text = std::tuple<int, QString, QString>;
        const QList<Text> expected = {{1, QStringLiteral("2"), QStringLiteral("second")},
                                      {2, QStringLiteral("3"), QStringLiteral("third")},
                                      {3, QStringLiteral("4"), QStringLiteral("fourth")}};
        QCOMPARE(storedTexts(number), expected);
        // The empty row is removed from the caller's list, taking it from four entries to three,
        // whereas SaveTexts leaves such a row in place.
        QCOMPARE(shown.size(), 3);
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(shown[i].itemNumber, i + 1);
            QVERIFY(shown[i].stored);
        }
        QCOMPARE(storedTexts(number + 1).size(), 1);
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? AND n3 = 1"), {number}));
        QCOMPARE(set.recordCount(), 1);

        // Removing every text leaves none.
        QList<TextRow> none;
        // The baseline is loaded afresh because it must contain the rows stored by the previous
        // replace; with an empty list, all of them count as deleted.
        QVERIFY(CardTexts::ReplaceTexts(m_dataDir, loadedKeys(number), card(number), none));
        QVERIFY(storedTexts(number).isEmpty());
    }

    // Two workstations on one card: A shows texts 1 and 2; B then adds text 3. A removes
    // text 1, retypes text 2 and types a new one: A's texts are renumbered from 1 and B's
    // text stays, numbered after them. A's retyped text keeps its row.
    void replaceTextsKeepsTextsAddedElsewhere()
    {
        const int number = 25;
        QList<TextRow> rows = {newRow(QStringLiteral("1"), QStringLiteral("first")),
                               newRow(QStringLiteral("2"), QStringLiteral("second"))};
        QVERIFY(CardTexts::SaveTexts(m_dataDir, card(number), 1, rows));
        QList<TextRow> shownByA = CardTexts::loadTexts(m_dataDir, number);
        // Must come before B's save. B's key is then missing from A's baseline, which is how
        // ReplaceTexts can tell a text added elsewhere from one that A deleted.
        const CardBaseline loadedByA = loadedKeys(number);
        const int secondKey = shownByA.at(1).rowKey;
        QList<TextRow> addedByB = {newRow(QStringLiteral("B"), QStringLiteral("from B"))};
        QVERIFY(CardTexts::SaveTexts(m_dataDir, card(number), 3, addedByB));

        shownByA.removeFirst();
        shownByA[0].text = QStringLiteral("second, retyped");
        shownByA.append(newRow(QStringLiteral("3"), QStringLiteral("new")));
        QString error;
        QVERIFY2(CardTexts::ReplaceTexts(m_dataDir, loadedByA, card(number), shownByA, &error), qPrintable(error));

        using Text = std::tuple<int, QString, QString>;
        // A's two remaining texts take 1 and 2, and B's text follows as 3.
        const QList<Text> expected = {{1, QStringLiteral("2"), QStringLiteral("second, retyped")},
                                      {2, QStringLiteral("3"), QStringLiteral("new")},
                                      {3, QStringLiteral("B"), QStringLiteral("from B")}};
        QCOMPARE(storedTexts(number), expected);
        // An unchanged key shows that the retyped text was updated in its row, not deleted and
        // inserted again.
        QCOMPARE(CardTexts::loadTexts(m_dataDir, number).at(0).rowKey, secondKey);
        QCOMPARE(shownByA.at(0).rowKey, secondKey);
        // The key of a newly inserted row is written back into the caller's list, so the list can
        // serve for a later edit.
        QVERIFY(shownByA.at(1).stored && shownByA.at(1).rowKey > 0);
    }

    // The texts of one card are stored together or not at all.
    void saveTextsAllOrNothing()
    {
        const int number = 27;
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(Database::filePath(m_dataDir, DbFile::Arch));
            QVERIFY(raw.open());
            // A trigger is part of the database file, so it outlives this connection and also
            // fires for the one SaveTexts uses. It makes a single chosen insert fail.
            QVERIFY(QSqlQuery(raw).exec(QStringLiteral(
                "CREATE TRIGGER refuse_boom BEFORE INSERT ON FILESERVER WHEN NEW.m1 = 'boom' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END")));
        }
        // Qt wants no QSqlDatabase object or query still using a connection when it is removed,
        // hence the inner block that ends first.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        // The refused text stands in the middle, so "a" has its turn before the failure and must
        // be undone with it.
        QList<TextRow> rows = {newRow(QString(), QStringLiteral("a")), newRow(QString(), QStringLiteral("boom")),
                               newRow(QString(), QStringLiteral("c"))};
        QString error;
        QVERIFY(!CardTexts::SaveTexts(m_dataDir, card(number), 1, rows, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(storedTexts(number).isEmpty());
        // The flags must match the rolled-back database: a row marked stored here would be skipped
        // by the next save and its text lost.
        for (const TextRow &row : rows)
            QVERIFY(!row.stored);
        {
            QSqlDatabase raw = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            raw.setDatabaseName(Database::filePath(m_dataDir, DbFile::Arch));
            QVERIFY(raw.open());
            // The database is shared with the later tests, so the trigger must not stay behind.
            QVERIFY(QSqlQuery(raw).exec(QStringLiteral("DROP TRIGGER refuse_boom")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
    }

    void replaceTextsKeepsOldTextsWhenLocked()
    {
        const int number = 30;
        QList<TextRow> rows = {newRow(QString(), QStringLiteral("kept"))};
        QVERIFY(CardTexts::SaveTexts(m_dataDir, card(number), 1, rows));

        {
            // Another workstation holds the write lock.
            QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
            other.setDatabaseName(Database::filePath(m_dataDir, DbFile::Arch));
            QVERIFY(other.open());
            QSqlQuery lock(other);
            // BEGIN IMMEDIATE takes SQLite's write lock at once without writing anything. Other
            // connections can still read, so loadedKeys works below while the replace cannot
            // write.
            QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));

            QList<TextRow> edited = {newRow(QString(), QStringLiteral("new"))};
            const QList<TextRow> before = edited;
            QString error;
            QVERIFY(!CardTexts::ReplaceTexts(m_dataDir, loadedKeys(number), card(number), edited, &error));
            QVERIFY(!error.isEmpty());
            // After a failure the caller's list is as it was, so the user's typed text is still
            // there for another try.
            QCOMPARE(edited.size(), before.size());
            QVERIFY(!edited[0].stored);
            QVERIFY(lock.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other"));
        QCOMPARE(storedTexts(number).size(), 1);
        QCOMPARE(std::get<2>(storedTexts(number).at(0)), QStringLiteral("kept"));
    }

    void missingDatabaseIsReported()
    {
        // The folder exists but has no database file in it, so the failures come from the missing
        // file and not from a missing folder.
        const QString empty = m_dir.filePath(QStringLiteral("NoDatabase"));
        QVERIFY(QDir().mkpath(empty));
        QList<TextRow> rows = {newRow(QString(), QStringLiteral("x"))};
        QString error;
        QVERIFY(!CardTexts::SaveTexts(empty, card(1), 1, rows, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!rows[0].stored);
        error.clear();
        QVERIFY(!CardTexts::ReplaceTexts(empty, {}, card(1), rows, &error));
        QVERIFY(!error.isEmpty());
        error.clear();
        QVERIFY(CardTexts::loadTexts(empty, 1, &error).isEmpty());
        QVERIFY(!error.isEmpty());
        // SQLite by default creates a missing file when it opens a database, so this checks that
        // none of the three failed calls left an empty one behind.
        QVERIFY(!QFile::exists(Database::filePath(empty, DbFile::Arch)));
    }

    void cannedPhrase_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString arabic = QStringLiteral("بسم الله الرحمن الرحيم");
        // The same phrase goes in once in each encoding and must come out equal. The encoder
        // returns a lazy result, which the QByteArray conversion below turns into bytes.
        QStringEncoder cp1256("windows-1256");
        QTest::newRow("utf-8") << arabic.toUtf8() << arabic;
        QTest::newRow("code page 1256") << QByteArray(cp1256.encode(arabic)) << arabic;
        // The explicit length 7 keeps the zero byte and "two" in the array; without it the
        // constructor would stop at the zero itself.
        QTest::newRow("up to the zero byte") << QByteArray("one\0two", 7) << QStringLiteral("one");
        // 600 two-byte letters: the limit falls after 500 of them.
        QTest::newRow("utf-8 cut at 1000 bytes") << QString(600, QChar(0x0628)).toUtf8() << QString(500, QChar(0x0628));
        // 999 bytes, then a two-byte letter cut in half: the half letter is dropped.
        QTest::newRow("utf-8 cut inside a letter")
            << (QByteArray(999, 'x') + QStringLiteral("ب").toUtf8()) << QString(999, QLatin1Char('x'));
        // A run of C7 bytes is not valid UTF-8, so it is read as code page 1256, where each byte
        // is one letter: 1200 bytes are cut to 1000 letters.
        QTest::newRow("code page 1256 cut at 1000 bytes") << QByteArray(1200, '\xC7') << QString(1000, QChar(0x0627));
    }

    void cannedPhrase()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        // Every data row overwrites the same phrase file, so the phrase must be read from disk on
        // each call.
        writeFile(m_dataDir + QStringLiteral("/4.txt"), bytes);
        QCOMPARE(CardTexts::cannedPhrase(m_dataDir, 4), expected);
    }

    void cannedPhraseMissing()
    {
        // The file exists, so the empty result for 0 comes from the number being out of range, not
        // from a missing file.
        writeFile(m_dataDir + QStringLiteral("/0.txt"), "zero");
        QVERIFY(CardTexts::cannedPhrase(m_dataDir, 0).isEmpty()); // only 1..9 are phrases
        // No test writes 7.txt: a valid number without a file gives an empty phrase, as does a
        // missing folder below.
        QVERIFY(CardTexts::cannedPhrase(m_dataDir, 7).isEmpty());
        QVERIFY(CardTexts::cannedPhrase(m_dir.filePath(QStringLiteral("nowhere")), 1).isEmpty());
    }

    void textHandoff()
    {
        const QString path = CardTexts::handoffFile(m_appDir);
        QCOMPARE(path, m_appDir + QStringLiteral("/COM/Text.txt"));
        writeFile(path, QByteArray(100, 'o')); // a longer old text is replaced whole

        // Starts as true so that the check below proves the call itself resets it.
        bool lost = true;
        QString error;
        QVERIFY2(CardTexts::writeTextHandoff(m_appDir, QStringLiteral("مرحبا\r\n1"), &error, &lost), qPrintable(error));
        QVERIFY(!lost);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // Five Arabic letters become one byte each, and the line break and digit stay as they are:
        // eight bytes, with no byte order mark and no trailing zero.
        QCOMPARE(file.readAll(), QByteArray("\xE3\xD1\xCD\xC8\xC7\r\n1"));
        file.close();

        // U+4E2D has no place in code page 1256 and becomes a question mark. The call still
        // succeeds, so the flag is the caller's only sign of the loss.
        QVERIFY(CardTexts::writeTextHandoff(m_appDir, QStringLiteral("a\u4E2Db"), &error, &lost));
        QVERIFY(lost);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("a?b"));
    }

    // The missing COM folder is reported as an error rather than created.
    void textHandoffWithoutComFolder()
    {
        QTemporaryDir bare;
        QString error;
        QVERIFY(!CardTexts::writeTextHandoff(bare.path(), QStringLiteral("x"), &error));
        QVERIFY(!error.isEmpty());
    }
};

// Provides a main with a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestCardTexts)
#include "tst_cardtexts.moc"
