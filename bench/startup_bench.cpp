// Start-up benchmark: the time from the exec of a fresh process to its main window on the
// screen, and to the end of the process once that window is closed, for marqelo (its own start
// through marqelo-startup-child, built from the program's libraries) beside a plain Qt program
// doing the same steps (marqelo-startup-plain: a login dialog with the password checked against
// an Argon2id hash, a main window with menus, toolbars, a document area and a docking bar).
// The runs alternate between the two in the same run of the benchmark; times are counted from
// before the exec, so what the system does before main() (loading the shared libraries) is in
// them. Medians are reported, with the libraries each had loaded when its window showed.
//
//   marqelo-startup-bench [--runs N]            (a temporary installation is made)
//   marqelo-startup-bench --home DIR [--runs N] (password in MARQELO_DEMO_PASSWORD)
//
// Without a display the children run on Qt's offscreen platform.

#include "PasswordHash.h"
#include "StartupProbe.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Run
{
    double toLogin = 0; // ms from the exec
    double toShown = 0;
    double toExit = 0;
    int libraries = 0;
};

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

// One fresh process of program; false when it failed or said nothing of its window.
bool measure(const QString &program, const QStringList &arguments, const QProcessEnvironment &env, Run *run)
{
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProgram(program);
    child.setArguments(arguments);
    const long long start = StartupProbe::nowNs();
    child.start();
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), child.readAllStandardError().constData());
        return false;
    }
    const long long end = StartupProbe::nowNs();
    run->toExit = double(end - start) / 1e6;
    bool shown = false;
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.trimmed().split(' ');
        if (parts.size() >= 2 && parts[0] == "login")
            run->toLogin = double(parts[1].toLongLong() - start) / 1e6;
        if (parts.size() >= 3 && parts[0] == "shown") {
            run->toShown = double(parts[1].toLongLong() - start) / 1e6;
            run->libraries = parts[2].toInt();
            shown = true;
        }
    }
    if (!shown)
        std::fprintf(stderr, "%s never showed its window\n", qPrintable(program));
    return shown;
}

template<typename Field>
double median(const std::vector<Run> &runs, Field field)
{
    std::vector<double> v;
    for (const Run &r : runs)
        v.push_back(double(field(r)));
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void print(const char *name, const std::vector<Run> &runs)
{
    std::printf("%-8s exec to login dialog %6.1f ms, to main window %6.1f ms, to exit %6.1f ms, %3.0f libraries\n",
                name, median(runs, [](const Run &r) { return r.toLogin; }),
                median(runs, [](const Run &r) { return r.toShown; }),
                median(runs, [](const Run &r) { return r.toExit; }),
                median(runs, [](const Run &r) { return r.libraries; }));
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication core(argc, argv);
    QString home;
    int runs = 11;
    const QStringList args = core.arguments();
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
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MARQELO_DEMO_PASSWORD"), password);
    env.insert(QStringLiteral("MARQELO_BENCH_HASH"), PasswordHash::hash(password));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    if (!env.contains(QStringLiteral("DISPLAY")) && !env.contains(QStringLiteral("WAYLAND_DISPLAY"))
        && !env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString bin = QCoreApplication::applicationDirPath();
    const QString marqelo = bin + QStringLiteral("/marqelo-startup-child");
    const QString plain = bin + QStringLiteral("/marqelo-startup-plain");
    // One of each first, unmeasured: the files they read come into the page cache.
    Run warm;
    if (!measure(marqelo, {home}, env, &warm) || !measure(plain, {}, env, &warm))
        return 1;
    std::vector<Run> ours, theirs;
    for (int i = 0; i < runs; ++i) {
        Run a, b;
        if (!measure(marqelo, {home}, env, &a) || !measure(plain, {}, env, &b))
            return 1;
        ours.push_back(a);
        theirs.push_back(b);
    }
    std::printf("runs: %d each, alternating\n", runs);
    print("marqelo", ours);
    print("plain Qt", theirs);
    const double ratio = median(ours, [](const Run &r) { return r.toExit; })
                         / std::max(1.0, median(theirs, [](const Run &r) { return r.toExit; }));
    std::printf("marqelo / plain Qt, exec to exit: %.2f\n", ratio);
    return 0;
}
