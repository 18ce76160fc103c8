/*
 * Drives the settings dialog with simulated keys and clicks, then checks what it displays, what
 * reaches the disk and what stays untouched. init() builds a new temporary installation before
 * each test and each data row, so files from one run never reach the next. Widgets are found by
 * object name through child(), which ties the tests to those names. A function ending in _data
 * fills the rows that its namesake reads with QFETCH. Message boxes and the real folder picker
 * block in their own event loop, so a test that meets one arms a timer before the click that opens
 * it.
 */
#include "CGridCtrl.h"
#include "CSettingsDlg.h"
#include "CardCounterLock.h"
#include "CardLockHolder.h"
#include "DataFiles.h"
#include "../WidgetFit.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFileDialog>
#include <QScopeGuard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

// The system settings dialog over a sandboxed installation: what Save writes shows again in
// a new dialog, and only Save writes anything.
class tst_CSettingsDlg final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void savedValuesShowInNewDialog();
    void returnDoesNotClose_data();
    void returnDoesNotClose();
    void leavingDoesNotSave_data();
    void leavingDoesNotSave();
    void damagedSourcesFileShowsWarning();
    void failedSaveShowsError();
    void resetAsksFirstAndSaysWhoHeldTheLock_data();
    void resetAsksFirstAndSaysWhoHeldTheLock();
    void saveSaysWhatItStored();
    void typedStartDateIsSaved();
    void folderButtonsOpenInHome();
    void nothingIsCut_data();
    void nothingIsCut();
    void sourcePathsReadLeftToRight();

private:
    // Lies in the application folder, not the database folder. Several tests take its absence as
    // proof that nothing was saved.
    QString pathsFile() const { return m_appDir + QStringLiteral("/COM/pathes.txt"); }

    // Owns the folder on disk: destroying the object deletes the whole tree, so both paths below
    // are valid only while it lives.
    std::unique_ptr<QTemporaryDir> m_sandbox;
    QString m_appDir;
    QString m_dataDir;
};

// Searches all levels below parent and gives null unless both the object name and the type T
// match. Callers mostly use the result unchecked, so a widget renamed in the dialog has to be
// renamed here too.
template<typename T>
static T *child(const QWidget &parent, const char *name)
{
    return parent.findChild<T *>(QLatin1String(name));
}

