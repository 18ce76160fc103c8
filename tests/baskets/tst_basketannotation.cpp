#include "BasketAnnotation.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// An annotation as capture programs write it: a 30-character field.
const QByteArray Sender = QByteArray("Fax from Ahmad").leftJustified(30, ' ');

// A block as read from file offset 100: filler bytes that are never kept (above 127) with
// text written at the given block positions.
QByteArray block(const QList<QPair<int, QByteArray>> &texts, char filler = char(0xff), int size = 5000)
{
    QByteArray bytes(size, filler);
    for (const auto &[position, text] : texts)
        bytes.replace(position, text.size(), text);
    return bytes;
}

// A block whose kept text is exactly 1500 characters: 'x' from position 50 on, with the
// marker and annotation at kept position p (block position 50 + p).
QByteArray fullBlock(int p, const QByteArray &afterMarker)
{
    QByteArray bytes(5000, 'x');
    bytes.replace(50 + p, 6 + afterMarker.size(), "@AFPs@" + afterMarker);
    return bytes;
}

} // namespace

// The "@AFPs@" annotation of basket pictures: which files are read, which bytes are kept, where
// the annotation starts and where it is cut.
class tst_BasketAnnotation final : public QObject
{
    Q_OBJECT

private slots:
    void fromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");

        const QByteArray sender("From: Ahmad Trading Co. / fax 1234 / page 1 of 3");
        QTest::newRow("no marker") << fullBlock(0, QByteArray()).replace("@AFPs@", "@AFPx@") << QString();
        QTest::newRow("full text: what follows the marker, cut at an @ from position 30")
            << fullBlock(200, "Fax from Ahmad" + QByteArray(40, ' ') + "@tail") << "Fax from Ahmad" + QString(40, ' ');
        QTest::newRow("an @ before position 30 stays")
            << fullBlock(10, "a@b" + QByteArray(30, 'c') + "@d") << "a@b" + QString(30, 'c');
        QTest::newRow("zero bytes after a long text read as @ and end it")
            << block({{50, "@AFPs@" + sender}}, '\0') << QString::fromLatin1(sender);
        QTest::newRow("zero bytes after a short text are kept as @ up to position 30")
            << block({{50, "@AFPs@Fax"}}, '\0') << QStringLiteral("Fax") + QString(27, QLatin1Char('@'));
        QTest::newRow("marker before position 50 is not read") << block({{40, "@AFPs@Sender"}}) << QString();
        QTest::newRow("marker straddling position 50 is not read") << block({{47, "@AFPs@Sender"}}) << QString();
        QTest::newRow("marker after position 4799 is not read")
            << block({{4795, "@AFPs@Sender"}}) << QString();
        // Bytes that are not kept do not count: the kept text here is the marker and sender only,
        // and the last 1494 - 0 characters of it are all of it.
        QTest::newRow("short kept text keeps the marker too")
            << block({{300, "@AFPs@"}, {900, "Sender"}}) << QStringLiteral("@AFPs@Sender");
        QTest::newRow("characters 31 and 127 are kept, 30 and 128 are not")
            << block({{50, "@AFPs@"}, {60, QByteArray("\x1f\x7f\x1e\x80", 4)}})
            << QStringLiteral("@AFPs@") + QChar(0x1f) + QChar(0x7f);
        QTest::newRow("marker cut by the 1500-character limit") << fullBlock(1495, "late") << QString();
        QTest::newRow("marker ending the kept text") << fullBlock(1494, "late") << QString();
        QTest::newRow("marker near the end: the last characters") << fullBlock(1490, QByteArray()) << QStringLiteral("xxxx");
        // Were the missing bytes dropped instead, the kept text would be short and the
        // annotation would start with the marker.
        QTest::newRow("short block counts as padded with zero bytes")
            << QByteArray(50, 'x') + "@AFPs@Sender" + QByteArray(40, ' ') << "Sender" + QString(40, QLatin1Char(' '));
    }
    void fromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        QCOMPARE(BasketAnnotation::fromBytes(bytes), expected);
    }

    void readFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("annotated"); // the file carries the annotation
        QTest::addColumn<QString>("expected");
        QTest::newRow("jpg with annotation") << "fax.jpg" << true << QString::fromLatin1(Sender);
        QTest::newRow("jpg without annotation") << "scan.jpg" << false << "";
        QTest::newRow("png never has one") << "fax.png" << true << "";
        QTest::newRow("upper-case JPG is not read") << "FAX.JPG" << true << "";
        QTest::newRow(".jpg anywhere in the path") << "fax.jpg.bak" << true << QString::fromLatin1(Sender);
        QTest::newRow("missing file") << "" << false << "";
    }
    void readFile()
    {
        QFETCH(QString, name);
        QFETCH(bool, annotated);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath(QStringLiteral("absent.jpg"));
        if (!name.isEmpty()) {
            path = dir.filePath(name);
            // 100 bytes before the block, then the block, then more file after it.
            QByteArray bytes = QByteArray(100, '\xff');
            bytes += annotated ? fullBlock(700, Sender + '\0') : QByteArray(5000, 'x');
            bytes += QByteArray(2000, '\xff');
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        }
        QCOMPARE(BasketAnnotation::read(path), expected);
    }

    // A file shorter than the read reads as padded with zero bytes.
    void shortFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(150, '\xff') + "@AFPs@Short note");
        file.close();
        QCOMPARE(BasketAnnotation::read(path), QStringLiteral("Short note") + QString(20, QLatin1Char('@')));

        const QString tiny = dir.filePath(QStringLiteral("tiny.jpg"));
        QFile small(tiny);
        QVERIFY(small.open(QIODevice::WriteOnly));
        small.write("@AFPs@ too early");
        small.close();
        QCOMPARE(BasketAnnotation::read(tiny), QString());
    }
};

QTEST_GUILESS_MAIN(tst_BasketAnnotation)
#include "tst_basketannotation.moc"
