/*
 * Runs the archive search against real SQLite databases in temporary folders and compares the rows
 * found, in order, with expected lists of "card/item" texts. initTestCase() writes one template
 * archive, init() copies its files before each test function and each data row, and cleanup()
 * closes the connections and deletes the copy. Most tests build an ArchiveSearchInput with the
 * small helpers and hand it to rowsFor(), which composes the query without and with the index and
 * returns a marker text instead of rows when something differs. Others inspect the composed
 * request itself, or build an archive at an earlier schema version and open it through
 * Database::create().
 */
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ArchiveQuery.h"
#include "CClaSet.h"
#include "Database.h"
#include "FoldSqlFunction.h"
#include "SchemaMigrations.h"
#include "SearchFixture.h"
#include "SearchTextIndex.h"

using namespace SearchFixture;

// Lets QTest::addColumn and QFETCH carry whole search inputs as table cells. The macro has to
// stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(ArchiveSearchInput)

namespace {

// This is the default permitted list of rowsFor(). Of the template rows, 3/1 ("@112@") and 5/1
// ("@7@") lie outside it, while 4/1 ("@7@3@") is inside through its second mark.
const QStringList UserCodes{QStringLiteral("3"), QStringLiteral("12")}; // the user's list "@3@12@"

// Base of the helper inputs below. Both dates count as whole days, so of the template rows 6/1 (1
// February 2024) and 7/1 (31 December 2023) fall outside; fields not set here keep the defaults of
// ArchiveSearchInput.
ArchiveSearchInput january()
{
    ArchiveSearchInput input;
    input.fromDate = QDate(2024, 1, 1);
    input.toDate = QDate(2024, 1, 31);
    return input;
}

// Relies on generalSearch being on by default, since only byClass() switches it off. Matching is
// exact unless the test sets flexibleArabic itself.
ArchiveSearchInput general(const QString &phrase)
{
    ArchiveSearchInput input = january();
    input.phrase = phrase;
    return input;
}

// classText is what the user chose or typed: a code, a code followed by its name, or the text for
// all classes. Keywords are split at "+"; left empty, they put no condition on the search.
ArchiveSearchInput byClass(const QString &classText, const QString &keywords = QString())
{
    ArchiveSearchInput input = january();
    input.generalSearch = false;
    input.classText = classText;
    input.keywords = keywords;
    return input;
}

// Takes all classes and no keywords, so that within January and the permitted classes the three
// switches alone decide the rows. By the expected lists, images are n3 = 2, texts are 55 and files
// are 1 and 3.
ArchiveSearchInput kinds(bool images, bool texts, bool files)
{
    ArchiveSearchInput input = byClass(ArchiveQuery::AllClassesText);
    input.images = images;
    input.texts = texts;
    input.files = files;
    return input;
}

} // namespace

// The archive search query run against a real database: the rows it finds for the cases
// that matter, with and without the trigram index (which must never change the rows).
class tst_ArchiveQuery final : public QObject
{
    Q_OBJECT

private:
    // The template lives for the whole run and is not changed after initTestCase(). The copy is
    // held by pointer so that each test can get a new folder and the old one is deleted by
    // reset().
    QTemporaryDir m_template;
    std::unique_ptr<QTemporaryDir> m_dir;
    // Valid between init() and cleanup() only: outside them m_dir is null and this would
    // dereference it.
    QString dataDir() const { return m_dir->path(); }

    // The rows found for input, checked to be the same through the index where there is one.
    QStringList rowsFor(const ArchiveSearchInput &input, const QStringList &permitted = UserCodes)
    {
        // The third argument switches the index off, so this run gives the reference rows. A
        // refused search comes back as a one-element list with its message, which a data row can
        // expect like any other result, as "on: harakat only" does.
        const ArchiveQueryResult plain = ArchiveQuery::compose(input, permitted, false);
        if (!plain.ok)
            return {QStringLiteral("message: ") + plain.message};
        const QStringList rows = found(dataDir(), plain.request);
        // Where SQLite lacks the trigram tokenizer the second run is left out, and the tests still
        // check the plain query.
        if (SchemaMigrations::textIndexSupported()) {
            const ArchiveQueryResult indexed = ArchiveQuery::compose(input, permitted, true);
            const QStringList indexedRows = found(dataDir(), indexed.request);
            // Lists compare in order too, so the indexed query must return the same rows in the
            // same sequence. The warning prints what the index gave, since the marker text
            // returned to the caller says only that the two differ and matches no expected list.
            if (indexedRows != rows) {
                qWarning("through the index: %s", qPrintable(indexedRows.join(QLatin1Char(' '))));
                return {QStringLiteral("the index changed the rows")};
            }
        }
        return rows;
    }

private Q_SLOTS:
    // The archive is written once and copied for each test, which may change its copy.
    void initTestCase()
    {
        QVERIFY(m_template.isValid());
        // This local name hides the member dataDir(), which cannot be used yet because init() has
        // not created m_dir.
        const QString dataDir = m_template.path();
        QString error;
        QVERIFY2(Database::create(dataDir, &error), qPrintable(error));

        // Classes in table order 12, 3, 112, 7; the user may see 3 and 12.
        for (const auto &[code, name] : {std::pair{"12", "تقارير"}, {"3", "عقود"}, {"112", "سري"}, {"7", "اخرى"}})
            QVERIFY(addClass(dataDir, QString::fromUtf8(code), QString::fromUtf8(name)));

        // Written out of order: the query sorts by card, then item.
        const QList<Item> items{
            {2, 2, 3, "@12@", at(2024, 1, 31, 15), "folder", "", "folder_a*b", ""},
            {2, 1, 1, "@12@", at(2024, 1, 31, 15), "report.pdf", "تقرير مالي d'or", "annual REPORT aXb", ""},
            {1, 2, 55, "@3@", at(2024, 1, 15), "", "محضر", "", "نص الاجتماع 50% discount"},
            {1, 1, 2, "@3@", at(2024, 1, 15), "scan_contract.jpg", "عقد ايجار", "O'Brien lease", ""},
            {3, 1, 2, "@112@", at(2024, 1, 20), "", "عقد ايجار", "O'Brien", ""},
            {4, 1, 55, "@7@3@", at(2024, 1, 31), "", "عقد", "", "école"},
            {5, 1, 2, "@7@", at(2024, 1, 10), "", "عقد ايجار", "lease", ""},
            {6, 1, 2, "@3@", at(2024, 2, 1), "", "عقد ايجار", "", ""},
            {7, 1, 1, "@12@", at(2023, 12, 31, 23), "", "x", "", ""},
            {8, 1, 2, "@12@", at(2024, 1, 1), "", "5000", "500 folderXa", ""},
        };
        for (const Item &item : items)
            QVERIFY(addItem(dataDir, item));
        // init() copies the database files as plain files, so no connection may still hold them
        // open; otherwise a copy could miss changes that SQLite had not finished writing to the
        // file.
        Database::closeThreadConnections();
    }

    // QtTest calls this before each test function and again for each data row, so cards added by
    // one row of a table are gone in the next. That is why several tests can use the same card
    // numbers, such as 20 or 30.
    void init()
    {
        // A new folder is needed each time because QFile::copy() refuses to overwrite an existing
        // file.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        // Both paths come from Database::filePath(), so the copy has the same file names as the
        // template and opens as an ordinary data folder.
        for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
            QVERIFY(QFile::copy(Database::filePath(m_template.path(), file), Database::filePath(dataDir(), file)));
    }

