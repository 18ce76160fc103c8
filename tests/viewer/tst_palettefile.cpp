/*
 * Checks reading and writing of palette files through PaletteFile, using real files in one
 * temporary folder that the tests share and that is removed with the test object. Files with a
 * chosen fault are built byte by byte, written out and read back, then the error, the warning and
 * the number of colours are compared. Writing is checked by a round trip, by the order of the
 * steps DurableFile reports, and by a refusal that leaves no file behind.
 */
#include "PaletteFile.h"

#include "DurableFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

// Palette files as other programs write them: a RIFF "PAL " form with one data chunk.
class TestPaletteFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString writeBytes(const QString &name, const QByteArray &bytes)
    {
        // Writing the same name again truncates the old content, so the rows of badFiles can share
        // bad.pal. The local QFile flushes and closes on return, before the caller opens the path.
        const QString path = m_dir.filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }

    // The declared count, the entries really present and the chunk size are separate so that they
    // can contradict each other. A consistent file has chunk = 4 + 4 * entries: palette(2, 2, 12)
    // gives 24 + 8 = 32 bytes.
    static QByteArray palette(quint16 declared, int entries, quint32 chunk)
    {
        QByteArray b("RIFF");
        char n[4];
        // The RIFF size covers what follows it: 4 bytes of form type, 8 of chunk header, then the
        // chunk itself.
        qToLittleEndian<quint32>(4 + 8 + chunk, n);
        b.append(n, 4);
        b.append("PAL data");
        qToLittleEndian<quint32>(chunk, n);
        b.append(n, 4);
        qToLittleEndian<quint16>(0x0300, n);
        b.append(n, 2);
        qToLittleEndian<quint16>(declared, n);
        b.append(n, 2);
        // An entry takes four bytes: three of colour and a zero.
        for (int i = 0; i < entries; ++i)
            b.append(QByteArray::fromHex("102030") + char(0));
        return b;
    }

private Q_SLOTS:
    void writtenFileReadsBack()
    {
        const QString path = m_dir.filePath(QStringLiteral("two.pal"));
        QVERIFY(PaletteFile::write(path, {0xFF0000, 0x0080FF}).isEmpty());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        // 24 bytes come before the colours: 12 of RIFF header, 8 of chunk header, 2 of version and
        // 2 of count. Two colours add 4 bytes each.
        QCOMPARE(bytes.size(), 24 + 8);
        QCOMPARE(bytes.left(4), QByteArray("RIFF"));
        // The size field leaves out the first 8 bytes, so here it holds 32 - 8 = 24.
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 4), quint32(bytes.size() - 8));
        const PaletteFile::Read read = PaletteFile::read(path);
        QCOMPARE(read.colours, (QList<quint32>{0xFF0000, 0x0080FF}));
        QVERIFY(read.warning.isEmpty());
        QVERIFY(read.error.isEmpty());
    }

    void badFiles_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("warning");
        QTest::addColumn<int>("colours");
        // The explicit length of 20 is needed because the literal contains zero bytes, where a
        // plain C string would end.
        QTest::newRow("not a palette") << QByteArray("RIFF\0\0\0\0WAVEfmt 0000", 20) << "محتوى الملف ليس لوحة ألوان!" << "" << 0;
        QTest::newRow("more than 256 colours") << palette(300, 300, 4 + 1200) << "عدد الألوان أكثر من 256!" << "" << 0;
        // The chunk size agrees with the three entries and only the count of 5 is wrong. Such a
        // file still yields its colours, with a warning in place of an error.
        QTest::newRow("count larger than the entries") << palette(5, 3, 4 + 12) << ""
                                                       << "تنبيه: عدد الألوان لا يطابق ما في الملف" << 3;
        // Count and chunk size both promise four colours, but the data ends after two.
        QTest::newRow("file cut short") << palette(4, 2, 4 + 16) << "" << "تنبيه: عدد الألوان لا يطابق ما في الملف" << 2;
    }
    void badFiles()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(QString, warning);
        QFETCH(int, colours);
        const PaletteFile::Read read = PaletteFile::read(writeBytes(QStringLiteral("bad.pal"), bytes));
        QCOMPARE(read.error, error);
        QCOMPARE(read.warning, warning);
        QCOMPARE(read.colours.size(), colours);
    }

    // A palette file comes from outside: a named pipe in its place is refused, not waited on,
    // and a file far larger than any palette is refused before it is read.
    void onlySmallRegularFilesAreRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("error");
        QTest::newRow("named pipe") << QStringLiteral("pipe") << QStringLiteral("ليس ملفا عاديا، فلم يفتح");
        QTest::newRow("palette followed by a megabyte") << QStringLiteral("huge")
                                                        << QStringLiteral("ملف الألوان أكبر من أن يكون لوحة ألوان!");
    }
    void onlySmallRegularFilesAreRead()
    {
        QFETCH(QString, kind);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(kind + QStringLiteral(".pal"));
        if (kind == QLatin1String("pipe")) {
            // Nobody opens the writing end, so a plain blocking open for reading would hang the
            // test here.
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else {
            writeBytes(kind + QStringLiteral(".pal"), palette(2, 2, 4 + 8));
            // Growing the file keeps its valid 32-byte palette at the front, so its size is the
            // only ground for refusal.
            QVERIFY(QFile::resize(path, 1024 * 1024));
        }
        const PaletteFile::Read read = PaletteFile::read(path);
        QVERIFY2(read.error.contains(error), qPrintable(read.error));
        QVERIFY(read.colours.isEmpty());
    }

    // A palette replaces its file durably: flushed under a temporary name, renamed, the folder
    // flushed, in that order.
    void writtenDurably()
    {
        const QString path = m_dir.filePath(QStringLiteral("durable.pal"));
        QStringList steps;
        DurableFile::setObserver([&](DurableFile::Step step, const QString &file) {
            steps.append(QString::number(int(step)) + QLatin1Char(' ') + file);
        });
        const QString error = PaletteFile::write(path, {0x123456});
        // The observer holds a reference to the local list, so it is removed before the first
        // check: a failing QVERIFY returns from the function at once.
        DurableFile::setObserver({});
        QVERIFY(error.isEmpty());
        QCOMPARE(steps.size(), 3);
        // Only the start of the temporary name is compared, since its ending varies. It lies in
        // the target's own folder, which keeps the rename within one file system.
        QVERIFY(steps.at(0).startsWith(QStringLiteral("%1 %2/.durable.pal.").arg(int(DurableFile::Step::DataFlushed)).arg(m_dir.path())));
        QCOMPARE(steps.at(1), QStringLiteral("%1 %2").arg(int(DurableFile::Step::Renamed)).arg(path));
        QCOMPARE(steps.at(2), QStringLiteral("%1 %2").arg(int(DurableFile::Step::FolderFlushed)).arg(m_dir.path()));
    }

    void tooManyColoursAreNotWritten()
    {
        const QString path = m_dir.filePath(QStringLiteral("big.pal"));
        // 257 is the smallest count over the limit.
        QCOMPARE(PaletteFile::write(path, QList<quint32>(257, 0)), QStringLiteral("عدد الألوان أكثر من 256!"));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(TestPaletteFile)
#include "tst_palettefile.moc"
