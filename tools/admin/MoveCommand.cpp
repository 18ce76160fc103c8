/*
 * Moves an installation's SQLite data to a PostgreSQL server by way of ServerMove. run() checks
 * the arguments, the server URL and the paths record in that order, so that a mistake in any of
 * them ends the command before the move begins. While the move runs, a callback draws progress on
 * the error stream; the result and the speed go to standard output afterwards.
 */
#include "MoveCommand.h"

#include "AdminTexts.h"
#include "EngineChoice.h"
#include "InstallLayout.h"
#include "PathsRecord.h"
#include "ServerMove.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

namespace MoveCommand {

namespace {

int print(FILE *stream, const QString &text, int status)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    // The progress bar ends without a newline, so a line-buffered stream would hold it back; the
    // flush shows each state at once.
    std::fflush(stream);
    return status;
}

} // namespace

QString help()
{
    return AdminTexts::pick(
        "Usage: marqelo-admin move-to-postgres --home DIR --server postgresql://USER@HOST:PORT/DATABASE\n"
        "Copies every table of the installation's SQLite databases into the empty PostgreSQL database in one\n"
        "transaction, compares row counts and checksums, then writes DataBase/engine.ini and renames the SQLite\n"
        "files aside. The password is never given here: libpq reads ~/.pgpass, PGPASSFILE or a service file.\n"
        "Exit status 0 moved, 2 nothing moved.\n",
        QStringLiteral("الاستعمال: marqelo-admin move-to-postgres --home DIR --server postgresql://USER@HOST:PORT/DATABASE\n"
                       "ينسخ جداول قواعد بيانات SQLite في التثبيت كلها إلى قاعدة بيانات PostgreSQL فارغة في معاملة واحدة، "
                       "ويقارن عدد الصفوف وبصماتها، ثم يكتب DataBase/engine.ini ويغيّر أسماء ملفات SQLite.\n"
                       "لا تُكتب كلمة المرور هنا: تقرؤها libpq من ‎~/.pgpass‎ أو PGPASSFILE أو ملف الخدمة.\n"
                       "حالة الخروج 0 عند النقل، و2 إن لم يُنقل شيء.\n"));
}

int run(const QStringList &arguments)
{
    QString home;
    QString url;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help"))
            return print(stdout, help(), 0);
        if (argument == QLatin1String("--home") && i + 1 < arguments.size())
            home = arguments.at(++i);
        else if (argument == QLatin1String("--server") && i + 1 < arguments.size())
            url = arguments.at(++i);
        else
            return print(stderr, AdminTexts::pick("Unknown argument: ", QStringLiteral("وسيط غير معروف: ")) + argument
                                     + QLatin1Char('\n') + help(),
                         2);
    }
    if (home.isEmpty() || url.isEmpty())
        return print(stderr, AdminTexts::pick("--home and --server are required\n", QStringLiteral("الوسيطان --home و --server مطلوبان\n"))
                                 + help(),
                     2);
    QString error;
    // Parsed before the installation is looked at: a malformed URL needs no paths record to be
    // refused.
    const std::optional<EngineChoice> target = EngineChoice::fromUrl(url, &error);
    if (!target)
        return print(stderr, error + QLatin1Char('\n'), 2);
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(QDir(home).absolutePath()), &error);
    if (!paths.isConfigured())
        return print(stderr, (error.isEmpty() ? QStringLiteral("ملف المسارات غير مهيأ") : error) + QLatin1Char('\n'), 2);

    // Asked of the error stream, because the bar is drawn there. With standard output sent to a
    // file the bar still shows; with the error stream sent to a file, no carriage returns fill it.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QElapsedTimer timer;
    timer.start();
    const ServerMove::Result result = ServerMove::run(
        paths.field(PathsRecord::DataDir), *target, [&](const QString &table, qint64 done, qint64 total) {
            if (!terminal)
                return;
            const int width = 30;
            // Whole cells, rounded down: 250 of 1000 rows give 30 * 250 / 1000 = 7, so 7 marks and
            // 23 dots. A table without rows shows a full bar, which also avoids a division by
            // zero. The product is computed in 64 bits, since done is a qint64.
            const int filled = total > 0 ? int(width * done / total) : width;
            print(stderr,
                  QStringLiteral("\r%1 [%2%3] %4/%5")
                      .arg(table, -10)
                      .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('.')))
                      .arg(done)
                      .arg(total),
                  0);
        });
    // Ends the bar's line, after a failure too, so that the message below starts on a line of its
    // own.
    if (terminal)
        print(stderr, QStringLiteral("\n"), 0);
    if (!result.ok)
        return print(stderr, result.message + QLatin1Char('\n'), 2);
    // At least one millisecond is counted, so the division below has no zero divisor. For example,
    // 5000 rows in 2500 ms are 2.5 seconds and 2000 rows per second.
    const double seconds = qMax<qint64>(1, timer.elapsed()) / 1000.0;
    return print(stdout,
                 result.message + QLatin1Char('\n')
                     + AdminTexts::pick("Rows per second: ", QStringLiteral("صفوف في الثانية: "))
                     + QString::number(qint64(result.rows / seconds)) + QLatin1Char('\n'),
                 0);
}

} // namespace MoveCommand
