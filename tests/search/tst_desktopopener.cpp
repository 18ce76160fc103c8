#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include "DesktopOpener.h"

#include <fcntl.h>

// Opening a stored file with the desktop's program: a missing file and a type without a
// program are told to the user instead of failing out of sight. The desktop's MIME
// associations are played by a private XDG folder set per case.
class TestDesktopOpener final : public QObject
{
    Q_OBJECT

public Q_SLOTS:
    void openUrl(const QUrl &url)
    {
        m_opened.append(url.toLocalFile());
        m_urls.append(url);
    }

private:
    QTemporaryDir m_dir;
    QStringList m_opened;
    QList<QUrl> m_urls;

    // Returns an empty path when the file can't be created or written; the caller checks for that.
    // The file is closed on return, so its content is on disk before the opener looks at it.
    QString file(const QString &name, const QByteArray &content) const
    {
        const QString path = m_dir.filePath(name);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(content) < 0)
            return {};
        return path;
    }

    // A desktop whose only association is text/plain -> viewer.desktop (when withProgram).
    void setDesktop(bool withProgram)
    {
        // One folder per kind of desktop, so viewer.desktop written for an earlier row can't leak
        // into a row without a program. Rows of the same kind share the folder and rewrite the
        // same files.
        const QString xdg = m_dir.filePath(withProgram ? QStringLiteral("xdg-with") : QStringLiteral("xdg-without"));
        QDir().mkpath(xdg + QStringLiteral("/data/applications"));
        QDir().mkpath(xdg + QStringLiteral("/config"));
        // The MIME database itself stays the system's (the types, not their programs).
        QFile::link(QStringLiteral("/usr/share/mime"), xdg + QStringLiteral("/data/mime"));
        if (withProgram) {
            QFile entry(xdg + QStringLiteral("/data/applications/viewer.desktop"));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=true %f\nMimeType=text/plain;\n");
            QFile defaults(xdg + QStringLiteral("/config/mimeapps.list"));
            QVERIFY(defaults.open(QIODevice::WriteOnly));
            defaults.write("[Default Applications]\ntext/plain=viewer.desktop\n");
        }
        // Home and system folders point to the same place, otherwise associations installed on the
        // test machine would decide the result.
        qputenv("XDG_DATA_HOME", (xdg + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_DATA_DIRS", (xdg + QStringLiteral("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (xdg + QStringLiteral("/config")).toLocal8Bit());
        qputenv("XDG_CONFIG_DIRS", (xdg + QStringLiteral("/config")).toLocal8Bit());
        // The XDG lookup also considers lists named after the current desktop; without the
        // variable, mimeapps.list decides.
        qunsetenv("XDG_CURRENT_DESKTOP");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The slot is named by a string, so renaming openUrl() still compiles and fails only at
        // run time.
        QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "openUrl");
    }

    void cleanupTestCase()
    {
        // The handler is registered for the whole process and must not outlive this object.
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    }

    void init()
    {
        m_opened.clear();
        m_urls.clear();
    }

    void handsOverOnlyWhatCanBeOpened_data()
    {
        QTest::addColumn<bool>("withProgram");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QString>("message"); // "" opened, "missing", "no program"
        QTest::newRow("text with a program") << true << "1&1&letter.txt" << true << "";
        // A CSV file is a kind of text: the text program opens it.
        QTest::newRow("parent type has a program") << true << "1&2&table.csv" << true << "";
        QTest::newRow("no program for text") << false << "1&3&letter.txt" << true << "no program";
        QTest::newRow("no program for the type") << true << "1&4&drawing.xyz" << true << "no program";
        // The program is present here, so the refusal can come only from the missing file.
        QTest::newRow("missing file") << true << "1&5&gone.txt" << false << "missing";
    }

    void handsOverOnlyWhatCanBeOpened()
    {
        QFETCH(bool, withProgram);
        QFETCH(QString, name);
        QFETCH(bool, exists);
        QFETCH(QString, message);
        setDesktop(withProgram);
        // Text, or bytes no program claims.
        const QByteArray content = name.endsWith(QLatin1String(".xyz")) ? QByteArray("\x01\x02\xfe\xff\x00", 5)
                                                                      : QByteArray("plain words\n");
        const QString path = exists ? file(name, content) : m_dir.filePath(name);
        QVERIFY(!path.isEmpty());
        DesktopOpener opener;
        const QString result = opener.open(path);
        if (message.isEmpty()) {
            QCOMPARE(result, QString());
            // Comparing the whole list also catches a file handed over twice.
            QCOMPARE(m_opened, QStringList{path});
        } else {
            QCOMPARE(result, message == QLatin1String("missing") ? DesktopOpener::missingFileMessage(path)
                                                                 : DesktopOpener::noProgramMessage(path));
            QVERIFY(m_opened.isEmpty());
        }
    }

    // A name in code page 1256 (not UTF-8) reaches the desktop as its own bytes, percent-encoded
    // in the file URL; a missing one is told under the name as shown.
    void opensANameThatIsNotUtf8()
    {
        setDesktop(true);
        const QByteArray name = "\xda\xde\xcf.txt"; // عقد.txt in code page 1256
        const QByteArray path = QFile::encodeName(m_dir.path()) + '/' + name;
        QFile out;
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(fd >= 0);
        QVERIFY(out.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        out.write("plain words\n");
        out.close();
        const QString shown = m_dir.filePath(QStringLiteral("عقد.txt"));
        DesktopOpener opener;
        QCOMPARE(opener.openLocal(path, shown), QString());
        QCOMPARE(m_urls.size(), 1);
        QCOMPARE(m_urls.constFirst().scheme(), QStringLiteral("file"));
        QCOMPARE(QByteArray::fromPercentEncoding(m_urls.constFirst().toEncoded(QUrl::RemoveScheme)).mid(2), path);
        QCOMPARE(opener.openLocal(path + "-gone", shown), DesktopOpener::missingFileMessage(shown));
    }

    void messagesNameTheFile()
    {
        // The extension is given in capitals, plan.dwg as DWG, and the message ends with the file
        // name.
        QVERIFY(DesktopOpener::noProgramMessage(QStringLiteral("/srv/Ser1/3&1&plan.dwg")).contains(QStringLiteral("DWG")));
        QVERIFY(DesktopOpener::noProgramMessage(QStringLiteral("/srv/Ser1/3&1&plan.dwg")).endsWith(QStringLiteral("3&1&plan.dwg")));
        QVERIFY(DesktopOpener::missingFileMessage(QStringLiteral("/srv/Ser1/3&1&a.pdf")).endsWith(QStringLiteral("3&1&a.pdf")));
    }
};

QTEST_GUILESS_MAIN(TestDesktopOpener)
#include "tst_desktopopener.moc"
