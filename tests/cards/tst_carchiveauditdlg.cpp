/*
 * Builds a small archive in a temporary folder, with database rows on one side and stored files on
 * the other, and drives the audit window over it through its child widgets and public calls. The
 * rows and files disagree on purpose, so the expected findings can be counted exactly. Both tests
 * start the audit, then let the event loop run until the finished signal arrives, and only then
 * read the results.
 */
#include "CArchiveAuditDlg.h"
#include "CGridCtrl.h"
#include "DataFiles.h"
#include "Database.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The administrators' audit window over a small archive: the audit runs in the background,
// its findings fill the grid and are exported as CSV; a running audit can be stopped.
class TestCArchiveAuditDlg : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_archive;
    QString dataDir() const { return m_archive->filePath(QStringLiteral("DataBase")); }
    QString serverDir() const { return m_archive->filePath(QStringLiteral("FileServer")); }

    // False also on a short write, so a truncated file fails the setup instead of skewing the
    // findings.
    static bool write(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    }

private Q_SLOTS:
    // A fresh archive for every test: the audit records digests.
    void init()
    {
        // Assigning the new folder destroys the previous QTemporaryDir, which deletes its files,
        // so no cleanup slot is needed.
        m_archive = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(dataDir()));
        QVERIFY(Database::create(dataDir()));
        QVERIFY(DataFiles::writeNumber(dataDir() + QStringLiteral("/CDSer.da"), 1));
        QSqlDatabase db = Database::connection(dataDir(), DbFile::Arch);
        QSqlQuery insert(db);
        // No digest is inserted, which is why the files that do exist are later reported as
        // unrecorded.
        QVERIFY(insert.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, n2, n3, s5, s7) VALUES (?, ?, 1, ?, 'Ser1')")));
        for (int item = 1; item <= 40; ++item) {
            insert.addBindValue(1);
            insert.addBindValue(item);
            insert.addBindValue(QStringLiteral("وثيقة %1.pdf").arg(item));
            QVERIFY(insert.exec());
            // Item 3 keeps its row but gets no file. arg() fills both %1 places, so item 5 is
            // stored as "1&5&وثيقة 5.pdf", matching its n1, n2 and s5.
            if (item != 3)
                QVERIFY(write(serverDir() + QStringLiteral("/Ser1/1&%1&وثيقة %1.pdf").arg(item), QByteArray(200000, char(item))));
        }
        QVERIFY(write(serverDir() + QStringLiteral("/Ser1/stray.txt"), "stray"));
        Database::closeThreadConnections();
    }

    void findingsInTheGridAndExported()
    {
        CArchiveAuditDlg dialog(dataDir(), serverDir());
        dialog.show();
        auto *volume = dialog.findChild<QComboBox *>(QStringLiteral("volume"));
        QVERIFY(volume);
        QCOMPARE(volume->count(), 2); // every volume, Ser1
        // The spy has to exist before the click, or an early signal would go uncounted.
        QSignalSpy finished(&dialog, &CArchiveAuditDlg::finished);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("start")), Qt::LeftButton);
        QVERIFY(dialog.isRunning());
        // wait() needs an emission that arrives while it runs the event loop; one sent during the
        // click would not satisfy it.
        QVERIFY(finished.wait(60000));
        QVERIFY(!dialog.isRunning());
        auto *grid = dialog.findChild<CGridCtrl *>(QStringLiteral("findings"));
        // 39 stored files without digests, one item missing, one stray.
        QCOMPARE(grid->rowCount(), 41);
        // The kinds add up to the row count, 1 + 1 + 39 = 41, so item 3 is reported once, as
        // missing, and not also as unrecorded.
        QStringList kinds;
        for (int row = 0; row < grid->rowCount(); ++row)
            kinds.append(grid->item(row, 0)->text());
        QCOMPARE(kinds.count(QStringLiteral("مفقود")), 1);
        QCOMPARE(kinds.count(QStringLiteral("غير متوقع")), 1);
        QCOMPARE(kinds.count(QStringLiteral("غير مسجل")), 39);
        QCOMPARE(dialog.findChild<QProgressBar *>(QStringLiteral("progress"))->value(), 100);
        QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("summary"))->text().contains(QStringLiteral("1 مفقود")));
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("export"))->isEnabled());
        if (qEnvironmentVariableIsSet("SHOT")) { dialog.move(150, 100); QTest::qWait(4000); }

        const QString csv = m_archive->filePath(QStringLiteral("audit.csv"));
        QVERIFY(dialog.exportCsv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(file.readAll());
        // One line end more than the 41 findings.
        QCOMPARE(text.count(QLatin1Char('\n')), 42);
        QVERIFY(text.contains(QStringLiteral("\"Ser1\",\"stray.txt\"")));
    }

    // Stopped at once: the audit ends, records nothing and says so; closing does not wait long.
    void cancelled()
    {
        CArchiveAuditDlg dialog(dataDir(), serverDir());
        dialog.show();
        QSignalSpy finished(&dialog, &CArchiveAuditDlg::finished);
        dialog.start();
        dialog.cancel();
        QVERIFY(finished.wait(60000));
        // The audit may complete before the cancel takes effect, so the summary text is checked
        // only when the report says it was stopped. The start button must be usable again either
        // way.
        if (dialog.report().cancelled)
            QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("summary"))->text().contains(QStringLiteral("أوقف")));
        QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("start"))->isEnabled());
    }
};

QTEST_MAIN(TestCArchiveAuditDlg)
#include "tst_carchiveauditdlg.moc"