// Types text the way a keyboard layout delivers it; QTest::keyClicks only handles Latin-1.
static void typeText(QWidget *widget, const QString &text)
{
    // sendEvent delivers at once and straight to the widget, so the text is in place on return
    // without waiting. With Key_unknown the widget can only go by the event's text. Each QChar
    // becomes one key press, which suits the Arabic letters used here.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

// Qt Test calls this by its name before each test function and each data row; if a check in here
// fails, that run is skipped.
void tst_CSettingsDlg::init()
{
    m_sandbox = std::make_unique<QTemporaryDir>();
    QVERIFY(m_sandbox->isValid());
    m_appDir = m_sandbox->filePath(QStringLiteral("app"));
    m_dataDir = m_appDir + QStringLiteral("/DataBase");
    // mkpath also creates missing parents, so the application folder appears along with COM. No
    // data files are put in, so a dialog starts from an empty installation unless the test adds
    // some.
    QVERIFY(QDir().mkpath(m_appDir + QStringLiteral("/COM")));
    QVERIFY(QDir().mkpath(m_dataDir));
}

// Uses two dialogs over the same folders: the first is filled in, saved and destroyed at the end
// of the inner block, the second is only read. Whatever the second displays has to survive the
// first one's widgets.
void tst_CSettingsDlg::savedValuesShowInNewDialog()
{
    // Only a path: the folder is never created, which lets the test check later that saving did
    // not create it either.
    const QString picked = m_sandbox->filePath(QStringLiteral("picked"));
    const QString date = QStringLiteral("1/1/2008");
    {
        CSettingsDlg dlg(m_appDir, m_dataDir);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("اعدادات النظام"));
        QCOMPARE(dlg.layoutDirection(), Qt::RightToLeft);
        // Stands in for the real folder dialog and gives the same answer to whoever asks, so the
        // server field and the grid row both end up with this path.
        dlg.setFolderPicker([&](QWidget *, const QString &) { return picked; });
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));

        typeText(child<QLineEdit>(dlg, "edit1000"), QStringLiteral("شركة النور"));
        QTest::mouseClick(child<QAbstractButton>(dlg, "button1034"), Qt::LeftButton);
        QCOMPARE(child<QLineEdit>(dlg, "edit1007")->text(), QDir::toNativeSeparators(picked));
        typeText(child<QLineEdit>(dlg, "edit1004"), QStringLiteral("/srv/files"));
        auto *marking = child<QComboBox>(dlg, "combo1010");
        // Typed text is inserted into what a field already holds, so preset fields are cleared
        // first.
        marking->lineEdit()->clear();
        typeText(marking->lineEdit(), QStringLiteral("نص خاص"));
        auto *volumeSize = child<QLineEdit>(dlg, "edit1005");
        volumeSize->clear();
        // Above 2147483647, the largest signed 32-bit number, so the value would not come back
        // intact if it passed through a plain int on the way.
        typeText(volumeSize, QStringLiteral("3000000000"));
        auto *volume = child<QLineEdit>(dlg, "edit1006");
        volume->clear();
        typeText(volume, QStringLiteral("4"));
        child<QDateEdit>(dlg, "date1037")->setDate(QDate(2008, 1, 1));

        auto *grid = child<CGridCtrl>(dlg, "grid200");
        QVERIFY(grid);
        QCOMPARE(grid->gridId(), 200);
        QVERIFY(!grid->accessibleName().isEmpty());
        QVERIFY(grid->isColumnLeftToRight(1)); // the source folders
        QVERIFY(!grid->isColumnLeftToRight(2));
        QCOMPARE(grid->cellText(2, 0), QStringLiteral("3"));

        // Double-clicking the row number picks the row's source folder.
        const QPoint numberCell = grid->visualItemRect(grid->item(2, 0)).center();
        // The cell rectangle is in viewport coordinates, so the clicks go to the viewport rather
        // than to the grid itself.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, numberCell); // QTest's double click lacks the press
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, numberCell);
        QCOMPARE(grid->cellText(2, 1), QDir::toNativeSeparators(picked));

        grid->editItem(grid->item(2, 2));
        auto *nameEditor = qobject_cast<QLineEdit *>(grid->indexWidget(grid->model()->index(2, 2)));
        QVERIFY(nameEditor);
        typeText(nameEditor, QStringLiteral("الفاكس"));
        QTest::keyClick(nameEditor, Qt::Key_Return);
        // The editor's text may reach the cell only after the event loop has run again, hence the
        // retrying comparison.
        QTRY_COMPARE(grid->cellText(2, 2), QStringLiteral("الفاكس"));

        // The kind is chosen from the drop-down: typing its first letter picks "صور".
        grid->editItem(grid->item(2, 3));
        auto *kindEditor = qobject_cast<QComboBox *>(grid->indexWidget(grid->model()->index(2, 3)));
        QVERIFY(kindEditor);
        QCOMPARE(kindEditor->count(), 4);
        typeText(kindEditor, QStringLiteral("ص"));
        QTRY_COMPARE(grid->cellText(2, 3), QStringLiteral("صور"));

        // Takes a picture of the filled-in dialog only when the variable names a target; ordinary
        // runs skip it.
        if (const QString shot = qEnvironmentVariable("MARQELO_SETTINGS_SCREENSHOT"); !shot.isEmpty())
            QVERIFY(dlg.grab().save(shot));

        QTest::mouseClick(child<QPushButton>(dlg, "button1042"), Qt::LeftButton);
        QVERIFY(dlg.isVisible());
        // The dialog may itself be the active modal widget; any other one would mean that saving
        // opened a message.
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == &dlg);
    }

    // The data files stay in the start-up database folder, not the newly chosen one.
    QVERIFY(QFile::exists(m_dataDir + QStringLiteral("/Agencies.dat")));
    QVERIFY(!QFile::exists(picked));

    CSettingsDlg dlg(m_appDir, m_dataDir);
    QCOMPARE(dlg.loadWarning(), QString());
    QCOMPARE(child<QLineEdit>(dlg, "edit1000")->text(), QStringLiteral("شركة النور"));
    QCOMPARE(child<QLineEdit>(dlg, "edit1007")->text(), QDir::toNativeSeparators(picked));
    QCOMPARE(child<QLineEdit>(dlg, "edit1004")->text(), QStringLiteral("/srv/files"));
    QCOMPARE(child<QComboBox>(dlg, "combo1010")->currentText(), QStringLiteral("نص خاص"));
    QCOMPARE(child<QLineEdit>(dlg, "edit1005")->text(), QStringLiteral("3000000000"));
    QCOMPARE(child<QLineEdit>(dlg, "edit1006")->text(), QStringLiteral("4"));
    QCOMPARE(child<QDateEdit>(dlg, "date1037")->date(), QDate(2008, 1, 1));
    auto *grid = child<CGridCtrl>(dlg, "grid200");
    QCOMPARE(grid->cellText(2, 1), QDir::toNativeSeparators(picked));
    QCOMPARE(grid->cellText(2, 2), QStringLiteral("الفاكس"));
    QCOMPARE(grid->cellText(2, 3), QStringLiteral("صور"));
    // Row 3 was never edited, so an empty kind here shows that the choice made in row 2 did not
    // spill over.
    QCOMPARE(grid->cellText(3, 3), QString());
}

