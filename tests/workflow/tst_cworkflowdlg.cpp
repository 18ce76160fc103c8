/*
 * Drives the workflow dialog through its buttons, grid and model, then checks both what the window
 * shows and what the database holds. TestDlg overrides the dialog's virtual hooks for messages,
 * questions, units and printing, so a test sets the answers before a click and reads afterwards
 * what was asked. Tests that only look at the grid or print share m_fixture and rely on the four
 * jobs initTestCase puts there, in number order. Tests that write jobs or units build a
 * WorkflowFixture of their own, so their changes cannot disturb those four rows.
 */
#include <QBrush>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <optional>

#include "CJobUnitsDlg.h"
#include "CWorkflowDlg.h"
#include "JobCells.h"
#include "JobColumns.h"
#include "JobStore.h"
#include "JobTableModel.h"
#include "WidgetFit.h"
#include "WorkflowFixture.h"

namespace {

// The dialog with its message boxes and the print dialog answered by the test.
class TestDlg final : public CWorkflowDlg
{
public:
    using CWorkflowDlg::CWorkflowDlg;

    // Collected in order and not cleared between steps. Most tests want this list empty or equal
    // to one exact text, so a surplus message fails them too.
    QStringList messages;
    QStringList questions;
    bool answer = true; // to every question
    QString pdf; // where a print goes; empty: the print dialog is cancelled
    // Filled by choosePrinter and not reset, so a second print from the same dialog would add to
    // the columns of the first.
    QStringList columnsWhilePrinting; // shown columns while printing
    std::optional<QStringList> unitsTyped; // what the units window is left with; none: cancelled
    QStringList unitsShown;
    std::function<void()> whileUnitsShown; // what happens elsewhere while the window is open

protected:
    void showMessage(const QString &text) override { messages.append(text); }
    // The question is recorded first, whatever the reply. Yes needs both answer and the expected
    // caption, so a question under another caption counts as No and the tests waiting for a Yes
    // fail.
    bool confirm(const QString &question, const QString &caption) override
    {
        questions.append(question);
        return caption == QStringLiteral("تأكيد") && answer;
    }
    // The steps mirror a real window: note the list handed in, let something happen elsewhere,
    // then cancel or return the typed list. A database change made in whileUnitsShown thus lands
    // after the dialog has read the units and before it gets the new ones back.
    bool askUnits(QStringList *units) override
    {
        unitsShown = *units;
        if (whileUnitsShown)
            whileUnitsShown();
        // A cancel leaves the caller's list as it was.
        if (!unitsTyped)
            return false;
        *units = *unitsTyped;
        return true;
    }
    // Called while the dialog has its printing layout on, which makes it the place to look at the
    // columns. They are noted before the cancel check, so a cancelled print leaves a record as
    // well.
    bool choosePrinter(QPrinter *printer) override
    {
        for (int c = 0; c < JobColumns::Count; ++c) {
            if (columnWidth(c) > 0)
                columnsWhilePrinting.append(QString::number(c));
        }
        if (pdf.isEmpty())
            return false;
        // Printing to a PDF file needs no installed printer and leaves a file whose size the test
        // can check.
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return true;
    }
};

// The dialog's tool buttons are named by number: id 1055 looks up "button1055". The result is null
// when no QToolButton has that name.
QToolButton *buttonOf(QWidget *dialog, int id)
{
    return dialog->findChild<QToolButton *>(QStringLiteral("button%1").arg(id));
}

} // namespace

// Qt Test runs initTestCase first and then the other private slots in the order declared. A slot
// ending in _data supplies the rows for the slot of the same name, which runs once for each row.
class tst_CWorkflowDlg : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void gridColumns_data();
    void gridColumns();
    void rightToLeftFromTheNumber();
    void nothingCut();
    void printingHidesColumnsAndGivesThemBack_data();
    void printingHidesColumnsAndGivesThemBack();
    void statusMarks();
    void newAndSaveThroughTheButtons();
    void typedCellIsSavedByAClickOnSave();
    void deleteAsksAndReports();
    void firstPageShownThenEveryRow();
    void unsavedTextsAreMarkedAndAskedAbout();
    void twoDigitYearTurnsOverdue();
    void unitsSetByTheAdministrator();
    void unitsWindowIsWhole();

