#include "AgencyRecord.h"
#include "BasketAnnotation.h"
#include "BasketIndexRecord.h"
#include "CCardDlg.h"
#include "CClassDlg.h"
#include "CClassPickerDlg.h"
#include "BasketGrids.h"
#include "CFV.h"
#include "CGridCtrl.h"
#include "CMainFrame.h"
#include "CWorkspaceBar.h"
#include "CardFilesGrid.h"
#include "CommandIds.h"
#include "DataFiles.h"
#include "InstallLayout.h"
#include "LoginUser.h"
#include "PasswordHash.h"
#include "PathsRecord.h"
#include "Profile.h"
#include "SetupInstaller.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// A scanner basket from the workspace bar to the archive, through the windows of a fresh
// installation: MASTER opens the scanner source, picks two pictures in the basket window,
// archives them, and the card dialog stores them in the current volume with their annotations.
class TestBasketArchive : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PasswordHash::useMinimumCost(true);
        QVERIFY(m_root.isValid());
        SetupInstaller::Options options;
        // An unset variable gives an empty source root; the check of the installation's result is
        // what stops the test then.
        options.sourceRoot = qEnvironmentVariable("MARQELO_MEDIUM_DIR");
        options.targetRoot = m_root.path();
        options.startDate = QDate::currentDate();
        options.adminPassword = Password;
        const SetupInstaller::Result installed = SetupInstaller::install(options);
        QVERIFY2(installed.ok(), qPrintable(installed.message));
        // Both directories come from the paths file the installation wrote, so the test follows
        // the installed layout instead of assuming one.
        const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(m_root.path()));
        m_dataDir = paths.field(PathsRecord::DataDir);
        m_serverDir = paths.field(PathsRecord::ServerDir);
        QVERIFY(!m_dataDir.isEmpty() && !m_serverDir.isEmpty());

        // The scanner's basket: three pages, two of them faxes with an annotation.
        m_basketDir = m_root.filePath(QStringLiteral("scanner"));
        QVERIFY(QDir().mkpath(m_basketDir));
        // The position in this list serves as page number and sequence alike; the empty middle
        // entry makes writePicture leave page1.jpg without a comment segment.
        const QStringList annotations{QStringLiteral("FAX FROM THE MINISTRY OF FINANCE 01"), QString(),
                                      QStringLiteral("FAX FROM THE CENTRAL BANK OFFICE 02")};
        QFile index(m_basketDir + QStringLiteral("/scan.idx"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        // For i = 2 this writes page2.jpg with the annotation ending in 02 and an index record
        // with sequence 2 and the same file name.
        for (int i = 0; i < annotations.size(); ++i) {
            const QString name = QStringLiteral("page%1.jpg").arg(i);
            writePicture(m_basketDir + u'/' + name, annotations.at(i));
            BasketIndexRecord record;
            record.sequence = i;
            record.fileName = name;
            index.write(record.encode());
        }
        // Closing flushes the buffered records; the basket window reads this index later through
        // its own file handle.
        index.close();
        AgencyRecord source;
        source.number = 1;
        source.kind = AgencyRecord::Images;
        source.name = SourceName;
        source.folder = m_basketDir;
        QVERIFY(AgencyRecord::writeAll(QDir(m_dataDir).filePath(QLatin1String(DataFiles::AgenciesFile)), {source}));

        // A message box runs its own event loop, in which this timer keeps firing. Closing the box
        // there lets the blocked click or trigger return, and the stored text tells the test that
        // something was reported.
        connect(&m_boxWatch, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_messages << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_boxWatch.start(20);
    }

    void archiveTwoPicturesFromTheScanner()
    {
        Profile profile(m_root.filePath(QStringLiteral("profile.ini")));
        LoginUser user;
        CClassPickerDlg picker(m_dataDir, user);
        CMainFrame frame(m_root.path(), m_dataDir, profile, user);
        frame.setServerDir(m_serverDir);
        frame.setClassPicker(&picker);
        answerLogin(QStringLiteral("MASTER"));
        QVERIFY(frame.create());
        frame.showAtStart(false);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // A class to file the card under.
        frame.commandAction(CommandId::Classification)->trigger();
        CClassDlg *classDlg = frame.classDialog();
        QTest::keyClicks(child<QLineEdit>(classDlg, "edit1000"), ClassCode);
        typeText(child<QLineEdit>(classDlg, "edit1001"), ClassName);
        QTest::mouseClick(child<QPushButton>(classDlg, "button1078"), Qt::LeftButton);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        classDlg->hide();

        // 1. The scanner source of the information-feeding tab opens the basket window.
        CWorkspaceBar *bar = frame.workspaceBar();
        bar->tabs()->setCurrentIndex(1);
        CGridCtrl *sources = bar->sourcesGrid();
        QCOMPARE(sources->cellText(0, 3), SourceName);
        doubleClickCell(sources, 0, 3);
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QMdiSubWindow *window = frame.mdiArea()->subWindowList().constFirst();
        QCOMPARE(window->windowTitle(), SourceName);
        auto *basket = qobject_cast<CFV *>(window->widget());
        QVERIFY(basket && basket->isImageBasket());
        CGridCtrl *grid = basket->imageGrid();
        QCOMPARE(grid->rowCount(), 3);
        QTRY_VERIFY(basket->thumbnailer()->pending() == 0);
        QCoreApplication::sendPostedEvents();

        // 2. The two faxes (rows of page2 and page0: the newest stands on top) are archived.
        QCOMPARE(grid->cellText(0, CFV::SequenceColumn), QStringLiteral("2"));
        grid->clearSelection();
        grid->selectRange(0, 0, 0, 2);
        grid->selectRange(2, 0, 2, 2);
        basket->imageMenu()->findChild<QAction *>(QStringLiteral("command32930"))->trigger();
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        CCardDlg *cardDlg = frame.cardDialog();
        QVERIFY(cardDlg->isVisible());
        const QList<AttachmentRow> rows = cardDlg->filesGrid()->rows();
        // In the order of their records, oldest first, whatever the grid's order.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0).name, QStringLiteral("page0.jpg"));
        QCOMPARE(rows.at(1).name, QStringLiteral("page2.jpg"));
        for (const AttachmentRow &row : rows) {
            const QString annotation = BasketAnnotation::read(m_basketDir + u'/' + row.name);
            QVERIFY2(annotation.startsWith(QStringLiteral("FAX FROM")), qPrintable(annotation));
            QCOMPARE(row.description, annotation);
            QCOMPARE(row.keywords, annotation);
            QCOMPARE(row.size, QFileInfo(m_basketDir + u'/' + row.name).size());
        }

        // 3. Add stores them in the current volume.
        QApplication::setActiveWindow(cardDlg);
        QTest::mouseClick(child<QPushButton>(cardDlg, "addClassButton"), Qt::LeftButton);
        QTRY_VERIFY(picker.isVisible());
        const int pickerRow = rowWithText(picker.grid(), 0, ClassCode);
        QVERIFY(pickerRow >= 0);
        doubleClickCell(picker.grid(), pickerRow, 0);
        picker.hide();
        typeText(child<QLineEdit>(cardDlg, "edit1001"), CardName);
        QTest::mouseClick(child<QPushButton>(cardDlg, "button1040"), Qt::LeftButton);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(cardDlg->state(), CCardDlg::State::Viewing);
        QTRY_VERIFY_WITH_TIMEOUT(storedCopyExists(QStringLiteral("page2.jpg")) && storedCopyExists(QStringLiteral("page0.jpg")),
                                 20000);
        QVERIFY(!storedCopyExists(QStringLiteral("page1.jpg")));
        // The basket keeps its files: archiving copies them.
        QVERIFY(QFile::exists(m_basketDir + QStringLiteral("/page2.jpg")));

        // 4. The basket marks the two archived faxes with their card, not the third.
        const QString card = QStringLiteral("البطاقة %1").arg(child<QLineEdit>(cardDlg, "edit1000")->text());
        basket->checkIndex();
        QTRY_COMPARE(grid->cellText(0, BasketGrids::ArchivedColumn), card);
        QTRY_COMPARE(grid->cellText(2, BasketGrids::ArchivedColumn), card);
        QCOMPARE(grid->cellText(1, BasketGrids::ArchivedColumn), QString());
    }

    // The same day from the keyboard: the basket's pages with Ctrl+PageDown and Ctrl+PageUp,
    // the chosen picture to the card with Ctrl+E, and the card stored with Ctrl+Return.
    void archiveAndPageFromTheKeyboard()
    {
        // Twelve more pages: the basket now has an older page.
        QFile index(m_basketDir + QStringLiteral("/scan.idx"));
        QVERIFY(index.open(QIODevice::Append));
        for (int i = 3; i < 15; ++i) {
            const QString name = QStringLiteral("page%1.jpg").arg(i);
            writePicture(m_basketDir + u'/' + name, QString());
            BasketIndexRecord record;
            record.sequence = i;
            record.fileName = name;
            index.write(record.encode());
        }
        index.close();

        Profile profile(m_root.filePath(QStringLiteral("profile-keys.ini")));
        LoginUser user;
        CClassPickerDlg picker(m_dataDir, user);
        CMainFrame frame(m_root.path(), m_dataDir, profile, user);
        frame.setServerDir(m_serverDir);
        frame.setClassPicker(&picker);
        answerLogin(QStringLiteral("MASTER"));
        QVERIFY(frame.create());
        frame.showAtStart(false);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        CWorkspaceBar *bar = frame.workspaceBar();
        bar->tabs()->setCurrentIndex(1);
        doubleClickCell(bar->sourcesGrid(), 0, 3);
        auto *basket = qobject_cast<CFV *>(frame.mdiArea()->currentSubWindow()->widget());
        QVERIFY(basket);
        CGridCtrl *grid = basket->imageGrid();
        QCOMPARE(grid->rowCount(), 12);
        QCOMPARE(grid->cellText(0, CFV::SequenceColumn), QStringLiteral("14"));

        const auto press = [&frame](Qt::Key key) {
            QApplication::setActiveWindow(&frame);
            QVERIFY(QTest::qWaitForWindowActive(&frame));
            frame.refreshCommandStates();
            QTest::keyClick(frame.mdiArea()->currentSubWindow()->widget(), key, Qt::ControlModifier);
        };
        press(Qt::Key_PageDown);
        QTRY_COMPARE(grid->rowCount(), 3);
        QCOMPARE(grid->cellText(0, CFV::SequenceColumn), QStringLiteral("2"));
        press(Qt::Key_PageUp);
        QTRY_COMPARE(grid->rowCount(), 12);
        press(Qt::Key_PageDown);
        QTRY_COMPARE(grid->rowCount(), 3);
        QTRY_VERIFY(basket->thumbnailer()->pending() == 0);
        QCoreApplication::sendPostedEvents();

        // page1, the middle row of the oldest page.
        QCOMPARE(grid->cellText(1, CFV::SequenceColumn), QStringLiteral("1"));
        grid->clearSelection();
        grid->selectRange(1, 0, 1, 2);
        press(Qt::Key_E);
        CCardDlg *cardDlg = frame.cardDialog();
        QTRY_VERIFY(cardDlg->isVisible());
        QCOMPARE(cardDlg->filesGrid()->rowCount(), 1);
        QCOMPARE(cardDlg->filesGrid()->rowAt(0).name, QStringLiteral("page1.jpg"));

        QApplication::setActiveWindow(cardDlg);
        QTest::mouseClick(child<QPushButton>(cardDlg, "addClassButton"), Qt::LeftButton);
        QTRY_VERIFY(picker.isVisible());
        doubleClickCell(picker.grid(), rowWithText(picker.grid(), 0, ClassCode), 0);
        picker.hide();
        auto *name = child<QLineEdit>(cardDlg, "edit1001");
        typeText(name, QStringLiteral("صفحة من الماسح"));
        QApplication::setActiveWindow(cardDlg);
        QVERIFY(QTest::qWaitForWindowActive(cardDlg));
        name->setFocus();
        QTest::keyClick(name, Qt::Key_Return, Qt::ControlModifier);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QTRY_COMPARE(cardDlg->state(), CCardDlg::State::Viewing);
        QTRY_VERIFY_WITH_TIMEOUT(storedCopyExists(QStringLiteral("page1.jpg")), 20000);
    }

private:
    static inline const QString Password = QStringLiteral("pw");
    static inline const QString ClassCode = QStringLiteral("102");
    static inline const QString ClassName = QStringLiteral("الوارد");
    static inline const QString CardName = QStringLiteral("فاكسات الوزارة");
    static inline const QString SourceName = QStringLiteral("الماسح الضوئي");

    // Saves a plain JPEG first. With an annotation, the file is read back whole and rewritten with
    // an extra segment, because bytes cannot be inserted into a file in place.
    static void writePicture(const QString &path, const QString &annotation)
    {
        QImage picture(120, 160, QImage::Format_RGB32);
        picture.fill(QColor(30, 60, 90));
        picture.save(path, "JPG");
        if (annotation.isEmpty())
            return;
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        file.close();
        // A comment segment after the start marker, as the fax software writes it.
        const QByteArray payload = QByteArray(200, ' ') + "@AFPs@" + annotation.toLatin1() + '\0';
        // The length field counts its own two bytes and is stored high byte first. A 35-character
        // annotation gives a payload of 200 + 6 + 35 + 1 = 242 and a length of 244, written as
        // 0x00 0xF4.
        const int length = int(payload.size()) + 2;
        // Offset 2 lies just behind the two-byte start marker, where a JPEG reader expects the
        // next segment.
        bytes.insert(2, QByteArray("\xff\xfe") + char(length >> 8) + char(length & 0xff) + payload);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(bytes);
    }

    template <class T>
    static T *child(QWidget *parent, const char *name)
    {
        // A missing widget is reported by name before null is returned, which ties a failure in
        // the caller to the object name it asked for.
        T *widget = parent->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }

    // Types text as key events carrying the characters (QTest::keyClicks takes Latin-1 only).
    static void typeText(QWidget *widget, const QString &text)
    {
        // One press and release per UTF-16 unit; the text travels in the event, so the key code
        // can stay unknown.
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    static int rowWithText(const CGridCtrl *grid, int column, const QString &text)
    {
        // Returns the first match from the top, or -1 when no cell of the column equals the text
        // exactly.
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellText(row, column) == text)
                return row;
        return -1;
    }

    static void doubleClickCell(CGridCtrl *grid, int row, int column)
    {
        // Scrolling comes first because the cell's rectangle is relative to the viewport and would
        // lie outside it for a row out of view. The events go to the viewport for the same reason.
        grid->scrollToItem(grid->item(row, column));
        const QPoint centre = grid->visualItemRect(grid->item(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    }

    bool storedCopyExists(const QString &name) const
    {
        QDirIterator it(m_serverDir, QDir::Files, QDirIterator::Subdirectories);
        // Compares the end of the path, so a copy counts in any subdirectory and also with
        // something put in front of its name.
        while (it.hasNext())
            if (it.next().endsWith(name))
                return true;
        return false;
    }

    // Answers the next login dialog with name and the installation's password.
    void answerLogin(const QString &name)
    {
        // Runs when an event loop next turns, normally the login dialog's own. Until a dialog is
        // up it queues itself again; a message box is passed over and left to m_boxWatch.
        QTimer::singleShot(0, this, [this, name] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QMessageBox *>(dialog)) {
                answerLogin(name);
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(name);
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(Password);
            // The click ends the dialog's event loop, and the create() call waiting on it goes on.
            dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
        });
    }

    // Holds the installation, the scanner folder and the profile; the directory is deleted with
    // the test object.
    QTemporaryDir m_root;
    QString m_dataDir;
    QString m_serverDir;
    QString m_basketDir;
    QTimer m_boxWatch;
    QStringList m_messages;
};

QTEST_MAIN(TestBasketArchive)
#include "tst_basketarchive.moc"
