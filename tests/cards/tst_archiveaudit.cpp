/*
 * Generates archives with known contents, damages some of them in known places and compares what
 * the audit reports with what was done. makeArchive writes the database rows, the stored files
 * and, if asked, their digests, and keeps the bytes of each file in Archive::files, from which the
 * tests pick files and build their expectations. kinds reduces a report to a sorted list that can
 * be compared whole. Seals are checked with the sha256sum program, and the command line by running
 * marqelo-admin as a separate process, so both must be there to run.
 */
#include "ArchiveAudit.h"
#include "DataFiles.h"
#include "Database.h"
#include "InstallLayout.h"
#include "ItemDigests.h"
#include "PathsRecord.h"
#include "Sha256.h"
#include "VolumeSeal.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

// The audit of an archive's stored files, on generated archives in a sandboxed installation,
// by the library and through marqelo-admin.
class TestArchiveAudit : public QObject
{
    Q_OBJECT

    using Kind = ArchiveAudit::Kind;

    // The temporary folder goes when the struct does, so an Archive must outlive the audits run on
    // it. The map is sorted by path, and tests rely on that: with two volumes firstKey() lies in
    // Ser1 and lastKey() in Ser2.
    struct Archive
    {
        QTemporaryDir dir;
        QString home() const { return dir.path(); }
        QString dataDir() const { return dir.filePath(QStringLiteral("DataBase")); }
        QString serverDir() const { return dir.filePath(QStringLiteral("FileServer")); }
        QString volume(int v) const { return serverDir() + QStringLiteral("/Ser%1").arg(v); }
        // Stored path below the file server -> bytes.
        QMap<QString, QByteArray> files;
    };

    // Creates missing parent folders, as the files of a folder item need, and replaces a file that
    // exists. True only if the whole of bytes was accepted.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // An installation whose archive holds `items` file items of one card in ten, spread over
    // `volumes` volume folders (the last one current, the others full), one item in fifty a
    // folder of three files. With recorded set the copy program's digests are there.
    static void makeArchive(Archive &archive, int items, int volumes, bool recorded)
    {
        QVERIFY(archive.dir.isValid());
        QVERIFY(QDir().mkpath(archive.dataDir()) && QDir().mkpath(archive.home() + QStringLiteral("/COM")));
        QString error;
        QVERIFY2(Database::create(archive.dataDir(), &error), qPrintable(error));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, archive.dataDir());
        // Library tests hand both folders to ArchiveAudit themselves; marqelo-admin is given only
        // --home, so the record names them for it.
        paths.setField(PathsRecord::ServerDir, archive.serverDir());
        QVERIFY(paths.write(InstallLayout::pathsFile(archive.home())));
        // The number of the last volume, which makes that one current and the ones before it full.
        QVERIFY(DataFiles::writeNumber(archive.dataDir() + QStringLiteral("/CDSer.da"), quint32(volumes)));

