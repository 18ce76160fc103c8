/*
 * Checks how LastQueryFile puts the parameters into a query's text and how it stores that text.
 * text() is compared as a string, while write() and writeToPrivateFolder() are checked by reading
 * the file back through contents(). Test mode for the standard paths is switched on before the
 * first test, because the private folder is derived from them.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "LastQueryFile.h"

// The diagnostic copy of the last search query.
class tst_LastQueryFile final : public QObject
{
    Q_OBJECT

private:
    // A file that can't be opened gives a marker text, so it can't be mistaken for an empty file
    // in a comparison.
    static QByteArray contents(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    // Without test mode privateFolder() would overwrite the file in the user's real data folder.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void text_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QVariantList>("params");
        QTest::addColumn<QString>("expected");
        QTest::newRow("texts, quotes doubled")
            << QStringLiteral("SELECT * FROM FILESERVER WHERE s5 LIKE ? ESCAPE '\\' AND s6 = ?")
            << QVariantList{QStringLiteral("%O'Brien%"), QStringLiteral("عقد")}
            << QStringLiteral("SELECT * FROM FILESERVER WHERE s5 LIKE '%O''Brien%' ESCAPE '\\' AND s6 = 'عقد'");
        // A QVariant that has the string type but no value counts as null: it becomes the bare
        // word NULL, not an empty pair of quotes.
        QTest::newRow("numbers and NULL") << QStringLiteral("n1 = ? AND d1 = ?")
                                          << QVariantList{12, QVariant(QMetaType::fromType<QString>())}
                                          << QStringLiteral("n1 = 12 AND d1 = NULL");
        // Two traps in one row: the quoted ? takes no parameter, so a?b goes to the second one,
        // and the ? inside the inserted a?b is not filled in again.
        QTest::newRow("question mark inside a literal")
            << QStringLiteral("s2 = '?' AND s3 = ?") << QVariantList{QStringLiteral("a?b")}
            << QStringLiteral("s2 = '?' AND s3 = 'a?b'");
    }

    void text()
    {
        QFETCH(QString, query);
        QFETCH(QVariantList, params);
        QFETCH(QString, expected);
        QCOMPARE(LastQueryFile::text({query, params, QString(), 2}), expected);
    }

    void writeReplacesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("SQLT.txt"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // Longer than the new text, so old bytes would remain at the end if the file were
        // overwritten without being cut.
        old.write(QByteArray(500, 'x'));
        old.close();

        const ReportRequest request{QStringLiteral("s6 LIKE ?"), {QStringLiteral("%عقد%")}, QString(), 2};
        QString error;
        QVERIFY2(LastQueryFile::write(request, path, &error), qPrintable(error));
        QCOMPARE(contents(path), QStringLiteral("s6 LIKE '%عقد%'").toUtf8()); // no line end
        // The mask keeps the bits that must be off: reading by group and others, and writing by
        // others.
        QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
    }

    void missingFolderIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("gone/SQLT.txt"));
        QString error;
        // The folder "gone" is not created on the way; the call fails and its error names the path
        // in native form.
        QVERIFY(!LastQueryFile::write({QStringLiteral("x"), {}, QString(), 2}, path, &error));
        QVERIFY(error.contains(QDir::toNativeSeparators(path)));
        QVERIFY(!QFileInfo::exists(path));
    }

    void privateFolder()
    {
        QString error;
        QVERIFY2(LastQueryFile::writeToPrivateFolder({QStringLiteral("q"), {}, QString(), 2}, &error), qPrintable(error));
        const QString folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                                   .filePath(QStringLiteral("marqelo"));
        // The file holds the bare query text, here the single letter q.
        QCOMPARE(contents(QDir(folder).filePath(QStringLiteral("SQLT.txt"))), QByteArray("q"));
    }
};

QTEST_GUILESS_MAIN(tst_LastQueryFile)
#include "tst_lastqueryfile.moc"
