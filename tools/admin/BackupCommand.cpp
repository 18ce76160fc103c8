/*
 * Runs the three backup commands: each turns its arguments into one call of ArchiveBackup or
 * BackupRestore, and the result into text and an exit status. They share one shape: parse(), then
 * help, then a syntax problem, then the command's own check of the arguments it accepts, then the
 * call under a ProgressBar, then the error or the report. Results go to standard output, errors
 * and the bar to standard error, so redirected output holds no bar. Nothing is kept between calls.
 */
#include "BackupCommand.h"

#include "AdminTexts.h"
#include "ArchiveBackup.h"
#include "BackupRestore.h"

#include <QDir>
#include <QElapsedTimer>

#include <cstdio>
#include <unistd.h>

namespace BackupCommand {

namespace {

// Writes UTF-8 whatever the locale, and by byte count, with no format string involved: a "%" in a
// path is just a character.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Returns 2 so that a command can end with `return usage(...)`. The help texts bring their own
// final line break, so none is added.
int usage(const QString &problem, const QString &help)
{
    print(stderr, problem + QLatin1Char('\n') + help);
    return 2;
}

// Decimal megabytes with one digit, 1 MB being 1,000,000 bytes: 2340000 gives "2.3", and a file
// under 50,000 bytes shows as "0.0".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

// A bar on standard error, redrawn when the percentage changes; nothing when that is no terminal.
class ProgressBar
{
public:
    // Asked once and kept, so that drawing and the closing line break agree.
    ProgressBar() : m_terminal(::isatty(STDERR_FILENO) == 1) {}
    ~ProgressBar()
    {
        // m_shown is still -1 when no progress was reported; then there is no bar line to end.
        if (m_terminal && m_shown >= 0)
            print(stderr, QStringLiteral("\n"));
    }
    void operator()(qint64 done, qint64 total)
    {
        if (!m_terminal)
            return;
        // qMin holds the bar at 100 when done runs past total, and a total of 0 counts as finished
        // instead of dividing by zero. With 5 of 8 bytes done, 500 / 8 gives 62, and 62 * 40 / 100
        // below gives 24 marks and 16 spaces.
        const int percent = total > 0 ? int(qMin(done, total) * 100 / total) : 100;
        // BackupRestore reports after each block of up to 1 MiB; without this test a large backup
        // would rewrite the line for every block.
        if (percent == m_shown)
            return;
        m_shown = percent;
        constexpr int Width = 40;
        const int filled = percent * Width / 100;
        // The carriage return goes back to the start of the line, so each drawing covers the one
        // before. The bar is 40 wide and the percentage is padded to three places, which keeps the
        // columns still.
        print(stderr, QStringLiteral("\r[%1%2] %3% %4/%5 MB")
                          .arg(QString(filled, QLatin1Char('#')), QString(Width - filled, QLatin1Char(' ')))
                          .arg(percent, 3)
                          .arg(megabytes(done), megabytes(total)));
    }

private:
    bool m_terminal;
    int m_shown = -1;
};

// Holds what any of the three commands may be given; each command refuses the fields it has no use
// for. An option with an empty value looks the same as one not given.
struct Parsed
{
    QString home;
    QString to;
    QStringList positional;
    bool help = false;
    // A finished message for usage(); empty when the arguments parsed.
    QString problem;
};

// One grammar for all three commands, stopping at the first problem. So `--bogus --help` reports
// the argument, while `--help --bogus` shows the help, because the commands look at help before
// problem. An option given twice keeps its last value.
Parsed parse(const QStringList &arguments)
{
    Parsed parsed;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            parsed.help = true;
        } else if (argument == QLatin1String("--home") || argument == QLatin1String("--to")) {
            // Guards the at(++i) below. The value is the next argument as it stands, even one that
            // starts with "--".
            if (i + 1 >= arguments.size()) {
                parsed.problem = AdminTexts::pick("%1 needs a folder", QStringLiteral("يحتاج %1 إلى مجلد")).arg(argument);
                return parsed;
            }
            (argument == QLatin1String("--home") ? parsed.home : parsed.to) = arguments.at(++i);
        } else if (argument.startsWith(QLatin1String("--"))) {
            parsed.problem = AdminTexts::pick("Unknown argument: ", QStringLiteral("وسيط غير معروف: ")) + argument;
            return parsed;
        } else {
            // Single-dash words other than -h arrive here too, so `-x` is taken as a folder name.
            parsed.positional.append(argument);
        }
    }
    return parsed;
}

} // namespace

