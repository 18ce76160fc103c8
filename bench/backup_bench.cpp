// The backup of an installation beside `cp -r` of the same folders, in the same run: a first
// backup, a second one with nothing changed, and the export of the cards in items per second.
//   marqelo-backup-bench [MEGABYTES [ROWS [CARDS_EXPORTED]]]   (defaults 1024, 1000000, 10000)
// The files are MEGABYTES stored copies of 1 MB in volume Ser1, one per file item; ROWS item
// rows in Arch.db (texts of about 200 characters; the rows past the files are text items); the
// export covers the first CARDS_EXPORTED cards.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <cstdio>

#include "ArchiveBackup.h"
#include "CUserSet.h"
#include "CardExport.h"
#include "Database.h"
#include "InstallLayout.h"
#include "LoginUser.h"
#include "PathsRecord.h"

namespace {

double seconds(QElapsedTimer &clock)
{
    const double s = double(clock.nsecsElapsed()) / 1e9;
    clock.restart();
    return s;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const qint64 megabytes = args.size() > 1 ? args.at(1).toLongLong() : 1024;
    const int rows = args.size() > 2 ? args.at(2).toInt() : 1000000;
    const int exported = args.size() > 3 ? args.at(3).toInt() : 10000;

    QTemporaryDir dir;
    const QString home = dir.path();
    const QString data = home + QStringLiteral("/DataBase");
    const QString server = home + QStringLiteral("/FileServer");
    QDir().mkpath(data);
    QDir().mkpath(server + QStringLiteral("/Ser1"));
    QDir().mkpath(home + QStringLiteral("/COM"));
    QString error;
    if (!Database::create(data, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    PathsRecord paths;
    paths.setField(PathsRecord::DataDir, data);
    paths.setField(PathsRecord::ServerDir, server);
    paths.write(InstallLayout::pathsFile(home));

    // The rows: three items a card, a stored copy of 1 MB for each while there are megabytes
    // left to write.
    {
    QSqlDatabase db = Database::connection(data, DbFile::Arch);
    QRandomGenerator random(7);
    const int files = int(megabytes);
    db.transaction();
    QSqlQuery insert(db);
    // Rows past the stored copies are texts, which have no file: every file item has its copy.
    insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s2, s5, s6, s7, m3, d1) "
                                  "VALUES (?, ?, ?, '@1@', 'بطاقة', ?, 'إيجار', 'Ser1', ?, '2024-01-05T00:00:00')"));
    QByteArray block(1 << 20, Qt::Uninitialized);
    for (int i = 0; i < rows; ++i) {
        const int card = 1 + i / 3;
        const int item = 1 + i % 3;
        const QString name = QStringLiteral("وثيقة %1.pdf").arg(i);
        insert.addBindValue(card);
        insert.addBindValue(item);
        insert.addBindValue(i < files ? 1 : 55);
        insert.addBindValue(i < files ? name : QString());
        insert.addBindValue(QStringLiteral("مستشفى الأمل، عقد إيجار رقم %1 ").arg(i).repeated(5));
        insert.exec();
        if (i < files) {
            for (qsizetype k = 0; k < block.size(); k += 8)
                *reinterpret_cast<quint64 *>(block.data() + k) = random.generate64();
            QFile f(server + QStringLiteral("/Ser1/%1&%2&%3").arg(card).arg(item).arg(name));
            f.open(QIODevice::WriteOnly);
            f.write(block);
        }
    }
    QSqlQuery(db).exec(QStringLiteral("UPDATE FILESERVER SET n9 = %1 WHERE sn = 1").arg(1 + (rows - 1) / 3));
    db.commit();
    insert = QSqlQuery();
    }
    Database::closeThreadConnections();

    QTemporaryDir out;
    QDir().mkpath(out.filePath(QStringLiteral("cp")));
    QElapsedTimer clock;
    clock.start();
    QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cp -r \"$1\" \"$2\" \"$3\" && sync"), QStringLiteral("sh"),
                                             data, server, out.filePath(QStringLiteral("cp"))});
    const double copy = seconds(clock);
    const ArchiveBackup::Report first = ArchiveBackup::take(home, out.filePath(QStringLiteral("backups")));
    const double firstTime = seconds(clock);
    const ArchiveBackup::Report second = ArchiveBackup::take(home, out.filePath(QStringLiteral("backups")));
    const double secondTime = seconds(clock);
    if (!first.error.isEmpty() || !second.error.isEmpty()) {
        std::fprintf(stderr, "%s%s\n", qPrintable(first.error), qPrintable(second.error));
        return 1;
    }
    std::printf("%lld MB of files, %d rows (Arch.db %.0f MB)\n", megabytes, rows,
                double(QFileInfo(Database::filePath(data, DbFile::Arch)).size()) / 1e6);
    std::printf("cp -r:          %.2f s\n", copy);
    std::printf("first backup:   %.2f s (%.2fx cp -r), %lld files read\n", firstTime, firstTime / copy, first.readFiles);
    std::printf("second backup:  %.2f s (%.2fx cp -r), %lld files read\n", secondTime, secondTime / copy, second.readFiles);

    LoginUser user;
    user.name = QStringLiteral("BENCH");
    user.search = PermissionGranted;
    user.classList = QStringLiteral("@1@");
    {
        QSqlDatabase classes = Database::connection(data, DbFile::Classes);
        QSqlQuery(classes).exec(QStringLiteral("INSERT INTO Class (s1, s2, n5) VALUES ('1', 'عقود', 1)"));
    }
    CardExport::Options options;
    options.to = QDate(2024, 1, 5);
    // Only the first cards: the rows of the others are moved a day later.
    QSqlQuery(Database::connection(data, DbFile::Arch))
        .exec(QStringLiteral("UPDATE FILESERVER SET d1 = '2024-01-06T00:00:00' WHERE n1 > %1").arg(exported));
    clock.restart();
    const CardExport::Report report = CardExport::run(home, user, out.filePath(QStringLiteral("export")), options);
    const double exportTime = seconds(clock);
    if (!report.error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(report.error));
        return 1;
    }
    std::printf("export:         %lld cards, %lld items, %lld files in %.2f s: %.0f items/s\n", report.cards, report.items,
                report.files, exportTime, double(report.items) / exportTime);
    return 0;
}