void tst_CSettingsDlg::returnDoesNotClose_data()
{
    QTest::addColumn<QString>("control");
    QTest::newRow("company") << QStringLiteral("edit1000");
    QTest::newRow("data server") << QStringLiteral("edit1007");
    QTest::newRow("marking") << QStringLiteral("combo1010");
    QTest::newRow("volume size") << QStringLiteral("edit1005");
    QTest::newRow("start date") << QStringLiteral("date1037");
    QTest::newRow("sources") << QStringLiteral("grid200");
}

// QDialog turns a Return that the focused widget leaves unhandled into a click on its default
// button. Three traces would give that away: the finished signal for closing, the pick count for a
// folder button, and the paths file for Save.
void tst_CSettingsDlg::returnDoesNotClose()
{
    QFETCH(QString, control);

    CSettingsDlg dlg(m_appDir, m_dataDir);
    int picks = 0;
    // An empty answer stands for a cancelled pick, and counting here keeps a real dialog from
    // blocking the test.
    dlg.setFolderPicker([&](QWidget *, const QString &) { ++picks; return QString(); });
    QSignalSpy finished(&dlg, &QDialog::finished);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QWidget *target = dlg.findChild<QWidget *>(control);
    QVERIFY(target);
    // In an editable combo box the user types into the inner line edit, so the keys have to go
    // there.
    if (auto *combo = qobject_cast<QComboBox *>(target))
        target = combo->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    // The keypad's Enter is a separate key code from Return, so both are tried.
    QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);

    QVERIFY(dlg.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(picks, 0);
    QVERIFY(!QFile::exists(pathsFile()));
}

void tst_CSettingsDlg::leavingDoesNotSave_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("escape") << true;
    QTest::newRow("close box") << false;
}

// Types something first, so that there is a change to lose, then leaves by the key or by closing
// the window.
void tst_CSettingsDlg::leavingDoesNotSave()
{
    QFETCH(bool, escape);

    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *company = child<QLineEdit>(dlg, "edit1000");
    typeText(company, QStringLiteral("شركة"));
    if (escape)
        QTest::keyClick(company, Qt::Key_Escape);
    else
        dlg.close();

    QVERIFY(!dlg.isVisible());
    // Rejected is also the result a new dialog starts with, so the visibility check above is what
    // proves that it closed.
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
    // Not only the saved values: opening and leaving the dialog must put no file at all into the
    // database folder.
    QVERIFY(QDir(m_dataDir).isEmpty());
    QVERIFY(!QFile::exists(pathsFile()));
}

