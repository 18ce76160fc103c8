/*
 * Sends mouse and context menu events to a shown CArchiveTree and reads the outcome from its grid
 * cells, its header texts and the reportRequested signal. Each slot gets a new database with four
 * classes and a new tree from init, and cleanup takes them down again. The tree and the
 * classification dialog work on the same LoginUser member, so a right granted through one is seen
 * by the other. Click points are computed from the laid-out grid, so the window has to be exposed
 * before a slot uses them.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "CArchiveTree.h"
#include "CClassDlg.h"
#include "CGridCtrl.h"
#include "ClassMarks.h"
#include "ClassificationStore.h"
#include "Database.h"

// The archive tree widget driven by real double-clicks offscreen, and refreshed by the real
// classification dialog.
class tst_CArchiveTree final : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // Must be emptied by cleanup, not left to the destructor: m_user is declared after it and
    // would be destroyed first, while the tree still refers to it.
    std::unique_ptr<CArchiveTree> m_tree;
    LoginUser m_user; // the application's CurrentUser: the tree keeps a reference to it

    QString dataDir() const { return m_dir->path(); }
    CGridCtrl *grid() const { return m_tree->grid(); }

    // A failing QVERIFY2 returns from this helper only; the test is marked as failed, but the
    // calling slot runs on.
    void addClass(const QString &code, const QString &name, const QString &parentCode = QString())
    {
        const ClassResult result =
            ClassificationStore(dataDir()).add({parentCode, QString(), code, name, QString(), QString()});
        QVERIFY2(result.ok, qPrintable(result.detail));
    }

    QString headerText(int column) const
    {
        // A column without a header item reads as empty text, so a comparison fails instead of the
        // test crashing. The three header texts are the displayed class's code, its parent's code
        // and the path.
        return grid()->horizontalHeaderItem(column) ? grid()->horizontalHeaderItem(column)->text() : QString();
    }

    QStringList column(int index) const
    {
        QStringList texts;
        for (int row = 0; row < grid()->rowCount(); ++row)
            texts << grid()->cellText(row, index);
        return texts;
    }

    // -1 when the name is not on the displayed level, which doubleClickCell checks before it asks
    // for the item.
    int rowOf(const QString &name) const { return int(column(CArchiveTree::NameColumn).indexOf(name)); }

    // A user's double-click on a cell: the first click makes it current, the second is the double.
    void doubleClickCell(const QString &name, int columnIndex)
    {
        const int row = rowOf(name);
        QVERIFY2(row >= 0, qPrintable(name));
        // visualItemRect is in viewport coordinates, so the clicks go to the viewport; sent to the
        // grid itself they would be off by its headers and frame.
        const QPoint centre = grid()->visualItemRect(grid()->item(row, columnIndex)).center();
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid()->viewport(), Qt::LeftButton, {}, centre);
    }

    void doubleClickHeader()
    {
        QHeaderView *header = grid()->horizontalHeader();
        const int column = CArchiveTree::NameColumn;
        // The middle of the name section. With the code column 55 wide, the parent column hidden
        // and a name column of, say, 200, x is 55 + 100 = 155.
        const QPoint point(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                           header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, point);
        QTest::mouseDClick(header->viewport(), Qt::LeftButton, {}, point);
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
        addClass(QStringLiteral("21"), QStringLiteral("Water"), QStringLiteral("2"));
        // The test object is shared by all slots, so the name and rights set in
        // classificationDialogRefreshesTheTree would otherwise carry over.
        m_user = LoginUser();
        // Each code stands between @ signs: Contracts and Leases are the user's, Invoices and
        // Water are not.
        m_user.classList = QStringLiteral("@1@11@");
        // Made after the classes are stored, because no slot asks for a listing: the tree shows
        // the root level by itself.
        m_tree = std::make_unique<CArchiveTree>(dataDir(), m_user);
        m_tree->resize(300, 300);
        m_tree->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_tree.get()));
    }

    void cleanup()
    {
        // The tree goes first, while its database and m_user still exist; then the connections are
        // closed, so that no file is open when the directory is deleted.
        m_tree.reset();
        Database::closeThreadConnections();
        m_dir.reset();
    }

    void buildShowsTheRootLevel()
    {
        QCOMPARE(grid()->gridId(), 376);
        QCOMPARE(headerText(0), QStringLiteral("0"));
        QCOMPARE(headerText(1), QStringLiteral("0"));
        QCOMPARE(headerText(2), QStringLiteral("الارشيف"));
        QVERIFY(grid()->isColumnHidden(CArchiveTree::ParentColumn));
        QCOMPARE(grid()->columnWidth(CArchiveTree::CodeColumn), 55);
        QCOMPARE(column(0), QStringList({"1", "2"}));
        QCOMPARE(column(1), QStringList({"0", "0"}));
        QCOMPARE(column(2), QStringList({"Contracts", "Invoices"}));
        QCOMPARE(grid()->cellBackground(0, 2), ClassMarks::MarkColour);
        // An invalid colour means no background was set: Invoices is missing from the class list
        // and stays unmarked.
        QVERIFY(!grid()->cellBackground(1, 2).isValid());
        QVERIFY(grid()->rowHeight(0) >= 20);
    }

    // Name double-clicks descend and open the user's classes; the header double-click climbs.
    void doubleClicksDescendOpenAndClimb()
    {
        QSignalSpy reports(m_tree.get(), &CArchiveTree::reportRequested);
        doubleClickCell("Contracts", CArchiveTree::NameColumn);
        QCOMPARE(headerText(0), QStringLiteral("1"));
        QCOMPARE(headerText(2), QStringLiteral("الارشيف/Contracts"));
        QCOMPARE(column(2), QStringList({"Leases"}));
        QCOMPARE(reports.count(), 1);
        // takeFirst also empties the spy, so the count of 1 after the next double-click stands for
        // that click alone.
        const auto request = reports.takeFirst().constFirst().value<ReportRequest>();
        QCOMPARE(request.title, QStringLiteral("Contracts"));
        QCOMPARE(request.mode, 2);
        // Both @ signs matter: "@1@" is not contained in "@11@", so the report for Contracts does
        // not pick up cards marked only for Leases.
        QVERIFY(request.params.constFirst().toString().contains(QStringLiteral("@1@")));

        // A leaf: the cards open, the level stays.
        doubleClickCell("Leases", CArchiveTree::NameColumn);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(headerText(2), QStringLiteral("الارشيف/Contracts"));
        QCOMPARE(column(2), QStringList({"Leases"}));

        doubleClickHeader();
        QCOMPARE(headerText(2), QStringLiteral("الارشيف"));
        QCOMPARE(column(2), QStringList({"Contracts", "Invoices"}));
        // Still the one report from Leases, so climbing requested none.
        QCOMPARE(reports.count(), 1);
    }

    void otherClassesAndCodeClicksOpenNothing()
    {
        QSignalSpy reports(m_tree.get(), &CArchiveTree::reportRequested);
        // Not the user's class: its subclasses are listed, but no cards open.
        doubleClickCell("Invoices", CArchiveTree::NameColumn);
        QCOMPARE(headerText(2), QStringLiteral("الارشيف/Invoices"));
        QCOMPARE(column(2), QStringList({"Water"}));
        doubleClickHeader();
        // Contracts is the user's, so only the choice of the code column keeps its cards closed
        // here.
        doubleClickCell("Contracts", CArchiveTree::CodeColumn);
        QCOMPARE(headerText(2), QStringLiteral("الارشيف/Contracts"));
        // One check for all three gestures: the descent by name, the climb and the descent by
        // code.
        QCOMPARE(reports.count(), 0);
    }

    // The classification dialog adds a class while the tree shows a second level: the tree
    // goes back to the first level, with the new class listed. The class is granted to the
    // user who added it, and the tree, sharing his CurrentUser, marks and opens it at once.
    void classificationDialogRefreshesTheTree()
    {
        // Changed after the tree was built, which works because the tree holds a reference to this
        // object and not a copy.
        m_user.storedName = QStringLiteral("MASTER");
        m_user.name = QStringLiteral("MASTER");
        m_user.classes = PermissionGranted;
        CClassDlg dlg(dataDir(), m_user);
        // Both objects live in this thread, so refresh runs inside the emit and the tree is up to
        // date when the click on the button returns.
        connect(&dlg, &CClassDlg::archiveTreeRefreshRequested, m_tree.get(), &CArchiveTree::refresh);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        // Refreshing lists the level above the displayed one, so from Contracts the tree lands on
        // the root, where a new top-level class can be seen.
        doubleClickCell("Contracts", CArchiveTree::CodeColumn);
        QCOMPARE(headerText(2), QStringLiteral("الارشيف/Contracts"));
        // The fields and the button are found by object name; renaming one in the dialog makes
        // findChild return null here.
        dlg.findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(QStringLiteral("3"));
        dlg.findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(QStringLiteral("Letters"));
        QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("button1078")), Qt::LeftButton);

        QCOMPARE(headerText(0), QStringLiteral("0"));
        QCOMPARE(headerText(2), QStringLiteral("الارشيف"));
        QCOMPARE(column(2), QStringList({"Contracts", "Invoices", "Letters"}));
        // init granted only 1 and 11, so a mark on the third row shows that adding the class put
        // its code into the shared user's list.
        QCOMPARE(grid()->cellBackground(2, CArchiveTree::NameColumn), ClassMarks::MarkColour);
        QSignalSpy reports(m_tree.get(), &CArchiveTree::reportRequested);
        doubleClickCell("Letters", CArchiveTree::NameColumn);
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.constFirst().constFirst().value<ReportRequest>().title, QStringLiteral("Letters"));
    }

    // The way up without the header double-click: the context menu's entry, named in the
    // header's tooltip.
    void contextMenuClimbs()
    {
        doubleClickCell("Contracts", CArchiveTree::CodeColumn);
        QCOMPARE(headerText(2), QStringLiteral("الارشيف/Contracts"));
        QVERIFY(grid()->horizontalHeader()->toolTip().contains(QStringLiteral("نقرًا مزدوجًا")));

        // Armed before the event is sent, because sendEvent does not return while the menu is
        // open; the timer fires in the menu's own event loop. A failed check in the lambda leaves
        // only the lambda.
        QTimer::singleShot(0, this, [] {
            QMenu *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            QVERIFY(menu);
            QAction *climb = menu->findChild<QAction *>(QStringLiteral("climbAction"));
            QVERIFY(climb);
            QCOMPARE(climb->text(), CArchiveTree::ClimbText);
            climb->trigger();
            // Triggering the action from code does not close the menu. Closing it ends its event
            // loop and lets sendEvent return to the checks below.
            menu->close();
        });
        const QRect cell = grid()->visualItemRect(grid()->item(0, CArchiveTree::NameColumn));
        // The event needs the same point twice: relative to the viewport that receives it, and on
        // the screen.
        QContextMenuEvent event(QContextMenuEvent::Mouse, cell.center(), grid()->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid()->viewport(), &event);
        QCOMPARE(headerText(2), QStringLiteral("الارشيف"));
        QCOMPARE(column(2), QStringList({"Contracts", "Invoices"}));
    }
};

// Widgets need a QApplication, which the guiless variant of this macro does not create.
QTEST_MAIN(tst_CArchiveTree)
#include "tst_carchivetree.moc"