        QSqlDatabase db = Database::connection(archive.dataDir(), DbFile::Arch);
        // One transaction around the inserts spares a commit per row, which would be slow with
        // 2,000 items.
        QVERIFY(db.transaction());
        QSqlQuery insert(db);
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7, d2) VALUES (?, ?, ?, ?, ?, ?)")));
        QList<ItemDigests::Entry> digests;
        // Seeded with the item count, so an archive of a given size has the same bytes in each run
        // and a failure can be repeated.
        QRandomGenerator random(items);
        for (int i = 0; i < items; ++i) {
            const int card = 1 + i / 10;
            const int item = 1 + i % 10;
            // Integer division cuts the items into equal runs. With 2,000 items and 4 volumes, i =
            // 499 gives 1 + 1996 / 2000 = 1 and i = 500 gives 1 + 2000 / 2000 = 2. Item 500
            // belongs to card 51, so volume 2 holds cards 51 to 100.
            const int v = 1 + i * volumes / items;
            // True for i = 7, 57, 107 and so on, which is item 8 of its card each time.
            const bool folder = i % 50 == 7;
            const QString name = folder ? QStringLiteral("مجلد %1").arg(i) : QStringLiteral("وثيقة %1.pdf").arg(i);
            const QString volume = QStringLiteral("Ser%1").arg(v);
            // The stored name is card, item and name joined by '&'; i = 10 gives card 2, item 1
            // and so "2&1&وثيقة 10.pdf".
            const QString stored = QStringLiteral("%1&%2&%3").arg(card).arg(item).arg(name);
            // A folder item has one database row but three files, two of them a level deeper, and
            // each file gets its own digest. So 2,000 items with 40 folders make 2,080 files.
            const QStringList paths = folder ? QStringList{stored + QStringLiteral("/a.txt"), stored + QStringLiteral("/sub/b.txt"),
                                                           stored + QStringLiteral("/sub/c.jpg")}
                                             : QStringList{stored};
            for (const QString &path : paths) {
                // From 100 to 1,999 bytes, never empty, so there is a middle byte for
                // alteredArchive to change. The loop below fills the uninitialized buffer.
                QByteArray bytes(100 + int(random.bounded(1900)), Qt::Uninitialized);
                for (char &c : bytes)
                    c = char(random.bounded(256));
                QVERIFY(write(archive.volume(v) + QLatin1Char('/') + path, bytes));
                archive.files.insert(volume + QLatin1Char('/') + path, bytes);
                // The path here is relative to the volume, which has its own field; the keys of
                // archive.files join the two.
                digests.append({card, item, path, volume, Sha256::hexOf(bytes), bytes.size()});
            }
            insert.addBindValue(card);
            insert.addBindValue(item);
            insert.addBindValue(folder ? 3 : 1);
            insert.addBindValue(name);
            insert.addBindValue(volume);
            // Dates rise with i over the months of 2026. With 200 items, i = 0 falls in January, i
            // = 100 in 1 + 1200 / 200 = July and i = 199 in December.
            insert.addBindValue(QDate(2026, 1 + i * 12 / items, 1).startOfDay().toString(Qt::ISODate));
            QVERIFY(insert.exec());
        }
        // A text item has no stored file.
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, m1) VALUES (1, 11, 55, 'text')")));
        // Committed before an audit or the marqelo-admin process reads the archive, as another
        // connection does not see uncommitted rows.
        QVERIFY(db.commit());
        if (recorded) {
            int count = 0;
            QVERIFY2(ItemDigests::record(archive.dataDir(), digests, &error, &count), qPrintable(error));
            QCOMPARE(count, digests.size());
        }
    }

    // Gives each finding as its kind and "volume/path", sorted by that path, so that comparisons
    // do not depend on the order in which the audit found them.
    static QList<std::pair<Kind, QString>> kinds(const ArchiveAudit::Report &report)
    {
        QList<std::pair<Kind, QString>> found;
        for (const ArchiveAudit::Finding &f : report.findings)
            found.append({f.kind, f.volume + QLatin1Char('/') + f.path});
        std::sort(found.begin(), found.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
        return found;
    }

    // Runs sha256sum inside the volume because the manifest's paths are relative to it. With
    // --quiet it prints only failures, which then appear in the test's message.
    static void checkSeal(const QString &volume)
    {
        QVERIFY2(VolumeSeal::isSealed(volume), qPrintable(volume));
        QProcess check;
        check.setWorkingDirectory(volume);
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("--quiet"), QStringLiteral("-c"), QLatin1String(VolumeSeal::ManifestName)});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitStatus() == QProcess::NormalExit && check.exitCode() == 0,
                 check.readAllStandardOutput() + check.readAllStandardError());
    }

    // The status stays -1 when the program did not start, crashed or ran out of time, which no
    // expected exit status of 0, 1 or 2 can match.
    struct Run
    {
        int status = -1;
        QByteArray out;
        QByteArray err;
    };

    static Run admin(const QStringList &arguments, const QByteArray &lang = "C.UTF-8")
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL and LC_MESSAGES take precedence over LANG, so settings inherited from the
        // tester's environment would override the language asked for.
        env.remove(QStringLiteral("LC_ALL"));
        env.remove(QStringLiteral("LC_MESSAGES"));
        env.insert(QStringLiteral("LANG"), QString::fromLatin1(lang));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(MARQELO_ADMIN), arguments);
        Run run;
        if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit)
            run.status = process.exitCode();
        run.out = process.readAllStandardOutput();
        run.err = process.readAllStandardError();
        return run;
    }