private:
    // Lives as long as the test object, so a row written here by one test would be seen by those
    // after it; rightToLeftFromTheNumber counts exactly four.
    WorkflowFixture m_fixture;
};

// Qt Test skips the remaining tests when this one fails, so a database that could not be made is
// reported once, with its error text.
void tst_CWorkflowDlg::initTestCase()
{
    QVERIFY2(m_fixture.isValid(), qPrintable(m_fixture.error()));
    std::array<bool, 8> noPrinting = WorkflowFixture::AllRights;
    // Index 1 is the second right, ex2, which addUser then stores as 0 while the other seven get
    // 7. The printing test expects columns 20 to 22 to be hidden for this user.
    noPrinting[1] = false;
    QVERIFY(m_fixture.addUser(QStringLiteral("noprint"), noPrinting));
    const QDate today = QDate::currentDate();
    // Dates are counted from today, so this job stays overdue whenever the tests run.
    QVERIFY(m_fixture.addJob({1, QStringLiteral("متأخر"), QStringLiteral("البلدية"), today.addMonths(-3)}) > 0);
    // The same past date as job 1, but with all three stages set: only the flags tell the two
    // apart, which is what statusMarks checks.
    QVERIFY(m_fixture.addJob({2, QStringLiteral("منجز"), QStringLiteral("البلدية"), today.addMonths(-3), true, true, true}) > 0);
    QVERIFY(m_fixture.addJob({3, QStringLiteral("جديد"), QStringLiteral("المصرف"), today}) > 0);
    // With no delivery given the QDate is invalid, and addJob then writes a null date.
    QVERIFY(m_fixture.addJob({4, QStringLiteral("بلا موعد")}) > 0);
}

// A width of 0 means the column must be hidden. Columns 14 and 13 keep a header text although
// hidden; 1, 34 and 39 have none.
void tst_CWorkflowDlg::gridColumns_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("header");
    QTest::addColumn<int>("width");

    QTest::newRow("33") << 33 << QStringLiteral("الرقم") << 40;
    QTest::newRow("32") << 32 << QStringLiteral("الوارد") << 70;
    QTest::newRow("31") << 31 << QStringLiteral("التجاري") << 90;
    QTest::newRow("30") << 30 << QStringLiteral("اسم المطبوعة") << 110;
    QTest::newRow("29") << 29 << QStringLiteral("عائديتها") << 110;
    QTest::newRow("28") << 28 << QStringLiteral("الكمية") << 50;
    QTest::newRow("27") << 27 << QStringLiteral("الوحدة") << 50;
    QTest::newRow("26") << 26 << QStringLiteral("التسليم") << 70;
    QTest::newRow("25") << 25 << QStringLiteral("الجهة") << 60;
    QTest::newRow("24") << 24 << QStringLiteral("آلة الطباعة") << 80;
    QTest::newRow("23") << 23 << QStringLiteral("ملاحظات الجهة") << 100;
    QTest::newRow("22") << 22 << QStringLiteral("طبع") << 70;
    QTest::newRow("21") << 21 << QStringLiteral("رقم التحويل") << 60;
    QTest::newRow("20") << 20 << QStringLiteral("ملاحظات الطبع") << 100;
    QTest::newRow("19") << 19 << QStringLiteral("تجليد") << 70;
    QTest::newRow("18") << 18 << QStringLiteral("ضبط الاستلام") << 70;
    QTest::newRow("17") << 17 << QStringLiteral("ملاحظات التجليد") << 100;
    QTest::newRow("16") << 16 << QStringLiteral("المستودع") << 70;
    QTest::newRow("15") << 15 << QStringLiteral("ملاحظات المستودع") << 100;
    QTest::newRow("14 hidden") << 14 << QStringLiteral("المدة التقديرية") << 0;
    QTest::newRow("13 hidden") << 13 << QStringLiteral("مرفقات") << 0;
    QTest::newRow("1 hidden") << 1 << QString() << 0;
    QTest::newRow("34 hidden") << 34 << QString() << 0;
    QTest::newRow("39 hidden") << 39 << QString() << 0;
}