    // Runs after a failed test as well. The connections go first: an open database file cannot be
    // deleted on some platforms, and a kept connection would still point into the removed folder.
    void cleanup()
    {
        Database::closeThreadConnections();
        m_dir.reset();
    }

    // These rows run against an unchanged copy of the template, so each expected list can be
    // worked out from the ten items in initTestCase(): first the date, then the permitted classes,
    // then the condition under test.
    void rows_data()
    {
        QTest::addColumn<ArchiveSearchInput>("input");
        QTest::addColumn<QStringList>("expected");

        // Dates: the last day is included, the day after is not, not even its first moment
        // (every card date is stored at 00:00).
        QTest::newRow("month end") << general(QStringLiteral("عقد")) << QStringList{"1/1", "4/1"};
        // 7/1 is dated 31 December 2023 at 23:00, so it is found only if the last day counts to
        // its end. 8/1, dated 1 January 2024 at 00:00, is the first moment after the range and
        // must stay out.
        ArchiveSearchInput yearEnd = byClass(ArchiveQuery::AllClassesText);
        yearEnd.fromDate = QDate(2023, 12, 1);
        yearEnd.toDate = QDate(2023, 12, 31);
        QTest::newRow("year end") << yearEnd << QStringList{"7/1"};

        // Typed texts match literally.
        QTest::newRow("quote in phrase") << general(QStringLiteral("O'Brien")) << QStringList{"1/1"};
        // The apostrophe is ordinary text here, as in the row before it; it must not end a string
        // inside the SQL.
        QTest::newRow("quote in keywords") << byClass(QStringLiteral("الكل"), QStringLiteral("d'or"))
                                           << QStringList{"2/1"};
        // As a wildcard, "50%" would also find 8/1, which holds "5000" and "500 folderXa". Taken
        // literally it finds only "50% discount" in 1/2.
        QTest::newRow("percent") << general(QStringLiteral("50%")) << QStringList{"1/2"};
        // With "_" standing for one character this would also find "folderXa" in 8/1.
        QTest::newRow("underscore") << general(QStringLiteral("folder_a")) << QStringList{"2/2"};
        // 2/1 holds "aXb", which a star read as "anything" would match; only 2/2 holds the star
        // itself.
        QTest::newRow("star") << general(QStringLiteral("a*b")) << QStringList{"2/2"};
        // SQLite's LIKE ignores case for ASCII letters, and 2/1 has the word both as "report.pdf"
        // and as "REPORT".
        QTest::newRow("ASCII letters in any case") << general(QStringLiteral("rEpOrT")) << QStringList{"2/1"};
        // LIKE does not fold letters beyond ASCII, so the capital É does not reach "école" in 4/1.
        // The flexible search does find it; see flexibleArabic_data().
        QTest::newRow("other letters exactly") << general(QStringLiteral("ÉCOLE")) << QStringList{};
        // Two letters are fewer than one trigram, so there is nothing to look up in a trigram
        // index. The search composed with the index allowed must still return the same rows.
        QTest::newRow("phrase of two letters") << general(QStringLiteral("عق")) << QStringList{"1/1", "4/1"};
        // The phrase runs across a space and lies in m1, which a general search reads along with
        // the file name, keywords and description.
        QTest::newRow("phrase in the text") << general(QStringLiteral("الاجتماع 50")) << QStringList{"1/2"};

        // Keywords: every "+" piece is needed in s6; an empty piece needs a non-empty s6.
        QTest::newRow("a+b") << byClass(QStringLiteral("الكل"), QStringLiteral("عقد+ايجار")) << QStringList{"1/1"};
        // The order of the pieces does not matter: each is looked for in s6 separately, so this
        // gives the same row as "a+b".
        QTest::newRow("b+a") << byClass(QStringLiteral("الكل"), QStringLiteral("ايجار+عقد")) << QStringList{"1/1"};
        // 1/1 and 4/1 have the first piece and 2/1 has the second, but no single row has both, so
        // nothing is found.
        QTest::newRow("a+ missing b") << byClass(QStringLiteral("الكل"), QStringLiteral("عقد+مالي"))
                                      << QStringList{};
        // The empty piece after the plus asks only for a non-empty s6, which both rows with the
        // first piece have anyway.
        QTest::newRow("trailing plus") << byClass(QStringLiteral("الكل"), QStringLiteral("عقد+"))
                                       << QStringList{"1/1", "4/1"};
        // Two empty pieces leave just the demand for some keywords. Of the six permitted January
        // rows only 2/2 has none, so it alone is missing here.
        QTest::newRow("plus alone") << byClass(QStringLiteral("الكل"), QStringLiteral("+"))
                                    << QStringList{"1/1", "1/2", "2/1", "4/1", "8/1"};
        // Pieces are not trimmed. "عقد " with its space occurs in the two-word keywords of 1/1,
        // but not in 4/1, where the word ends the field.
        QTest::newRow("piece with its space") << byClass(QStringLiteral("الكل"), QStringLiteral("عقد "))
                                              << QStringList{"1/1"};

        // Kinds of item.
        QTest::newRow("images only") << kinds(true, false, false) << QStringList{"1/1", "8/1"};
        QTest::newRow("images and texts") << kinds(true, true, false) << QStringList{"1/1", "1/2", "4/1", "8/1"};
        QTest::newRow("files are 1 and 3") << kinds(false, false, true) << QStringList{"2/1", "2/2"};
        // The template rows that are dated in January 2024 and carry mark 3 or 12: six of the ten.
        const QStringList allPermitted{"1/1", "1/2", "2/1", "2/2", "4/1", "8/1"};
        // With no kind chosen the search is not narrowed to nothing; it finds the same rows as
        // with every kind chosen.
        QTest::newRow("no kind") << kinds(false, false, false) << allPermitted;
        QTest::newRow("every kind") << kinds(true, true, true) << allPermitted;

        // Classes.
        const QStringList class12{"2/1", "2/2", "8/1"};
        // The code is read from the front of the text and the name after it is ignored. 7/1 is in
        // class 12 too but is dated in December, so it is not in this list.
        QTest::newRow("12 and its name") << byClass(QStringLiteral("12 تقارير")) << class12;
        QTest::newRow("12 typed") << byClass(QStringLiteral("12")) << class12;
        // Leading spaces are skipped before the code is read.
        QTest::newRow("12 after spaces") << byClass(QStringLiteral(" 12")) << class12;
        // A class is named by its code as stored, as its marks are: 012 would be another class.
        QTest::newRow("zero first is not 12") << byClass(QStringLiteral(" 012")) << QStringList{};
        QTest::newRow("all") << byClass(QStringLiteral("الكل")) << allPermitted;
        // A text that does not begin with a code chooses no class, so it acts as all classes even
        // though "12" stands later in it.
        QTest::newRow("no leading number") << byClass(QStringLiteral("تقارير 12")) << allPermitted;
        // 3/1 is in class 112 and in January, yet the user may not see that class. The result must
        // be empty and not fall back to all permitted rows.
        QTest::newRow("typed class not permitted") << byClass(QStringLiteral("112")) << QStringList{};
        // The chosen class and the permission are checked separately: 4/1 ("@7@3@") has the chosen
        // 7 and is visible through 3, while 5/1 has 7 alone and stays hidden.
        QTest::newRow("not permitted, shares a permitted class") << byClass(QStringLiteral("7"))
                                                                 << QStringList{"4/1"};
        // Both conditions must hold: 1/2 is in class 3 as well but has other keywords.
        QTest::newRow("class and keywords") << byClass(QStringLiteral("3"), QStringLiteral("عقد"))
                                            << QStringList{"1/1", "4/1"};

        // A general search stays inside the user's classes (3/1 is in 112, 5/1 in 7).
        QTest::newRow("general search, classes") << general(QStringLiteral("عقد ايجار")) << QStringList{"1/1"};
        // Class 12 and the keyword "nothing" would each exclude 1/1 if they were read. 5/1 also
        // holds "lease", but only in class 7, so the permission still applies.
        QTest::newRow("general search ignores class and keywords")
            << [] {
                   ArchiveSearchInput input = general(QStringLiteral("lease"));
                   input.classText = QStringLiteral("12");
                   input.keywords = QStringLiteral("nothing");
                   return input;
               }()
            << QStringList{"1/1"};
    }

