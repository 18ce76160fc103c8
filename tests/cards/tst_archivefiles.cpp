#include "ArchiveFiles.h"
#include "ArchivedSources.h"

#include "CDFSet.h"
#include "DataFiles.h"
#include "Database.h"
#include "FileCopyRecord.h"

#include "../LocalTimeZone.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// ArchiveFiles against a real installation in a sandbox: COM/, a database folder made by
// Database::create with CDSer.da = 1, and a file server with volume Ser1.
class ArchiveSandbox final
{
public:
    // The limit is the number of bytes a volume may hold. The default is large enough to keep the
    // small rows of most tests in Ser1.
    explicit ArchiveSandbox(quint32 limit = 1000000)
    {
        // The folders come first in the chain because the database and the two number files are
        // created inside them. The first failure stops the rest, so tests ask isValid() before
        // anything else.
        const QDir root(m_dir.path());
        m_ok = root.mkpath(QStringLiteral("COM")) && root.mkpath(QStringLiteral("DataBase"))
            && root.mkpath(QStringLiteral("FileServer/Ser1")) && root.mkpath(QStringLiteral("in"))
            && Database::create(dataDir()) && DataFiles::writeNumber(volumeFile(), 1)
            && DataFiles::writeNumber(limitFile(), limit);
        m_ctx = {m_dir.path(), dataDir(), serverDir(), 2000};
    }

    bool isValid() const { return m_ok; }
    const ArchiveContext &context() const { return m_ctx; }
    // Writable access lets a test change handOffWaitMs before its call.
    ArchiveContext &context() { return m_ctx; }
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QString dataDir() const { return path(QStringLiteral("DataBase")); }
    QString serverDir() const { return path(QStringLiteral("FileServer")); }
    QString comFile(const QString &name) const { return path(QStringLiteral("COM/") + name); }
    QString volumeFile() const { return path(QStringLiteral("DataBase/CDSer.da")); }
    QString limitFile() const { return path(QStringLiteral("DataBase/CDSize.da~")); }

