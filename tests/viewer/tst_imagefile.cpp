#include "CDemoDoc.h"
#include "ImageFile.h"
#include "ImageFixture.h"
#include "ImageFormats.h"
#include "ImageStatus.h"
#include "PressProfile.h"
#include "SaveCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <list>

// Opening and saving picture files: the format chosen by the extension, frames of a
// multi-picture file, and the saves that are refused or warned about.
class TestImageFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString &name) const { return m_dir.filePath(name); }

    static Magick::Image colourful() // 8 x 6, a different colour in each corner
    {
        return ImageFixture::make(8, 6, [](int x, int y) {
            return ImageFixture::Rgb{x < 4 ? 255 : 0, y < 3 ? 255 : 0, (x + y) % 2 ? 255 : 0};
        });
    }

private Q_SLOTS:
    void formatCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("code");
        QTest::newRow("BMP upper case") << "A.BMP" << 1;
        QTest::newRow("jpeg") << "a.jpeg" << 3;
        QTest::newRow("tiff") << "a.tiff" << 6;
        QTest::newRow("j2k is JP2") << "a.j2k" << 11;
        QTest::newRow("j2c is JPC") << "a.j2c" << 12;
        QTest::newRow("ras") << "a.ras" << 15;
        QTest::newRow("pgm") << "a.pgm" << 14;
        QTest::newRow("emf") << "a.emf" << 10;
        QTest::newRow("cur has no code") << "a.cur" << 0;
        QTest::newRow("jbg has no code") << "a.jbg" << 0;
        QTest::newRow("no extension") << "scan" << 0;
    }
    void formatCodes()
    {
        QFETCH(QString, name);
        QFETCH(int, code);
        QCOMPARE(ImageFormats::codeForPath(name), code);
    }

    void dialogsOfferTheFormats()
    {
        QString selected;
        const QString save = ImageFormats::saveFilter(4, &selected);
        QCOMPARE(selected, QStringLiteral("PNG files (*.png)"));
        QVERIFY(!save.contains(QStringLiteral("WMF")));
        QVERIFY(ImageFormats::openFilter().startsWith(QStringLiteral("Supported files (")));
        QVERIFY(ImageFormats::openFilter().contains(QStringLiteral("*.jbg")));
        QVERIFY(ImageFormats::openFilter().contains(QStringLiteral("WMF EMF files (*.wmf *.emf)")));
    }

    void saveAndOpenEachWritableFormat_data()
    {
        QTest::addColumn<QString>("extension");
        for (const char *ext : {"bmp", "gif", "jpg", "png", "ico", "tif", "tga", "pcx", "wbmp", "jp2", "j2k",
                                "jpc", "j2c", "pgx", "ras", "pnm", "ppm", "pgm"})
            QTest::newRow(ext) << QString::fromLatin1(ext);
    }
    void saveAndOpenEachWritableFormat()
    {
        QFETCH(QString, extension);
        const QString file = path(QStringLiteral("round.") + extension);
        const ImageFile::Saved saved = ImageFile::save(colourful(), file, 90);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        const ImageFile::Loaded loaded = ImageFile::load(file);
        QVERIFY2(!loaded.frames.empty(), qPrintable(loaded.error));
        QCOMPARE(int(loaded.frames.front().columns()), 8);
        QCOMPARE(int(loaded.frames.front().rows()), 6);
        QCOMPARE(loaded.format, ImageFormats::codeForExtension(extension));
    }

    void codestreamExtensionsWriteACodestream()
    {
        const QString file = path(QStringLiteral("code.jpc"));
        QVERIFY(ImageFile::save(colourful(), file, 90).ok);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.read(4).toHex(), QByteArray("ff4fff51"));
    }

    void refusedSavesWriteNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("unknown extension") << "picture.xyz";
        QTest::newRow("no extension") << "picture";
        QTest::newRow("read-only format") << "picture.wmf";
        QTest::newRow("format with no encoder") << "picture.emf";
        QTest::newRow("cur, offered but without a code") << "picture.cur";
    }
    void refusedSavesWriteNothing()
    {
        QFETCH(QString, name);
        const ImageFile::Saved saved = ImageFile::save(colourful(), path(name), 90);
        QVERIFY(!saved.ok);
        QVERIFY(!saved.error.isEmpty());
        QVERIFY(!QFile::exists(path(name)));
    }

    void failedSaveKeepsTheOldFile()
    {
        const QString file = path(QStringLiteral("kept.wmf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        f.close();
        QVERIFY(!ImageFile::save(colourful(), file, 90).ok);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("old"));
    }

    void trueColourGifWarnsAndSaves()
    {
        const Magick::Image image = colourful();
        QCOMPARE(ImageFile::bitsPerPixel(image), 24);
        const QString file = path(QStringLiteral("colour.gif"));
        QVERIFY(!ImageFile::gifWarning(image, file).isEmpty());
        QVERIFY(ImageFile::gifWarning(image, path(QStringLiteral("colour.png"))).isEmpty());
        QVERIFY(ImageFile::save(image, file, 90).ok);
        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frames.size(), size_t(1));
        QCOMPARE(loaded.format, 2);
        QCOMPARE(ImageFixture::at(loaded.frames.front(), 0, 0), (ImageFixture::Rgb{255, 255, 0}));
    }

    void greyGifDoesNotWarn()
    {
        Magick::Image grey = ImageFixture::make(4, 4, [](int x, int) { return ImageFixture::Rgb{x * 60, x * 60, x * 60}; });
        grey.type(MagickCore::GrayscaleType);
        QCOMPARE(ImageFile::bitsPerPixel(grey), 8);
        QVERIFY(ImageFile::gifWarning(grey, path(QStringLiteral("grey.gif"))).isEmpty());
    }

    void threeFrameTiffGivesTwoMoreFrames()
    {
        std::list<Magick::Image> frames;
        for (int i = 0; i < 3; ++i)
            frames.push_back(ImageFixture::solid(5 + i, 4, {i * 100, 0, 0}));
        const QString file = path(QStringLiteral("three.tif"));
        Magick::writeImages(frames.begin(), frames.end(), file.toStdString());
        CDemoDoc doc;
        std::vector<Magick::Image> others;
        QString error;
        QVERIFY2(doc.load(file, &others, &error), qPrintable(error));
        QCOMPARE(int(doc.image().columns()), 5);
        QCOMPARE(others.size(), size_t(2));
        QCOMPARE(int(others[1].columns()), 7);
        QCOMPARE(ImageFixture::at(others[1], 0, 0).r, 200);
        QCOMPARE(ImageFile::frameTitle(file, 1), QStringLiteral("three.tif (2)"));
        QCOMPARE(ImageFile::frameTitle(file, 2), QStringLiteral("three.tif (3)"));
        QVERIFY(ImageFile::framesQuestion(3).contains(QLatin1Char('3')));
    }

    void misnamedFileOpensByItsContent()
    {
        const QString png = path(QStringLiteral("real.png"));
        QVERIFY(ImageFile::save(colourful(), png, 90).ok);
        const QString misnamed = path(QStringLiteral("misnamed.jpg"));
        QVERIFY(QFile::copy(png, misnamed));
        const ImageFile::Loaded loaded = ImageFile::load(misnamed);
        QCOMPARE(loaded.frames.size(), size_t(1));
        QCOMPARE(loaded.format, 3); // the extension names the format the document saves to
    }

    void cmykJpegOpensInRgb()
    {
        Magick::Image cmyk = ImageFixture::solid(4, 4, {255, 0, 0});
        cmyk.colorSpace(MagickCore::CMYKColorspace);
        const QString file = path(QStringLiteral("cmyk.jpg"));
        cmyk.write(file.toStdString());
        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frames.size(), size_t(1));
        const ImageFixture::Rgb red = ImageFixture::at(loaded.frames.front(), 1, 1);
        QVERIFY2(red.r > 230 && red.g < 30 && red.b < 30, ImageFixture::toString(red));
    }

    // A CMYK picture with its press's profile shows the colours that profile gives (the
    // colour management library's own answer), not those of the plain CMYK formula.
    void cmykJpegConvertsWithItsProfile()
    {
        std::vector<unsigned char> cyan(8 * 8 * 4, 0);
        for (size_t i = 0; i < cyan.size(); i += 4)
            cyan[i] = 255;
        Magick::Image cmyk;
        cmyk.read(8, 8, "CMYK", Magick::CharPixel, cyan.data());
        cmyk.profile("ICC", PressProfile::blob());
        const QString file = path(QStringLiteral("press.jpg"));
        cmyk.write(file.toStdString());

        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frames.size(), size_t(1));
        const ImageFixture::Rgb shown = ImageFixture::at(loaded.frames.front(), 3, 3);
        const std::array<int, 3> expected = PressProfile::toSrgb({255, 0, 0, 0});
        QVERIFY2(std::abs(shown.r - expected[0]) <= 3 && std::abs(shown.g - expected[1]) <= 3
                     && std::abs(shown.b - expected[2]) <= 3,
                 ImageFixture::toString(shown));
        QVERIFY(shown.g < 200); // the plain formula gives (0, 255, 255)
        // Saving over it asks first: the file holds printing colours.
        QVERIFY(SaveCheck::ofLoaded(loaded.frames.front()).cmyk);
    }

    void undecodableFileLeavesNoImage()
    {
        const QString file = path(QStringLiteral("broken.png"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is not a picture");
        f.close();
        CDemoDoc doc;
        QString error;
        QVERIFY(!doc.load(file, nullptr, &error));
        QVERIFY(!doc.hasImage());
        QVERIFY(!error.isEmpty());
        QVERIFY(!doc.load(path(QStringLiteral("missing.png")), nullptr, &error));
    }

    void jpegSavesWithTheApplicationQuality()
    {
        const Magick::Image image = ImageFixture::make(64, 64, [](int x, int y) {
            return ImageFixture::Rgb{(x * 37 + y * 11) % 256, (x * y) % 256, (x * 5) % 256};
        });
        QVERIFY(ImageFile::save(image, path(QStringLiteral("q10.jpg")), 10).ok);
        QVERIFY(ImageFile::save(image, path(QStringLiteral("q95.jpg")), 95).ok);
        QVERIFY(QFileInfo(path(QStringLiteral("q10.jpg"))).size() < QFileInfo(path(QStringLiteral("q95.jpg"))).size());
    }

    void statusTexts()
    {
        const Magick::Image image = colourful();
        QCOMPARE(ImageStatus::size(image), QStringLiteral("(8x6x24)"));
        QCOMPARE(ImageStatus::formatName(6), QStringLiteral("TIF"));
        QCOMPARE(ImageStatus::pixel(image, 0, 5), QStringLiteral("x: 0 y: 5  idx: 0  RGBA: (255, 0, 255, 255)"));
        QVERIFY(ImageStatus::pixel(image, 8, 0).isEmpty());
        QCOMPARE(ImageStatus::duration(0.25), QStringLiteral("Time (s): 0.250"));
    }
};

QTEST_GUILESS_MAIN(TestImageFile)
#include "tst_imagefile.moc"
