#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <memory>
#include <utility>

#include "AgencyRecord.h"
#include "CArchiveTree.h"
#include "CBalloon.h"
#include "CGridCtrl.h"
#include "CMemoDlg.h"
#include "CWorkspaceBar.h"
#include "ClassificationStore.h"
#include "MemoFixture.h"
#include "ReceivedFilesWatch.h"
#include "../WidgetFit.h"

// The workspace bar in a main window offscreen, over a real database folder: its tabs and
// grids, the received-files announcements and the reminder balloons, with the real timers.
class tst_CWorkspaceBar final : public QObject
{
    Q_OBJECT

private:
    // Must outlive the bar, which works on this folder.
    std::unique_ptr<MemoFixture> m_db;
    // Owns the bar: deleting the frame deletes the bar with it.
    std::unique_ptr<QMainWindow> m_frame;
    // Not owned, and valid only as long as the frame that start() made.
    CWorkspaceBar *m_bar = nullptr;
    LoginUser m_user; // the application's CurrentUser: the bar keeps a reference to it

    // Only builds the path. Tests that need the folder create it themselves, since a missing
    // folder is a case of its own.
    QString userFolder(const QString &name = QStringLiteral("ALI")) const
    {
        return QDir(m_db->dataDir()).filePath(QStringLiteral("USERS/") + name);
    }

