#include "DataFiles.h"
#include "DurableFile.h"
#include "FileBytes.h"
#include "ItemCopier.h"
#include "PathsRecord.h"
#include "Sha256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// The copy steps of the copy program and the program's replacing writes, watched through
// DurableFile's observer on a real file system: every file is on the medium before it takes
// its name, and its folder after.
class TestItemCopier : public QObject
{
    Q_OBJECT

    using Step = DurableFile::Step;
    struct Event
    {
        Step step;
        QString path;
    };
    QList<Event> m_events;

    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

    qsizetype indexOf(Step step, const QString &path, qsizetype from = 0) const
    {
        for (qsizetype i = from; i < m_events.size(); ++i) {
            if (m_events.at(i).step == step && m_events.at(i).path == path)
                return i;
        }
        return -1;
    }

    QString dump() const
    {
        QStringList lines;
        for (const Event &e : m_events)
            lines.append(QString::number(int(e.step)) + QLatin1Char(' ') + e.path);
        return lines.join(QLatin1Char('\n'));
    }

private Q_SLOTS:
    void init()
    {
        m_events.clear();
        DurableFile::setObserver([this](Step step, const QString &path) { m_events.append({step, path}); });
    }
    void cleanup() { DurableFile::setObserver({}); }

    // Three items in one batch, one of them a folder: each file flushed and dropped from the
    // cache before the comparison, every folder made for the copy flushed before the copy's
    // rename, every rename before the flush of the volume folder; the digests are the sources'.
    void copyOrder()
    {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in"));
        const QString volume = dir.filePath(QStringLiteral("Ser1"));
        QVERIFY(write(in + QStringLiteral("/a.pdf"), "first"));
        QVERIFY(write(in + QStringLiteral("/b.jpg"), QByteArray(300000, 'b')));
        QVERIFY(write(in + QStringLiteral("/Folder/x.txt"), "x"));
        QVERIFY(write(in + QStringLiteral("/Folder/sub/y.txt"), "y"));
        QVERIFY(QDir().mkpath(volume));

        ItemCopier copier;
        QList<ItemCopier::Item> batch{copier.prepare(in + QStringLiteral("/a.pdf"), volume + QStringLiteral("/1&1&a.pdf")),
                                      copier.prepare(in + QStringLiteral("/b.jpg"), volume + QStringLiteral("/1&2&b.jpg")),
                                      copier.prepare(in + QStringLiteral("/Folder"), volume + QStringLiteral("/1&3&Folder"))};
        // Nothing is copied or under a final name before transfer() and commit().
        QCOMPARE(m_events.size(), 0);
        copier.transfer(batch);
        QVERIFY(QDir(volume).entryList({QStringLiteral("1&*")}, QDir::AllEntries).isEmpty());
        copier.commit(batch);
        for (const ItemCopier::Item &item : batch) {
            QVERIFY2(item.error.isEmpty(), qPrintable(item.error));
            QVERIFY(item.committed);
        }

        const qsizetype folderFlush = indexOf(Step::FolderFlushed, volume);
        QVERIFY2(folderFlush >= 0, qPrintable(dump()));
        for (const QString &name : {QStringLiteral("1&1&a.pdf"), QStringLiteral("1&2&b.jpg"), QStringLiteral("1&3&Folder")}) {
            const qsizetype renamed = indexOf(Step::Renamed, volume + QLatin1Char('/') + name);
            QVERIFY2(renamed >= 0 && renamed < folderFlush, qPrintable(dump()));
        }
        // Each file: flushed under its temporary name, then its cache dropped, before any rename.
        const qsizetype firstRename = indexOf(Step::Renamed, volume + QStringLiteral("/1&1&a.pdf"));
        int flushed = 0;
        for (qsizetype i = 0; i < m_events.size(); ++i) {
            const Event &e = m_events.at(i);
            if (e.step != Step::DataFlushed)
                continue;
            ++flushed;
            QVERIFY2(e.path.contains(QLatin1String("/.movrel-")), qPrintable(e.path));
            const qsizetype dropped = indexOf(Step::CacheDropped, e.path, i);
            QVERIFY2(dropped > i && dropped < firstRename, qPrintable(dump()));
        }
        QCOMPARE(flushed, 4);
        // The folders made for the copy, deepest first, before the folder item's rename.
        const qsizetype folderRename = indexOf(Step::Renamed, volume + QStringLiteral("/1&3&Folder"));
        QList<qsizetype> treeFlushes;
        for (qsizetype i = 0; i < folderRename; ++i) {
            if (m_events.at(i).step == Step::FolderFlushed)
                treeFlushes.append(i);
        }
        QCOMPARE(treeFlushes.size(), 2);
        QVERIFY(m_events.at(treeFlushes.at(0)).path.endsWith(QLatin1String("/sub")));

        QCOMPARE(batch.at(0).files.size(), 1);
        QCOMPARE(batch.at(0).files.first().path, QStringLiteral("1&1&a.pdf"));
        QCOMPARE(batch.at(0).files.first().sha256, Sha256::hexOf("first"));
        QCOMPARE(batch.at(1).files.first().size, 300000);
        QStringList folderFiles;
        for (const ItemCopier::StoredFile &f : batch.at(2).files)
            folderFiles.append(f.path + QLatin1Char(' ') + QString::fromLatin1(f.sha256));
        folderFiles.sort();
        QCOMPARE(folderFiles, (QStringList{QStringLiteral("1&3&Folder/sub/y.txt ") + QString::fromLatin1(Sha256::hexOf("y")),
                                           QStringLiteral("1&3&Folder/x.txt ") + QString::fromLatin1(Sha256::hexOf("x"))}));
    }

