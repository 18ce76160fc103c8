// marqelo-setup: installs Marqelo from the installation medium, through the wizard or, with
// --unattended, without windows (see SetupCommandLine).

#include "CSetupStartDlg.h"
#include "SetupCommandLine.h"
#include "TextOnlyButtonsStyle.h"
#include "ToolkitTranslation.h"

#include <QApplication>
#include <QStyleFactory>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

namespace {

int badArguments(const QString &error)
{
    QTextStream err(stderr);
    err << "marqelo-setup: " << error << "\n\n" << SetupCommandLine::usage();
    return SetupCommandLine::ExitUsage;
}

// The package's medium (share/marqelo/medium under the install prefix).
QString defaultMedium(const QString &programDir)
{
#ifdef MARQELO_PACKAGE_MEDIUM
    return SetupCommandLine::defaultMedium(programDir, QStringLiteral(MARQELO_PACKAGE_MEDIUM));
#else
    return programDir;
#endif
}

int printUsage()
{
    QTextStream(stdout) << SetupCommandLine::usage();
    return 0;
}

// Qt's own options ("-platform offscreen", "-style fusion") are single-dash; ours are not.
bool mayHoldQtOptions(const QStringList &arguments)
{
    for (const QString &argument : arguments.mid(1)) {
        if (argument.startsWith(QLatin1Char('-')) && !argument.startsWith(QLatin1String("--")))
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char *argv[])
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    // Decided before any window system is touched, so the unattended mode, --help and
    // wrong arguments work on machines without a display.
    QString error;
    const auto early =
        SetupCommandLine::parse(arguments, defaultMedium(QFileInfo(arguments.value(0)).absolutePath()), &error);
    if (early && early->help)
        return printUsage();
    if (!early && !mayHoldQtOptions(arguments))
        return badArguments(error);
    if (SetupCommandLine::asksUnattended(arguments)) {
        QCoreApplication app(argc, argv);
        const auto line = SetupCommandLine::parse(app.arguments(),
                                                  defaultMedium(QCoreApplication::applicationDirPath()), &error);
        if (!line)
            return badArguments(error);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return line->runUnattended(out, err);
    }

    QApplication app(argc, argv);
    ToolkitTranslation::install(app);
    // The wizard speaks Arabic, as the program it installs does.
    QApplication::setLayoutDirection(Qt::RightToLeft);
    QApplication::setStyle(new TextOnlyButtonsStyle(QStyleFactory::create(app.style()->name())));
    const auto line =
        SetupCommandLine::parse(app.arguments(), defaultMedium(QCoreApplication::applicationDirPath()), &error);
    if (!line)
        return badArguments(error);
    CSetupStartDlg start(line->medium, QDir::homePath());
    start.exec();
    return 0;
}
