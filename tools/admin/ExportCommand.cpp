/*
 * Runs the export and the import of cards from the command line. run() and runImport() take the
 * same course: collect the options, require four of them, log the user in through logIn(), hand
 * the login to CardExport or CardImport, then print the report. The login comes first because both
 * work with that user's LoginUser. Errors go to the error stream with status 2; warnings and the
 * closing counts go to standard output, and a single warning turns status 0 into 1.
 */
#include "ExportCommand.h"

#include "AdminTexts.h"
#include "CardExport.h"
#include "CardImport.h"
#include "LoginService.h"
#include "PathsRecord.h"
#include "InstallLayout.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <optional>

namespace ExportCommand {

namespace {

// Writes UTF-8 whatever the locale's encoding is. The length passed on is that of the bytes, not
// of the text: an Arabic letter is one QChar but two bytes.
void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

// For the export only, since it adds help(), the export's text. runImport() prints its own
// messages with importHelp().
int usage(const QString &problem)
{
    print(stderr, problem + QLatin1Char('\n') + help());
    return 2;
}

} // namespace

QString help()
{
    return AdminTexts::pick(
        "Usage: marqelo-admin export --home DIR --to FOLDER --user NAME --password-file FILE\n"
        "                            [--from D/M/YYYY] [--to-date D/M/YYYY] [--class CODE]\n"
        "Exports the cards the user may search into the new or empty FOLDER: card-NNNNNN/card.json with\n"
        "the card's stored files, cards.csv (one row per item), classes.json and manifest-sha256.txt.\n"
        "The first line of FILE is the user's password.\n"
        "Exit status: 0 exported, 1 exported with warnings, 2 nothing exported.\n",
        QStringLiteral(
            "الاستعمال: marqelo-admin export --home DIR --to FOLDER --user NAME --password-file FILE\n"
            "                            [--from D/M/YYYY] [--to-date D/M/YYYY] [--class CODE]\n"
            "يصدر البطاقات التي يحق للمستخدم البحث فيها إلى المجلد الجديد أو الفارغ FOLDER: card-NNNNNN/card.json\n"
            "مع ملفات البطاقة المحفوظة، و cards.csv (سطر لكل عنصر)، و classes.json و manifest-sha256.txt.\n"
            "السطر الأول من FILE كلمة سر المستخدم.\n"
            "حالة الخروج: 0 تم التصدير، 1 تم مع تنبيهات، 2 لم يصدر شيء.\n"));
}

namespace {

// The user named, logged in with the first line of the password file; none with the reason
// printed.
std::optional<LoginUser> logIn(const QString &home, const QString &user, const QString &passwordFile)
{
    QFile file(passwordFile);
    if (!file.open(QIODevice::ReadOnly)) {
        print(stderr, AdminTexts::pick("Cannot read the password file: ", QStringLiteral("تعذرت قراءة ملف كلمة السر: "))
                          + file.errorString() + QLatin1Char('\n'));
        return std::nullopt;
    }
    // Only the first line is used, and at most 4096 bytes of it; whatever follows in the file is
    // ignored.
    QByteArray line = file.readLine(4096);
    // Takes off the line end of either convention: "secret\r\n" gives "secret". Spaces stay, as
    // they may belong to the password. An empty file gives an empty password, which is left to the
    // login check to judge.
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    const QString dataDir = PathsRecord::read(InstallLayout::pathsFile(home)).field(PathsRecord::DataDir);
    // The user is checked against the data folder of the installation named by --home, so the same
    // name and password may be refused by another installation.
    const LoginResult login = LoginService::check(dataDir, user, QString::fromUtf8(line));
    if (login.status != LoginResult::Status::Ok) {
        print(stderr, AdminTexts::pick("Login refused: ", QStringLiteral("رفض الدخول: ")) + login.message + QLatin1Char('\n'));
        return std::nullopt;
    }
    return login.user;
}

} // namespace

QString importHelp()
{
    return AdminTexts::pick("Usage: marqelo-admin import --home DIR --from FOLDER --user NAME --password-file FILE\n"
                            "Reads an export (marqelo-admin export) into the installation: every card a new card with its\n"
                            "files and texts, classes matched by code or made. An export with a changed or missing file is\n"
                            "refused; a card whose names lead out of its folder is left out.\n"
                            "Exit status: 0 imported, 1 imported with warnings, 2 nothing imported.\n",
                            QStringLiteral("الاستعمال: marqelo-admin import --home DIR --from FOLDER --user NAME --password-file FILE\n"
                                           "يقرأ تصديرا (marqelo-admin export) إلى التثبيت: كل بطاقة بطاقة جديدة بملفاتها ونصوصها،\n"
                                           "والأصناف تطابق برموزها أو تنشأ. يرفض تصدير فيه ملف متغير أو مفقود، وتترك بطاقة\n"
                                           "تخرج أسماؤها من مجلدها.\n"
                                           "حالة الخروج: 0 تم الاستيراد، 1 تم مع تنبيهات، 2 لم يستورد شيء.\n"));
}

int runImport(const QStringList &arguments)
{
    // Here from is the folder to read, while in run() the option of the same name is a date.
    QString home, from, user, passwordFile;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            print(stdout, importHelp());
            return 0;
        }
        // Apart from help, each option takes a value, so this check stands before the names are
        // compared. An unknown word in last place is therefore reported as needing a value, not as
        // unknown.
        if (i + 1 >= arguments.size()) {
            print(stderr, AdminTexts::pick("%1 needs a value", QStringLiteral("يحتاج %1 إلى قيمة")).arg(argument) + QLatin1Char('\n') + importHelp());
            return 2;
        }
        // Steps over the value as well, so that it is not read as an option: after --user, the
        // word --help is taken as a user name.
        const QString value = arguments.at(++i);
        if (argument == QLatin1String("--home")) {
            home = value;
        } else if (argument == QLatin1String("--from")) {
            from = value;
        } else if (argument == QLatin1String("--user")) {
            user = value;
        } else if (argument == QLatin1String("--password-file")) {
            passwordFile = value;
        } else {
            print(stderr, AdminTexts::pick("Unknown argument: ", QStringLiteral("وسيط غير معروف: ")) + argument + QLatin1Char('\n') + importHelp());
            return 2;
        }
    }
    // An option given with an empty value counts as not given.
    if (home.isEmpty() || from.isEmpty() || user.isEmpty() || passwordFile.isEmpty()) {
        print(stderr, AdminTexts::pick("--home, --from, --user and --password-file are required",
                                       QStringLiteral("الوسائط --home و --from و --user و --password-file مطلوبة"))
                          + QLatin1Char('\n') + importHelp());
        return 2;
    }
    // Made absolute once, so that the login and the import are given the same path for the
    // installation.
    const QString homeDir = QDir(home).absolutePath();
    const std::optional<LoginUser> login = logIn(homeDir, user, passwordFile);
    if (!login)
        return 2;
    const CardImport::Report report = CardImport::run(homeDir, *login, QDir(from).absolutePath());
    // Looked at before the rest of the report: with an error set nothing was imported, and counts
    // would mislead.
    if (!report.error.isEmpty()) {
        print(stderr, AdminTexts::pick("Not imported: ", QStringLiteral("لم يتم الاستيراد: ")) + report.error + QLatin1Char('\n'));
        return 2;
    }
    for (const QString &warning : report.warnings)
        print(stdout, AdminTexts::pick("warning\t", QStringLiteral("تنبيه\t")) + warning + QLatin1Char('\n'));
    print(stdout, AdminTexts::pick("%1 cards, %2 items imported\n", QStringLiteral("استوردت %1 بطاقة، %2 عنصرا\n"))
                      .arg(report.cards)
                      .arg(report.items));
    return report.warnings.isEmpty() ? 0 : 1;
}

