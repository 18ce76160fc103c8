// marqelo-startup-child HOME: the program's own start, as main() runs it, with the login
// answered from the environment (MARQELO_DEMO_PASSWORD, user MASTER) and the main window
// closed as soon as it is on the screen. Built from the same libraries as marqelo, so that
// what the system loads before main() is the program's. Run by marqelo-startup-bench.

#include "CMainFrame.h"
#include "CMarqeloApp.h"
#include "MagickSetup.h"
#include "StartupProbe.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <functional>

int main(int argc, char *argv[])
{
    if (argc < 2)
        return 2;
    MagickSetup::initialise();
    QByteArray program = "marqelo";
    QByteArray option = "--home";
    QByteArray home = argv[1];
    char *appArgv[] = {program.data(), option.data(), home.data(), nullptr};
    int appArgc = 3;
    CMarqeloApp app(appArgc, appArgv);
    QString error;
    if (!app.construct(&error))
        return 1;
    const QString password = qEnvironmentVariable("MARQELO_DEMO_PASSWORD");
    std::function<void()> answer = [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(0, answer);
            return;
        }
        StartupProbe::reportLogin();
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(QStringLiteral("MASTER"));
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(password);
        dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
    };
    QTimer::singleShot(0, answer);
    StartupProbe::ShownProbe probe([&app]() -> QWidget * { return app.mainFrame(); });
    app.installEventFilter(&probe);
    int exitCode = 0;
    if (!app.initInstance(&exitCode))
        return 1;
    return app.exec();
}
