/*
 * Drives one grid widget through its public calls and synthetic input, then reads the result back
 * from the widget. init() builds a fresh, visible grid before each test function and each data
 * row, and cleanup() destroys it, so no case sees what another one set. Functions ending in _data
 * fill a table whose columns the function of the matching name fetches by name. The editing tests
 * open an editor with editItem(), look for it among the viewport's children and, where it closes,
 * poll until it is gone, because closing may finish in the event loop.
 */
#include "CGridCtrl.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Tests pick entries by index, so the order matters. Index 0 is the empty text, which lets a
// choice clear the cell, and index 1 is the text the edited cell starts with.
const QStringList KindChoices{QString(), QStringLiteral("ملف"), QStringLiteral("صور"), QStringLiteral("نص")};

} // namespace

// The shared grid: hidden rows, drop-down cells, selection ranges and the context-menu signal
// that carries the grid's identifier.
class TestCGridCtrl final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // The identifier 200 comes back as the first argument of the context-menu signal in
        // rightClickReportsGridId().
        m_grid = std::make_unique<CGridCtrl>(200, QStringLiteral("المصادر"));
        m_grid->setRowCount(4);
        m_grid->setHeaderTexts({QString(), QStringLiteral(" المصدر"), QStringLiteral("( الاسم)"),
                                QStringLiteral(" النوع")});
        m_grid->resize(400, 300);
        // Positions, grabs and editors depend on a laid-out viewport, so the grid is shown and
        // exposed before a test starts. If the wait fails, Qt Test skips the test function.
        m_grid->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    }
    // Runs after a failed test too, and takes any editor still open down with the grid.
    void cleanup() { m_grid.reset(); }

    // The fixed row and column show their texts, the table grows to hold every one of them,
    // and in a right-to-left window the first column is the rightmost.
    void headersShowRightToLeft()
    {
        m_grid->setLayoutDirection(Qt::RightToLeft);
        // Five column texts and six row texts are each more than init() set up, so both counts
        // have to grow.
        m_grid->setHeaderTexts({QString(), QStringLiteral(" المصدر"), QStringLiteral("( الاسم)"), QStringLiteral(" النوع"),
                                QStringLiteral("الحجم")},
                               {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("4"),
                                QStringLiteral("5"), QStringLiteral("6")});
        QCOMPARE(m_grid->columnCount(), 5);
        QCOMPARE(m_grid->rowCount(), 6);
        QVERIFY(m_grid->horizontalHeader()->isVisible() && m_grid->verticalHeader()->isVisible());
        QCOMPARE(m_grid->horizontalHeaderItem(4)->text(), QStringLiteral("الحجم"));
        QCOMPARE(m_grid->verticalHeaderItem(5)->text(), QStringLiteral("6"));
        // Each column is compared with the one before it, hence the start at 1. Viewport x grows
        // to the right, so a lower column number must have the larger x.
        for (int column = 1; column < m_grid->columnCount(); ++column)
            QVERIFY(m_grid->columnViewportPosition(column - 1) > m_grid->columnViewportPosition(column));
        // The fixed column stands at the right edge, before the first column.
        QVERIFY(m_grid->verticalHeader()->x() > m_grid->viewport()->x());
    }

    void rowHeightZeroHides_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("hidden");
        QTest::newRow("zero hides") << 0 << true;
        QTest::newRow("height shows again") << 30 << false;
    }
    void rowHeightZeroHides()
    {
        QFETCH(int, height);
        QFETCH(bool, hidden);
        m_grid->setRowHidden(1, !hidden); // start from the opposite state
        // With height 0 the row was visible and must vanish; with height 30 it was hidden and must
        // come back at that height.
        m_grid->setRowHeightOrHide(1, height);
        QCOMPARE(m_grid->isRowHidden(1), hidden);
        // A hidden row reports height 0, so the height can be compared only when the row is shown.
        if (!hidden)
            QCOMPARE(m_grid->rowHeight(1), height);
        // Hiding is a matter of view only: the row still counts.
        QCOMPARE(m_grid->rowCount(), 4);
    }

    void cellHelpers()
    {
        QPixmap picture(16, 16);
        picture.fill(Qt::red);
        // Picture, text and colour go into the same cell one after another, so a later setter must
        // keep what the earlier ones stored.
        m_grid->setCellImage(0, 1, picture);
        m_grid->setCellText(0, 1, QStringLiteral("نص"));
        m_grid->setCellBackground(0, 1, QColor(169, 186, 214));
        QCOMPARE(m_grid->cellText(0, 1), QStringLiteral("نص"));
        QCOMPARE(m_grid->item(0, 1)->data(Qt::DecorationRole).value<QPixmap>().size(), QSize(16, 16));
        QCOMPARE(m_grid->cellBackground(0, 1), QColor(169, 186, 214));
        // Cells that were never written must be readable: the colour is then invalid and the text
        // empty.
        QVERIFY(!m_grid->cellBackground(2, 2).isValid());
        QCOMPARE(m_grid->cellText(3, 3), QString());
    }

    // Choosing from a drop-down cell's combo box commits the chosen text to the cell, whether
    // the user confirms with Return or picks the entry from the list.
    void dropDownCommitsChoice_data()
    {
        QTest::addColumn<bool>("perCell");
        QTest::addColumn<bool>("withReturn");
        QTest::addColumn<int>("choice");
        QTest::newRow("column, Return") << false << true << 2;
        QTest::newRow("column, picked") << false << false << 3;
        QTest::newRow("cell, Return") << true << true << 1;
        QTest::newRow("empty choice") << false << false << 0;
    }
    void dropDownCommitsChoice()
    {
        QFETCH(bool, perCell);
        QFETCH(bool, withReturn);
        QFETCH(int, choice);
        // The choices cover either the single cell (1, 3) or the whole of column 3. Both must give
        // the same list for that cell and none for its neighbour in column 2.
        if (perCell)
            m_grid->setCellChoices(1, 3, KindChoices);
        else
            m_grid->setColumnChoices(3, KindChoices);
        m_grid->setCellText(1, 3, QStringLiteral("ملف"));
        QCOMPARE(m_grid->choicesAt(1, 3), KindChoices);
        QVERIFY(m_grid->choicesAt(1, 2).isEmpty());

        // item() returns null for a cell that holds no item; the text written above makes sure
        // there is one to edit.
        m_grid->editItem(m_grid->item(1, 3));
        auto *combo = m_grid->viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QCOMPARE(combo->currentText(), QStringLiteral("ملف")); // opens on the cell's text
        QVERIFY(!combo->accessibleName().isEmpty());
        // Changing the index in code does not emit activated(), so this alone is not a user's
        // choice. The Return key or the signal emitted below completes it: with choice 2 the cell
        // goes from the entry at index 1 to the one at index 2.
        combo->setCurrentIndex(choice);
        if (withReturn)
            QTest::keyClick(combo, Qt::Key_Return);
        else
            emit combo->activated(choice);
        QTRY_COMPARE(m_grid->cellText(1, 3), KindChoices.at(choice));
        QTRY_VERIFY(!m_grid->viewport()->findChild<QComboBox *>());
    }

    void textOutsideChoicesSurvivesEditing()
    {
        m_grid->setColumnChoices(3, KindChoices);
        // This text is not among the choices. Confirming without choosing must write it back; an
        // editor that fell back to index 0 would empty the cell.
        m_grid->setCellText(2, 3, QStringLiteral("قديم"));
        m_grid->editItem(m_grid->item(2, 3));
        auto *combo = m_grid->viewport()->findChild<QComboBox *>();
        QVERIFY(combo);
        QTest::keyClick(combo, Qt::Key_Return);
        QTRY_VERIFY(!m_grid->viewport()->findChild<QComboBox *>());
        QCOMPARE(m_grid->cellText(2, 3), QStringLiteral("قديم"));
    }

    void ordinaryCellsKeepTextEditor()
    {
        m_grid->setColumnChoices(3, KindChoices);
        m_grid->setCellText(0, 2, QStringLiteral("x"));
        m_grid->editItem(m_grid->item(0, 2));
        QVERIFY(!m_grid->viewport()->findChild<QComboBox *>());
        // An empty list takes the column's choices away again.
        m_grid->setColumnChoices(3, {});
        QVERIFY(m_grid->choicesAt(0, 3).isEmpty());
    }

    // A path column in a right-to-left grid reads from the left, as the path is typed, and is
    // edited left to right; the other columns stay right to left.
    void pathColumnReadsLeftToRight()
    {
        m_grid->setLayoutDirection(Qt::RightToLeft);
        // Both columns are made much wider than the text, so its start tells clearly which side it
        // is aligned to.
        m_grid->setColumnWidth(1, 220);
        m_grid->setColumnWidth(2, 220);
        m_grid->setColumnLeftToRight(1);
        m_grid->setCellText(0, 1, QStringLiteral("/srv/scans"));
        m_grid->setCellText(0, 2, QStringLiteral("/srv/scans"));
        // Where the text's ink starts inside its cell, from the cell's left edge.
        const auto inkStart = [this](int column) {
            const QRect cell = m_grid->visualRect(m_grid->model()->index(0, column));
            const QImage shot = m_grid->viewport()->grab(cell).toImage();
            // The background is sampled at the middle of the cell near its top edge, away from the
            // line of text.
            const QRgb background = shot.pixel(shot.width() / 2, 1);
            // Scanning goes column by column from the left, so the first hit is the leftmost ink.
            // Ink is more than 60 grey levels darker than the background: on white, 255, a pixel
            // must be below 195.
            for (int x = 0; x < shot.width(); ++x)
                for (int y = 0; y < shot.height(); ++y)
                    if (qGray(shot.pixel(x, y)) + 60 < qGray(background))
                        return x;
            // No ink at all gives -1, which fails both checks below.
            return -1;
        };
        const int path = inkStart(1);
        const int other = inkStart(2);
        QVERIFY2(path >= 0 && path < 20, qPrintable(QString::number(path)));
        QVERIFY2(other > 100, qPrintable(QString::number(other)));

        m_grid->editItem(m_grid->item(0, 1));
        auto *editor = m_grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->layoutDirection(), Qt::LeftToRight);
    }

    void selectionRanges()
    {
        // The arguments run top, left, bottom, right. The first range covers rows 0 and 1, the
        // second adds the single cell (3, 2), and one selected cell is enough for row 3 to be
        // listed.
        m_grid->selectRange(0, 0, 1, 3);
        m_grid->selectRange(3, 2, 3, 2);
        QCOMPARE(m_grid->selectedRows(), (QList<int>{0, 1, 3}));
        // Passing false removes the range from the selection: row 0 drops out, rows 1 and 3 stay.
        m_grid->selectRange(0, 0, 0, 3, false);
        QCOMPARE(m_grid->selectedRows(), (QList<int>{1, 3}));
    }

    void rightClickReportsGridId()
    {
        m_grid->setCellText(2, 1, QStringLiteral("a"));
        // Row 0 is selected first so that the click on row 2 has an old selection to replace.
        m_grid->selectRange(0, 0, 0, 3);
        QSignalSpy spy(m_grid.get(), &CGridCtrl::contextMenuRequested);
        const QPoint local = m_grid->visualItemRect(m_grid->item(2, 1)).center();
        const QPoint global = m_grid->viewport()->mapToGlobal(local);
        QContextMenuEvent event(QContextMenuEvent::Mouse, local, global);
        // sendEvent() delivers before it returns, so the spy can be read without waiting. The
        // event goes to the viewport, whose coordinates visualItemRect() uses.
        QApplication::sendEvent(m_grid->viewport(), &event);

        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), 200);
        QCOMPARE(spy.at(0).at(1).toPoint(), global);
        QCOMPARE(m_grid->currentRow(), 2); // the clicked row, not the old selection
        QCOMPARE(m_grid->selectedRows(), QList<int>{2});
    }

private:
    std::unique_ptr<CGridCtrl> m_grid;
};

// Widgets need a QApplication, which this macro creates. The moc output is included below because
// the Q_OBJECT class is declared in a source file.
QTEST_MAIN(TestCGridCtrl)
#include "tst_cgridctrl.moc"
