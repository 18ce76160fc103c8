/*
 * Drives a CardClassList as a user would, with clicks on its grid, header, buttons and menu
 * actions, and checks the codes it holds afterwards. A subclass replaces the two dialogs with
 * recorded texts and a preset answer, so nothing blocks waiting for input. Every test and data row
 * starts with a new, shown list whose editing predicate reads m_editing; tests flip that flag
 * after filling the list to compare editing with viewing.
 */
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "../WidgetFit.h"
#include "CGridCtrl.h"
#include "CardClassList.h"
#include "ClassMarks.h"
#include "ClassificationStore.h"
#include "Database.h"

namespace {

// Stands in for the real list in all tests. The inherited constructors let it be made without
// arguments, and answer can be changed between two actions to play a refusal and then a consent.
class RecordingClassList final : public CardClassList
{
public:
    using CardClassList::CardClassList;
    QStringList messages;
    QStringList questions;
    bool answer = true; // to confirm()

protected:
    void showMessage(const QString &text) override { messages << text; }
    bool confirm(const QString &question) override
    {
        questions << question;
        return answer;
    }
};

} // namespace

// The card's class list: picks from the picker, six at most, changes by double-click only
// while the card is being edited.
class tst_CardClassList final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<RecordingClassList> m_list;
    // Read through the predicate each time the list asks, so a change takes effect without setting
    // the predicate again.
    bool m_editing = true;

    RecordingClassList &list() { return *m_list; }
    CGridCtrl *grid() { return m_list->grid(); }

    // A Qt item view accepts a double-click on an item only if that item was pressed just before,
    // hence the plain click first. Column 2 is used because it is visible; the row must exist, as
    // its item is dereferenced.
    void doubleClickRow(int row)
    {
        const QPoint centre = grid()->visualItemRect(grid()->item(row, 2)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
    }

    void doubleClickHeader()
    {
        QHeaderView *header = grid()->horizontalHeader();
        // sectionViewportPosition() gives the left edge of the section in right-to-left layout as
        // well, so adding half the width reaches its middle. Mouse events have to go to the
        // header's viewport, not to the header itself.
        const QPoint centre(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, centre);
    }

private Q_SLOTS:
    // Set before any widget exists, so all lists are laid out right to left.
    void initTestCase() { QApplication::setLayoutDirection(Qt::RightToLeft); }

    // Runs before each data row too, so no class, message or question carries over. Waiting for
    // the window matters because the clicks need laid-out cells and the buttons are checked for
    // visibility.
    void init()
    {
        m_editing = true;
        m_list = std::make_unique<RecordingClassList>();
        m_list->setEditingPredicate([this] { return m_editing; });
        m_list->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    }

    void cleanup() { m_list.reset(); }

    void columns()
    {
        QCOMPARE(grid()->gridId(), 93);
        QVERIFY(!grid()->accessibleName().isEmpty());
        QCOMPARE(grid()->columnCount(), 3);
        QCOMPARE(grid()->horizontalHeaderItem(2)->text(), QStringLiteral("التصنيف"));
        // The hidden column holds the class code, as the stored() test reads it; users see only
        // the name in column 2.
        QVERIFY(grid()->isColumnHidden(1));
        QVERIFY(grid()->columnWidth(0) >= 55);
        QVERIFY(grid()->columnWidth(2) >= 160);
    }

    // Picks are added in order; the same code (as a number) is refused with a message; a
    // seventh class does nothing and says nothing.
    void picking()
    {
        list().pickClass(QStringLiteral("3"), QStringLiteral("عقود"));
        list().pickClass(QStringLiteral("12"), QStringLiteral("فواتير"));
        // "012" equals 12 as a number, so it is refused although the text differs. The code
        // already listed keeps its own spelling, "12".
        list().pickClass(QStringLiteral("012"), QStringLiteral("فواتير"));
        QCOMPARE(list().messages, QStringList{QStringLiteral("التصنيف موجود")});
        QCOMPARE(list().codes(), (QStringList{"3", "12"}));
        QCOMPARE(ClassMarks::marksOf(list().codes()), QStringLiteral("@3@12@"));
        QCOMPARE(grid()->cellText(1, 2), QStringLiteral("فواتير"));

        // Two classes are listed already, so these four bring the count to exactly six.
        for (const char *code : {"4", "5", "6", "7"})
            list().pickClass(QString::fromLatin1(code), QStringLiteral("x"));
        QCOMPARE(list().classCount(), 6);
        // Drops the earlier duplicate message so that the silence of the next two picks can be
        // checked.
        list().messages.clear();
        list().pickClass(QStringLiteral("8"), QStringLiteral("x"));
        // Already listed, yet no message is expected: the limit of six is tested before the
        // duplicate.
        list().pickClass(QStringLiteral("3"), QStringLiteral("عقود"));
        QCOMPARE(list().classCount(), 6);
        QVERIFY(list().messages.isEmpty());

        // Picking does not depend on the editing state.
        list().clear();
        m_editing = false;
        list().pickClass(QStringLiteral("3"), QStringLiteral("عقود"));
        QCOMPARE(list().codes(), QStringList{"3"});
    }

    // A stored card's classes are listed with the names the database gives them.
    void stored()
    {
        QTemporaryDir data;
        QString error;
        QVERIFY2(Database::create(data.path(), &error), qPrintable(error));
        QVERIFY(ClassificationStore(data.path())
                    .add({QString(), QString(), QStringLiteral("12"), QStringLiteral("فواتير"), QString(), QString()})
                    .ok);
        QCOMPARE(list().addClassByCode(data.path(), QStringLiteral("12")), QString());
        // A code the database does not know is no error: the result is empty and the class is
        // listed with an empty name, so the card keeps it.
        QCOMPARE(list().addClassByCode(data.path(), QStringLiteral("9")), QString());
        QCOMPARE(list().codes(), (QStringList{"12", "9"}));
        QCOMPARE(grid()->cellText(0, 1), QStringLiteral("12"));
        QCOMPARE(grid()->cellText(0, 2), QStringLiteral("فواتير"));
        QCOMPARE(grid()->cellText(1, 2), QString());
        // Releases the database files before the temporary folder is deleted at the end of the
        // test.
        Database::closeThreadConnections();

        // When the database cannot be read an error text comes back, but the class is added all
        // the same, which makes three. Callers cannot take an error to mean that the list is
        // unchanged.
        QVERIFY(!list().addClassByCode(data.filePath(QStringLiteral("missing")), QStringLiteral("5")).isEmpty());
        QCOMPARE(list().classCount(), 3);
    }

    void doubleClicks_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::newRow("editing") << true;
        QTest::newRow("viewing") << false;
    }

    // Header: ask for the picker; a class: remove it once confirmed. Both only while editing.
    void doubleClicks()
    {
        QFETCH(bool, editing);
        list().pickClass(QStringLiteral("3"), QStringLiteral("عقود"));
        list().pickClass(QStringLiteral("12"), QStringLiteral("فواتير"));
        m_editing = editing;
        QSignalSpy picker(&list(), &CardClassList::pickerRequested);
        doubleClickHeader();
        QCOMPARE(picker.count(), editing ? 1 : 0);
        // The first double-click is refused and must leave both classes; the second is confirmed
        // and removes row 0, leaving "12". While editing that makes two questions, while viewing
        // none is asked at all.
        list().answer = false;
        doubleClickRow(0);
        QCOMPARE(list().codes(), (QStringList{"3", "12"}));
        list().answer = true;
        doubleClickRow(0);
        QCOMPARE(list().codes(), editing ? QStringList{"12"} : (QStringList{"3", "12"}));
        QCOMPARE(list().questions.size(), editing ? 2 : 0);
        if (editing)
            QVERIFY(list().questions.first().contains(QStringLiteral("عقود")));
    }

    void buttonsAndMenu_data() { doubleClicks_data(); }
    // What the double-clicks do is on two buttons and in the context menu too, each with a
    // tooltip that names its double-click; removing asks first.
    void buttonsAndMenu()
    {
        QFETCH(bool, editing);
        // The buttons are found by object name, so renaming them in the widget makes this test
        // fail.
        auto *add = list().findChild<QPushButton *>(QStringLiteral("addClassButton"));
        auto *remove = list().findChild<QPushButton *>(QStringLiteral("removeClassButton"));
        QVERIFY(add && remove);
        for (QPushButton *b : {add, remove}) {
            QVERIFY(b->isVisible() && !b->accessibleName().isEmpty());
            QVERIFY(b->toolTip().contains(QStringLiteral("نقرا مزدوجا")));
        }
        QVERIFY(grid()->toolTip().contains(QStringLiteral("نقرا مزدوجا")));
        QVERIFY2(WidgetFit::cutTexts(m_list.get()).isEmpty(), qPrintable(WidgetFit::cutTexts(m_list.get()).join(QLatin1Char('\n'))));

        list().pickClass(QStringLiteral("3"), QStringLiteral("عقود"));
        list().pickClass(QStringLiteral("12"), QStringLiteral("فواتير"));
        m_editing = editing;
        grid()->setCurrentCell(1, 2);
        // Changing m_editing sends no signal, so the list has to be told to read the predicate
        // again before the buttons' enabled state is checked.
        list().updateActions();
        QCOMPARE(add->isEnabled(), editing);
        QCOMPARE(remove->isEnabled(), editing);
        QSignalSpy picker(&list(), &CardClassList::pickerRequested);
        QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(picker.count(), editing ? 1 : 0);
        // Acts on the current row, index 1, so "12" goes and "3" stays. The preset answer is yes;
        // while viewing the button is disabled and the click does nothing.
        QTest::mouseClick(remove, Qt::LeftButton);
        QCOMPARE(list().codes(), editing ? QStringList{"3"} : (QStringList{"3", "12"}));

        QMenu menu;
        list().populateContextMenu(&menu);
        const QList<QAction *> actions = menu.actions();
        QCOMPARE(actions.size(), 2);
        QCOMPARE(actions.at(0)->isEnabled(), editing);
        // trigger() on a disabled action does nothing, so the picker count stays 0 while viewing
        // and rises from 1 to 2 while editing.
        actions.at(0)->trigger();
        QCOMPARE(picker.count(), editing ? 2 : 0);
        grid()->setCurrentCell(0, 2);
        // The menu is emptied and filled again because the current row has changed; without
        // clear() the old actions would still come first.
        menu.clear();
        list().populateContextMenu(&menu);
        menu.actions().at(1)->trigger();
        // While editing, the button took one class and the menu the other, with one question each:
        // no classes left, two questions. While viewing, both classes remain and nothing was
        // asked.
        QCOMPARE(list().classCount(), editing ? 0 : 2);
        QCOMPARE(list().questions.size(), editing ? 2 : 0);
    }
};

// Creates a full QApplication, which widgets require, so a GUI platform plugin must be available.
QTEST_MAIN(tst_CardClassList)
#include "tst_cardclasslist.moc"