void tst_CSettingsDlg::damagedSourcesFileShowsWarning()
{
    const QString agencies = m_dataDir + QStringLiteral("/Agencies.dat");
    QFile file(agencies);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(100, 'x'));
    file.close();

    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto *warning = child<QLabel>(dlg, "loadWarning");
    QVERIFY(warning->isVisible());
    QVERIFY(warning->text().contains(QDir::toNativeSeparators(agencies)));
    // The damaged file keeps its 100 bytes, so loading neither truncated nor replaced it.
    QCOMPARE(QFileInfo(agencies).size(), 100);
}

// The database folder does not exist while the application folder does. The paths file could
// therefore still be written, and the last check makes sure a failed save does not leave it
// behind.
void tst_CSettingsDlg::failedSaveShowsError()
{
    const QString missing = m_sandbox->filePath(QStringLiteral("missing"));
    CSettingsDlg dlg(m_appDir, missing);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    // The message box runs its own loop; read and close it from inside that loop.
    QString shown;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    // Has to run before the click, which returns only once the box is closed. The timer repeats
    // because the box may not be up at the first tick; ticks that find no message box do nothing.
    closer.start(10);
    QTest::mouseClick(child<QPushButton>(dlg, "button1042"), Qt::LeftButton);
    closer.stop();

    // If no box appeared, the text is still empty and this check fails.
    QVERIFY2(shown.contains(QDir::toNativeSeparators(missing)), qPrintable(shown));
    QVERIFY(dlg.isVisible());
    QVERIFY(!QFile::exists(pathsFile()));
}

// "فك القفل" asks first, saying who holds the lock: the workstation that left it taken, the
// one that holds it now, or nobody. No leaves the byte as it was; Yes frees it and the
// status line says what was freed.
void tst_CSettingsDlg::resetAsksFirstAndSaysWhoHeldTheLock_data()
{
    // The holder column selects the setup below; "said" is the word expected in the question and,
    // after Yes, in the status line too.
    QTest::addColumn<QString>("holder");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("said");
    QTest::newRow("left taken, no") << "left" << false << QStringLiteral("متروك");
    QTest::newRow("left taken, yes") << "left" << true << QStringLiteral("متروك");
    QTest::newRow("held now") << "live" << true << QStringLiteral("محجوز الآن");
    QTest::newRow("free") << "none" << true << QStringLiteral("حر");
}

// Puts the lock into the state the row asks for, clicks the button, answers from a timer, then
// compares the question, the status line and the lock file.
void tst_CSettingsDlg::resetAsksFirstAndSaysWhoHeldTheLock()
{
    QFETCH(QString, holder);
    QFETCH(bool, yes);
    QFETCH(QString, said);
    const QString lock = m_dataDir + QStringLiteral("/LK.txt");
    // Declared at function level so that the "live" lock is still held when the button is clicked;
    // the one in the "left" branch goes away with its block.
    std::unique_ptr<CardCounterLock> live;
    if (holder == QLatin1String("live")) {
        live = std::make_unique<CardCounterLock>(m_dataDir);
        QCOMPARE(live->tryTake(), CardCounterLock::TryResult::Taken);
    } else if (holder == QLatin1String("left")) {
        // A workstation that stopped while it held the lock: its byte and its note stay.
        CardCounterLock taken(m_dataDir);
        QCOMPARE(taken.tryTake(), CardCounterLock::TryResult::Taken);
        // Keeps a copy of the note, because the lock is released next and the note has to be put
        // back afterwards.
        QFile::copy(CardLockHolder::notePath(lock), m_sandbox->filePath(QStringLiteral("note")));
        QVERIFY(taken.release());
        QVERIFY(DataFiles::writeLockByte(lock, 'B'));
        // QFile::copy refuses to overwrite, so this succeeds only if release() has removed the
        // original note.
        QVERIFY(QFile::copy(m_sandbox->filePath(QStringLiteral("note")), CardLockHolder::notePath(lock)));
    }

    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(child<QPushButton>(dlg, "button1054")->text(), QStringLiteral("فك القفل"));
    QString asked, caption;
    QTimer closer;
    connect(&closer, &QTimer::timeout, this, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = box->text();
            caption = box->windowTitle();
            // Clicking the real button ends the box's loop with that answer, as a user's click
            // would.
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        }
    });
    closer.start(10);
    QTest::mouseClick(child<QPushButton>(dlg, "button1054"), Qt::LeftButton);
    closer.stop();

    QCOMPARE(caption, QStringLiteral("تأكيد"));
    QVERIFY2(asked.contains(said), qPrintable(asked));
    // The lock was taken by this very process, so the holder named must be this machine. A free
    // lock has no holder to name.
    if (holder != QLatin1String("none"))
        QVERIFY2(asked.contains(QSysInfo::machineHostName()), qPrintable(asked));
    const QString status = child<QLabel>(dlg, "statusLine")->text();
    QFile file(lock);
    if (holder != QLatin1String("none")) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        // 'A' is free and 'B' is taken. Row "left taken, no" must still read B; "left taken, yes"
        // and "held now" must read A.
        QCOMPARE(file.readAll(), QByteArray(yes ? "A" : "B"));
    }
    // Works in both directions: after Yes the word has to appear, after No it must be missing.
    QCOMPARE(status.contains(said), yes);
    QVERIFY(dlg.isVisible());
}

