/*
 * Checks how ReportPrinting sorts files into pictures and others, where it places a picture on the
 * page, and how it passes a file to the spooler program. plan() and pictureRect() are pure
 * calculations and are compared with fixed results. spoolFile() is run against a small shell
 * script from writeSpooler(), whose recorded arguments and exit code show both directions of the
 * exchange.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportPrinting.h"

using namespace ReportPrinting;

class TestReportPrinting final : public QObject
{
    Q_OBJECT

private:
    // A stand-in for `lp`: records its arguments, one a line, and ends with the given code.
    static QString writeSpooler(const QString &folder, int exitCode)
    {
        // The script gets a private folder and is called by its full path, so the system's own lp
        // is not touched.
        const QString path = folder + QStringLiteral("/lp");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1/args\"\nexit %2\n")
                       .arg(folder)
                       .arg(exitCode)
                       .toUtf8());
        // Without the execute bit the script couldn't be started. The file is closed on return,
        // which both writes out its text and lets the system run it.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

private Q_SLOTS:
    // Whole entries of the list only, as written; a name without extension is no picture.
    void splitsPicturesFromOtherFiles_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("picture");
        QTest::newRow("jpg") << "/srv/Ser1/3&1&scan.jpg" << true;
        QTest::newRow("JPEG") << "/srv/Ser1/3&1&scan.JPEG" << true;
        QTest::newRow("two dots") << "/srv/Ser1/3&1&a.doc.tif" << true;
        QTest::newRow("no extension") << "/srv/Ser1/3&1&README" << false;
        // The extension is taken from the file name; a search for the last dot in the whole path
        // would find the folder's.
        QTest::newRow("dot only in folder") << "/srv/a.jpg/3&1&README" << false;
        QTest::newRow("trailing dot") << "/srv/Ser1/3&1&name." << false;
        // Capitals are no rule by themselves: JPEG above is accepted and PNG is not, because the
        // comparison is exact.
        QTest::newRow("case not in list") << "/srv/Ser1/3&1&scan.PNG" << false;
        QTest::newRow("part of an entry") << "/srv/Ser1/3&1&scan.jp" << false;
        // Would pass if the extension were merely searched for within a list joined by semicolons.
        QTest::newRow("two entries") << "/srv/Ser1/3&1&scan.png;gif" << false;
        QTest::newRow("document") << "/srv/Ser1/3&1&letter.docx" << false;
    }

    void splitsPicturesFromOtherFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        const Plan result = plan({path});
        QCOMPARE(result.pictures, picture ? QStringList{path} : QStringList{});
        QCOMPARE(result.others, picture ? QStringList{} : QStringList{path});
    }

    void planKeepsRowOrder()
    {
        const Plan result = plan({"c.png", "b.txt", "a.gif", "d"});
        // Both lists keep the order of the input, so pages come out in the order of the rows.
        QCOMPARE(result.pictures, (QStringList{"c.png", "a.gif"}));
        QCOMPARE(result.others, (QStringList{"b.txt", "d"}));
    }

    // Physical size: pixels × device dpi / picture dpi, centred where narrower than the page; a
    // picture larger than the page shrinks to fit it whole, keeping its proportions.
    void physicalSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSizeF>("pictureDpi");
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QSizeF>("deviceDpi");
        QTest::addColumn<QRect>("expected");
        // 300 × 600 / 100 = 1800 wide and 150 × 600 / 100 = 900 high; the margins are (4000 -
        // 1800) / 2 = 1100 and (6000 - 900) / 2 = 2550.
        QTest::newRow("fits, centred") << QSize(300, 150) << QSizeF(100, 100) << QSize(4000, 6000)
                                       << QSizeF(600, 600) << QRect(1100, 2550, 1800, 900);
        // The limit case: 2000 × 600 / 200 = 6000 is just the page height, so nothing shrinks and
        // the top margin is 0.
        QTest::newRow("exactly the page height") << QSize(100, 2000) << QSizeF(200, 200) << QSize(4000, 6000)
                                                 << QSizeF(600, 600) << QRect(1850, 0, 300, 6000);
        // 6000 × 600 is too wide, so both sides shrink by 4000 / 6000 to 4000 × 400, and the top
        // margin is (6000 - 400) / 2 = 2800.
        QTest::newRow("wider than page") << QSize(1000, 100) << QSizeF(100, 100) << QSize(4000, 6000)
                                         << QSizeF(600, 600) << QRect(0, 2800, 4000, 400);
        // 300 × 9000 shrinks by 6000 / 9000 to 200 × 6000, leaving 1900 on the left.
        QTest::newRow("taller than page") << QSize(100, 3000) << QSizeF(200, 200) << QSize(4000, 6000)
                                          << QSizeF(600, 600) << QRect(1900, 0, 200, 6000);
        // A camera photo at 72 dpi on an A4 printable area at 600 dpi.
        QTest::newRow("photo larger both ways") << QSize(4000, 3000) << QSizeF(72, 72) << QSize(4760, 6814)
                                                << QSizeF(600, 600) << QRect(0, 1622, 4760, 3570);
        // Width and height use their own resolution: 200 × 300 / 200 = 300, but 200 × 300 / 100 =
        // 600, so a square of pixels prints upright.
        QTest::newRow("own dpi per direction") << QSize(200, 200) << QSizeF(200, 100) << QSize(1000, 1000)
                                               << QSizeF(300, 300) << QRect(350, 200, 300, 600);
        // A resolution of 0 can't be divided by; with 96 instead, 96 × 300 / 96 = 300 and 48 × 300
        // / 96 = 150.
        QTest::newRow("no resolution: 96 dpi") << QSize(96, 48) << QSizeF(0, 0) << QSize(1000, 1000)
                                               << QSizeF(300, 300) << QRect(350, 425, 300, 150);
    }

    void physicalSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSizeF, pictureDpi);
        QFETCH(QSize, page);
        QFETCH(QSizeF, deviceDpi);
        QFETCH(QRect, expected);
        // Where both sides are too large, the smaller factor wins: the photo would be 33333 ×
        // 25000, its width needs 0.143 and its height 0.273, so 0.143 gives 4760 × 3570.
        QCOMPARE(pictureRect(picture, pictureDpi, page, deviceDpi), expected);
    }

    void spoolerGetsPrinterTitleAndFile()
    {
        QTemporaryDir dir;
        const QString lp = writeSpooler(dir.path(), 0);
        QString error;
        // The name holds a space and a dash, and must arrive as one argument; going through a
        // shell command line could split it.
        QVERIFY(spoolFile(lp, QStringLiteral("Office"), QStringLiteral("Marqelo"), dir.path() + "/-a b", 30000,
                          &error));
        QFile args(dir.path() + QStringLiteral("/args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        // The script writes one argument a line; dropping empty parts removes the piece after the
        // last line end.
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"-d", "Office", "-t", "Marqelo", dir.path() + "/-a b"}));
    }

    void spoolerFailuresAreReported_data()
    {
        QTest::addColumn<bool>("missing");
        QTest::newRow("program fails") << false;
        QTest::newRow("program missing") << true;
    }

    void spoolerFailuresAreReported()
    {
        QFETCH(bool, missing);
        QTemporaryDir dir;
        // Two ways to fail: a program that can't be started, and one that runs but ends with code
        // 1.
        const QString lp = missing ? dir.path() + QStringLiteral("/none") : writeSpooler(dir.path(), 1);
        QString error;
        QVERIFY(!spoolFile(lp, QString(), QString(), QStringLiteral("/srv/x.doc"), 30000, &error));
        // The message ends with the file's path in both cases, so the user can tell which file was
        // not printed.
        QVERIFY(error.endsWith(QStringLiteral("/srv/x.doc")));
    }
};

QTEST_GUILESS_MAIN(TestReportPrinting)
#include "tst_reportprinting.moc"
