#include "DamagedPictures.h"
#include "ThumbnailMaker.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QtTest>

#include <array>
#include <malloc.h>
#include <sys/stat.h>

namespace {

// Includes full alpha, because QImage::pixel returns alpha as well and gives 0xff for an opaque
// format.
constexpr QRgb White = 0xffffffff;

// A solid dark picture of the given size, so that every drawn pixel is told from the ground.
QImage darkPicture(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(20, 40, 90));
    return image;
}

// Scaling and JPEG compression may shift the colour a little, so a brightness limit is used in
// place of an exact match. The fill (20, 40, 90) has a grey value of 40, far below 128.
bool isDark(QRgb pixel)
{
    return qGray(pixel) < 128;
}

// Checks a bitmap against the rule: the outermost pixels are the grey frame, every other pixel
// inside picture is the dark picture and every pixel outside it is white.
void verifyBitmap(const QImage &bitmap, QSize box, const QRect &picture)
{
    QCOMPARE(bitmap.size(), box);
    const QRect inner(1, 1, box.width() - 2, box.height() - 2);
    for (int y = 0; y < box.height(); ++y) {
        for (int x = 0; x < box.width(); ++x) {
            const QRgb pixel = bitmap.pixel(x, y);
            // The frame is tested first because it wins over the picture: a tall picture reaches
            // rows 0 and 134 of the small box, and those pixels must still be grey.
            if (!inner.contains(x, y)) {
                if (pixel != ThumbnailMaker::FrameColour)
                    QFAIL(qPrintable(QStringLiteral("frame pixel (%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
            } else if (picture.contains(x, y)) {
                if (!isDark(pixel))
                    QFAIL(qPrintable(QStringLiteral("picture pixel (%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
            } else if (pixel != White) {
                QFAIL(qPrintable(QStringLiteral("ground pixel (%1, %2) is %3").arg(x).arg(y).arg(pixel, 8, 16)));
            }
        }
    }
}

// Writes a picture with ImageMagick's command-line tool, for the formats Qt cannot write.
bool convertTo(const QString &source, const QString &target, const QStringList &options = {})
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty())
        return false;
    QProcess process;
    // ImageMagick works through its arguments in order, so options must come after the source is
    // read and before the target is written.
    process.start(convert, QStringList{source} + options + QStringList{target});
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
}

} // namespace

// Thumbnails: the fitting rule, the frame, every decoder path and the empty frame.
class tst_ThumbnailMaker final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_samples.isValid());
        QStringList missing;
        m_damaged = DamagedPictures::cases(m_samples.path(), &missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    void drawnRect_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<QRect>("expected");
        const QSize small = ThumbnailMaker::ThumbnailSize;
        const QSize large = ThumbnailMaker::LargeSize;
        // The small box is 150 x 135, so 135 / 150 = 0.9 is the border between fitting by height
        // and by width. Here 200 / 100 = 2 is above it: the height is 135, the width 135 * 100 /
        // 200 = 67.5 cut to 67, and the left offset (150 - 67) / 2 = 41.5 cut to 41.
        QTest::newRow("tall fills the height, centred across") << QSize(100, 200) << small << QRect(41, 0, 67, 135);
        QTest::newRow("wide fills the width, centred down") << QSize(300, 100) << small << QRect(0, 42, 150, 50);
        QTest::newRow("ratio exactly 0.9 counts as wide") << QSize(1000, 900) << small << QRect(0, 0, 150, 135);
        // One pixel row more than 0.9 switches to fitting by height: 135 * 1000 / 901 = 149.8
        // gives 149, so the picture is one pixel narrower than the box.
        QTest::newRow("ratio just above 0.9 counts as tall") << QSize(1000, 901) << small << QRect(0, 0, 149, 135);
        QTest::newRow("square") << QSize(64, 64) << small << QRect(7, 0, 135, 135);
        QTest::newRow("height truncated, half offset toward zero") << QSize(7, 3) << small << QRect(0, 35, 150, 64);
        QTest::newRow("width truncated, half offset toward zero") << QSize(2480, 3508) << small << QRect(27, 0, 95, 135);
        QTest::newRow("large tall") << QSize(100, 200) << large << QRect(82, 0, 135, 270);
        QTest::newRow("large wide") << QSize(7, 3) << large << QRect(0, 71, 300, 128);
        // 150 / 10000 is cut to a height of 0, and a rectangle without height is reported as an
        // empty QRect.
        QTest::newRow("a line too thin to draw") << QSize(10000, 1) << small << QRect();
        QTest::newRow("no pixels") << QSize(0, 50) << small << QRect();
    }
    void drawnRect()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(QRect, expected);
        QCOMPARE(ThumbnailMaker::drawnRect(picture, box), expected);
    }

    // Every decoder path: libvips (PNG, JPEG, TIFF), Qt (BMP), Magick++ (PCX, RLE TGA that Qt's
    // reader refuses, Sun raster, JPEG 2000), at both sizes, tall and wide.
    void makeFromFile_data()
    {
        QTest::addColumn<QString>("suffix"); // "CODER:suffix" writes with that coder of ImageMagick
        QTest::addColumn<QStringList>("convertOptions"); // empty: written by Qt
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<ThumbnailMaker::Decoder>("decoder");
        const QSize tall(120, 333);
        const QSize wide(411, 97);
        const QSize small = ThumbnailMaker::ThumbnailSize;
        const QSize large = ThumbnailMaker::LargeSize;
        const QStringList qt;
        const QStringList plain{QStringLiteral("-depth"), QStringLiteral("8")};
        using D = ThumbnailMaker::Decoder;
        QTest::newRow("png tall") << "png" << qt << tall << small << D::Vips;
        QTest::newRow("png wide large") << "png" << qt << wide << large << D::Vips;
        QTest::newRow("jpg wide") << "jpg" << qt << wide << small << D::Vips;
        QTest::newRow("jpg tall large") << "jpg" << qt << tall << large << D::Vips;
        QTest::newRow("tif tall") << "tif" << qt << tall << small << D::Vips;
        QTest::newRow("bilevel tif wide") << "tif" << QStringList{QStringLiteral("-monochrome"), QStringLiteral("-compress"), QStringLiteral("Group4")} << wide << small << D::Vips;
        QTest::newRow("bmp wide") << "bmp" << qt << wide << small << D::Qt;
        QTest::newRow("pcx tall") << "pcx" << plain << tall << small << D::Magick;
        QTest::newRow("pcx wide large") << "pcx" << plain << wide << large << D::Magick;
        QTest::newRow("tga rle wide") << "tga" << QStringList{QStringLiteral("-compress"), QStringLiteral("RLE")} << wide << small << D::Magick;
        QTest::newRow("ras tall") << "ras" << plain << tall << small << D::Magick;
        QTest::newRow("jp2 wide") << "jp2" << plain << wide << small << D::Magick;
        QTest::newRow("pgx tall") << "pgx" << plain << tall << small << D::Magick;
        // Found by its signature whatever the name says.
        QTest::newRow("pcx named .dat") << "PCX:dat" << plain << tall << small << D::Magick;
        // JBIG, whose library may end its process, is decoded in a child process.
        const QStringList bilevel{QStringLiteral("-monochrome")};
        QTest::newRow("jbg wide") << "jbg" << bilevel << wide << small << D::Isolated;
        QTest::newRow("jbg tall large") << "jbg" << bilevel << tall << large << D::Isolated;
        QTest::newRow("JBIG-compressed tif") << "jbig-tif:tif" << bilevel << tall << small << D::Isolated;
    }
    void makeFromFile()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, convertOptions);
        QFETCH(QSize, picture);
        QFETCH(QSize, box);
        QFETCH(ThumbnailMaker::Decoder, decoder);
        const QString coder = suffix.section(QLatin1Char(':'), 0, -2);
        const QString path = m_dir.filePath(QStringLiteral("%1-%2x%3.%4")
                                                .arg(QTest::currentDataTag())
                                                .arg(picture.width())
                                                .arg(picture.height())
                                                .arg(suffix.section(QLatin1Char(':'), -1)));
        if (convertOptions.isEmpty()) {
            QVERIFY(darkPicture(picture).save(path));
        } else {
            const QString source = path + QStringLiteral(".png");
            QVERIFY(darkPicture(picture).save(source));
            const bool jbigTiff = coder == QLatin1String("jbig-tif");
            const QString target = jbigTiff ? path + QStringLiteral(".jbg")
                                   : coder.isEmpty() ? path
                                                     : coder + QLatin1Char(':') + path;
            QVERIFY2(convertTo(source, target, convertOptions), "ImageMagick's convert could not write the picture");
            QFile::remove(source);
            if (jbigTiff) { // the JBIG stream becomes the one strip of a TIFF page
                QFile stream(target);
                QVERIFY(stream.open(QIODevice::ReadOnly));
                QFile tiff(path);
                QVERIFY(tiff.open(QIODevice::WriteOnly));
                tiff.write(DamagedPictures::jbigTiff(stream.readAll(), quint32(picture.width()), quint32(picture.height())));
            }
        }
        if (suffix == QLatin1String("tga")) // the case exists to reach ImageMagick
            QVERIFY(QImage(path).isNull());

        const ThumbnailMaker::Decoded decoded = ThumbnailMaker::decode(path, box);
        QCOMPARE(decoded.decoder, decoder);
        QCOMPARE(decoded.originalSize, picture);
        QCOMPARE(decoded.image.size(), ThumbnailMaker::drawnRect(picture, box).size());
        verifyBitmap(ThumbnailMaker::make(path, box), box, ThumbnailMaker::drawnRect(picture, box));
    }

    // A picture without transparency is drawn opaque whatever the memory its pixels were made
    // in held before: some of the image library's coders (RLE TGA, Sun raster) leave the
    // opacity of such a picture unset. glibc's M_PERTURB fills every new allocation with a
    // byte other than zero, as memory reused in a long run would be.
    void pictureWithoutTransparencyIsOpaque_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QStringList>("convertOptions");
        QTest::newRow("rle tga") << "tga" << QStringList{QStringLiteral("-compress"), QStringLiteral("RLE")};
        QTest::newRow("ras") << "ras" << QStringList{QStringLiteral("-depth"), QStringLiteral("8")};
        QTest::newRow("pcx") << "pcx" << QStringList{QStringLiteral("-depth"), QStringLiteral("8")};
    }
    void pictureWithoutTransparencyIsOpaque()
    {
        QFETCH(QString, suffix);
        QFETCH(QStringList, convertOptions);
        const QSize picture(411, 97);
        const QSize box = ThumbnailMaker::ThumbnailSize;
        const QString source = m_dir.filePath(QStringLiteral("opaque-%1.png").arg(suffix));
        const QString path = m_dir.filePath(QStringLiteral("opaque.%1").arg(suffix));
        QVERIFY(darkPicture(picture).save(source));
        QVERIFY2(convertTo(source, path, convertOptions), "ImageMagick's convert could not write the picture");
        mallopt(M_PERTURB, 0x41);
        const QImage bitmap = ThumbnailMaker::make(path, box);
        mallopt(M_PERTURB, 0);
        verifyBitmap(bitmap, box, ThumbnailMaker::drawnRect(picture, box));
    }

    void undecodableGivesEmptyFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text with an unknown extension") << "notes.xyz" << QByteArray("not a picture at all\n");
        QTest::newRow("text named as a picture") << "scan.jpg" << QByteArray("plain words, no JPEG here");
        QTest::newRow("empty tga") << "empty.tga" << QByteArray();
        QTest::newRow("missing file") << "" << QByteArray();
    }
    void undecodableGivesEmptyFrame()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QString path = m_dir.filePath(QStringLiteral("missing.png"));
        // A row without a name creates no file and keeps the path that does not exist. The block
        // also closes the file at its end, so the content is written out before a thumbnail is
        // made.
        if (!name.isEmpty()) {
            path = m_dir.filePath(name);
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
        verifyBitmap(ThumbnailMaker::make(path), ThumbnailMaker::ThumbnailSize, QRect());
        verifyBitmap(ThumbnailMaker::make(path, ThumbnailMaker::LargeSize), ThumbnailMaker::LargeSize, QRect());
    }

    // Damaged pictures of every format, the ones whose header asks for an enormous picture and
    // the JBIG ones whose library aborts among them: each gives a framed bitmap, the enormous
    // ones the empty frame, and the test process lives on.
    void damagedPicturesGiveAFrame_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("huge");
        for (const DamagedPictures::Case &c : std::as_const(m_damaged))
            QTest::newRow(qPrintable(c.name)) << c.suffix << c.bytes << c.huge;
    }
    void damagedPicturesGiveAFrame()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, huge);
        const QString path = m_dir.filePath(QStringLiteral("damaged.") + suffix);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        file.close();
        const QImage bitmap = ThumbnailMaker::make(path, ThumbnailMaker::LargeSize);
        QCOMPARE(bitmap.size(), ThumbnailMaker::LargeSize);
        QCOMPARE(bitmap.pixel(0, 0), ThumbnailMaker::FrameColour);
        QCOMPARE(bitmap.pixel(299, 269), ThumbnailMaker::FrameColour);
        if (huge)
            verifyBitmap(bitmap, ThumbnailMaker::LargeSize, QRect());
    }

    // A named pipe or a device named like a picture is never opened for reading, so nothing
    // waits on it: the empty frame, at once.
    void onlyRegularFilesAreRead()
    {
        const QString pipe = m_dir.filePath(QStringLiteral("fifo.jpg"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        verifyBitmap(ThumbnailMaker::make(pipe), ThumbnailMaker::ThumbnailSize, QRect());
        verifyBitmap(ThumbnailMaker::make(QStringLiteral("/dev/zero")), ThumbnailMaker::ThumbnailSize, QRect());
    }

    void composeFitsAPictureInMemory()
    {
        verifyBitmap(ThumbnailMaker::compose(darkPicture(QSize(100, 200)), ThumbnailMaker::ThumbnailSize),
                     ThumbnailMaker::ThumbnailSize, QRect(41, 0, 67, 135));
        verifyBitmap(ThumbnailMaker::compose(QImage(), ThumbnailMaker::ThumbnailSize), ThumbnailMaker::ThumbnailSize,
                     QRect());
    }

    // A transparent picture shows the white ground, not black.
    void transparencyShowsWhite()
    {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        const QString path = m_dir.filePath(QStringLiteral("clear.png"));
        QVERIFY(image.save(path));
        // The picture would fill 150 x 75 of the box, but its pixels are clear, so an empty
        // picture rectangle is passed and all the ground must be white.
        verifyBitmap(ThumbnailMaker::make(path), ThumbnailMaker::ThumbnailSize, QRect());
    }

    // Worker threads make thumbnails at the same time, through every decoder, with the same
    // results as one after the other.
    void concurrentCallsAgree()
    {
        const QString png = m_dir.filePath(QStringLiteral("c.png"));
        const QString bmp = m_dir.filePath(QStringLiteral("c.bmp"));
        const QString pcx = m_dir.filePath(QStringLiteral("c.pcx"));
        QVERIFY(darkPicture(QSize(300, 120)).save(png));
        QVERIFY(darkPicture(QSize(90, 300)).save(bmp));
        QVERIFY(convertTo(png, pcx));
        const std::array<QString, 3> paths{png, bmp, pcx};
        std::array<QImage, 3> serial;
        for (size_t i = 0; i < paths.size(); ++i)
            serial[i] = ThumbnailMaker::make(paths[i]);

        constexpr int Rounds = 8;
        std::array<QImage, Rounds * 3> parallel;
        // A pool of its own keeps the limit of 4 threads away from the global pool. It is declared
        // after the arrays, so it is destroyed, and waits for its tasks, before they are.
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        // 24 tasks take the three files in turn. Each writes only its own element and reads only
        // the paths, so no lock is needed.
        for (size_t i = 0; i < parallel.size(); ++i)
            pool.start([&parallel, &paths, i] { parallel[i] = ThumbnailMaker::make(paths[i % 3]); });
        // Results may be compared only once all tasks are done; until then the workers are still
        // writing to the array.
        pool.waitForDone();
        for (size_t i = 0; i < parallel.size(); ++i)
            QCOMPARE(parallel[i], serial[i % 3]);
    }

private:
    QTemporaryDir m_dir;
    QTemporaryDir m_samples;
    QList<DamagedPictures::Case> m_damaged;
};

QTEST_GUILESS_MAIN(tst_ThumbnailMaker)
#include "tst_thumbnailmaker.moc"