    // Creates the parent folder when it is missing, so a write into COM also brings back a COM
    // folder that a test has removed. A short write counts as failure.
    static bool write(const QString &file, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(file).path());
        QFile f(file);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    // The marker for an unreadable file differs from the empty array that an empty file gives,
    // which noNewRows depends on.
    static QByteArray read(const QString &file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    // A picked row for a file of the given size under "in/" (the file itself need not exist).
    AttachmentRow row(const QString &name, qint64 size) const
    {
        AttachmentRow r;
        r.name = name;
        // The folder ends with a slash because the source path of a copy order is folder plus
        // name, as in "in/" and "a.txt".
        r.sourceFolder = path(QStringLiteral("in")) + QLatin1Char('/');
        // The size is stated and not measured, so a test can use a file of 2^31 bytes without
        // creating it.
        r.size = size;
        r.description = QStringLiteral("شرح ") + name;
        r.keywords = QStringLiteral("كلمة");
        return r;
    }

    // A plain copy of one row's fields, which stays usable after the record set is closed.
    struct Stored
    {
        int sn, n1, n2, n3, n5, n6;
        QString s1, s2, s3, s4, s5, s6, s7, s8, m3;
        QDateTime d1, d2;
    };

    // Sorted by item number, so position i matches the i-th new attachment. A failed open gives an
    // empty list; the tests compare the size before they look at an element.
    QList<Stored> storedRows(int card) const
    {
        QList<Stored> rows;
        CDFSet set(dataDir());
        if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE n1 = ? ORDER BY n2"), {card}))
            return rows;
        for (; !set.isEOF(); set.moveNext()) {
            // Values are matched to the members of Stored by position. Many neighbours have the
            // same type, so a changed order would compile and mix up the fields.
            rows.append({set.m_sn, set.m_n1, set.m_n2, set.m_n3, set.m_n5, set.m_n6, set.m_s1, set.m_s2,
                         set.m_s3, set.m_s4, set.m_s5, set.m_s6, set.m_s7, set.m_s8, set.m_m3, set.m_d1, set.m_d2});
        }
        return rows;
    }

    // Tests compare this before and after a call, which spares them from knowing how many rows a
    // new database already has. -1 means the table could not be opened.
    int rowCount() const
    {
        CDFSet set(dataDir());
        return set.open() ? set.recordCount() : -1;
    }

    // The count file decides how many records are read from the list, just as it announces them to
    // the copy program. Without a readable count there is no list, whatever filelist.dat holds.
    std::optional<QList<FileCopyRecord>> copyList() const
    {
        const std::optional<int> count = FileCopyRecord::readCount(comFile(QStringLiteral("num.txt")));
        if (!count)
            return std::nullopt;
        return FileCopyRecord::readList(comFile(QStringLiteral("filelist.dat")), *count);
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
    ArchiveContext m_ctx;
};

class TestArchiveFiles : public QObject
{
    Q_OBJECT

    static CardFields card(int number)
    {
        CardFields c;
        c.number = number;
        c.date = QDate(2024, 5, 17);
        c.name = QStringLiteral("عقد إيجار");
        c.notes = QStringLiteral("ملاحظة");
        c.editor = QStringLiteral("سالم");
        // Two codes show how marks are built: "3" and "12" become "@3@12@".
        c.classCodes = {QStringLiteral("3"), QStringLiteral("12")};
        return c;
    }

private Q_SLOTS:
    // The volume rule: what no longer fits into the current volume opens the next one.
    void volumeRule_data()
    {
        QTest::addColumn<quint32>("limit");
        QTest::addColumn<int>("used");
        QTest::addColumn<QList<qint64>>("sizes");
        QTest::addColumn<QList<int>>("volumes");
        // The volume measured before the rows are written (as the card does, outside its write
        // transaction): the measure decides, not a walk at writing time.
        QTest::addColumn<bool>("measuredBefore");

        QTest::newRow("900 stays, 1100 opens the next") << 1000u << 600 << QList<qint64>{300, 200} << QList<int>{1, 2} << false;
        QTest::newRow("exactly full stays") << 1000u << 600 << QList<qint64>{400} << QList<int>{1} << false;
        QTest::newRow("larger than the limit fills a volume alone")
            << 1000u << 0 << QList<qint64>{1500, 10, 990} << QList<int>{2, 3, 3} << false;
        // A limit above 2^31 is a large unsigned number, not a negative one.
        QTest::newRow("limit above 2^31") << 0xF0000000u << 600 << QList<qint64>{qint64(1) << 31} << QList<int>{1} << false;
        QTest::newRow("measured before: 1100 opens the next") << 1000u << 600 << QList<qint64>{300, 200}
                                                              << QList<int>{1, 2} << true;
    }

    void volumeRule()
    {
        QFETCH(quint32, limit);
        QFETCH(int, used);
        QFETCH(QList<qint64>, sizes);
        QFETCH(QList<int>, volumes);
        QFETCH(bool, measuredBefore);

        ArchiveSandbox box(limit);
        QVERIFY(box.isValid());
        const QString old = box.path(QStringLiteral("FileServer/Ser1/5&1&old.bin"));
        QVERIFY(ArchiveSandbox::write(old, QByteArray(used, 'o')));
        if (measuredBefore) {
            box.context().volumeUse = measureVolumeUse(box.context());
            QCOMPARE(box.context().volumeUse, (std::optional<std::pair<quint32, quint64>>{{1u, quint64(used)}}));
            QVERIFY(QFile::remove(old)); // a walk now would find the volume empty
        }
        QList<AttachmentRow> rows;
        for (qsizetype i = 0; i < sizes.size(); ++i)
            rows.append(box.row(QStringLiteral("f%1.bin").arg(i), sizes.at(i)));

        const ArchiveResult result = ArchiveFiles(box.context(), card(7), 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.rowsWritten, sizes.size());
        QCOMPARE(result.copyOrders, sizes.size());

        const auto stored = box.storedRows(7);
        const auto list = box.copyList();
        QVERIFY(list);
        QCOMPARE(stored.size(), sizes.size());
        for (qsizetype i = 0; i < sizes.size(); ++i) {
            const QString volume = QStringLiteral("Ser%1").arg(volumes.at(i));
            const QString folder = box.serverDir() + QLatin1Char('/') + volume;
            QCOMPARE(stored.at(i).s7, volume);
            QCOMPARE(list->at(i).destination, folder);
            QCOMPARE(rows.at(i).storedFolder, folder);
            QVERIFY2(QFileInfo(folder).isDir(), qPrintable(folder));
        }
        QCOMPARE(DataFiles::readNumber(box.volumeFile()), std::optional<quint32>(volumes.constLast()));
    }

    // The fields of a stored row, and the kinds and icons by extension.
    void rowFields_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("ext");

        QTest::newRow("no extension") << "README" << false << 1 << 14 << "";
        QTest::newRow("ends with a dot") << "draft." << false << 1 << 14 << "";
        QTest::newRow("photo.PNG") << "photo.PNG" << false << 2 << 19 << "PNG";
        QTest::newRow("lower-case picture") << "scan.tif" << false << 2 << 19 << "TIF";
        QTest::newRow("picture without an icon entry") << "page.jp2" << false << 2 << 14 << "JP2";
        QTest::newRow("pdf") << "contract.pdf" << false << 1 << 26 << "PDF";
        // A folder is the one kind that the icon marks; a picture or a saved web page that the
        // viewer or the browser handed over with the icon stays a picture or a file.
        QTest::newRow("folder") << "Letters/" << true << 3 << 3 << "";
        QTest::newRow("picture handed over with an icon") << "fax.jpg" << true << 2 << 19 << "JPG";
        QTest::newRow("web page handed over with an icon") << "page.htm" << true << 1 << 17 << "HTM";
        QTest::newRow("web archive handed over with an icon") << "page.mht" << true << 1 << 17 << "MHT";
    }

    void rowFields()
    {
        QFETCH(QString, name);
        QFETCH(bool, withIcon);
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(QString, ext);

        ArchiveSandbox box;
        QVERIFY(box.isValid());
        // A name ending with "/" stands for a folder, which is made under "in/".
        if (name.endsWith(QLatin1Char('/'))) {
            name.chop(1);
            QVERIFY(QDir().mkpath(box.path(QStringLiteral("in/")) + name));
        }
        AttachmentRow archived = box.row(QStringLiteral("old.txt"), 5);
        archived.archived = true;
        archived.itemNumber = 3;
        QList<AttachmentRow> rows{archived, box.row(name, 1234)};
        rows[1].withIcon = withIcon;

        // A Save of a card whose last item is 3 numbers the new rows from 4.
        const ArchiveResult result = ArchiveFiles(box.context(), card(12), 4, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.rowsWritten, 1);
        QCOMPARE(result.nextItem, 5);

        const auto stored = box.storedRows(12);
        QCOMPARE(stored.size(), 1);
        const auto &r = stored.constFirst();
        QCOMPARE(r.n1, 12);
        QCOMPARE(r.n2, 4);
        QCOMPARE(r.n3, kind);
        QCOMPARE(r.n5, icon);
        QCOMPARE(r.s8, ext);
        QCOMPARE(r.n6, 1234);
        QCOMPARE(r.s1, QStringLiteral("@3@12@"));
        QCOMPARE(r.s2, QStringLiteral("عقد إيجار"));
        QCOMPARE(r.s3, QStringLiteral("ملاحظة"));
        QCOMPARE(r.s4, QStringLiteral("سالم"));
        QCOMPARE(r.s5, name);
        QCOMPARE(r.s6, QStringLiteral("كلمة"));
        QCOMPARE(r.m3, QStringLiteral("شرح ") + name);
        QCOMPARE(r.s7, QStringLiteral("Ser1"));
        QCOMPARE(r.d1, QDate(2024, 5, 17).startOfDay());
        QCOMPARE(r.d2, QDate::currentDate().startOfDay());

        // The grid row is now archived and names its stored copy.
        QVERIFY(rows.at(1).archived);
        QCOMPARE(rows.at(1).itemNumber, 4);
        QCOMPARE(rows.at(1).rowKey, r.sn);
        QCOMPARE(rows.at(1).classMarks, QStringLiteral("@3@12@"));
        QCOMPARE(rows.at(1).path(12), box.serverDir() + QStringLiteral("/Ser1/12&4&") + name);
        QCOMPARE(rows.at(0).itemNumber, 3); // an archived row is left alone

        const auto list = box.copyList();
        QVERIFY(list);
        QCOMPARE(list->size(), 1);
        QCOMPARE(list->constFirst(),
                 (FileCopyRecord{1, QStringLiteral("12&4&"), box.path(QStringLiteral("in/")) + name,
                                 box.serverDir() + QStringLiteral("/Ser1")}));
    }

    // Each file item keeps where its file was picked from and the file's version then, by
    // which a basket that still holds the file knows it is archived: the same path with the
    // same size and time. A file rewritten since is another version; a folder keeps none; a
    // file archived on two cards is found on both.
    void keepsTheVersionOfEachFile()
    {
        using namespace ArchivedSources;
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        const QString in = box.path(QStringLiteral("in/"));
        QVERIFY(ArchiveSandbox::write(in + QStringLiteral("fax.jpg"), "picture"));
        QVERIFY(ArchiveSandbox::write(in + QStringLiteral("note.txt"), "text"));
        QVERIFY(QDir().mkpath(in + QStringLiteral("Letters")));
        QList<AttachmentRow> rows{box.row(QStringLiteral("fax.jpg"), 7), box.row(QStringLiteral("note.txt"), 4),
                                  box.row(QStringLiteral("Letters"), 0)};
        rows[0].withIcon = true; // handed over by the viewer
        rows[2].withIcon = true;
        ArchiveResult result = ArchiveFiles(box.context(), card(12), 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));

        const Version fax = versionOf(in + QStringLiteral("fax.jpg"));
        const Version note = versionOf(in + QStringLiteral("note.txt"));
        QVERIFY(fax.isValid() && note.isValid());
        QVERIFY(!versionOf(in + QStringLiteral("Letters")).isValid());
        QHash<Version, QList<Item>> found;
        QString error;
        QVERIFY2(find(box.dataDir(), {fax, note, versionOf(in + QStringLiteral("other.jpg"))}, &found, &error),
                 qPrintable(error));
        QCOMPARE(found.size(), 2);
        QCOMPARE(found.value(fax), (QList<Item>{{12, 1}}));
        QCOMPARE(found.value(note), (QList<Item>{{12, 2}}));
        const auto stored = box.storedRows(12);
        QCOMPARE(stored.size(), 3);
        QCOMPARE(stored.at(2).n3, 3);

        QList<AttachmentRow> again{box.row(QStringLiteral("note.txt"), 4)};
        result = ArchiveFiles(box.context(), card(13), 1, again);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(find(box.dataDir(), {note}, &found));
        QCOMPARE(found.value(note), (QList<Item>{{12, 2}, {13, 1}}));
        QCOMPARE(cardsText(found.value(note)), QStringLiteral("البطاقات 12، 13"));

        QVERIFY(ArchiveSandbox::write(in + QStringLiteral("fax.jpg"), "another picture"));
        const Version rewritten = versionOf(in + QStringLiteral("fax.jpg"));
        QCOMPARE(rewritten.path, fax.path);
        QVERIFY(rewritten != fax);
        QVERIFY(find(box.dataDir(), {rewritten}, &found));
        QVERIFY(found.isEmpty());
    }

