/*
 * Feeds PGX files built in memory to PgxReader::decode and checks the picture it returns. Accepted
 * files must give the stated size and grey samples stretched to the full 16-bit range, whatever
 * their own depth. Refused files must give an error text and no samples. The two outcomes are told
 * apart by the error field, which is empty on success.
 */
#include "PgxReader.h"

#include <QtTest>

// The PGX reader: both byte orders, every sample width, signed samples, and damaged headers
// or short files refused with a reason before anything is allocated.
class TestPgxReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodes_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // Expected samples row by row on a scale of 0 to 65535. The explicit lengths given to
        // QByteArray below keep zero bytes in the data, where a plain C string would end.
        QTest::addColumn<QList<int>>("grey");
        // What the image library writes: 16-bit big-endian.
        QTest::newRow("16-bit ML") << QByteArray("PG ML + 16 2 1\n\xff\xff\x80\x00", 19) << 2 << 1
                                   << QList<int>{65535, 32768};
        // The same two samples as above with the bytes of each swapped: 00 80 read low byte first
        // is 0x8000, or 32768.
        QTest::newRow("16-bit LM") << QByteArray("PG LM + 16 2 1\n\xff\xff\x00\x80", 19) << 2 << 1
                                   << QList<int>{65535, 32768};
        QTest::newRow("8-bit, no sign") << QByteArray("PG ML 8 1 2\n\x00\xff", 14) << 1 << 2
                                        << QList<int>{0, 65535};
        // Signed samples are shifted up by half the range before scaling: -128, 0 and 127 become
        // 0, 128 and 255, and multiplying by 257 gives 0, 32896 and 65535.
        QTest::newRow("signed 8-bit") << QByteArray("PG ML -8 3 1\n\x80\x00\x7f", 16) << 3 << 1
                                      << QList<int>{0, 128 * 257, 65535};
        // Scaling follows the declared depth, not the bytes used: 0x0fff is 4095, the largest
        // 12-bit value, so it must come out as full white.
        QTest::newRow("12-bit in two bytes") << QByteArray("PG ML +12 1 1\n\x0f\xff", 16) << 1 << 1
                                             << QList<int>{65535};
        QTest::newRow("32-bit") << QByteArray("PG LM +32 1 1\n\xff\xff\xff\xff", 18) << 1 << 1
                                << QList<int>{65535};
    }
    void decodes()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QList<int>, grey);
        const PgxReader::Picture picture = PgxReader::decode(file);
        QVERIFY2(picture.error.isEmpty(), qPrintable(picture.error));
        QCOMPARE(picture.width, width);
        QCOMPARE(picture.height, height);
        // QCOMPARE leaves the function on a mismatch, so the loop below cannot index past the end
        // of either list.
        QCOMPARE(int(picture.grey.size()), grey.size());
        for (int i = 0; i < grey.size(); ++i)
            QCOMPARE(int(picture.grey[size_t(i)]), grey.at(i));
    }

    void refusesDamagedFiles_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("not PGX") << QByteArray("P5 1 1 255\n\x00", 12);
        QTest::newRow("no newline") << QByteArray("PG ML + 8 1 1");
        QTest::newRow("one sample short") << QByteArray("PG ML + 16 2 1\n\xff\xff\x80", 18);
        // A 30-byte file that claims 16384 × 16384 samples: refused by its length, never
        // allocated.
        QTest::newRow("huge size, few bytes") << QByteArray("PG ML + 16 16384 16384\n\x01\x02");
        QTest::newRow("beyond the side limit") << QByteArray("PG ML + 8 99999 1\n");
        QTest::newRow("zero width") << QByteArray("PG ML + 8 0 1\n");
        QTest::newRow("depth 0") << QByteArray("PG ML + 0 1 1\n\x00", 15);
        // Five data bytes are the full 40 bits of one sample, so the file is long enough and the
        // depth itself has to be refused.
        QTest::newRow("depth 40") << QByteArray("PG ML + 40 1 1\n\x00\x00\x00\x00\x00", 20);
        QTest::newRow("missing height") << QByteArray("PG ML + 8 1\n\x00", 13);
        QTest::newRow("junk after height") << QByteArray("PG ML + 8 1 1 x\n\x00", 17);
    }
    void refusesDamagedFiles()
    {
        QFETCH(QByteArray, file);
        const PgxReader::Picture picture = PgxReader::decode(file);
        QVERIFY(picture.grey.empty());
        QVERIFY(!picture.error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPgxReader)
#include "tst_pgxreader.moc"
