/*
 * Checks the CSV export at three levels: the guarding of a single field, the bytes of whole rows,
 * and the file on disk. The guard is tested by a table of inputs and expected texts; the byte test
 * then shows that rows pass through the same guard before they are quoted, and the file test that
 * those bytes are what ends up on disk. Writing happens in a temporary folder, and the cases share
 * no state.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>


#include "ReportCsv.h"

// The report's CSV file as a spreadsheet reads it.
class TestReportCsv final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What a spreadsheet would run as a formula is kept as text; everything else as typed.
    void guarded_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("written");
        QTest::newRow("formula") << QStringLiteral("=HYPERLINK(\"http://x\")") << QStringLiteral("'=HYPERLINK(\"http://x\")");
        QTest::newRow("plus") << QStringLiteral("+1+1") << QStringLiteral("'+1+1");
        QTest::newRow("minus") << QStringLiteral("-2+3") << QStringLiteral("'-2+3");
        QTest::newRow("at") << QStringLiteral("@SUM(A1)") << QStringLiteral("'@SUM(A1)");
        // With a tab or carriage return in front the sign is only the second character, yet the
        // field is guarded; the apostrophe goes before the control character, which itself stays.
        QTest::newRow("tab first") << QStringLiteral("\t=1") << QStringLiteral("'\t=1");
        QTest::newRow("carriage return first") << QStringLiteral("\r=1") << QStringLiteral("'\r=1");
        // An equals sign further inside the text does not trigger the guard.
        QTest::newRow("Arabic") << QStringLiteral("عقد = ايجار") << QStringLiteral("عقد = ايجار");
        QTest::newRow("sign inside") << QStringLiteral("a=b-c") << QStringLiteral("a=b-c");
        // An empty field has no first character to test and must come back empty, without an
        // apostrophe.
        QTest::newRow("empty") << QString() << QString();
    }

    void guarded()
    {
        QFETCH(QString, field);
        QFETCH(QString, written);
        QCOMPARE(ReportCsv::guarded(field), written);
    }

    // A byte order mark, then every field quoted (quotes doubled), records ended by CR LF.
    void bytes()
    {
        const QList<QStringList> rows{{QStringLiteral("أ"), QStringLiteral("b,c")},
                                      {QStringLiteral("قال \"نعم\""), QStringLiteral("سطر\nثان")},
                                      {QString(), QStringLiteral("=1")}};
        // In the last row the field =1 first gets its apostrophe and then its quotes, giving
        // "'=1". The line feed inside a field stays a bare LF, unlike the CR LF that ends a
        // record.
        const QByteArray expected = QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"أ\",\"b,c\"\r\n"
                                                                                  "\"قال \"\"نعم\"\"\",\"سطر\nثان\"\r\n"
                                                                                  "\"\",\"'=1\"\r\n")
                                                                     .toUtf8();
        QCOMPARE(ReportCsv::bytes(rows), expected);
        // Without rows the result is still the three bytes of the mark.
        QCOMPARE(ReportCsv::bytes({}), QByteArray("\xEF\xBB\xBF"));
    }

    void write()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("تقرير.csv"));
        // The old text has 24 bytes and the new content 8, so a write that did not truncate would
        // leave a tail, which the comparison of the whole file would show.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("older and longer content") > 0);
        old.close();
        QString error;
        QVERIFY2(ReportCsv::write(path, {{QStringLiteral("x")}}, &error), qPrintable(error));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\xEF\xBB\xBF\"x\"\r\n"));
        // The parent folder does not exist, so the write must return false and fill in the
        // message.
        QVERIFY(!ReportCsv::write(dir.filePath(QStringLiteral("no/such/folder.csv")), {{QStringLiteral("x")}}, &error));
        QVERIFY2(error.startsWith(QStringLiteral("تعذر حفظ الملف")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestReportCsv)
#include "tst_reportcsv.moc"
