// marqelo-admin: the administrators' command-line program. One executable with subcommands:
//   marqelo-admin audit --home DIR [--volume N] [--since D/M/YYYY] [--json]
//   marqelo-admin engine --home DIR
//   marqelo-admin move-to-postgres --home DIR --server URL
//   marqelo-admin help [COMMAND], marqelo-admin COMMAND --help
// Messages are Arabic or English after the locale (AdminTexts). Exit status 0 on success, 1 when
// a command has findings, 2 when it could not run or the arguments are wrong.

#include "AdminTexts.h"
#include "AuditCommand.h"
#include "EngineCommand.h"
#include "MoveCommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

QString overview()
{
    return AdminTexts::pick("Usage: marqelo-admin COMMAND [OPTIONS]\n"
                            "Commands:\n"
                            "  audit   check the archive's stored files against their digests\n"
                            "  engine  the database engine and server the installation uses\n"
                            "  move-to-postgres  move the SQLite archive onto an empty PostgreSQL database\n"
                            "  help    this text, or a command's (marqelo-admin help audit)\n"
                            "Each command takes --help.\n",
                            QStringLiteral("الاستعمال: marqelo-admin COMMAND [OPTIONS]\n"
                                           "الأوامر:\n"
                                           "  audit   تدقيق ملفات الأرشيف المحفوظة ببصماتها\n"
                                           "  engine  محرك قاعدة البيانات والخادم الذي يستعمله التثبيت\n"
                                           "  move-to-postgres  نقل أرشيف SQLite إلى قاعدة بيانات PostgreSQL فارغة\n"
                                           "  help    هذا النص، أو نص أمر (marqelo-admin help audit)\n"
                                           "يقبل كل أمر الوسيط --help.\n"));
}

int show(FILE *stream, const QString &text, int status)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    return status;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.isEmpty())
        return show(stderr, overview(), 2);
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("audit"))
        return AuditCommand::run(arguments);
    if (command == QLatin1String("engine"))
        return EngineCommand::run(arguments);
    if (command == QLatin1String("move-to-postgres"))
        return MoveCommand::run(arguments);
    if (command == QLatin1String("help") || command == QLatin1String("--help") || command == QLatin1String("-h")) {
        if (!arguments.isEmpty() && arguments.first() == QLatin1String("audit"))
            return show(stdout, AuditCommand::help(), 0);
        if (!arguments.isEmpty() && arguments.first() == QLatin1String("engine"))
            return show(stdout, EngineCommand::help(), 0);
        if (!arguments.isEmpty() && arguments.first() == QLatin1String("move-to-postgres"))
            return show(stdout, MoveCommand::help(), 0);
        return show(stdout, overview(), 0);
    }
    return show(stderr,
                AdminTexts::pick("Unknown command: ", QStringLiteral("أمر غير معروف: ")) + command + QLatin1Char('\n') + overview(),
                2);
}
