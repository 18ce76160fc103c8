/*
 * Runs the archive audit from the command line: arguments become audit options, and the findings
 * become text or JSON plus an exit status. The arguments are read first, and a bad one ends the
 * run with the usage text before the installation is touched. The audit is then opened for the
 * home folder and run, and its report is printed. Results and requested help go to standard
 * output, while errors and the progress bar go to standard error, so redirected output holds the
 * report alone.
 */
#include "AuditCommand.h"

#include "AdminTexts.h"
#include "ArchiveAudit.h"
#include "PathsRecord.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cstdio>
#include <unistd.h>

namespace AuditCommand {

namespace {

// The text goes out as UTF-8 by byte count and not as a printf format, so percent signs in paths
// or messages are written as they are.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// Returning 2 lets callers pass the result straight on as the exit status that the help text gives
// for an audit that could not run.
int usage(const QString &problem)
{
    print(stderr, problem + QLatin1Char('\n') + help());
    return 2;
}

// Decimal megabytes with one digit after the point: 2340000 bytes give "2.3".
QString megabytes(qint64 bytes)
{
    return QString::number(double(bytes) / 1e6, 'f', 1);
}

} // namespace

// The exit statuses and options are spelled out in both languages, so a change to the parsing in
// run() has to be made in both texts.
QString help()
{
    return AdminTexts::pick(
        "Usage: marqelo-admin audit --home DIR [--volume N] [--since D/M/YYYY] [--json]\n"
        "Hashes the archive's stored files again (SHA-256) and compares them with their recorded digests.\n"
        "Reports missing, changed and unexpected files (a file no item names), and unrecorded ones\n"
        "(stored without a digest: their digest is recorded now). Seals the full volumes that are sound\n"
        "(manifest-sha256.txt, volume-info.txt).\n"
        "  --home DIR        the installation folder (its COM/pathes.txt names the shared folders)\n"
        "  --volume N        only volume folder SerN\n"
        "  --since D/M/YYYY  only items archived on or after that day\n"
        "  --json            the report as JSON on standard output\n"
        "Exit status: 0 all sound, 1 findings, 2 the audit could not run.\n",
        QStringLiteral(
            "الاستعمال: marqelo-admin audit --home DIR [--volume N] [--since D/M/YYYY] [--json]\n"
            "يعيد حساب بصمات (SHA-256) الملفات المحفوظة في الأرشيف ويقارنها بالبصمات المسجلة.\n"
            "يبلغ عن الملفات المفقودة والمتغيرة وغير المتوقعة (ملف لا يسميه أي عنصر)، وغير المسجلة\n"
            "(محفوظة بلا بصمة: تسجل بصمتها الآن). ويختم المجلدات الممتلئة السليمة\n"
            "(manifest-sha256.txt و volume-info.txt).\n"
            "  --home DIR        مجلد التثبيت (يسمي ملفه COM/pathes.txt المجلدات المشتركة)\n"
            "  --volume N        المجلد SerN وحده\n"
            "  --since D/M/YYYY  العناصر المؤرشفة في ذلك اليوم أو بعده فقط\n"
            "  --json            التقرير بصيغة JSON على المخرج القياسي\n"
            "حالة الخروج: 0 كل شيء سليم، 1 توجد ملاحظات، 2 تعذر إجراء التدقيق.\n"));
}

int run(const QStringList &arguments)
{
    QString home;
    ArchiveAudit::Options options;
    bool json = false;
    // Arguments are handled from left to right: the first bad one or a help request ends the run,
    // and a repeated option keeps its last value.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        // Takes the word after the option and moves i onto it, so that the loop does not read it
        // again as an option. When the option is the last word, it returns false and leaves *out
        // alone.
        const auto value = [&](QString *out) {
            if (i + 1 >= arguments.size())
                return false;
            *out = arguments.at(++i);
            return true;
        };
        QString text;
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            print(stdout, help());
            return 0;
        } else if (argument == QLatin1String("--json")) {
            json = true;
        } else if (argument == QLatin1String("--home")) {
            if (!value(&home))
                return usage(AdminTexts::pick("--home needs a folder", QStringLiteral("يحتاج --home إلى مجلد")));
        } else if (argument == QLatin1String("--volume")) {
            bool ok = false;
            // A missing value leaves ok false, so it gets the same message as "abc" or "-3"; 0
            // converts but is refused too.
            const uint volume = value(&text) ? text.toUInt(&ok) : 0;
            if (!ok || volume == 0)
                return usage(AdminTexts::pick("--volume needs a volume number", QStringLiteral("يحتاج --volume إلى رقم مجلد")));
            options.volume = volume;
        } else if (argument == QLatin1String("--since")) {
            // A missing value gives a null date, which is invalid, so one check covers both it and
            // an unreadable date.
            options.since = value(&text) ? PathsRecord::parseDate(text) : QDate();
            if (!options.since.isValid())
                return usage(AdminTexts::pick("--since needs a date D/M/YYYY", QStringLiteral("يحتاج --since إلى تاريخ بالشكل D/M/YYYY")));
        } else {
            return usage(AdminTexts::pick("Unknown argument: ", QStringLiteral("وسيط غير معروف: ")) + argument);
        }
    }
    // Checked after the loop because --home may stand anywhere; an empty value counts as none.
    if (home.isEmpty())
        return usage(AdminTexts::pick("--home is required", QStringLiteral("الوسيط --home مطلوب")));

    QString error;
    const std::optional<ArchiveAudit> audit = ArchiveAudit::forInstallation(QDir(home).absolutePath(), &error);
    if (!audit) {
        print(stderr, AdminTexts::pick("The audit could not run: ", QStringLiteral("تعذر إجراء التدقيق: ")) + error + QLatin1Char('\n'));
        return 2;
    }

    // Standard error is tested, not standard output, so the bar still shows when the report is
    // sent to a file, and log files get no bar.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    QElapsedTimer clock;
    clock.start();
    // No percentage equals -1, so the first call draws even at 0%.
    qint64 shown = -1;
    const auto progress = [&](qint64 done, qint64 total) {
        if (!terminal)
            return;
        // The bar is redrawn only when the whole percentage changes, however often the audit
        // calls. A total of 0 counts as complete, which also avoids dividing by zero. With 50 of
        // 200 MB done, percent is 25 and 10 of the 40 cells are filled; the carriage return then
        // overwrites the previous bar.
        const int percent = total > 0 ? int(done * 100 / total) : 100;
        if (percent == shown)
            return;
        shown = percent;
        constexpr int Width = 40;
        const int filled = percent * Width / 100;
        print(stderr, QStringLiteral("\r[%1%2] %3% %4/%5 MB")
                          .arg(QString(filled, QLatin1Char('#')), QString(Width - filled, QLatin1Char(' ')))
                          .arg(percent, 3)
                          .arg(megabytes(done), megabytes(total)));
    };
    const ArchiveAudit::Report report = audit->run(options, progress);
    // Ends the bar's line, so that an error message or the report starts on a fresh one.
    if (terminal)
        print(stderr, QStringLiteral("\n"));
    if (!report.error.isEmpty()) {
        print(stderr, AdminTexts::pick("The audit could not run: ", QStringLiteral("تعذر إجراء التدقيق: ")) + report.error + QLatin1Char('\n'));
        // With --json a failed run goes on to print its report as JSON, so the reader of standard
        // output still gets a document; the exit status then comes from the report.
        if (!json)
            return 2;
    }

    const bool arabic = AdminTexts::arabic();
    if (json) {
        print(stdout, QString::fromUtf8(ArchiveAudit::toJson(report)));
        return report.exitStatus();
    }
    for (const ArchiveAudit::Finding &f : report.findings) {
        // All four texts go into one arg() call, which fills the markers in a single pass: a path
        // containing "%4" is printed unchanged. Chained calls would replace it.
        print(stdout, QStringLiteral("%1\t%2/%3\t%4\n")
                          .arg(ArchiveAudit::kindName(f.kind, arabic), f.volume, f.path, f.detail));
    }
    for (const QString &volume : report.sealed)
        print(stdout, AdminTexts::pick("sealed\t", QStringLiteral("ختم\t")) + volume + QLatin1Char('\n'));
    // The clock started after the installation was opened, so the time covers the audit and the
    // printing of the findings.
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    // Each arg() fills the lowest marker left, so the order of the calls fixes what %1 to %7 mean,
    // and both translations must use the numbers alike.
    print(stdout, AdminTexts::pick("%1 files, %2 MB hashed in %3 s: %4 missing, %5 changed, %6 unexpected, %7 unrecorded (recorded now)\n",
                                   QStringLiteral("%1 ملفا، %2 ميغابايت في %3 ثانية: %4 مفقود، %5 متغير، %6 غير متوقع، %7 غير مسجل (سجل الآن)\n"))
                      .arg(report.files)
                      .arg(megabytes(report.bytesHashed))
                      .arg(QString::number(seconds, 'f', 2))
                      .arg(report.count(ArchiveAudit::Kind::Missing))
                      .arg(report.count(ArchiveAudit::Kind::Changed))
                      .arg(report.count(ArchiveAudit::Kind::Unexpected))
                      .arg(report.count(ArchiveAudit::Kind::Unrecorded)));
    return report.exitStatus();
}

} // namespace AuditCommand
