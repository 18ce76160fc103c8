/*
 * Checks CardStore against a database and file server folders that CardFixture builds anew inside
 * the tests. A typical test adds rows, lets the store load a card into a CardView, edits copies of
 * its fields, attachments and texts, and hands these to saveRows together with baselineOf the
 * untouched view. The result is then judged twice: by the returned step and by the raw rows that
 * rowsOf reads past the store. Where texts are saved as well, CardTexts::ReplaceTexts runs after a
 * successful saveRows and takes the same baseline. Tests about concurrent use put two stores, or a
 * second process, on one data folder.
 */
#include "CardStore.h"
#include "CardTexts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include "CDFSet.h"
#include "CardFixture.h"
#include "Database.h"
#include "../LocalTimeZone.h"

// Card-level reads and writes on a real database: proposed numbers, navigation and its end
// messages, loading with the class permission, deleting, and the per-row step of Save.
class TestCardStore : public QObject
{
    Q_OBJECT

    struct Row
    {
        // As the tests compare them, n2 is the number of an item within its card and n3 the kind
        // of row, where 55 marks a text and not an attachment. The class marks are in s1, the
        // card's name in s2, an attachment's keywords in s6 and its description in m3. Name, marks
        // and date are repeated on the card's rows, so a save has to reach several rows to change
        // one card field.
        int sn, n1, n2, n3;
        QString s1, s2, s6, m3;
        QDate d1;
    };

    // Reads a card's rows straight from the table, so that a save is not judged by the same load
    // code that belongs to the store. Attachments come before texts, because 55 is the highest
    // kind used here, and by item number within one kind. A query that cannot be opened gives an
    // empty list, the same as a card without rows.
    static QList<Row> rowsOf(const CardFixture &fx, int card)
    {
        CDFSet set(fx.dataDir());
        QList<Row> rows;
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? ORDER BY n3, n2"), {card}))
            return rows;
        for (; !set.isEOF(); set.moveNext())
            rows.append({set.m_sn, set.m_n1, set.m_n2, set.m_n3, set.m_s1, set.m_s2, set.m_s6, set.m_m3,
                         set.m_d1.date()});
        return rows;
    }

    // The row keys of the rows a dialog loaded.
    static QSet<int> keysOf(const QList<AttachmentRow> &rows)
    {
        QSet<int> keys;
        for (const AttachmentRow &row : rows)
            keys.insert(row.rowKey);
        return keys;
    }

    // Removes a file or folder tree the way the card dialog's deleter does.
    static bool removeCopy(const QString &path, QString *error)
    {
        // A folder item is stored as a folder tree, which QFile::remove cannot delete, so the kind
        // of path decides the call. The error text is written only on failure. The tests pass this
        // function to saveRows as its deleter.
        const bool ok = QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path);
        if (!ok)
            *error = QStringLiteral("cannot remove");
        return ok;
    }

