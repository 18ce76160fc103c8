/*
 * Tests report printing from its single decisions up to a whole print: the split into pictures and
 * other files, the place of a picture on the page, one call of the spooler, and finally a run over
 * both kinds of files. Shell scripts written into a temporary folder play the spooler and leave
 * their arguments in files that the tests read back. A PDF writer takes the place of the printer,
 * and its pages are counted in the finished file. The whole run is stopped from inside its own
 * progress reports, which makes the moment of the stop exact.
 */
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "ReportPrinting.h"
#include "WorkProgress.h"

#include <QImage>
#include <QPdfWriter>

using namespace ReportPrinting;

// A progress window whose «إيقاف» is pressed once the print has reached a step.
class StoppingProgress final : public WorkProgress
{
public:
    // A negative stopAt means that the print is not stopped.
    explicit StoppingProgress(qint64 stopAt) : m_stopAt(stopAt) {}
    void begin(const QString &, qint64 total) override { this->total = total; }
    // The count passed in is that of the steps already finished, so a stopAt of 1 cancels after
    // the first file and before the second. The text is recorded before the flag is set, so the
    // step at which the print stops is among the texts too.
    void advance(qint64 done, const QString &text) override
    {
        texts.append(text);
        if (m_stopAt >= 0 && done >= m_stopAt)
            m_cancelled = true;
    }
    void end() override { ++ended; }
    bool isCancelled() const override { return m_cancelled; }

    // Starts at -1, so a print that never calls begin() cannot be mistaken for one with no steps.
    qint64 total = -1;
    // A counter and not a flag, so that a second end() would show as well as a missing one.
    int ended = 0;
    QStringList texts;

private:
    qint64 m_stopAt;
    bool m_cancelled = false;
};

