// Start-up benchmark: times (1) from the start of the program to the login dialog on the
// screen and (2) from pressing OK in the login to the main window shown, on an installation
// laid out by the setup program. Each measurement runs in a fresh process; the median of
// the runs is reported.
//
//   marqelo-startup-bench [--runs N]            (a temporary installation is made)
//   marqelo-startup-bench --home DIR [--runs N] (password in MARQELO_DEMO_PASSWORD)

#include "CMainFrame.h"
#include "CMarqeloApp.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// One measured start inside this process; prints "<to login ms> <login to frame ms>".
int measureOnce(const QByteArray &home, const QString &password)
{
    // Started before the application object is built, so its construction and construct() count
    // towards the first figure.
    QElapsedTimer clock;
    clock.start();
    // argv needs writable char pointers, so each word gets a named array that outlives app. argc
    // leaves out the closing null.
    QByteArray program = "marqelo";
    QByteArray option = "--home";
    QByteArray value = home;
    char *argv[] = {program.data(), option.data(), value.data(), nullptr};
    int argc = 3;
    CMarqeloApp app(argc, argv);
    QString error;
    if (!app.construct(&error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    qint64 toLogin = -1;
    qint64 okPressed = -1;
    // Polls for the login: while no visible modal dialog is active, it queues itself again and
    // lets the event loop run. It is a std::function because the lambda has to name itself.
    std::function<void()> answer = [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible()) {
            QTimer::singleShot(0, answer);
            return;
        }
        toLogin = clock.elapsed();
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1000"))->setText(QStringLiteral("MASTER"));
        dialog->findChild<QLineEdit *>(QStringLiteral("edit1001"))->setText(password);
        // Read after the fields are filled, so filling them counts in neither figure, and before
        // click(), which runs the connected slots before it returns. With toLogin 400, okPressed
        // 403 and shown 900 the output is "400 497".
        okPressed = clock.elapsed();
        dialog->findChild<QPushButton *>(QStringLiteral("button1"))->click();
    };
    // Must be queued before initInstance(), during which the dialog is answered.
    QTimer::singleShot(0, answer);
    int exitCode = 0;
    if (!app.initInstance(&exitCode))
        return 1;
    // Runs the event loop until the window system exposes the window; false on timeout fails the
    // run.
    if (!QTest::qWaitForWindowExposed(app.mainFrame()))
        return 1;
    const qint64 shown = clock.elapsed();
    std::printf("%lld %lld\n", static_cast<long long>(toLogin), static_cast<long long>(shown - okPressed));
    return 0;
}

bool makeInstallation(const QString &target, const QString &password)
{
    const QString bin = QCoreApplication::applicationDirPath();
    // The path goes through target, so that directory must already exist; the file lands beside
    // it, not inside.
    QFile pw(target + QStringLiteral("/../pw.txt"));
    if (!pw.open(QIODevice::WriteOnly))
        return false;
    pw.write(password.toUtf8() + '\n');
    // Closing flushes the password to disk before the setup process reads it.
    pw.close();
    QProcess setup;
    setup.start(bin + QStringLiteral("/marqelo-setup"),
                {QStringLiteral("--unattended"), QStringLiteral("--medium"), bin + QStringLiteral("/../medium"),
                 QStringLiteral("--target"), target, QStringLiteral("--start-date"), QStringLiteral("1/1/2024"),
                 QStringLiteral("--admin-password-file"), pw.fileName()});
    // The exit code is read only once the process has ended within two minutes; a program that
    // cannot start also gives false.
    const bool ok = setup.waitForFinished(120000) && setup.exitCode() == 0;
    pw.remove();
    return ok;
}

// Takes a copy because it sorts. For an even count it returns the upper middle value: of 4 runs,
// the third smallest.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char *argv[])
{
    // Tested before core is created, since a process can hold only one application object and
    // measureOnce builds its own.
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0)
        return measureOnce(argv[2], qEnvironmentVariable("MARQELO_DEMO_PASSWORD"));

    QCoreApplication core(argc, argv);
    QString home;
    int runs = 5;
    const QStringList args = core.arguments();
    // Stopping one short keeps args[i + 1] in range, so an option without a value is ignored. A
    // count that is not a number reads as 0 and becomes 1.
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QStringLiteral("--home"))
            home = args[i + 1];
        if (args[i] == QStringLiteral("--runs"))
            runs = std::max(1, args[i + 1].toInt());
    }
    QTemporaryDir scratch;
    QString password = qEnvironmentVariable("MARQELO_DEMO_PASSWORD");
    if (home.isEmpty()) {
        password = QStringLiteral("bench-Password-1");
        home = scratch.filePath(QStringLiteral("inst"));
        QDir().mkpath(home);
        if (!makeInstallation(home, password)) {
            std::fprintf(stderr, "could not lay out an installation\n");
            return 1;
        }
    }
    QTemporaryDir config; // keep the benchmark away from the user's own profile
    std::vector<double> toLogin, toFrame;
    for (int i = 0; i < runs; ++i) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MARQELO_DEMO_PASSWORD"), password);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), home});
        // One failed or overlong run ends the benchmark without a median.
        if (!child.waitForFinished(60000) || child.exitCode() != 0) {
            std::fprintf(stderr, "run %d failed: %s\n", i, child.readAllStandardError().constData());
            return 1;
        }
        // The child must print exactly two numbers: "412 655\n" gives 412 and 655, while any
        // additional word on its standard output rejects the run.
        const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
        if (parts.size() != 2)
            return 1;
        toLogin.push_back(parts[0].toDouble());
        toFrame.push_back(parts[1].toDouble());
    }
    std::printf("runs: %d\nstart-up to login dialog: median %.0f ms\nlogin to main window shown: median %.0f ms\n",
                runs, median(toLogin), median(toFrame));
    return 0;
}
