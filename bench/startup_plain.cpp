// marqelo-startup-plain: a plain Qt program doing what the start of marqelo does, for the
// start-up benchmark to measure beside it: a right-to-left application, a login dialog whose
// password is checked against an Argon2id hash (MARQELO_BENCH_HASH, the same cost as the
// stored ones), then a main window with menus, two toolbars, a status bar, a tabbed document
// area and a docking bar of three grids, closed as soon as it is on the screen.

#include "StartupProbe.h"

#include <sodium.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDockWidget>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

// Runs the dialog modally, lets a queued lambda fill it in, then checks the typed password against
// hash. False means the dialog was rejected, libsodium failed to initialise or the password did
// not match.
bool login(const QByteArray &hash)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("تسجيل الدخول"));
    auto *name = new QLineEdit(&dialog);
    auto *password = new QLineEdit(&dialog);
    password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout(&dialog);
    form->addRow(QStringLiteral("المستخدم"), name);
    form->addRow(QStringLiteral("كلمة المرور"), password);
    form->addRow(new QCheckBox(QStringLiteral("عرض ملف المساعدة"), &dialog));
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    form->addRow(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    const QByteArray typed = qgetenv("MARQELO_DEMO_PASSWORD");
    // Captures itself by reference so it can queue itself again, one event loop pass at a time,
    // until the dialog is visible. The function object must therefore outlive its pending timers;
    // as a local of login() it lasts through dialog.exec().
    std::function<void()> answer = [&] {
        if (!dialog.isVisible()) {
            QTimer::singleShot(0, answer);
            return;
        }
        StartupProbe::reportLogin();
        name->setText(QStringLiteral("MASTER"));
        password->setText(QString::fromUtf8(typed));
        // The click reaches accept() through the button box and ends dialog.exec(), so both fields
        // have to be filled before it.
        buttons->button(QDialogButtonBox::Ok)->click();
    };
    // Queued before exec(), which blocks; the timer then fires inside the dialog's own event loop.
    QTimer::singleShot(0, answer);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // sodium_init() returns 0 the first time and 1 when already initialised, so only a negative
    // result is a failure. The verify call returns 0 on a match.
    const QByteArray utf8 = password->text().toUtf8();
    return sodium_init() >= 0
        && crypto_pwhash_str_verify(hash.constData(), utf8.constData(), static_cast<unsigned long long>(utf8.size()))
        == 0;
}

// Returns the window still hidden. It deletes itself when closed, so the caller must neither
// delete it nor use the pointer after that.
QMainWindow *mainWindow()
{
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Marqelo"));
    QStyle *style = QApplication::style();
    for (const char *title : {"ملف", "عرض", "تحرير", "نافذة", "مساعدة"}) {
        QMenu *menu = window->menuBar()->addMenu(QString::fromUtf8(title));
        for (int i = 0; i < 6; ++i)
            menu->addAction(QStringLiteral("أمر %1").arg(i));
    }
    auto *main = window->addToolBar(QStringLiteral("الشريط الرئيسي"));
    // Eighteen actions cycle through ten consecutive standard icons: i = 10 gives SP_FileIcon
    // again and i = 17 gives SP_FileIcon + 7.
    for (int i = 0; i < 18; ++i)
        main->addAction(style->standardIcon(QStyle::StandardPixmap(QStyle::SP_FileIcon + i % 10)), QStringLiteral("أمر"));
    auto *archive = new QToolBar(QStringLiteral("شريط الارشيف"), window);
    archive->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    for (int i = 0; i < 11; ++i)
        archive->addAction(style->standardIcon(QStyle::SP_DirOpenIcon), QStringLiteral("أمر الأرشيف"));
    // Placed by hand because addToolBar() with only a title puts the bar in the top area.
    window->addToolBar(Qt::RightToolBarArea, archive);
    for (int i = 0; i < 4; ++i)
        window->statusBar()->addPermanentWidget(new QLabel(QStringLiteral("            ")));
    auto *area = new QMdiArea(window);
    area->setViewMode(QMdiArea::TabbedView);
    area->setTabsClosable(true);
    window->setCentralWidget(area);
    auto *bar = new QDockWidget(QStringLiteral("السلال"), window);
    auto *tabs = new QTabWidget(bar);
    tabs->setTabPosition(QTabWidget::South);
    for (const char *title : {" الارشيف", "تغذية المعلومات", "مذكرة / تنبيه"}) {
        // Ten rows by five columns, but only column 1 gets items; the other cells stay without
        // one.
        auto *grid = new QTableWidget(10, 5, tabs);
        for (int row = 0; row < 10; ++row)
            grid->setItem(row, 1, new QTableWidgetItem(QStringLiteral("صف %1").arg(row)));
        tabs->addTab(grid, QString::fromUtf8(title));
    }
    bar->setWidget(tabs);
    window->addDockWidget(Qt::RightDockWidgetArea, bar);
    window->resize(1150, 810);
    return window;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("marqelo-startup-plain"));
    // Set before login() so that the dialog, too, is laid out right to left.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    if (!login(qgetenv("MARQELO_BENCH_HASH")))
        return 1;
    QMainWindow *window = mainWindow();
    StartupProbe::ShownProbe probe([window]() -> QWidget * { return window; });
    // Installed before show(), so that the window's first events already pass through the probe.
    app.installEventFilter(&probe);
    window->show();
    // Returns once the last window is closed, Qt's default, which lets the process end.
    return app.exec();
}