void tst_CWorkflowDlg::gridColumns()
{
    QFETCH(int, column);
    QFETCH(QString, header);
    QFETCH(int, width);

    // The dialog is not shown here, so headers and widths have to be in place once the constructor
    // returns.
    TestDlg dialog(m_fixture.dataDir(), QStringLiteral("MASTER"));
    QTableView *grid = dialog.grid();
    QCOMPARE(grid->model()->columnCount(), 40);
    QCOMPARE(grid->model()->headerData(column, Qt::Horizontal).toString(), header);
    if (width == 0) {
        QCOMPARE(dialog.columnWidth(column), 0);
    } else {
        // Widened only as far as its header text, or a date, needs in this font.
        const int needs = qMax(grid->horizontalHeader()->fontMetrics().horizontalAdvance(header),
                               grid->fontMetrics().horizontalAdvance(QStringLiteral("28/12/2026")))
            + 20;
        // The width may exceed the listed one only as far as the text needs. For the number
        // column, listed as 40, a font whose longer text takes 75 gives needs = 95, so 40 to 95
        // passes; where needs is below the listed width, only that exact width passes.
        QVERIFY2(dialog.columnWidth(column) >= width && dialog.columnWidth(column) <= qMax(width, needs),
                 qPrintable(QString::number(dialog.columnWidth(column))));
    }
    QCOMPARE(grid->verticalHeader()->defaultSectionSize(), 40);
}

void tst_CWorkflowDlg::rightToLeftFromTheNumber()
{
    TestDlg dialog(m_fixture.dataDir(), QStringLiteral("MASTER"));
    // The rectangles compared below depend on the grid's real layout, so the window is shown and
    // exposed first.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("MASTER"));
    QTableView *grid = dialog.grid();
    QVERIFY(grid->isRightToLeft());
    // The number is the first column at the right, then the incoming reference, and so on.
    const QRect number = grid->visualRect(grid->model()->index(0, 33));
    const QRect incoming = grid->visualRect(grid->model()->index(0, 32));
    QVERIFY(number.left() >= incoming.right());
    // QRect::right() is the last pixel inside, so in a viewport 800 wide a flush column ends at
    // 799. The bound of 798 leaves one pixel of slack.
    QVERIFY(number.right() >= grid->viewport()->width() - 2);
    // The grid opens on row 1, column 33, with the jobs in number order.
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->currentIndex().column(), 33);
    QCOMPARE(grid->model()->rowCount(), 4);
    QCOMPARE(grid->model()->index(3, 33).data().toString(), QStringLiteral("4"));
    QCOMPARE(grid->model()->headerData(3, Qt::Vertical).toString(), QStringLiteral("4"));
    // The job number is handed out by the register, never typed.
    QVERIFY(!(grid->model()->flags(grid->model()->index(0, 33)) & Qt::ItemIsEditable));
    QVERIFY(grid->model()->flags(grid->model()->index(0, 30)) & Qt::ItemIsEditable);
}

