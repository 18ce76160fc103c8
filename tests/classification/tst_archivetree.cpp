#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "ArchiveTree.h"
#include "CClaSet.h"
#include "CDFSet.h"
#include "ClassMarks.h"
#include "ClassificationStore.h"
#include "Database.h"

// The archive tree's browsing over a real Classes/Arch database. The fixture hierarchy:
//   1 Contracts (user's)  -> 11 Leases (user's) -> 111 Shops -> 1111 Corner shops
//                         -> 12 Sales (not the user's, leaf)
//   2 Invoices (not the user's) -> 21 Water
//   abc Letters (user's; a code without digits has no subclasses)
//   3_ Odd (user's; pattern characters in its code, leaf)
// The last two codes are stored as an older release, which did not check codes, may have
// stored them; codes added now are digits only.
class tst_ArchiveTree final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    const QString m_classList = QStringLiteral("@1@11@abc@3_@");

    QString dataDir() const { return m_dir->path(); }
    ArchiveTree tree() const { return ArchiveTree(dataDir(), m_classList); }

    void addClass(const QString &code, const QString &name, const QString &parentCode = QString())
    {
        const ClassResult result =
            ClassificationStore(dataDir()).add({parentCode, QString(), code, name, QString(), QString()});
        QVERIFY2(result.ok, qPrintable(result.detail));
    }

    // A class written straight into the table, its code unchecked (at the top level when
    // parentValue is 0).
    void addStoredClass(const QString &code, const QString &name, int parentValue = 0)
    {
        CClaSet set(dataDir());
        QVERIFY(set.open(QStringLiteral("SELECT * FROM Class WHERE 0 = 1")) && set.addNew());
        set.m_s1 = code;
        set.m_n5 = ClassMarks::codeValue(code);
        set.m_s2 = name;
        set.m_n14 = parentValue;
        set.m_n11 = parentValue == 0 ? ClassificationStore::RootCode : QString::number(parentValue);
        set.m_n12 = ClassificationStore::RootName;
        set.m_n15 = parentValue == 0 ? 1 : 2;
        QVERIFY2(set.update(), qPrintable(set.lastError()));
        QVERIFY(set.edit());
        set.m_s4 = QString::number(set.m_sn);
        QVERIFY(set.update());
    }

    // One card item row; returns its sn.
    int addCard(int cardNumber, int itemNumber, const QString &marks)
    {
        CDFSet cards(dataDir());
        if (!cards.open(QStringLiteral("SELECT * FROM FILESERVER WHERE 0 = 1")) || !cards.addNew())
            return -1;
        cards.m_n1 = cardNumber;
        cards.m_n2 = itemNumber;
        cards.m_n3 = 1;
        cards.m_s1 = marks;
        return cards.update() ? cards.m_sn : -1;
    }

    // The sns of the rows a report request selects, in its order.
    QList<int> run(const ReportRequest &request)
    {
        QSqlQuery query(Database::connection(dataDir(), DbFile::Arch));
        if (!query.prepare(request.query))
            return {-1};
        for (const QVariant &param : request.params)
            query.addBindValue(param);
        QList<int> sns;
        if (!query.exec())
            return {-2};
        while (query.next())
            sns.append(query.value(QStringLiteral("sn")).toInt());
        return sns;
    }

    static QStringList names(const ArchiveTree &tree)
    {
        QStringList result;
        for (const ArchiveTreeRow &row : tree.rows())
            result << row.name;
        return result;
    }

    static ArchiveTreeRow rowNamed(const ArchiveTree &tree, const QString &name)
    {
        for (const ArchiveTreeRow &row : tree.rows())
            if (row.name == name)
                return row;
        return {};
    }

    static ArchiveTreeRow header(const QString &code, const QString &parent, const QString &path)
    {
        return {code, parent, path, false};
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QString error;
        QVERIFY2(Database::create(dataDir(), &error), qPrintable(error));
        addClass(QStringLiteral("1"), QStringLiteral("Contracts"));
        addClass(QStringLiteral("2"), QStringLiteral("Invoices"));
        addClass(QStringLiteral("11"), QStringLiteral("Leases"), QStringLiteral("1"));
        addClass(QStringLiteral("12"), QStringLiteral("Sales"), QStringLiteral("1"));
        addClass(QStringLiteral("21"), QStringLiteral("Water"), QStringLiteral("2"));
        addClass(QStringLiteral("111"), QStringLiteral("Shops"), QStringLiteral("11"));
        addClass(QStringLiteral("1111"), QStringLiteral("Corner shops"), QStringLiteral("111"));
        addStoredClass(QStringLiteral("abc"), QStringLiteral("Letters"));
        addStoredClass(QStringLiteral("3_"), QStringLiteral("Odd"));
    }

    void cleanup()
    {
        Database::closeThreadConnections();
        m_dir.reset();
    }

    void buildListsTheTopLevelWithMarks()
    {
        ArchiveTree t = tree();
        const ArchiveTreeMove move = t.build();
        QVERIFY2(move.error.isEmpty(), qPrintable(move.error));
        QVERIFY(!move.report);
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
        const QList<ArchiveTreeRow> expected = {
            {"1", "0", "Contracts", true},
            {"2", "0", "Invoices", false},
            {"abc", "0", "Letters", true},
            {"3_", "0", "Odd", true},
        };
        QCOMPARE(t.rows(), expected);
    }

    // Down by the name twice, up twice: the path grows and shrinks by "/" + name, and the
    // header's parent code is the grandparent looked up by code.
    void descendAndClimbKeepThePath()
    {
        ArchiveTree t = tree();
        t.build();
        ArchiveTreeMove move = t.descendAndOpen(rowNamed(t, "Contracts"));
        QVERIFY(move.levelChanged);
        QVERIFY(move.report);
        QCOMPARE(t.header(), header("1", "0", "الارشيف/Contracts"));
        QCOMPARE(names(t), QStringList({"Leases", "Sales"}));
        QCOMPARE(t.rows().constFirst().parentCode, QStringLiteral("1"));

        t.descendAndOpen(rowNamed(t, "Leases"));
        t.descend(rowNamed(t, "Shops"));
        QCOMPARE(t.header(), header("111", "11", "الارشيف/Contracts/Leases/Shops"));
        QCOMPARE(names(t), QStringList({"Corner shops"}));

        move = t.climb();
        QVERIFY(move.levelChanged);
        QVERIFY(!move.report);
        QCOMPARE(t.header(), header("11", "1", "الارشيف/Contracts/Leases"));
        QCOMPARE(names(t), QStringList({"Shops"}));
        t.climb();
        QCOMPARE(t.header(), header("1", "0", "الارشيف/Contracts"));
        QCOMPARE(names(t), QStringList({"Leases", "Sales"}));
        t.climb();
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
        QCOMPARE(names(t), QStringList({"Contracts", "Invoices", "Letters", "Odd"}));
    }

    void climbAtTheRootListsTheRootAgain()
    {
        ArchiveTree t = tree();
        t.build();
        const QList<ArchiveTreeRow> root = t.rows();
        addClass(QStringLiteral("4"), QStringLiteral("Later"));
        // Its numeric code is 0 like the root's, yet it is not the root's class.
        addStoredClass(QStringLiteral("xyz"), QStringLiteral("Misc"), 2);
        const ArchiveTreeMove move = t.climb();
        QVERIFY(move.levelChanged);
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
        QCOMPARE(t.rows().mid(0, root.size()), root);
        QCOMPARE(t.rows().constLast().name, QStringLiteral("Later"));
    }

    // Descending into a class opens its cards only when the class is the user's; a leaf keeps
    // the level on screen; descending by the code never opens cards.
    void descendingOpensCardsOnlyForTheUsersClasses_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("byCode");
        QTest::addColumn<bool>("levelChanges");
        QTest::addColumn<bool>("opens");
        QTest::newRow("user's class with subclasses") << "Contracts" << false << true << true;
        QTest::newRow("user's class by its code") << "Contracts" << true << true << false;
        QTest::newRow("other class is browsed, not opened") << "Invoices" << false << true << false;
        QTest::newRow("code without digits opens only") << "Letters" << false << false << true;
        QTest::newRow("user's leaf opens only") << "Odd" << false << false << true;
    }
    void descendingOpensCardsOnlyForTheUsersClasses()
    {
        QFETCH(QString, name);
        QFETCH(bool, byCode);
        QFETCH(bool, levelChanges);
        QFETCH(bool, opens);
        ArchiveTree t = tree();
        t.build();
        const QList<ArchiveTreeRow> root = t.rows();
        const ArchiveTreeRow clicked = rowNamed(t, name);
        const ArchiveTreeMove move = byCode ? t.descend(clicked) : t.descendAndOpen(clicked);
        QVERIFY2(move.error.isEmpty(), qPrintable(move.error));
        QCOMPARE(move.levelChanged, levelChanges);
        QCOMPARE(bool(move.report), opens);
        if (levelChanges) {
            QCOMPARE(t.header().code, clicked.code);
            QCOMPARE(t.header().name, QStringLiteral("الارشيف/") + name);
        } else {
            QCOMPARE(t.header(), header("0", "0", "الارشيف"));
            QCOMPARE(t.rows(), root);
        }
        if (opens) {
            QCOMPARE(move.report->title, name);
            QCOMPARE(move.report->mode, 2);
        }
    }

    // The report selects the cards carrying the class mark as exact text (letter case
    // included), by card and item number.
    void reportSelectsTheCardsOfTheClass()
    {
        const int second = addCard(7, 2, QStringLiteral("@2@3_@"));
        const int first = addCard(7, 1, QStringLiteral("@3_@"));
        const int earlier = addCard(5, 1, QStringLiteral("@1@3_@"));
        addCard(8, 1, QStringLiteral("@3x@"));   // "_" must not match any character
        addCard(9, 1, QStringLiteral("@13_@"));  // nor the mark inside another code
        addCard(10, 1, QStringLiteral("@1@"));

        const ReportRequest request = ArchiveTree::cardsReport(QStringLiteral("3_"), QStringLiteral("Odd"));
        QVERIFY(!request.query.contains(QStringLiteral("3_")));
        QCOMPARE(run(request), QList<int>({earlier, first, second}));

        const int quoted = addCard(11, 1, QStringLiteral("@o'k@"));
        QCOMPARE(run(ArchiveTree::cardsReport(QStringLiteral("o'k"), QString())), QList<int>({quoted}));

        const int lower = addCard(12, 1, QStringLiteral("@abc@"));
        addCard(13, 1, QStringLiteral("@ABC@"));
        QCOMPARE(run(ArchiveTree::cardsReport(QStringLiteral("abc"), QStringLiteral("Letters"))), QList<int>({lower}));
    }

    // The classification changed: at the root the root is listed again; deeper, the level
    // above the displayed one.
    void refreshAfterAChange()
    {
        ArchiveTree t = tree();
        t.build();
        addClass(QStringLiteral("5"), QStringLiteral("New"));
        ArchiveTreeMove move = t.refresh();
        QVERIFY(move.levelChanged);
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
        QCOMPARE(names(t), QStringList({"Contracts", "Invoices", "Letters", "Odd", "New"}));

        t.descendAndOpen(rowNamed(t, "Contracts"));
        addClass(QStringLiteral("13"), QStringLiteral("Rentals"), QStringLiteral("1"));
        t.refresh();
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
        QCOMPARE(names(t), QStringList({"Contracts", "Invoices", "Letters", "Odd", "New"}));

        t.descendAndOpen(rowNamed(t, "Contracts"));
        t.descendAndOpen(rowNamed(t, "Leases"));
        t.refresh();
        QCOMPARE(t.header(), header("1", "0", "الارشيف/Contracts"));
        QCOMPARE(names(t), QStringList({"Leases", "Sales", "Rentals"}));
    }

    // The displayed class was deleted and had no siblings: its level can no longer be listed,
    // so a climb leaves the tree as it is, and a refresh leaves only the header.
    void climbToAVanishedLevelLeavesTheTree()
    {
        ArchiveTree t = tree();
        t.build();
        t.descend(rowNamed(t, "Contracts"));
        t.descend(rowNamed(t, "Leases"));
        t.descend(rowNamed(t, "Shops"));
        QVERIFY(ClassificationStore(dataDir()).remove(QStringLiteral("111")).ok);
        const ArchiveTreeRow shops = header("111", "11", "الارشيف/Contracts/Leases/Shops");
        const QList<ArchiveTreeRow> before = t.rows();

        ArchiveTreeMove move = t.climb();
        QVERIFY(!move.levelChanged);
        QVERIFY(move.error.isEmpty());
        QCOMPARE(t.header(), shops);
        QCOMPARE(t.rows(), before);

        move = t.refresh();
        QVERIFY(move.levelChanged);
        QCOMPARE(t.header(), shops);
        QVERIFY(t.rows().isEmpty());
    }

    void unreadableDatabaseGivesAnError()
    {
        QTemporaryDir empty;
        ArchiveTree t(empty.path(), m_classList);
        const ArchiveTreeMove move = t.build();
        QVERIFY(!move.error.isEmpty());
        QVERIFY(t.rows().isEmpty());
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
        QVERIFY(!t.climb().error.isEmpty());
        QCOMPARE(t.header(), header("0", "0", "الارشيف"));
    }
};

QTEST_GUILESS_MAIN(tst_ArchiveTree)
#include "tst_archivetree.moc"
