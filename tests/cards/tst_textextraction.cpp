/*
 * Runs extractions from start to reported result and compares the text, error message or hand-off
 * files with what is expected. An extraction works on an install folder that holds either a link
 * to the built wrindo, made once before the cases, or a shell script that fails on purpose or
 * waits for SIGTERM. Results arrive as signals through the event loop, so the spies are attached
 * before start() and the waits turn the loop. The cases share one temporary directory and the
 * private folder, so files left by one case are still there for the next.
 */
#include "TextExtraction.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "PrivateFolder.h"
#include "WorkProgress.h"

// A progress window whose «إيقاف» the test presses.
class PressedProgress final : public WorkProgress
{
public:
    void begin(const QString &text, qint64 total) override
    {
        this->text = text;
        this->total = total;
        ++begun;
    }
    void advance(qint64, const QString &) override {}
    void end() override { ++ended; }
    // Setting the flag notifies nobody; the extraction has to ask here while it runs to learn of
    // the press.
    bool isCancelled() const override { return cancelled; }

    QString text;
    // Starts at -1 so that a later 0 can only have come from begin().
    qint64 total = -1;
    int begun = 0;
    int ended = 0;
    bool cancelled = false;
};

// Extraction refuses other extensions before writing anything, hands the document to wrindo
// through the private folder and reports wrindo's text, failure or silence.
class TestTextExtraction : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString appDir(const QString &name) const { return m_dir.filePath(name); }

    // A failed QVERIFY here marks the test as failed but returns only from this helper; the
    // calling test goes on.
    static void writeFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A missing file reads as empty, so only a comparison with non-empty bytes also proves that
    // the file exists.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // An installation folder whose wrindo is a shell script with the given body.
    QString scriptedInstall(const QString &name, const QByteArray &body)
    {
        const QString dir = appDir(name);
        QDir().mkpath(dir);
        const QString script = TextExtraction::wrindoPath(dir);
        writeFile(script, "#!/bin/sh\n" + body + "\n");
        // A newly written file has no execute bit, and without it the script could not be started
        // as a program. The bit is added to the existing permissions so that the shell can still
        // read the file.
        QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
        return dir;
    }

    QString document(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(name);
        writeFile(path, bytes);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Makes QStandardPaths return test locations instead of the user's own, so it comes before
        // any case asks for a path.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The real extractor, as the setup program installs it.
        const QString real = appDir(QStringLiteral("real"));
        QVERIFY(QDir().mkpath(real));
        // With the variable unset the path becomes "/wrindo", and the check below then fails
        // showing that path.
        const QString built = qEnvironmentVariable("MARQELO_BIN_DIR") + QStringLiteral("/wrindo");
        QVERIFY2(QFile::exists(built), qPrintable(built));
        QVERIFY(QFile::link(built, TextExtraction::wrindoPath(real)));
    }

    void extensions_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("accepted");
        // An extension counts when it is wholly lower or wholly upper case. Mixed case such as
        // "Doc" is refused, so a case-insensitive comparison would break the second list, as would
        // prefix matching because of "tx".
        for (const char *ext : {"txt", "rtf", "doc", "TXT", "RTF", "DOC", "DOCX", "docx"})
            QTest::newRow(ext) << QString::fromLatin1(ext) << true;
        for (const char *ext : {"Doc", "Txt", "Docx", "dOC", "pdf", "odt", "", "tx"})
            QTest::newRow(*ext ? ext : "none") << QString::fromLatin1(ext) << false;
    }

    void extensions()
    {
        QFETCH(QString, extension);
        QFETCH(bool, accepted);
        QCOMPARE(TextExtraction::isTextExtension(extension), accepted);
    }

    void refusedDocumentWritesNothing()
    {
        const QString fdata = PrivateFolder::filePath(QStringLiteral("fdata.txt"));
        const QString copy = PrivateFolder::filePath(QStringLiteral("1.tmp"));
        // Known contents are planted in both hand-off files, so that a write before the refusal
        // would show as a changed file.
        writeFile(fdata, "earlier text");
        writeFile(copy, "earlier copy");

        TextExtraction extraction(appDir(QStringLiteral("real")));
        QSignalSpy failed(&extraction, &TextExtraction::failed);
        QString error;
        QVERIFY(!extraction.start(document(QStringLiteral("letter.Doc"), "text"), &error));
        QCOMPARE(error, QStringLiteral("الملف غير نصي"));
        QVERIFY(!extraction.start(document(QStringLiteral("noextension"), "text"), &error));
        QCOMPARE(error, TextExtraction::NotTextMessage);
        QCOMPARE(readFile(fdata), QByteArray("earlier text"));
        QCOMPARE(readFile(copy), QByteArray("earlier copy"));
        QVERIFY(!extraction.isRunning());
        // A refusal is told through the return value and the error text, not through failed().
        QCOMPARE(failed.count(), 0);
    }

    void extractsThroughWrindo_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("expected");
        const QString arabic = QStringLiteral("مرحبا بالعالم");
        QTest::newRow("txt utf-8") << QStringLiteral("a.txt") << arabic.toUtf8() << arabic;
        // In code page 1256 the bytes E3 D1 CD C8 C7 are the five letters expected. They are not
        // valid UTF-8, since E3 would need continuation bytes after it, so this row and the one
        // above need different decoding under the same kind of extension.
        QTest::newRow("TXT code page 1256")
            << QStringLiteral("b.TXT") << QByteArray("\xE3\xD1\xCD\xC8\xC7") << QStringLiteral("مرحبا");
        // The same five letters as hex escapes; \par ends the paragraph, hence the newline in the
        // expected text.
        QTest::newRow("rtf") << QStringLiteral("c.rtf")
                             << QByteArray("{\\rtf1\\ansi\\ansicpg1256 \\'e3\\'d1\\'cd\\'c8\\'c7\\par}")
                             << QStringLiteral("مرحبا\n");
    }

    void extractsThroughWrindo()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, expected);
        TextExtraction extraction(appDir(QStringLiteral("real")));
        QSignalSpy extracted(&extraction, &TextExtraction::extracted);
        QSignalSpy failed(&extraction, &TextExtraction::failed);
        QString error;
        QVERIFY2(extraction.start(document(name, bytes), &error), qPrintable(error));
        QVERIFY(extraction.isRunning());
        QVERIFY(extracted.wait(20000));
        QCOMPARE(extracted.at(0).at(0).toString(), expected);
        QCOMPARE(failed.count(), 0);
        QVERIFY(!extraction.isRunning());

        // The hand-off files sit in the owner-only folder.
        const QString folder = PrivateFolder::path();
        // In Qt's permission flags 0x0070 covers the group and 0x0007 everyone else, so the masked
        // value must be zero. A folder with mode 0750 would leave 0x0050 and fail.
        QCOMPARE(QFile::permissions(folder) & 0x0077, QFileDevice::Permissions());
        QCOMPARE(readFile(folder + QStringLiteral("/1.tmp")), bytes);
    }

    void longTextIsCut()
    {
        TextExtraction extraction(appDir(QStringLiteral("real")));
        QSignalSpy extracted(&extraction, &TextExtraction::extracted);
        QString error;
        // Each letter takes two bytes in UTF-8, so the file holds 50000 bytes for 25000
        // characters. The comparison below counts characters, and it can pass only while
        // MaxCharacters is not above 25000.
        QVERIFY(extraction.start(document(QStringLiteral("long.txt"), QString(25000, QChar(0x0645)).toUtf8()), &error));
        QVERIFY(extracted.wait(20000));
        QCOMPARE(extracted.at(0).at(0).toString(), QString(TextExtraction::MaxCharacters, QChar(0x0645)));
    }

    void failuresAreReported_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("messagePart");
        // What wrindo writes to its error output has to reach the user's message.
        QTest::newRow("wrindo fails") << QByteArray("echo 'damaged file' >&2; exit 1") << 20000
                                      << QStringLiteral("damaged file");
        // A successful exit without any text still counts as a failure.
        QTest::newRow("wrindo writes nothing") << QByteArray("exit 0") << 20000
                                               << QStringLiteral("لا يوجد نص في الملف");
        // exec replaces the shell with sleep, so ending the process leaves no child behind. The
        // timeout of 300 runs out long before the sleep does.
        QTest::newRow("wrindo never ends") << QByteArray("exec sleep 60") << 300
                                           << QStringLiteral("لم ينته استخراج النص");
        // $$ is the shell's own process id, so it dies by a signal instead of returning an exit
        // code as in the first row.
        QTest::newRow("wrindo crashes") << QByteArray("kill -SEGV $$") << 20000
                                        << QStringLiteral("تعذر استخراج النص");
    }

    void failuresAreReported()
    {
        QFETCH(QByteArray, script);
        QFETCH(int, timeout);
        QFETCH(QString, messagePart);
        TextExtraction extraction(scriptedInstall(QString::fromLatin1(QTest::currentDataTag()), script));
        extraction.setTimeout(timeout);
        QSignalSpy extracted(&extraction, &TextExtraction::extracted);
        QSignalSpy failed(&extraction, &TextExtraction::failed);
        QString error;
        QVERIFY2(extraction.start(document(QStringLiteral("d.txt"), "text"), &error), qPrintable(error));
        QVERIFY(failed.wait(20000));
        QVERIFY2(failed.at(0).at(0).toString().contains(messagePart), qPrintable(failed.at(0).at(0).toString()));
        QCOMPARE(extracted.count(), 0);
        QVERIFY(!extraction.isRunning());
    }

    // A cancel asks wrindo to end (SIGTERM), so that it can end its converter, before any kill.
    void cancelAsksWrindoToEnd()
    {
        const QString started = m_dir.filePath(QStringLiteral("cancel-started"));
        const QString ended = m_dir.filePath(QStringLiteral("cancel-ended"));
        // The trap is set before the started mark is written, so once the mark exists a SIGTERM is
        // sure to be caught. The shell runs a trap only after its current command ends, which is
        // why the loop sleeps in short steps.
        const QByteArray script = "trap 'echo asked > \"" + QFile::encodeName(ended) + "\"; exit 0' TERM\n"
                                  "echo > \"" + QFile::encodeName(started) + "\"\n"
                                  "while :; do sleep 0.05; done";
        TextExtraction extraction(scriptedInstall(QStringLiteral("cancelled"), script));
        QSignalSpy failed(&extraction, &TextExtraction::failed);
        QString error;
        QVERIFY2(extraction.start(document(QStringLiteral("c.txt"), "text"), &error), qPrintable(error));
        // Cancelling earlier could end the shell before its trap is set, and the ended file would
        // never be written.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
        extraction.cancel();
        // cancel() finishes its work before it returns: with no event loop turn in between, the
        // run is over and the script has already answered.
        QVERIFY(!extraction.isRunning());
        QCOMPARE(readFile(ended), QByteArray("asked\n"));
        QCOMPARE(failed.count(), 0);
    }

    // A reading is shown as it runs, with no known length, and «إيقاف» there ends it the way
    // cancel() does: wrindo asked to end, no text and no failure, but stopped().
    void stopOnTheProgress()
    {
        const QString started = m_dir.filePath(QStringLiteral("stop-started"));
        const QString ended = m_dir.filePath(QStringLiteral("stop-ended"));
        const QByteArray script = "trap 'echo asked > \"" + QFile::encodeName(ended) + "\"; exit 0' TERM\n"
                                  "echo > \"" + QFile::encodeName(started) + "\"\n"
                                  "while :; do sleep 0.05; done";
        TextExtraction extraction(scriptedInstall(QStringLiteral("stopped"), script));
        PressedProgress progress;
        extraction.setProgress(&progress);
        QSignalSpy failed(&extraction, &TextExtraction::failed);
        QSignalSpy extracted(&extraction, &TextExtraction::extracted);
        QSignalSpy stopped(&extraction, &TextExtraction::stopped);
        QString error;
        QVERIFY2(extraction.start(document(QStringLiteral("long.doc"), "text"), &error), qPrintable(error));
        // begin() is called within start(), before the event loop turns. A total of 0 stands for
        // the unknown length.
        QCOMPARE(progress.begun, 1);
        QCOMPARE(progress.total, 0);
        QCOMPARE(progress.text, TextExtraction::progressText(QStringLiteral("long.doc")));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(started), 10000);
        // Only the flag changes here; cancel() is not called, so the extraction must notice the
        // press by itself while the wait below turns the loop.
        progress.cancelled = true;
        QVERIFY(stopped.wait(10000));
        QVERIFY(!extraction.isRunning());
        QCOMPARE(readFile(ended), QByteArray("asked\n"));
        QCOMPARE(progress.ended, 1);
        QCOMPARE(failed.count(), 0);
        QCOMPARE(extracted.count(), 0);
    }

    void startFailures()
    {
        // The folder exists but holds no wrindo. The document has an accepted extension, so the
        // failure comes from the program and not from the extension check.
        TextExtraction missingProgram(appDir(QStringLiteral("empty-install")));
        QDir().mkpath(appDir(QStringLiteral("empty-install")));
        QString error;
        QVERIFY(!missingProgram.start(document(QStringLiteral("e.txt"), "x"), &error));
        QVERIFY(error.contains(QStringLiteral("wrindo")));

        TextExtraction extraction(appDir(QStringLiteral("real")));
        // gone.txt is never created; the error has to name the file.
        QVERIFY(!extraction.start(m_dir.filePath(QStringLiteral("gone.txt")), &error));
        QVERIFY(error.contains(QStringLiteral("gone.txt")));
    }
};

// No window is shown, so a core application is enough and no display is needed; it still provides
// the event loop the spies wait on.
QTEST_GUILESS_MAIN(TestTextExtraction)
#include "tst_textextraction.moc"