    void rows()
    {
        QFETCH(ArchiveSearchInput, input);
        QFETCH(QStringList, expected);
        QCOMPARE(rowsFor(input), expected);
    }

    // Class marks are exact text: a code stored by an older release with letters or wildcard
    // characters names its own cards only, whatever the letter case.
    void classMarksMatchExactly_data()
    {
        QTest::addColumn<QString>("permitted");
        QTest::addColumn<QStringList>("expected");
        // A comparison that ignores case, such as LIKE, would let "@A1@" find 21/1 as well.
        QTest::newRow("upper case") << QStringLiteral("A1") << QStringList{"20/1"};
        QTest::newRow("lower case") << QStringLiteral("a1") << QStringList{"21/1"};
        // Read as a pattern, "@1_@" would match the mark "@12@" of card 22.
        QTest::newRow("underscore is no wildcard") << QStringLiteral("1_") << QStringList{};
        // Read as a pattern, "@%@" would match the marks of all three added cards.
        QTest::newRow("percent is no wildcard") << QStringLiteral("%") << QStringList{};
    }

    // The code is tried in three ways: as the permission of a general search, as the class text
    // with the permission, and as the permission when all classes are searched. The three cards
    // share date, kind and keyword, so only their marks can tell them apart.
    void classMarksMatchExactly()
    {
        QFETCH(QString, permitted);
        QFETCH(QStringList, expected);
        QVERIFY(addItem(dataDir(), {20, 1, 2, "@A1@", at(2024, 1, 5), "", "سجل", "", ""}));
        QVERIFY(addItem(dataDir(), {21, 1, 2, "@a1@", at(2024, 1, 5), "", "سجل", "", ""}));
        QVERIFY(addItem(dataDir(), {22, 1, 2, "@12@", at(2024, 1, 5), "", "سجل", "", ""}));
        QCOMPARE(rowsFor(general(QStringLiteral("سجل")), {permitted}), expected);
        QCOMPARE(rowsFor(byClass(permitted), {permitted}), expected);
        QCOMPARE(rowsFor(byClass(QStringLiteral("الكل")), {permitted}), expected);
    }

