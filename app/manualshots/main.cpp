// marqelo-manual-shots: the screenshots of the manual, taken of the program's real windows.
// Logs into an installation (the demo one of scripts/manual-screenshots.sh, with its sample
// basket) as MASTER, goes the daily path through the windows (a class, a card filed from the
// basket, the search and its report) and the administrators' windows, and writes each window
// as a PNG. Meant for an invisible screen (QT_QPA_PLATFORM=offscreen): the main window is
// 1280 x 900, dialogs are taken at their own size.
//
// Usage: marqelo-manual-shots --home DIR --password-file FILE --out DIR

#include "CArchiveTree.h"
#include "CCardDlg.h"
#include "CClassDlg.h"
#include "CClassPickerDlg.h"
#include "CFReport.h"
#include "CFileInfoDlg.h"
#include "CFirstRunDlg.h"
#include "CGridCtrl.h"
#include "CLoginDlg.h"
#include "CMainFrame.h"
#include "CSettingsDlg.h"
#include "CWorkspaceBar.h"
#include "CardFilesGrid.h"
#include "CommandIds.h"
#include "InstallLayout.h"
#include "LoginUser.h"
#include "PathsRecord.h"
#include "Profile.h"
#include "ReportLoader.h"
#include "TextOnlyButtonsStyle.h"
#include "ToolkitTranslation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

// main() sets the output folder and password once, before the first picture; save() and
// answerLogin() read them from here.
QString g_out;
QString g_password;
// Only pictures that reached the disk are listed, so its size gives both the closing count and the
// exit code.
QStringList g_written;

// Pending events run first so that layout and painting are done before the grab. A null window or
// a failed write is reported on stderr and the run goes on with the next picture. With the folder
// /tmp/shots, the name "login" gives /tmp/shots/login.png.
void save(QWidget *window, const QString &name)
{
    QApplication::processEvents();
    const QString file = g_out + u'/' + name + QStringLiteral(".png");
    if (window && window->grab().save(file, "PNG")) {
        g_written << name;
        std::printf("%s\n", qPrintable(file));
    } else {
        std::fprintf(stderr, "not written: %s\n", qPrintable(file));
    }
}

// The search goes through all levels below parent. A null parent or an unknown object name gives
// null.
template <class T>
T *child(QWidget *parent, const char *name)
{
    return parent ? parent->findChild<T *>(QLatin1String(name)) : nullptr;
}

// The event loop keeps running during the wait, so timers, queued signals and repaints are still
// delivered, which a plain sleep would hold back.
void settle(int ms = 600)
{
    QTest::qWait(ms);
}

// A row outside the grid, such as the -1 of rowWithText(), or a cell without an item does nothing.
void doubleClickCell(CGridCtrl *grid, int row, int column)
{
    if (!grid || row < 0 || row >= grid->rowCount() || !grid->item(row, column))
        return;
    // Scrolling comes first because visualItemRect() depends on the scroll position; the centre is
    // in viewport coordinates, so the clicks go to the viewport.
    grid->scrollToItem(grid->item(row, column));
    const QPoint centre = grid->visualItemRect(grid->item(row, column)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, centre);
}

// The window a command has just opened, modal or not.
QWidget *newestDialog(const QWidget *except)
{
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // Without a modal window, the last match in Qt's list of top-level windows wins. Message boxes
    // are passed over here, since boxWatch in main() answers them.
    QWidget *found = nullptr;
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != except && top->isVisible() && qobject_cast<QDialog *>(top) && !qobject_cast<QMessageBox *>(top))
            found = top;
    return found;
}

// Runs the command and takes the window it opens; a modal one is taken and closed from
// inside its own event loop.
void shootCommand(CMainFrame &frame, int command, const QString &name)
{
    QAction *action = frame.commandAction(command);
    if (!action || !action->isEnabled()) {
        std::fprintf(stderr, "command %d not available: %s not written\n", command, qPrintable(name));
        return;
    }
    // The timer's function writes this local by reference, so shootCommand() must not return
    // before the timer has fired.
    bool taken = false;
    // Armed before the trigger, because a modal window keeps trigger() from returning; the timer
    // then fires inside that window's event loop, and reject() lets trigger() come back.
    QTimer::singleShot(900, &frame, [&] {
        if (QWidget *dialog = newestDialog(&frame)) {
            save(dialog, name);
            taken = true;
            if (auto *box = qobject_cast<QDialog *>(dialog))
                box->reject();
            else
                dialog->hide();
        }
    });
    // For a window that does not block, trigger() returns at once with taken still false. The wait
    // of 1200 ms outlasts the 900 ms timer, so the picture is taken before the function ends.
    action->trigger();
    if (!taken)
        settle(1200);
}

