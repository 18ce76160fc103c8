#include "SetupCommandLine.h"

#include "PathsRecord.h"
#include "SetupInstaller.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

namespace {

const QString UnattendedOption = QStringLiteral("unattended");
const QString MediumOption = QStringLiteral("medium");
const QString TargetOption = QStringLiteral("target");
const QString DateOption = QStringLiteral("start-date");
const QString PasswordFileOption = QStringLiteral("admin-password-file");
const QString ServerOption = QStringLiteral("database-server");

void defineOptions(QCommandLineParser &parser)
{
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOptions({
        {{QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help.")},
        {UnattendedOption, QStringLiteral("Install without windows.")},
        {MediumOption, QStringLiteral("Folder holding Disk1, Disk2 and Disk3."),
         QStringLiteral("DIR")},
        {TargetOption, QStringLiteral("Existing installation folder."), QStringLiteral("DIR")},
        {DateOption, QStringLiteral("Archive start date, day/month/year."),
         QStringLiteral("D/M/YYYY")},
        {PasswordFileOption,
         QStringLiteral("File whose first line is the password of MASTER."),
         QStringLiteral("FILE")},
        {ServerOption, QStringLiteral("Keep the archive on this PostgreSQL server."), QStringLiteral("URL")},
    });
}

std::optional<SetupCommandLine> fail(QString *error, const QString &text)
{
    if (error)
        *error = text;
    return std::nullopt;
}

} // namespace

bool SetupCommandLine::asksUnattended(const QStringList &arguments)
{
    // Drops the program name, which is the first argument.
    const QStringList options = arguments.mid(1);
    return options.contains(QStringLiteral("--unattended"))
        || options.contains(QStringLiteral("-unattended"));
}

QString SetupCommandLine::usage()
{
    return QStringLiteral(
        "Usage: marqelo-setup [--medium DIR]\n"
        "       marqelo-setup --help\n"
        "       marqelo-setup --unattended [--medium DIR] --target DIR --start-date D/M/YYYY\n"
        "                     [--admin-password-file FILE] [--database-server URL]\n"
        "  --medium DIR                folder holding Disk1, Disk2 and Disk3\n"
        "                              (default: the folder of marqelo-setup when it holds\n"
        "                              them, else the medium the package installed)\n"
        "  --target DIR                existing installation folder\n"
        "  --start-date D/M/YYYY       archive start date\n"
        "  --admin-password-file FILE  first line: the password of MASTER (needed while\n"
        "                              MASTER has no password)\n"
        "  --database-server URL       postgresql://user@host:port/database: the archive's\n"
        "                              tables on that server (its database must exist; the\n"
        "                              password in ~/.pgpass, never in the URL)\n");
}

QString SetupCommandLine::defaultMedium(const QString &programDir, const QString &packageMedium)
{
    if (packageMedium.isEmpty() || QFileInfo(programDir + QStringLiteral("/Disk1")).isDir())
        return programDir;
    return packageMedium;
}

std::optional<SetupCommandLine> SetupCommandLine::parse(const QStringList &arguments,
                                                        const QString &defaultMedium,
                                                        QString *error)
{
    QCommandLineParser parser;
    defineOptions(parser);
    if (!parser.parse(arguments))
        return fail(error, parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return fail(error, QStringLiteral("Unexpected argument: %1")
                               .arg(parser.positionalArguments().constFirst()));
    for (const QString &name : {MediumOption, TargetOption, DateOption, PasswordFileOption, ServerOption}) {
        if (parser.values(name).size() > 1)
            return fail(error, QStringLiteral("--%1 given more than once").arg(name));
    }

    SetupCommandLine line;
    if (parser.isSet(QStringLiteral("help"))) {
        line.help = true;
        return line;
    }
    line.unattended = parser.isSet(UnattendedOption);
    line.medium = parser.isSet(MediumOption) ? parser.value(MediumOption) : defaultMedium;
    if (line.medium.isEmpty())
        return fail(error, QStringLiteral("--medium needs a folder"));
    line.medium = QDir(line.medium).absolutePath();

    if (!line.unattended) {
        for (const QString &name : {TargetOption, DateOption, PasswordFileOption, ServerOption}) {
            if (parser.isSet(name))
                return fail(error, QStringLiteral("--%1 needs --unattended").arg(name));
        }
        return line;
    }

    if (!parser.isSet(TargetOption) || parser.value(TargetOption).isEmpty())
        return fail(error, QStringLiteral("--target is required"));
    line.target = QDir(parser.value(TargetOption)).absolutePath();
    if (!parser.isSet(DateOption))
        return fail(error, QStringLiteral("--start-date is required"));
    line.startDate = PathsRecord::parseDate(parser.value(DateOption));
    if (!line.startDate.isValid())
        return fail(error, QStringLiteral("--start-date must be a date written D/M/YYYY"));
    if (parser.isSet(PasswordFileOption)) {
        line.passwordFile = parser.value(PasswordFileOption);
        if (line.passwordFile.isEmpty())
            return fail(error, QStringLiteral("--admin-password-file needs a file"));
    }
    if (parser.isSet(ServerOption)) {
        QString why;
        line.server = EngineChoice::fromUrl(parser.value(ServerOption), &why);
        if (!line.server)
            return fail(error, why);
    }
    return line;
}

int SetupCommandLine::runUnattended(QTextStream &out, QTextStream &err) const
{
    SetupInstaller::Options options;
    options.sourceRoot = medium;
    options.targetRoot = target;
    options.startDate = startDate;
    options.server = server;

    if (!passwordFile.isEmpty()) {
        QFile file(passwordFile);
        if (!file.open(QIODevice::ReadOnly)) {
            err << QStringLiteral("تعذر قراءة ملف كلمة المرور %1: %2")
                       .arg(passwordFile, file.errorString())
                << Qt::endl;
            return ExitFailed;
        }
        QByteArray line = file.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        options.adminPassword = QString::fromUtf8(line);
    }

    const SetupInstaller::Result result = SetupInstaller::install(options);
    if (!result.ok()) {
        err << result.message << Qt::endl;
        return ExitFailed;
    }
    out << SetupInstaller::finishedMessage() << Qt::endl;
    return 0;
}
