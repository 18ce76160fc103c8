#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "ReceivedFilesWatch.h"
#include "ReminderSchedule.h"

// The received-files watch over a real folder, and the reminder timer's counting.
class tst_WorkspaceAlerts final : public QObject
{
    Q_OBJECT

private:
    static void write(const QString &path)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("x");
    }

private Q_SLOTS:
    void folderOfAUser_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("folder"); // under the data folder; empty: refused
        QTest::newRow("plain name") << "ALI" << "USERS/ALI";
        QTest::newRow("arabic name") << "سعيد" << "USERS/سعيد";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("dot") << "." << "";
        QTest::newRow("parent") << ".." << "";
        QTest::newRow("slash") << "../COM" << "";
        QTest::newRow("backslash") << "..\\COM" << "";
    }
    void folderOfAUser()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        const QString data = QStringLiteral("/data");
        QCOMPARE(ReceivedFilesWatch::folderOf(data, name),
                 folder.isEmpty() ? QString() : QDir(data).filePath(folder));
    }

    void messages()
    {
        QCOMPARE(ReceivedFilesWatch::firstLookMessage(3), QStringLiteral("عدد الملفات المستلمة لديك: 3"));
        QCOMPARE(ReceivedFilesWatch::newFileMessage(QStringLiteral("فاكس_4.jpg")),
                 QStringLiteral("وصلك ملف جديد: ") + QChar(0x2066) + QStringLiteral("فاكس_4.jpg") + QChar(0x2069));
    }

    // Files there at the start are counted, not announced; a new file is reported once, even
    // when deleted and copied again; folders and hidden files are not files.
    void eachNameIsReportedOncePerRun()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const char *name : {"a.tif", "b.doc", "c.txt"})
            write(dir.filePath(QLatin1String(name)));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        write(dir.filePath(QStringLiteral(".hidden")));

        ReceivedFilesWatch watch(dir.path());
        QCOMPARE(watch.firstLook(), 3);
        QVERIFY(watch.look().isEmpty());

        write(dir.filePath(QStringLiteral("new.pdf")));
        write(dir.filePath(QStringLiteral("New.pdf"))); // names are compared exactly
        QCOMPARE(watch.look(), QStringList({"New.pdf", "new.pdf"}));
        QVERIFY(watch.look().isEmpty());

        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("new.pdf"))));
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("a.tif"))));
        QVERIFY(watch.look().isEmpty());
        write(dir.filePath(QStringLiteral("new.pdf")));
        write(dir.filePath(QStringLiteral("a.tif")));
        QVERIFY(watch.look().isEmpty());
        QCOMPARE(watch.knownFiles(), QStringList({"a.tif", "b.doc", "c.txt", "New.pdf", "new.pdf"}));
    }

    // A folder that does not exist yet holds no files; once it appears, its files are new.
    void missingFolderIsNoError()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("USERS/ALI"));
        ReceivedFilesWatch watch(folder);
        QCOMPARE(watch.firstLook(), 0);
        QVERIFY(watch.look().isEmpty());
        QVERIFY(QDir().mkpath(folder));
        write(folder + QStringLiteral("/sent.jpg"));
        QCOMPARE(watch.look(), QStringList({"sent.jpg"}));

        ReceivedFilesWatch refused{QString()};
        QCOMPARE(refused.firstLook(), 0);
        QVERIFY(refused.look().isEmpty());
    }

    // Reminders on the second tick, then every 300 ticks; the counter never reaches 300.
    void reminderTicks()
    {
        ReminderSchedule schedule;
        QList<int> shownAt;
        int highest = 0;
        for (int tick = 1; tick <= 1000; ++tick) {
            if (schedule.tick())
                shownAt.append(tick);
            highest = qMax(highest, schedule.counter());
        }
        QCOMPARE(shownAt, QList<int>({2, 302, 602, 902}));
        QCOMPARE(highest, 299);
    }
};

QTEST_GUILESS_MAIN(tst_WorkspaceAlerts)
#include "tst_workspacealerts.moc"