// Save says in the status line what it stored and that the dialog's work is done.
void tst_CSettingsDlg::saveSaysWhatItStored()
{
    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QSignalSpy saved(&dlg, &CSettingsDlg::saved);
    auto *grid = child<CGridCtrl>(dlg, "grid200");
    // Only row 0 is filled, so the status line has to count exactly one source.
    grid->setCellText(0, 1, m_sandbox->filePath(QStringLiteral("scans")));
    grid->setCellText(0, 2, QStringLiteral("السكانر"));
    QVERIFY(child<QLabel>(dlg, "statusLine")->text().isEmpty());
    QTest::mouseClick(child<QPushButton>(dlg, "button1042"), Qt::LeftButton);
    QCOMPARE(saved.count(), 1);
    const QString status = child<QLabel>(dlg, "statusLine")->text();
    QVERIFY2(status.contains(QStringLiteral("حُفظت")) && status.contains(QStringLiteral("مصادر السلال: 1")), qPrintable(status));
    QVERIFY(status.contains(QDir::toNativeSeparators(pathsFile())));
    QVERIFY(child<QLabel>(dlg, "statusLine")->isVisible());
}

// The start date is shown and typed day/month/year, and written so into the paths file.
void tst_CSettingsDlg::typedStartDateIsSaved()
{
    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    // Waits for an active window, not just an exposed one, because the keys below rely on keyboard
    // focus.
    QVERIFY(QTest::qWaitForWindowActive(&dlg));
    auto *date = child<QDateEdit>(dlg, "date1037");
    // Day and month differ and have one digit each, so "5/3/2008" proves both the day-first order
    // and the lack of leading zeros.
    date->setDate(QDate(2008, 3, 5));
    QCOMPARE(date->findChild<QLineEdit *>()->text(), QStringLiteral("5/3/2008"));
    date->setFocus();
    // For digits and the slash, Qt's key codes equal the character codes, so the cast gives the
    // right key. Day 31 exists in March, set above, as well as in January, so the day can be typed
    // before the month.
    for (const QChar c : QStringLiteral("31/1/2026"))
        QTest::sendKeyEvent(QTest::Click, date, Qt::Key(c.unicode()), QString(c), Qt::NoModifier);
    QTest::mouseClick(child<QPushButton>(dlg, "button1042"), Qt::LeftButton);
    QCOMPARE(date->date(), QDate(2026, 1, 31));

    QFile paths(pathsFile());
    QVERIFY(paths.open(QIODevice::ReadOnly));
    // The date sits at byte 1080 and is padded with asterisks: "31/1/2026" takes 9 bytes, and 3
    // asterisks fill the 12 bytes read here.
    QVERIFY(paths.readAll().mid(1080, 12).startsWith("31/1/2026***"));
}