    // A target an earlier run stored (and was stopped before it said so) counts as stored with
    // the digests of its bytes, and its folder is flushed again.
    void storedByAnEarlierRun()
    {
        QTemporaryDir dir;
        QVERIFY(write(dir.filePath(QStringLiteral("in/a.txt")), "same"));
        QVERIFY(write(dir.filePath(QStringLiteral("Ser1/1&1&a.txt")), "same"));
        ItemCopier copier;
        QList<ItemCopier::StoredFile> files;
        QCOMPARE(copier.copy(dir.filePath(QStringLiteral("in/a.txt")), dir.filePath(QStringLiteral("Ser1/1&1&a.txt")), &files),
                 QString());
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().sha256, Sha256::hexOf("same"));
        QVERIFY(indexOf(Step::FolderFlushed, dir.filePath(QStringLiteral("Ser1"))) >= 0);
    }

    // Every file the program replaces in place: written under a temporary name in its folder,
    // flushed, renamed, and the folder flushed, in that order.
    void replacingWrites_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("paths file") << QStringLiteral("pathes.txt");
        QTest::newRow("volume number") << QStringLiteral("CDSer.da");
        QTest::newRow("company name") << QStringLiteral("SCons2.dat");
        QTest::newRow("any small file") << QStringLiteral("num.txt");
    }
    void replacingWrites()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QVERIFY(write(path, "old"));
        bool ok = false;
        if (name == QLatin1String("pathes.txt")) {
            PathsRecord paths;
            paths.setField(PathsRecord::DataDir, QStringLiteral("/data"));
            ok = paths.write(path);
        } else if (name == QLatin1String("CDSer.da")) {
            ok = DataFiles::writeNumber(path, 7);
        } else if (name == QLatin1String("SCons2.dat")) {
            ok = DataFiles::writeCompany(path, QStringLiteral("الشركة"));
        } else {
            ok = FileBytes::replace(path, "12");
        }
        QVERIFY(ok);
        QCOMPARE(m_events.size(), 3);
        QCOMPARE(m_events.at(0).step, Step::DataFlushed);
        QCOMPARE(QFileInfo(m_events.at(0).path).path(), dir.path());
        QVERIFY(m_events.at(0).path != path);
        QCOMPARE(m_events.at(1).step, Step::Renamed);
        QCOMPARE(m_events.at(1).path, path);
        QCOMPARE(m_events.at(2).step, Step::FolderFlushed);
        QCOMPARE(m_events.at(2).path, dir.path());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
    }
};

QTEST_GUILESS_MAIN(TestItemCopier)
#include "tst_itemcopier.moc"
