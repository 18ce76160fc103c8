#include "CArchiveTree.h"
#include "CCardDlg.h"
#include "CClassDlg.h"
#include "CClassPickerDlg.h"
#include "CFReport.h"
#include "CGridCtrl.h"
#include "CMainFrame.h"
#include "CWorkspaceBar.h"
#include "CardFilesGrid.h"
#include "CardStore.h"
#include "CommandIds.h"
#include "InstallLayout.h"
#include "LoginUser.h"
#include "PasswordHash.h"
#include "PathsRecord.h"
#include "Profile.h"
#include "ReportLoader.h"
#include "SetupInstaller.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The first day of an office, through the windows as a user meets them: a fresh installation
// from the built medium, MASTER logs in, adds a class, files a card with one file under it,
// and finds the card again by the search dialog and in the workspace bar's archive tree.
class TestFirstDay : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QApplication::setLayoutDirection(Qt::RightToLeft);
        PasswordHash::useMinimumCost(true);
        QVERIFY(m_root.isValid());
        SetupInstaller::Options options;
        options.sourceRoot = qEnvironmentVariable("MARQELO_MEDIUM_DIR");
        options.targetRoot = m_root.path();
        options.startDate = QDate::currentDate(); // the archive starts today
        options.adminPassword = Password;
        const SetupInstaller::Result installed = SetupInstaller::install(options);
        QVERIFY2(installed.ok(), qPrintable(installed.message));

        // The folders as the program finds them at start-up.
        const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(m_root.path()));
        m_dataDir = paths.field(PathsRecord::DataDir);
        m_serverDir = paths.field(PathsRecord::ServerDir);
        QVERIFY(!m_dataDir.isEmpty() && !m_serverDir.isEmpty());

        // Every modal message box that opens is read and closed.
        connect(&m_boxWatch, &QTimer::timeout, this, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_messages << box->text();
                box->done(QMessageBox::Ok);
            }
        });
        m_boxWatch.start(20);
    }

    void classCardSearchAndTree()
    {
        Profile profile(m_root.filePath(QStringLiteral("profile.ini")));
        LoginUser user;
        // As the application object builds them: the picker first, on the login record.
        CClassPickerDlg picker(m_dataDir, user);
        CMainFrame frame(m_root.path(), m_dataDir, profile, user);
        frame.setServerDir(m_serverDir);
        frame.setClassPicker(&picker);
        answerLogin(QStringLiteral("MASTER"));
        QVERIFY(frame.create());
        QCOMPARE(user.name, QStringLiteral("MASTER"));
        frame.showAtStart(false);
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        // 1. A new class through the classification dialog; it becomes MASTER's.
        frame.commandAction(CommandId::Classification)->trigger();
        CClassDlg *classDlg = frame.classDialog();
        QVERIFY(classDlg && classDlg->isVisible());
        QTest::keyClicks(child<QLineEdit>(classDlg, "edit1000"), ClassCode);
        typeText(child<QLineEdit>(classDlg, "edit1001"), ClassName);
        QTest::mouseClick(child<QPushButton>(classDlg, "button1078"), Qt::LeftButton);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QVERIFY2(user.classList.contains(u'@' + ClassCode + u'@'), qPrintable(user.classList));
        classDlg->hide();

        // 2. A card under it, with one file, through the card dialog.
        frame.commandAction(CommandId::Card)->trigger();
        CCardDlg *cardDlg = frame.cardDialog();
        QVERIFY(cardDlg && cardDlg->isVisible());
        QApplication::setActiveWindow(cardDlg);
        QTest::mouseClick(child<QPushButton>(cardDlg, "addClassButton"), Qt::LeftButton);
        QTRY_VERIFY(picker.isVisible());
        const int pickerRow = rowWithText(picker.grid(), 0, ClassCode);
        QVERIFY2(pickerRow >= 0, "the new class is offered by the picker");
        doubleClickCell(picker.grid(), pickerRow, 0);
        picker.hide();
        typeText(child<QLineEdit>(cardDlg, "edit1001"), CardName);
        const QString sourceDir = m_root.filePath(QStringLiteral("scanned"));
        QVERIFY(QDir().mkpath(sourceDir));
        QFile source(sourceDir + QStringLiteral("/letter.txt"));
        QVERIFY(source.open(QIODevice::WriteOnly));
        source.write("first letter");
        source.close();
        cardDlg->filesGrid()->addFiles({source.fileName()});
        QTest::mouseClick(child<QPushButton>(cardDlg, "button1040"), Qt::LeftButton);
        QVERIFY2(!m_messages.contains(CardStore::NoPermissionMessage), qPrintable(m_messages.join(u'\n')));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(cardDlg->state(), CCardDlg::State::Viewing);
        const int card = child<QLineEdit>(cardDlg, "edit1000")->text().toInt();
        QVERIFY(card > 0);
        QCOMPARE(child<QLineEdit>(cardDlg, "edit1001")->text(), CardName);
        // The copy program files the copy on the file server.
        QTRY_VERIFY_WITH_TIMEOUT(storedCopyExists(QStringLiteral("letter.txt")), 20000);
        cardDlg->hide();

        // 3. The search dialog finds it by its class.
        frame.commandAction(CommandId::Search)->trigger();
        auto *searchDlg = frame.findChild<QDialog *>(QStringLiteral("dialog184"));
        QVERIFY(searchDlg && searchDlg->isVisible());
        auto *general = child<QCheckBox>(searchDlg, "check1032");
        if (general->isChecked())
            QTest::mouseClick(general, Qt::LeftButton);
        QVERIFY(!general->isChecked());
        auto *classes = child<QComboBox>(searchDlg, "combo1013");
        QVERIFY(classes->isEnabled());
        classes->setEditText(QString());
        QTest::keyClicks(classes->lineEdit(), ClassCode);
        QTest::mouseClick(child<QPushButton>(searchDlg, "button1"), Qt::LeftButton);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 1);
        QVERIFY2(reportListsCard(frame.mdiArea()->subWindowList().constLast(), card),
                 "the search's report lists the card");
        searchDlg->hide();

        // 4. The archive tree of the workspace bar opens the class's cards.
        CWorkspaceBar *bar = frame.workspaceBar();
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->tabs()->currentIndex(), 0);
        QCOMPARE(bar->tabs()->widget(0), bar->archiveTree());
        CGridCtrl *tree = bar->archiveTree()->grid();
        const int treeRow = rowWithText(tree, CArchiveTree::CodeColumn, ClassCode);
        QVERIFY2(treeRow >= 0, "the new class is in the archive tree");
        QCOMPARE(tree->cellText(treeRow, CArchiveTree::NameColumn), ClassName);
        doubleClickCell(tree, treeRow, CArchiveTree::NameColumn);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QCOMPARE(frame.mdiArea()->subWindowList().size(), 2);
        QVERIFY2(reportListsCard(frame.mdiArea()->subWindowList().constLast(), card),
                 "the archive tree's report lists the card");
        // Leaving here destroys the frame while it is shown with both reports open.
    }