// Has to be called before the login opens, since the modal dialog blocks the caller. It looks
// again every 50 ms until the active modal window is a dialog other than a message box, then fills
// it in and presses its button. The name is captured by value because the function returns before
// the timer fires.
void answerLogin(QObject *context, const QString &name)
{
    QTimer::singleShot(50, context, [context, name] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || qobject_cast<QMessageBox *>(dialog)) {
            answerLogin(context, name);
            return;
        }
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(name);
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(g_password);
        dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
    });
}

// Gives the first row whose text matches exactly, or -1 for no match or a null grid;
// doubleClickCell() accepts that -1.
int rowWithText(const CGridCtrl *grid, int column, const QString &text)
{
    for (int row = 0; grid && row < grid->rowCount(); ++row)
        if (grid->cellText(row, column) == text)
            return row;
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    ToolkitTranslation::install(app);
    // setStyle() takes ownership of the style it is given and may delete the one in force, so a
    // fresh instance of the current style is wrapped.
    QApplication::setStyle(new TextOnlyButtonsStyle(QStyleFactory::create(QApplication::style()->name())));

    QCommandLineParser parser;
    parser.addOption({QStringLiteral("home"), QStringLiteral("installation folder"), QStringLiteral("DIR")});
    parser.addOption({QStringLiteral("password-file"), QStringLiteral("MASTER's password"), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("folder of the pictures"), QStringLiteral("DIR")});
    parser.process(app);
    const QString home = QDir(parser.value(QStringLiteral("home"))).absolutePath();
    // An option left out gives an empty text, which QDir takes as the current folder.
    g_out = QDir(parser.value(QStringLiteral("out"))).absolutePath();
    QFile passwordFile(parser.value(QStringLiteral("password-file")));
    if (!passwordFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "no password file\n");
        return 2;
    }
    // Trimming drops the line end that a text editor leaves after the password.
    g_password = QString::fromUtf8(passwordFile.readAll()).trimmed();
    QDir().mkpath(g_out);

    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(home));
    const QString dataDir = paths.field(PathsRecord::DataDir);
    const QString serverDir = paths.field(PathsRecord::ServerDir);
    // Exit code 2 means the password file or the installation could not be read; 1 means a failed
    // login or no picture at all.
    if (dataDir.isEmpty()) {
        std::fprintf(stderr, "no installation in %s\n", qPrintable(home));
        return 2;
    }

    // Message boxes along the way (a notice at login, a question) are answered as they come.
    QTimer boxWatch;
    QObject::connect(&boxWatch, &QTimer::timeout, [] {
        // The timer also fires inside a box's own event loop, so a box that blocks the run is
        // closed at one of the next ticks. Its text goes to stderr, to show what came up.
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            std::fprintf(stderr, "message: %s\n", qPrintable(box->text()));
            box->done(QMessageBox::Ok);
        }
    });
    boxWatch.start(100);

    // The windows before the main one.
    {
        // Shown with show() rather than exec(), so the run continues; the block destroys the
        // window before the next one opens.
        CLoginDlg login(home, dataDir);
        login.show();
        if (auto *name = login.findChild<QLineEdit *>(QStringLiteral("edit1000")))
            name->setText(QStringLiteral("MASTER"));
        settle();
        save(&login, QStringLiteral("login"));
    }
    {
        // The two functions given to the window only answer false and an empty text, so taking its
        // picture sets up nothing.
        CFirstRunDlg first([](QString *) { return false; }, [](QWidget *) { return QString(); });
        first.show();
        settle();
        save(&first, QStringLiteral("first-run"));
    }

    // The profile lives in a temporary folder, so a run starts without stored settings and leaves
    // the user's own alone. Declared before the frame, the folder is removed only after the frame
    // is gone.
    QTemporaryDir profileDir;
    Profile profile(profileDir.filePath(QStringLiteral("marqelo.ini")));
    LoginUser user;
    // The frame is given pointers to the picker and the file window; declared before it, they are
    // destroyed after it.
    CClassPickerDlg picker(dataDir, user);
    CFileInfoDlg fileInfo;
    CMainFrame frame(home, dataDir, profile, user);
    frame.setServerDir(serverDir);
    frame.setClassPicker(&picker);
    frame.setFileInfoDialog(&fileInfo);
    // Queued before create(), which does not return until the login dialog has been answered.
    answerLogin(&frame, QStringLiteral("MASTER"));
    if (!frame.create()) {
        std::fprintf(stderr, "the login failed\n");
        return 1;
    }
    frame.showAtStart(false);
    frame.resize(1280, 900);
    settle(1000);
    save(&frame, QStringLiteral("main"));

    // The basket of sample pages, the first source of «تغذية المعلومات».
    CWorkspaceBar *bar = frame.workspaceBar();
    bar->tabs()->setCurrentIndex(1);
    // Opens the source in the first row; the longer wait gives its pages time to appear before the
    // grab.
    doubleClickCell(bar->sourcesGrid(), 0, 3);
    settle(3000);
    save(&frame, QStringLiteral("basket"));

    // A class through the classification dialog.
    const QString classCode = QStringLiteral("101");
    // The code 101 ties the next steps together: the class is entered here, picked for the card
    // and then searched for, so this order must stay.
    frame.commandAction(CommandId::Classification)->trigger();
    if (CClassDlg *classDlg = frame.classDialog()) {
        child<QLineEdit>(classDlg, "edit1000")->setText(classCode);
        child<QLineEdit>(classDlg, "edit1001")->setText(QStringLiteral("المراسلات الصادرة"));
        QTest::mouseClick(child<QPushButton>(classDlg, "button1078"), Qt::LeftButton);
        settle();
        save(classDlg, QStringLiteral("classification"));
        classDlg->hide();
    }

    // A card of two basket pages under that class.
    frame.commandAction(CommandId::Card)->trigger();
    if (CCardDlg *cardDlg = frame.cardDialog()) {
        QApplication::setActiveWindow(cardDlg);
        // The picker has to open without blocking, because it is photographed and used after
        // mouseClick() returns.
        QTest::mouseClick(child<QPushButton>(cardDlg, "addClassButton"), Qt::LeftButton);
        settle();
        if (picker.isVisible()) {
            save(&picker, QStringLiteral("class-picker"));
            doubleClickCell(picker.grid(), rowWithText(picker.grid(), 0, classCode), 0);
            picker.hide();
        }
        child<QLineEdit>(cardDlg, "edit1001")->setText(QStringLiteral("عقد إيجار المكتب"));
        QStringList pages;
        QDirIterator it(home + QStringLiteral("/Demo basket"), {QStringLiteral("*.jpg"), QStringLiteral("*.png"), QStringLiteral("*.tif")}, QDir::Files);
        // Takes at most two pages. The iterator promises no order, so sorting puts the two taken
        // in order of their paths.
        while (it.hasNext() && pages.size() < 2)
            pages << it.next();
        pages.sort();
        cardDlg->filesGrid()->addFiles(pages);
        settle();
        // Taken before the button is pressed, while the dialog still shows the filled-in card.
        save(cardDlg, QStringLiteral("card"));
        QTest::mouseClick(child<QPushButton>(cardDlg, "button1040"), Qt::LeftButton);
        settle(3000);
        cardDlg->hide();
    }

    // The search by that class, and its report.
    frame.commandAction(CommandId::Search)->trigger();
    if (auto *searchDlg = frame.findChild<QDialog *>(QStringLiteral("dialog184"))) {
        // A click toggles the box, so it is pressed only when checked.
        if (auto *general = child<QCheckBox>(searchDlg, "check1032"); general && general->isChecked())
            QTest::mouseClick(general, Qt::LeftButton);
        // Only an editable combo box has a line edit; typing there does not need the code to be in
        // the list.
        if (auto *classes = child<QComboBox>(searchDlg, "combo1013"); classes && classes->lineEdit())
            classes->lineEdit()->setText(classCode);
        settle();
        save(searchDlg, QStringLiteral("search"));
        QTest::mouseClick(child<QPushButton>(searchDlg, "button1"), Qt::LeftButton);
        searchDlg->hide();
        const QList<QMdiSubWindow *> windows = frame.mdiArea()->subWindowList();
        // subWindowList() is in creation order by default, so the last one is the newest. The wait
        // ends when the loader stops or after 30 seconds, and the picture is taken either way.
        if (!windows.isEmpty())
            if (auto *report = qobject_cast<CFReport *>(windows.constLast()->widget()))
                (void)QTest::qWaitFor([report] { return !report->loader()->isRunning(); }, 30000);
        settle(2500);
        save(&frame, QStringLiteral("report"));
    }

    // The administrators' windows.
    shootCommand(frame, CommandId::FindInComputer, QStringLiteral("find-in-computer"));
    shootCommand(frame, CommandId::Workflow, QStringLiteral("workflow"));
    shootCommand(frame, CommandId::Users, QStringLiteral("users"));
    shootCommand(frame, CommandId::ArchiveAudit, QStringLiteral("audit"));
    {
        // Built directly instead of through a command, and never accepted, so no settings are
        // saved.
        CSettingsDlg settings(home, dataDir);
        settings.show();
        settle();
        save(&settings, QStringLiteral("settings"));
    }

    // The cast matches %lld, since the width of the list's size type depends on the platform. One
    // picture is enough for exit code 0; missing ones show only on stderr.
    std::printf("%lld pictures\n", static_cast<long long>(g_written.size()));
    return g_written.isEmpty() ? 1 : 0;
}