private Q_SLOTS:
    // The proposal is the stored counter plus one: 1 for the new fixture, whose counter is 0, and
    // 42 once the counter is 41. Asking twice gives 42 twice and leaves the counter at 41, so two
    // dialogs may be shown the same number.
    void proposedNumber()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        CardStore store(fx.dataDir(), fx.serverDir());
        QCOMPARE(store.proposedNumber(), std::optional<int>(1));
        QVERIFY(fx.setCounter(41));
        QCOMPARE(store.proposedNumber(), std::optional<int>(42));
        QCOMPARE(store.proposedNumber(), std::optional<int>(42)); // nothing is reserved
        QCOMPARE(fx.counter(), 41);
    }

    // Qt Test feeds these rows to the slot of the same name without the _data suffix, once per
    // row. The expected numbers follow from the cards which that slot creates: 3, 5 and 9.
    void navigation_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("from");
        // A 0 here means that no number is returned, as the test reads the optional with
        // value_or(0). This is unambiguous because 0 belongs to the counter row and is no card.
        QTest::addColumn<int>("card");
        QTest::addColumn<QString>("message");
        QTest::newRow("first") << "first" << 0 << 3 << "";
        QTest::newRow("last") << "last" << 0 << 9 << "";
        QTest::newRow("previous") << "previous" << 9 << 5 << "";
        // The starting number need not be an existing card. From 4, which has no rows, the nearest
        // lower card is 3; in the same way next from 0 gives 3.
        QTest::newRow("previous from a gap") << "previous" << 4 << 3 << "";
        QTest::newRow("previous on the first") << "previous" << 3 << 0 << CardStore::FirstCardMessage;
        QTest::newRow("next") << "next" << 3 << 5 << "";
        QTest::newRow("next from nothing") << "next" << 0 << 3 << "";
        QTest::newRow("next on the last") << "next" << 9 << 0 << CardStore::LastCardMessage;
        // A number beyond the highest card, such as the proposed number of a new one, is treated
        // like the last card: no number, and the end message.
        QTest::newRow("next past the last") << "next" << 40 << 0 << CardStore::LastCardMessage;
    }
    // The cards are added in the order 5, 9, 3, so a result that followed the order of insertion
    // would fail. Each has two rows, so a step must go to another card number and not merely to
    // the next row.
    void navigation()
    {
        QFETCH(QString, button);
        QFETCH(int, from);
        QFETCH(int, card);
        QFETCH(QString, message);
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.setCounter(9));
        // Cards 3, 5 and 9 with several rows each; card 7 was deleted (no rows).
        for (const int number : {5, 9, 3})
            for (int item = 1; item <= 2; ++item)
                QVERIFY(fx.addItem(number, item, 1, QStringLiteral("@7@"), QStringLiteral("f.txt")));

        CardStore store(fx.dataDir(), fx.serverDir());
        // The starting number matters only to previous and next; the rows for first and last pass
        // 0 as a filler. A button text that matches none of the three names compared here ends up
        // as next.
        const CardNavigation step = button == QLatin1String("first") ? store.first()
            : button == QLatin1String("last")                       ? store.last()
            : button == QLatin1String("previous")                   ? store.previous(from)
                                                                     : store.next(from);
        QCOMPARE(step.number.value_or(0), card);
        QCOMPARE(step.message, message);
    }

    // Without cards the two pairs of calls differ: first and last return neither number nor
    // message, while previous and next still return their end message. An empty message without a
    // number therefore means an empty archive, not a failure.
    void navigationWithoutCards()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        CardStore store(fx.dataDir(), fx.serverDir());
        // The counter row alone is no card: first and last have nothing to show.
        QVERIFY(!store.first().number && store.first().message.isEmpty());
        QVERIFY(!store.last().number && store.last().message.isEmpty());
        QCOMPARE(store.previous(1).message, CardStore::FirstCardMessage);
        QCOMPARE(store.next(0).message, CardStore::LastCardMessage);
    }

    // Marks are codes held between @ signs. The list keeps their order, drops what does not yield
    // a positive number and ends after six codes.
    void classCodes_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QList<int>>("codes");
        QTest::newRow("two") << "@3@12@" << QList<int>{3, 12};
        QTest::newRow("zero dropped") << "@0@5@" << QList<int>{5};
        // A code is read as a number from its leading digits, so 007x gives 7. This suits the
        // numeric list only: permission compares the text of the marks, where 012 and 12 are
        // different classes.
        QTest::newRow("leading digits") << "@007x@4@" << QList<int>{7, 4};
        QTest::newRow("not a number") << "@abc@4@" << QList<int>{4};
        // The seventh code is dropped without an error.
        QTest::newRow("six at most") << "@1@2@3@4@5@6@7@" << QList<int>{1, 2, 3, 4, 5, 6};
        QTest::newRow("empty") << "" << QList<int>{};
        QTest::newRow("lone at") << "@" << QList<int>{};
    }
    void classCodes()
    {
        QFETCH(QString, marks);
        QFETCH(QList<int>, codes);
        QCOMPARE(CardStore::classCodes(marks), codes);
    }

    // Items are added out of order, with item 2 before item 1 and texts mixed with attachments.
    // The view must separate the two kinds and sort each by item number.
    void loadCard()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addClass(QStringLiteral("7"), QStringLiteral("عقود")));
        QVERIFY(fx.addClass(QStringLiteral("12"), QStringLiteral("فواتير")));
        const QString marks = QStringLiteral("@7@12@");
        QVERIFY(fx.addItem(5, 2, 3, marks, QStringLiteral("scans"), QStringLiteral("k2"), QStringLiteral("folder")));
        QVERIFY(fx.addItem(5, 1, 55, marks, {}, QStringLiteral("title 1"), QStringLiteral("text 1")));
        // The fixture returns the key of the new row. It is kept because the loaded attachment
        // must carry that same key, by which a later save recognises the row.
        const int firstFile = fx.addItem(5, 1, 2, marks, QStringLiteral("a.jpg"), QStringLiteral("k1"),
                                          QStringLiteral("desc 1"), QStringLiteral("Ser2"));
        QVERIFY(firstFile);
        QVERIFY(fx.addItem(5, 2, 55, marks, {}, QStringLiteral("title 2"), QStringLiteral("text 2")));
        QVERIFY(fx.addItem(6, 1, 1, marks, QStringLiteral("other")));

        CardStore store(fx.dataDir(), fx.serverDir());
        QString error;
        // The user's list holds 12 but not 7, while the card is marked with both. One shared class
        // is enough to open the card, and the view then shows both classes.
        const std::optional<CardView> view = store.load(5, QStringLiteral("@1@12@"), &error);
        QVERIFY2(view, qPrintable(error));
        QCOMPARE(view->fields.number, 5);
        // None of these values was passed to addItem: the date, name, notes and editor are the
        // ones the fixture writes into its rows. Other tests rely on them too, for example when
        // they expect the old name after a refused save.
        QCOMPARE(view->fields.date, QDate(2024, 3, 9));
        QCOMPARE(view->fields.name, QStringLiteral("عقد"));
        QCOMPARE(view->fields.notes, QStringLiteral("notes"));
        QCOMPARE(view->fields.editor, QStringLiteral("editor"));
        QCOMPARE(view->fields.classCodes, (QStringList{QStringLiteral("7"), QStringLiteral("12")}));
        QCOMPARE(view->classes.size(), 2);
        QCOMPARE(view->classes.at(0).name, QStringLiteral("عقود"));
        QCOMPARE(view->classes.at(1).name, QStringLiteral("فواتير"));
        QVERIFY(view->permitted);

        QCOMPARE(view->attachments.size(), 2);
        const AttachmentRow &file = view->attachments.at(0);
        QCOMPARE(file.itemNumber, 1);
        QCOMPARE(file.name, QStringLiteral("a.jpg"));
        QCOMPARE(file.description, QStringLiteral("desc 1"));
        QCOMPARE(file.keywords, QStringLiteral("k1"));
        // The row key, not the item number, ties a line of the dialog to its database row. Item
        // numbers can be given again after a removal, as saveTouchesOnlyTheRowsItLoaded shows.
        QCOMPARE(file.rowKey, firstFile);
        QCOMPARE(file.classMarks, marks);
        QVERIFY(file.archived);
        QVERIFY(!file.withIcon);
        // The path is built from server folder, volume, card number, item number and name. Volume
        // Ser2, card 5, item 1 and a.jpg give Ser2/5&1&a.jpg, so the card number has to be
        // supplied by the caller.
        QCOMPARE(file.path(5), fx.serverDir() + QStringLiteral("/Ser2/5&1&a.jpg"));
        QVERIFY(view->attachments.at(1).withIcon); // a folder item

        QCOMPARE(view->texts.size(), 2);
        QCOMPARE(view->texts.at(0).itemNumber, 1);
        QCOMPARE(view->texts.at(0).title, QStringLiteral("title 1"));
        QCOMPARE(view->texts.at(1).text, QStringLiteral("text 2"));
        QVERIFY(view->texts.at(1).stored);

        // A card that does not exist gives no view and no error text. A caller can thus tell it
        // from a database that cannot be read, which fills the error, and from a refused card,
        // which does give a view.
        QVERIFY(!store.load(8, QStringLiteral("@7@"), &error));
        QVERIFY(error.isEmpty());
        QVERIFY(!store.load(0, QStringLiteral("@7@"), &error)); // the counter row is no card
    }

    // Permission needs a whole mark of the card, with its @ on both sides, in the user's list.
    // Code 7 must therefore not be found inside 17 or 77.
    void loadRefused_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("classList");
        QTest::addColumn<bool>("permitted");
        QTest::newRow("class not in the list") << "@7@" << "@1@2@" << false;
        QTest::newRow("mark inside another") << "@7@" << "@17@77@" << false;
        QTest::newRow("empty list") << "@7@" << "@" << false;
        // Code 0 stands for no class. It grants nothing, even when the user's list contains the
        // same @0@.
        QTest::newRow("no class on the card") << "@0@" << "@0@" << false;
        QTest::newRow("second class listed") << "@3@7@" << "@7@" << true;
    }
    // A refusal is not a failed load: the view exists, with permitted set to false and only the
    // card number filled in. Callers have to test permitted before they treat the empty fields as
    // the card's content.
    void loadRefused()
    {
        QFETCH(QString, marks);
        QFETCH(QString, classList);
        QFETCH(bool, permitted);
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addItem(4, 1, 1, marks, QStringLiteral("a.txt")));
        QVERIFY(fx.addItem(4, 1, 55, marks, {}, {}, QStringLiteral("secret")));

        const std::optional<CardView> view = CardStore(fx.dataDir(), fx.serverDir()).load(4, classList);
        QVERIFY(view);
        QCOMPARE(view->permitted, permitted);
        QCOMPARE(view->attachments.size(), permitted ? 1 : 0);
        QCOMPARE(view->texts.size(), permitted ? 1 : 0);
        // Nothing of a refused card but its number: no fields, no classes.
        QCOMPARE(view->fields.number, 4);
        // This test adds no classes to the fixture, and still expects one entry for each code of a
        // permitted card. For @3@7@ that is two.
        QCOMPARE(view->classes.size(), permitted ? CardStore::classCodes(marks).size() : 0);
        QCOMPARE(view->fields.classCodes.size(), permitted ? CardStore::classCodes(marks).size() : 0);
        QCOMPARE(view->fields.name, permitted ? QStringLiteral("عقد") : QString());
        QVERIFY(permitted || (view->fields.notes.isEmpty() && view->fields.editor.isEmpty() && !view->fields.date.isValid()));
    }

    // A class code is its text as stored, as the marks compare it: a card of class 012 (a code
    // of an older release) is shown with that class and its own name, to the users granted
    // 012, not to those granted 12, and deleted only by them.
    void codeWithLeadingZeroIsItsOwnClass_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("classList");
        QTest::addColumn<QString>("shown"); // "code name"; empty: refused
        QTest::newRow("012 for a user of 012") << "@012@" << "@012@" << QStringLiteral("012 قديم");
        QTest::newRow("012 for a user of 12") << "@012@" << "@12@" << QString();
        QTest::newRow("12 for a user of 012") << "@12@" << "@012@" << QString();
        QTest::newRow("12 for a user of 12") << "@12@" << "@3@12@" << QStringLiteral("12 فواتير");
    }
    // Both 12 and 012 exist here under different names, so a comparison by number anywhere between
    // the marks and the class name would show the wrong name or open the wrong card.
    void codeWithLeadingZeroIsItsOwnClass()
    {
        QFETCH(QString, marks);
        QFETCH(QString, classList);
        QFETCH(QString, shown);
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addClass(QStringLiteral("12"), QStringLiteral("فواتير")));
        QVERIFY(fx.addClass(QStringLiteral("012"), QStringLiteral("قديم")));
        QVERIFY(fx.addItem(4, 1, 1, marks, QStringLiteral("a.txt")));
        CardStore store(fx.dataDir(), fx.serverDir());

        QString error;
        const std::optional<CardView> view = store.load(4, classList, &error);
        QVERIFY2(view, qPrintable(error));
        QCOMPARE(view->permitted, !shown.isEmpty());
        QStringList classes;
        for (const CardClass &cardClass : view->classes)
            classes.append(cardClass.code + QLatin1Char(' ') + cardClass.name);
        // A refused card has no classes, so the joined text is empty and equals the null QString
        // in the data row; QString compares null and empty as equal.
        QCOMPARE(classes.join(QLatin1Char('|')), shown);
        // The expected code is the part of the data text before its first space, so "012 قديم"
        // must give 012 with its zero kept.
        QCOMPARE(view->fields.classCodes, shown.isEmpty() ? QStringList() : QStringList{shown.section(QLatin1Char(' '), 0, 0)});

        // Deleting applies the same class rule as loading. The user who was refused the view is
        // refused here too, and the single row must still be there afterwards.
        const CardDeletion deletion = store.deleteCard(4, classList);
        QCOMPARE(deletion.refused, shown.isEmpty());
        QCOMPARE(rowsOf(fx, 4).size(), shown.isEmpty() ? 1 : 0);
    }

    void deleteCard()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        for (int item = 1; item <= 3; ++item)
            QVERIFY(fx.addItem(5, item, 1, QStringLiteral("@7@"), QStringLiteral("f")));
        QVERIFY(fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, {}, QStringLiteral("t")));
        QVERIFY(fx.addItem(6, 1, 1, QStringLiteral("@7@"), QStringLiteral("f")));
        const QString copy = fx.storeCopy(5, 1, QStringLiteral("f"));
        CardStore store(fx.dataDir(), fx.serverDir());

        // The card has class 7 and the list only 8. The refusal must come before any row is
        // removed, so all four rows are counted again.
        const CardDeletion refused = store.deleteCard(5, QStringLiteral("@8@"));
        QVERIFY(refused.refused);
        QCOMPARE(rowsOf(fx, 5).size(), 4);

        const CardDeletion deleted = store.deleteCard(5, QStringLiteral("@7@"));
        QVERIFY2(deleted.error.isEmpty(), qPrintable(deleted.error));
        // The count covers three attachments and one text: deleting takes both kinds of row, but
        // not the row of card 6.
        QCOMPARE(deleted.rows, 4);
        QVERIFY(rowsOf(fx, 5).isEmpty());
        QCOMPARE(rowsOf(fx, 6).size(), 1);
        QVERIFY(QFile::exists(copy)); // stored copies stay in the file server
        // Deleting a card that is already gone, or number 0, removes nothing and reports 0 rows.
        QCOMPARE(store.deleteCard(5, QStringLiteral("@7@")).rows, 0);
        QCOMPARE(store.deleteCard(0, QStringLiteral("@7@")).rows, 0);
        QCOMPARE(fx.counter(), 0); // the counter row is never a card's row
    }

    void saveRemovesOneItem()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString marks = QStringLiteral("@7@");
        QVERIFY(fx.addItem(5, 1, 1, marks, QStringLiteral("a.txt"), QStringLiteral("k1"), QStringLiteral("d1")));
        QVERIFY(fx.addItem(5, 2, 3, marks, QStringLiteral("scans"), QStringLiteral("k2"), QStringLiteral("d2")));
        QVERIFY(fx.addItem(5, 3, 2, marks, QStringLiteral("c.png"), QStringLiteral("k3"), QStringLiteral("d3")));
        QVERIFY(fx.addItem(5, 1, 55, marks, {}, QStringLiteral("title"), QStringLiteral("text")));
        const QString first = fx.storeCopy(5, 1, QStringLiteral("a.txt"));
        // The copy lies two levels down inside the item's folder. The item is removed as the whole
        // tree Ser1/5&2&scans, which is what makes the deleter's recursive branch necessary.
        const QString removedFolder = fx.storeCopy(5, 2, QStringLiteral("scans/inner/p.jpg"));
        const QString third = fx.storeCopy(5, 3, QStringLiteral("c.png"));

        CardStore store(fx.dataDir(), fx.serverDir());
        std::optional<CardView> view = store.load(5, marks);
        QVERIFY(view);
        QList<AttachmentRow> grid = view->attachments;
        // A removal is not announced to the store. It shows as a row that the baseline knows and
        // the grid no longer holds, so the baseline has to come from the view as it was loaded and
        // not from the edited grid.
        grid.removeAt(1); // item 2 removed from the card
        grid[0].description = QStringLiteral("new description");
        grid[1].keywords = QStringLiteral("new keywords");
        // This row never came from the database and has no stored row behind it. saveRows must
        // neither write it nor count it when it works out the next item number.
        AttachmentRow fresh; // picked but not yet archived: ArchiveFiles' business
        fresh.name = QStringLiteral("new.txt");
        fresh.sourceFolder = QStringLiteral("/tmp/");
        grid.append(fresh);

        CardFields card = view->fields;
        card.name = QStringLiteral("اسم جديد");
        card.classCodes = {QStringLiteral("7"), QStringLiteral("12")};
        card.date = QDate(2025, 1, 2);
        const CardBaseline loaded = CardStore::baselineOf(*view);
        // An empty list of texts goes with this call although the card has one. The text row must
        // survive it, since saveRows does not delete texts.
        const CardSaveStep step = store.saveRows(loaded, card, grid, {}, &removeCopy);
        QVERIFY2(step.ok, qPrintable(step.error));
        QVERIFY(step.keptItems.isEmpty());
        // The highest item number is 3, so new files start at 4. The gap left by item 2 is not
        // filled.
        QCOMPARE(step.nextItem, 4);

        const QList<Row> rows = rowsOf(fx, 5); // ordered by kind, then item
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).n2, 1);
        QCOMPARE(rows.at(0).m3, QStringLiteral("new description"));
        QCOMPARE(rows.at(1).n2, 3); // the other items keep their numbers
        QCOMPARE(rows.at(1).s6, QStringLiteral("new keywords"));
        for (const Row &row : rows.mid(0, 2)) {
            // The list of codes 7 and 12 is written back as one text with an @ before, between and
            // after them.
            QCOMPARE(row.s1, QStringLiteral("@7@12@"));
            QCOMPARE(row.s2, QStringLiteral("اسم جديد"));
            QCOMPARE(row.d1, QDate(2025, 1, 2));
        }
        QCOMPARE(rows.at(2).n3, 55); // texts are CardTexts' business
        // The new name has reached the attachments but not the text row, which still has the old
        // one. It is brought up to date only when ReplaceTexts runs after saveRows.
        QCOMPARE(rows.at(2).s2, QStringLiteral("عقد"));
        QVERIFY(QFile::exists(first));
        QVERIFY(QFile::exists(third));
        QVERIFY(!QFileInfo::exists(fx.serverDir() + QStringLiteral("/Ser1/5&2&scans")));
        Q_UNUSED(removedFolder);

        // Removing the last item still numbers new items after it.
        grid.removeAt(1);
        // The old baseline is used once more, so it still lists item 2, which is gone, and the
        // former name. Stored values that already equal the ones being saved are no conflict, and
        // a missing row that the grid does not hold either is no error. The next number stays 4
        // because item 3 was still there when this save began.
        const CardSaveStep again = store.saveRows(loaded, card, grid, {}, &removeCopy);
        QVERIFY(again.ok);
        QCOMPARE(again.nextItem, 4);
        QCOMPARE(rowsOf(fx, 5).size(), 2);
        QVERIFY(!QFile::exists(third));
    }

    // Two workstations on one card. A shows items 1 and 2. Meanwhile B removes item 2 and
    // saves, and later saves give item numbers 2 and 3 to new files with stored copies. A then
    // removes item 1 and retypes its own item 2's description: only item 1 goes; the items A
    // never saw keep their rows, copies and descriptions, and take A's card fields.
    void saveTouchesOnlyTheRowsItLoaded()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString marks = QStringLiteral("@7@");
        QVERIFY(fx.addItem(5, 1, 1, marks, QStringLiteral("a.txt"), {}, QStringLiteral("first")));
        QVERIFY(fx.addItem(5, 2, 1, marks, QStringLiteral("b.txt"), {}, QStringLiteral("second")));
        const QString first = fx.storeCopy(5, 1, QStringLiteral("a.txt"));
        const QString second = fx.storeCopy(5, 2, QStringLiteral("b.txt"));
        // Two stores on the same folders play the two workstations. What each of them knows of the
        // card is in its own view, so B's save leaves A's view outdated.
        CardStore a(fx.dataDir(), fx.serverDir());
        CardStore b(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> shownByA = a.load(5, marks);
        const std::optional<CardView> shownByB = b.load(5, marks);
        QVERIFY(shownByA && shownByB);

        QList<AttachmentRow> gridOfB = shownByB->attachments;
        gridOfB.removeLast();
        const CardSaveStep stepOfB = b.saveRows(CardStore::baselineOf(*shownByB), shownByB->fields, gridOfB, {}, &removeCopy);
        QVERIFY2(stepOfB.ok, qPrintable(stepOfB.error));
        QVERIFY(!QFile::exists(second));
        // A later Save numbers new files after the last item left, so 2 is given again.
        QVERIFY(fx.addItem(5, 2, 1, marks, QStringLiteral("new.txt"), {}, QStringLiteral("from B")));
        QVERIFY(fx.addItem(5, 3, 1, marks, QStringLiteral("more.txt"), {}, QStringLiteral("from C")));
        const QString added = fx.storeCopy(5, 2, QStringLiteral("new.txt"));
        const QString more = fx.storeCopy(5, 3, QStringLiteral("more.txt"));

        QList<AttachmentRow> gridOfA = shownByA->attachments;
        gridOfA.removeFirst();
        // This line of the grid still has the key of the old item 2, whose row B removed. A new
        // row now has the number 2, so a save that matched by item number would put A's text on
        // B's file.
        gridOfA[0].description = QStringLiteral("typed by A");
        CardFields card = shownByA->fields;
        card.name = QStringLiteral("اسم من أ");
        // The list of copies about to go is asked for before the save, while the file still
        // exists. It is the difference between the keys A loaded and those left in A's grid;
        // new.txt and more.txt have keys A never loaded and must not appear.
        QVERIFY(a.removedCopies(5, gridOfA, keysOf(shownByA->attachments)) == QStringList{first});
        const CardSaveStep step = a.saveRows(CardStore::baselineOf(*shownByA), card, gridOfA, {}, &removeCopy);
        QVERIFY2(step.ok, qPrintable(step.error));
        QVERIFY(step.keptItems.isEmpty());
        // The next number is taken from the rows now in the database, where 3 is the highest, and
        // not from the two items A loaded. Otherwise A's next file could get a number already in
        // use.
        QCOMPARE(step.nextItem, 4);

        const QList<Row> rows = rowsOf(fx, 5);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).n2, 2);
        QCOMPARE(rows.at(0).m3, QStringLiteral("from B"));
        QCOMPARE(rows.at(1).n2, 3);
        QCOMPARE(rows.at(1).m3, QStringLiteral("from C"));
        // Card fields belong to the whole card, so A's name is also written to the rows A never
        // loaded. Their own values, such as the description, stay as they are.
        for (const Row &row : rows)
            QCOMPARE(row.s2, QStringLiteral("اسم من أ"));
        QVERIFY(!QFile::exists(first));
        QVERIFY(QFile::exists(added));
        QVERIFY(QFile::exists(more));
    }

    // A card deleted by another workstation while it was edited is not brought back.
    void saveOfADeletedCard()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt")));
        CardStore store(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> view = store.load(5, QStringLiteral("@7@"));
        QVERIFY(view);
        // The card goes after the view was taken and before the save. The save has to notice that
        // the rows are gone and must not insert them again from the view.
        QCOMPARE(store.deleteCard(5, QStringLiteral("@7@")).rows, 1);
        const CardSaveStep step = store.saveRows(CardStore::baselineOf(*view), view->fields, view->attachments, {}, &removeCopy);
        QVERIFY(!step.ok);
        QCOMPARE(step.error, CardStore::CardGoneMessage.arg(5));
        QVERIFY(rowsOf(fx, 5).isEmpty());
    }

    // Where the clock skips midnight the card date is still stored, as the start of its day.
    void saveDateWithoutMidnight()
    {
        // The zone is a named local object so that it lasts to the end of the test and covers both
        // the save and the reads that check it.
        const LocalTimeZone zone(MidnightGapZone);
        QVERIFY(!QDateTime(midnightGapDay(), QTime(0, 0)).isValid()); // the zone really skips 00:00
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addItem(5, 1, 1, QStringLiteral("@7@"), QStringLiteral("a.txt")));
        CardStore store(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> view = store.load(5, QStringLiteral("@7@"));
        QVERIFY(view);
        CardFields card = view->fields;
        card.date = midnightGapDay();
        QVERIFY(store.saveRows(CardStore::baselineOf(*view), card, view->attachments, {}, &removeCopy).ok);
        // The date is checked in the raw row and again through load, because either direction
        // could lose a day whose 00:00 does not exist.
        QCOMPARE(rowsOf(fx, 5).at(0).d1, midnightGapDay());
        QCOMPARE(store.load(5, QStringLiteral("@7@"))->fields.date, midnightGapDay());
    }

    // The cases set apart a copy that is known to be gone from one that could not be deleted. Only
    // the first may lose its row; in the others the row stays, so the item is still on the card.
    void saveKeepsUndeletableCopies_data()
    {
        QTest::addColumn<QString>("volume");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("deleterFails");
        QTest::addColumn<bool>("rowKept");
        QTest::addColumn<bool>("deleterCalled");
        QTest::newRow("deletion fails") << "Ser1" << "a.txt" << true << true << true;
        // Without the volume folder nothing can be said about the copy, so the row is kept. In the
        // last case the volume is in order and just the file is missing, and there the row goes.
        QTest::newRow("volume folder missing") << "Ser9" << "a.txt" << false << true << false;
        // A volume or name that leads out of its folder is not handed to the deleter at all, and
        // the row is kept. Here ../DataBase would leave the server folder; in the next case
        // ../../x leaves the volume.
        QTest::newRow("volume leaves the server") << "../DataBase" << "a.txt" << false << true << false;
        QTest::newRow("name leaves the volume") << "Ser1" << "../../x" << false << true << false;
        QTest::newRow("copy already gone") << "Ser1" << "gone.txt" << false << false << false;
    }
    void saveKeepsUndeletableCopies()
    {
        QFETCH(QString, volume);
        QFETCH(QString, name);
        QFETCH(bool, deleterFails);
        QFETCH(bool, rowKept);
        QFETCH(bool, deleterCalled);
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addItem(5, 1, 1, QStringLiteral("@7@"), name, {}, {}, volume));
        QVERIFY(fx.addItem(5, 2, 1, QStringLiteral("@7@"), QStringLiteral("b.txt")));
        // Only the case where deletion fails gets a real copy. In the others its absence, or the
        // path itself, is what is being tested.
        if (name == QLatin1String("a.txt") && volume == QLatin1String("Ser1"))
            fx.storeCopy(5, 1, name);

        CardStore store(fx.dataDir(), fx.serverDir());
        const QList<AttachmentRow> loaded = store.load(5, QStringLiteral("@7@"))->attachments;
        QList<AttachmentRow> grid = loaded;
        grid.removeFirst();
        bool called = false;
        // Records whether it was called, since four of the five cases demand that saveRows decides
        // without it. Where it is called it returns false, as a file that is in use might.
        const auto deleter = [&](const QString &, QString *error) {
            called = true;
            *error = QStringLiteral("refused");
            return !deleterFails;
        };
        const CardSaveStep step =
            store.saveRows(CardStore::baselineOf(*store.load(5, QStringLiteral("@7@"))),
                           store.load(5, QStringLiteral("@7@"))->fields, grid, {}, deleter);
        // A copy that stays behind does not make the save fail. The step is still ok and names the
        // item in keptItems, so the caller can tell the user.
        QVERIFY2(step.ok, qPrintable(step.error));
        QCOMPARE(called, deleterCalled);
        QCOMPARE(step.keptItems.size(), rowKept ? 1 : 0);
        QCOMPARE(step.nextItem, 3);
        const QList<Row> rows = rowsOf(fx, 5);
        QCOMPARE(rows.size(), rowKept ? 2 : 1);
        // Item 2 is the last row whether or not item 1 was kept, because rowsOf sorts by item
        // number within the kind.
        QCOMPARE(rows.last().n2, 2);
    }

    // A card may consist of texts alone. Saving it with an empty baseline and no attachments
    // succeeds, unlike the save of a card whose rows are all gone.
    void saveCardWithoutItems()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        QVERIFY(fx.addItem(5, 1, 55, QStringLiteral("@7@"), {}, {}, QStringLiteral("t")));
        CardFields card;
        card.number = 5;
        const CardSaveStep step = CardStore(fx.dataDir(), fx.serverDir()).saveRows({}, card, {}, {}, &removeCopy);
        QVERIFY(step.ok);
        // The text also has item number 1, yet the first file gets 1: texts and attachments are
        // numbered apart.
        QCOMPARE(step.nextItem, 1);
        QCOMPARE(rowsOf(fx, 5).size(), 1);
        // The one row under number 0 is the counter row.
        QCOMPARE(rowsOf(fx, 0).size(), 1); // no marker row is written
    }

    // Two sessions on one card. Both load it; B changes the name, item 1's description and a
    // text's title and saves. A then changes the notes and item 2's keywords: A's save writes
    // only those, so B's name, description and title stay.
    void saveWritesOnlyWhatTheUserChanged()
    {
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString marks = QStringLiteral("@7@");
        QVERIFY(fx.addItem(5, 1, 1, marks, QStringLiteral("a.txt"), QStringLiteral("k1"), QStringLiteral("d1")));
        QVERIFY(fx.addItem(5, 2, 1, marks, QStringLiteral("b.txt"), QStringLiteral("k2"), QStringLiteral("d2")));
        QVERIFY(fx.addItem(5, 1, 55, marks, {}, QStringLiteral("title"), QStringLiteral("text")));
        CardStore a(fx.dataDir(), fx.serverDir());
        CardStore b(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> shownByA = a.load(5, marks);
        const std::optional<CardView> shownByB = b.load(5, marks);
        QVERIFY(shownByA && shownByB);

        CardFields cardOfB = shownByB->fields;
        cardOfB.name = QStringLiteral("اسم من ب");
        QList<AttachmentRow> gridOfB = shownByB->attachments;
        gridOfB[0].description = QStringLiteral("وصف من ب");
        QList<TextRow> textsOfB = shownByB->texts;
        textsOfB[0].title = QStringLiteral("عنوان من ب");
        const CardBaseline baseOfB = CardStore::baselineOf(*shownByB);
        // Attachments and card fields are saved first, and the texts follow only if that worked.
        // Both calls get the same baseline, from which they tell what B really changed.
        const CardSaveStep stepOfB = b.saveRows(baseOfB, cardOfB, gridOfB, textsOfB, &removeCopy);
        QVERIFY2(stepOfB.ok, qPrintable(stepOfB.error));
        QVERIFY(CardTexts::ReplaceTexts(fx.dataDir(), baseOfB, cardOfB, textsOfB));

        CardFields cardOfA = shownByA->fields;
        cardOfA.notes = QStringLiteral("ملاحظات من أ");
        QList<AttachmentRow> gridOfA = shownByA->attachments;
        gridOfA[1].keywords = QStringLiteral("كلمات من أ");
        // A passes the texts as loaded, with the title B has since replaced. They equal A's
        // baseline, so they count as unchanged and must not bring the old title back.
        QList<TextRow> textsOfA = shownByA->texts;
        const CardBaseline baseOfA = CardStore::baselineOf(*shownByA);
        const CardSaveStep step = a.saveRows(baseOfA, cardOfA, gridOfA, textsOfA, &removeCopy);
        QVERIFY2(step.ok, qPrintable(step.error));
        QVERIFY(CardTexts::ReplaceTexts(fx.dataDir(), baseOfA, cardOfA, textsOfA));

        const std::optional<CardView> now = a.load(5, marks);
        QVERIFY(now);
        QCOMPARE(now->fields.name, QStringLiteral("اسم من ب"));
        QCOMPARE(now->fields.notes, QStringLiteral("ملاحظات من أ"));
        QCOMPARE(now->attachments.at(0).description, QStringLiteral("وصف من ب"));
        QCOMPARE(now->attachments.at(1).keywords, QStringLiteral("كلمات من أ"));
        QCOMPARE(now->attachments.at(1).description, QStringLiteral("d2"));
        QCOMPARE(now->texts.at(0).title, QStringLiteral("عنوان من ب"));
        QCOMPARE(now->texts.at(0).text, QStringLiteral("text"));
        // The text row is included here. A's fields still hold the old name, so this also shows
        // that ReplaceTexts did not write it back.
        for (const Row &row : rowsOf(fx, 5))
            QCOMPARE(row.s2, QStringLiteral("اسم من ب"));
    }

    void saveRefusesWhatWasChangedElsewhere_data()
    {
        QTest::addColumn<QString>("what"); // the value both sessions change
        QTest::newRow("name") << "name";
        QTest::newRow("date") << "date";
        QTest::newRow("classes") << "classes";
        QTest::newRow("description") << "description";
        QTest::newRow("text") << "text";
    }
    // Both sessions change the same value: A's save writes nothing and names it; a second save
    // from the rebased values writes A's value over B's on purpose.
    void saveRefusesWhatWasChangedElsewhere()
    {
        QFETCH(QString, what);
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString marks = QStringLiteral("@7@");
        QVERIFY(fx.addItem(5, 1, 1, marks, QStringLiteral("a.txt"), QStringLiteral("k1"), QStringLiteral("d1")));
        QVERIFY(fx.addItem(5, 1, 55, marks, {}, QStringLiteral("title"), QStringLiteral("text")));
        CardStore a(fx.dataDir(), fx.serverDir());
        CardStore b(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> shownByA = a.load(5, marks);
        const std::optional<CardView> shownByB = b.load(5, marks);
        QVERIFY(shownByA && shownByB);
        // Makes the one change named by the data row, with a different value for A and B, since
        // equal values would be no conflict. Class 7 stays in both lists of codes, so the card can
        // still be opened with @7@ after B's save. An unknown name falls through to the text.
        const auto change = [&what](CardFields &card, QList<AttachmentRow> &grid, QList<TextRow> &texts,
                                    const QString &by) {
            if (what == QLatin1String("name"))
                card.name = by;
            else if (what == QLatin1String("date"))
                card.date = by == QLatin1String("B") ? QDate(2020, 1, 1) : QDate(2021, 2, 2);
            else if (what == QLatin1String("classes"))
                card.classCodes = {QStringLiteral("7"), by == QLatin1String("B") ? QStringLiteral("8") : QStringLiteral("9")};
            else if (what == QLatin1String("description"))
                grid[0].description = by;
            else
                texts[0].text = by;
        };
        CardFields cardOfB = shownByB->fields;
        QList<AttachmentRow> gridOfB = shownByB->attachments;
        QList<TextRow> textsOfB = shownByB->texts;
        change(cardOfB, gridOfB, textsOfB, QStringLiteral("B"));
        const CardBaseline baseOfB = CardStore::baselineOf(*shownByB);
        QVERIFY(b.saveRows(baseOfB, cardOfB, gridOfB, textsOfB, &removeCopy).ok);
        QVERIFY(CardTexts::ReplaceTexts(fx.dataDir(), baseOfB, cardOfB, textsOfB));
        const std::optional<CardView> afterB = a.load(5, marks);

        CardFields cardOfA = shownByA->fields;
        QList<AttachmentRow> gridOfA = shownByA->attachments;
        QList<TextRow> textsOfA = shownByA->texts;
        change(cardOfA, gridOfA, textsOfA, QStringLiteral("A"));
        // Only A changes the editor, so by itself it could be saved. It shows that a conflict
        // stops the whole save and not just the disputed value.
        cardOfA.editor = QStringLiteral("editor of A"); // not written either
        // The texts are passed although saveRows does not write them, so that a conflict in a text
        // is found before any row is changed. Found later, it would leave the card half saved.
        const CardSaveStep step = a.saveRows(CardStore::baselineOf(*shownByA), cardOfA, gridOfA, textsOfA, &removeCopy);
        QVERIFY(!step.ok);
        // This flag tells a conflict from other failures. With it comes rebased, the baseline that
        // the repeated save below starts from.
        QVERIFY(step.conflicted);
        QVERIFY2(step.error.contains(QStringLiteral("جهاز آخر")), qPrintable(step.error));
        const std::optional<CardView> afterA = a.load(5, marks);
        QCOMPARE(afterA->fields.name, afterB->fields.name);
        QCOMPARE(afterA->fields.date, afterB->fields.date);
        QCOMPARE(afterA->fields.classCodes, afterB->fields.classCodes);
        QCOMPARE(afterA->fields.editor, QStringLiteral("editor"));
        QCOMPARE(afterA->attachments.at(0).description, afterB->attachments.at(0).description);
        QCOMPARE(afterA->texts.at(0).text, afterB->texts.at(0).text);

        // Told, A saves again: his values go over B's.
        const CardSaveStep again = a.saveRows(step.rebased, cardOfA, gridOfA, textsOfA, &removeCopy);
        QVERIFY2(again.ok, qPrintable(again.error));
        // The texts need the rebased baseline as well. With A's first one, B's text would again
        // look like a change made elsewhere.
        QVERIFY(CardTexts::ReplaceTexts(fx.dataDir(), step.rebased, cardOfA, textsOfA));
        const std::optional<CardView> last = a.load(5, QStringLiteral("@7@8@9@"));
        QCOMPARE(last->fields.name, cardOfA.name);
        QCOMPARE(last->fields.date, cardOfA.date);
        QCOMPARE(last->fields.classCodes, cardOfA.classCodes);
        // The editor, held back by the conflict, is stored with the second save.
        QCOMPARE(last->fields.editor, QStringLiteral("editor of A"));
        QCOMPARE(last->attachments.at(0).description, gridOfA.at(0).description);
        QCOMPARE(last->texts.at(0).text, textsOfA.at(0).text);
    }

    // Another program holds a transaction on Arch.db while Save runs: the picture reader
    // storing a page's text, or a search reading. Save waits for it as long as the busy
    // timeout allows and stores the change; a writer that holds on longer makes Save fail
    // with a message that says why, never an empty one, and nothing is written.
    void saveBesideAnotherProgram_data()
    {
        QTest::addColumn<QString>("hold");
        QTest::addColumn<int>("holdMs");
        QTest::addColumn<int>("busyTimeoutMs");
        QTest::addColumn<bool>("stored");
        // A hold of 800 ms fits well into a timeout of 10000 ms, so the save gets through. In the
        // last row 3000 ms against 300 ms makes the save give up while the writer still holds on.
        QTest::newRow("writer ends in time") << "write-hold" << 800 << 10000 << true;
        QTest::newRow("reader ends in time") << "read-hold" << 800 << 10000 << true;
        QTest::newRow("writer outlasts the timeout") << "write-hold" << 3000 << 300 << false;
    }
    void saveBesideAnotherProgram()
    {
        QFETCH(QString, hold);
        QFETCH(int, holdMs);
        QFETCH(int, busyTimeoutMs);
        QFETCH(bool, stored);
        const int busyTimeout = Database::busyTimeout();
        Database::setBusyTimeout(busyTimeoutMs);
        // QVERIFY and QCOMPARE leave the function when they fail, and the stored case returns
        // early. The guard puts the old timeout back on each of these ways out, so later tests do
        // not run with 300 ms.
        const auto restore = qScopeGuard([busyTimeout] { Database::setBusyTimeout(busyTimeout); });
        CardFixture fx;
        QVERIFY2(fx.isValid(), qPrintable(fx.error()));
        const QString marks = QStringLiteral("@7@");
        QVERIFY(fx.addItem(5, 1, 1, marks, QStringLiteral("a.txt"), QStringLiteral("k1"), QStringLiteral("d1")));
        QVERIFY(fx.addItem(5, 2, 1, marks, QStringLiteral("b.txt"), QStringLiteral("k2"), QStringLiteral("d2")));
        CardStore store(fx.dataDir(), fx.serverDir());
        const std::optional<CardView> view = store.load(5, marks);
        QVERIFY(view);
        CardFields card = view->fields;
        card.name = QStringLiteral("اسم جديد");
        QList<AttachmentRow> grid = view->attachments;
        grid[1].description = QStringLiteral("وصف جديد");

        QProcess other;
        // The helper program card_adder has to lie in the same folder as this test program. It
        // gets the kind of hold, the data folder and the duration in milliseconds.
        other.start(QCoreApplication::applicationDirPath() + QStringLiteral("/card_adder"),
                    {hold, fx.dataDir(), QString::number(holdMs)});
        QVERIFY(other.waitForReadyRead(60000));
        // The helper reports held once its transaction is open. Saving before that line arrives
        // could finish before there was anything to wait for, and the test would prove nothing.
        QCOMPARE(other.readLine().trimmed(), QByteArray("held"));
        const CardSaveStep step = store.saveRows(CardStore::baselineOf(*view), card, grid, {}, &removeCopy);
        // Waiting for the helper to end comes before the rows are read, so that its transaction
        // cannot disturb rowsOf, and it makes the exit code available.
        QVERIFY(other.waitForFinished(60000));
        QCOMPARE(other.exitCode(), 0);

        QCOMPARE(step.ok, stored);
        const QList<Row> rows = rowsOf(fx, 5);
        QCOMPARE(rows.size(), 2);
        if (stored) {
            QCOMPARE(rows.at(0).s2, card.name);
            QCOMPARE(rows.at(1).s2, card.name);
            QCOMPARE(rows.at(1).m3, QStringLiteral("وصف جديد"));
            return;
        }
        // The message has to say that the database is locked. The rows must then hold the old name
        // and the old description, so nothing of the save was written.
        QVERIFY2(step.error.contains(QStringLiteral("مقفلة")), qPrintable(step.error));
        QCOMPARE(rows.at(0).s2, QStringLiteral("عقد"));
        QCOMPARE(rows.at(1).s2, QStringLiteral("عقد"));
        QCOMPARE(rows.at(1).m3, QStringLiteral("d2"));
    }

    // The folder exists but holds no database. Each call must report this in its own way, through
    // the error argument, the message or the result.
    void missingDatabase()
    {
        QTemporaryDir dir;
        CardStore store(dir.path(), dir.path());
        QString error;
        QVERIFY(!store.proposedNumber(&error));
        QVERIFY(!error.isEmpty());
        // Navigation has no error argument, so the reason for a failure arrives in message. For
        // first this is what sets it apart from an archive without cards, where the message is
        // empty.
        QVERIFY(!store.next(1).message.isEmpty());
        QVERIFY(!store.next(1).number);
        QVERIFY(!store.first().message.isEmpty());
        // Cleared so that the check after load cannot pass on the text left by proposedNumber.
        error.clear();
        QVERIFY(!store.load(1, QStringLiteral("@1@"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!store.deleteCard(1, QStringLiteral("@1@")).error.isEmpty());
        CardFields card;
        card.number = 1;
        QVERIFY(!store.saveRows({}, card, {}, {}, &removeCopy).ok);
        // Opening a missing database must fail and not leave an empty file behind, which later
        // calls would take for an archive.
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("Arch.db")))); // nothing created
    }
};

// The tests need no window system, but applicationDirPath, used to find card_adder, needs the
// QCoreApplication that this macro creates. The moc file has to be included below because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCardStore)
#include "tst_cardstore.moc"