// The English and Arabic texts state the same options and exit statuses and have to be changed
// together, along with the return values of backup().
QString backupHelp()
{
    return AdminTexts::pick(
        "Usage: marqelo-admin backup --home DIR --to FOLDER\n"
        "Backs up the installation while workstations keep working: a consistent snapshot of the three\n"
        "databases, the data files, the paths file, the received files and the file-server volumes, as a\n"
        "new folder inside FOLDER with manifest-sha256.txt (sha256sum -c). Files an earlier backup in FOLDER\n"
        "holds unchanged (size, time, digest) are linked to it, not copied again.\n"
        "Exit status: 0 done, 1 done with warnings, 2 no backup made.\n",
        QStringLiteral(
            "الاستعمال: marqelo-admin backup --home DIR --to FOLDER\n"
            "ينسخ التثبيت احتياطيا والأجهزة تعمل: لقطة متسقة لقواعد البيانات الثلاث وملفات البيانات وملف المسارات\n"
            "والملفات المستلمة ومجلدات خادم الملفات، في مجلد جديد داخل FOLDER مع manifest-sha256.txt (sha256sum -c).\n"
            "الملفات التي تحويها نسخة سابقة في FOLDER دون تغيير (الحجم والوقت والبصمة) تربط بها ولا تنسخ ثانية.\n"
            "حالة الخروج: 0 تمت، 1 تمت مع تنبيهات، 2 لم تصنع نسخة.\n"));
}

QString verifyHelp()
{
    return AdminTexts::pick("Usage: marqelo-admin verify-backup FOLDER\n"
                            "Checks the latest backup in FOLDER (or the backup FOLDER itself) against its manifest:\n"
                            "names every missing, changed and unexpected file.\n"
                            "Exit status: 0 sound, 1 findings, 2 could not check.\n",
                            QStringLiteral("الاستعمال: marqelo-admin verify-backup FOLDER\n"
                                           "يفحص آخر نسخة احتياطية في FOLDER (أو النسخة FOLDER نفسها) ببصماتها:\n"
                                           "يسمي كل ملف مفقود أو متغير أو غير متوقع.\n"
                                           "حالة الخروج: 0 سليمة، 1 توجد ملاحظات، 2 تعذر الفحص.\n"));
}

// Names no status 1, since restore() returns only 0 or 2.
QString restoreHelp()
{
    return AdminTexts::pick("Usage: marqelo-admin restore FOLDER --to DIR\n"
                            "Lays out a working installation in DIR (missing or empty) from the latest backup in FOLDER:\n"
                            "COM/pathes.txt naming DIR's own DataBase and FileServer folders. A backup with a missing,\n"
                            "changed or refused file is not restored.\n"
                            "Exit status: 0 restored, 2 not restored.\n",
                            QStringLiteral("الاستعمال: marqelo-admin restore FOLDER --to DIR\n"
                                           "ينشئ في DIR (غير موجود أو فارغ) تثبيتا عاملا من آخر نسخة احتياطية في FOLDER:\n"
                                           "يسمي فيه COM/pathes.txt مجلدي DataBase و FileServer في DIR. لا تستعاد نسخة فيها ملف\n"
                                           "مفقود أو متغير أو مرفوض.\n"
                                           "حالة الخروج: 0 استعيدت، 2 لم تستعد.\n"));
}

int backup(const QStringList &arguments)
{
    const Parsed parsed = parse(arguments);
    if (parsed.help) {
        print(stdout, backupHelp());
        return 0;
    }
    if (!parsed.problem.isEmpty())
        return usage(parsed.problem, backupHelp());
    // Bare arguments are refused, so `backup DIR FOLDER` does not run with a guess at which folder
    // is which.
    if (parsed.home.isEmpty() || parsed.to.isEmpty() || !parsed.positional.isEmpty())
        return usage(AdminTexts::pick("--home and --to are required", QStringLiteral("الوسيطان --home و --to مطلوبان")),
                     backupHelp());
    QElapsedTimer clock;
    clock.start();
    ArchiveBackup::Report report;
    {
        // The block ends the bar's life before anything else is printed: its destructor writes the
        // line break, without which the next message would continue on the bar's line.
        ProgressBar bar;
        report = ArchiveBackup::take(QDir(parsed.home).absolutePath(), QDir(parsed.to).absolutePath(),
                                     [&bar](qint64 done, qint64 total) { bar(done, total); });
    }
    // An error means no backup to describe, so neither warnings nor a summary follow it.
    if (!report.error.isEmpty()) {
        print(stderr, AdminTexts::pick("No backup was made: ", QStringLiteral("لم تصنع نسخة احتياطية: ")) + report.error
                          + QLatin1Char('\n'));
        return 2;
    }
    for (const QString &warning : std::as_const(report.warnings))
        print(stdout, AdminTexts::pick("warning\t", QStringLiteral("تنبيه\t")) + warning + QLatin1Char('\n'));
    // The elapsed time is read here, after the call, and turned from nanoseconds into seconds:
    // 1234000000 shows as 1.23.
    print(stdout, AdminTexts::pick("%1: %2 files, %3 MB; read %4 files, %5 MB, in %6 s\n",
                                   QStringLiteral("%1: %2 ملفا، %3 ميغابايت؛ قرئ %4 ملفا، %5 ميغابايت، في %6 ثانية\n"))
                      .arg(QDir::toNativeSeparators(report.generation))
                      .arg(report.files)
                      .arg(megabytes(report.bytes))
                      .arg(report.readFiles)
                      .arg(megabytes(report.readBytes))
                      .arg(QString::number(double(clock.nsecsElapsed()) / 1e9, 'f', 2)));
    // Status 1 still means that a backup exists; a script should treat only 2 as having none.
    return report.warnings.isEmpty() ? 0 : 1;
}

