/*
 * Runs backup, verification and restore against throwaway installations, partly through the
 * library calls and partly through the admin program as a separate process, and compares what
 * comes back with what went in. A test builds its installation with makeInstallation, takes one or
 * more backups into a temporary folder, changes or damages something where the case needs it, then
 * checks the reports, the files and the restored databases. Tests share no folders, so their order
 * does not matter. What they do share is process-wide: the hashing cost set once at the start, the
 * observer of durable file steps, and the thread's open database connections.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <vector>

#include <sys/stat.h>

#include "ArchiveBackup.h"
#include "ArchiveQuery.h"
#include "BackupManifest.h"
#include "BackupRestore.h"
#include "CDFSet.h"
#include "DataFiles.h"
#include "Database.h"
#include "DurableFile.h"
#include "EngineChoice.h"
#include "InstallLayout.h"
#include "ItemDigests.h"
#include "LoginService.h"
#include "PasswordHash.h"
#include "PathsRecord.h"
#include "Sha256.h"
#include "UserPasswords.h"

// The backup of an installation, its check and its restore into a new folder, on a small
// archive with Arabic in its fields, stored files with their digests and a page text.
class tst_ArchiveBackup final : public QObject
{
    Q_OBJECT

    struct Installation
    {
        // Removed with all its content when the Installation goes out of scope. QTemporaryDir
        // cannot be copied, so helpers take the Installation by reference.
        QTemporaryDir dir;
        QString home() const { return dir.path(); }
        // Backup generations and restored installations use these same two folder names, which is
        // why the tests can spell out paths such as /DataBase/Arch.db and /FileServer/Ser1 under a
        // generation.
        QString dataDir() const { return dir.filePath(QStringLiteral("DataBase")); }
        QString serverDir() const { return dir.filePath(QStringLiteral("FileServer")); }
    };

    // UTF-8 bytes, not a QString: both the place that sets the password and the one that logs in
    // with it must decode it with QString::fromUtf8, or the Arabic letters would not match.
    static constexpr char Password[] = "كلمة سر 1";

    // Creates missing parent folders, then truncates and rewrites the file in place. An existing
    // file keeps its inode, so writing to a hard link changes its other names too; a test that
    // must alter only one of them has to remove the file first. False if the file cannot be opened
    // or takes fewer bytes than given.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        // QFile does not create folders, so opening a path such as USERS/MASTER/... would fail
        // without this.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // A file that cannot be opened gives a marker text rather than empty bytes, so a missing file
    // is not mistaken for an empty one in a comparison.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    // Cards 1..cards, two file items each (stored copies with digests) and a text item; card 1's
    // picture has a page text.
    static void makeInstallation(Installation &in, int cards)
    {
        QVERIFY(in.dir.isValid());
        QVERIFY(QDir().mkpath(in.dataDir()) && QDir().mkpath(in.home() + QStringLiteral("/COM/ICONS"))
                && QDir().mkpath(in.serverDir() + QStringLiteral("/Ser1")));
        QString error;
        // The database files have to exist before the password, the cards and the digests below
        // can be written into them.
        QVERIFY2(Database::create(in.dataDir(), &error), qPrintable(error));
        // The backup is given only the home folder and learns from this record where the database
        // and the stored files are. The marking value is there to show that a restore keeps the
        // other fields while it changes the two folders.
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, in.dataDir());
        paths.setField(PathsRecord::ServerDir, in.serverDir());
        paths.setField(PathsRecord::Marking, QStringLiteral("بالتاريخ"));
        QVERIFY(paths.write(InstallLayout::pathsFile(in.home())));
        QVERIFY(DataFiles::writeNumber(in.dataDir() + QStringLiteral("/CDSer.da"), 1));
        QVERIFY(DataFiles::writeCompany(in.dataDir() + QStringLiteral("/SCons2.dat"), QStringLiteral("شركة الأمل")));
        QVERIFY(write(in.home() + QStringLiteral("/COM/ICONS/pdf.bmp"), "BM icon"));
        QVERIFY(write(in.dataDir() + QStringLiteral("/USERS/MASTER/وارد.txt"), "received"));
        QVERIFY2(UserPasswords::setPasswordIfEmpty(in.dataDir(), QStringLiteral("MASTER"), QString::fromUtf8(Password), &error),
                 qPrintable(error));

        // All cards go in as one transaction, so the archive gets them in a single commit instead
        // of one for each row.
        QSqlDatabase db = Database::connection(in.dataDir(), DbFile::Arch);
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        // Values are bound by position, so the addBindValue calls below must keep the order of the
        // question marks: n1, n2, n3, s2, s5, s6, m3, m1. The class mark, the volume name Ser1 and
        // the date are literals and take no binding.
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s2, s5, s6, s7, m3, m1, d1) "
                                              "VALUES (?, ?, ?, '@3@', ?, ?, ?, 'Ser1', ?, ?, '2024-01-05T00:00:00')")));
        QList<ItemDigests::Entry> digests;
        for (int card = 1; card <= cards; ++card) {
            for (int item = 1; item <= 3; ++item) {
                const bool text = item == 3;
                const QString name = item == 1 ? QStringLiteral("صورة %1.png").arg(card) : QStringLiteral("عقد %1.pdf").arg(card);
                insert.addBindValue(card);
                insert.addBindValue(item);
                // Item 1 gets 2, item 2 gets 1 and the text item gets 55. Later queries tell a
                // card's text from its files by n3 = 55 alone.
                insert.addBindValue(text ? 55 : item == 1 ? 2 : 1);
                insert.addBindValue(QStringLiteral("بطاقة رقم %1").arg(card));
                insert.addBindValue(text ? QString() : name);
                insert.addBindValue(QStringLiteral("إيجار"));
                // Written with vowel marks, a hamza and a final alef maqsura on purpose: the
                // flexible search test looks for the same words spelled without them. The text
                // item has nothing here, so that search must not find it.
                insert.addBindValue(text ? QString() : QStringLiteral("مُسْتَشْفَى الأمل %1").arg(card));
                insert.addBindValue(text ? QStringLiteral("نص مكتوب") : QString());
                QVERIFY(insert.exec());
                if (text)
                    continue;
                // A stored copy is named card&item&name, so item 2 of card 4 is "4&2&عقد 4.pdf" in
                // the volume folder. The tests build the same form again when they look for a file
                // in a backup or a restored archive.
                const QString stored = QStringLiteral("%1&%2&%3").arg(card).arg(item).arg(name);
                // The content holds the stored name and is repeated ten times the card number, so
                // files differ in both bytes and length and a mix-up between two of them would
                // show.
                const QByteArray bytes = QStringLiteral("محتوى %1").arg(stored).toUtf8().repeated(card * 10);
                QVERIFY(write(in.serverDir() + QStringLiteral("/Ser1/") + stored, bytes));
                // The digest is taken from the very bytes written above. The backup compares its
                // copies with these records, so an installation fresh from here must give no
                // warnings.
                digests.append({card, item, stored, QStringLiteral("Ser1"), Sha256::hexOf(bytes), bytes.size()});
            }
        }
        // The row with sn = 1 is not a card: its n9 holds the number of the last card. Queries
        // that count or list cards leave it out with sn <> 1.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("UPDATE FILESERVER SET n9 = %1 WHERE sn = 1").arg(cards)));
        // The page text is tied to the picture by the sn of its row, which the insert looks up
        // from card 1, item 1 instead of assuming a number.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text, item_sn) "
                                                  "SELECT 1, 1, 1, 'تقرير طبي', sn FROM FILESERVER WHERE n1 = 1 AND n2 = 1")));
        QVERIFY(db.commit());
        QVERIFY2(ItemDigests::record(in.dataDir(), digests, &error), qPrintable(error));
    }

    // Every row of every table of a database file, as text, in key order.
    static QStringList rows(const QString &path)
    {
        // The path makes the connection name differ for each file, and the prefix keeps it apart
        // from connections opened elsewhere under the plain path.
        const QString name = QStringLiteral("rows|") + path;
        QStringList all;
        {
            // The handle lives in an inner block because removeDatabase, after it, may be called
            // only once no QSqlDatabase or QSqlQuery still uses the connection.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            // Read only, so that looking at a database neither changes it nor creates an empty one
            // where the file is missing, as SQLite otherwise would.
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            if (!db.open())
                return {QStringLiteral("cannot open")};
            QStringList tables = db.tables();
            // Sorted so that the comparison does not depend on the order in which the tables were
            // created.
            tables.sort();
            for (const QString &table : tables) {
                if (table.contains(QLatin1String("_fts")) || table.contains(QLatin1String("_fold")) || table.contains(QLatin1String("_squeezed")))
                    continue; // the indexes' own tables
                QSqlQuery query(db);
                if (!query.exec(QStringLiteral("SELECT * FROM \"%1\" ORDER BY 1").arg(table)))
                    continue;
                while (query.next()) {
                    // The table name leads each line, so equal values in two different tables
                    // still give different lines.
                    QStringList values{table};
                    for (int i = 0; i < query.record().count(); ++i)
                        values.append(query.value(i).toString());
                    all.append(values.join(QLatin1Char('|')));
                }
            }
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
        return all;
    }

    // Maps each file's path relative to the folder to its content, so two trees in different
    // places compare equal when names and bytes agree. Hidden files are included, which lets a
    // leftover dot file show up; folders without files leave no trace in the result.
    static QMap<QString, QByteArray> filesBelow(const QString &folder)
    {
        QMap<QString, QByteArray> files;
        QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            files.insert(QDir(folder).relativeFilePath(path), read(path));
        }
        return files;
    }

    // Runs the admin program and gives its exit code, or -1 when it does not start, crashes or
    // takes longer than two minutes. Standard output and error are merged into output, which is
    // left untouched on a timeout or a failed start.
    static int admin(const QStringList &arguments, QByteArray *output = nullptr)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(MARQELO_ADMIN), arguments);
        if (!process.waitForFinished(120000))
            return -1;
        if (output)
            *output = process.readAll();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }

    // Hard links to one file share an inode number, so equal numbers within one file system mean
    // that a later backup linked the earlier copy instead of writing a new one. A path that cannot
    // be examined gives -1.
    static qint64 inode(const QString &path)
    {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
    }

private slots:
    // Qt Test calls this once before the first test. Each makeInstallation sets a password, so the
    // full hashing cost would be paid again for every installation.
    void initTestCase() { PasswordHash::useMinimumCost(true); }

    // Backup through marqelo-admin, checked by sha256sum and by verify-backup, restored into a
    // new folder: the restored installation opens, logs in, finds its card by the flexible
    // search and reads its stored file, and every row and every file is as it was.
    void backupRestoresAWorkingInstallation()
    {
        Installation in;
        makeInstallation(in, 5);
        QTemporaryDir backups;
        QByteArray said;
        QCOMPARE(admin({QStringLiteral("backup"), QStringLiteral("--home"), in.home(), QStringLiteral("--to"), backups.path()}, &said), 0);
        const QString generation = ArchiveBackup::latestGeneration(backups.path());
        QVERIFY2(!generation.isEmpty(), said.constData());

        QProcess check;
        // The manifest names files relative to the generation folder, so sha256sum has to run from
        // there. It also shows that the manifest can be checked with a standard tool, without this
        // program.
        check.setWorkingDirectory(generation);
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("--quiet"), QStringLiteral("-c"), BackupManifest::fileName()});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());
        // Given the folder that holds the backups, not a generation inside it: the command finds
        // the backup to check by itself.
        QCOMPARE(admin({QStringLiteral("verify-backup"), backups.path()}, &said), 0);

        QTemporaryDir parent;
        // The folder does not exist yet, so the restore has to create it, here under an Arabic
        // name.
        const QString target = parent.filePath(QStringLiteral("مستعاد"));
        QCOMPARE(admin({QStringLiteral("restore"), backups.path(), QStringLiteral("--to"), target}, &said), 0);

        const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(target));
        const QString dataDir = paths.field(PathsRecord::DataDir);
        const QString serverDir = paths.field(PathsRecord::ServerDir);
        // The record must point into the new folder. Had it been restored as it was, the new
        // installation would open the old one's database and the checks below could pass without
        // reading any restored data.
        QCOMPARE(dataDir, InstallLayout::defaultDataDir(target));
        QCOMPARE(serverDir, InstallLayout::defaultServerDir(target));
        QCOMPARE(paths.field(PathsRecord::Marking), QStringLiteral("بالتاريخ"));

        // The password was set for MASTER; logging in as "master" also covers the user name being
        // matched without regard to case.
        const LoginResult login = LoginService::check(dataDir, QStringLiteral("master"), QString::fromUtf8(Password));
        QVERIFY2(login.status == LoginResult::Status::Ok, qPrintable(login.message));

        ArchiveSearchInput input;
        input.fromDate = QDate(2024, 1, 1);
        input.toDate = QDate(2024, 1, 31);
        // The stored text is "مُسْتَشْفَى الأمل 4". The phrase has no vowel marks, a ي for the
        // final ى and a bare ا for أ, so only a search that folds these forms together can match
        // it, and the number limits it to card 4.
        input.phrase = QStringLiteral("مستشفي الامل 4");
        input.flexibleArabic = true;
        const ArchiveQueryResult query = ArchiveQuery::compose(input, {QStringLiteral("3")}, true);
        QVERIFY(query.ok);
        CDFSet set(dataDir);
        QVERIFY2(set.open(query.request.query, query.request.params), qPrintable(set.lastError()));
        QStringList found;
        for (; !set.isEOF(); set.moveNext())
            found.append(QStringLiteral("%1/%2 %3").arg(set.m_n1).arg(set.m_n2).arg(set.m_s5));
        // The picture and the contract of card 4 carry the phrase; its third item, the text, was
        // stored without it and must stay out.
        QCOMPARE(found, (QStringList{QStringLiteral("4/1 صورة 4.png"), QStringLiteral("4/2 عقد 4.pdf")}));
        QCOMPARE(read(serverDir + QStringLiteral("/Ser1/4&2&عقد 4.pdf")), read(in.serverDir() + QStringLiteral("/Ser1/4&2&عقد 4.pdf")));

        for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
            QCOMPARE(rows(Database::filePath(dataDir, file)), rows(Database::filePath(in.dataDir(), file)));
        QCOMPARE(filesBelow(serverDir), filesBelow(in.serverDir()));
        QCOMPARE(read(dataDir + QStringLiteral("/SCons2.dat")), read(in.dataDir() + QStringLiteral("/SCons2.dat")));
        QCOMPARE(read(dataDir + QStringLiteral("/USERS/MASTER/وارد.txt")), QByteArray("received"));
        QCOMPARE(read(target + QStringLiteral("/COM/ICONS/pdf.bmp")), QByteArray("BM icon"));

        // A second restore into the same, now full, folder is refused and changes nothing.
        const QMap<QString, QByteArray> before = filesBelow(target);
        // Exit code 2 is the refusal. The files are compared as well, since a refusal that came
        // after the first write would give the same code.
        QCOMPARE(admin({QStringLiteral("restore"), backups.path(), QStringLiteral("--to"), target}, &said), 2);
        QVERIFY2(said.contains("--to") || !said.isEmpty(), said.constData());
        QCOMPARE(filesBelow(target), before);
    }

    // A second backup into the same folder reads again only the files that changed: the
    // others are links to the first backup's copies, and both backups stay whole.
    void secondBackupTakesOnlyWhatChanged()
    {
        Installation in;
        makeInstallation(in, 4);
        QTemporaryDir backups;
        const ArchiveBackup::Report first = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        QVERIFY2(first.warnings.isEmpty(), qPrintable(first.warnings.join(QLatin1Char('\n'))));
        // What is left are the files that are read again at each backup. With 4 cards, 8 stored
        // files, the icon and the received file are taken off the first count; the later backups
        // are expected to read this rest plus whatever changed.
        const qint64 smallFiles = first.readFiles - 4 * 2 - 2; // volumes, an icon, a received file

        const QString changed = in.serverDir() + QStringLiteral("/Ser1/2&2&عقد 2.pdf");
        QVERIFY(write(in.serverDir() + QStringLiteral("/Ser1/9&1&جديد.txt"), "new file"));
        const ArchiveBackup::Report second = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
        // The one extra read is 9&1&جديد.txt; the 8 older volume files, the icon and the received
        // file are taken over without being read.
        QCOMPARE(second.readFiles, smallFiles + 1);
        // The count alone would not show where the copy came from; the shared inode proves it is
        // the first backup's file under a second name.
        QCOMPARE(inode(second.generation + QStringLiteral("/FileServer/Ser1/2&2&عقد 2.pdf")),
                 inode(first.generation + QStringLiteral("/FileServer/Ser1/2&2&عقد 2.pdf")));

        // Same size, a new time: read again. The stored copy no longer matches its recorded
        // digest, which the backup says.
        QByteArray bytes = read(changed);
        // Flipping one bit keeps the length, so the size cannot reveal the change.
        bytes[0] = char(bytes[0] ^ 1);
        QVERIFY(write(changed, bytes));
        const ArchiveBackup::Report third = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(third.error.isEmpty(), qPrintable(third.error));
        // Again one file more than the fixed rest: the changed contract. The file added before the
        // second backup is by now in an earlier backup and is linked like the others.
        QCOMPARE(third.readFiles, smallFiles + 1);
        QCOMPARE(read(third.generation + QStringLiteral("/FileServer/Ser1/2&2&عقد 2.pdf")), bytes);
        // Exactly one warning, so the added 9&1 file, which has no recorded digest, does not cause
        // one.
        QCOMPARE(third.warnings.size(), 1);
        QVERIFY2(third.warnings.constFirst().contains(QStringLiteral("عقد 2.pdf")), qPrintable(third.warnings.constFirst()));

        // The changed file was rewritten in place, so the earlier generations stay whole only if
        // their copies are separate from the archive's own files. The third one verifies too,
        // despite its warning: its manifest describes the bytes the backup holds, not the digest
        // recorded when the file was stored.
        for (const QString &generation : {first.generation, second.generation, third.generation}) {
            const BackupRestore::Verification v = BackupRestore::verify(generation);
            QVERIFY2(v.error.isEmpty() && v.findings.isEmpty(), qPrintable(generation));
        }
    }

    // A database that did not change since the earlier backup in the same folder is that
    // backup's copy, linked; one written to in between by the program or by another process, or
    // kept in WAL mode, or whose file was written outside SQLite, is copied again.
    void unchangedDatabaseIsLinked_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("archCopied");
        QTest::newRow("nothing changed") << QString() << false;
        QTest::newRow("card added by the program") << QStringLiteral("program") << true;
        QTest::newRow("row added by the sqlite3 shell") << QStringLiteral("shell") << true;
        QTest::newRow("WAL mode") << QStringLiteral("wal") << true;
        QTest::newRow("same bytes written outside SQLite") << QStringLiteral("rewritten") << true;
    }

    void unchangedDatabaseIsLinked()
    {
        QFETCH(QString, change);
        QFETCH(bool, archCopied);
        Installation in;
        makeInstallation(in, 3);
        QTemporaryDir backups;
        const ArchiveBackup::Report first = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(first.error.isEmpty(), qPrintable(first.error));
        // With no earlier backup to link to, all three databases are copied: Arch.db, Classes.db
        // and SUS.db.
        QCOMPARE(first.copiedDatabases.size(), 3);
        const QString arch = Database::filePath(in.dataDir(), DbFile::Arch);
        // Runs SQL through the sqlite3 program, so the write comes from another process and not
        // through this one's connections. With -bail the first failing statement ends the run with
        // a non-zero exit code, which the checks below catch.
        const auto shell = [&](const QByteArray &sql) {
            QProcess process;
            process.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), arch});
            QVERIFY(process.waitForStarted());
            process.write(sql);
            // The shell reads statements until its input ends; without closing the channel it
            // would wait for more and never exit.
            process.closeWriteChannel();
            QVERIFY(process.waitForFinished(60000));
            QCOMPARE(process.exitCode(), 0);
            QCOMPARE(process.readAllStandardError(), QByteArray());
        };
        if (change == QLatin1String("program")) {
            QSqlDatabase db = Database::connection(in.dataDir(), DbFile::Arch);
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s2, m1) VALUES (4, 1, 55, 'بطاقة جديدة', 'نص')")));
        } else if (change == QLatin1String("shell")) {
            shell("INSERT INTO FILESERVER (n1, n2, n3, s2) VALUES (5, 1, 55, 'من الصدفة');\n");
        } else if (change == QLatin1String("wal")) {
            // The mode alone: no row is changed, but nothing proves it.
            shell("PRAGMA journal_mode=WAL;\n");
            Database::closeThreadConnections();
        } else if (change == QLatin1String("rewritten")) {
            // The last 10 bytes are overwritten with themselves, so the content, including the
            // change counter in SQLite's header, is the same as before. Only the file's own
            // attributes show that something wrote to it. The file is closed at the end of this
            // branch, so the write is out before the backup starts.
            const QByteArray bytes = read(arch);
            QFile file(arch);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(bytes.size() - 10));
            QCOMPARE(file.write(bytes.right(10)), qint64(10));
        }

        const ArchiveBackup::Report second = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(second.error.isEmpty(), qPrintable(second.error));
        const QString archCopy = QStringLiteral("/DataBase/Arch.db");
        // The report and the disk are checked separately: the database is listed as copied exactly
        // when its inode differs from the first backup's.
        QCOMPARE(second.copiedDatabases.contains(QStringLiteral("Arch.db")), archCopied);
        QCOMPARE(inode(second.generation + archCopy) == inode(first.generation + archCopy), !archCopied);
        // The others did not change.
        QVERIFY2(!second.copiedDatabases.contains(QStringLiteral("Classes.db")), qPrintable(second.copiedDatabases.join(QLatin1Char(' '))));
        QVERIFY(!second.copiedDatabases.contains(QStringLiteral("SUS.db")));

        const BackupRestore::Verification v = BackupRestore::verify(second.generation);
        QVERIFY2(v.error.isEmpty() && v.findings.isEmpty(), qPrintable(v.error));
        QTemporaryDir restored;
        // Restored from the folder of backups, so the newest one is used. In the unchanged case
        // this shows that a linked database restores as well as a copied one.
        const BackupRestore::Restored r = BackupRestore::restore(backups.path(), restored.filePath(QStringLiteral("new")));
        QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
        Database::closeThreadConnections();
        QCOMPARE(rows(restored.filePath(QStringLiteral("new/DataBase/Arch.db"))), rows(arch));

        // A third backup after a card added: copied again, not linked to either.
        if (!archCopied) {
            // Here the second backup's Arch.db is a link to the first's, so this checks that a
            // chain of links ends as soon as the archive changes. Only Arch.db may be listed; the
            // other two databases are still linked.
            QSqlDatabase db = Database::connection(in.dataDir(), DbFile::Arch);
            QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s2, m1) VALUES (4, 1, 55, 'بطاقة جديدة', 'نص')")));
            const ArchiveBackup::Report third = ArchiveBackup::take(in.home(), backups.path());
            QVERIFY2(third.error.isEmpty(), qPrintable(third.error));
            QCOMPARE(third.copiedDatabases, QStringList{QStringLiteral("Arch.db")});
            QVERIFY(inode(third.generation + archCopy) != inode(first.generation + archCopy));
        }
    }

    // Every file the backup wrote (the databases, the volumes, the small files) is on the disk
    // before the backup takes its name: the whole file system flushed, then its folders.
    void backupIsFlushedBeforeItIsNamed()
    {
        Installation in;
        makeInstallation(in, 2);
        QTemporaryDir backups;
        QStringList steps;
        // Keeps only two kinds of step: a flush of the whole file system, and a rename whose
        // result lies directly in the backups folder. Renames deeper inside the backup are left
        // out, so the list below can be compared exactly.
        DurableFile::setObserver([&](DurableFile::Step step, const QString &path) {
            if (step == DurableFile::Step::FileSystemFlushed || (step == DurableFile::Step::Renamed && QFileInfo(path).dir() == QDir(backups.path())))
                steps.append(QStringLiteral("%1 %2").arg(int(step)).arg(QFileInfo(path).fileName()));
        });
        // The observer refers to local variables of this test. The guard removes it even when a
        // failed check returns early; otherwise the next test's file steps would call into
        // variables that no longer exist.
        const auto noObserver = qScopeGuard([] { DurableFile::setObserver({}); });
        const ArchiveBackup::Report report = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        const QString name = QFileInfo(report.generation).fileName();
        // The backup is built in ".partial-" plus its final name. The list must be exactly the
        // flush of that folder followed by the rename to the plain name; in the other order a
        // power cut could leave a finished name over files not yet on the disk.
        QCOMPARE(steps, (QStringList{QStringLiteral("%1 .partial-%2").arg(int(DurableFile::Step::FileSystemFlushed)).arg(name),
                                     QStringLiteral("%1 %2").arg(int(DurableFile::Step::Renamed)).arg(name)}));
    }

    // An installation whose engine.ini names a PostgreSQL server is not backed up from the
    // SQLite files its folder may still hold: they are not its archive.
    void serverInstallationIsRefused()
    {
        Installation in;
        makeInstallation(in, 1);
        QString error;
        // Only the choice of engine matters here; the test needs no server at this address,
        // because the refusal has to come from engine.ini.
        const std::optional<EngineChoice> server = EngineChoice::fromUrl(QStringLiteral("postgresql://archive@127.0.0.1:1/marqelo"), &error);
        QVERIFY2(server, qPrintable(error));
        QVERIFY2(server->write(in.dataDir(), &error), qPrintable(error));
        QTemporaryDir backups;
        const ArchiveBackup::Report report = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY(report.generation.isEmpty());
        QVERIFY2(report.error.contains(QStringLiteral("pg_dump")), qPrintable(report.error));
        // Hidden entries are listed too, so a leftover ".partial-" folder would also fail the
        // check.
        QCOMPARE(QDir(backups.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // Four workstations keep adding cards (each with a file, through the real copy program)
    // while the backup runs: the restored archive holds every card it holds whole, with its
    // stored file, and its counter where its last card is, so numbering goes on without reuse.
    void backupWhileCardsAreAdded()
    {
        Installation in;
        makeInstallation(in, 2);
        QVERIFY(DataFiles::writeNumber(in.dataDir() + QStringLiteral("/CDSize.da~"), 100'000'000));
        QVERIFY(DataFiles::writeLockByte(in.dataDir() + QStringLiteral("/LK.txt"), 'A'));
        QVERIFY(QFile::copy(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/movrel"), in.home() + QStringLiteral("/COM/movrel")));
        // The workstations' loops run until a file with this name exists.
        const QString stop = in.home() + QStringLiteral("/stop");
        // Each workstation has an installation of its own (its COM folder with the copy
        // program's hand-off list) and shares the database folder and the file server; the
        // first is the one backed up.
        QTemporaryDir others;
        QStringList homes{in.home()};
        for (int k = 2; k <= 4; ++k) {
            const QString home = others.filePath(QStringLiteral("w%1").arg(k));
            QVERIFY(QDir().mkpath(home + QStringLiteral("/COM")));
            QVERIFY(QFile::copy(in.home() + QStringLiteral("/COM/movrel"), home + QStringLiteral("/COM/movrel")));
            QVERIFY(QFile::copy(InstallLayout::pathsFile(in.home()), InstallLayout::pathsFile(home)));
            homes.append(home);
        }
        std::vector<std::unique_ptr<QProcess>> workstations;
        QMap<QString, QByteArray> sources;
        for (int k = 1; k <= 4; ++k) {
            const QString file = in.home() + QStringLiteral("/in/ملف%1.txt").arg(k);
            // The same words repeated 50, 100, 150 and 200 times, so the four files have different
            // lengths and a stored copy can be matched to the workstation it came from.
            sources.insert(QFileInfo(file).fileName(), QByteArray("bytes of workstation ").repeated(k * 50));
            QVERIFY(write(file, sources.value(QFileInfo(file).fileName())));
            auto process = std::make_unique<QProcess>();
            process->setStandardErrorFile(QProcess::nullDevice()); // "already archived in card ..." notices
            // The "sh" after the script becomes $0, so the arguments count from there: $1 the stop
            // file, $2 card_adder, $3 the workstation's home, $4 the database folder, $5 the file
            // server, $6 its number, $7 its file. Titles come out as w2-1, w2-2 and so on. The
            // stop file is looked for only between cards, so the last card is finished; a card
            // that fails ends the loop with exit code 1.
            process->start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                  QStringLiteral("i=0; while [ ! -e \"$1\" ]; do i=$((i+1)); "
                                                                 "\"$2\" store \"$3\" \"$4\" \"$5\" \"w$6-$i\" \"$7\" >/dev/null || exit 1; done"),
                                                  QStringLiteral("sh"), stop, QCoreApplication::applicationDirPath() + QStringLiteral("/card_adder"),
                                                  homes.at(k - 1), in.dataDir(), in.serverDir(), QString::number(k), file});
            QVERIFY(process->waitForStarted());
            workstations.push_back(std::move(process));
        }
        // Reads the card counter from the row with sn = 1, or gives -1 when it cannot be read,
        // which the wait below treats as not there yet.
        const auto lastCard = [&] {
            CDFSet set(in.dataDir());
            return set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) && !set.isEOF() ? set.m_n9 : -1;
        };
        // Waits until the counter reaches 22, the 2 cards made above and 20 more, so that the
        // workstations are well under way when the backup begins.
        QTRY_VERIFY_WITH_TIMEOUT(lastCard() >= 2 + 20, 60000);

        QTemporaryDir backups;
        const ArchiveBackup::Report report = ArchiveBackup::take(in.home(), backups.path());
        // Read after the backup and before the workstations are told to stop, so no card in the
        // snapshot can have a higher number than this.
        const int atBackupEnd = lastCard();
        // The stop file comes before the checks of the report: if one of those fails and returns,
        // the workstations have already ended.
        QVERIFY(write(stop, "stop"));
        for (auto &process : workstations) {
            QVERIFY(process->waitForFinished(120000));
            QCOMPARE(process->exitCode(), 0);
        }
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QVERIFY2(report.warnings.isEmpty(), qPrintable(report.warnings.join(QLatin1Char('\n'))));

        QTemporaryDir parent;
        const QString target = parent.filePath(QStringLiteral("restored"));
        const BackupRestore::Restored restored = BackupRestore::restore(backups.path(), target);
        QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
        const QString dataDir = InstallLayout::defaultDataDir(target);
        QSqlDatabase db = Database::connection(dataDir, DbFile::Arch);
        QSqlQuery query(db);
        // The counter and the highest card number are read in one statement. They must agree: a
        // lower counter would give a number out twice, a higher one would mean a card that is
        // missing.
        QVERIFY(query.exec(QStringLiteral("SELECT n9, (SELECT MAX(n1) FROM FILESERVER WHERE sn <> 1) FROM FILESERVER WHERE sn = 1")) && query.next());
        const int counter = query.value(0).toInt();
        QCOMPARE(query.value(1).toInt(), counter);
        QVERIFY(counter >= 2 + 8 && counter <= atBackupEnd);
        // One line for each added card; n1 > 2 leaves out the two made at the start, which have
        // three items. SUM(n3 = 55) counts text items, as a comparison is 0 or 1 in SQLite. The
        // CASE gives NULL for the text item and MAX skips NULL, so s5, s7 and n2 come from the
        // file item.
        QVERIFY(query.exec(QStringLiteral("SELECT n1, COUNT(*), SUM(n3 = 55), MAX(CASE WHEN n3 <> 55 THEN s5 END), "
                                          "MAX(CASE WHEN n3 <> 55 THEN s7 END), MAX(CASE WHEN n3 <> 55 THEN n2 END) "
                                          "FROM FILESERVER WHERE sn <> 1 AND n1 > 2 GROUP BY n1 ORDER BY n1")));
        int cards = 0;
        while (query.next()) {
            ++cards;
            const int card = query.value(0).toInt();
            QCOMPARE(query.value(1).toInt(), 2); // its file and its text
            QCOMPARE(query.value(2).toInt(), 1);
            const QString name = query.value(3).toString();
            const QString stored = InstallLayout::defaultServerDir(target) + QLatin1Char('/') + query.value(4).toString()
                + QStringLiteral("/%1&%2&%3").arg(card).arg(query.value(5).toInt()).arg(name);
            QVERIFY2(sources.contains(name), qPrintable(name));
            // The stored copy is compared with the bytes its workstation sent, so a file caught
            // half written would fail here.
            QCOMPARE(read(stored), sources.value(name));
        }
        // No card number may be missing: with a counter of 25, cards 3 to 25 make 23.
        QCOMPARE(cards, counter - 2);
    }

    // A card committed just before the snapshot whose copy program has not stored its file
    // yet: the backup waits for the copy instead of holding a card without its file.
    void backupWaitsForTheCopiesOfCommittedCards()
    {
        Installation in;
        makeInstallation(in, 2);
        QVERIFY(DataFiles::writeNumber(in.dataDir() + QStringLiteral("/CDSize.da~"), 100'000'000));
        QVERIFY(DataFiles::writeLockByte(in.dataDir() + QStringLiteral("/LK.txt"), 'A'));
        QVERIFY(QFile::copy(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/movrel"), in.home() + QStringLiteral("/COM/movrel")));
        const QString file = in.home() + QStringLiteral("/in/متأخر.txt");
        QVERIFY(write(file, "late bytes"));
        QProcess held;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // card_adder stops at this point, says so on its output and goes on when it gets a line of
        // input. The card is then in the database while its file is not yet in the volume.
        env.insert(QStringLiteral("CARD_ADDER_STOP_AT"), QStringLiteral("Committed"));
        held.setProcessEnvironment(env);
        held.start(QCoreApplication::applicationDirPath() + QStringLiteral("/card_adder"),
                   {QStringLiteral("store"), in.home(), in.dataDir(), in.serverDir(), QStringLiteral("late"), file});
        QVERIFY(held.waitForStarted());
        QByteArray heldSaid;
        // The output may arrive in pieces, so it is gathered and the whole searched again at each
        // try.
        QTRY_VERIFY_WITH_TIMEOUT((heldSaid += held.readAllStandardOutput()).contains("at Committed"), 30000);

        QTemporaryDir backups;
        QProcess backup;
        backup.setProcessChannelMode(QProcess::MergedChannels);
        // Run as a separate process because the backup has to wait while this test lets the held
        // program go on; a direct call to take would block the test and neither would finish.
        backup.start(QStringLiteral(MARQELO_ADMIN), {QStringLiteral("backup"), QStringLiteral("--home"), in.home(),
                                                      QStringLiteral("--to"), backups.path()});
        // Once Arch.db is copied (Classes.db is copied next), the copy program goes on.
        const auto snapshotTaken = [&] {
            // Hidden folders must be listed, since a backup in progress still has its ".partial-"
            // name.
            for (const QString &name : QDir(backups.path()).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
                if (QFileInfo::exists(backups.filePath(name + QStringLiteral("/DataBase/Classes.db"))))
                    return true;
            }
            return false;
        };
        // Letting the copy go on before the snapshot would put the file in place too early, and
        // the test would pass without the backup having had to wait.
        QTRY_VERIFY_WITH_TIMEOUT(snapshotTaken(), 30000);
        held.write("\n");
        QVERIFY(held.waitForFinished(60000));
        QVERIFY(backup.waitForFinished(120000));
        const QByteArray said = backup.readAll();
        QVERIFY2(backup.exitCode() == 0, said.constData());

        QTemporaryDir parent;
        const QString target = parent.filePath(QStringLiteral("restored"));
        const BackupRestore::Restored restored = BackupRestore::restore(backups.path(), target);
        QVERIFY2(restored.error.isEmpty(), qPrintable(restored.error));
        CDFSet set(InstallLayout::defaultDataDir(target));
        // The card's title is "late", and n3 <> 55 picks its file item rather than its text.
        QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE s2 = 'late' AND n3 <> 55")));
        QVERIFY(!set.isEOF());
        QCOMPARE(read(InstallLayout::defaultServerDir(target) + QStringLiteral("/%1/%2&%3&%4").arg(set.m_s7).arg(set.m_n1).arg(set.m_n2).arg(set.m_s5)),
                 QByteArray("late bytes"));
    }

    void damagedBackupIsNamedAndNotRestored_data()
    {
        // The damage column chooses what is done to the backup, kind is the finding expected for
        // it, and named is the path exactly as the finding must give it.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("changed file") << "change" << int(BackupRestore::Kind::Changed) << "FileServer/Ser1/1&2&عقد 1.pdf";
        QTest::newRow("missing file") << "remove" << int(BackupRestore::Kind::Missing) << "DataBase/SUS.db";
        QTest::newRow("link to a file outside") << "link" << int(BackupRestore::Kind::BadName) << "FileServer/Ser1/1&2&عقد 1.pdf";
        // From a restore target, FileServer/.. is the target itself and the second .. its parent,
        // so this name would put outside.txt right beside the target.
        QTest::newRow("manifest climbing out") << "climb" << int(BackupRestore::Kind::BadName) << "FileServer/../../outside.txt";
        QTest::newRow("manifest absolute path") << "absolute" << int(BackupRestore::Kind::BadName) << "/tmp/outside.txt";
        QTest::newRow("file the manifest does not name") << "extra" << int(BackupRestore::Kind::Unexpected) << "FileServer/Ser1/x.txt";
    }

    // verify-backup names what is wrong; restore refuses the backup and leaves its target as it
    // was, writing nothing outside it.
    void damagedBackupIsNamedAndNotRestored()
    {
        QFETCH(QString, damage);
        QFETCH(int, kind);
        QFETCH(QString, named);
        Installation in;
        makeInstallation(in, 2);
        QTemporaryDir backups;
        const ArchiveBackup::Report report = ArchiveBackup::take(in.home(), backups.path());
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        const QString g = report.generation;
        QTemporaryDir outside;
        const QString manifestPath = g + QLatin1Char('/') + BackupManifest::fileName();
        // Adds a line in the manifest's own form: the digest in hex, two spaces, the path. The
        // line is well formed, so the path is what has to be refused.
        const auto addLine = [&](const QString &path) {
            QFile manifest(manifestPath);
            QVERIFY(manifest.open(QIODevice::Append));
            manifest.write(Sha256::hexOf("hostile") + "  " + path.toUtf8() + '\n');
        };
        if (damage == QLatin1String("change")) {
            // One byte is added, so both the length and the digest differ from what the manifest
            // says.
            QByteArray bytes = read(g + QLatin1Char('/') + named);
            bytes.append('!');
            QFile::remove(g + QLatin1Char('/') + named); // may be a link to an earlier backup's copy: never write through it
            QVERIFY(write(g + QLatin1Char('/') + named, bytes));
        } else if (damage == QLatin1String("remove")) {
            QVERIFY(QFile::remove(g + QLatin1Char('/') + named));
        } else if (damage == QLatin1String("link")) {
            // On Unix QFile::link makes a symbolic link. The manifest is left as it is and still
            // names the path, but what lies there now leads out of the backup; this is to be
            // reported as a bad name, not as changed content.
            QVERIFY(write(outside.filePath(QStringLiteral("secret.txt")), "secret"));
            QVERIFY(QFile::remove(g + QLatin1Char('/') + named));
            QVERIFY(QFile::link(outside.filePath(QStringLiteral("secret.txt")), g + QLatin1Char('/') + named));
        } else if (damage == QLatin1String("climb") || damage == QLatin1String("absolute")) {
            addLine(named);
        } else {
            QVERIFY(write(g + QLatin1Char('/') + named, "extra"));
        }

        const BackupRestore::Verification v = BackupRestore::verify(backups.path());
        QVERIFY2(v.error.isEmpty(), qPrintable(v.error));
        // One finding must have both the expected kind and the expected path. Other findings may
        // stand beside it, since one kind of damage can show in more than one way.
        bool namedIt = false;
        for (const BackupRestore::Finding &f : v.findings)
            namedIt = namedIt || (int(f.kind) == kind && f.path == named);
        QVERIFY2(namedIt, qPrintable(named));
        QByteArray said;
        // Exit code 1 means that the backup was checked and something was found wrong.
        QCOMPARE(admin({QStringLiteral("verify-backup"), backups.path()}, &said), 1);
        QVERIFY2(said.contains(named.toUtf8()), said.constData());

        if (damage == QLatin1String("extra"))
            return; // a file more is named, and does no harm to a restore
        // An empty folder that already exists would be accepted for a sound backup, so the refusal
        // can only be due to the damage.
        QTemporaryDir target;
        const BackupRestore::Restored restored = BackupRestore::restore(backups.path(), target.path());
        QVERIFY(!restored.error.isEmpty());
        QVERIFY(QDir(target.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        // This is where the name with the two .. steps would have ended up; the next line looks
        // where the absolute name points.
        QVERIFY(!QFileInfo::exists(QFileInfo(target.path()).dir().filePath(QStringLiteral("outside.txt"))));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/outside.txt")));
        // The command is given the same target, which is still empty, so its exit code 2 comes
        // from the damage too and not from a folder in use.
        QCOMPARE(admin({QStringLiteral("restore"), backups.path(), QStringLiteral("--to"), target.path()}, &said), 2);
    }

    // A backup folder or a restore target on a disk that fills up: a clear message naming the
    // file, no backup counted as made, nothing left of the one cut short.
    void fullDiskIsReportedAndLeavesNothing()
    {
        Installation in;
        makeInstallation(in, 1);
        // Twice the size of the 1 MiB file system mounted below, so neither a backup nor a restore
        // of this archive can fit on it.
        QByteArray big(2 * 1024 * 1024, Qt::Uninitialized);
        // Fills the uninitialized buffer with a fixed pattern: position 1 gives 7919 % 251 = 138,
        // position 2 gives 25. The content is therefore the same in each run.
        for (qsizetype i = 0; i < big.size(); ++i)
            big[i] = char(i * 7919 % 251);
        QVERIFY(write(in.serverDir() + QStringLiteral("/Ser1/1&9&كبير.bin"), big));
        QTemporaryDir small;
        QProcess mount;
        mount.start(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                              QStringLiteral("size=1m"), QStringLiteral("tmpfs"), small.path()});
        // Mounting usually needs root, so without that right the test is skipped rather than
        // failed.
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            QSKIP("a small file system is needed (mount, as root)");
        // Made after the temporary folder and therefore run before that folder's own removal,
        // which could not delete a folder still in use as a mount point. It also runs when a check
        // fails halfway.
        const auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {small.path()}); });

        const ArchiveBackup::Report report = ArchiveBackup::take(in.home(), small.path());
        QVERIFY(report.generation.isEmpty());
        QVERIFY2(report.error.contains(QStringLiteral("تعذر")), qPrintable(report.error));
        // The failed backup must remove its hidden ".partial-" folder as well, or the full disk
        // would stay full.
        QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
        QVERIFY(ArchiveBackup::latestGeneration(small.path()).isEmpty());

        // A good backup on the ordinary disk, so that the next failure can come only from the
        // small restore target.
        QTemporaryDir backups;
        QVERIFY(ArchiveBackup::take(in.home(), backups.path()).error.isEmpty());
        const BackupRestore::Restored restored = BackupRestore::restore(backups.path(), small.filePath(QStringLiteral("restored")));
        QVERIFY2(restored.error.contains(QStringLiteral("تعذر")), qPrintable(restored.error));
        // Not even the "restored" folder may remain, as a half-filled one could be taken for an
        // installation.
        QCOMPARE(QDir(small.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList{});
    }

    // The refusal must come before anything is written: the user's own file has to be the only one
    // in the folder afterwards, next to no restored file and no temporary one.
    void restoreRefusesAFolderThatIsNotEmpty()
    {
        Installation in;
        makeInstallation(in, 1);
        QTemporaryDir backups;
        QVERIFY(ArchiveBackup::take(in.home(), backups.path()).error.isEmpty());
        QTemporaryDir target;
        QVERIFY(write(target.filePath(QStringLiteral("mine.txt")), "mine"));
        const BackupRestore::Restored restored = BackupRestore::restore(backups.path(), target.path());
        QVERIFY(restored.error.contains(QStringLiteral("ليس فارغا")));
        QCOMPARE(filesBelow(target.path()).keys(), QStringList{QStringLiteral("mine.txt")});
    }

    // A backup cannot be put inside a folder it copies from.
    void backupRefusesAFolderInsideTheArchive()
    {
        Installation in;
        makeInstallation(in, 1);
        // The target lies in the file server folder, which is itself copied, so the backup would
        // become part of its own source.
        const ArchiveBackup::Report report = ArchiveBackup::take(in.home(), in.serverDir() + QStringLiteral("/backups"));
        QVERIFY(report.error.contains(QStringLiteral("داخل المجلد")));
        // The refused folder must not be created either, so the check has to come before any
        // folder is made.
        QVERIFY(!QFileInfo::exists(in.serverDir() + QStringLiteral("/backups")));
    }
};

// Uses QCoreApplication, so the tests run without a display; they need an application object for
// applicationDirPath, which finds card_adder. The .moc file is included below because a class with
// Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_ArchiveBackup)
#include "tst_archivebackup.moc"
