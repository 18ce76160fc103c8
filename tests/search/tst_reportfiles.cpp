/*
 * Checks the file names and lists that ReportFiles makes for exported texts, copied-out files and
 * the editor. The list tests create a COM folder in a temporary directory, call the writer, then
 * read num2.txt and filelist2.dat back, so the count and the records have to agree. Refused input
 * must return an error and leave the files in COM as they were.
 */
#include <QTemporaryDir>
#include <QtTest>

#include "FileCopyRecord.h"
#include "ReportFiles.h"

class TestReportFiles final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textFileName_data()
    {
        QTest::addColumn<QString>("keywords");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("expected");
        // Forbidden signs turn into spaces and are not merged with their neighbours: the colon and
        // the space after it give two spaces, and so do the question mark and the space before the
        // row number.
        QTest::newRow("colon and question mark") << QStringLiteral("عقد: هل?") << 3 << QStringLiteral("عقد  هل  3.txt");
        QTest::newRow("every forbidden sign") << QStringLiteral("a/*:\\>,\"?<\r\nb") << 0 << QStringLiteral("a           b 0.txt");
        // The separating space stays even when nothing stands before it.
        QTest::newRow("empty keywords") << QString() << 12 << QStringLiteral(" 12.txt");
    }

    void textFileName()
    {
        QFETCH(QString, keywords);
        QFETCH(int, row);
        QFETCH(QString, expected);
        QCOMPARE(ReportFiles::textFileName(keywords, row), expected);
    }

    void copyOutList_data()
    {
        QTest::addColumn<QStringList>("sources");
        QTest::addColumn<int>("written");
        QTest::newRow("nothing selected") << QStringList{} << 0;
        // The second name has an ampersand of its own. What follows the last ampersand becomes the
        // target name, so 2&3&b&c.pdf goes to /out/c.pdf.
        QTest::newRow("two items") << QStringList{QStringLiteral("/srv/Ser1/1&1&a.jpg"), QStringLiteral("/srv/Ser2/2&3&b&c.pdf")} << 2;
        // 14 characters of folder and prefix plus 200 more make 214. The entry is left out and
        // reported as skipped, while the call itself succeeds with 0.
        QTest::newRow("a path too long is left out") << QStringList{QStringLiteral("/srv/Ser1/1&1&") + QString(200, QLatin1Char('x'))} << 0;
    }

    void copyOutList()
    {
        QFETCH(QStringList, sources);
        QFETCH(int, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("COM")));
        const QString com = dir.path() + QStringLiteral("/COM/");
        QString error;
        QStringList skipped;
        QCOMPARE(ReportFiles::writeCopyOutList(dir.path(), QStringLiteral("/out"), sources, &error, &skipped), written);
        // A source is either written or reported as skipped, so the two counts add up to the
        // input.
        QCOMPARE(skipped.size(), sources.size() - written);
        QFile count(com + QStringLiteral("num2.txt"));
        QVERIFY(count.open(QIODevice::ReadOnly));
        // The count is stored as plain digits, and a list without entries still gets its file with
        // 0.
        QCOMPARE(count.readAll(), QByteArray::number(written));
        const auto records = FileCopyRecord::readList(com + QStringLiteral("filelist2.dat"), written, &error);
        QVERIFY2(records.has_value(), qPrintable(error));
        for (int i = 0; i < written; ++i) {
            QCOMPARE((*records)[i].flag, 0);
            QCOMPARE((*records)[i].key, QString());
            // The same index fits both lists because a row here writes all its sources or none; a
            // row mixing the two would need its own mapping.
            QCOMPARE((*records)[i].source, sources[i]);
        }
        if (written == 2)
            QCOMPARE((*records)[1].destination, QStringLiteral("/out/c.pdf"));
    }

    // The copy program refuses relative destinations: such a folder is refused before any
    // list is written, and an earlier list stays as it was.
    void copyOutRefusesAFolderWithoutFullPath_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("empty") << QString();
        QTest::newRow("plain name") << QStringLiteral("out");
        QTest::newRow("dot") << QStringLiteral("./out");
        QTest::newRow("parent") << QStringLiteral("../out");
        QTest::newRow("home sign") << QStringLiteral("~/out");
    }

    void copyOutRefusesAFolderWithoutFullPath()
    {
        QFETCH(QString, folder);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("COM")));
        // Plays the list of an earlier run, so the test can tell "left alone" from "written anew".
        QFile earlier(dir.path() + QStringLiteral("/COM/num2.txt"));
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("3");
        earlier.close();

        QVERIFY(!ReportFiles::destinationFolderProblem(folder).isEmpty());
        QString error;
        // -1 means refused, which differs from 0 for a list without entries. The list of skipped
        // paths may be omitted.
        QCOMPARE(ReportFiles::writeCopyOutList(dir.path(), folder, {QStringLiteral("/srv/Ser1/1&1&a.jpg")}, &error), -1);
        QCOMPARE(error, ReportFiles::destinationFolderProblem(folder));
        QVERIFY(!QFile::exists(dir.path() + QStringLiteral("/COM/filelist2.dat")));
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("3"));
        // The counter-check: a full path gives an empty problem text, so the refusals above don't
        // come from a function that refuses everything.
        QVERIFY(ReportFiles::destinationFolderProblem(QStringLiteral("/out")).isEmpty());
    }

    void editorCopyRefusesANonPicture()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("COM")));
        QString error;
        // The source doesn't exist, so no picture can be read from it; the call must give a reason
        // and leave no editor copy behind.
        QVERIFY(!ReportFiles::writeEditorCopy(dir.path(), dir.path() + QStringLiteral("/missing.jpg"), &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(ReportFiles::editorCopyFile(dir.path())));
    }
};

QTEST_GUILESS_MAIN(TestReportFiles)
#include "tst_reportfiles.moc"
