/*
 * Prints which database engine an installation uses. run() turns the arguments into a home folder,
 * reads the paths record found from it to learn the data folder, and reads the engine choice from
 * there; each step needs the result of the one before. Problems go to the error stream with status
 * 2, the answer and the help to standard output with status 0.
 */
#include "EngineCommand.h"

#include "AdminTexts.h"
#include "EngineChoice.h"
#include "InstallLayout.h"
#include "PathsRecord.h"

#include <QDir>

#include <cstdio>

namespace EngineCommand {

namespace {

// Hands back the status it was given, so that run() can print and leave in one statement.
int print(FILE *stream, const QString &text, int status)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    return status;
}

} // namespace

QString help()
{
    return AdminTexts::pick("Usage: marqelo-admin engine --home DIR\n"
                            "Shows the database engine of the installation (DataBase/engine.ini): SQLite files, or the\n"
                            "PostgreSQL server, database and user. Exit status 0, or 2 when it cannot be read.\n",
                            QStringLiteral("الاستعمال: marqelo-admin engine --home DIR\n"
                                           "يعرض محرك قاعدة البيانات في التثبيت (DataBase/engine.ini): ملفات SQLite، أو خادم "
                                           "PostgreSQL وقاعدة البيانات والمستخدم. حالة الخروج 0، أو 2 إن تعذرت القراءة.\n"));
}

int run(const QStringList &arguments)
{
    QString home;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("--help"))
            return print(stdout, help(), 0);
        // A --home in last place has no value to take and ends in the else branch. Given twice,
        // the later one counts.
        if (arguments.at(i) == QLatin1String("--home") && i + 1 < arguments.size())
            home = arguments.at(++i);
        else
            return print(stderr, AdminTexts::pick("Unknown argument: ", QStringLiteral("وسيط غير معروف: ")) + arguments.at(i)
                                     + QLatin1Char('\n') + help(),
                         2);
    }
    if (home.isEmpty())
        return print(stderr, AdminTexts::pick("--home is required\n", QStringLiteral("الوسيط --home مطلوب\n")) + help(), 2);
    QString error;
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(QDir(home).absolutePath()), &error);
    // The record can be unusable without an error text; the general message then stands in, so
    // that a reason is printed either way.
    if (!paths.isConfigured())
        return print(stderr, (error.isEmpty() ? AdminTexts::pick("The paths file is not set up", QStringLiteral("ملف المسارات غير مهيأ")) : error)
                                 + QLatin1Char('\n'),
                     2);
    const QString dataDir = paths.field(PathsRecord::DataDir);
    const std::optional<EngineChoice> choice = EngineChoice::read(dataDir, &error);
    if (!choice)
        return print(stderr, error + QLatin1Char('\n'), 2);
    return print(stdout, choice->description() + QLatin1Char('\n'), 0);
}

} // namespace EngineCommand