void tst_CWorkflowDlg::nothingCut()
{
    TestDlg dialog(m_fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // cutTexts returns the texts that do not fit, and they are joined into the failure message so
    // that it names the culprits.
    const QStringList cut = WidgetFit::cutTexts(&dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    const QStringList cells = WidgetFit::cutCells(dialog.grid());
    QVERIFY2(cells.isEmpty(), qPrintable(cells.join(QLatin1Char('\n'))));
    // Every field is the buddy of a label read before it.
    for (const QLabel *label : dialog.findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("statusLine"))
            continue; // what Save stored, not a field's label
        QVERIFY2(label->buddy(), qPrintable(label->text()));
        // A label's position is checked only when its buddy is a line edit; for other fields
        // having a buddy is enough.
        if (qobject_cast<QLineEdit *>(label->buddy()))
            QVERIFY2(WidgetFit::labelLeadsField(label, label->buddy(), &dialog), qPrintable(label->text()));
    }
    for (const int id : {1055, 1057, 1060, 1064, 1030, 1065})
        QVERIFY(!buttonOf(&dialog, id)->accessibleName().isEmpty());
    // The window has to fit a 1280 by 900 area, so widening columns or fields for a longer text is
    // bounded here.
    QVERIFY(dialog.width() <= 1280 && dialog.height() <= 900);
}

// The user without the printing right starts with columns 20 to 22 hidden, so giving columns back
// must not reveal them. The cancelled case shows that the layout returns when nothing is printed,
// too.
void tst_CWorkflowDlg::printingHidesColumnsAndGivesThemBack_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("printed");
    QTest::newRow("printed, every right") << QStringLiteral("MASTER") << true;
    QTest::newRow("printed, no printing right") << QStringLiteral("noprint") << true;
    QTest::newRow("print dialog cancelled, no printing right") << QStringLiteral("noprint") << false;
}