class TestReportPrinting final : public QObject
{
    Q_OBJECT

private:
    // A stand-in for `lp`: records its arguments, one a line, and ends with the given code.
    static QString writeSpooler(const QString &folder, int exitCode)
    {
        const QString path = folder + QStringLiteral("/lp");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The shell's printf repeats its format for each argument, so an argument with spaces
        // stays on one line. The file is overwritten by each call and thus describes the last one.
        file.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"%1/args\"\nexit %2\n")
                       .arg(folder)
                       .arg(exitCode)
                       .toUtf8());
        // Without the execute permission the script could not be started. Its content is flushed
        // and the file closed on return, before a caller can run it.
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }

    // A stand-in for `lp` that adds its file to a list of calls.
    static QString writeCountingSpooler(const QString &folder)
    {
        const QString path = folder + QStringLiteral("/lp");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        // The empty loop leaves the last argument, the file to print, in the variable. Appending
        // keeps one line per call in the order of the calls, and the script ends with the success
        // of echo.
        file.write(QStringLiteral("#!/bin/sh\nfor last; do :; done\necho \"$last\" >> \"%1/calls\"\n").arg(folder).toUtf8());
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
        // The extension must be looked for in the file name only; the last dot of the whole path
        // belongs to the folder here.
        QTest::newRow("dot only in folder") << "/srv/a.jpg/3&1&README" << false;
        QTest::newRow("trailing dot") << "/srv/Ser1/3&1&name." << false;
        // The comparison is case-sensitive: JPEG is an entry of the list in capitals, PNG is not.
        QTest::newRow("case not in list") << "/srv/Ser1/3&1&scan.PNG" << false;
        QTest::newRow("part of an entry") << "/srv/Ser1/3&1&scan.jp" << false;
        QTest::newRow("two entries") << "/srv/Ser1/3&1&scan.png;gif" << false;
        QTest::newRow("document") << "/srv/Ser1/3&1&letter.docx" << false;
    }

    void splitsPicturesFromOtherFiles()
    {
        QFETCH(QString, path);
        QFETCH(bool, picture);
        const Plan result = plan({path});
        // The path must land in exactly one of the two lists, so both are checked.
        QCOMPARE(result.pictures, picture ? QStringList{path} : QStringList{});
        QCOMPARE(result.others, picture ? QStringList{} : QStringList{path});
    }

    void planKeepsRowOrder()
    {
        const Plan result = plan({"c.png", "b.txt", "a.gif", "d"});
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
        // 300 pixels at 100 dpi are 3 inches, or 1800 dots at 600 dpi, and 150 pixels are 900. The
        // margins are (4000 - 1800) / 2 = 1100 and (6000 - 900) / 2 = 2550.
        QTest::newRow("fits, centred") << QSize(300, 150) << QSizeF(100, 100) << QSize(4000, 6000)
                                       << QSizeF(600, 600) << QRect(1100, 2550, 1800, 900);
        QTest::newRow("exactly the page height") << QSize(100, 2000) << QSizeF(200, 200) << QSize(4000, 6000)
                                                 << QSizeF(600, 600) << QRect(1850, 0, 300, 6000);
        // The physical size would be 6000 by 600 dots; the width limits it, and both sides shrink
        // by 4000 / 6000 to 4000 by 400.
        QTest::newRow("wider than page") << QSize(1000, 100) << QSizeF(100, 100) << QSize(4000, 6000)
                                         << QSizeF(600, 600) << QRect(0, 2800, 4000, 400);
        // Here the height limits: 300 by 9000 dots shrink by two thirds to 200 by 6000.
        QTest::newRow("taller than page") << QSize(100, 3000) << QSizeF(200, 200) << QSize(4000, 6000)
                                          << QSizeF(600, 600) << QRect(1900, 0, 200, 6000);
        // A camera photo at 72 dpi on an A4 printable area at 600 dpi.
        QTest::newRow("photo larger both ways") << QSize(4000, 3000) << QSizeF(72, 72) << QSize(4760, 6814)
                                                << QSizeF(600, 600) << QRect(0, 1622, 4760, 3570);
        // Each direction uses its own resolution, so a square of 200 pixels becomes 300 dots wide
        // and 600 high.
        QTest::newRow("own dpi per direction") << QSize(200, 200) << QSizeF(200, 100) << QSize(1000, 1000)
                                               << QSizeF(300, 300) << QRect(350, 200, 300, 600);
        // A resolution of 0 cannot be divided by; with 96 dpi instead, 96 by 48 pixels give 300 by
        // 150 dots.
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
        QCOMPARE(pictureRect(picture, pictureDpi, page, deviceDpi), expected);
    }

    void spoolerGetsPrinterTitleAndFile()
    {
        QTemporaryDir dir;
        const QString lp = writeSpooler(dir.path(), 0);
        QString error;
        // The file name has a dash and a space to show that the path arrives as one argument, not
        // split. The file need not exist, since the script never opens it.
        QVERIFY(spoolFile(lp, QStringLiteral("Office"), QStringLiteral("Marqelo"), dir.path() + "/-a b", 30000,
                          &error));
        // The arguments are read straight after the call, which works only if spoolFile() waits
        // for the program to end.
        QFile args(dir.path() + QStringLiteral("/args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(args.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"-d", "Office", "-t", "Marqelo", dir.path() + "/-a b"}));
    }

    // «إيقاف» during a print ends it at the next step: no further file goes to the spooler and no
    // further page is drawn, and the message says how much went before the stop.
    void stopEndsThePrintAtTheNextStep_data()
    {
        QTest::addColumn<int>("stopAt");
        QTest::addColumn<int>("spooled");
        QTest::addColumn<int>("pages");
        // Three files and five pictures make eight steps, files first: a stop at 5 therefore
        // leaves 3 files spooled and 5 - 3 = 2 pages drawn.
        QTest::newRow("not stopped") << -1 << 3 << 5;
        QTest::newRow("at the first step") << 0 << 0 << 0;
        QTest::newRow("among the files") << 1 << 1 << 0;
        QTest::newRow("among the pages") << 5 << 3 << 2;
    }

    void stopEndsThePrintAtTheNextStep()
    {
        QFETCH(int, stopAt);
        QFETCH(int, spooled);
        QFETCH(int, pages);
        QTemporaryDir dir;
        const QString lp = writeCountingSpooler(dir.path());
        QStringList paths;
        for (int i = 0; i < 3; ++i) {
            paths.append(dir.path() + QStringLiteral("/letter%1.doc").arg(i));
            QFile doc(paths.last());
            QVERIFY(doc.open(QIODevice::WriteOnly));
        }
        // The pictures must be real ones, because they are loaded and drawn, whereas the documents
        // above are only passed on by path and can stay empty.
        for (int i = 0; i < 5; ++i) {
            paths.append(dir.path() + QStringLiteral("/page%1.png").arg(i));
            QImage picture(40, 60, QImage::Format_RGB32);
            picture.fill(Qt::white);
            QVERIFY(picture.save(paths.last()));
        }
        const QString pdf = dir.path() + QStringLiteral("/out.pdf");
        StoppingProgress progress(stopAt);
        QString problems;
        {
            // The inner block destroys the writer before the PDF is read below, so that the file
            // is complete by then.
            QPdfWriter writer(pdf);
            problems = printFiles(writer, QString(), QString(), paths, lp, &drawPages, &progress);
        }
        // The total covers files and pages together, and the progress is ended exactly once even
        // when the print is stopped.
        QCOMPARE(progress.total, 8);
        QCOMPARE(progress.ended, 1);
        QFile calls(dir.path() + QStringLiteral("/calls"));
        // A stop before the first file leaves no list of calls at all, which counts as an empty
        // list.
        const QStringList called =
            calls.open(QIODevice::ReadOnly) ? QString::fromUtf8(calls.readAll()).split('\n', Qt::SkipEmptyParts) : QStringList();
        QCOMPARE(called, paths.mid(0, spooled));
        QFile out(pdf);
        const QByteArray bytes = out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
        qsizetype drawn = 0;
        // The page tree's own entry, /Type /Pages, begins with the same 11 bytes; comparing 12
        // bytes keeps it out of the count.
        for (qsizetype at = bytes.indexOf("/Type /Page"); at >= 0; at = bytes.indexOf("/Type /Page", at + 1))
            drawn += bytes.mid(at, 12) != "/Type /Pages";
        QCOMPARE(int(drawn), pages);
        if (stopAt < 0) {
            QCOMPARE(problems, QString());
        } else {
            QVERIFY2(problems.startsWith(stoppedMessage(spooled, pages, 8)), qPrintable(problems));
            // The text of the step at which the stop came must have been shown: for a stop at 5
            // that is page 3 of 5, for a stop at 1 file 2 of 3. With all three files spooled, the
            // next step is a page even if none is drawn yet.
            QVERIFY(progress.texts.contains(pages > 0 || spooled == 3 ? pageText(pages + 1, 5) : spoolText(spooled + 1, 3)));
        }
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
        // Covers both ways to fail: a program that cannot be started and one that starts but ends
        // with code 1.
        const QString lp = missing ? dir.path() + QStringLiteral("/none") : writeSpooler(dir.path(), 1);
        QString error;
        QVERIFY(!spoolFile(lp, QString(), QString(), QStringLiteral("/srv/x.doc"), 30000, &error));
        // In both cases the message must end with the path, so that the user learns which file was
        // not printed.
        QVERIFY(error.endsWith(QStringLiteral("/srv/x.doc")));
    }
};

QTEST_GUILESS_MAIN(TestReportPrinting)
#include "tst_reportprinting.moc"
