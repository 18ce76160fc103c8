// marqelo-admin: the administrators' command-line program. One executable with subcommands:
//   marqelo-admin audit --home DIR [--volume N] [--since D/M/YYYY] [--json]
//   marqelo-admin engine --home DIR
//   marqelo-admin move-to-postgres --home DIR --server URL
//   marqelo-admin backup --home DIR --to FOLDER
//   marqelo-admin verify-backup FOLDER
//   marqelo-admin restore FOLDER --to DIR
//   marqelo-admin import --home DIR --from FOLDER --user NAME --password-file FILE
//   marqelo-admin export --home DIR --to FOLDER --user NAME --password-file FILE [--from D/M/YYYY] [--to-date D/M/YYYY] [--class CODE]
//   marqelo-admin help [COMMAND], marqelo-admin COMMAND --help
// Messages are Arabic or English after the locale (AdminTexts). Exit status 0 on success, 1 when
// a command has findings, 2 when it could not run or the arguments are wrong.

#include "AdminTexts.h"
#include "AuditCommand.h"
#include "BackupCommand.h"
#include "EngineCommand.h"
#include "ExportCommand.h"
#include "MoveCommand.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

// Nothing ties this list to the code: a new command needs a line here in both languages, a branch
// in main() and another under help.
QString overview()
{
    return AdminTexts::pick("Usage: marqelo-admin COMMAND [OPTIONS]\n"
                            "Commands:\n"
                            "  audit             check the archive's stored files against their digests\n"
                            "  backup            back up the installation into a backup folder\n"
                            "  verify-backup     check a backup against its manifest\n"
                            "  restore           lay out an installation from a backup\n"
                            "  export            export the cards a user may search in open forms\n"
                            "  import            read such an export into an installation\n"
                            "  engine            the database engine and server the installation uses\n"
                            "  move-to-postgres  move the SQLite archive onto an empty PostgreSQL database\n"
                            "  help              this text, or a command's (marqelo-admin help audit)\n"
                            "Each command takes --help.\n",
                            QStringLiteral("الاستعمال: marqelo-admin COMMAND [OPTIONS]\n"
                                           "الأوامر:\n"
                                           "  audit             تدقيق ملفات الأرشيف المحفوظة ببصماتها\n"
                                           "  backup            نسخ التثبيت احتياطيا في مجلد نسخ احتياطي\n"
                                           "  verify-backup     فحص نسخة احتياطية ببصماتها\n"
                                           "  restore           إنشاء تثبيت من نسخة احتياطية\n"
                                           "  export            تصدير البطاقات التي يحق للمستخدم البحث فيها بصيغ مفتوحة\n"
                                           "  import            استيراد مثل هذا التصدير إلى تثبيت\n"
                                           "  engine            محرك قاعدة البيانات والخادم الذي يستعمله التثبيت\n"
                                           "  move-to-postgres  نقل أرشيف SQLite إلى قاعدة بيانات PostgreSQL فارغة\n"
                                           "  help              هذا النص، أو نص أمر (marqelo-admin help audit)\n"
                                           "يقبل كل أمر الوسيط --help.\n"));
}

// The caller picks the stream: help that was asked for goes to standard output with status 0, the
// same text after a mistake to the error stream with status 2. Returning the status lets main()
// print and leave in one statement.
int show(FILE *stream, const QString &text, int status)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    return status;
}

} // namespace

// Chooses the command by its first argument and returns that command's status as the exit status
// of the program. Names are compared exactly, so "Audit" is an unknown command. Options are not
// looked at here; each command reads its own.
int main(int argc, char *argv[])
{
    // Must exist before arguments() is called, and lives until main() returns, so the commands run
    // with the application object in place.
    QCoreApplication app(argc, argv);
    // Drops the program's own name. For "marqelo-admin engine --home DIR" this leaves engine,
    // --home, DIR.
    QStringList arguments = app.arguments().mid(1);
    // Also guards takeFirst() below, which must not be called on an empty list.
    if (arguments.isEmpty())
        return show(stderr, overview(), 2);
    // Removes the command from the list, so that the commands receive only what follows it;
    // EngineCommand::run(), for one, would refuse its own name as an unknown argument.
    const QString command = arguments.takeFirst();
    if (command == QLatin1String("audit"))
        return AuditCommand::run(arguments);
    if (command == QLatin1String("backup"))
        return BackupCommand::backup(arguments);
    if (command == QLatin1String("verify-backup"))
        return BackupCommand::verify(arguments);
    if (command == QLatin1String("restore"))
        return BackupCommand::restore(arguments);
    if (command == QLatin1String("export"))
        return ExportCommand::run(arguments);
    // The import lives beside the export because both log the user in through the same helper
    // there.
    if (command == QLatin1String("import"))
        return ExportCommand::runImport(arguments);
    if (command == QLatin1String("engine"))
        return EngineCommand::run(arguments);
    if (command == QLatin1String("move-to-postgres"))
        return MoveCommand::run(arguments);
    // Reached only when the help word comes first. In "marqelo-admin export --help" the branch for
    // export has already returned, and ExportCommand::run() answers the option itself.
    if (command == QLatin1String("help") || command == QLatin1String("--help") || command == QLatin1String("-h")) {
        // Only the first word after help is the topic; further words are ignored. Without one the
        // topic is empty, matches no name below and leads to the general text.
        const QString topic = arguments.isEmpty() ? QString() : arguments.first();
        if (topic == QLatin1String("audit"))
            return show(stdout, AuditCommand::help(), 0);
        if (topic == QLatin1String("backup"))
            return show(stdout, BackupCommand::backupHelp(), 0);
        if (topic == QLatin1String("verify-backup"))
            return show(stdout, BackupCommand::verifyHelp(), 0);
        if (topic == QLatin1String("restore"))
            return show(stdout, BackupCommand::restoreHelp(), 0);
        if (topic == QLatin1String("export"))
            return show(stdout, ExportCommand::help(), 0);
        if (topic == QLatin1String("import"))
            return show(stdout, ExportCommand::importHelp(), 0);
        if (topic == QLatin1String("engine"))
            return show(stdout, EngineCommand::help(), 0);
        if (topic == QLatin1String("move-to-postgres"))
            return show(stdout, MoveCommand::help(), 0);
        // A topic that is no command also ends here, with status 0: "help nothing" prints the list
        // of commands, from which the right name can be taken.
        return show(stdout, overview(), 0);
    }
    // The word is repeated before the list, so that a typing mistake is easy to spot. Status 2
    // tells a script that no command was run.
    return show(stderr,
                AdminTexts::pick("Unknown command: ", QStringLiteral("أمر غير معروف: ")) + command + QLatin1Char('\n') + overview(),
                2);
}
