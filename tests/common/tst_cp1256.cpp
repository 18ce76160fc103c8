/*
 * Checks both directions of the Cp1256 conversion with bytes written out by hand, so that an error
 * shared by encoder and decoder cannot hide. Data rows feed encode(), encodeFitting() with its
 * byte limit, and decodeZeroTerminated() for fixed fields; one loop covers all 256 byte values.
 * The tests depend on the converter being available, which is checked before them.
 */
#include "Cp1256.h"

#include <QtTest>

// Code page 1256 conversion: exact bytes for Arabic, '?' for characters the code page lacks,
// and cuts that never split a character.
class TestCp1256 final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this first and skips the other tests if it fails, so a missing converter shows
    // as one failure.
    void initTestCase() { QVERIFY(Cp1256::isAvailable()); }

    void encode_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("ascii") << QStringLiteral("C:/Scan 1") << QByteArray("C:/Scan 1");
        QTest::newRow("arabic") << QStringLiteral("ملف") << QByteArray("\xE3\xE1\xDD");
        QTest::newRow("arabic with space") << QStringLiteral("نص صور")
                                           << QByteArray("\xE4\xD5 \xD5\xE6\xD1");
        QTest::newRow("persian letters") << QStringLiteral("پچ") << QByteArray("\x81\x8D");
        QTest::newRow("not in code page") << QStringLiteral("a中b") << QByteArray("a?b");
        QTest::newRow("surrogate pair is one character")
            << (QStringLiteral("x") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("y"))
            << QByteArray("x?y");
        // After the first character the code page lacks, the converter has to be made anew;
        // a reused one wrote the control byte 0x1A for every later such character.
        QTest::newRow("two not in code page") << QStringLiteral("a中b中c") << QByteArray("a?b?c");
        // The euro sign is in the code page, as 0x80, so it must not become '?'. The emoji and the
        // Chinese letter give one '?' each.
        QTest::newRow("several not in code page, arabic between")
            << (QStringLiteral("ش€ركة") + QString::fromUcs4(U"\U0001F600") + QStringLiteral("中ن"))
            << QByteArray("\xD4\x80\xD1\xDF\xC9??\xE4");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void encode()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp1256::encode(text), bytes);
    }

    // Decoding must give 256 distinct characters, or encoding could not restore the bytes. Zero
    // bytes are included, so decode() may not stop at one.
    void everyByteRoundTrips()
    {
        QByteArray all;
        for (int i = 0; i < 256; ++i)
            all.append(char(i));
        const QString text = Cp1256::decode(all);
        QCOMPARE(text.size(), 256);
        QCOMPARE(Cp1256::encode(text), all);
    }

    void encodeFitting_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxBytes");
        QTest::addColumn<QByteArray>("bytes");
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        QTest::newRow("fits") << QStringLiteral("abc") << 3 << QByteArray("abc");
        QTest::newRow("cut") << QStringLiteral("abcdef") << 4 << QByteArray("abcd");
        QTest::newRow("arabic cut") << QStringLiteral("ملفات") << 3 << QByteArray("\xE3\xE1\xDD");
        // The emoji takes two UTF-16 units but one byte as '?', so 2 + 1 bytes just fit. The limit
        // counts encoded bytes, not QString units.
        QTest::newRow("pair kept whole") << (QStringLiteral("ab") + emoji) << 3 << QByteArray("ab?");
        QTest::newRow("pair dropped whole") << (emoji + emoji) << 1 << QByteArray("?");
        QTest::newRow("zero room") << QStringLiteral("abc") << 0 << QByteArray();
        QTest::newRow("two not in code page, cut") << QStringLiteral("中a中b中") << 4 << QByteArray("?a?b");
    }
    void encodeFitting()
    {
        QFETCH(QString, text);
        QFETCH(int, maxBytes);
        QFETCH(QByteArray, bytes);
        QCOMPARE(Cp1256::encodeFitting(text, maxBytes), bytes);
    }

    void decodeZeroTerminated_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<QString>("text");
        // The length is 3 letters + 1 zero + 7 bytes of garbage = 11; what follows the first zero
        // is ignored.
        QTest::newRow("terminated") << QByteArray("\xE3\xE1\xDD\0garbage", 11) << QStringLiteral("ملف");
        QTest::newRow("no zero") << QByteArray("abc") << QStringLiteral("abc");
        QTest::newRow("zero first") << QByteArray("\0abc", 4) << QString();
    }
    void decodeZeroTerminated()
    {
        QFETCH(QByteArray, field);
        QFETCH(QString, text);
        QCOMPARE(Cp1256::decodeZeroTerminated(field), text);
    }
};

QTEST_GUILESS_MAIN(TestCp1256)
#include "tst_cp1256.moc"