void tst_CWorkflowDlg::printingHidesColumnsAndGivesThemBack()
{
    QFETCH(QString, user);
    QFETCH(bool, printed);

    QTemporaryDir out;
    TestDlg dialog(m_fixture.dataDir(), user);
    // Left empty otherwise, which makes choosePrinter answer as a cancelled print dialog.
    if (printed)
        dialog.pdf = out.filePath(QStringLiteral("jobs.pdf"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Widths are taken after the window is exposed and before the click, so they are the ones the
    // user sees, with 0 for a hidden column.
    QList<int> before;
    for (int c = 0; c < JobColumns::Count; ++c)
        before.append(dialog.columnWidth(c));
    const bool printingRight = user == QLatin1String("MASTER");
    for (const int c : {20, 21, 22})
        QCOMPARE(dialog.columnWidth(c) > 0, printingRight);

    // The checks follow at once, so hiding, printing and giving back must all be finished when
    // click() returns.
    buttonOf(&dialog, 1030)->click();

    // While printing: no row numbers, notes, machine, commercial or incoming columns.
    QVERIFY(!dialog.columnsWhilePrinting.isEmpty());
    for (const int c : {15, 17, 20, 23, 24, 31, 32})
        QVERIFY2(!dialog.columnsWhilePrinting.contains(QString::number(c)), qPrintable(QString::number(c)));
    // Guards against a layout that hides too much: the checks above would also pass if only some
    // unrelated column were left.
    QVERIFY(dialog.columnsWhilePrinting.contains(QStringLiteral("33")));
    // Afterwards every column has the width it had, a column the rights hide stays hidden.
    for (int c = 0; c < JobColumns::Count; ++c)
        QCOMPARE(dialog.columnWidth(c), before.at(c));
    QVERIFY(!dialog.grid()->verticalHeader()->isHidden());
    if (printed)
        QVERIFY(QFileInfo(dialog.pdf).size() > 0);
}

// The mark sits in the row header as an icon with a tooltip. A job due today is not yet overdue
// and has no mark, the same as one without a date.
void tst_CWorkflowDlg::statusMarks()
{
    TestDlg dialog(m_fixture.dataDir(), QStringLiteral("MASTER"));
    const QAbstractItemModel *model = dialog.grid()->model();
    // Rows: 1 overdue, 2 done, 3 due today, 4 without a delivery date.
    QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(!model->headerData(1, Qt::Vertical, Qt::DecorationRole).value<QIcon>().isNull());
    QVERIFY(model->headerData(2, Qt::Vertical, Qt::DecorationRole).isNull());
    QVERIFY(model->headerData(3, Qt::Vertical, Qt::DecorationRole).isNull());
    // Both rows have an icon, so the tooltip is what proves that overdue and done are different
    // marks.
    QVERIFY(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString() != model->headerData(1, Qt::Vertical, Qt::ToolTipRole).toString());
}

void tst_CWorkflowDlg::newAndSaveThroughTheButtons()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // Row sn = 1 of FLOW is the settings row, and its s fields hold the units. The two set here
    // are the two choices counted in the unit cell below.
    QVERIFY(fixture.exec(QStringLiteral("UPDATE FLOW SET s1 = 'نسخة', s2 = 'رزمة' WHERE sn = 1")));
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(!buttonOf(&dialog, 1057)->isEnabled());

    buttonOf(&dialog, 1055)->click();
    QVERIFY(buttonOf(&dialog, 1057)->isEnabled());
    // While the new row is unsaved, New and button 1060 are off and Save is on; storing the row
    // switches New and Save back.
    QVERIFY(!buttonOf(&dialog, 1055)->isEnabled() && !buttonOf(&dialog, 1060)->isEnabled());
    QTableView *grid = dialog.grid();
    // The table already holds the settings row, yet the grid counts one: that row is not shown as
    // a job.
    QCOMPARE(grid->model()->rowCount(), 1);
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 30));
    // The machine cell is a drop-down while it is edited.
    grid->setCurrentIndex(grid->model()->index(0, 24));
    grid->edit(grid->currentIndex());
    auto *machine = qobject_cast<QComboBox *>(grid->indexWidget(grid->model()->index(0, 24)));
    QVERIFY(machine);
    QCOMPARE(machine->currentText(), QStringLiteral("GTO/1"));
    QCOMPARE(machine->count(), 7);
    machine->setCurrentIndex(1);
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the test
    // sends the signal itself to have the choice reach the model.
    Q_EMIT machine->activated(1);
    QCOMPARE(grid->model()->index(0, 24).data().toString(), QStringLiteral("كليشة"));
    grid->setCurrentIndex(grid->model()->index(0, 27));
    grid->edit(grid->currentIndex());
    auto *unit = qobject_cast<QComboBox *>(grid->indexWidget(grid->model()->index(0, 27)));
    QVERIFY(unit);
    QCOMPARE(unit->count(), 2);
    // The narrow unit column's combo box shows its text whole.
    QVERIFY(unit->width() >= unit->sizeHint().width());
    QVERIFY(grid->model()->setData(grid->model()->index(0, 30), QStringLiteral("دليل"), Qt::EditRole));

    buttonOf(&dialog, 1057)->click();
    QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join(QLatin1Char('\n'))));
    QVERIFY(!buttonOf(&dialog, 1057)->isEnabled() && buttonOf(&dialog, 1055)->isEnabled());
    // A stored row has no drop-down cells.
    QVERIFY(grid->model()->index(0, 24).data(JobTableModel::ChoicesRole).toStringList().isEmpty());
    // Read by job number, since sn = 1 would give the settings row. The first job of an empty
    // register gets number 1.
    QCOMPARE(fixture.value(QStringLiteral("SELECT s10 FROM FLOW WHERE n2 = 1")).toString(), QStringLiteral("كليشة"));
    QCOMPARE(fixture.value(QStringLiteral("SELECT s1 FROM FLOW WHERE n2 = 1")).toString(), QStringLiteral("دليل"));
    // The window says that the job was stored, and under which number.
    auto *note = dialog.findChild<QLabel *>(QStringLiteral("statusLine"));
    QVERIFY(note && note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("حُفظ العمل رقم 1"));
}

void tst_CWorkflowDlg::typedCellIsSavedByAClickOnSave()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // mouseClick sends real press and release events, where click() calls the button directly, so
    // the later Save meets the open editor as it would under a user's hand.
    QTest::mouseClick(buttonOf(&dialog, 1055), Qt::LeftButton);
    QTableView *grid = dialog.grid();
    QCOMPARE(grid->currentIndex(), grid->model()->index(0, 30));
    // The user types the title and, still in the cell, clicks Save.
    QTest::keyClick(grid, Qt::Key_F); // opens the cell's editor
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    QVERIFY(editor && editor->hasFocus());
    // The F key that opened the editor is already its first letter, so these keys complete "flyer
    // 7". No Enter follows: Save itself must take the text out of the editor.
    QTest::keyClicks(editor, QStringLiteral("lyer 7"));
    QTest::mouseClick(buttonOf(&dialog, 1057), Qt::LeftButton);
    QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join(QLatin1Char('\n'))));
    QCOMPARE(fixture.value(QStringLiteral("SELECT s1 FROM FLOW WHERE n2 = 1")).toString(), QStringLiteral("flyer 7"));
}