// The folder buttons open the picker in the user's home folder, not in the installation
// folder the program runs in, with the path shown left to right.
void tst_CSettingsDlg::folderButtonsOpenInHome()
{
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    // The guards put HOME and the current folder back even when a failing check returns early, so
    // later tests are not affected.
    const auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });
    const QString oldCurrent = QDir::currentPath();
    // Makes the installation folder current, so a picker that merely opened in the current folder
    // would fail the test.
    QDir::setCurrent(m_appDir);
    const auto back = qScopeGuard([&] { QDir::setCurrent(oldCurrent); });

    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QString startedIn;
    // Starts as the opposite of the expected value, so a path box that is not found makes the test
    // fail instead of passing unnoticed.
    Qt::LayoutDirection pathDirection = Qt::RightToLeft;
    QTimer::singleShot(0, this, [&] {
        auto *picker = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!picker)
            return;
        // Canonical paths on both sides keep a symbolic link in the temporary path from causing a
        // false mismatch.
        startedIn = QDir(picker->directory()).canonicalPath();
        if (auto *folderBox = picker->findChild<QComboBox *>(QStringLiteral("lookInCombo")))
            pathDirection = folderBox->layoutDirection();
        picker->reject();
    });
    QTest::mouseClick(child<QAbstractButton>(dlg, "button1034"), Qt::LeftButton);
    QCOMPARE(startedIn, QDir(home.path()).canonicalPath());
    QCOMPARE(pathDirection, Qt::LeftToRight);
}

void tst_CSettingsDlg::nothingIsCut_data()
{
    QTest::addColumn<bool>("smallest");
    QTest::newRow("opening size") << false;
    QTest::newRow("smallest size") << true;
}

void tst_CSettingsDlg::nothingIsCut()
{
    QFETCH(bool, smallest);
    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // Takes the larger of hint and minimum for width and height separately: a 600x400 hint with a
    // 500x450 minimum gives 600x450.
    if (smallest)
        dlg.resize(dlg.minimumSizeHint().expandedTo(dlg.minimumSize()));
    // Lets the layout settle at the new size before the texts are measured.
    QApplication::processEvents();
    const QStringList cut = WidgetFit::cutTexts(&dlg);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

// A source folder reads as it is typed, "/office/fax" from the cell's left edge (right to left
// it would read "office/fax/"), and is edited left to right; the names stay right to left.
void tst_CSettingsDlg::sourcePathsReadLeftToRight()
{
    CSettingsDlg dlg(m_appDir, m_dataDir);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QVERIFY(dlg.isRightToLeft());
    auto *grid = child<CGridCtrl>(dlg, "grid200");
    grid->setCellText(0, 1, QStringLiteral("/office/fax"));
    grid->setCellText(0, 2, QStringLiteral("fax"));
    QApplication::processEvents();
    // Where the ink of a cell's text starts, from the cell's left edge.
    const auto inkStart = [grid](int column) {
        const QRect cell = grid->visualRect(grid->model()->index(0, column));
        const QImage shot = grid->viewport()->grab(cell).toImage();
        // Takes a pixel near the top edge, halfway across, as the cell's background colour.
        const QRgb background = shot.pixel(shot.width() / 2, 1);
        // Goes column by column from the left and stops at the first pixel more than 60 grey
        // levels darker than the background. On white (255) that means below 195, so faint
        // smoothing at letter edges does not count.
        for (int x = 0; x < shot.width(); ++x)
            for (int y = 0; y < shot.height(); ++y)
                if (qGray(shot.pixel(x, y)) + 60 < qGray(background))
                    return x;
        // No ink found; both checks below reject this value.
        return -1;
    };
    const int path = inkStart(1);
    QVERIFY2(path >= 0 && path < 12, qPrintable(QString::number(path)));
    const int name = inkStart(2);
    // The name is in Latin letters too, so its place in the right half comes from the cell's
    // direction and not from the script.
    QVERIFY2(name > grid->columnWidth(2) / 2, qPrintable(QString::number(name)));
    grid->editItem(grid->item(0, 1));
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QCOMPARE(editor->layoutDirection(), Qt::LeftToRight);
}

// The test class is declared in a .cpp, so the meta-object code generated for it has to be
// included here as well.
QTEST_MAIN(tst_CSettingsDlg)
#include "tst_csettingsdlg.moc"
