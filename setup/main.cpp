// marqelo-setup: installs Marqelo from the installation medium, through the wizard or, with
// --unattended, without windows (see SetupCommandLine).

#include "CSetupStartDlg.h"
#include "SetupCommandLine.h"

#include <QApplication>
#include <QDir>
#include <QTextStream>

namespace {

int badArguments(const QString &error)
{
    QTextStream err(stderr);
    err << "marqelo-setup: " << error << "\n\n" << SetupCommandLine::usage();
    return SetupCommandLine::ExitUsage;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    if (SetupCommandLine::asksUnattended(arguments)) {
        QCoreApplication app(argc, argv);
        QString error;
        const auto line = SetupCommandLine::parse(app.arguments(),
                                                  QCoreApplication::applicationDirPath(), &error);
        if (!line)
            return badArguments(error);
        if (line->help) {
            QTextStream(stdout) << SetupCommandLine::usage();
            return 0;
        }
        QTextStream out(stdout);
        QTextStream err(stderr);
        return line->runUnattended(out, err);
    }

    QApplication app(argc, argv);
    QString error;
    const auto line =
        SetupCommandLine::parse(app.arguments(), QCoreApplication::applicationDirPath(), &error);
    if (!line)
        return badArguments(error);
    if (line->help) {
        QTextStream(stdout) << SetupCommandLine::usage();
        return 0;
    }
    CSetupStartDlg start(line->medium, QDir::homePath());
    start.exec();
    return 0;
}
