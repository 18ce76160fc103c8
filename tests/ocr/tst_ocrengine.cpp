#include <QFile>
#include <QPainter>
#include <QRegularExpression>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QDataStream>
#include <QTransform>

#include <future>

#include "ArabicFolding.h"
#include "OcrEngine.h"
#include "OcrPage.h"
#include "OcrText.h"

#include <Magick++.h>

#include "MagickSetup.h"

#include <cmath>

// Reading generated pages and refusing pictures that cannot be read, without a crash.
class TestOcrEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        MagickSetup::initialise();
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

    // A page fed askew is turned back before it is read: the angle is found within half a
    // degree, either way and up to 8 degrees, and the words of every line are read.
    void deskewTurnsThePageUpright_data()
    {
        QTest::addColumn<double>("degrees");
        QTest::newRow("2 degrees clockwise") << 2.0;
        QTest::newRow("3.5 degrees the other way") << -3.5;
        QTest::newRow("8 degrees") << 8.0;
    }

    void deskewTurnsThePageUpright()
    {
        QFETCH(double, degrees);
        const QString path = m_dir.filePath(QStringLiteral("askew.png"));
        QVERIFY(OcrPage::turned(OcrPage::render(OcrPage::lines(), false), degrees).save(path));
        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        QCOMPARE(result.pages.size(), 1);
        QVERIFY2(std::abs(std::abs(result.pages.first().skew) - std::abs(degrees)) < 0.5,
                 qPrintable(QString::number(result.pages.first().skew)));
        for (const QString &word : {QStringLiteral("المدرسة"), QStringLiteral("المالية"), QStringLiteral("الأرشيف"),
                                    QStringLiteral("5531"), QStringLiteral("council")})
            QVERIFY2(result.text.contains(word), qPrintable(word + QStringLiteral(" not in:\n") + result.text));
    }

    // A page scanned upside down reads as junk with low confidence; it is turned upright by
    // Tesseract's orientation detection and read again. A page on its side Tesseract's
    // layout reads by itself (its lines are found upright), which is all that matters.
    void orientationTurnsThePageUpright_data()
    {
        QTest::addColumn<int>("degrees");
        QTest::newRow("upside down") << 180;
        QTest::newRow("on its right side") << 90;
        QTest::newRow("on its left side") << 270;
    }

    void orientationTurnsThePageUpright()
    {
        QFETCH(int, degrees);
        const QString path = m_dir.filePath(QStringLiteral("turned.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).transformed(QTransform().rotate(degrees)).save(path));
        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        if (degrees == 180)
            QCOMPARE(result.pages.first().rotation, 180);
        for (const QString &word : {QStringLiteral("المدرسة"), QStringLiteral("5531")})
            QVERIFY2(result.text.contains(word), qPrintable(word + QStringLiteral(" not in:\n") + result.text));
    }

    // Every page of a multi-page TIFF (a fax: bilevel, Group 4, 200 dpi) is read; the pages'
    // texts are joined with page marks, in the order of the pages.
    void readsEveryPageOfAFax()
    {
        const QString path = m_dir.filePath(QStringLiteral("fax.tif"));
        writeFax(path);
        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        QCOMPARE(result.pages.size(), 3);
        const QStringList pages = OcrText::pages(result.text);
        QCOMPARE(pages.size(), 3);
        QVERIFY2(pages.at(0).contains(QStringLiteral("المدرسة")), qPrintable(pages.at(0)));
        QVERIFY2(pages.at(1).contains(QStringLiteral("Invoice")), qPrintable(pages.at(1)));
        QVERIFY2(pages.at(2).contains(QStringLiteral("الميزانية")), qPrintable(pages.at(2)));
        QVERIFY(!pages.at(0).contains(QStringLiteral("الميزانية")) && !pages.at(1).contains(QStringLiteral("الميزانية")));
    }

    // A reference number in Arabic-Indic digits is read as those digits, so that the search
    // finds it by its Latin digits. The script model used to hop between the Arabic and the
    // Eastern class of one digit shape and write the digit again ("٤٥٦/٢٠٢٤١"). This is the
    // page of one font only: on others the model still takes one digit for another now and
    // then (the benchmark counts how often).
    void readsArabicIndicNumbers()
    {
        const QStringList lines{
            QStringLiteral("وزارة المالية - دائرة الحسابات"),
            QStringLiteral("الرقم: ٤٥٦/٢٠٢٤"),
            QStringLiteral("التاريخ: ٣ حزيران ٢٠٢٤"),
            QStringLiteral("إلى / السيد مدير المصرف المحترم"),
            QStringLiteral("نرجو تزويدنا بكشف الحساب المرقم ٥٠٧/٢٠٢٥ لغرض التدقيق"),
        };
        QImage page(2480, 3508, QImage::Format_Grayscale8);
        page.setDotsPerMeterX(11811);
        page.setDotsPerMeterY(11811);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.setRenderHint(QPainter::TextAntialiasing);
            painter.setPen(Qt::black);
            QFont font(QStringLiteral("Noto Naskh Arabic"));
            font.setPixelSize(58); // 14 pt at 300 dpi
            painter.setFont(font);
            painter.setLayoutDirection(Qt::RightToLeft);
            int y = 300;
            for (const QString &line : lines) {
                painter.drawText(QRect(300, y, 2480 - 600, 110), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter, line);
                y += 110;
            }
        }
        const QString path = m_dir.filePath(QStringLiteral("numbers.png"));
        QVERIFY(page.save(path));
        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        // Whole words: "456/20241" must not pass for "456/2024".
        const QStringList words = ArabicFolding::fold(result.text).split(QRegularExpression(QStringLiteral("\\s+")));
        QVERIFY2(words.contains(QStringLiteral("456/2024")), qPrintable(result.text));
    }

    // Kinds of picture the archive counts as pictures, which Tesseract's own reader does not
    // open, are converted through the image library first.
    void readsPictureKindsThroughTheImageLibrary_data()
    {
        QTest::addColumn<QString>("coder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("word"); // empty: too small to hold a word
        QTest::newRow("BMP with RLE compression") << QStringLiteral("BMP3") << QStringLiteral("page.bmp") << QStringLiteral("المدرسة");
        QTest::newRow("PCX") << QStringLiteral("PCX") << QStringLiteral("page.pcx") << QStringLiteral("المدرسة");
        QTest::newRow("TGA with RLE compression") << QStringLiteral("TGA") << QStringLiteral("page.tga") << QStringLiteral("المدرسة");
        QTest::newRow("icon") << QStringLiteral("ICO") << QStringLiteral("small.ico") << QString();
        QTest::newRow("Windows metafile") << QStringLiteral("WMF") << QStringLiteral("drawing.wmf") << QString();
    }

    void readsPictureKindsThroughTheImageLibrary()
    {
        QFETCH(QString, coder);
        QFETCH(QString, name);
        QFETCH(QString, word);
        const QString path = m_dir.filePath(name);
        if (coder == QLatin1String("WMF")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(rectangleMetafile());
        } else {
            const QString png = m_dir.filePath(QStringLiteral("source.png"));
            QImage page = OcrPage::render(OcrPage::lines(), false);
            if (coder == QLatin1String("ICO"))
                page = page.scaled(256, 256, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            QVERIFY(page.save(png));
            Magick::Image image;
            image.read(png.toStdString());
            if (coder == QLatin1String("BMP3")) {
                image.type(Magick::PaletteType); // RLE needs 8-bit palette pictures
                image.compressType(Magick::RLECompression);
            } else if (coder == QLatin1String("TGA")) {
                image.compressType(Magick::RLECompression);
            }
            image.write(coder.toStdString() + ':' + path.toStdString());
        }
        const OcrResult result = m_engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        if (!word.isEmpty())
            QVERIFY2(result.text.contains(word), qPrintable(result.text));
    }

    // A picture with more pixels than the budget is shrunk before anything else holds it,
    // and still read.
    void shrinksLargePicturesFirst()
    {
        OcrSettings settings;
        settings.pixelBudget = 5'000'000; // an A4 page at 300 dpi has 8.7 million
        OcrEngine engine(settings);
        const QString path = m_dir.filePath(QStringLiteral("large.png"));
        QVERIFY(OcrPage::render(OcrPage::lines(), false).save(path));
        const OcrResult result = engine.read(path);
        QVERIFY2(result.readable, qPrintable(result.reason));
        QVERIFY2(result.pages.first().scale < 0.8, qPrintable(QString::number(result.pages.first().scale)));
        QVERIFY2(result.text.contains(QStringLiteral("المدرسة")), qPrintable(result.text));
    }

private:
    // Three pages at 200 dpi, bilevel, in one Group 4 TIFF; "الميزانية" only on the third.
    void writeFax(const QString &path)
    {
        std::vector<Magick::Image> pages;
        const QList<QStringList> texts{
            OcrPage::lines(0).mid(0, 3),
            OcrPage::lines(1).mid(3, 2),
            {QStringLiteral("تقرير الميزانية السنوية للمدرسة")},
        };
        for (int i = 0; i < 3; ++i) {
            const QString png = m_dir.filePath(QStringLiteral("fax%1.png").arg(i));
            const QImage page = OcrPage::render(texts.at(i), false);
            QVERIFY(page.scaled(page.width() * 2 / 3, page.height() * 2 / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(png));
            Magick::Image image;
            image.read(png.toStdString());
            image.type(Magick::BilevelType);
            image.compressType(Magick::Group4Compression);
            image.resolutionUnits(Magick::PixelsPerInchResolution);
            image.density(Magick::Geometry(200, 200));
            pages.push_back(image);
        }
        Magick::writeImages(pages.begin(), pages.end(), "TIFF:" + path.toStdString());
    }

    // A placeable Windows metafile that draws one filled rectangle.
    static QByteArray rectangleMetafile()
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setByteOrder(QDataStream::LittleEndian);
        const QList<quint16> placeable{0xCDD7, 0x9AC6, 0, 0, 0, 1000, 1000, 1000, 0, 0};
        quint16 checksum = 0;
        for (const quint16 word : placeable) {
            out << word;
            checksum ^= word;
        }
        out << checksum;
        const QList<QList<quint16>> records{
            {0x02FC, 0, 0, 0, 0},       // CreateBrushIndirect: solid, black
            {0x012D, 0},                // SelectObject 0
            {0x041B, 800, 800, 200, 200}, // Rectangle (bottom, right, top, left)
        };
        quint32 size = 9 + 3;
        quint16 largest = 3;
        for (const QList<quint16> &record : records) {
            size += 2 + quint32(record.size());
            largest = std::max<quint16>(largest, quint16(2 + record.size()));
        }
        out << quint16(1) << quint16(9) << quint16(0x0300) << size << quint16(1) << quint32(largest) << quint16(0);
        for (const QList<quint16> &record : records) {
            out << quint32(2 + record.size());
            for (const quint16 word : record)
                out << word;
        }
        out << quint32(3) << quint16(0); // EOF
        return bytes;
    }

    QTemporaryDir m_dir;
    OcrEngine m_engine;
};

QTEST_MAIN(TestOcrEngine)
#include "tst_ocrengine.moc"