private:
    static inline const QString Password = QStringLiteral("pw");
    static inline const QString ClassCode = QStringLiteral("101");
    static inline const QString ClassName = QStringLiteral("الصادر");
    static inline const QString CardName = QStringLiteral("خطاب الافتتاح");

    template <class T>
    static T *child(QWidget *parent, const char *name)
    {
        T *widget = parent->findChild<T *>(QLatin1String(name));
        if (!widget)
            qWarning("no %s", name);
        return widget;
    }

    // Types text as key events carrying the characters (QTest::keyClicks takes Latin-1 only).
    static void typeText(QWidget *widget, const QString &text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    static int rowWithText(const CGridCtrl *grid, int column, const QString &text)
    {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->cellText(row, column) == text)
                return row;
        return -1;
    }

    static void doubleClickCell(CGridCtrl *grid, int row, int column)
    {
        grid->scrollToItem(grid->item(row, column));
        const QPoint centre = grid->visualItemRect(grid->item(row, column)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
    }

    // Waits for the report's loader to end its pass, then reads the card numbers (hidden
    // column 3) of its item grid.
    static bool reportListsCard(QMdiSubWindow *window, int card)
    {
        auto *report = qobject_cast<CFReport *>(window->widget());
        if (!report)
            return false;
        if (!QTest::qWaitFor([report] { return !report->loader()->isRunning(); }, 30000))
            return false;
        // Rows queued by the loader's thread ahead of its end reach the window first.
        QCoreApplication::sendPostedEvents();
        return rowWithText(report->itemGrid(), 3, QString::number(card)) >= 0;
    }

    bool storedCopyExists(const QString &name) const
    {
        QDirIterator it(m_serverDir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            if (it.next().endsWith(name))
                return true;
        return false;
    }

    // Answers the next login dialog with name and the installation's password.
    void answerLogin(const QString &name)
    {
        QTimer::singleShot(0, this, [this, name] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog || qobject_cast<QMessageBox *>(dialog)) {
                answerLogin(name);
                return;
            }
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(name);
            dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(Password);
            dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
        });
    }

    QTemporaryDir m_root;
    QString m_dataDir;
    QString m_serverDir;
    QTimer m_boxWatch;
    QStringList m_messages; // every message box shown, in order
};

QTEST_MAIN(TestFirstDay)
#include "tst_firstday.moc"
