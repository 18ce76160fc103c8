/*
 * Exercises the class hierarchy store against real database files, so that stored rows, refusals
 * and messages are checked together. Every test function, and every row of its data table, starts
 * on newly created databases in its own temporary folder. Tests mostly write through a
 * ClassificationStore and go straight to the recordsets for cards and for codes the store would
 * refuse. The usual pattern is to take a snapshot of all classes, make one call, check its
 * ClassResult and read the table again. The test with two administrators also starts the
 * class_admin program, which must lie beside the test executable.
 */
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CClaSet.h"
#include "CDFSet.h"
#include "ClassMarks.h"
#include "ClassificationStore.h"
#include "Database.h"

// The classification hierarchy over a real Classes/Arch database in a temporary folder.
class tst_ClassificationStore final : public QObject
{
    Q_OBJECT

private:
    // Set by init() and released by cleanup(), so it is null outside a running test. It is a
    // pointer so that the folder can be deleted at a chosen moment, after the connections into it
    // are closed.
    std::unique_ptr<QTemporaryDir> m_dir;

    QString dataDir() const { return m_dir->path(); }
    // Each call builds a new store, so nothing a test observes can come from state left in an
    // earlier store object.
    ClassificationStore store() const { return ClassificationStore(dataDir()); }

    // Adds a class as the dialog would, failing the test when it is refused.
    ClassRow addClass(const QString &code, const QString &name, const QString &parentCode = QString(),
                      const QString &parentName = QString())
    {
        // The entry's fields are parent code, parent name, code, name, notes and number. All are
        // strings, so two swapped values would still compile.
        const ClassResult result = store().add({parentCode, parentName, code, name, QString(), QString()});
        if (!result.ok || !result.row)
            qWarning("add %s refused: %s", qPrintable(code), qPrintable(result.detail));
        return result.row.value_or(ClassRow());
    }