void tst_CWorkflowDlg::deleteAsksAndReports()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    QVERIFY(fixture.addJob({1, QStringLiteral("أ")}) > 0);
    QVERIFY(fixture.addJob({2, QStringLiteral("ب")}) > 0);
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Grid row 1 is job 2, so job 1 must be the one that remains.
    dialog.grid()->setCurrentIndex(dialog.grid()->model()->index(1, 30));
    buttonOf(&dialog, 1064)->click();
    QCOMPARE(dialog.messages, QStringList{QStringLiteral("تم الحذف")});
    QCOMPARE(dialog.grid()->model()->rowCount(), 1);
    // sn > 1 leaves out the settings row. value() returns the first row found, which would be the
    // other title if the wrong job had been deleted.
    QCOMPARE(fixture.value(QStringLiteral("SELECT s1 FROM FLOW WHERE sn > 1")).toString(), QStringLiteral("أ"));
}

// A large register shows its first page at once; the rest of the rows follow once the grid
// has painted, and the grid stays on its first row.
void tst_CWorkflowDlg::firstPageShownThenEveryRow()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // The recursive query counts from 1 to 450 and inserts one job for each number, titled "job 1"
    // to "job 450", in a single statement.
    QVERIFY(fixture.exec(QStringLiteral("WITH RECURSIVE k(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM k WHERE n < 450) "
                                        "INSERT INTO FLOW (n2, s1) SELECT n, 'job ' || n FROM k")));
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    QAbstractItemModel *model = dialog.grid()->model();
    // Before the window is shown only the first 200 of the 450 rows are loaded.
    QCOMPARE(model->rowCount(), 200);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The remaining 250 rows arrive through the event loop, so this macro keeps processing events
    // and comparing until the count fits or its timeout ends.
    QTRY_COMPARE(model->rowCount(), 450);
    QCOMPARE(dialog.grid()->currentIndex(), model->index(0, JobColumns::Number));
    QCOMPARE(model->index(449, JobColumns::Title).data().toString(), QStringLiteral("job 450"));
    QVERIFY(dialog.messages.isEmpty());
}

