#include "EngineChoice.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// engine.ini: absent is SQLite; a server is read with its names; what cannot be read right
// (a password, an unknown engine, no database) is refused with a reason.
class tst_EngineChoice final : public QObject
{
    Q_OBJECT

private slots:
    void noFileIsSQLite();
    void readsTheServer();
    void refuses_data();
    void refuses();
    void writtenFileReadsBack();
    void fromUrl_data();
    void fromUrl();
};

namespace {

void writeIni(const QString &dir, const QByteArray &bytes)
{
    QFile file(EngineChoice::filePath(dir));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

void tst_EngineChoice::noFileIsSQLite()
{
    QTemporaryDir dir;
    QString error;
    const std::optional<EngineChoice> choice = EngineChoice::read(dir.path(), &error);
    QVERIFY2(choice, qPrintable(error));
    QVERIFY(!choice->isServer());
    QVERIFY(choice->description().contains(QStringLiteral("SQLite")));
}

void tst_EngineChoice::readsTheServer()
{
    QTemporaryDir dir;
    writeIni(dir.path(), "[Database]\nengine=postgresql\nhost=/run/postgresql\nport=5433\ndatabase=archive\nuser=clerk\n");
    const std::optional<EngineChoice> choice = EngineChoice::read(dir.path());
    QVERIFY(choice);
    QVERIFY(choice->isServer());
    QCOMPARE(choice->host(), QStringLiteral("/run/postgresql"));
    QCOMPARE(choice->port(), 5433);
    QCOMPARE(choice->database(), QStringLiteral("archive"));
    QCOMPARE(choice->user(), QStringLiteral("clerk"));
}

void tst_EngineChoice::refuses_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("reason");
    QTest::newRow("password") << QByteArray("[Database]\nengine=postgresql\ndatabase=a\npassword=secret\n")
                              << QStringLiteral("كلمة مرور");
    QTest::newRow("unknown engine") << QByteArray("[Database]\nengine=oracle\n") << QStringLiteral("oracle");
    QTest::newRow("no database") << QByteArray("[Database]\nengine=postgresql\nhost=x\n") << QStringLiteral("database");
    QTest::newRow("bad port") << QByteArray("[Database]\nengine=postgresql\ndatabase=a\nport=99999\n")
                              << QStringLiteral("المنفذ");
}

void tst_EngineChoice::refuses()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    writeIni(dir.path(), ini);
    QString error;
    QVERIFY(!EngineChoice::read(dir.path(), &error));
    QVERIFY2(error.contains(reason), qPrintable(error));
    QVERIFY(!error.contains(QStringLiteral("secret")));
}

void tst_EngineChoice::writtenFileReadsBack()
{
    QTemporaryDir dir;
    EngineChoice choice;
    choice.setServer(QStringLiteral("db.lan"), 5432, QStringLiteral("marqelo"), QStringLiteral("archive"));
    QString error;
    QVERIFY2(choice.write(dir.path(), &error), qPrintable(error));
    const std::optional<EngineChoice> read = EngineChoice::read(dir.path());
    QVERIFY(read && read->isServer());
    QCOMPARE(read->serverName(), choice.serverName());
    QCOMPARE(read->user(), QStringLiteral("archive"));

    EngineChoice broken;
    broken.setServer(QStringLiteral("db.lan\npassword=x"), 5432, QStringLiteral("m"), QString());
    QVERIFY(!broken.write(dir.path(), &error));
}

void tst_EngineChoice::fromUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("server");
    QTest::newRow("full") << QStringLiteral("postgresql://clerk@db.lan:5433/archive") << true << QStringLiteral("db.lan:5433/archive");
    QTest::newRow("socket") << QStringLiteral("postgresql:///archive?host=/tmp/pg") << true << QStringLiteral("/tmp/pg:5432/archive");
    QTest::newRow("password") << QStringLiteral("postgresql://clerk:secret@db.lan/archive") << false << QString();
    QTest::newRow("no database") << QStringLiteral("postgresql://db.lan") << false << QString();
    QTest::newRow("other scheme") << QStringLiteral("mysql://db.lan/a") << false << QString();
}

void tst_EngineChoice::fromUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, accepted);
    QFETCH(QString, server);
    QString error;
    const std::optional<EngineChoice> choice = EngineChoice::fromUrl(url, &error);
    QCOMPARE(bool(choice), accepted);
    if (choice)
        QCOMPARE(choice->serverName(), server);
    else
        QVERIFY(!error.isEmpty() && !error.contains(QStringLiteral("secret")));
}

QTEST_GUILESS_MAIN(tst_EngineChoice)
#include "tst_EngineChoice.moc"