private Q_SLOTS:
    // Qt Test calls this after each test function, failed ones included, so the next archive does
    // not start with connections to the previous one's folder.
    void cleanup() { Database::closeThreadConnections(); }

    // 2,000 items as the copy program stored them: nothing to report, and every full volume
    // sealed so that sha256sum -c passes in it; the current volume is not sealed.
    void untouchedArchive()
    {
        Archive archive;
        makeArchive(archive, 2000, 4, true);
        const ArchiveAudit audit(archive.dataDir(), archive.serverDir());
        const ArchiveAudit::Report report = audit.run({});
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(kinds(report), (QList<std::pair<Kind, QString>>()));
        // Counts files, not items: 2,080 here, and the text item adds nothing.
        QCOMPARE(report.files, archive.files.size());
        QCOMPARE(report.exitStatus(), 0);
        QCOMPARE(report.sealed, (QStringList{"Ser1", "Ser2", "Ser3"}));
        for (int v = 1; v <= 3; ++v)
            checkSeal(archive.volume(v));
        QVERIFY(!VolumeSeal::isSealed(archive.volume(4)));
        const QByteArray info = [&] {
            QFile f(archive.volume(2) + QStringLiteral("/volume-info.txt"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        // Counts items, not files: the 500 items of volume 2 include ten folders, so there are 520
        // files in it.
        QVERIFY2(info.contains("volume: 2\n") && info.contains("items: 500\n") && info.contains("cards: 51-100\n"), info);
        // The seal's own files are no finding afterwards.
        QCOMPARE(audit.run({}).findings.size(), 0);
    }

    // One byte altered in 10 files, 5 deleted, 3 strays added: exactly those 18 findings.
    void alteredArchive()
    {
        Archive archive;
        // The digests must be recorded, or the audit would have nothing to compare the altered
        // files with.
        makeArchive(archive, 2000, 4, true);
        const QStringList stored = archive.files.keys();
        QList<std::pair<Kind, QString>> expected;
        for (int i = 0; i < 10; ++i) {
            // Indexes 17, 167 up to 1367 here and 40, 373 up to 1372 in the deletions below never
            // meet, so no file is both changed and missing. All lie below 2,080.
            const QString path = stored.at(17 + i * 150);
            QFile f(archive.serverDir() + QLatin1Char('/') + path);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() / 2));
            char c;
            QVERIFY(f.getChar(&c));
            // Reading moved the position on, hence the second seek. Flipping the lowest bit yields
            // a different byte whatever it was, and the size stays the same, so only the digest
            // gives the change away.
            QVERIFY(f.seek(f.size() / 2) && f.putChar(char(c ^ 0x01)));
            expected.append({Kind::Changed, path});
        }
        for (int i = 0; i < 5; ++i) {
            const QString path = stored.at(40 + i * 333);
            QVERIFY(QFile::remove(archive.serverDir() + QLatin1Char('/') + path));
            expected.append({Kind::Missing, path});
        }
        // Three sorts of stray: a name without card and item, a well-formed name for a card the
        // archive lacks, and the name of a stored file with ".bak" added, placed in Ser2 although
        // the item itself lies in Ser1.
        for (const QString &stray : {QStringLiteral("Ser1/stray.pdf"), QStringLiteral("Ser3/99999&1&لا بطاقة.doc"),
                                     QStringLiteral("Ser2/2&1&وثيقة 10.pdf.bak")}) {
            QVERIFY(write(archive.serverDir() + QLatin1Char('/') + stray, "stray"));
            expected.append({Kind::Unexpected, stray});
        }
        // The same order as in kinds; no path occurs twice, so sorting by path alone settles it.
        std::sort(expected.begin(), expected.end(), [](const auto &a, const auto &b) { return a.second < b.second; });

        const ArchiveAudit::Report report = ArchiveAudit(archive.dataDir(), archive.serverDir()).run({});
        QVERIFY2(report.error.isEmpty(), qPrintable(report.error));
        QCOMPARE(report.findings.size(), 18);
        QCOMPARE(kinds(report), expected);
        QCOMPARE(report.exitStatus(), 1);
        // A volume with a missing or changed file is not sealed.
        QVERIFY(report.sealed.size() < 3);
        // The CSV names every finding.
        const QString csv = QString::fromUtf8(ArchiveAudit::toCsv(report, true));
        // 18 findings and one further line.
        QCOMPARE(csv.count(QLatin1Char('\n')), 19);
        QVERIFY(csv.contains(QStringLiteral("\"مفقود\"")));
    }

    // Items stored before digests were kept: reported as unrecorded, which is no fault; they get
    // their digests, the next audit finds nothing, and a file changed after that is found.
    void unrecordedItemsGetDigests()
    {
        Archive archive;
        makeArchive(archive, 60, 2, false);
        const ArchiveAudit audit(archive.dataDir(), archive.serverDir());
        const ArchiveAudit::Report first = audit.run({});
        QCOMPARE(first.count(Kind::Unrecorded), archive.files.size());
        QCOMPARE(first.recorded, archive.files.size());
        QCOMPARE(first.exitStatus(), 0);
        // The first audit both records the digests and seals the full volume; Ser2 is current and
        // stays open.
        QCOMPARE(first.sealed, QStringList{"Ser1"});
        checkSeal(archive.volume(1));
        const std::optional<QList<ItemDigests::Entry>> digests = ItemDigests::ofVolume(archive.dataDir(), QString());
        // An empty optional must not be dereferenced, so this check comes before the loop.
        QVERIFY(digests);
        for (const ItemDigests::Entry &entry : *digests)
            QCOMPARE(entry.sha256, Sha256::hexOf(archive.files.value(entry.volume + QLatin1Char('/') + entry.path)));
        QCOMPARE(audit.run({}).findings.size(), 0);

        // The last key lies in Ser2, the volume that was not sealed.
        const QString path = archive.files.lastKey();
        QVERIFY(write(archive.serverDir() + QLatin1Char('/') + path, "other bytes"));
        const ArchiveAudit::Report later = audit.run({});
        QCOMPARE(kinds(later), (QList<std::pair<Kind, QString>>{{Kind::Changed, path}}));
    }

    // --volume and --since limit what is looked at.
    void limits()
    {
        Archive archive;
        makeArchive(archive, 200, 2, true);
        QVERIFY(QFile::remove(archive.serverDir() + QLatin1Char('/') + archive.files.firstKey())); // Ser1, January
        QVERIFY(QFile::remove(archive.serverDir() + QLatin1Char('/') + archive.files.lastKey()));  // Ser2, December
        const ArchiveAudit audit(archive.dataDir(), archive.serverDir());
        ArchiveAudit::Options one;
        one.volume = 2;
        // The file removed from Ser1 is just as missing, but lies outside the volume asked for.
        QCOMPARE(kinds(audit.run(one)), (QList<std::pair<Kind, QString>>{{Kind::Missing, archive.files.lastKey()}}));
        ArchiveAudit::Options recent;
        recent.since = QDate(2026, 6, 1);
        // Only the December item counts; the January one was stored before 1 June.
        QCOMPARE(kinds(audit.run(recent)), (QList<std::pair<Kind, QString>>{{Kind::Missing, archive.files.lastKey()}}));
        ArchiveAudit::Options none;
        none.volume = 9;
        // A volume the archive does not have is an error, not an audit without findings.
        QVERIFY(!audit.run(none).error.isEmpty());
    }

    // marqelo-admin audit: exit status 0 / 1 / 2, the summary line in the locale's language,
    // the report as JSON, --help for the program and the command.
    void commandLine()
    {
        Archive archive;
        makeArchive(archive, 100, 2, true);
        Run sound = admin({QStringLiteral("audit"), QStringLiteral("--home"), archive.home()});
        QCOMPARE(sound.status, 0);
        QVERIFY2(sound.out.contains("0 missing, 0 changed, 0 unexpected, 0 unrecorded"), sound.out);

        QVERIFY(QFile::remove(archive.serverDir() + QLatin1Char('/') + archive.files.lastKey()));
        // The same audit under an Arabic locale: the summary changes language, and the missing
        // file turns the exit status from 0 to 1.
        Run findings = admin({QStringLiteral("audit"), QStringLiteral("--home"), archive.home()}, "ar_SA.UTF-8");
        QCOMPARE(findings.status, 1);
        QVERIFY2(QString::fromUtf8(findings.out).contains(QStringLiteral("1 مفقود")), findings.out);

        Run json = admin({QStringLiteral("audit"), QStringLiteral("--home"), archive.home(), QStringLiteral("--json")});
        // The output format does not affect the exit status.
        QCOMPARE(json.status, 1);
        const QJsonObject root = QJsonDocument::fromJson(json.out).object();
        QCOMPARE(root.value(QStringLiteral("counts")).toObject().value(QStringLiteral("missing")).toInt(), 1);
        QCOMPARE(root.value(QStringLiteral("sound")).toBool(), false);

        QTemporaryDir empty;
        // Status 2 is for a run that could not be done: a home without an installation, a date
        // with month 31, an unknown command.
        QCOMPARE(admin({QStringLiteral("audit"), QStringLiteral("--home"), empty.path()}).status, 2);
        QCOMPARE(admin({QStringLiteral("audit"), QStringLiteral("--since"), QStringLiteral("31/31/2020")}).status, 2);
        QCOMPARE(admin({QStringLiteral("frobnicate")}).status, 2);
        const Run help = admin({QStringLiteral("audit"), QStringLiteral("--help")}, "ar_EG.UTF-8");
        QCOMPARE(help.status, 0);
        QVERIFY(QString::fromUtf8(help.out).contains(QStringLiteral("الاستعمال")));
        QCOMPARE(admin({QStringLiteral("--help")}).status, 0);
        QVERIFY(admin({QStringLiteral("help"), QStringLiteral("audit")}).out.contains("--since D/M/YYYY"));
    }

    // A manifest names paths as sha256sum escapes them.
    void manifestEscapes()
    {
        // A backslash in a name is doubled and the line gets a leading backslash, as sha256sum -c
        // expects; other lines stay plain. The digests are copied as given, so two letters are
        // enough here.
        const QByteArray text = VolumeSeal::manifest({{1, 1, QStringLiteral("1&1&b.txt"), QStringLiteral("Ser1"), "bb", 1},
                                                      {1, 2, QStringLiteral("1&2&a\\b.txt"), QStringLiteral("Ser1"), "aa", 1}});
        QCOMPARE(text, QByteArray("bb  1&1&b.txt\n\\aa  1&2&a\\\\b.txt\n"));
    }
};

QTEST_GUILESS_MAIN(TestArchiveAudit)
#include "tst_archiveaudit.moc"