// Texts typed on a row are tinted and the row's number marked until they are stored; Search
// and closing the window ask before they drop them, a text still in its cell editor included.
void tst_CWorkflowDlg::unsavedTextsAreMarkedAndAskedAbout()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    for (int n = 1; n <= 3; ++n)
        QVERIFY(fixture.addJob({n, QStringLiteral("job %1").arg(n)}) > 0);
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QAbstractItemModel *model = dialog.grid()->model();
    // Model row 1 holds job 2, hence "2 *" in the header below, while row 0 keeps its plain "1".
    QVERIFY(model->setData(model->index(1, JobColumns::Title), QStringLiteral("changed"), Qt::EditRole));
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2 *"));
    QCOMPARE(model->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    QCOMPARE(model->index(1, JobColumns::Title).data(Qt::BackgroundRole).value<QBrush>().color(),
             JobTableModel::unsavedColour());
    // The tint belongs to the typed cell, not to the whole row.
    QVERIFY(model->index(1, JobColumns::Owner).data(Qt::BackgroundRole).isNull());

    // Search answered No: nothing is dropped.
    dialog.answer = false;
    buttonOf(&dialog, 1065)->click();
    QCOMPARE(dialog.questions.size(), 1);
    // The question names the jobs with unsaved texts by number, here job 2.
    QVERIFY2(dialog.questions.constFirst().contains(QStringLiteral("(2)")), qPrintable(dialog.questions.constFirst()));
    QCOMPARE(model->index(1, JobColumns::Title).data().toString(), QStringLiteral("changed"));
    // Answered Yes: the search runs and the grid shows what is stored.
    dialog.answer = true;
    buttonOf(&dialog, 1065)->click();
    QCOMPARE(dialog.questions.size(), 2);
    QCOMPARE(model->index(1, JobColumns::Title).data().toString(), QStringLiteral("job 2"));
    QCOMPARE(model->headerData(1, Qt::Vertical).toString(), QStringLiteral("2"));
    // Nothing typed: Search asks nothing.
    buttonOf(&dialog, 1065)->click();
    // The count is still 2: once the search has dropped the typed text, no unsaved mark is left
    // behind to ask about.
    QCOMPARE(dialog.questions.size(), 2);

    // A text still in the cell's editor counts when the window is closed.
    QTableView *grid = dialog.grid();
    grid->setCurrentIndex(model->index(2, JobColumns::Owner));
    grid->edit(grid->currentIndex());
    QWidget *editor = grid->indexWidget(grid->currentIndex());
    QVERIFY(editor);
    // The text stays in the open editor and is not committed to the model, so closing has to look
    // there as well to know that job 3 has changed.
    QTest::keyClicks(editor, QStringLiteral("office"));
    dialog.answer = false;
    dialog.close();
    // A No must stop the close and leave the window open; the second close, answered Yes, goes
    // through.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.questions.size(), 3);
    QVERIFY2(dialog.questions.last().contains(QStringLiteral("(3)")), qPrintable(dialog.questions.last()));
    dialog.answer = true;
    dialog.close();
    QVERIFY(!dialog.isVisible());
}

// "5/3/98" is 5 March 1998, a date long past: the job shows as overdue.
void tst_CWorkflowDlg::twoDigitYearTurnsOverdue()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    buttonOf(&dialog, 1055)->click();
    QAbstractItemModel *model = dialog.grid()->model();
    QVERIFY(model->setData(model->index(0, JobColumns::Title), QStringLiteral("دليل"), Qt::EditRole));
    QVERIFY(model->setData(model->index(0, JobColumns::Delivery), QStringLiteral("5/3/98"), Qt::EditRole));
    buttonOf(&dialog, 1057)->click();
    QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join(QLatin1Char('\n'))));
    // The stored value begins with the date as yyyy-mm-dd, so its first ten characters are
    // compared and any time after them is left out.
    QCOMPARE(fixture.value(QStringLiteral("SELECT substr(d6, 1, 10) FROM FLOW WHERE n2 = 1")).toString(),
             QStringLiteral("1998-03-05"));
    // After saving, the cell shows the year in full, so the user can see which century "98" was
    // taken for.
    QCOMPARE(model->index(0, JobColumns::Delivery).data().toString(), QStringLiteral("5/3/1998"));
    QVERIFY(!model->headerData(0, Qt::Vertical, Qt::DecorationRole).value<QIcon>().isNull());
    QCOMPARE(model->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(), JobCells::markText(JobCells::Mark::Overdue));
}

