#include <QSqlQuery>
#include <memory>
#include <QTemporaryDir>
#include <QtTest>

#include "Database.h"
#include "DbFixture.h"
#include "WriteTransaction.h"

using namespace DbFixture;

// Write transactions on the thread's Arch.db connection: the outermost takes the write lock
// before anything else, and one begun inside another is a savepoint of it.
class tst_WriteTransaction final : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(Database::create(m_dir->path()));
    }
    void cleanup() { Database::closeThreadConnections(); }

    // A part undone inside the whole leaves the rest of the whole; the whole undone leaves
    // nothing; nothing is visible to another connection before the outermost commit.
    void nestedPartsAndTheWhole_data()
    {
        QTest::addColumn<bool>("commitOuter");
        QTest::addColumn<QStringList>("stored");
        QTest::newRow("outer committed") << true << QStringList{QStringLiteral("a"), QStringLiteral("c")};
        QTest::newRow("outer rolled back") << false << QStringList();
    }
    void nestedPartsAndTheWhole()
    {
        QFETCH(bool, commitOuter);
        QFETCH(QStringList, stored);
        WriteTransaction outer(m_dir->path(), DbFile::Arch);
        QVERIFY2(outer.isActive(), qPrintable(outer.error()));
        QVERIFY(!outer.isNested());
        QVERIFY(insert(QStringLiteral("a")));
        {
            WriteTransaction part(m_dir->path(), DbFile::Arch);
            QVERIFY(part.isActive() && part.isNested());
            QVERIFY(insert(QStringLiteral("b")));
        } // not committed: undone
        {
            WriteTransaction part(m_dir->path(), DbFile::Arch);
            QVERIFY(part.isActive() && part.isNested());
            QVERIFY(insert(QStringLiteral("c")));
            QVERIFY(part.commit());
        }
        QCOMPARE(scalar(archPath(), QStringLiteral("SELECT COUNT(*) FROM FILESERVER WHERE n1 = 77")).toInt(), 0);
        if (commitOuter)
            QVERIFY(outer.commit());
        else
            outer.rollback();
        QVERIFY(!WriteTransaction::isOpen(Database::connection(m_dir->path(), DbFile::Arch)));
        QCOMPARE(names(), stored);
    }

    // While the outermost transaction is open another connection cannot begin to write, even
    // though this one has written nothing yet.
    void outermostHoldsTheWriteLock()
    {
        WriteTransaction outer(m_dir->path(), DbFile::Arch);
        QVERIFY(outer.isActive());
        const auto otherCanWrite = [this] {
            const QString name = QStringLiteral("other");
            bool began = false;
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                db.setDatabaseName(archPath());
                db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                QSqlQuery query(db);
                began = db.open() && query.exec(QStringLiteral("BEGIN IMMEDIATE"));
                if (began)
                    query.exec(QStringLiteral("ROLLBACK"));
            }
            QSqlDatabase::removeDatabase(name);
            return began;
        };
        QVERIFY(!otherCanWrite());
        QVERIFY(outer.commit());
        QVERIFY(otherCanWrite());
    }

private:
    QString archPath() const { return Database::filePath(m_dir->path(), DbFile::Arch); }

    bool insert(const QString &name)
    {
        QSqlQuery query(Database::connection(m_dir->path(), DbFile::Arch));
        query.prepare(QStringLiteral("INSERT INTO FILESERVER (n1, s2) VALUES (77, ?)"));
        query.addBindValue(name);
        return query.exec();
    }

    QStringList names()
    {
        QStringList found;
        QSqlQuery query(Database::connection(m_dir->path(), DbFile::Arch));
        query.exec(QStringLiteral("SELECT s2 FROM FILESERVER WHERE n1 = 77 ORDER BY s2"));
        while (query.next())
            found.append(query.value(0).toString());
        return found;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(tst_WriteTransaction)
#include "tst_WriteTransaction.moc"