int verify(const QStringList &arguments)
{
    const Parsed parsed = parse(arguments);
    if (parsed.help) {
        print(stdout, verifyHelp());
        return 0;
    }
    if (!parsed.problem.isEmpty())
        return usage(parsed.problem, verifyHelp());
    // --home and --to get through parse() but mean nothing to this command, so they are refused
    // rather than silently ignored.
    if (parsed.positional.size() != 1 || !parsed.home.isEmpty() || !parsed.to.isEmpty())
        return usage(AdminTexts::pick("One backup folder is required", QStringLiteral("مطلوب مجلد نسخ احتياطي واحد")), verifyHelp());
    BackupRestore::Verification result;
    {
        // Captured by reference below: a copy would keep its own m_shown and write its own line
        // break when destroyed.
        ProgressBar bar;
        result = BackupRestore::verify(QDir(parsed.positional.first()).absolutePath(),
                                       [&bar](qint64 done, qint64 total) { bar(done, total); });
    }
    // The check itself failed, which is kept apart from findings: those are a completed check's
    // result and give status 1.
    if (!result.error.isEmpty()) {
        print(stderr, AdminTexts::pick("The backup could not be checked: ", QStringLiteral("تعذر فحص النسخة الاحتياطية: "))
                          + result.error + QLatin1Char('\n'));
        return 2;
    }
    // kindName() does not look up the language itself, so it is asked once here for all the lines.
    const bool arabic = AdminTexts::arabic();
    for (const BackupRestore::Finding &finding : std::as_const(result.findings))
        print(stdout, BackupRestore::kindName(finding.kind, arabic) + QLatin1Char('\t') + finding.path + QLatin1Char('\n'));
    print(stdout, AdminTexts::pick("%1: %2 files, %3 MB checked, %4 findings\n",
                                   QStringLiteral("%1: فحص %2 ملفا، %3 ميغابايت، %4 ملاحظة\n"))
                      .arg(QDir::toNativeSeparators(result.generation))
                      .arg(result.files)
                      .arg(megabytes(result.bytes))
                      .arg(result.findings.size()));
    return result.findings.isEmpty() ? 0 : 1;
}

int restore(const QStringList &arguments)
{
    const Parsed parsed = parse(arguments);
    if (parsed.help) {
        print(stdout, restoreHelp());
        return 0;
    }
    if (!parsed.problem.isEmpty())
        return usage(parsed.problem, restoreHelp());
    // Here --to is the folder to lay the installation out in, whereas backup() takes it as the
    // folder that receives backups.
    if (parsed.positional.size() != 1 || parsed.to.isEmpty() || !parsed.home.isEmpty())
        return usage(AdminTexts::pick("A backup folder and --to are required",
                                      QStringLiteral("مطلوب مجلد نسخ احتياطي والوسيط --to")),
                     restoreHelp());
    BackupRestore::Restored result;
    {
        ProgressBar bar;
        result = BackupRestore::restore(QDir(parsed.positional.first()).absolutePath(), QDir(parsed.to).absolutePath(),
                                        [&bar](qint64 done, qint64 total) { bar(done, total); });
    }
    // BackupRestore clears away what it had copied before it returns an error, so there is no
    // partial result to report.
    if (!result.error.isEmpty()) {
        print(stderr, AdminTexts::pick("Not restored: ", QStringLiteral("لم تستعد النسخة الاحتياطية: ")) + result.error
                          + QLatin1Char('\n'));
        return 2;
    }
    print(stdout, AdminTexts::pick("%1 restored to %2: %3 files, %4 MB\n",
                                   QStringLiteral("استعيدت %1 إلى %2: %3 ملفا، %4 ميغابايت\n"))
                      .arg(QDir::toNativeSeparators(result.generation), QDir::toNativeSeparators(QDir(parsed.to).absolutePath()))
                      .arg(result.files)
                      .arg(megabytes(result.bytes)));
    return 0;
}

} // namespace BackupCommand