    // A failing QVERIFY leaves just this helper; the test is marked as failed but its caller runs
    // on.
    static void write(const QString &path)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write("x");
    }

    // Creates the bar for the user in a shown main window, as the frame does; barShown false
    // keeps it hidden from the start, as a frame whose user closed the bar does.
    CWorkspaceBar *start(const QString &userName = QStringLiteral("ALI"),
                         const QString &classList = QStringLiteral("@"), bool barShown = true)
    {
        m_frame = std::make_unique<QMainWindow>();
        m_frame->resize(700, 500);
        // The documents area takes the room the bar does not ask for, as in the main frame.
        m_frame->setCentralWidget(new QWidget);
        m_user = LoginUser();
        m_user.name = userName;
        m_user.storedName = userName;
        m_user.classList = classList;
        m_bar = new CWorkspaceBar(m_db->dataDir(), m_user, m_frame.get());
        m_frame->addDockWidget(Qt::RightDockWidgetArea, m_bar);
        m_bar->setVisible(barShown);
        m_frame->show();
        if (!QTest::qWaitForWindowExposed(m_frame.get()))
            qWarning("frame not exposed");
        return m_bar;
    }

    // Gives an empty text while there is no box, so the polling macros can call it again and again
    // while one box goes and the next comes.
    QString announced() const
    {
        return m_bar->announcementBox() ? m_bar->announcementBox()->text() : QString();
    }

    // Clicks the real OK button. The box may still exist when this returns, so a test that needs
    // it gone has to wait for that.
    void dismissAnnouncement()
    {
        QMessageBox *box = m_bar->announcementBox();
        QVERIFY(box);
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
    }

    // The position is in viewport coordinates and the events go to the viewport, because that is
    // where an item view receives its mouse input.
    void doubleClickCell(CGridCtrl *grid, int row, int column)
    {
        const QPoint centre = grid->visualItemRect(grid->item(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    }

private Q_SLOTS:
    // Called by Qt Test before each test function and each data row, so every run starts with a
    // new database that holds the user ALI.
    void init()
    {
        m_db = std::make_unique<MemoFixture>();
        QVERIFY2(m_db->isValid(), qPrintable(m_db->error()));
        QVERIFY(m_db->addUser(QStringLiteral("ALI")));
    }

    void cleanup()
    {
        // The order matters: the frame goes first and takes the bar and its timers along, then the
        // pointer left dangling is cleared, and the database folder goes last.
        m_frame.reset();
        m_bar = nullptr;
        m_db.reset();
    }

    void tabsAndSources()
    {
        QTemporaryDir scans;
        write(scans.filePath(QStringLiteral("pages.idx")));
        write(scans.filePath(QStringLiteral("other.idx")));
        const QList<AgencyRecord> records = {
            {0, AgencyRecord::Images, QStringLiteral("الماسح"), scans.path()},
            {1, AgencyRecord::Text, QStringLiteral("نصوص"), scans.filePath(QStringLiteral("none"))},
        };
        QVERIFY(AgencyRecord::writeAll(QDir(m_db->dataDir()).filePath(QStringLiteral("Agencies.dat")), records));

        start();
        QCOMPARE(m_bar->windowTitle(), QStringLiteral("السلال"));
        QCOMPARE(m_bar->sizeHint().height(), 180);
        QVERIFY(m_bar->sizeHint().width() >= 265);
        QTabWidget *tabs = m_bar->tabs();
        QCOMPARE(tabs->count(), 3);
        QCOMPARE(tabs->tabText(0), QStringLiteral(" الارشيف"));
        QCOMPARE(tabs->tabText(1), QStringLiteral("تغذية المعلومات"));
        QCOMPARE(tabs->tabText(2), QStringLiteral("مذكرة / تنبيه"));
        QCOMPARE(tabs->widget(0), m_bar->archiveTree());

        CGridCtrl *sources = m_bar->sourcesGrid();
        QCOMPARE(sources->gridId(), 333);
        QCOMPARE(sources->rowCount(), 10);
        QVERIFY(sources->isColumnHidden(0));
        QCOMPARE(sources->cellText(9, 0), QStringLiteral("9"));
        QCOMPARE(sources->cellText(0, 1), scans.path());
        QCOMPARE(sources->cellText(0, 2), QStringLiteral("other.idx"));
        QCOMPARE(sources->choicesAt(0, 2), QStringList({"other.idx", "pages.idx"}));
        QCOMPARE(sources->cellText(0, 3), QStringLiteral("الماسح"));
        QCOMPARE(sources->cellText(0, 4), QStringLiteral("صور"));
        QCOMPARE(sources->cellText(1, 2), QString());
        QCOMPARE(sources->cellText(1, 4), QStringLiteral("نص"));
        QCOMPARE(sources->cellText(2, 1), QString());
        QVERIFY(!m_bar->announcementBox());

        // The drop-down chooses the index file that a double-click opens.
        tabs->setCurrentIndex(1);
        sources->setCurrentCell(0, 2);
        sources->editItem(sources->item(0, 2));
        auto *combo = qobject_cast<QComboBox *>(sources->indexWidget(sources->model()->index(0, 2)));
        QVERIFY(combo);
        combo->setCurrentIndex(1);
        emit combo->activated(1);
        QTRY_COMPARE(sources->cellText(0, 2), QStringLiteral("pages.idx"));

        QSignalSpy opened(m_bar, &CWorkspaceBar::sourceOpenRequested);
        doubleClickCell(sources, 0, 3);
        doubleClickCell(sources, 1, 3);
        doubleClickCell(sources, 2, 3); // no folder: nothing
        QCOMPARE(opened.count(), 2);
        const auto basket = opened.at(0).constFirst().value<SourceOpenRequest>();
        QCOMPARE(basket, (SourceOpenRequest{SourceOpenRequest::View::Basket, 5, "الماسح", scans.path(), "pages.idx"}));
        const auto folder = opened.at(1).constFirst().value<SourceOpenRequest>();
        QCOMPARE(folder.view, SourceOpenRequest::View::ReceivedFiles);
        QCOMPARE(folder.index, QStringLiteral("non"));
    }

    // At the bar's default width a source's name and kind are in view (the widths stay, the
    // grid opens scrolled to them), and a double-click on any cell of a source row opens the
    // source, its index-file cell included, where the mouse lands on what is drawn there.
    void sourcesShowTheirNamesAndOpenFromEveryCell()
    {
        QTemporaryDir scans;
        write(scans.filePath(QStringLiteral("pages.idx")));
        write(scans.filePath(QStringLiteral("other.idx")));
        QVERIFY(AgencyRecord::writeAll(QDir(m_db->dataDir()).filePath(QStringLiteral("Agencies.dat")),
                                       {{0, AgencyRecord::Images, QStringLiteral("الماسح الضوئي"), scans.path()}}));
        QApplication::setLayoutDirection(Qt::RightToLeft);
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        start();
        m_bar->tabs()->setCurrentIndex(1);
        CGridCtrl *sources = m_bar->sourcesGrid();
        QTRY_VERIFY(sources->isVisible());
        QCOMPARE(m_bar->width(), m_bar->sizeHint().width());
        for (const auto &[column, width] : {std::pair{1, 150}, {2, 100}, {3, 115}, {4, 600}})
            QCOMPARE(sources->columnWidth(column), width);
        const QRect shown = sources->viewport()->rect();
        QTRY_VERIFY2(shown.contains(sources->visualItemRect(sources->item(0, 3))), "the name is out of view");
        const QRect kind = sources->visualItemRect(sources->item(0, 4)).intersected(shown);
        QVERIFY2(kind.width() >= sources->fontMetrics().horizontalAdvance(QStringLiteral("صور")),
                 "the kind is out of view");

        QSignalSpy opened(m_bar, &CWorkspaceBar::sourceOpenRequested);
        sources->horizontalScrollBar()->setValue(0);
        const QPoint centre = sources->visualItemRect(sources->item(0, 2)).center();
        QVERIFY(shown.contains(centre));
        QWidget *target = sources->viewport()->childAt(centre);
        QPoint at = centre;
        if (target)
            at = target->mapFrom(sources->viewport(), centre);
        else
            target = sources->viewport();
        QTest::mouseClick(target, Qt::LeftButton, {}, at);
        QTest::mouseDClick(target, Qt::LeftButton, {}, at);
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.constFirst().constFirst().value<SourceOpenRequest>().index, QStringLiteral("other.idx"));
        // The double-click opened no drop-down list behind the new window.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QVERIFY(!sources->indexWidget(sources->model()->index(0, 2)));
    }

    // The user's memos only, whatever the letter case of the addressee; today's painted.
    void memoTab()
    {
        const QDate today = QDate::currentDate();
        const int yesterday = m_db->addItem({"old.tif", "kw1", "ALI", "late", today.addDays(-1), true});
        const int due = m_db->addItem({"due.tif", "kw2", "ali", "today", today, true});
        m_db->addItem({"off.tif", "kw3", "ALI", "box clear", today, false});
        m_db->addItem({"omar.tif", "kw4", "OMAR", "not his", today, true});
        const int tomorrow = m_db->addItem({"next.tif", "kw5", "Ali", "soon", today.addDays(1), true});

        start();
        CGridCtrl *memos = m_bar->memoGrid();
        QCOMPARE(memos->gridId(), 3331);
        QVERIFY(memos->isColumnLeftToRight(1)); // the file name
        QVERIFY(!memos->isColumnLeftToRight(3)); // the memo's text
        QCOMPARE(memos->rowCount(), 3);
        QCOMPARE(memos->cellText(0, 7), QString::number(yesterday));
        QCOMPARE(memos->cellText(1, 7), QString::number(due));
        QCOMPARE(memos->cellText(2, 7), QString::number(tomorrow));
        QCOMPARE(memos->cellText(1, 1), QStringLiteral("due.tif"));
        QCOMPARE(memos->cellText(1, 2), QStringLiteral("kw2"));
        QCOMPARE(memos->cellText(1, 3), QStringLiteral("today"));
        QCOMPARE(memos->cellText(1, 4), QStringLiteral("%1/%2/%3").arg(today.day()).arg(today.month()).arg(today.year()));
        for (int column = 1; column <= 4; ++column) {
            QCOMPARE(memos->cellBackground(1, column), QColor(220, 224, 255));
            QVERIFY(!memos->cellBackground(0, column).isValid());
            QVERIFY(!memos->cellBackground(2, column).isValid());
        }
        for (int column : {0, 5, 6, 7})
            QVERIFY(memos->isColumnHidden(column));

        m_bar->tabs()->setCurrentIndex(2);
        QSignalSpy open(m_bar, &CWorkspaceBar::memoOpenRequested);
        doubleClickCell(memos, 1, 3);
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.constFirst().constFirst().toInt(), due);

        // The balloon about 4 seconds after start: only today's memo, at the bar's corner.
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->balloons().size(), 1, 15000);
        CBalloon *balloon = m_bar->balloons().constFirst();
        QCOMPARE(balloon->title(), QStringLiteral(" تنبيه "));
        QCOMPARE(balloon->text(), QStringLiteral("due.tif\nkw2\ntoday"));
        QCOMPARE(balloon->font().family(), QStringLiteral("Arial"));
        QCOMPARE(balloon->font().pointSize(), 12);
        QCOMPARE(WidgetFit::cutTexts(balloon), QStringList()); // every line of it readable
        const QWidget *client = m_bar->widget();
        QCOMPARE(balloon->geometry().bottomRight(), client->mapToGlobal(client->rect().bottomRight()));
        QCOMPARE(m_bar->findChild<QTimer *>(QStringLiteral("timer105"))->interval(), 5000);
        QVERIFY(m_bar->findChild<QTimer *>(QStringLiteral("timer105"))->isActive());
        QTest::mouseClick(balloon, Qt::LeftButton);
        QTRY_VERIFY(m_bar->balloons().isEmpty());
    }

    // With the bar hidden the balloon does not sit on the screen's top edge, over the main
    // window's title bar: it stands inside the main window, at its documents area's corner.
    void balloonOfAHiddenBarStaysInTheWindow()
    {
        m_db->addItem({"due.tif", "kw", "ALI", "today", QDate::currentDate(), true});
        start(QStringLiteral("ALI"), QStringLiteral("@"), false);
        QVERIFY(m_bar->isHidden());
        QTRY_COMPARE_WITH_TIMEOUT(m_bar->balloons().size(), 1, 15000);
        const CBalloon *balloon = m_bar->balloons().constFirst();
        const QWidget *area = m_frame->centralWidget();
        QCOMPARE(balloon->geometry().bottomRight(), area->mapToGlobal(area->rect().bottomRight()));
        const QRect inside(area->mapToGlobal(QPoint(0, 0)), area->size());
        QVERIFY2(inside.contains(balloon->geometry()),
                 qPrintable(QStringLiteral("balloon at %1,%2, documents area from %3,%4")
                                .arg(balloon->x()).arg(balloon->y()).arg(inside.x()).arg(inside.y())));
    }

    void noMemoDueNoBalloon()
    {
        const QDate today = QDate::currentDate();
        // One memo a day late and one a day early, the nearest misses on both sides of today.
        m_db->addItem({"old.tif", "kw", "ALI", "late", today.addDays(-1), true});
        m_db->addItem({"next.tif", "kw", "ALI", "soon", today.addDays(1), true});
        start();
        QTimer *reminder = m_bar->findChild<QTimer *>(QStringLiteral("timer105"));
        // The second tick has passed once the timer has slowed down.
        QTRY_COMPARE_WITH_TIMEOUT(reminder->interval(), 5000, 15000);
        // Checked only after the slow-down, because an empty list right after start would prove
        // nothing.
        QVERIFY(m_bar->balloons().isEmpty());
    }

    // Files already there give one count; a new file is announced once, even when it is
    // deleted and copied again; announcements follow one another in a single box.
    void receivedFiles()
    {
        QVERIFY(QDir().mkpath(userFolder()));
        for (const char *name : {"a.tif", "b.tif", "c.doc"})
            write(userFolder() + QLatin1Char('/') + QLatin1String(name));
        start();
        QCOMPARE(announced(), ReceivedFilesWatch::firstLookMessage(3));
        QVERIFY(m_bar->pendingAnnouncements().isEmpty());
        QVERIFY(!m_bar->announcementBox()->isModal());
        dismissAnnouncement();
        QTRY_VERIFY(!m_bar->announcementBox());

        write(userFolder() + QStringLiteral("/sent.pdf"));
        QTRY_COMPARE_WITH_TIMEOUT(announced(), ReceivedFilesWatch::newFileMessage(QStringLiteral("sent.pdf")), 10000);
        dismissAnnouncement();

        QVERIFY(QFile::remove(userFolder() + QStringLiteral("/sent.pdf")));
        write(userFolder() + QStringLiteral("/sent.pdf"));
        write(userFolder() + QStringLiteral("/x1.jpg"));
        write(userFolder() + QStringLiteral("/x2.jpg"));
        // Both new files come on one tick: one box, the other waiting; sent.pdf not again.
        QTRY_COMPARE_WITH_TIMEOUT(announced(), ReceivedFilesWatch::newFileMessage(QStringLiteral("x1.jpg")), 10000);
        QCOMPARE(m_bar->pendingAnnouncements(), QStringList({ReceivedFilesWatch::newFileMessage(QStringLiteral("x2.jpg"))}));
        QCOMPARE(m_bar->findChildren<QMessageBox *>(QStringLiteral("announcement")).size(), 1);
        dismissAnnouncement();
        QTRY_COMPARE(announced(), ReceivedFilesWatch::newFileMessage(QStringLiteral("x2.jpg")));
        QVERIFY(m_bar->pendingAnnouncements().isEmpty());
    }

    void missingFolderSaysNothing()
    {
        start();
        QVERIFY(!m_bar->announcementBox());
        QTimer *watch = m_bar->findChild<QTimer *>(QStringLiteral("timer32953"));
        QVERIFY(watch->isActive());
        QCOMPARE(watch->interval(), 2000);
        // The folder appears later: its files are new.
        QVERIFY(QDir().mkpath(userFolder()));
        write(userFolder() + QStringLiteral("/first.txt"));
        QTRY_COMPARE_WITH_TIMEOUT(announced(), ReceivedFilesWatch::newFileMessage(QStringLiteral("first.txt")), 10000);
    }

    // A memo written in the memo dialog for another user reaches that user's tab at his next
    // start and not the writer's.
    void memoWrittenForAnotherUser()
    {
        const int sn = m_db->addItem({"scan.tif", "kw", "", "", QDate(), false});
        {
            // The dialog lives in its own block, so it is closed and gone before a bar reads the
            // database.
            CMemoDlg dlg(m_db->dataDir(), sn, QStringLiteral("MASTER"));
            dlg.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dlg));
            // Replaces the preselected MASTER. Small letters again, so the memo has to be found
            // for ALI regardless of case.
            dlg.findChild<QComboBox *>(QStringLiteral("combo1010"))->setEditText(QStringLiteral("ali"));
            // Without the tick the memo would be stored but not listed for anyone.
            QTest::mouseClick(dlg.findChild<QCheckBox *>(QStringLiteral("check1002")), Qt::LeftButton);
            QTest::mouseClick(dlg.findChild<QPushButton *>(QStringLiteral("button1")), Qt::LeftButton);
        }
        start(QStringLiteral("MASTER"));
        QCOMPARE(m_bar->memoGrid()->rowCount(), 0);
        // Builds a second frame and bar for the other user; the first pair is deleted on the way.
        start(QStringLiteral("ALI"));
        QCOMPARE(m_bar->memoGrid()->rowCount(), 1);
        QCOMPARE(m_bar->memoGrid()->cellText(0, 7), QString::number(sn));
    }

    // At the size the bar opens with, each tab shows its whole caption (a caption that must
    // be shortened later, when the bar is made narrow, shows whole in its tooltip).
    void tabCaptionsAreWhole()
    {
        start();
        QTabBar *bar = m_bar->tabs()->tabBar();
        for (int tab = 0; tab < 3; ++tab) {
            const QString text = bar->tabText(tab);
            // The tab must be at least as wide as its text in pixels. Style margins come on top,
            // so this is a lower limit.
            QVERIFY2(bar->tabRect(tab).width() >= bar->fontMetrics().horizontalAdvance(text),
                     qPrintable(text));
            // A wide enough tab could still lie partly outside the bar, so its position is checked
            // as well.
            QVERIFY2(bar->rect().contains(bar->tabRect(tab)), qPrintable(text));
        }
        // A page that is not current is hidden, so each tab is brought to the front before its
        // texts are measured.
        for (int tab = 0; tab < 3; ++tab) {
            m_bar->tabs()->setCurrentIndex(tab);
            const QStringList cut = WidgetFit::cutTexts(m_bar);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        }
        // The tooltip holds the full caption even while nothing is shortened.
        for (int tab = 0; tab < 3; ++tab)
            QCOMPARE(m_bar->tabs()->tabToolTip(tab), m_bar->tabs()->tabText(tab));
    }

    // The memo columns fit the bar: the date is always in view and whole; texts that fit are
    // shown whole, longer ones share the room and show whole in their tooltips.
    void memoColumnsFitTheBar_data()
    {
        // The short row must fit in full; the long one is meant to exceed the room, so that the
        // columns have to share it.
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<QString>("text");
        QTest::newRow("short") << "a.tif" << "kw" << QStringLiteral("اتصل");
        QTest::newRow("long") << "scanned-contract-of-the-north-warehouse-2025.tif"
                              << QStringLiteral("عقد ايجار المستودع الشمالي مع شركة النقل")
                              << QStringLiteral("مراجعة بنود العقد قبل التجديد مع الادارة القانونية والمالية");
    }
    void memoColumnsFitTheBar()
    {
        QFETCH(QString, fileName);
        QFETCH(QString, keywords);
        QFETCH(QString, text);
        // 28/12/2025 has two digits for both day and month, the longest form the date column can
        // take for a four-digit year.
        m_db->addItem({fileName, keywords, "ALI", text, QDate(2025, 12, 28), true});
        start();
        m_bar->tabs()->setCurrentIndex(2);
        CGridCtrl *memos = m_bar->memoGrid();
        // The columns are measured once the grid is visible and has its final viewport width.
        QTRY_VERIFY(memos->isVisible());
        QHeaderView *header = memos->horizontalHeader();
        const int viewport = memos->viewport()->width();
        // Pixels needed by the text alone in row 0, without cell margins.
        const auto needs = [memos](int column) {
            return memos->fontMetrics().horizontalAdvance(memos->cellText(0, column));
        };
        QVERIFY(memos->columnWidth(4) >= needs(4));
        // Wide enough is not sufficient: a start below 0 or an end beyond the viewport would mean
        // that the date is partly scrolled out of view.
        QVERIFY2(header->sectionViewportPosition(4) >= 0
                     && header->sectionViewportPosition(4) + header->sectionSize(4) <= viewport,
                 qPrintable(QStringLiteral("date at %1+%2 of %3").arg(header->sectionViewportPosition(4))
                                .arg(header->sectionSize(4)).arg(viewport)));
        // Columns 1 to 4 are the visible ones. Their sum may not pass the viewport width, or the
        // grid would have to scroll sideways.
        int total = 0;
        for (int column = 1; column <= 4; ++column)
            total += memos->columnWidth(column);
        QVERIFY2(total <= viewport, qPrintable(QStringLiteral("%1 of %2").arg(total).arg(viewport)));
        for (int column = 1; column <= 3; ++column) {
            // Only the short texts are promised whole in their cells; the tooltip check after this
            // applies to both rows.
            if (QTest::currentDataTag() == QByteArray("short"))
                QVERIFY2(memos->columnWidth(column) >= needs(column), qPrintable(memos->cellText(0, column)));
            QCOMPARE(memos->item(0, column)->toolTip(), memos->cellText(0, column));
        }
    }

    // Opening a memo without knowing the double-click: the context menu, named in the grid's
    // tooltip.
    void memoOpensFromTheContextMenu()
    {
        // Neither memo has a date, yet both are listed, in the order they were added, so the
        // second one is row 1.
        m_db->addItem({"a.tif", "kw", "ALI", "first", QDate(), true});
        const int second = m_db->addItem({"b.tif", "kw", "ALI", "second", QDate(), true});
        start();
        m_bar->tabs()->setCurrentIndex(2);
        CGridCtrl *memos = m_bar->memoGrid();
        QTRY_VERIFY(memos->isVisible());
        QVERIFY(memos->toolTip().contains(QStringLiteral("نقرًا مزدوجًا")));
        QSignalSpy open(m_bar, &CWorkspaceBar::memoOpenRequested);
        QString chosen;
        // Queued before the event is sent, because sendEvent does not return until the menu is
        // done. The timer fires while the menu is open and acts as the user.
        QTimer::singleShot(0, this, [&chosen] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // With no menu open, chosen stays empty and the comparison below fails.
            if (!menu)
                return;
            if (auto *action = menu->findChild<QAction *>(QStringLiteral("openMemoAction"))) {
                chosen = action->text();
                action->trigger();
            }
            // Triggering an action from code does not close the menu, so it is closed here to let
            // the waiting call return.
            menu->close();
        });
        const QPoint centre = memos->visualItemRect(memos->item(1, 3)).center();
        // The menu event carries both positions: the viewport point that tells the row and the
        // screen point that tells where the menu opens.
        QContextMenuEvent event(QContextMenuEvent::Mouse, centre, memos->viewport()->mapToGlobal(centre));
        QApplication::sendEvent(memos->viewport(), &event);
        QCOMPARE(chosen, CWorkspaceBar::OpenMemoText);
        QCOMPARE(open.count(), 1);
        QCOMPARE(open.constFirst().constFirst().toInt(), second);
    }

    // The balloon's lines are set right to left like every window, even when the first line
    // (the file name) is in Latin letters.
    void balloonLinesAreRightAligned()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        // The direction belongs to the whole application, so it is put back even when a check
        // leaves the function early.
        const auto restore = qScopeGuard([] { QApplication::setLayoutDirection(Qt::LeftToRight); });
        CBalloon balloon(CWorkspaceBar::BalloonTitle,
                         QStringLiteral("scan-0001.tif\nعقد ايجار المستودع الشمالي\nراجع"));
        balloon.showAt(QPoint(600, 400));
        QVERIFY(QTest::qWaitForWindowExposed(&balloon));
        auto *text = balloon.findChild<QLabel *>(QStringLiteral("balloonText"));
        QVERIFY(text);
        QImage image(text->size(), QImage::Format_RGB32);
        // A new QImage has undefined contents; without the white fill, leftover dark pixels could
        // pass for ink.
        image.fill(Qt::white);
        text->render(&image);
        // Each line's ink, found as runs of rows with dark pixels: its right end must be at
        // the label's right edge.
        QList<int> rightEnds;
        bool inLine = false;
        // The inner loop runs left to right, so right ends as the last dark pixel of the row, or
        // -1 for a blank row. A blank row closes a line, and within a line the largest value
        // counts: rows giving -1, 180, 184, -1, 183 yield the ends 184 and 183.
        for (int y = 0; y < image.height(); ++y) {
            int right = -1;
            for (int x = 0; x < image.width(); ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    right = x;
            if (right < 0) {
                inLine = false;
                continue;
            }
            if (!inLine)
                rightEnds.append(right);
            else
                rightEnds.last() = qMax(rightEnds.last(), right);
            inLine = true;
        }
        // Guards the scan itself: lines that touched would merge, and a missing line would lower
        // the count.
        QCOMPARE(rightEnds.size(), 3);
        // Letters may end slightly before the edge, so 4 pixels are allowed: with an edge at 199,
        // an end at 195 passes and 194 fails.
        const int edge = text->contentsRect().right();
        for (const int right : std::as_const(rightEnds))
            QVERIFY2(right >= edge - 4, qPrintable(QStringLiteral("line ends at %1 of %2").arg(right).arg(edge)));
        const QStringList cut = WidgetFit::cutTexts(&balloon);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    }

    // The archive tree tab forwards its report requests and refreshes on demand.
    void archiveTab()
    {
        // Added before start(), so the tree has its row without a refresh.
        QVERIFY(ClassificationStore(m_db->dataDir()).add({QString(), QString(), "1", "Contracts", {}, {}}).ok);
        start(QStringLiteral("ALI"), QStringLiteral("@1@"));
        CGridCtrl *tree = m_bar->archiveTree()->grid();
        QCOMPARE(tree->rowCount(), 1);
        QSignalSpy reports(m_bar, &CWorkspaceBar::reportRequested);
        doubleClickCell(tree, 0, CArchiveTree::NameColumn);
        QCOMPARE(reports.count(), 1);
        // The request is titled with the name of the class that was double-clicked.
        QCOMPARE(reports.constFirst().constFirst().value<ReportRequest>().title, QStringLiteral("Contracts"));

        QVERIFY(ClassificationStore(m_db->dataDir()).add({QString(), QString(), "2", "Invoices", {}, {}}).ok);
        // The class was added through a separate store object, so the bar is told to read again.
        // The grid pointer taken earlier is still used afterwards: a refresh refills the grid and
        // must not replace it.
        m_bar->refreshArchiveTree();
        QCOMPARE(tree->rowCount(), 2);
    }

    // In a right-to-left program: the tabs' names whole, each tab's grid with its first
    // column at the right, and the memo dialog's labels whole and on the right of their fields.
    void readsRightToLeftUncut()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        QTemporaryDir scans;
        write(scans.filePath(QStringLiteral("pages.idx")));
        // Sources, classes and a memo are all filled in, because the loop below demands at least
        // one row in the grid of each tab.
        QVERIFY(AgencyRecord::writeAll(QDir(m_db->dataDir()).filePath(QStringLiteral("Agencies.dat")),
                                       {{0, AgencyRecord::Images, QStringLiteral("الماسح الضوئي"), scans.path()},
                                        {1, AgencyRecord::Text, QStringLiteral("نصوص"), scans.path()}}));
        ClassificationStore classes(m_db->dataDir());
        classes.add({QString(), QString(), "1", "العقود", {}, {}});
        // Filed under class 1, so the tree has a nested entry to show as well.
        classes.add({"1", QString(), "11", "عقود الايجار", {}, {}});
        const int sn = m_db->addItem({"scan.tif", "عقد ايجار", "ALI", "مراجعة العقد", QDate::currentDate(), true});
        start(QStringLiteral("ALI"), QStringLiteral("@1@"));
        // Smaller than the 700 by 500 that start() sets, which leaves the captions and columns
        // less room.
        m_frame->resize(520, 360);
        QVERIFY(m_bar->isRightToLeft());
        for (int tab = 0; tab < m_bar->tabs()->count(); ++tab) {
            m_bar->tabs()->setCurrentIndex(tab);
            // findChild looks at descendants only. A page that is itself the grid is not found
            // that way, so the page is tried next.
            const auto *grid = m_bar->tabs()->currentWidget()->findChild<CGridCtrl *>();
            if (!grid)
                grid = qobject_cast<const CGridCtrl *>(m_bar->tabs()->currentWidget());
            QVERIFY(grid && grid->isVisible() && grid->rowCount() > 0);
            // Hidden columns are skipped, as in the sources and memo grids, where column 0 is not
            // shown.
            int first = 0; // the first shown column lies right of every other shown column
            while (grid->isColumnHidden(first))
                ++first;
            // In a right-to-left grid, viewport positions fall as column numbers rise, so the
            // first shown column must have the largest one.
            for (int column = first + 1; column < grid->columnCount(); ++column) {
                if (!grid->isColumnHidden(column))
                    QVERIFY(grid->columnViewportPosition(first) > grid->columnViewportPosition(column));
            }
        }
        QCOMPARE(WidgetFit::cutTexts(m_frame.get()), QStringList());

        CMemoDlg dlg(m_db->dataDir(), sn, QStringLiteral("MASTER"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Labels without a buddy have no field to be compared with and are passed over.
        for (const QLabel *label : dlg.findChildren<QLabel *>()) {
            if (const QWidget *field = label->buddy())
                QVERIFY2(WidgetFit::labelLeadsField(label, field, &dlg), qPrintable(label->text()));
        }
        QCOMPARE(WidgetFit::cutTexts(&dlg), QStringList());
        QApplication::setLayoutDirection(Qt::LeftToRight);
    }
};

// QTEST_MAIN supplies the QApplication that widgets need, and the moc file is included because the
// Q_OBJECT class is defined in a source file.
QTEST_MAIN(tst_CWorkspaceBar)
#include "tst_cworkspacebar.moc"
