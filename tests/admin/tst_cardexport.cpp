/*
 * Drives the admin program's export and import commands as separate processes against
 * installations built in temporary folders. initTestCase lays down the shared one once: users,
 * classes, cards, stored files and recognised text; the tests then export from it into folders of
 * their own, and the import tests build a second installation with prepareInstallation. The exit
 * status carries the verdict: 0 for a clean run, 1 for a run finished with warnings, 2 for a
 * refusal, and -1 from the helpers on a timeout. Card 3 has no file that can be exported, so a
 * full export by SARA from the shared installation ends with 1, not 0.
 */
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "CUserSet.h"
#include "DataFiles.h"
#include "Sha256.h"
#include "CardExport.h"
#include "ClassificationStore.h"
#include "Database.h"
#include "InstallLayout.h"
#include "PasswordHash.h"
#include "PathsRecord.h"

// The open export of the cards a user may search: what each file holds, the user's limits,
// and names from the archive that would lead out of the export.
class tst_CardExport final : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString home() const { return m_dir.path(); }
    QString dataDir() const { return m_dir.filePath(QStringLiteral("DataBase")); }
    QString serverDir() const { return m_dir.filePath(QStringLiteral("FileServer")); }

    // Creates the parent folders first, so callers can name a path in a folder that does not exist
    // yet. An existing file is emptied before writing, and a short write counts as failure.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    }

    // A file that cannot be opened gives a marker text instead of an empty array, so a comparison
    // with expected bytes fails and shows why.
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(unreadable)");
    }

    // One text shared by addItem, which stores it on every row, and by the export test, which
    // expects it back unchanged.
    static const QString Notes;

    bool addUser(const QString &name, const QString &password, int search, const QString &classList)
    {
        return addUserTo(dataDir(), name, password, search, classList);
    }

    // Static and given its data folder, so that prepareInstallation can add the same user to a
    // second installation.
    static bool addUserTo(const QString &dataDir, const QString &name, const QString &password, int search,
                          const QString &classList)
    {
        CUserSet set(dataDir);
        // The condition is false for every row, so the set opens without reading any user and
        // serves only to append one.
        if (!set.open(QStringLiteral("SELECT * FROM USERS WHERE 0 = 1")) || !set.addNew())
            return false;
        set.m_user = name;
        set.m_password = PasswordHash::hash(password);
        // The search permission is the one right that varies between the users here: 7 for SARA, 0
        // for NOSEARCH. The right to add cards is the same for both.
        set.m_fileser = search;
        set.m_docadd = 7;
        // Class codes are wrapped in @ signs, the form addItem also uses for a card's marks: "@3@"
        // allows class 3.
        set.m_s3 = classList;
        return set.update();
    }

    // Adds one row of a card. Rows with the same card number form one card and repeat its name and
    // notes; kind is 2 for a picture, 1 for another file and 55 for a written text, which has no
    // file name and no description.
    bool addItem(int card, int item, int kind, const QString &marks, const QString &file, const QString &text = {})
    {
        QSqlQuery insert(Database::connection(dataDir(), DbFile::Arch));
        // Ten placeholders are filled by position, so the list below must keep the order of the
        // columns. The literal 'Ser1' names the folder under the file server in which initTestCase
        // puts the stored files.
        insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s1, s2, s3, s4, s5, s6, s7, m3, m1, n6, d1) "
                                      "VALUES (?, ?, ?, ?, ?, ?, 'محرر', ?, 'إيجار', 'Ser1', ?, ?, ?, '2024-01-05T00:00:00')"));
        for (const QVariant &v : {QVariant(card), QVariant(item), QVariant(kind), QVariant(marks),
                                  QVariant(QStringLiteral("بطاقة %1").arg(card)), QVariant(Notes), QVariant(file),
                                  QVariant(kind == 55 ? QString() : QStringLiteral("وصف %1").arg(item)), QVariant(text), QVariant(10)})
            insert.addBindValue(v);
        return insert.exec();
    }

    // Runs the export command to its end and hands back its status. Output and error text arrive
    // merged in said; on a timeout the result is -1 and said keeps its earlier content.
    int run(const QStringList &arguments, QByteArray *said)
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(MARQELO_ADMIN), QStringList{QStringLiteral("export")} + arguments);
        if (!process.waitForFinished(60000))
            return -1;
        *said = process.readAll();
        return process.exitCode();
    }

    // Builds the arguments for run and writes the password file they name, one for each user, in
    // the fixture's folder and so outside the export. Without from, the shared installation is
    // exported.
    QStringList exportAs(const QString &user, const QString &target, const QString &from = {})
    {
        const QString passwords = m_dir.filePath(QStringLiteral("password-") + user);
        write(passwords, "secret word\n");
        return {QStringLiteral("--home"), from.isEmpty() ? home() : from, QStringLiteral("--to"), target,
                QStringLiteral("--user"), user, QStringLiteral("--password-file"), passwords};
    }

    // Counterpart of run for the import command, always as SARA, so the target installation must
    // already hold her with this password; prepareInstallation sees to that. It waits up to two
    // minutes, twice as long as run.
    int import(const QString &into, const QString &from, QByteArray *said)
    {
        const QString passwords = m_dir.filePath(QStringLiteral("password-SARA"));
        write(passwords, "secret word\n");
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(MARQELO_ADMIN), {QStringLiteral("import"), QStringLiteral("--home"), into, QStringLiteral("--from"),
                                                      from, QStringLiteral("--user"), QStringLiteral("SARA"),
                                                      QStringLiteral("--password-file"), passwords});
        if (!process.waitForFinished(120000))
            return -1;
        *said = process.readAll();
        return process.exitCode();
    }

    // A new installation ready for Add, with SARA allowed to search class 3 and to add cards.
    static void prepareInstallation(const QString &root)
    {
        QVERIFY(QDir().mkpath(root + QStringLiteral("/DataBase")) && QDir().mkpath(root + QStringLiteral("/FileServer/Ser1"))
                && QDir().mkpath(root + QStringLiteral("/COM")));
        const QString data = root + QStringLiteral("/DataBase");
        QString error;
        QVERIFY2(Database::create(data, &error), qPrintable(error));
        // The paths file under the root is what ties the installation together: it names the data
        // folder and the file server, while the commands are given only the root with --home.
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, data);
        paths.setField(PathsRecord::ServerDir, root + QStringLiteral("/FileServer"));
        QVERIFY(paths.write(InstallLayout::pathsFile(root)));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSer.da"), 1));
        QVERIFY(DataFiles::writeNumber(data + QStringLiteral("/CDSize.da~"), 100'000'000));
        QVERIFY(DataFiles::writeLockByte(data + QStringLiteral("/LK.txt"), 'A'));
        // The helper program comes from the folder in MARQELO_BIN_DIR, so that variable must be
        // set. QFile::copy does not overwrite, so the root has to be a fresh one.
        QVERIFY(QFile::copy(qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/movrel"), root + QStringLiteral("/COM/movrel")));
        QVERIFY(addUserTo(data, QStringLiteral("SARA"), QStringLiteral("secret word"), 7, QStringLiteral("@3@")));
    }

    // The card is taken by value, so the caller's object keeps its number. An import may number
    // cards anew, and this lets two exports be compared on everything else.
    static QJsonObject withoutNumber(QJsonObject card)
    {
        card.remove(QStringLiteral("number"));
        return card;
    }

private slots:
    void initTestCase()
    {
        // Set before addUser hashes the first password.
        PasswordHash::useMinimumCost(true);
        QVERIFY(QDir().mkpath(dataDir()) && QDir().mkpath(serverDir() + QStringLiteral("/Ser1")) && QDir().mkpath(home() + QStringLiteral("/COM")));
        QString error;
        QVERIFY2(Database::create(dataDir(), &error), qPrintable(error));
        PathsRecord paths;
        paths.setField(PathsRecord::DataDir, dataDir());
        paths.setField(PathsRecord::ServerDir, serverDir());
        QVERIFY(paths.write(InstallLayout::pathsFile(home())));
        // Two classes, of which the users' lists hold only 3. Class 12 exists so that card 2 has a
        // class neither user may search.
        QVERIFY(ClassificationStore(dataDir()).add({QString(), QString(), QStringLiteral("3"), QStringLiteral("عقود"), QString(), QString()}).ok);
        QVERIFY(ClassificationStore(dataDir()).add({QString(), QString(), QStringLiteral("12"), QStringLiteral("سري"), QString(), QString()}).ok);
        QVERIFY(addUser(QStringLiteral("SARA"), QStringLiteral("secret word"), 7, QStringLiteral("@3@")));
        QVERIFY(addUser(QStringLiteral("NOSEARCH"), QStringLiteral("secret word"), 0, QStringLiteral("@3@")));

        // Card 1 in class 3: a picture with its page text, a file, a text; card 2 only in class 12.
        QVERIFY(addItem(1, 1, 2, QStringLiteral("@3@"), QStringLiteral("صورة.png")));
        QVERIFY(addItem(1, 2, 1, QStringLiteral("@3@"), QStringLiteral("عقد, \"أول\".pdf")));
        // This text has item number 1 just like the picture above; only the kind, 55 against 2,
        // tells the two rows apart.
        QVERIFY(addItem(1, 1, 55, QStringLiteral("@3@"), QString(), QStringLiteral("نص مكتوب\nسطر ثان")));
        QVERIFY(addItem(2, 1, 1, QStringLiteral("@12@"), QStringLiteral("سري.pdf")));
        // Card 3: names that would lead out of the export or the volume.
        QVERIFY(addItem(3, 1, 1, QStringLiteral("@3@"), QStringLiteral("../../خارج.txt")));
        QVERIFY(addItem(3, 2, 1, QStringLiteral("@3@"), QStringLiteral("رابط.txt")));
        // Stored files are named card&item&name, so "1&1&" is card 1, item 1. These names must
        // match the rows added above, or the export finds no file for them.
        QVERIFY(write(serverDir() + QStringLiteral("/Ser1/1&1&صورة.png"), "picture bytes"));
        QVERIFY(write(serverDir() + QStringLiteral("/Ser1/1&2&عقد, \"أول\".pdf"), "contract bytes"));
        QVERIFY(write(serverDir() + QStringLiteral("/Ser1/2&1&سري.pdf"), "secret bytes"));
        QVERIFY(write(m_dir.filePath(QStringLiteral("outside.txt")), "outside bytes"));
        // The first argument is the link's target, the second the link itself: item 2 of card 3 is
        // a symbolic link to a file outside the file server.
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("outside.txt")), serverDir() + QStringLiteral("/Ser1/3&2&رابط.txt")));
        // The text is tied to the picture's own row through its sn, which is known only after the
        // insert, hence the SELECT. Without n3 = 2 the written text, also card 1 item 1, would
        // match as well.
        QSqlQuery(Database::connection(dataDir(), DbFile::Arch))
            .exec(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text, item_sn) SELECT 1, 1, 1, 'تقرير طبي', sn FROM FILESERVER WHERE n1 = 1 AND n2 = 1 AND n3 = 2"));
    }

    // What a user may search goes out in open forms: card.json, the files under their own
    // names, cards.csv for spreadsheets and a manifest sha256sum checks; the class he may not
    // search stays in.
    void exportHoldsWhatTheUserMaySearch()
    {
        QTemporaryDir parent;
        const QString target = parent.filePath(QStringLiteral("تصدير"));
        QByteArray said;
        // The user was stored as SARA, so this also shows that the case of the name does not
        // matter at login.
        QCOMPARE(run(exportAs(QStringLiteral("sara"), target), &said), 1); // card 3's files are warned about
        QVERIFY2(said.contains("3&2&"), said.constData());

        QStringList folders = QDir(target).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // Card 2 carries only class 12 and gets no folder. Card 3 gets one although neither of its
        // files could be exported.
        QCOMPARE(folders, (QStringList{QStringLiteral("card-000001"), QStringLiteral("card-000003")}));
        const QJsonObject card = QJsonDocument::fromJson(read(target + QStringLiteral("/card-000001/card.json"))).object();
        QCOMPARE(card.value(QStringLiteral("number")).toInt(), 1);
        QCOMPARE(card.value(QStringLiteral("date")).toString(), QStringLiteral("2024-01-05"));
        QCOMPARE(card.value(QStringLiteral("name")).toString(), QStringLiteral("بطاقة 1"));
        QCOMPARE(card.value(QStringLiteral("notes")).toString(), Notes);
        QCOMPARE(card.value(QStringLiteral("classes")).toArray().at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("عقود"));
        const QJsonArray items = card.value(QStringLiteral("items")).toArray();
        // The expected order is picture 1, text 1, file 2, which differs from the order in which
        // the rows were inserted (picture, file, text).
        QCOMPARE(items.size(), 3);
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("ocr_text")).toString(), QStringLiteral("تقرير طبي"));
        QCOMPARE(items.at(0).toObject().value(QStringLiteral("kind")).toString(), QStringLiteral("picture"));
        QCOMPARE(items.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("نص مكتوب\nسطر ثان"));
        QCOMPARE(items.at(2).toObject().value(QStringLiteral("sha256")).toString().size(), 64);
        QCOMPARE(read(target + QStringLiteral("/card-000001/عقد, \"أول\".pdf")), QByteArray("contract bytes"));
        QCOMPARE(read(target + QStringLiteral("/card-000001/صورة.png")), QByteArray("picture bytes"));

        const QByteArray csv = read(target + QStringLiteral("/cards.csv"));
        // The literal is split after the byte order mark because a hexadecimal escape takes in
        // every hex digit that follows: the "ca" of "card" would otherwise become part of \xBF.
        QVERIFY(csv.startsWith("\xEF\xBB\xBF" "card,date,name,notes"));
        QVERIFY2(csv.contains(",\"عقد, \"\"أول\"\".pdf\","), csv.constData());
        // The break inside the text stays a bare line feed, so it does not add to the count of CR
        // LF row ends below: one header, three items of card 1 and two of card 3 make 6.
        QVERIFY(csv.contains(",\"نص مكتوب\nسطر ثان\","));
        QCOMPARE(csv.count("\r\n"), 1 + 5); // the header and card 1's and card 3's items
        // The word is both the name of class 12 and the file name on card 2, so one search covers
        // both.
        QVERIFY(!csv.contains("سري"));

        const QJsonArray classes = QJsonDocument::fromJson(read(target + QStringLiteral("/classes.json"))).array();
        QCOMPARE(classes.size(), 1);
        QCOMPARE(classes.at(0).toObject().value(QStringLiteral("code")).toString(), QStringLiteral("3"));

        QProcess check;
        // sha256sum resolves the names in the manifest against its working folder, so this passes
        // only if they are relative to the export's root. With --quiet it prints nothing for files
        // that match.
        check.setWorkingDirectory(target);
        check.start(QStringLiteral("sha256sum"), {QStringLiteral("--quiet"), QStringLiteral("-c"), QStringLiteral("manifest-sha256.txt")});
        QVERIFY(check.waitForFinished(60000));
        QVERIFY2(check.exitCode() == 0, check.readAllStandardOutput() + check.readAllStandardError());

        // Names from the archive that would lead out: nothing written outside, the link not followed.
        QDirIterator all(parent.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (all.hasNext()) {
            const QString path = all.next();
            QVERIFY2(path.startsWith(target + QLatin1Char('/')), qPrintable(path));
            QVERIFY2(read(path) != "outside bytes", qPrintable(path));
        }
        // From the folder card-000003 the stored name "../../خارج.txt" climbs past the export to
        // its parent, which is where a copy would have landed.
        QVERIFY(!QFileInfo::exists(parent.filePath(QStringLiteral("خارج.txt"))));
    }

    // Export A, import into a new installation B, export B: the same cards, items, texts,
    // classes and file bytes, numbers aside. A card whose stored files were missing in A comes
    // in without them, and is said so.
    void exportRoundTripsThroughImport()
    {
        QTemporaryDir work;
        const QString exportA = work.filePath(QStringLiteral("A"));
        QByteArray said;
        QCOMPARE(run(exportAs(QStringLiteral("SARA"), exportA), &said), 1);
        const QString b = work.filePath(QStringLiteral("B"));
        prepareInstallation(b);
        QCOMPARE(import(b, exportA, &said), 1);
        QVERIFY2(said.contains("card-000003"), said.constData());
        const QString exportB = work.filePath(QStringLiteral("B-export"));
        // Status 0 here, unlike the export of A: whatever reached B can be exported again without
        // a warning.
        QCOMPARE(run(exportAs(QStringLiteral("SARA"), exportB, b), &said), 0);

        const QStringList cardsB = QDir(exportB).entryList({QStringLiteral("card-*")}, QDir::Dirs);
        // Card 3 had only the two items whose files did not reach export A, so card 1 alone is
        // expected. Its folder name is taken from the listing because its number in B may differ.
        QCOMPARE(cardsB.size(), 1);
        const QJsonObject a = QJsonDocument::fromJson(read(exportA + QStringLiteral("/card-000001/card.json"))).object();
        const QJsonObject inB = QJsonDocument::fromJson(read(exportB + QLatin1Char('/') + cardsB.first() + QStringLiteral("/card.json"))).object();
        QCOMPARE(withoutNumber(inB), withoutNumber(a));
        for (const QString &name : {QStringLiteral("صورة.png"), QStringLiteral("عقد, \"أول\".pdf")})
            QCOMPARE(read(exportB + QLatin1Char('/') + cardsB.first() + QLatin1Char('/') + name),
                     read(exportA + QStringLiteral("/card-000001/") + name));
        // prepareInstallation adds no classes, so the name can only have come in with the import.
        QCOMPARE(QJsonDocument::fromJson(read(exportB + QStringLiteral("/classes.json"))).array().at(0).toObject().value(QStringLiteral("name")),
                 QJsonValue(QStringLiteral("عقود")));
    }

    void importRefusesDamagedOrHostileExports_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<int>("status");
        // Status 2 means the whole export is refused, 1 that the import ran but left something
        // out.
        QTest::newRow("a file changed after the export") << "change" << 2;
        QTest::newRow("card.json naming ../") << "climb" << 1;
        QTest::newRow("card.json naming an absolute path") << "absolute" << 1;
    }

    // An export changed behind its manifest is refused as a whole; a card.json (with a manifest
    // made to match) whose file names lead out of its folder loses that card, with the reason,
    // and nothing outside the export is read into the archive.
    void importRefusesDamagedOrHostileExports()
    {
        QFETCH(QString, damage);
        QFETCH(int, status);
        QTemporaryDir work;
        const QString exportA = work.filePath(QStringLiteral("A"));
        QByteArray said;
        QCOMPARE(run(exportAs(QStringLiteral("SARA"), exportA), &said), 1);
        const QString cardJson = exportA + QStringLiteral("/card-000001/card.json");
        // Placed beside the export: "../../outside.png" seen from A/card-000001 leads exactly
        // here, and the absolute case names the same file.
        QVERIFY(write(work.filePath(QStringLiteral("outside.png")), "outside bytes"));
        if (damage == QLatin1String("change")) {
            // The manifest is left alone, so its digest no longer fits the picture.
            QVERIFY(write(exportA + QStringLiteral("/card-000001/صورة.png"), "changed"));
        } else {
            const QString hostile = damage == QLatin1String("climb") ? QStringLiteral("../../outside.png") : work.filePath(QStringLiteral("outside.png"));
            QByteArray json = read(cardJson);
            json.replace("\"file\": \"صورة.png\"", "\"file\": \"" + hostile.toUtf8() + '"');
            // QByteArray::replace does nothing when the pattern is not found. This check makes
            // sure the card really names the outside file, as the test would otherwise prove
            // nothing.
            QVERIFY(json.contains(hostile.toUtf8()));
            QFile::remove(cardJson);
            QVERIFY(write(cardJson, json));
            QByteArray manifest = read(exportA + QStringLiteral("/manifest-sha256.txt"));
            const qsizetype at = manifest.indexOf("  card-000001/card.json");
            // A manifest line is 64 hex digits, two spaces and the path. The search stops at the
            // two spaces, so the digest begins 64 characters earlier; the new one has the same
            // length and the other lines stay in place.
            manifest.replace(at - 64, 64, Sha256::hexOf(json));
            QVERIFY(write(exportA + QStringLiteral("/manifest-sha256.txt"), manifest));
        }
        const QString b = work.filePath(QStringLiteral("B"));
        prepareInstallation(b);
        QCOMPARE(import(b, exportA, &said), status);
        QSqlQuery count(Database::connection(b + QStringLiteral("/DataBase"), DbFile::Arch));
        QVERIFY(count.exec(QStringLiteral("SELECT COUNT(DISTINCT n1), COUNT(*) FROM FILESERVER WHERE sn <> 1 AND s5 LIKE '%outside%'")) && count.next());
        QCOMPARE(count.value(1).toInt(), 0);
        // The query above looks at names in the archive, this loop at contents, so a copy stored
        // under another name is found too.
        QDirIterator stored(b + QStringLiteral("/FileServer"), QDir::Files, QDirIterator::Subdirectories);
        while (stored.hasNext())
            QVERIFY2(read(stored.next()) != "outside bytes", qPrintable(stored.filePath()));
        if (status == 2) {
            // A refusal must leave no trace: not even the undamaged cards may have been added.
            QVERIFY(count.exec(QStringLiteral("SELECT COUNT(*) FROM FILESERVER WHERE sn <> 1")) && count.next());
            QCOMPARE(count.value(0).toInt(), 0);
        } else {
            QVERIFY2(said.contains("card-000001"), said.constData());
        }
    }

    void exportIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("targetFull");
        QTest::newRow("a user without the search permission") << "NOSEARCH" << false;
        QTest::newRow("a target that is not empty") << "SARA" << true;
    }

    void exportIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(bool, targetFull);
        QTemporaryDir target;
        if (targetFull)
            QVERIFY(write(target.filePath(QStringLiteral("mine.txt")), "mine"));
        QByteArray said;
        QCOMPARE(run(exportAs(user, target.path()), &said), 2);
        // A refused export leaves the target as it was: the one file put there beforehand, or
        // nothing.
        QCOMPARE(QDir(target.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), targetFull ? 1 : 0);
    }

    void csvFieldsFollowRfc4180_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("field");
        QTest::newRow("plain Arabic") << QStringLiteral("عقد إيجار") << QByteArray("عقد إيجار");
        QTest::newRow("comma") << QStringLiteral("أ,ب") << QByteArray("\"أ,ب\"");
        // Both inner quotes are doubled and the field is enclosed in two more, so 2 quotes become
        // 6.
        QTest::newRow("quote") << QStringLiteral("قال \"نعم\"") << QByteArray("\"قال \"\"نعم\"\"\"");
        QTest::newRow("line break") << QStringLiteral("سطر\r\nثان") << QByteArray("\"سطر\r\nثان\"");
    }

    void csvFieldsFollowRfc4180()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, field);
        QCOMPARE(CardExport::csvField(text), field);
    }
};

// The Arabic comma is not the separator of the CSV file; it is the double quotes that need
// escaping, in JSON as well as in CSV.
const QString tst_CardExport::Notes = QStringLiteral("ملاحظات، \"مهمة\"");

// No windows are involved, so the test runs without a display. The .moc file is included because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(tst_CardExport)
#include "tst_cardexport.moc"
