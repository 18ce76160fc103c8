/*
 * Checks that FileProperties::of gives the expected lines for a 14000-byte read-only file, for its
 * folder and for a path that does not exist. A data row names a path relative to a temporary
 * folder, and lines() builds that folder and file afresh, asks for the properties and joins the
 * returned pairs as label=value before looking for the expected ones.
 */
#include "FileProperties.h"

#include <QtTest>

// What the finder's properties window says of a file, a folder and a path that is gone.
class tst_FileProperties : public QObject
{
    Q_OBJECT

private slots:
    void lines_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QStringList>("expected"); // label=value pairs that must be there
        QTest::newRow("read-only file") << "docs/عقد.txt"
                                        << QStringList{"الاسم:=عقد.txt", "المجلد:=%1/docs/", "النوع:=ملف",
                                                       "الحجم:=14000 بايت", "الصلاحيات:=r--r--r-- (للقراءة فقط)"};
        QTest::newRow("folder as the finder lists it") << "docs/"
                                                      << QStringList{"الاسم:=docs", "المجلد:=%1/", "النوع:=مجلد", "الحجم:=0 بايت"};
        QTest::newRow("gone") << "missing.txt" << QStringList{"الملف:=غير موجود: %1/missing.txt"};
    }
    void lines()
    {
        QFETCH(QString, relative);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("docs")));
        const QString file = dir.filePath(QStringLiteral("docs/عقد.txt"));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(QByteArray(14000, 'a'));
        out.close();
        // Permissions change after the content is written and closed; with no write bit left, the
        // file gives the r--r--r-- of the first row.
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));

        QStringList shown;
        const QList<FileProperties::Line> lines = FileProperties::of(dir.filePath(relative));
        for (const FileProperties::Line &line : lines)
            shown << line.first + QLatin1Char('=') + line.second;
        // Expected lines are looked up singly, so extra lines or another order still pass. %1
        // becomes the temporary folder, whose path is known only at run time.
        for (const QString &line : expected)
            QVERIFY2(shown.contains(QString(line).replace(QStringLiteral("%1"), dir.path())),
                     qPrintable(shown.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(tst_FileProperties)
#include "tst_FileProperties.moc"