    // A web page with its "_files" folder: one row of the combined size, two copy orders.
    void webPage()
    {
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("in/a.htm")), QByteArray(100, 'h')));
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("in/a_files/style.css")), QByteArray(50, 'c')));
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("in/B.HTM")), QByteArray(10, 'h')));
        QVERIFY(QDir().mkpath(box.path(QStringLiteral("in/B_files"))));
        QList<AttachmentRow> rows{box.row(QStringLiteral("a.htm"), 150), box.row(QStringLiteral("B.HTM"), 10)};

        const ArchiveResult result = ArchiveFiles(box.context(), card(3), 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.rowsWritten, 2);
        QCOMPARE(result.copyOrders, 3);
        QCOMPARE(ArchiveSandbox::read(box.comFile(QStringLiteral("num.txt"))), QByteArray("3"));

        const auto stored = box.storedRows(3);
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).n6, 150);
        QCOMPARE(stored.at(0).s8, QStringLiteral("HTM"));
        QCOMPARE(stored.at(0).n5, 17);

        const QString volume = box.serverDir() + QStringLiteral("/Ser1");
        const auto list = box.copyList();
        QVERIFY(list);
        QCOMPARE(*list, (QList<FileCopyRecord>{
                            {1, QStringLiteral("3&1&"), box.path(QStringLiteral("in/a.htm")), volume},
                            // The folder under the page's key: stored apart from other cards' pages of that name.
                            {1, QStringLiteral("3&1&"), box.path(QStringLiteral("in/a_files")), volume},
                            // The companion test takes the extension as written: "HTM" is not "htm".
                            {1, QStringLiteral("3&2&"), box.path(QStringLiteral("in/B.HTM")), volume},
                        }));
    }

    // A row handed over from a basket or a received folder must still be the file that was
    // handed over when the card is stored: exchanged for a link to a file elsewhere, the card
    // is refused before a row is written; a page from there takes along only a folder of its
    // own place. A file the user picked himself goes as it is, link or not.
    void rowsFromOutsideAreCheckedAgain_data()
    {
        QTest::addColumn<QString>("change"); // what happens to in/a.htm after the hand-over
        QTest::addColumn<bool>("fromOutside");
        QTest::addColumn<bool>("stored");
        QTest::addColumn<int>("copyOrders");
        QTest::newRow("unchanged") << "" << true << true << 2;
        QTest::newRow("exchanged for a link out") << "link" << true << false << 0;
        QTest::newRow("its files folder a link out") << "folderLink" << true << true << 1;
        QTest::newRow("picked by the user, a link") << "link" << false << true << 2;
    }
    void rowsFromOutsideAreCheckedAgain()
    {
        QFETCH(QString, change);
        QFETCH(bool, fromOutside);
        QFETCH(bool, stored);
        QFETCH(int, copyOrders);
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        const QString page = box.path(QStringLiteral("in/a.htm"));
        QVERIFY(ArchiveSandbox::write(page, QByteArray(100, 'h')));
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("in/a_files/style.css")), QByteArray(50, 'c')));
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("elsewhere/secret.htm")), "secret"));
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("elsewhere/secret_files/key.txt")), "key"));
        AttachmentRow row = box.row(QStringLiteral("a.htm"), 150);
        row.fromOutside = fromOutside;
        if (change == QLatin1String("link")) {
            QVERIFY(QFile::remove(page));
            QVERIFY(QFile::link(box.path(QStringLiteral("elsewhere/secret.htm")), page));
            if (!fromOutside) // the user picked the link with its files folder beside it
                QVERIFY(QDir(box.path(QStringLiteral("in/a_files"))).exists());
        } else if (change == QLatin1String("folderLink")) {
            QVERIFY(QDir(box.path(QStringLiteral("in/a_files"))).removeRecursively());
            QVERIFY(QFile::link(box.path(QStringLiteral("elsewhere/secret_files")), box.path(QStringLiteral("in/a_files"))));
        }
        QList<AttachmentRow> rows{row};

        const QString refusal = checkArchivable(box.context(), rows);
        const int before = box.rowCount();
        const ArchiveResult result = ArchiveFiles(box.context(), card(6), 1, rows);
        QCOMPARE(result.ok, stored);
        if (!stored) {
            QVERIFY2(refusal.contains(QStringLiteral("تغيرت الملفات التالية")), qPrintable(refusal));
            QCOMPARE(result.rowsWritten, 0);
            QCOMPARE(box.rowCount(), before);
            return;
        }
        QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
        QCOMPARE(result.copyOrders, copyOrders);
        const auto list = box.copyList();
        QVERIFY(list);
        for (const FileCopyRecord &order : *list)
            QVERIFY2(!order.source.contains(QStringLiteral("secret_files")) || !fromOutside, qPrintable(order.source));
    }

    // A Save with no new rows writes "0" and an empty list, and adds nothing.
    void noNewRows()
    {
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        QVERIFY(ArchiveSandbox::write(box.comFile(QStringLiteral("filelist.dat")), QByteArray(436, 'x')));
        // "0" says that no orders are waiting, so the old content of filelist.dat may be
        // overwritten at once.
        QVERIFY(ArchiveSandbox::write(box.comFile(QStringLiteral("num.txt")), "0"));
        AttachmentRow archived = box.row(QStringLiteral("old.txt"), 5);
        archived.archived = true;
        archived.itemNumber = 1;
        QList<AttachmentRow> rows{archived};
        const int before = box.rowCount();

        const ArchiveResult result = ArchiveFiles(box.context(), card(4), 2, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.copyOrders, 0);
        // No item number was used, so the starting number 2 comes back.
        QCOMPARE(result.nextItem, 2);
        QCOMPARE(box.rowCount(), before);
        QCOMPARE(ArchiveSandbox::read(box.comFile(QStringLiteral("num.txt"))), QByteArray("0"));
        // An empty array means the file is there with nothing in it; a deleted file would give the
        // marker text.
        QCOMPARE(ArchiveSandbox::read(box.comFile(QStringLiteral("filelist.dat"))), QByteArray());
    }

    // Where the clock skips midnight the card date is still stored, as the start of its day.
    void dateWithoutMidnight()
    {
        // Set before any date is converted, and kept for the whole test, since the start of a day
        // depends on the local time zone.
        const LocalTimeZone zone(MidnightGapZone);
        QVERIFY(!QDateTime(midnightGapDay(), QTime(0, 0)).isValid()); // the zone really skips 00:00
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        CardFields fields = card(4);
        fields.date = midnightGapDay();
        QList<AttachmentRow> rows{box.row(QStringLiteral("a.txt"), 5)};
        const ArchiveResult result = ArchiveFiles(box.context(), fields, 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        const QList<ArchiveSandbox::Stored> stored = box.storedRows(4);
        QCOMPARE(stored.size(), 1);
        // Only the date is compared: where 00:00 does not exist, the day starts at a later time.
        QCOMPARE(stored.at(0).d1.date(), midnightGapDay());
        QCOMPARE(stored.at(0).d2.date(), QDate::currentDate());
    }

    // Refused cards write nothing: no row, no list, no volume change, rows stay unarchived.
    void refused_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("errorPart");

        QTest::newRow("missing CDSer.da") << "CDSer.da" << "a.txt" << "CDSer.da";
        QTest::newRow("missing CDSize.da~") << "CDSize.da~" << "a.txt" << "CDSize.da~";
        QTest::newRow("missing COM folder") << "COM" << "a.txt" << "COM";
        QTest::newRow("missing file server") << "FileServer" << "a.txt" << "FileServer";
        // With 200 letters the name alone makes the path too long. The expected part is a short
        // piece of the name, enough to show that the message quotes it.
        QTest::newRow("source path too long") << "" << QString(200, QLatin1Char('n')) << "nnnnnnnn";
        QTest::newRow("name outside code page 1256") << "" << "文件.txt" << "文件.txt";
        QTest::newRow("list file cannot be written") << "filelist.dat" << "a.txt" << "filelist.dat";
    }

    void refused()
    {
        QFETCH(QString, damage);
        QFETCH(QString, name);
        QFETCH(QString, errorPart);

        // With a limit of 100, the first 60 bytes fit into Ser1 and the second 60 would make 120,
        // which calls for Ser2.
        ArchiveSandbox box(100);
        QVERIFY(box.isValid());
        if (damage == QLatin1String("CDSer.da") || damage == QLatin1String("CDSize.da~"))
            QVERIFY(QFile::remove(box.path(QStringLiteral("DataBase/") + damage)));
        else if (damage == QLatin1String("COM") || damage == QLatin1String("FileServer"))
            QVERIFY(QDir(box.path(damage)).removeRecursively());
        else if (damage == QLatin1String("filelist.dat"))
            QVERIFY(QDir().mkpath(box.comFile(damage))); // a folder where the list belongs
        // Skipped for "COM" because write creates missing parent folders and would undo the
        // damage. In the other cases "0" makes sure that no unread list is waiting.
        if (damage != QLatin1String("COM"))
            QVERIFY(ArchiveSandbox::write(box.comFile(QStringLiteral("num.txt")), "0"));
        const int before = box.rowCount();
        // Two rows, the second opening volume 2, so a refusal after the rows would show.
        QList<AttachmentRow> rows{box.row(QStringLiteral("first.txt"), 60), box.row(name, 60)};

        const ArchiveResult result = ArchiveFiles(box.context(), card(9), 1, rows);
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(errorPart), qPrintable(result.error));
        QCOMPARE(result.rowsWritten, 0);
        QCOMPARE(box.rowCount(), before);
        QVERIFY(!rows.at(0).archived && !rows.at(1).archived);
        // A changed count would announce orders for a card that was never stored.
        if (damage != QLatin1String("COM"))
            QCOMPARE(ArchiveSandbox::read(box.comFile(QStringLiteral("num.txt"))), QByteArray("0"));
        // The list is written after the volume folders are made, so in that one case an empty Ser2
        // may remain. The other refusals come earlier.
        QVERIFY(!QFileInfo::exists(box.path(QStringLiteral("FileServer/Ser2"))) || damage == QLatin1String("filelist.dat"));
    }

    // Items that no volume folder can hold are refused before a number is given or a row
    // written: a folder that holds the volume (its copy would come to hold itself), and a
    // stored name longer than the file system's 255 bytes. Names up to the limit pass.
    void unstorableItems_data()
    {
        QTest::addColumn<QString>("folder"); // the item's folder, relative to the installation
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isFolder");
        QTest::addColumn<QString>("errorPart"); // empty: the item is stored

        const QString holding = QStringLiteral("إلى داخله");
        const QString tooLong = QStringLiteral("أطول مما يتسع له خادم الملفات");
        QTest::newRow("installation folder holding the file server") << ".." << "" << true << holding;
        QTest::newRow("file-server folder") << "" << "FileServer" << true << holding;
        QTest::newRow("the volume folder") << "FileServer" << "Ser1" << true << holding;
        QTest::newRow("link to the installation folder") << "in" << "link" << true << holding;
        QTest::newRow("a folder beside the file server") << "in" << "Letters" << true << QString();
        // 118 letters of two bytes and the extension: 240 bytes, 253 with the longest item key.
        QTest::newRow("Arabic name of 240 bytes") << "in" << QString(118, QChar(0x0645)) + QStringLiteral(".txt")
                                                  << false << QString();
        QTest::newRow("Arabic name of 264 bytes") << "in" << QString(130, QChar(0x0645)) + QStringLiteral(".txt")
                                                  << false << tooLong;
    }

    void unstorableItems()
    {
        QFETCH(QString, folder);
        QFETCH(QString, name);
        QFETCH(bool, isFolder);
        QFETCH(QString, errorPart);

        ArchiveSandbox box;
        QVERIFY(box.isValid());
        QVERIFY(ArchiveSandbox::write(box.path(QStringLiteral("in/Letters/a.txt")), "a"));
        QVERIFY(QFile::link(box.path(QString()), box.path(QStringLiteral("in/link"))));
        AttachmentRow row;
        row.sourceFolder = QDir::cleanPath(box.path(folder)) + QLatin1Char('/');
        row.name = name.isEmpty() ? QFileInfo(box.path(QString())).fileName() : name;
        row.withIcon = isFolder;
        row.size = 10;
        const QString source = row.sourceFolder + row.name;
        if (!isFolder && QFile::encodeName(row.name).size() <= 255)
            QVERIFY(ArchiveSandbox::write(source, "letter"));
        QList<AttachmentRow> rows{row};

        const QString refusal = checkArchivable(box.context(), rows);
        const int before = box.rowCount();
        const ArchiveResult result = ArchiveFiles(box.context(), card(4), 1, rows);
        if (errorPart.isEmpty()) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY2(result.ok, qPrintable(result.error));
            QCOMPARE(box.rowCount(), before + 1);
            return;
        }
        QVERIFY2(refusal.contains(errorPart), qPrintable(refusal));
        QVERIFY2(refusal.contains(QDir::toNativeSeparators(source)), qPrintable(refusal));
        QVERIFY(!result.ok);
        QVERIFY2(result.error.contains(errorPart), qPrintable(result.error));
        QCOMPARE(result.rowsWritten, 0);
        QCOMPARE(box.rowCount(), before);
        QVERIFY(!rows.constFirst().archived);
    }

    // The list is pending (its count written) before the rows are committed. When the count
    // cannot be written nothing is stored: no row, the rows stay unarchived, and the card can
    // be added again.
    void countNotHandedOver()
    {
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        QVERIFY(QDir().mkpath(box.comFile(QStringLiteral("num.txt")))); // a folder where the count belongs
        QList<AttachmentRow> rows{box.row(QStringLiteral("a.txt"), 5), box.row(QStringLiteral("b.txt"), 6)};
        const int before = box.rowCount();

        const ArchiveResult result = ArchiveFiles(box.context(), card(8), 1, rows);
        QVERIFY(!result.ok);
        QVERIFY(!result.error.isEmpty());
        QCOMPARE(result.rowsWritten, 0);
        QCOMPARE(result.copyOrders, 0);
        QVERIFY(box.storedRows(8).isEmpty());
        QCOMPARE(box.rowCount(), before);
        QVERIFY(!rows.at(0).archived && !rows.at(1).archived);
        QVERIFY(QDir(box.path(QStringLiteral("COM"))).entryList({QStringLiteral("*.unread-*")}).isEmpty());
    }

    // A list that no copy program took (the program stopped after writing it) is neither
    // overwritten nor set aside: its orders of stored items go at the head of the next list,
    // and an order that no stored row stands for (a card never committed) is dropped.
    void pendingListIsCarried()
    {
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        const QString volume = box.serverDir() + QStringLiteral("/Ser1");
        const FileCopyRecord stored{1, QStringLiteral("1&1&"), box.path(QStringLiteral("in/old.htm")), volume};
        const FileCopyRecord companion{1, QString(), box.path(QStringLiteral("in/old_files")), volume};
        const FileCopyRecord neverStored{1, QStringLiteral("1&2&"), box.path(QStringLiteral("in/lost.txt")), volume};
        const FileCopyRecord outside{1, QStringLiteral("1&1&"), box.path(QStringLiteral("in/x.txt")),
                                     box.path(QStringLiteral("DataBase"))};
        QVERIFY(FileCopyRecord::writeList(box.comFile(QStringLiteral("filelist.dat")),
                                          {stored, companion, neverStored, outside}));
        QVERIFY(ArchiveSandbox::write(box.comFile(QStringLiteral("num.txt")), "4"));
        {
            // Card 1 is stored with its item 1 in Ser1; its item 2 never was.
            CDFSet set(box.dataDir());
            QVERIFY(set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = 1")) && set.addNew());
            set.m_n1 = 1;
            set.m_n2 = 1;
            set.m_n3 = 1;
            set.m_s5 = QStringLiteral("old.htm");
            set.m_s7 = QStringLiteral("Ser1");
            QVERIFY(set.update());
        }
        box.context().handOffWaitMs = 100;
        QList<AttachmentRow> rows{box.row(QStringLiteral("new.txt"), 5)};

        const ArchiveResult result = ArchiveFiles(box.context(), card(2), 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        QVERIFY(result.carried == (QList<FileCopyRecord>{stored, companion}));
        QCOMPARE(result.copyOrders, 3);
        const std::optional<QList<FileCopyRecord>> list = box.copyList();
        QVERIFY(list);
        QCOMPARE(list->size(), 3);
        QVERIFY(list->at(0) == stored);
        QVERIFY(list->at(1) == companion);
        QCOMPARE(list->at(2).key, QStringLiteral("2&1&"));
        QVERIFY(QDir(box.path(QStringLiteral("COM"))).entryList({QStringLiteral("*.unread-*")}).isEmpty());
    }

    // The usual case: the running copy program takes its list while the next one waits.
    void waitsUntilTheListIsTaken()
    {
        ArchiveSandbox box;
        QVERIFY(box.isValid());
        QVERIFY(ArchiveSandbox::write(box.comFile(QStringLiteral("filelist.dat")), QByteArray(436, '\0')));
        QVERIFY(ArchiveSandbox::write(box.comFile(QStringLiteral("num.txt")), "1"));
        // A minute is far more than the 150 ms below, so the call goes on because the list was
        // taken and not because time ran out.
        box.context().handOffWaitMs = 60000;
        bool takenBeforeWrite = false;
        // Removing num.txt is how the copy program shows that it has taken the list. The timer can
        // fire only while ArchiveFiles handles events during its wait, since no other event loop
        // runs before the checks.
        QTimer::singleShot(150, this, [&] {
            takenBeforeWrite = QFile::remove(box.comFile(QStringLiteral("num.txt")));
        });
        QList<AttachmentRow> rows{box.row(QStringLiteral("new.txt"), 5)};

        const ArchiveResult result = ArchiveFiles(box.context(), card(2), 1, rows);
        QVERIFY2(result.ok, qPrintable(result.error));
        // True only if the old count file was still there when the timer fired, which proves that
        // the call had not replaced the list before.
        QVERIFY(takenBeforeWrite);
        QVERIFY(result.warning.isEmpty());
        // Nothing was moved aside, because the old list had been collected in time.
        QVERIFY(QDir(box.path(QStringLiteral("COM"))).entryList({QStringLiteral("*.unread-*")}).isEmpty());
        QCOMPARE(box.copyList()->size(), 1);
    }
};

// The guiless main still creates a QCoreApplication, which the timer in the last test needs in
// order to fire.
QTEST_GUILESS_MAIN(TestArchiveFiles)
#include "tst_archivefiles.moc"