    // A code stored with a leading zero by an older release is its own class, as for its marks:
    // the search for it finds its cards, never those of the class with the same value.
    void codeWithLeadingZeroIsItsOwnClass_data()
    {
        // Each case must find one of the two added cards and leave out the other, so a search that
        // compared codes by value, with 012 equal to 12, would fail in all three rows.
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("012 chosen") << QStringLiteral("012 قديم") << QStringList{"30/1"};
        QTest::newRow("012 typed") << QStringLiteral("012") << QStringList{"30/1"};
        QTest::newRow("12 chosen") << QStringLiteral("12 تقارير") << QStringList{"31/1"};
    }
    void codeWithLeadingZeroIsItsOwnClass()
    {
        QFETCH(QString, classText);
        QFETCH(QStringList, expected);
        // The condition is never true, so the set opens with no rows and serves only to add one.
        CClaSet older(dataDir());
        QVERIFY(older.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) && older.addNew());
        // The code text "012" and the value 12 are stored side by side. The value is the one that
        // the template's class 12 has too, so only the text keeps the two classes apart.
        older.m_s1 = QStringLiteral("012");
        older.m_n5 = 12;
        older.m_s2 = QStringLiteral("قديم");
        QVERIFY(older.update());
        QVERIFY(addItem(dataDir(), {30, 1, 2, "@012@", at(2024, 1, 5), "", "سجل", "", ""}));
        QVERIFY(addItem(dataDir(), {31, 1, 2, "@12@", at(2024, 1, 5), "", "سجل", "", ""}));
        // Both classes are permitted, so a card that is missing or too many comes from reading the
        // class text and not from the permission.
        const QStringList permitted{QStringLiteral("012"), QStringLiteral("12")};
        QCOMPARE(rowsFor(byClass(classText, QStringLiteral("سجل")), permitted), expected);
    }

    // An empty permitted list must act as "nothing allowed" and not as "no class condition". It is
    // checked for a general search, for all classes, and for a class typed by its code.
    void noPermittedClassFindsNothing()
    {
        QCOMPARE(rowsFor(general(QStringLiteral("عقد")), {}), QStringList{});
        QCOMPARE(rowsFor(byClass(QStringLiteral("الكل")), {}), QStringList{});
        QCOMPARE(rowsFor(byClass(QStringLiteral("3")), {}), QStringList{});
    }

    void emptyPhraseAsksForOne()
    {
        const ArchiveQueryResult result = ArchiveQuery::compose(general(QString()), UserCodes);
        QVERIFY(!result.ok);
        QCOMPARE(result.message, QStringLiteral("ادخل عبارة للبحث"));
        // A refused search carries no query, so a caller that overlooked ok would have nothing to
        // run.
        QVERIFY(result.request.query.isEmpty());
        // Without the general search an empty keywords text is no condition at all.
        QVERIFY(ArchiveQuery::compose(byClass(QStringLiteral("3")), UserCodes).ok);
    }

    // A search without a phrase or keywords still names its report: by its conditions, with the
    // dates written day/month/year.
    void untitledSearchIsNamedByItsConditions_data()
    {
        QTest::addColumn<QString>("classText");
        QTest::addColumn<QString>("title");
        // Day and month are written without leading zeros, and the choice of all classes is not
        // named in the title.
        QTest::newRow("all classes") << ArchiveQuery::AllClassesText << QStringLiteral("بحث: 1/1/2024 – 31/1/2024");
        // The class text is repeated as typed. Class 12 has another name in the template, but
        // compose() gets only the input and the permitted codes and has no database to look the
        // name up in.
        QTest::newRow("one class") << QStringLiteral("12 عقود") << QStringLiteral("بحث: 1/1/2024 – 31/1/2024، 12 عقود");
    }

    void untitledSearchIsNamedByItsConditions()
    {
        QFETCH(QString, classText);
        QFETCH(QString, title);
        const ArchiveQueryResult result = ArchiveQuery::compose(byClass(classText), UserCodes);
        QVERIFY(result.ok);
        QCOMPARE(result.request.title, title);
    }

    // The same phrase searched exactly and flexibly opens two tabs that say which is which.
    void titleSaysHowThePhraseWasMatched()
    {
        // One input is used twice with only flexibleArabic changed, so the two titles can differ
        // for no other reason.
        ArchiveSearchInput input = general(QStringLiteral("عقد"));
        input.flexibleArabic = true;
        const QString flexible = ArchiveQuery::compose(input, UserCodes).request.title;
        input.flexibleArabic = false;
        const QString exact = ArchiveQuery::compose(input, UserCodes).request.title;
        QCOMPARE(flexible, QStringLiteral("عقد (مطابقة مرنة)"));
        QCOMPARE(exact, QStringLiteral("عقد (مطابقة تامة)"));
        // In a keyword search the title is taken from the keywords; the class does not appear in
        // it.
        input = byClass(QStringLiteral("12"), QStringLiteral("ايجار"));
        input.flexibleArabic = false;
        QCOMPARE(ArchiveQuery::compose(input, UserCodes).request.title, QStringLiteral("ايجار (مطابقة تامة)"));
    }

    // Checks the query text and its parameters without running them, once for a general search and
    // once for a keyword search. The order of the conditions matters because the parameters are
    // bound by position.
    void requestShape()
    {
        ArchiveSearchInput input = general(QStringLiteral("عقد"));
        // With all three kinds on there would be no need for a kind condition. Switching one off
        // makes it appear, here with n3 = 55 for the texts that remain.
        input.images = false;
        ArchiveQueryResult result = ArchiveQuery::compose(input, UserCodes);
        QVERIFY(result.ok);
        QCOMPARE(result.request.title, ArchiveQuery::matchingTitle(QStringLiteral("عقد"), input.flexibleArabic));
        QCOMPARE(result.request.mode, 2);
        QString query = result.request.query;
        // The dates come first, so their two bounds are parameters 0 and 1; dateBounds() relies on
        // that. The lower bound is inclusive and the upper one exclusive.
        QVERIFY2(query.startsWith(QLatin1String("SELECT * FROM FILESERVER WHERE d1 >= ? AND d1 < ?")), qPrintable(query));
        QVERIFY(query.indexOf(QLatin1String("s5 LIKE")) < query.indexOf(QLatin1String("instr(s1")));
        QVERIFY(query.indexOf(QLatin1String("instr(s1")) < query.indexOf(QLatin1String("n3 = 55")));
        // card, item and then sn make the order of the rows definite even if two rows share a card
        // and item number. The expected lists in this class depend on it.
        QVERIFY(query.endsWith(QLatin1String("ORDER BY n1, n2, sn")));
        // Each "?" needs exactly one parameter. A condition added to the query without its value,
        // or a typed text pasted into the query with a "?" in it, would upset this count.
        QCOMPARE(query.count(QLatin1Char('?')), result.request.params.size());

        input = byClass(QStringLiteral("12"), QStringLiteral("a+b"));
        // Leaves images and files, so the kind condition has to name n3 = 2.
        input.texts = false;
        result = ArchiveQuery::compose(input, UserCodes);
        QCOMPARE(result.request.title, ArchiveQuery::matchingTitle(QStringLiteral("a+b"), input.flexibleArabic));
        query = result.request.query;
        // A keyword search must not read the file name; its pieces are looked for in s6, after the
        // class condition.
        QVERIFY(!query.contains(QLatin1String("s5 LIKE")));
        QVERIFY(query.indexOf(QLatin1String("instr(s1")) < query.indexOf(QLatin1String("s6 LIKE")));
        QVERIFY(query.indexOf(QLatin1String("s6 LIKE")) < query.indexOf(QLatin1String("n3 = 2")));
        QCOMPARE(query.count(QLatin1Char('?')), result.request.params.size());
    }

    // The request says what the report marks in its rows: the phrase of a general search
    // everywhere, a keyword search's pieces in the keywords only, by the rule of the search.
    void requestNamesWhatToMark_data()
    {
        QTest::addColumn<ArchiveSearchInput>("input");
        QTest::addColumn<QStringList>("phrases");
        QTest::addColumn<bool>("keywordsOnly");
        QTest::addColumn<bool>("folded");
        // markFolded has to follow the matching rule of the search: if a flexible search found a
        // differently spelt word, an exact marking would not find it in the row.
        ArchiveSearchInput flexible = general(QStringLiteral("مستشفى"));
        flexible.flexibleArabic = true;
        QTest::newRow("general") << general(QStringLiteral("عقد ايجار")) << QStringList{"عقد ايجار"} << false << false;
        QTest::newRow("general, flexible") << flexible << QStringList{"مستشفى"} << false << true;
        // The trailing plus is a condition of the search but gives nothing to mark, so the empty
        // piece is left out of the phrases.
        QTest::newRow("keywords") << byClass(QStringLiteral("الكل"), QStringLiteral("عقد+ايجار+"))
                                  << QStringList{"عقد", "ايجار"} << true << false;
        // markKeywordsOnly tells the kind of search and is set even when there are no phrases to
        // mark.
        QTest::newRow("no keywords") << byClass(QStringLiteral("الكل")) << QStringList{} << true << false;
    }

    void requestNamesWhatToMark()
    {
        QFETCH(ArchiveSearchInput, input);
        QFETCH(QStringList, phrases);
        QFETCH(bool, keywordsOnly);
        QFETCH(bool, folded);
        const ReportRequest request = ArchiveQuery::compose(input, UserCodes).request;
        QCOMPARE(request.markPhrases, phrases);
        QCOMPARE(request.markKeywordsOnly, keywordsOnly);
        QCOMPARE(request.markFolded, folded);
    }

    void dateBounds_data()
    {
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QString>("upperBound");
        // The upper bound is the start of the day after toDate, compared with "<", so the whole
        // last day is included whatever the hour. The rows cover the places where that next day
        // changes the month, the year or meets 29 February.
        QTest::newRow("month end") << QDate(2024, 1, 31) << QStringLiteral("2024-02-01T00:00:00");
        QTest::newRow("year end") << QDate(2023, 12, 31) << QStringLiteral("2024-01-01T00:00:00");
        QTest::newRow("February, leap year") << QDate(2024, 2, 28) << QStringLiteral("2024-02-29T00:00:00");
        QTest::newRow("February") << QDate(2023, 2, 28) << QStringLiteral("2023-03-01T00:00:00");
    }

    void dateBounds()
    {
        QFETCH(QDate, to);
        QFETCH(QString, upperBound);
        ArchiveSearchInput input = byClass(QStringLiteral("الكل"));
        // Day and month have one digit each, which shows the padding in the bound: dates are
        // stored as ISO text, and such text sorts in date order only with zeros filled in.
        input.fromDate = QDate(2020, 3, 5);
        input.toDate = to;
        const ReportRequest request = ArchiveQuery::compose(input, UserCodes).request;
        QCOMPARE(request.params.value(0).toString(), QStringLiteral("2020-03-05T00:00:00"));
        QCOMPARE(request.params.value(1).toString(), upperBound);
    }

    // The order comes from the Class table and not from the user's list: 3 stands first in the
    // list, but 12 was stored first. The mark 99 names no stored class and is dropped without an
    // error.
    void permittedClassesInTableOrder()
    {
        QString error;
        const QList<PermittedClass> classes =
            ArchiveQuery::permittedClasses(dataDir(), QStringLiteral("@3@99@12@"), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        const QList<PermittedClass> expected{{QStringLiteral("12"), QStringLiteral("تقارير")},
                                             {QStringLiteral("3"), QStringLiteral("عقود")}};
        QCOMPARE(classes, expected);
        // The combo text is the code, a space and the name: the same form that byClass() accepts
        // as class text.
        QCOMPARE(classes.constFirst().comboText(), QStringLiteral("12 تقارير"));
        // A mark is a whole code: "@112@" names neither 12 nor 1.
        QVERIFY(ArchiveQuery::permittedClasses(dataDir(), QStringLiteral("@112@")).size() == 1);
        // A list with no code between its marks permits no class.
        QVERIFY(ArchiveQuery::permittedClasses(dataDir(), QStringLiteral("@")).isEmpty());
    }

    // The folder exists but holds no database. The error text is what tells this case from a user
    // who has no permitted classes, as both return an empty list.
    void permittedClassesOfAMissingDatabase()
    {
        QTemporaryDir empty;
        QString error;
        QVERIFY(ArchiveQuery::permittedClasses(empty.path(), QStringLiteral("@3@"), &error).isEmpty());
        QVERIFY(!error.isEmpty());
    }

    // The index follows every write to FILESERVER.
    void indexFollowsWrites()
    {
        if (!SchemaMigrations::textIndexSupported())
            QSKIP("this SQLite has no FTS5 trigram tokenizer");
        // The rest of the test means little without a working index, so its presence in the copied
        // archive is checked first.
        QVERIFY(SearchTextIndex::isUsable(dataDir()));
        const ArchiveSearchInput lease = general(QStringLiteral("lease"));
        const ArchiveSearchInput renamed = general(QStringLiteral("tenancy"));
        // Proves that the indexed query really uses the index. Without this, rowsFor() could
        // compare two plain scans and the test would pass with an index that is never updated.
        QVERIFY(ArchiveQuery::compose(lease, UserCodes, true).request.query.contains(QLatin1String("MATCH")));

        // Goes through an edit, an edit of another field, a removal and an insertion on one
        // archive, and searches after each step. An entry left behind or missing in the index
        // would show in rowsFor() as a difference from the plain query.
        CDFSet set(dataDir());
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 1 AND n2 = 1")));
        QVERIFY(set.edit());
        set.m_m3 = QStringLiteral("tenancy agreement");
        QVERIFY(set.update());
        // The old word is gone from the row. The template's other "lease" is in 5/1, a class that
        // the user may not see, so the list is empty.
        QCOMPARE(rowsFor(lease), QStringList{});
        QCOMPARE(rowsFor(renamed), QStringList{"1/1"});

        // An update that leaves the texts alone keeps the row findable.
        QVERIFY(set.edit());
        // The card name is written without touching the description that holds the searched word.
        set.m_s2 = QStringLiteral("card name");
        QVERIFY(set.update());
        QCOMPARE(rowsFor(renamed), QStringList{"1/1"});

        // The set still stands on the row it has just updated, so this deletes card item 1/1.
        QVERIFY(set.remove());
        QCOMPARE(rowsFor(renamed), QStringList{});
        QVERIFY(addItem(dataDir(), {9, 1, 2, "@3@", at(2024, 1, 2), "", "", "", "tenancy"}));
        QCOMPARE(rowsFor(renamed), QStringList{"9/1"});

        // The index agrees with the table it follows.
        QSqlQuery check(Database::connection(dataDir(), DbFile::Arch));
        // FTS5 takes its commands as inserts into a column named like the table. This one makes
        // the statement fail if the index is found to be inconsistent.
        QVERIFY(check.exec(QStringLiteral("INSERT INTO FILESERVER_fts (FILESERVER_fts) VALUES ('integrity-check')")));
    }

    // An archive made before the index gets it, with its old rows, when it is first opened.
    void olderArchiveIsIndexed()
    {
        if (!SchemaMigrations::textIndexSupported())
            QSKIP("this SQLite has no FTS5 trigram tokenizer");
        QTemporaryDir dir;
        const QString path = Database::filePath(dir.path(), DbFile::Arch);
        {
            // A connection with its own name is used so that the file can be built at an early
            // version, before Database::create() sees it. The block ends the lives of db and the
            // query, because removeDatabase() must not be called while either still uses the
            // connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version1"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            // Only the first migration step is run, which leaves an archive that has the
            // FILESERVER table and not yet the index.
            QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(1), &error),
                     qPrintable(error));
            QSqlQuery insert(db);
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, d1, m3) "
                                               "VALUES (1, 1, 2, '@3@', '2024-01-05T00:00:00', 'old lease')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("version1"));

        QString error;
        // Called on an archive that exists already, this brings it up to date and keeps its rows.
        QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
        QVERIFY(SearchTextIndex::isUsable(dir.path()));
        // rowsFor() cannot be used here because it reads the copy in dataDir(); the request is
        // composed and run on this folder directly.
        const ReportRequest request = ArchiveQuery::compose(general(QStringLiteral("old lease")), UserCodes, true).request;
        QVERIFY(request.query.contains(QLatin1String("MATCH")));
        QCOMPARE(found(dir.path(), request), QStringList{"1/1"});
    }

    // With flexible Arabic matching on, a card is found however its Arabic is spelt (hamza,
    // teh marbuta, alef maksura, harakat, Arabic-Indic digits, letter case); with it off, only
    // by its own spelling.
    void flexibleArabic_data()
    {
        QTest::addColumn<ArchiveSearchInput>("input");
        QTest::addColumn<QStringList>("expected");

        const auto phrase = [](const QString &text, bool flexible) {
            ArchiveSearchInput input = general(text);
            input.flexibleArabic = flexible;
            return input;
        };
        const auto keywords = [](const QString &text, bool flexible) {
            ArchiveSearchInput input = byClass(ArchiveQuery::AllClassesText, text);
            input.flexibleArabic = flexible;
            return input;
        };
        // Each case is entered twice, with the flexible rule and with the exact one. The prefix
        // keeps the names of the rows distinct.
        for (const bool flexible : {true, false}) {
            const QString on = flexible ? QStringLiteral("on: ") : QStringLiteral("off: ");
            // For a spelling that differs from the stored one: the flexible rule finds the given
            // row and the exact rule finds nothing.
            const auto when = [&](const char *row) {
                return flexible ? QStringList{QString::fromLatin1(row)} : QStringList{};
            };
            // Keywords s6, text m1, description m3, file name s5.
            QTest::newRow(qPrintable(on + "hamza in keywords")) << phrase(QStringLiteral("احمد"), flexible) << when("20/1");
            QTest::newRow(qPrintable(on + "teh marbuta in a text")) << phrase(QStringLiteral("مدرسه"), flexible) << when("21/1");
            QTest::newRow(qPrintable(on + "alef maksura in a description")) << phrase(QStringLiteral("مستشفي"), flexible) << when("22/1");
            // The file name holds Arabic-Indic digits and the phrase ASCII ones, so the digits
            // have to be folded to meet.
            QTest::newRow(qPrintable(on + "digits in a file name")) << phrase(QStringLiteral("رقم 123"), flexible) << when("23/1");
            // The harakat are in the typed phrase and not in the stored text, so the phrase must
            // be folded too, and not just the fields.
            QTest::newRow(qPrintable(on + "typed with harakat")) << phrase(QStringLiteral("أَحْمَد"), flexible) << when("20/1");
            // Finds "école" in 4/1 of the template. The same phrase finds nothing by the exact
            // rule.
            QTest::newRow(qPrintable(on + "Latin in other case")) << phrase(QStringLiteral("ÉCOLE"), flexible) << when("4/1");
            // Each piece is folded separately: the first differs from the stored word by its hamza
            // and the second is as stored.
            QTest::newRow(qPrintable(on + "keywords")) << keywords(QStringLiteral("احمد+محاسب"), flexible) << when("20/1");

            // The stored spelling is found either way.
            QTest::newRow(qPrintable(on + "exact hamza")) << phrase(QStringLiteral("أحمد"), flexible) << QStringList{"20/1"};
            QTest::newRow(qPrintable(on + "exact teh marbuta")) << phrase(QStringLiteral("مدرسة"), flexible) << QStringList{"21/1"};
            QTest::newRow(qPrintable(on + "exact alef maksura")) << phrase(QStringLiteral("مستشفى"), flexible) << QStringList{"22/1"};
            QTest::newRow(qPrintable(on + "exact digits")) << phrase(QStringLiteral("رقم ١٢٣"), flexible) << QStringList{"23/1"};
            QTest::newRow(qPrintable(on + "exact keywords")) << keywords(QStringLiteral("أحمد+محاسب"), flexible) << QStringList{"20/1"};
            // Latin and its wildcards are unchanged.
            QTest::newRow(qPrintable(on + "Latin any case")) << phrase(QStringLiteral("annual report"), flexible) << QStringList{"2/1"};
            // Folding must leave the percent sign alone and must not turn it into a wildcard: 8/1
            // with "5000" stays out.
            QTest::newRow(qPrintable(on + "percent is itself")) << phrase(QStringLiteral("50%"), flexible) << QStringList{"1/2"};
        }
        // Folding never joins different letters.
        QTest::newRow("on: different word") << phrase(QStringLiteral("محمد"), true) << QStringList{};
        // Digits are brought to one form but keep their value, so 124 does not find the stored
        // 123.
        QTest::newRow("on: other digits") << phrase(QStringLiteral("رقم 124"), true) << QStringList{};
        // A phrase of harakat only names nothing.
        QTest::newRow("on: harakat only") << phrase(QStringLiteral("َُ"), true)
                                          << QStringList{QStringLiteral("message: ") + ArchiveQuery::EmptyPhraseMessage};
    }

    void flexibleArabic()
    {
        QFETCH(ArchiveSearchInput, input);
        QFETCH(QStringList, expected);
        // Each card has its Arabic text in a different field: keywords, text, description and file
        // name. All four are in January and in permitted classes, so only the spelling decides
        // whether they are found.
        const QList<Item> cards{
            {20, 1, 2, "@3@", at(2024, 1, 5), "", "أحمد محاسب", "", ""},
            {21, 1, 55, "@3@", at(2024, 1, 6), "", "", "", "مدرسة النور"},
            {22, 1, 2, "@12@", at(2024, 1, 7), "", "", "مستشفى المدينة", ""},
            {23, 1, 1, "@12@", at(2024, 1, 8), "رقم ١٢٣.pdf", "", "", ""},
        };
        for (const Item &card : cards)
            QVERIFY(addItem(dataDir(), card));
        QCOMPARE(rowsFor(input), expected);
    }

    // A general search finds a card by its name, notes or editor, which each of its item rows
    // repeats, with the exact rule and the flexible one, through the index as without it; it
    // stays within the user's classes, and a keyword search still reads the keywords only.
    void cardFieldsAreSearched_data()
    {
        QTest::addColumn<ArchiveSearchInput>("input");
        QTest::addColumn<QStringList>("expected");

        const auto phrase = [](const QString &text, bool flexible) {
            ArchiveSearchInput input = general(text);
            input.flexibleArabic = flexible;
            return input;
        };
        // Each item row repeats the card's fields, so a match in the name, notes or editor returns
        // all three items of the card and not just one.
        const QStringList card30{"30/1", "30/2", "30/3"};
        for (const bool flexible : {false, true}) {
            const QString rule = flexible ? QStringLiteral("flexible: ") : QStringLiteral("exact: ");
            QTest::newRow(qPrintable(rule + "name")) << phrase(QStringLiteral("صيانة المصاعد"), flexible) << card30;
            QTest::newRow(qPrintable(rule + "notes")) << phrase(QStringLiteral("قبل نهاية السنة"), flexible) << card30;
            QTest::newRow(qPrintable(rule + "editor")) << phrase(QStringLiteral("أحمد السيد"), flexible) << card30;
            QTest::newRow(qPrintable(rule + "Latin name in any case")) << phrase(QStringLiteral("elevator"), flexible)
                                                                       << card30;
            // Spelt otherwise: only the flexible rule finds it.
            const QStringList onlyFlexible = flexible ? card30 : QStringList{};
            QTest::newRow(qPrintable(rule + "name, teh marbuta")) << phrase(QStringLiteral("صيانه المصاعد"), flexible)
                                                                  << onlyFlexible;
            QTest::newRow(qPrintable(rule + "editor, hamza")) << phrase(QStringLiteral("احمد السيد"), flexible)
                                                              << onlyFlexible;
            QTest::newRow(qPrintable(rule + "notes, harakat")) << phrase(QStringLiteral("نِهَايَة السنة"), flexible)
                                                               << onlyFlexible;
            // The card's fields are not its keywords.
            ArchiveSearchInput keywords = byClass(ArchiveQuery::AllClassesText, QStringLiteral("المصاعد"));
            // The word stands in the card name and in no item's keywords, so a keyword search must
            // find nothing by either rule.
            keywords.flexibleArabic = flexible;
            QTest::newRow(qPrintable(rule + "keywords do not read the name")) << keywords << QStringList{};
        }
    }

    void cardFieldsAreSearched()
    {
        QFETCH(ArchiveSearchInput, input);
        QFETCH(QStringList, expected);
        const CardFields card{QStringLiteral("عقد صيانة المصاعد Elevator"), QStringLiteral("يراجع قبل نهاية السنة"),
                              QStringLiteral("أحمد السيد")};
        const QList<Item> items{
            // A picture, a text and a file of one card, none holding the phrase itself.
            {30, 1, 2, "@3@", at(2024, 1, 9), "scan.jpg", "فاتورة", "صفحة أولى", ""},
            {30, 2, 55, "@3@", at(2024, 1, 9), "", "ملخص", "", "نص الملخص"},
            {30, 3, 1, "@3@", at(2024, 1, 9), "a.pdf", "", "", ""},
            // The same card fields in a class the user may not see, and outside the dates.
            {31, 1, 2, "@112@", at(2024, 1, 9), "", "", "", ""},
            {32, 1, 2, "@3@", at(2024, 2, 9), "", "", "", ""},
        };
        for (const Item &item : items)
            QVERIFY(addItem(dataDir(), item, card));
        // Makes sure that the card fields are searched through the index and not by a fallback to
        // a plain scan. Keyword searches are not held to this.
        if (SchemaMigrations::textIndexSupported() && input.generalSearch)
            QVERIFY(ArchiveQuery::compose(input, UserCodes, true).request.query.contains(QLatin1String("MATCH")));
        QCOMPARE(rowsFor(input), expected);
    }

    // The text read off pictures, as the reading gave it: spaces put into words and left out
    // between them, a letter misread; a phrase is found there as the flexible search forgives
    // it, and never through another word one letter apart, a misread short word, or letters
    // that meet across words.
    void forgivingPageText_data()
    {
        // Each phrase has one expected list for the exact rule and one for the flexible rule;
        // forgivingPageText() runs both on the same ten pictures.
        QTest::addColumn<QString>("phrase");
        QTest::addColumn<QStringList>("exact");
        QTest::addColumn<QStringList>("flexible");
        const QStringList none;
        // Spaces the reading put into a word, or left out between two.
        QTest::newRow("spaces inside a word") << QStringLiteral("المستشفى") << none << QStringList{"30/1"};
        // The page has the word in three parts, "الا ست ئناف", which have to be joined before they
        // can match.
        QTest::newRow("spaces inside a word, hamza") << QStringLiteral("الاستئناف") << none << QStringList{"31/1"};
        QTest::newRow("two words, one of them broken") << QStringLiteral("محكمة الاستئناف") << none << QStringList{"31/1"};
        // The page has the two words run together and the first one without its hamza, so both
        // differences must be forgiven at once.
        QTest::newRow("space left out between words") << QStringLiteral("الإيجار السنوي") << none << QStringList{"33/1"};
        // One misread letter in a long word.
        QTest::newRow("a letter misread") << QStringLiteral("الصلاحيات") << none << QStringList{"32/1"};
        // Only the second word is misread, with ض for ص; the first must match as it stands.
        QTest::newRow("a letter misread, in a phrase") << QStringLiteral("مديرية الصلاحيات") << none << QStringList{"32/1"};
        // Printed as read: found either way.
        QTest::newRow("a word read right") << QStringLiteral("الحكومي") << QStringList{"30/1"} << QStringList{"30/1"};
        QTest::newRow("a word read right, other spelling") << QStringLiteral("محكمه") << none << QStringList{"31/1"};
        // Must not match.
        QTest::newRow("another common word one letter apart") << QStringLiteral("الاستثمار") << none << none;
        // The page of 34/1 has "بالإشارة", which contains a word with ش where this one has د: a
        // different word and not a misreading.
        QTest::newRow("another word one letter apart, on the list") << QStringLiteral("الإدارة") << none << none;
        // The page of 35/1 has "المدير", which differs in the last letter only.
        QTest::newRow("short word one letter apart") << QStringLiteral("المدين") << none << none;
        // The page of 35/1 has "ظلب". In so short a word one wrong letter is not forgiven.
        QTest::newRow("short word, a letter misread") << QStringLiteral("طلب") << none << none;
        // The page of 36/1 has "المستشفر". A wrong letter is forgiven inside a long word but not
        // at its end.
        QTest::newRow("the last letter misread") << QStringLiteral("المستشفى المركزي") << none << none;
        // The page of 38/1 has "الضلاحيئت", with two wrong letters where one is the limit.
        QTest::newRow("two letters misread in a word") << QStringLiteral("تحديد الصلاحيات") << none << none;
        // In 37/1 the letters meet across "مع ليلى": the last letter of one word and the first two
        // of the next. Joining parts must not make such a word.
        QTest::newRow("short word across two words") << QStringLiteral("علي") << none << none;
        // The notes of 39/1 have the word broken in two. That field was typed and not read off a
        // picture, so its space counts.
        QTest::newRow("spaces in the fields are the fields' own") << QStringLiteral("المخزن") << none << none;
    }

    void forgivingPageText()
    {
        QFETCH(QString, phrase);
        QFETCH(QStringList, exact);
        QFETCH(QStringList, flexible);
        // Picture items, each with the text read off it; 39/1's notes hold a broken word.
        const QList<std::pair<Item, QString>> pictures{
            {{30, 1, 2, "@3@", at(2024, 1, 5), "a.png", "", "", ""},
             QStringLiteral("السيد مدير عام الم ست شفى الحكومي المحترم")},
            {{31, 1, 2, "@3@", at(2024, 1, 5), "b.png", "", "", ""},
             QStringLiteral("إلى محكمة الا ست ئناف الموقرة نرفع هذا الطعن")},
            {{32, 1, 2, "@3@", at(2024, 1, 5), "c.png", "", "", ""},
             QStringLiteral("تعميم مديرية الضلاحيات الإدارية")},
            {{33, 1, 2, "@3@", at(2024, 1, 5), "d.png", "", "", ""}, QStringLiteral("عقد الايجارالسنوي للمكتب")},
            {{34, 1, 2, "@3@", at(2024, 1, 5), "e.png", "", "", ""},
             QStringLiteral("كتاب في تاريخ الاستعمار الحديث بالإشارة إلى كتابكم")},
            {{35, 1, 2, "@3@", at(2024, 1, 5), "f.png", "", "", ""}, QStringLiteral("نرجو أن يسلم المدير نسخة ظلب")},
            {{36, 1, 2, "@3@", at(2024, 1, 5), "g.png", "", "", ""}, QStringLiteral("زيارة المستشفر المركزي")},
            {{37, 1, 2, "@3@", at(2024, 1, 5), "h.png", "", "", ""}, QStringLiteral("اجتمع مع ليلى في المكتب")},
            {{38, 1, 2, "@3@", at(2024, 1, 5), "j.png", "", "", ""}, QStringLiteral("تحديد الضلاحيئت")},
            {{39, 1, 2, "@3@", at(2024, 1, 5), "i.png", "", "كشف المخ زن", ""}, QString()},
        };
        QSqlDatabase db = Database::connection(dataDir(), DbFile::Arch);
        for (const auto &[item, text] : pictures) {
            QVERIFY(addItem(dataDir(), item));
            // 39/1 is given a null text and gets no OCRTEXT row, so only its notes can be
            // searched.
            if (text.isNull())
                continue;
            QSqlQuery query(db);
            // Selecting from FILESERVER picks up the sn that the item row was given when it was
            // added, so the page text is tied to it without the test knowing the number. The bound
            // values follow the "?" marks: text, card, item.
            query.prepare(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, item_sn, state, text) "
                                         "SELECT n1, n2, sn, 1, ? FROM FILESERVER WHERE n1 = ? AND n2 = ?"));
            query.addBindValue(text);
            query.addBindValue(item.card);
            query.addBindValue(item.item);
            QVERIFY(query.exec());
        }
        // The same cards are searched three times: exactly, flexibly, and flexibly without the
        // page texts. Only one switch changes between the runs.
        ArchiveSearchInput input = general(phrase);
        QCOMPARE(rowsFor(input), exact);
        input.flexibleArabic = true;
        QCOMPARE(rowsFor(input), flexible);
        // The fields' own search is unchanged: without the page texts nothing is found.
        input.pictureText = false;
        QCOMPARE(rowsFor(input), QStringList{});
    }

    // The index of folded texts follows every write to FILESERVER, as the other one does.
    void foldedIndexFollowsWrites()
    {
        if (!SchemaMigrations::textIndexSupported())
            QSKIP("this SQLite has no FTS5 trigram tokenizer");
        // Typed with a final yeh, while the test stores the word with alef maksura. The exact rule
        // cannot find it, so any hit comes from the folded texts.
        ArchiveSearchInput hospital = general(QStringLiteral("مستشفي"));
        hospital.flexibleArabic = true;
        // The name of the folded table in the query shows that this search does not go through the
        // index of unfolded texts.
        QVERIFY(ArchiveQuery::compose(hospital, UserCodes, true).request.query.contains(QLatin1String("FILESERVER_fold")));

        CDFSet set(dataDir());
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = 1 AND n2 = 1")));
        QVERIFY(set.edit());
        set.m_m3 = QStringLiteral("مستشفى");
        QVERIFY(set.update());
        QCOMPARE(rowsFor(hospital), QStringList{"1/1"});
        QVERIFY(set.edit());
        // Overwrites the only place that holds the word; the folded index has to drop the old
        // entry as well as take in the new text.
        set.m_m3 = QStringLiteral("عيادة");
        QVERIFY(set.update());
        QCOMPARE(rowsFor(hospital), QStringList{});
        QVERIFY(set.edit());
        // The word comes back in another field, which shows that the index follows the keywords as
        // well as the description.
        set.m_s6 = QStringLiteral("مستشفى");
        QVERIFY(set.update());
        QCOMPARE(rowsFor(hospital), QStringList{"1/1"});
        QVERIFY(set.remove());
        QCOMPARE(rowsFor(hospital), QStringList{});

        QSqlQuery check(Database::connection(dataDir(), DbFile::Arch));
        // The same FTS5 command as in indexFollowsWrites(), here for the folded index after edits
        // and a removal.
        QVERIFY(check.exec(QStringLiteral("INSERT INTO FILESERVER_fold (FILESERVER_fold) VALUES ('integrity-check')")));
    }

    // An archive of the release before the flexible search gets the folded index over its
    // rows when it is first opened, and they are found.
    void version4ArchiveIsFoundFlexibly()
    {
        if (!SchemaMigrations::textIndexSupported())
            QSKIP("this SQLite has no FTS5 trigram tokenizer");
        QTemporaryDir dir;
        const QString path = Database::filePath(dir.path(), DbFile::Arch);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("version4"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            QString error;
            // Stops after four steps, so the file has the state of version 4, before the step that
            // brings the folded index.
            QVERIFY2(SchemaMigrations::migrate(db, SchemaMigrations::steps(DbFile::Arch).first(4), &error),
                     qPrintable(error));
            QSqlQuery insert(db);
            // The stored text has harakat, an alef maksura and Arabic-Indic digits, and the phrase
            // below has none of them. The row is found only if the upgrade folds the rows that are
            // already there.
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, d1, m3) "
                                               "VALUES (1, 1, 2, '@3@', '2024-01-05T00:00:00', 'مُسْتَشْفَى رقم ١٢٣')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("version4"));

        QString error;
        QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
        ArchiveSearchInput input = general(QStringLiteral("مستشفي رقم 123"));
        input.flexibleArabic = true;
        const ReportRequest request = ArchiveQuery::compose(input, UserCodes, true).request;
        QVERIFY(request.query.contains(QLatin1String("MATCH")));
        // Checks that the old row is in the index, since the request just above is shown to use
        // MATCH.
        QCOMPARE(found(dir.path(), request), QStringList{"1/1"});
    }

    // An archive that a build with a placeholder for version 5 left without the index of
    // folded texts: opened now, it gets the index, and a flexible search of three letters or
    // more finds its cards through it. Should an index still be missing, the search does
    // without it and finds them all the same.
    void placeholderBuildArchiveIsFoundFlexibly_data()
    {
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("indexLostLater");
        // The archive is built up to the given version with an empty step in place of version 5.
        // In the third case the index is dropped again after the upgrade.
        QTest::newRow("left at version 6") << 6 << false;
        QTest::newRow("then opened at version 7") << 7 << false;
        QTest::newRow("index lost after the upgrade") << 7 << true;
    }
    void placeholderBuildArchiveIsFoundFlexibly()
    {
        if (!SchemaMigrations::textIndexSupported())
            QSKIP("this SQLite has no FTS5 trigram tokenizer");
        QFETCH(int, version);
        QFETCH(bool, indexLostLater);
        QTemporaryDir dir;
        const QString path = Database::filePath(dir.path(), DbFile::Arch);
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("placeholder"));
            db.setDatabaseName(path);
            QVERIFY(db.open());
            // SQL functions belong to one SQLite connection. This one is opened by hand, so the
            // function is installed here, before the migration steps and the insert run.
            QVERIFY(FoldSqlFunction::install(db));
            SchemaMigrations::Steps steps = SchemaMigrations::steps(DbFile::Arch).first(version);
            // Steps count from 0, so index 4 is the step to version 5. Emptied, it does no work
            // but the later steps still run, which leaves the archive at version 6 or 7 without
            // what that step would have made.
            steps[4] = {};
            QString error;
            QVERIFY2(SchemaMigrations::migrate(db, steps, &error), qPrintable(error));
            QVERIFY2(SchemaMigrations::completeTextIndex(db, 1000, &error), qPrintable(error));
            QSqlQuery insert(db);
            QVERIFY(insert.exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, d1, m3) "
                                               "VALUES (1, 1, 2, '@3@', '2024-01-05T00:00:00', 'مُسْتَشْفَى رقم ١٢٣')")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("placeholder"));

        QString error;
        QVERIFY2(Database::create(dir.path(), &error), qPrintable(error));
        if (indexLostLater) {
            QSqlQuery drop(Database::connection(dir.path(), DbFile::Arch));
            QVERIFY(drop.exec(QStringLiteral("DROP TABLE IF EXISTS ") + SchemaMigrations::foldedIndexTable()));
        }
        // The check has to notice the missing table and not go by the version of the archive,
        // which is the same in both version 7 cases.
        QCOMPARE(SearchTextIndex::isUsable(dir.path()), !indexLostLater);
        ArchiveSearchInput input = general(QStringLiteral("مستشفي"));
        input.flexibleArabic = true;
        // The answer of isUsable() decides how the query is composed: with the index it must
        // contain MATCH, and with the index dropped it must not. The card is found in both cases.
        const ReportRequest request = ArchiveQuery::compose(input, UserCodes, SearchTextIndex::isUsable(dir.path())).request;
        QCOMPARE(request.query.contains(QLatin1String("MATCH")), !indexLostLater);
        QCOMPARE(found(dir.path(), request), QStringList{"1/1"});
    }

    void matchExpression_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expression");
        // A text shorter than three characters has no trigram, so there is no expression;
        // matchExpression() below turns that into an empty string for the comparison.
        QTest::newRow("too short") << QStringLiteral("ab") << QString();
        QTest::newRow("three") << QStringLiteral("abc") << QStringLiteral("\"abc\"");
        // Four characters give two trigrams, at positions 0 and 1. Both are "aaa", so the
        // expression names it once.
        QTest::newRow("repeated trigram once") << QStringLiteral("aaaa") << QStringLiteral("\"aaa\"");
        // The trigrams are a"b and "bc. Inside an FTS5 string a quote is written twice, which
        // gives "a""b" and, with the quote at the front, """bc".
        QTest::newRow("quote doubled") << QStringLiteral("a\"bc") << QStringLiteral("\"a\"\"b\" AND \"\"\"bc\"");
        // Five characters give three trigrams, and the space counts as a character. Joined with
        // AND, they need not stand next to each other in a row, so the expression by itself only
        // narrows the search.
        QTest::newRow("Arabic") << QStringLiteral("عقد ا") << QStringLiteral("\"عقد\" AND \"قد \" AND \"د ا\"");
    }

    void matchExpression()
    {
        QFETCH(QString, text);
        QFETCH(QString, expression);
        QCOMPARE(SearchTextIndex::matchExpression(text).value_or(QString()), expression);
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ArchiveQuery)
#include "tst_archivequery.moc"