int run(const QStringList &arguments)
{
    QString home, to, user, passwordFile, classCode;
    // The class and the two dates keep their defaults unless their options are given; they are not
    // among the required ones.
    CardExport::Options options;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--help") || argument == QLatin1String("-h")) {
            print(stdout, help());
            return 0;
        }
        if (i + 1 >= arguments.size())
            return usage(AdminTexts::pick("%1 needs a value", QStringLiteral("يحتاج %1 إلى قيمة")).arg(argument));
        const QString value = arguments.at(++i);
        if (argument == QLatin1String("--home")) {
            home = value;
        } else if (argument == QLatin1String("--to")) {
            to = value;
        } else if (argument == QLatin1String("--user")) {
            user = value;
        } else if (argument == QLatin1String("--password-file")) {
            passwordFile = value;
        } else if (argument == QLatin1String("--class")) {
            options.classCode = value;
        } else if (argument == QLatin1String("--from") || argument == QLatin1String("--to-date")) {
            // Both dates share this branch; the option's name then decides which end of the range
            // is set. In the D/M/YYYY order of the help, 3/4/2024 is 3 April. A value that is no
            // date ends the run here, before any login, and does not reach CardExport as an
            // invalid date.
            const QDate date = PathsRecord::parseDate(value);
            if (!date.isValid())
                return usage(AdminTexts::pick("%1 needs a date D/M/YYYY", QStringLiteral("يحتاج %1 إلى تاريخ بالشكل D/M/YYYY")).arg(argument));
            (argument == QLatin1String("--from") ? options.from : options.to) = date;
        } else {
            return usage(AdminTexts::pick("Unknown argument: ", QStringLiteral("وسيط غير معروف: ")) + argument);
        }
    }
    if (home.isEmpty() || to.isEmpty() || user.isEmpty() || passwordFile.isEmpty())
        return usage(AdminTexts::pick("--home, --to, --user and --password-file are required",
                                      QStringLiteral("الوسائط --home و --to و --user و --password-file مطلوبة")));
    const QString homeDir = QDir(home).absolutePath();
    const std::optional<LoginUser> login = logIn(homeDir, user, passwordFile);
    if (!login)
        return 2;
    // The login goes along because it decides which cards are exported: those this user may
    // search.
    const CardExport::Report report = CardExport::run(homeDir, *login, QDir(to).absolutePath(), options);
    if (!report.error.isEmpty()) {
        print(stderr, AdminTexts::pick("Not exported: ", QStringLiteral("لم يتم التصدير: ")) + report.error + QLatin1Char('\n'));
        return 2;
    }
    for (const QString &warning : report.warnings)
        print(stdout, AdminTexts::pick("warning\t", QStringLiteral("تنبيه\t")) + warning + QLatin1Char('\n'));
    // Each arg() fills the lowest number still open, so the calls must keep the order of %1, %2
    // and %3, and both languages must use the numbers in the same sense.
    print(stdout, AdminTexts::pick("%1 cards, %2 items, %3 files exported\n", QStringLiteral("صدرت %1 بطاقة، %2 عنصرا، %3 ملفا\n"))
                      .arg(report.cards)
                      .arg(report.items)
                      .arg(report.files));
    // Warnings do not undo the export: 120 cards with one warning give 1, 120 cards without any
    // give 0, so a script can tell the two apart.
    return report.warnings.isEmpty() ? 0 : 1;
}

} // namespace ExportCommand
