#include "FileProperties.h"

#include <QtTest>

#include <unistd.h>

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
        // The same file under a name in code page 1256: read through its bytes, shown as text.
        QTest::newRow("name in code page 1256")
            << "old/عقد.txt"
            << QStringList{"الاسم:=عقد.txt", "المجلد:=%1/old/", "النوع:=ملف", "الحجم:=14000 بايت",
                           "الصلاحيات:=r--r--r-- (للقراءة فقط)"};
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
        QVERIFY(QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser | QFile::ReadGroup | QFile::ReadOther));

        // old/ holds a copy of it whose name is in code page 1256, as unzip leaves it.
        const QByteArray oldName = QFile::encodeName(dir.filePath(QStringLiteral("old/"))) + "\xda\xde\xcf.txt";
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("old")));
        QCOMPARE(::link(QFile::encodeName(file).constData(), oldName.constData()), 0);
        const QByteArray localPath = relative.startsWith(QLatin1String("old/")) ? oldName : QByteArray();

        QStringList shown;
        const QList<FileProperties::Line> lines = FileProperties::of(dir.filePath(relative), localPath);
        for (const FileProperties::Line &line : lines)
            shown << line.first + QLatin1Char('=') + line.second;
        for (const QString &line : expected)
            QVERIFY2(shown.contains(QString(line).replace(QStringLiteral("%1"), dir.path())),
                     qPrintable(shown.join(QLatin1Char('\n'))));
    }
};

QTEST_GUILESS_MAIN(tst_FileProperties)
#include "tst_FileProperties.moc"