    // A class as an older release may have stored it, its code unchecked: n5 is the value of
    // the code's leading digits.
    ClassRow addStoredClass(const QString &code, const QString &name)
    {
        // Writes through the recordset because add() refuses codes such as "07", "3b" or "1*",
        // which several tests need to find in the table.
        CClaSet set(dataDir());
        // The condition 0 = 1 matches no row: the set is opened only to append to it.
        if (!set.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) || !set.addNew())
            return {};
        set.m_s1 = code;
        // Different codes can get the same value this way: "012" gives 12 like "12", and "0x"
        // gives 0 like "abd".
        set.m_n5 = ClassMarks::codeValue(code);
        set.m_s2 = name;
        // The class goes directly under the root whatever its code, so no parent has to exist
        // first.
        set.m_n11 = ClassificationStore::RootCode;
        set.m_n12 = ClassificationStore::RootName;
        set.m_n15 = 1;
        if (!set.update()) {
            qWarning("stored class %s refused: %s", qPrintable(code), qPrintable(set.lastError()));
            return {};
        }
        // Read back through the store by the sn the set holds after update(), so callers get the
        // row as the store presents it. A failure gives a default ClassRow, which is why a test
        // may check the code before going on.
        return store().show(set.m_sn).row.value_or(ClassRow());
    }

    // One card item row carrying these class marks.
    bool addCard(const QString &marks)
    {
        // The marks are stored exactly as given. "@3@12@" puts the card in the classes 3 and 12;
        // nothing here checks that such classes exist.
        CDFSet cards(dataDir());
        if (!cards.open(QStringLiteral("SELECT * FROM FILESERVER WHERE 0 = 1")) || !cards.addNew())
            return false;
        cards.m_n1 = 1;
        cards.m_n3 = 1;
        cards.m_s1 = marks;
        return cards.update();
    }

    // Reads s4 straight from the table; the tests expect it to hold the row's own sn as text.
    // "<missing>" can never equal a number, so an absent row fails the comparison instead of
    // passing for an empty field.
    QString storedOwnSn(int sn) const
    {
        CClaSet set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM Class WHERE sn = ?"), {sn}) || set.isEOF())
            return QStringLiteral("<missing>");
        return set.m_s4;
    }

    // Serves as the before and after snapshot by which tests show that a refused call wrote
    // nothing: the two lists must agree in rows, fields and order. The warning matters because an
    // empty list alone does not tell an empty table from a failed load.
    QList<ClassRow> all() const
    {
        QString error;
        const QList<ClassRow> rows = store().loadAll(&error);
        if (!error.isEmpty())
            qWarning("loadAll: %s", qPrintable(error));
        return rows;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so rows of one
    // table never see each other's classes or cards.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        QVERIFY2(Database::create(dataDir(), &error), qPrintable(error));
    }

    // Runs after each data row too, also when a check failed and the test function returned early.
    void cleanup()
    {
        // The connections must go before the folder: an open database file cannot be deleted on
        // every platform, and a connection left open would point into a folder that no longer
        // exists.
        Database::closeThreadConnections();
        m_dir.reset();
    }

    // All four parent codes have the numeric value 0, which means the root: empty, "0", "00", and
    // "abc" with no leading digits. The number text is expected back as an integer, with the
    // cleared field stored as 0.
    void addAtRoot_data()
    {
        QTest::addColumn<QString>("parentCode");
        QTest::addColumn<QString>("number");
        QTest::addColumn<int>("storedNumber");
        QTest::newRow("empty parent, cleared number") << "" << "" << 0;
        QTest::newRow("zero parent") << "0" << "" << 0;
        QTest::newRow("parent code without digits") << "abc" << "" << 0;
        QTest::newRow("number field of a shown class") << "00" << "17" << 17;
    }
    void addAtRoot()
    {
        QFETCH(QString, parentCode);
        QFETCH(QString, number);
        QFETCH(int, storedNumber);
        // A class of code 0 must not be taken for the root's parent.
        addStoredClass(QStringLiteral("0x"), QStringLiteral("zero"));

        // The typed parent name is deliberately not the root's name. For a class at the root the
        // store must replace it, whereas addUnderParent() expects a typed name to be kept.
        const ClassResult result = store().add({parentCode, QStringLiteral("typed name"), QStringLiteral("12"),
                                                QStringLiteral("عقود"), QStringLiteral("notes"), number});
        QVERIFY2(result.ok, qPrintable(result.detail));
        const ClassRow row = *result.row;
        QCOMPARE(row.parentValue, 0);
        QCOMPARE(row.depth, 1);
        QCOMPARE(row.parentCode, QStringLiteral("main"));
        QCOMPARE(row.parentName, QStringLiteral("الارشيف"));
        QCOMPARE(row.code, QStringLiteral("12"));
        QCOMPARE(row.codeValue, 12);
        QCOMPARE(row.number, storedNumber);
        // The class must carry its own sn as text, which is known only once the row has been given
        // one.
        QCOMPARE(storedOwnSn(row.sn), QString::number(row.sn));
        // The new class comes last although the class "0x" was stored before it, and the row that
        // add() returned must equal the row loaded from the table.
        QCOMPARE(all().constLast(), row);
    }

    // The depth is one more than the parent's: 5 is at depth 1 and 51 at 2, so a class under 51
    // gets 3. The parent code text comes from the parent found, so typing "5x" gives "5"; with no
    // such parent it is the root's "main".
    void addUnderParent_data()
    {
        QTest::addColumn<QString>("parentCode");
        QTest::addColumn<int>("parentValue");
        QTest::addColumn<QString>("parentCodeText");
        QTest::addColumn<int>("depth");
        QTest::newRow("under a top-level class") << "5" << 5 << "5" << 2;
        QTest::newRow("leading digits name the parent") << "5x" << 5 << "5" << 2;
        QTest::newRow("under a second-level class") << "51" << 51 << "51" << 3;
        // Kept in n14 for a parent created later; meanwhile filed at the top level.
        QTest::newRow("unknown parent") << "77" << 77 << "main" << 1;
    }
    void addUnderParent()
    {
        QFETCH(QString, parentCode);
        QFETCH(int, parentValue);
        QFETCH(QString, parentCodeText);
        QFETCH(int, depth);
        addClass(QStringLiteral("5"), QStringLiteral("parent"));
        addClass(QStringLiteral("51"), QStringLiteral("child"), QStringLiteral("5"), QStringLiteral("parent"));

        // The code 900 clashes with neither 5 nor 51, so the parent is the only thing that varies
        // between the data rows.
        const ClassResult result = store().add({parentCode, QStringLiteral("as shown"), QStringLiteral("900"),
                                                QStringLiteral("new"), QString(), QString()});
        QVERIFY2(result.ok, qPrintable(result.detail));
        QCOMPARE(result.row->parentValue, parentValue);
        QCOMPARE(result.row->parentCode, parentCodeText);
        QCOMPARE(result.row->depth, depth);
        // The parent's name is stored as typed, not looked up: class 5 is called "parent", yet "as
        // shown" is kept, and likewise for the unknown parent 77.
        QCOMPARE(result.row->parentName, QStringLiteral("as shown"));
    }

    void repeatedCodeIsRefusedAndChangesNothing()
    {
        addClass(QStringLiteral("5"), QStringLiteral("first"));
        // A second class is needed for the modify half: changing its code from 6 to 5 runs into
        // the first class.
        const ClassRow other = addClass(QStringLiteral("6"), QStringLiteral("other"));
        const QList<ClassRow> before = all();

        const ClassResult added = store().add({QString(), QString(), QStringLiteral("5"),
                                               QStringLiteral("second"), QString(), QString()});
        QVERIFY(!added.ok);
        // The spaces inside this text are part of the comparison. add() has this message of its
        // own for a repeated code, while modify() below answers with RefusedMessage.
        QCOMPARE(added.message, QStringLiteral(" يوجد تصنيف سابق بنفس   الرمز"));
        // The user can mend a repeated code himself: no engine text comes with it.
        QCOMPARE(added.detail, QString());
        QCOMPARE(all(), before);

        const ClassResult modified = store().modify({QString(), QString(), QStringLiteral("5"),
                                                     QStringLiteral("renamed"), QString(),
                                                     QString::number(other.sn)},
                                                    other);
        QVERIFY(!modified.ok);
        QCOMPARE(modified.message, ClassificationStore::RefusedMessage);
        QCOMPARE(modified.detail, QString());
        QCOMPARE(all(), before);
    }

    // Any other refusal is not a repeated code: a message that says the class was not saved,
    // with the engine's explanation as the detail.
    void unexpectedRefusalKeepsTheEngineText()
    {
        // Must be added before the triggers exist, as they would refuse this insert as well.
        const ClassRow other = addClass(QStringLiteral("6"), QStringLiteral("other"));
        QSqlQuery query(Database::connection(dataDir(), DbFile::Classes));
        // The triggers abort each insert and update on Class with a text of their own. That gives
        // a refusal by the engine that has nothing to do with a repeated code.
        for (const char *event : {"INSERT", "UPDATE"}) {
            // arg() fills both places marked %1, giving for example "refuse_INSERT BEFORE INSERT".
            QVERIFY2(query.exec(QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON Class "
                                               "BEGIN SELECT RAISE(ABORT, 'disk quota exceeded'); END")
                                    .arg(QLatin1String(event))),
                     qPrintable(query.lastError().text()));
        }
        const QList<ClassRow> before = all();

        const ClassResult added = store().add({QString(), QString(), QStringLiteral("5"),
                                               QStringLiteral("new"), QString(), QString()});
        QVERIFY(!added.ok);
        QCOMPARE(added.message, ClassificationStore::SaveFailedMessage);
        // Looks for the trigger's text inside the detail rather than for equality, because the
        // database driver may add words around it.
        QVERIFY2(added.detail.contains(QStringLiteral("disk quota exceeded")), qPrintable(added.detail));

        // The code 7 is valid and free, so the store's own checks pass and the refusal can only
        // come from the trigger.
        const ClassResult modified = store().modify({QString(), QString(), QStringLiteral("7"),
                                                     QStringLiteral("renamed"), QString(),
                                                     QString::number(other.sn)},
                                                    other);
        QVERIFY(!modified.ok);
        QCOMPARE(modified.message, ClassificationStore::SaveFailedMessage);
        QVERIFY2(modified.detail.contains(QStringLiteral("disk quota exceeded")), qPrintable(modified.detail));
        QCOMPARE(all(), before);
    }

    void modifyRewritesCodeValueAndParent()
    {
        addClass(QStringLiteral("5"), QStringLiteral("parent"));
        const ClassRow shown = addClass(QStringLiteral("12"), QStringLiteral("old"));

        // The last field, the sn as text, names the class to change; the row passed after the
        // entry is the class as it was shown.
        const ClassResult result = store().modify({QStringLiteral("5"), QStringLiteral("parent"),
                                                   QStringLiteral("34"), QStringLiteral("new"),
                                                   QStringLiteral("n"), QString::number(shown.sn)},
                                                  shown);
        QVERIFY2(result.ok, qPrintable(result.detail));
        const ClassRow stored = store().show(shown.sn).row.value();
        // The row that modify() returns must equal what a fresh read finds, so a dialog can show
        // it without loading the class again.
        QCOMPARE(stored, *result.row);
        QCOMPARE(stored.code, QStringLiteral("34"));
        QCOMPARE(stored.codeValue, 34);
        QCOMPARE(stored.name, QStringLiteral("new"));
        QCOMPARE(stored.parentValue, 5);
        QCOMPARE(stored.depth, 2);
        // The class was added with a cleared number field, stored as 0. modify() received the sn
        // in that field, so the number now equals it.
        QCOMPARE(stored.number, shown.sn);
        QCOMPARE(storedOwnSn(shown.sn), QString::number(shown.sn));

        const QList<ClassRow> before = all();
        // No class has the sn 999. The answer must be a message, and above all no new row may
        // appear in the table.
        const ClassResult missing = store().modify({QString(), QString(), QStringLiteral("8"),
                                                    QStringLiteral("x"), QString(), QStringLiteral("999")},
                                                   ClassRow());
        QVERIFY(!missing.ok);
        QCOMPARE(missing.message, ClassificationStore::NoSuchNumberMessage);
        QCOMPARE(all(), before);
    }

    // Two administrators change one class, one after the other, each from the class as his
    // dialog showed it; the second administrator is another process. Only what each changed
    // is written, so neither undoes the other; the same field changed by both is refused to
    // the second, and so is a new code for a class changed since it was shown (the cards'
    // marks follow the code).
    void twoAdministratorsChangeOneClass_data()
    {
        // The field names are passed on to class_admin as they stand, so it must understand the
        // same words: name, notes, code and parent.
        QTest::addColumn<QString>("otherField"); // empty: nobody else changes the class
        QTest::addColumn<QString>("otherValue");
        QTest::addColumn<QString>("myField");
        QTest::addColumn<QString>("myValue");
        QTest::addColumn<QString>("message"); // empty: stored
        QTest::addColumn<QString>("stored");  // code|name|notes|parent code value|depth
        const QString changed = ClassificationStore::ChangedMeanwhileMessage;
        // Each row starts from class 12 under class 5, at depth 2. The last column is the class
        // after both changes.
        QTest::newRow("other renamed, I change the notes")
            << "name" << "ايجارات" << "notes" << "جديدة" << QString() << "12|ايجارات|جديدة|5|2";
        QTest::newRow("other changed the notes, I rename")
            << "notes" << "ملاحظة أخرى" << "name" << "ايجار" << QString() << "12|ايجار|ملاحظة أخرى|5|2";
        QTest::newRow("other changed the code, I change the notes")
            << "code" << "34" << "notes" << "جديدة" << QString() << "34|عقود الايجار|جديدة|5|2";
        QTest::newRow("other moved it, I rename")
            << "parent" << "0" << "name" << "ايجار" << QString() << "12|ايجار|ملاحظة|0|1";
        // Class 8 is at the top level like class 5, so the move changes the parent value while the
        // depth remains 2.
        QTest::newRow("other renamed, I moved it")
            << "name" << "ايجارات" << "parent" << "8" << QString() << "12|ايجارات|ملاحظة|8|2";
        QTest::newRow("both renamed") << "name" << "ايجارات" << "name" << "ايجار" << changed
                                      << "12|ايجارات|ملاحظة|5|2";
        QTest::newRow("both to the same name")
            << "name" << "ايجار" << "name" << "ايجار" << QString() << "12|ايجار|ملاحظة|5|2";
        QTest::newRow("both moved it") << "parent" << "0" << "parent" << "8" << changed << "12|عقود الايجار|ملاحظة|0|1";
        // The two changes touch different fields, yet a new code is refused after any change since
        // the class was shown.
        QTest::newRow("other renamed, I change the code")
            << "name" << "ايجارات" << "code" << "34" << ClassificationStore::ChangedCodeMessage
            << "12|ايجارات|ملاحظة|5|2";
        // The control case: the same change of code goes through when the class is still as it was
        // shown.
        QTest::newRow("nobody else, I change the code")
            << QString() << QString() << "code" << "34" << QString() << "34|عقود الايجار|ملاحظة|5|2";
    }
    void twoAdministratorsChangeOneClass()
    {
        QFETCH(QString, otherField);
        QFETCH(QString, otherValue);
        QFETCH(QString, myField);
        QFETCH(QString, myValue);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        addClass(QStringLiteral("5"), QStringLiteral("عقود"));
        addClass(QStringLiteral("8"), QStringLiteral("فواتير"));
        const ClassResult added = store().add({QStringLiteral("5"), QStringLiteral("عقود"), QStringLiteral("12"),
                                               QStringLiteral("عقود الايجار"), QStringLiteral("ملاحظة"), QString()});
        QVERIFY(added.row);
        // Taken before the other process runs. From then on this row is the outdated view that
        // modify() has to compare with the table.
        const ClassRow shown = store().show(added.row->sn).row.value();

        if (!otherField.isEmpty()) {
            // A separate process has its own connections, so its change reaches this one only
            // through the database file. The arguments are the folder, the sn, the field and the
            // new value.
            QProcess other;
            other.start(QCoreApplication::applicationDirPath() + QLatin1String("/class_admin"),
                        {dataDir(), QString::number(shown.sn), otherField, otherValue});
            QVERIFY2(other.waitForFinished(30000), qPrintable(other.errorString()));
            QVERIFY2(other.exitStatus() == QProcess::NormalExit && other.exitCode() == 0,
                     other.readAllStandardError().constData());
        }

        // The parent is given by its value, not by parentCode: for a class at the root the latter
        // is "main", whereas 0 leads back to the root.
        ClassEntry entry{QString::number(shown.parentValue), shown.parentName, shown.code, shown.name, shown.notes,
                         QString::number(shown.sn)};
        // Only the field under test departs from the shown row. A move changes two fields, since
        // modify() is given the parent's name along with its code; the right-hand side is built in
        // full before entry is overwritten, so reading entry in it is sound.
        if (myField == QLatin1String("name"))
            entry.name = myValue;
        else if (myField == QLatin1String("notes"))
            entry.notes = myValue;
        else if (myField == QLatin1String("code"))
            entry.code = myValue;
        else if (myField == QLatin1String("parent"))
            entry = {myValue, store().parentName(myValue).value_or(QString()), entry.code, entry.name, entry.notes,
                     entry.number};
        const ClassResult result = store().modify(entry, shown);
        QCOMPARE(result.message, message);
        // In this table an empty message stands for success, so the expected result needs no
        // column of its own.
        QCOMPARE(result.ok, message.isEmpty());

        const ClassRow row = store().show(shown.sn).row.value();
        QCOMPARE(QStringLiteral("%1|%2|%3|%4|%5").arg(row.code, row.name, row.notes).arg(row.parentValue).arg(row.depth),
                 stored);
        // Code and value are separate fields and must change together, whichever administrator
        // changed the code.
        QCOMPARE(row.codeValue, ClassMarks::codeValue(row.code));
        if (result.ok)
            QCOMPARE(*result.row, row);
    }

    // Codes with a leading zero (or 0 itself) are refused for new and changed codes: "012"
    // would be one class with "12" wherever a code is looked up by its value, and another for
    // its marks. A code stored so by an older release keeps working.
    void codeWithLeadingZeroIsRefused_data()
    {
        // "012" and "007" share their values with the classes 12 and 07 that the test stores, so
        // the zero rule must win over any answer about a repeated code.
        QTest::addColumn<QString>("code");
        QTest::newRow("leading zero") << "012";
        QTest::newRow("zeros") << "007";
        QTest::newRow("zero") << "0";
        QTest::newRow("two zeros") << "00";
    }
    void codeWithLeadingZeroIsRefused()
    {
        QFETCH(QString, code);
        addClass(QStringLiteral("12"), QStringLiteral("twelve"));
        const ClassRow shown = addClass(QStringLiteral("5"), QStringLiteral("shown"));
        const ClassRow older = addStoredClass(QStringLiteral("07"), QStringLiteral("older"));
        const QList<ClassRow> before = all();

        const ClassResult added = store().add({QString(), QString(), code, QStringLiteral("new"), QString(), QString()});
        QVERIFY(!added.ok);
        QCOMPARE(added.message, ClassificationStore::ZeroCodeMessage);
        const ClassResult modified = store().modify({QString(), QString(), code, QStringLiteral("renamed"), QString(),
                                                     QString::number(shown.sn)},
                                                    shown);
        QVERIFY(!modified.ok);
        QCOMPARE(modified.message, ClassificationStore::ZeroCodeMessage);
        QCOMPARE(all(), before);

        // The code equals the one in the shown row, so it is not a new code and the rule does not
        // apply; only the name changes.
        const ClassResult kept = store().modify({QString(), QString(), QStringLiteral("07"), QStringLiteral("renamed"),
                                                 QString(), QString::number(older.sn)},
                                                older);
        // Prints message and detail together, because a refusal may come with an empty detail.
        QVERIFY2(kept.ok, qPrintable(kept.message + kept.detail));
        QCOMPARE(kept.row->code, QStringLiteral("07"));
    }

    // The mark is searched as exact text: the at signs delimit the code, wildcard characters
    // match only themselves and letters only in their own case (codes of older releases).
    void deleteIsRefusedOnlyForCardsWithTheMark_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("cardMarks");
        QTest::addColumn<bool>("refused");
        // For code 12 the text looked for is "@12@". It occurs in "@3@12@" but in neither "@112@"
        // nor "@120@".
        QTest::newRow("card in the class") << "12" << "@3@12@" << true;
        QTest::newRow("12 is not in 112") << "12" << "@112@" << false;
        QTest::newRow("12 is not in 120") << "12" << "@120@" << false;
        // In this row and the next two the code would match the card if SQL read its last
        // character as a wildcard: * in GLOB would match the 5 of 15, _ in LIKE the 2 of 12, and %
        // the 23 of 123.
        QTest::newRow("star is literal") << "1*" << "@15@" << false;
        QTest::newRow("underscore is literal") << "1_" << "@12@" << false;
        QTest::newRow("percent is literal") << "1%" << "@123@" << false;
        QTest::newRow("star card") << "1*" << "@1*@" << true;
        QTest::newRow("quote") << "1'" << "@1'@" << true;
        QTest::newRow("other letter case") << "1a" << "@1A@" << false;
        QTest::newRow("same letter case") << "1a" << "@1a@" << true;
    }
    void deleteIsRefusedOnlyForCardsWithTheMark()
    {
        QFETCH(QString, code);
        QFETCH(QString, cardMarks);
        QFETCH(bool, refused);
        const ClassRow target = addStoredClass(code, QStringLiteral("target"));
        // Makes sure the class really was stored. Otherwise a failed insert would look like a
        // class that cannot be found.
        QCOMPARE(target.code, code);
        QVERIFY(addCard(cardMarks));
        const QList<ClassRow> before = all();

        const ClassResult result = store().remove(code);
        QCOMPARE(result.ok, !refused);
        if (refused) {
            QCOMPARE(result.message, QStringLiteral("توجد وثائق فرعية"));
            QCOMPARE(all(), before);
        } else {
            QCOMPARE(result.message, QStringLiteral("تم الحذف"));
            // The target was the only class, so after a successful delete the table is empty.
            QVERIFY(all().isEmpty());
        }
    }

    // The class that the card check clears is the class deleted: a typed code that only
    // shares the numeric value of a class with cards deletes nothing.
    void deleteChecksTheClassItDeletes_data()
    {
        // Every text here has the value 12 but only the last is the class's code. All must end in
        // the refusal for cards, never in a delete.
        QTest::addColumn<QString>("typed");
        QTest::newRow("leading zero") << "012";
        QTest::newRow("trailing space") << "12 ";
        QTest::newRow("trailing letter") << "12x";
        QTest::newRow("exact") << "12";
    }
    void deleteChecksTheClassItDeletes()
    {
        QFETCH(QString, typed);
        addClass(QStringLiteral("12"), QStringLiteral("with cards"));
        QVERIFY(addCard(QStringLiteral("@3@12@")));
        const QList<ClassRow> before = all();

        const ClassResult result = store().remove(typed);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, ClassificationStore::HasCardsMessage);
        QCOMPARE(all(), before);
    }

    // Codes that share a numeric value: the typed code deletes its own class.
    void deleteTakesTheClassWithTheTypedCode()
    {
        const ClassRow twelve = addClass(QStringLiteral("12"), QStringLiteral("twelve"));
        const ClassRow zeroTwelve = addStoredClass(QStringLiteral("012"), QStringLiteral("zero twelve"));
        // The mark belongs to class 12 only. A search by the value 12 could pick the wrong one of
        // the two classes; the exact code finds "012", which has no cards.
        QVERIFY(addCard(QStringLiteral("@12@")));

        const ClassResult result = store().remove(QStringLiteral("012"));
        QVERIFY2(result.ok, qPrintable(result.message));
        QCOMPARE(result.row->sn, zeroTwelve.sn);
        QCOMPARE(all(), QList<ClassRow>{twelve});
    }

    void deleteLeavesSubclasses()
    {
        addClass(QStringLiteral("5"), QStringLiteral("parent"));
        const ClassRow child = addClass(QStringLiteral("51"), QStringLiteral("child"), QStringLiteral("5"),
                                        QStringLiteral("parent"));
        // The card is in the subclass only. "@51@" does not contain "@5@", so it does not keep
        // class 5 from being deleted.
        QVERIFY(addCard(QStringLiteral("@51@")));

        const ClassResult result = store().remove(QStringLiteral("5"));
        QVERIFY(result.ok);
        QCOMPARE(result.row->code, QStringLiteral("5"));
        // The child must be left exactly as it was, still with parent value 5 although no class 5
        // exists any more.
        QCOMPARE(all(), QList<ClassRow>{child});
        QCOMPARE(child.parentValue, 5);
    }

    void deleteOfNoClassChangesNothing_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "";
        QTest::newRow("unknown") << "99";
        QTest::newRow("no digits") << "abc";
        // Larger than 2147483647, the greatest 32-bit int, so the text must not be cut down to the
        // value of some other class.
        QTest::newRow("overflow") << "99999999999";
    }
    void deleteOfNoClassChangesNothing()
    {
        QFETCH(QString, code);
        addClass(QStringLiteral("5"), QStringLiteral("kept"));
        // Its value 0 is also what "abc" and the empty text give. A lookup by value alone would
        // delete this class.
        addStoredClass(QStringLiteral("abd"), QStringLiteral("no digits, n5 = 0"));
        const QList<ClassRow> before = all();

        const ClassResult result = store().remove(code);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, ClassificationStore::NoSuchCodeMessage);
        QCOMPARE(all(), before);
    }

    void quotesInTextsAreStoredLiterally()
    {
        const QString name = QStringLiteral("a'b'; DROP TABLE Class; --");
        const ClassRow row = addClass(QStringLiteral("7"), name, QStringLiteral("0"));
        QCOMPARE(row.name, name);
        // The leading digits of "7'" name class 7, so the lookup must succeed despite the quote,
        // and the name must come back unaltered.
        QCOMPARE(store().parentName(QStringLiteral("7'")), std::optional<QString>(name));
        QCOMPARE(all(), QList<ClassRow>{row});
        QVERIFY(store().remove(QStringLiteral("7")).ok);
        QVERIFY(all().isEmpty());
    }

    // A new or changed code is digits only; anything else is refused with a message and
    // writes nothing ("3@12" would make the marks of classes 3 and 12).
    void codeThatIsNotDigitsOnlyIsRefused_data()
    {
        QTest::addColumn<QString>("code");
        QTest::newRow("empty") << "";
        QTest::newRow("at sign") << "3@12";
        QTest::newRow("letter") << "12a";
        QTest::newRow("space after") << "12 ";
        QTest::newRow("space before") << " 12";
        QTest::newRow("sign") << "-12";
        QTest::newRow("wildcard") << "1%";
        // QChar::isDigit() accepts these digits, so a check built on it would let them through;
        // only 0 to 9 are allowed.
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢");
        // Digits only, yet still refused as invalid, because the code's value has to fit an
        // integer as well.
        QTest::newRow("beyond the numeric field") << "99999999999";
    }
    void codeThatIsNotDigitsOnlyIsRefused()
    {
        QFETCH(QString, code);
        const ClassRow shown = addClass(QStringLiteral("5"), QStringLiteral("shown"));
        const QList<ClassRow> before = all();

        const ClassResult added = store().add({QString(), QString(), code, QStringLiteral("new"), QString(), QString()});
        QVERIFY(!added.ok);
        QCOMPARE(added.message, ClassificationStore::InvalidCodeMessage);
        // The class shown has the code 5, so each text in the table is a change of code and falls
        // under the same rule as a new one.
        const ClassResult modified = store().modify({QString(), QString(), code, QStringLiteral("renamed"), QString(),
                                                     QString::number(shown.sn)},
                                                    shown);
        QVERIFY(!modified.ok);
        QCOMPARE(modified.message, ClassificationStore::InvalidCodeMessage);
        QCOMPARE(all(), before);
    }

    // A code an older release stored unchecked is kept when the class is modified otherwise.
    void storedCodeOfAnOlderReleaseIsKept()
    {
        const ClassRow old = addStoredClass(QStringLiteral("3b"), QStringLiteral("old"));
        // The same "3b" would be refused as a new code. It passes here because entry and shown row
        // agree on it, so only the name is checked and written.
        const ClassResult result = store().modify({QString(), QString(), QStringLiteral("3b"), QStringLiteral("renamed"),
                                                   QString(), QString::number(old.sn)},
                                                  old);
        QVERIFY2(result.ok, qPrintable(result.message + result.detail));
        QCOMPARE(result.row->code, QStringLiteral("3b"));
        QCOMPARE(result.row->name, QStringLiteral("renamed"));
    }

    void navigation()
    {
        const ClassRow a = addClass(QStringLiteral("1"), QStringLiteral("a"));
        const ClassRow gone = addClass(QStringLiteral("2"), QStringLiteral("gone"));
        const ClassRow c = addClass(QStringLiteral("3"), QStringLiteral("c"));
        // Leaves a gap between the sn of a and c, so next() and previous() have to find the
        // nearest existing class rather than count one up or down.
        QVERIFY(store().remove(gone.code).ok);
        // Gives -1 when a result has no row, so a failed step shows up as a wrong number and no
        // empty optional is read.
        const auto snOf = [](const ClassResult &result) { return result.row ? result.row->sn : -1; };

        QCOMPARE(snOf(store().first()), a.sn);
        QCOMPARE(snOf(store().last()), c.sn);
        QCOMPARE(snOf(store().next(QString::number(a.sn))), c.sn);
        QCOMPARE(snOf(store().previous(QString::number(c.sn))), a.sn);
        // An empty number field means that no class is shown, and next() then starts from the
        // first class.
        QCOMPARE(snOf(store().next(QString())), a.sn); // after New
        QCOMPARE(snOf(store().show(a.sn)), a.sn);

        // At either end the call fails with a message of its own instead of wrapping round or
        // returning the same class again.
        const ClassResult atFirst = store().previous(QString::number(a.sn));
        QVERIFY(!atFirst.ok);
        QCOMPARE(atFirst.message, QStringLiteral("هذا هو التصنيف الأول"));
        const ClassResult atLast = store().next(QString::number(c.sn));
        QVERIFY(!atLast.ok);
        QCOMPARE(atLast.message, QStringLiteral("هذا هو التصنيف الأخير"));
        QCOMPARE(store().show(gone.sn).message, ClassificationStore::NoSuchNumberMessage);
    }

    void navigationOnEmptyTableSaysNothing()
    {
        // An empty table is neither an error nor an end of the list, so ok is false but there is
        // no text to show.
        for (const ClassResult &result : {store().first(), store().last()}) {
            QVERIFY(!result.ok);
            QVERIFY(result.message.isEmpty());
        }
    }

    void parentName_data()
    {
        QTest::addColumn<QString>("parentCode");
        QTest::addColumn<QString>("name"); // null: the field keeps its text
        QTest::newRow("known") << "5" << "parent";
        QTest::newRow("leading digits") << "5 " << "parent";
        QTest::newRow("zero") << "0" << "الارشيف";
        QTest::newRow("empty") << "" << "الارشيف";
        // A null string, unlike the empty one, stands for "no name found" and is matched against
        // the empty optional below.
        QTest::newRow("unknown") << "77" << QString();
    }
    void parentName()
    {
        QFETCH(QString, parentCode);
        QFETCH(QString, name);
        addClass(QStringLiteral("5"), QStringLiteral("parent"));
        QString error;
        const std::optional<QString> found = store().parentName(parentCode, &error);
        // A parent code that matches no class is no error: the caller learns of it from the
        // missing value, and the error text is kept for failures of the database.
        QVERIFY(error.isEmpty());
        QCOMPARE(found.has_value(), !name.isNull());
        if (found)
            QCOMPARE(*found, name);
    }

    void filter_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("empty filter shows") << "عقود" << "" << false;
        QTest::newRow("substring shows") << "عقود الايجار" << "الايجار" << false;
        QTest::newRow("no match hides") << "عقود" << "فواتير" << true;
        QTest::newRow("case-sensitive") << "Contracts" << "contracts" << true;
    }
    void filter()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        QFETCH(bool, hidden);
        // True means that the class is hidden. The filter may occur anywhere in the name, but
        // letters must match in case.
        QCOMPARE(ClassificationStore::isFilteredOut(name, filter), hidden);
    }

    // A folder without the databases, or a file that is not one: a message, nothing written.
    void badDatabaseGivesMessageAndWritesNothing_data()
    {
        QTest::addColumn<QByteArray>("classesFile"); // empty: no file at all
        QTest::newRow("missing") << QByteArray();
        // 23 bytes repeated 50 times make 1150, well past the 100-byte header of an SQLite file,
        // so the content and not the length gives it away.
        QTest::newRow("not a database") << QByteArray("this is not a database\n").repeated(50);
    }
    void badDatabaseGivesMessageAndWritesNothing()
    {
        QFETCH(QByteArray, classesFile);
        // A folder of its own is needed, because init() has already created good databases in the
        // usual one.
        QTemporaryDir bad;
        const QString path = Database::filePath(bad.path(), DbFile::Classes);
        if (!classesFile.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(classesFile);
        }
        ClassificationStore broken(bad.path());
        QString error;
        QVERIFY(broken.loadAll(&error).isEmpty());
        QVERIFY(!error.isEmpty());
        const ClassResult added = broken.add({QString(), QString(), QStringLiteral("5"), QStringLiteral("x"),
                                              QString(), QString()});
        QVERIFY(!added.ok);
        QVERIFY(!added.detail.isEmpty());
        QVERIFY(!broken.first().ok);
        // Unlike an empty table, which gives no text, an unreadable one must say something.
        QVERIFY(!broken.first().message.isEmpty());
        QVERIFY(!broken.remove(QStringLiteral("5")).ok);

        QFile after(path);
        if (classesFile.isEmpty()) {
            // SQLite by default creates a missing file when it opens a database, so this shows
            // that merely trying to read or add leaves no new file behind.
            QVERIFY(!after.exists());
        } else {
            QVERIFY(after.open(QIODevice::ReadOnly));
            QCOMPARE(after.readAll(), classesFile);
        }
        // The local folder is deleted when this function returns, which is before cleanup() runs,
        // so the connections into it have to be closed here.
        Database::closeThreadConnections();
    }
};

// Creates a QCoreApplication, which applicationDirPath() relies on, and needs no display.
QTEST_GUILESS_MAIN(tst_ClassificationStore)
#include "tst_classificationstore.moc"
