/*
 * Checks the file RememberedLogin::write produces byte by byte, then what RememberedLogin::read
 * makes of it and of files laid out differently. Each row works in its own temporary folder, so no
 * file is left over from another row. Reading reports no error: a missing or unusable file simply
 * gives an empty name, while writing returns false and fills in an error text.
 */
#include "RememberedLogin.h"

#include <QtTest>

namespace {

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A file that cannot be opened reads as empty; roundTrip still notices it, because the bytes it
// expects are never empty.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// "CUSR.txt": the remembered user name, "***", a zero and filler in exactly 50 bytes.
class TestRememberedLogin final : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<QString>("readBack");
        QTest::newRow("latin") << QStringLiteral("CLERK") << QByteArray("CLERK") << QStringLiteral("CLERK");
        QTest::newRow("arabic") << QStringLiteral("ملف") << QByteArray("\xE3\xE1\xDD") << QStringLiteral("ملف");
        QTest::newRow("empty") << QString() << QByteArray() << QString();
        // The longest name that fits: 46 bytes, 3 for the marker and 1 for the zero make 50.
        QTest::newRow("46 bytes") << QString(46, QLatin1Char('N')) << QByteArray(46, 'N')
                                  << QString(46, QLatin1Char('N'));
        QTest::newRow("longer than 46 bytes cut") << QString(60, QLatin1Char('N')) << QByteArray(46, 'N')
                                                  << QString(46, QLatin1Char('N'));
        // Each Ω is stored as a question mark, so the name read back is not the one given.
        QTest::newRow("two letters the code page lacks") << QStringLiteral("ΩMARΩ") << QByteArray("?MAR?")
                                                         << QStringLiteral("?MAR?");
    }
    void roundTrip()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        QFETCH(QString, readBack);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CUSR.txt"));
        // At 80 bytes the old file is longer than the new one, so any of it left behind would show
        // in the comparison.
        writeFile(path, QByteArray(80, 'o')); // replaced, not written into
        QString error;
        QVERIFY2(RememberedLogin::write(path, name, &error), qPrintable(error));

        QByteArray expected = stored + "***";
        // Pads with zeros to the fixed size: CLERK and its marker take 8 bytes, leaving 42.
        expected.append(RememberedLogin::Size - expected.size(), '\0');
        QCOMPARE(readFile(path), expected);
        QCOMPARE(RememberedLogin::read(path), readBack);
    }

    void readOddFiles_data()
    {
        QTest::addColumn<QByteArray>("content"); // null: no file
        QTest::addColumn<QString>("name");
        QTest::newRow("missing") << QByteArray() << QString();
        QTest::newRow("no marker") << QByteArray("CLERK\0\0\0\0\0", 10) << QString();
        QTest::newRow("marker after the zero") << QByteArray("CLERK\0***", 9) << QString();
        // The marker starts right after the 50 bytes that count, so it must not be found.
        QTest::newRow("marker after byte 50") << QByteArray(50, 'x') + "***" << QString();
        QTest::newRow("short, no zero") << QByteArray("BOB***") << QStringLiteral("BOB");
        QTest::newRow("first marker ends it") << QByteArray("AB***CD***\0", 11) << QStringLiteral("AB");
    }
    void readOddFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("CUSR.txt"));
        if (!content.isNull())
            writeFile(path, content);
        QCOMPARE(RememberedLogin::read(path), name);
    }

    void writeToMissingFolderFails()
    {
        QTemporaryDir dir;
        QString error;
        // The temporary folder exists but its COM subfolder does not, and write must not create
        // it.
        QVERIFY(!RememberedLogin::write(dir.filePath(QStringLiteral("COM/CUSR.txt")), QStringLiteral("X"), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestRememberedLogin)
#include "tst_rememberedlogin.moc"