// A new installation has no units; the administrator (the "constants" permission) sets them,
// and new jobs offer them at once. A clerk cannot; a list changed meanwhile elsewhere is not
// overwritten.
void tst_CWorkflowDlg::unitsSetByTheAdministrator()
{
    WorkflowFixture fixture;
    QVERIFY2(fixture.isValid(), qPrintable(fixture.error()));
    // The clerk holds all eight print-job rights, which shows that none of them opens the units
    // window.
    QVERIFY(fixture.addUser(QStringLiteral("clerk"), WorkflowFixture::AllRights));
    {
        TestDlg clerk(fixture.dataDir(), QStringLiteral("clerk"));
        auto *units = clerk.findChild<QToolButton *>(QStringLiteral("buttonUnits"));
        QVERIFY(units);
        QVERIFY(!units->isEnabled());
        QVERIFY(!units->accessibleName().isEmpty());
    }
    TestDlg dialog(fixture.dataDir(), QStringLiteral("MASTER"));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *units = dialog.findChild<QToolButton *>(QStringLiteral("buttonUnits"));
    QVERIFY(units->isEnabled());
    // The window works on ten places, and place i is stored in field s(i+1): index 0 goes to s1
    // and index 2 to s3. The blanks around the first unit must be gone when it is read back below.
    QStringList typed(10, QString());
    typed[0] = QStringLiteral(" نسخة ");
    typed[2] = QStringLiteral("رزمة");
    dialog.unitsTyped = typed;
    units->click();
    // unitsShown was copied before the typed list replaced it, so it shows the empty list of a new
    // installation.
    QCOMPARE(dialog.unitsShown, QStringList(10, QString()));
    QVERIFY2(dialog.messages.isEmpty(), qPrintable(dialog.messages.join(QLatin1Char('\n'))));
    QCOMPARE(fixture.value(QStringLiteral("SELECT s1 FROM FLOW WHERE sn = 1")).toString(), QStringLiteral("نسخة"));
    QCOMPARE(fixture.value(QStringLiteral("SELECT s3 FROM FLOW WHERE sn = 1")).toString(), QStringLiteral("رزمة"));

    buttonOf(&dialog, 1055)->click();
    QAbstractItemModel *model = dialog.grid()->model();
    const int row = model->rowCount() - 1;
    QCOMPARE(model->index(row, JobColumns::Unit).data().toString(), QStringLiteral("نسخة"));
    // The empty second place is skipped, so ten places with two filled give two choices, and the
    // first of them is proposed in the new row.
    QCOMPARE(model->index(row, JobColumns::Unit).data(JobTableModel::ChoicesRole).toStringList(),
             (QStringList{QStringLiteral("نسخة"), QStringLiteral("رزمة")}));

    // Another workstation's administrator changes the third unit while this one edits it.
    dialog.unitsTyped->replace(2, QStringLiteral("علبة"));
    // Runs inside askUnits, after the dialog has read s3 and before it saves, so the stored list
    // no longer matches what this window was shown.
    dialog.whileUnitsShown = [&fixture] { fixture.exec(QStringLiteral("UPDATE FLOW SET s3 = 'كرتونة' WHERE sn = 1")); };
    // The job added above is still unsaved here; the units window can be used all the same.
    units->click();
    QCOMPARE(dialog.messages, QStringList{JobStore::unitsChangedMeanwhileMessage()});
    // The other workstation's value must survive: the typed list is refused and the user is told
    // why.
    QCOMPARE(fixture.value(QStringLiteral("SELECT s3 FROM FLOW WHERE sn = 1")).toString(), QStringLiteral("كرتونة"));
}

void tst_CWorkflowDlg::unitsWindowIsWhole()
{
    QStringList units(10, QString());
    units[0] = QStringLiteral("نسخة");
    CJobUnitsDlg dialog(units);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(dialog.isRightToLeft());
    QCOMPARE(dialog.unitEdit(0)->text(), QStringLiteral("نسخة"));
    dialog.unitEdit(1)->setText(QStringLiteral("رزمة"));
    // units() reads the fields as they stand now, the edit included, and keeps empty places so
    // that positions do not shift.
    QCOMPARE(dialog.units().mid(0, 3), (QStringList{QStringLiteral("نسخة"), QStringLiteral("رزمة"), QString()}));
    const QStringList cut = WidgetFit::cutTexts(&dialog);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
    for (int i = 0; i < 10; ++i) {
        const auto labels = dialog.findChildren<QLabel *>();
        // Looks for a label whose buddy is exactly this field and which leads it, so each of the
        // ten fields needs a label of its own.
        QVERIFY(std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel *label) {
            return label->buddy() == dialog.unitEdit(i) && WidgetFit::labelLeadsField(label, dialog.unitEdit(i), &dialog);
        }));
    }
    for (const QPushButton *button : dialog.findChildren<QPushButton *>())
        QVERIFY(!button->accessibleName().isEmpty());
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(tst_CWorkflowDlg)
#include "tst_cworkflowdlg.moc"
