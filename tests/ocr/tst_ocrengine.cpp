#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <future>

#include "OcrEngine.h"
#include "OcrPage.h"

// Reading generated pages and refusing pictures that cannot be read, without a crash.
class TestOcrEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY2(m_engine.ready(), qPrintable(m_engine.initError()));
    }

    void readsWordsOfGeneratedPages_data()
    {
        QTest::addColumn<bool>("noisy");
        QTest::addColumn<QStringList>("words");
        // Words a user would type into the search: Arabic in reading order, with the article,
        // English words and a number. The noisy page loses a few letters (measured about 7 %
        // of the characters), so fewer of its words are asked for.
        QTest::newRow("clean page") << false
                                    << QStringList{QStringLiteral("المدرسة"), QStringLiteral("المالية"),
                                                   QStringLiteral("الأرشيف"), QStringLiteral("council"),
                                                   QStringLiteral("5531")};
        QTest::newRow("noisy page turned by 2 degrees")
            << true << QStringList{QStringLiteral("المدرسة"), QStringLiteral("اللجنة"),
                                   QStringLiteral("الموظفين"), QStringLiteral("Invoice"), QStringLiteral("5531")};
    }

    void readsWordsOfGeneratedPages()
    {
        QFETCH(bool, noisy);
        QFETCH(QStringList, words);
        const QString path = m_dir.filePath(noisy ? QStringLiteral("noisy.png") : QStringLiteral("clean.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), noisy).save(path));

        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        for (const QString &word : words)
            QVERIFY2(result.text.contains(word), qPrintable(word + QStringLiteral(" not in:\n") + result.text));
    }

    void refusesBadInput_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");

        QTest::newRow("empty file") << "empty.png" << QByteArray() << QStringLiteral("الملف فارغ");
        QTest::newRow("not a picture") << "text.jpg" << QByteArray("this is no picture at all, just words")
                                       << QStringLiteral("صيغة الصورة غير مقروءة");
        QTest::newRow("truncated PNG") << "cut.png" << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)
                                       << QStringLiteral("صيغة الصورة غير مقروءة");
        QTest::newRow("missing file") << "" << QByteArray() << QStringLiteral("الملف غير موجود");
    }

    void refusesBadInput()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QString path = m_dir.filePath(QStringLiteral("nothing-here.png"));
        if (!name.isEmpty()) {
            path = m_dir.filePath(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        const OcrResult result = m_engine.read(path);
        QVERIFY(!result.readable);
        QCOMPARE(result.reason, reason);
    }

    // A 20000 x 20000 picture would need 400 MB decoded; it is refused from its header. The
    // PNG is small because it is one colour.
    void refusesHugePictureBeforeDecoding()
    {
        const QString path = m_dir.filePath(QStringLiteral("huge.png"));
        QImage huge(20000, 20000, QImage::Format_Mono);
        huge.fill(1);
        QVERIFY(huge.save(path));
        huge = QImage();

        const OcrResult result = m_engine.read(path);
        QVERIFY(!result.readable);
        QVERIFY2(result.reason.contains(QStringLiteral("أكبر من الحد")), qPrintable(result.reason));
    }

    void blankPageIsReadableWithoutText()
    {
        const QString path = m_dir.filePath(QStringLiteral("blank.png"));
        QVERIFY(OcrPage::render({}, false).save(path));
        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        QVERIFY(result.text.trimmed().isEmpty());
    }

    // A stop set while a long picture is being read (past its decoding, in Tesseract's work)
    // ends the reading: the result is neither text nor a reason to store, and the engine
    // reads the next picture as before.
    void stopEndsTheReading()
    {
        const QString path = m_dir.filePath(QStringLiteral("tall.png"));
        // Six pages: reading them takes seconds even on one fast core, so the stop lands
        // inside Tesseract's recognition.
        QVERIFY(OcrPage::tall(6).save(path));
        std::atomic<bool> stop{false};
        auto reading = std::async(std::launch::async, [&] { return m_engine.read(path, &stop); });
        QTimer::singleShot(1000, this, [&] { stop.store(true); });
        QTRY_VERIFY_WITH_TIMEOUT(reading.wait_for(std::chrono::seconds(0)) == std::future_status::ready, 300000);
        const OcrResult result = reading.get();
        QVERIFY(result.stopped);
        QVERIFY(!result.readable);
        QVERIFY(result.text.isEmpty());
        QVERIFY(result.reason.isEmpty());

        const QString page = m_dir.filePath(QStringLiteral("after-stop.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(page));
        stop.store(false);
        const OcrResult next = m_engine.read(page, &stop);
        QVERIFY2(next.readable && !next.stopped, qPrintable(next.reason));
        QVERIFY2(next.text.contains(QStringLiteral("5531")), qPrintable(next.text));
    }

private:
    QTemporaryDir m_dir;
    OcrEngine m_engine;
};

QTEST_MAIN(TestOcrEngine)
#include "tst_ocrengine.moc"
