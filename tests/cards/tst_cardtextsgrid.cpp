/*
 * Drives a texts grid widget through its public calls and through synthetic key events, then
 * compares cells, row heights and the rows it returns. Each test gets a new grid from init(),
 * which cleanup() destroys, while one temporary directory holding the phrase files is filled once
 * by initTestCase() and shared by the whole run. Message texts are collected by a subclass, so a
 * test can compare them without a modal box blocking it. Checks that follow a key sent to an open
 * cell editor poll with the QTRY_ macros, because closing the editor can finish after the key
 * event has returned.
 */
#include "CardTextsGrid.h"

#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>

#include "../WidgetFit.h"
#include "CGridCtrl.h"

namespace {

// Captures message boxes instead of showing them.
class CapturingTextsGrid final : public CardTextsGrid
{
public:
    QStringList messages;

protected:
    // Messages are appended in the order they come. viewAndEdit() relies on this: it compares the
    // whole list after the first message and then only its size after the second.
    void showMessage(const QString &text) override { messages.append(text); }
};

} // namespace

// The texts grid: its look, canned phrases on Ctrl+digit (in the cell and in its editor), "("
// in the last row, row round trips, and menu 187's view, edit and delete.
class TestCardTextsGrid : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Exists only between init() and cleanup(). grid() dereferences it without a check, so it may
    // be used in test functions but not in initTestCase().
    std::unique_ptr<CapturingTextsGrid> m_texts;
    // The predicate handed to the grid in init() reads this member through the captured object, so
    // a test can change it while the grid exists and the next query sees the new value.
    bool m_cardEditing = false;

    CGridCtrl *grid() const { return m_texts->grid(); }

    // A failed QVERIFY here records the failure and leaves only this helper; the caller goes on to
    // its next line.
    void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // "(" as a keyboard sends it (QTest has no key table entry for it).
    static void typeParenthesis(QWidget *widget)
    {
        // The text argument carries the character that an editor would insert; key code and
        // modifier alone would insert nothing. sendEvent() delivers at once, so the direct
        // handlers have run when the helper returns, though work they queued may still be pending.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_ParenLeft, Qt::ShiftModifier, QStringLiteral("("));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_ParenLeft, Qt::ShiftModifier, QStringLiteral("("));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }

    // Makes a row as if it had been read from the database. The flag matters for the look:
    // rowsRoundTrip() expects an image in the title cell of such a row and none in an appended
    // one.
    static TextRow stored(int number, const QString &title, const QString &text)
    {
        TextRow row;
        row.itemNumber = number;
        row.title = title;
        row.text = text;
        row.stored = true;
        return row;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("DataBase")));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("COM")));
        // The two phrase files use different encodings, UTF-8 here and single bytes in the next
        // one. cannedPhrases() presses both digits and expects readable Arabic each time, so it
        // covers how the grid tells the encodings apart.
        writeFile(m_dir.filePath(QStringLiteral("DataBase/3.txt")), QStringLiteral("وتفضلوا بقبول فائق الاحترام").toUtf8());
        writeFile(m_dir.filePath(QStringLiteral("DataBase/9.txt")), QByteArray("\xE3\xD1\xCD\xC8\xC7")); // code page 1256
    }

    void init()
    {
        // One test object serves all test functions, so a true left behind by
        // deleteOnlyWhileEditing() would otherwise reach the tests that run after it.
        m_cardEditing = false;
        m_texts = std::make_unique<CapturingTextsGrid>();
        // The two folders serve different features: phrases are looked up as <digit>.txt in the
        // data folder, while editText() writes to COM/Text.txt under the application folder.
        m_texts->setDataDir(m_dir.filePath(QStringLiteral("DataBase")));
        m_texts->setAppDir(m_dir.path());
        m_texts->setEditingPredicate([this] { return m_cardEditing; });
        m_texts->resize(560, 330);
        m_texts->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_texts.get()));
    }

    void cleanup() { m_texts.reset(); }

    void look()
    {
        QCOMPARE(grid()->gridId(), 95);
        // No rows were set, so this is the starting state: a single empty row that already carries
        // number 1 and the least height of 80.
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(grid()->cellText(0, CardTextsGrid::NumberColumn), QStringLiteral("1"));
        // A header row names the columns.
        QVERIFY(!grid()->horizontalHeader()->isHidden());
        QCOMPARE(grid()->horizontalHeaderItem(1)->text(), QStringLiteral("العنوان"));
        QCOMPARE(grid()->horizontalHeaderItem(2)->text(), QStringLiteral("النص"));
        QVERIFY(grid()->columnWidth(1) >= 105);
        QVERIFY(grid()->isColumnHidden(3) && grid()->isColumnHidden(4));
        QCOMPARE(grid()->rowHeight(0), 80);
        QCOMPARE(grid()->cellBackground(0, 1), QColor(236, 233, 216));
        QCOMPARE(grid()->cellBackground(0, 2), QColor(236, 233, 216));
        QVERIFY(!(grid()->item(0, 0)->flags() & Qt::ItemIsEditable));
        QCOMPARE(grid()->font().pixelSize(), 24);

        // MARQELO_SCREENSHOT=<file.png> saves the grid with Arabic rows, for a check by eye.
        if (const QString path = qEnvironmentVariable("MARQELO_SCREENSHOT"); !path.isEmpty()) {
            m_texts->setLayoutDirection(Qt::RightToLeft);
            m_texts->setRows({stored(1, QStringLiteral("خطاب"), QStringLiteral("السيد المدير العام المحترم، تحية طيبة وبعد")),
                              stored(2, QStringLiteral("رد"), QStringLiteral("وتفضلوا بقبول فائق الاحترام"))});
            // The appended row is not stored, so the picture shows a row without the stored image
            // below two rows that have it.
            m_texts->appendTextRow(QStringLiteral("جديد"), QStringLiteral("نص جديد لم يحفظ بعد"));
            QVERIFY(m_texts->grab().save(path));
        }
    }

    // Titles and the first lines of a text are shown whole: the title column widens to its
    // title, rows grow with their text up to a sensible height, and a longer text is whole in
    // its tooltip.
    void textsFit()
    {
        m_texts->resize(640, 420);
        m_texts->setLayoutDirection(Qt::RightToLeft);
        const QString letter = QStringLiteral("السيد المدير العام المحترم، تحية طيبة وبعد، نرفق لكم نسخة العقد الموقع "
                                              "من الطرفين مع ملحقاته، ونرجو التكرم بالاطلاع عليه وإعادته بعد توقيعه.");
        m_texts->setRows({stored(1, QStringLiteral("ملخص العقد الموقع"), letter),
                          stored(2, QStringLiteral("رد"), QStringLiteral("شكرا"))});
        QString longText;
        // Forty copies of the letter need far more height than the viewport has, so the row is
        // bound to meet the height limit checked below, and the tooltip is then the place where
        // the whole text can be read.
        for (int i = 0; i < 40; ++i)
            longText += letter;
        m_texts->appendTextRow(QStringLiteral("نص طويل"), longText);
        QTRY_VERIFY(m_texts->isVisible());
        // The helper returns the clipped texts, so an empty list is a pass. The second call builds
        // the failure message, which names each text that was cut.
        QVERIFY2(WidgetFit::cutTexts(m_texts.get()).isEmpty(), qPrintable(WidgetFit::cutTexts(m_texts.get()).join(QLatin1Char('\n'))));
        QVERIFY2(WidgetFit::cutCells(grid()).isEmpty(), qPrintable(WidgetFit::cutCells(grid()).join(QLatin1Char('\n'))));
        QCOMPARE(grid()->rowHeight(1), 80); // a short text keeps the least height
        QVERIFY(grid()->rowHeight(0) > 80);
        QVERIFY(grid()->rowHeight(2) <= grid()->viewport()->height()); // a long text does not fill the grid
        QCOMPARE(grid()->item(2, 2)->toolTip(), longText);

        // A title typed later is shown whole too (its column widens, or it wraps).
        grid()->item(1, 1)->setText(QStringLiteral("رد الإدارة القانونية على ملخص العقد وملحقاته"));
        QVERIFY2(WidgetFit::cutCells(grid()).isEmpty(), qPrintable(WidgetFit::cutCells(grid()).join(QLatin1Char('\n'))));
    }

    void rowsRoundTrip()
    {
        // The second row has an empty title but is still returned as a stored row. The appended
        // row continues the numbering: after items 1 and 2 it gets 3, with stored false.
        m_texts->setRows({stored(1, QStringLiteral("عنوان"), QStringLiteral("نص")), stored(2, QString(), QStringLiteral("b"))});
        m_texts->appendTextRow(QStringLiteral("fax"), QStringLiteral("from the basket"));
        const QList<TextRow> rows = m_texts->rows();
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].title, QStringLiteral("عنوان"));
        QCOMPARE(rows[0].text, QStringLiteral("نص"));
        QVERIFY(rows[0].stored && rows[1].stored);
        QVERIFY(!grid()->item(0, 1)->data(Qt::DecorationRole).isNull()); // the stored image
        QCOMPARE(rows[2].itemNumber, 3);
        QCOMPARE(rows[2].text, QStringLiteral("from the basket"));
        QVERIFY(!rows[2].stored);
        QVERIFY(grid()->item(2, 1)->data(Qt::DecorationRole).isNull());
        QCOMPARE(grid()->rowHeight(2), 80);

        m_texts->reset();
        // A reset grid is not empty: it keeps one blank row numbered 1, so there is a cell to type
        // in.
        QCOMPARE(m_texts->rows().size(), 1);
        QCOMPARE(m_texts->rows()[0].itemNumber, 1);
        QVERIFY(m_texts->rows()[0].text.isEmpty());
    }

    void cannedPhrases()
    {
        grid()->setCurrentCell(0, CardTextsGrid::TextColumn);
        QTest::keyClick(grid(), Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(grid()->cellText(0, CardTextsGrid::TextColumn), QStringLiteral("وتفضلوا بقبول فائق الاحترام"));
        QTest::keyClick(grid(), Qt::Key_9, Qt::ControlModifier);
        QCOMPARE(grid()->cellText(0, CardTextsGrid::TextColumn), QStringLiteral("مرحبا"));
        // A digit without a phrase file empties the cell. The phrase put there by Ctrl+9 in the
        // step before does not stay.
        QTest::keyClick(grid(), Qt::Key_5, Qt::ControlModifier); // no 5.txt
        QCOMPARE(grid()->cellText(0, CardTextsGrid::TextColumn), QString());

        // Inside an open cell editor the phrase replaces what was typed.
        grid()->editItem(grid()->item(0, CardTextsGrid::TextColumn));
        // The cell editor is a child widget of the grid and exists only while a cell is open, so
        // finding it by type is enough. Its disappearance is later used as the sign that the
        // editor has closed.
        auto *editor = grid()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("typed"));
        QTest::keyClick(editor, Qt::Key_3, Qt::ControlModifier);
        QTRY_COMPARE(grid()->cellText(0, CardTextsGrid::TextColumn), QStringLiteral("وتفضلوا بقبول فائق الاحترام"));
        QTRY_VERIFY(!grid()->findChild<QLineEdit *>());

        // A shown card that is not being edited takes no phrases.
        m_texts->setEditable(false);
        QTest::keyClick(grid(), Qt::Key_9, Qt::ControlModifier);
        // The expected text is the phrase from Ctrl+3 above. Had Ctrl+9 been taken, the cell would
        // hold the shorter greeting.
        QCOMPARE(grid()->cellText(0, CardTextsGrid::TextColumn), QStringLiteral("وتفضلوا بقبول فائق الاحترام"));
    }

    void parenthesisInLastRowAddsRow()
    {
        grid()->setCurrentCell(0, CardTextsGrid::TextColumn);
        typeParenthesis(grid());
        QCOMPARE(grid()->rowCount(), 2);
        QCOMPARE(grid()->cellText(1, CardTextsGrid::NumberColumn), QStringLiteral("2"));
        // The new row becomes current in its text column, so typing can go straight on.
        // typeThreeTexts() in the card dialog's tests depends on this.
        QCOMPARE(grid()->currentRow(), 1);
        QCOMPARE(grid()->currentColumn(), int(CardTextsGrid::TextColumn));
        QCOMPARE(grid()->rowHeight(1), 80);
        QCOMPARE(grid()->cellBackground(1, 2), QColor(236, 233, 216));
        QVERIFY(grid()->cellText(0, CardTextsGrid::TextColumn).isEmpty()); // "(" is not typed

        // From inside the last row's editor: what was typed stays, a row is added.
        grid()->editItem(grid()->item(1, CardTextsGrid::TextColumn));
        auto *editor = grid()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QTest::keyClicks(editor, QStringLiteral("note"));
        typeParenthesis(editor);
        // Polled because the open editor has to commit "note" before the row is added; losing that
        // order would lose the typed text.
        QTRY_COMPARE(grid()->rowCount(), 3);
        QCOMPARE(grid()->cellText(1, CardTextsGrid::TextColumn), QStringLiteral("note"));
        QCOMPARE(grid()->currentRow(), 2);

        // In another row "(" is an ordinary character.
        grid()->setCurrentCell(0, CardTextsGrid::TextColumn);
        typeParenthesis(grid());
        QCOMPARE(grid()->rowCount(), 3);
    }

    void viewAndEdit()
    {
        m_texts->setRows({stored(1, QString(), QStringLiteral("مرحبا"))});
        grid()->setCurrentCell(0, CardTextsGrid::TextColumn);
        m_texts->viewText();
        // viewText() reports through showMessage(), so this message is the first in the list and
        // the failed editText() below adds the second.
        QCOMPARE(m_texts->messages, QStringList{QStringLiteral("مرحبا")});

        QVERIFY(m_texts->editText());
        QFile handoff(m_dir.filePath(QStringLiteral("COM/Text.txt")));
        QVERIFY(handoff.open(QIODevice::ReadOnly));
        // The hand-off file holds one byte per Arabic letter, the same five bytes as 9.txt, and
        // not UTF-8, which would take ten.
        QCOMPARE(handoff.readAll(), QByteArray("\xE3\xD1\xCD\xC8\xC7"));

        // Without the COM folder the user is told; nothing else happens.
        m_texts->setAppDir(m_dir.filePath(QStringLiteral("missing")));
        QVERIFY(!m_texts->editText());
        QCOMPARE(m_texts->messages.size(), 2);
    }

    void deleteOnlyWhileEditing()
    {
        m_texts->setRows({stored(1, QString(), QStringLiteral("a")), stored(2, QString(), QStringLiteral("b"))});
        grid()->setCurrentCell(0, CardTextsGrid::TextColumn);

        QMenu menu;
        m_texts->populateContextMenu(&menu);
        QCOMPARE(menu.actions().size(), 3);
        QAction *remove = menu.actions().at(2);
        QCOMPARE(remove->text(), QStringLiteral("حذف"));
        QCOMPARE(remove->data().toInt(), 32938);
        QVERIFY(!remove->isEnabled());
        // Calling deleteRow() directly is refused as well, so the rule does not rest on the
        // disabled menu entry alone.
        QVERIFY(!m_texts->deleteRow());
        QCOMPARE(grid()->rowCount(), 2);

        m_cardEditing = true;
        // A second menu is filled because the enabled state is set while the menu is populated,
        // from what the predicate answers at that moment.
        QMenu editingMenu;
        m_texts->populateContextMenu(&editingMenu);
        QVERIFY(editingMenu.actions().at(2)->isEnabled());
        editingMenu.actions().at(2)->trigger();
        QCOMPARE(grid()->rowCount(), 1);
        QCOMPARE(m_texts->rows()[0].text, QStringLiteral("b"));
    }
};

// Creates the QApplication that widgets need and runs the private slots. The .moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestCardTextsGrid)
#include "tst_cardtextsgrid.moc"
