/*
 * Checks how a document runs an operation on its picture in the background: when the result
 * appears, what undo keeps, and what remains after a cancel, an exception or an early delete. Each
 * test passes a function to start() and waits for it before reading the picture. That function
 * receives an image to change and a list for new pictures; filling the list leads to
 * documentsCreated and leaves the document's own picture alone. Other tests cover opacity after
 * loading and the conversion of a screen picture into an ImageMagick image.
 */
#include "CDemoDoc.h"
#include "ImageFile.h"
#include "ImageFixture.h"
#include "ImageOperations.h"

#include <QColor>
#include <QImage>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <malloc.h>
#include <stdexcept>

// QtTest stores data columns as metatypes, and the "pixel" column below holds this type.
Q_DECLARE_METATYPE(ImageFixture::Rgb)

// The document's worker: an operation changes the picture only when it finishes, stores
// one undo step, and keeps every other command out while it runs.
class TestCDemoDoc : public QObject
{
    Q_OBJECT

    static Magick::Image picture() { return ImageFixture::solid(4, 4, {10, 20, 30}); }

private Q_SLOTS:
    // QSignalSpy and queued signals copy their arguments through the metatype system, which has to
    // know this list type for documentsCreated.
    void initTestCase() { qRegisterMetaType<QList<NewImage>>(); }

    // A picture without transparency shows opaque whatever the memory its pixels were read
    // into held before: some of the image library's coders (RLE TGA, Sun raster) leave the
    // opacity of such a picture unset. glibc's M_PERTURB fills every new allocation with a
    // byte other than zero, as memory reused in a long run would be.
    void pictureWithoutTransparencyShowsOpaque_data()
    {
        QTest::addColumn<QString>("coder");
        QTest::newRow("rle tga") << "tga";
        QTest::newRow("ras") << "ras";
    }
    void pictureWithoutTransparencyShowsOpaque()
    {
        QFETCH(QString, coder);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The suffix selects the format ImageMagick writes, so the column value is both file name
        // and coder.
        const QString path = dir.filePath(QStringLiteral("page.") + coder);
        Magick::Image written = ImageFixture::solid(40, 30, {20, 40, 90});
        written.compressType(MagickCore::RLECompression);
        written.write(path.toStdString());
        // glibc fills new blocks with the complement of this byte, 0xBE, which is neither 0 nor
        // 255, so an opacity left unset cannot pass for opaque. It has to be on before the load
        // and stay on until the picture is built.
        mallopt(M_PERTURB, 0x41);
        const ImageFile::Loaded loaded = ImageFile::load(path);
        CDemoDoc doc;
        // front() on an empty list is undefined, so a failed load is passed over here and reported
        // below.
        if (!loaded.frames.empty())
            doc.setImage(loaded.frames.front());
        const QImage picture = doc.picture();
        // Switched off before the first check, because a failing check returns from the function
        // and would leave the setting on for later tests.
        mallopt(M_PERTURB, 0);
        QVERIFY2(!loaded.frames.empty(), qPrintable(loaded.error));
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(picture.pixel(x, y)) != 255)
                    QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(x).arg(y).arg(picture.pixel(x, y), 8, 16)));
    }

    void operationReplacesThePictureAndStoresUndo()
    {
        CDemoDoc doc;
        doc.setImage(picture());
        QSignalSpy progress(&doc, &CDemoDoc::progressChanged);
        QSignalSpy changed(&doc, &CDemoDoc::imageChanged);
        QVERIFY(doc.start([](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::negative(image); }));
        QVERIFY(doc.isBusy());
        QVERIFY(!doc.canUndo());
        // Spins the event loop while waiting, so that the end of the work can reach the document.
        QTRY_VERIFY(!doc.isBusy());
        // Each channel becomes 255 minus its value: 10, 20, 30 turn into 245, 235, 225.
        QCOMPARE(ImageFixture::at(doc.image(), 0, 0), (ImageFixture::Rgb{245, 235, 225}));
        QCOMPARE(doc.undoSteps(), 1);
        QCOMPARE(progress.constLast().at(0).toInt(), 100);
        QCOMPARE(changed.count(), 1);
        QVERIFY(doc.lastSeconds() >= 0);
        doc.undo();
        QCOMPARE(ImageFixture::at(doc.image(), 0, 0), (ImageFixture::Rgb{10, 20, 30}));
    }

    // A scanned page opens as a screen picture and becomes an ImageMagick image only when it
    // is worked on; the status bar must read the same before and after, and the work and its
    // undo must see the scanned pixels.
    void screenPictureIsConvertedWhenWorkedOn_data()
    {
        QTest::addColumn<QImage>("page");
        QTest::addColumn<ImageFixture::Rgb>("pixel");
        QTest::addColumn<bool>("transparent");
        QImage colour(5, 3, QImage::Format_RGB888);
        colour.fill(QColor(10, 20, 30));
        QImage gray(5, 3, QImage::Format_Grayscale8);
        gray.fill(QColor(90, 90, 90));
        QImage mono(5, 3, QImage::Format_Mono);
        mono.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Sets each bit to 1, and entry 1 of the colour table is black, hence the expected 0, 0,
        // 0.
        mono.fill(1);
        QImage alpha(5, 3, QImage::Format_ARGB32);
        // The pixels are fully opaque, yet the row expects transparency: the alpha channel of the
        // format decides, not the values in it.
        alpha.fill(qRgba(200, 100, 50, 255));
        QTest::newRow("colour") << colour << ImageFixture::Rgb{10, 20, 30} << false;
        QTest::newRow("gray") << gray << ImageFixture::Rgb{90, 90, 90} << false;
        QTest::newRow("line art") << mono << ImageFixture::Rgb{0, 0, 0} << false;
        QTest::newRow("with alpha") << alpha << ImageFixture::Rgb{200, 100, 50} << true;
    }

    void screenPictureIsConvertedWhenWorkedOn()
    {
        QFETCH(QImage, page);
        QFETCH(ImageFixture::Rgb, pixel);
        QFETCH(bool, transparent);
        CDemoDoc doc;
        doc.setPicture(page);
        QVERIFY(doc.hasImage());
        QCOMPARE(doc.picture().size(), QSize(5, 3));
        QCOMPARE(doc.pictureSize(), QSize(5, 3));
        QCOMPARE(doc.hasTransparency(), transparent);
        // Read before the first call of image(), which makes the conversion; the checks after it
        // must find the same values.
        const int bitsBefore = doc.bitsPerPixel();

        QCOMPARE(ImageFixture::at(doc.image(), 4, 2), pixel);
        QCOMPARE(doc.bitsPerPixel(), bitsBefore);
        QCOMPARE(doc.pictureSize(), QSize(5, 3));
        QCOMPARE(doc.hasTransparency(), transparent);

        QVERIFY(doc.start([](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::negative(image); }));
        doc.waitForOperation();
        QCOMPARE(ImageFixture::at(doc.image(), 4, 2), (ImageFixture::Rgb{255 - pixel.r, 255 - pixel.g, 255 - pixel.b}));
        // The screen picture has to follow the changed image too; for gray 90 both must now show
        // 165.
        QCOMPARE(QColor(doc.picture().pixel(4, 2)), QColor(255 - pixel.r, 255 - pixel.g, 255 - pixel.b));
        doc.undo();
        QCOMPARE(ImageFixture::at(doc.image(), 4, 2), pixel);
        QCOMPARE(QColor(doc.picture().pixel(4, 2)), QColor(pixel.r, pixel.g, pixel.b));
    }

    void busyDocumentRefusesASecondOperation()
    {
        CDemoDoc doc;
        doc.setImage(picture());
        QSemaphore release;
        QVERIFY(doc.start([&release](Magick::Image &image, std::vector<NewImage> &) {
            // Holds the worker until the test releases it, so the document is certain to be busy
            // during the checks below.
            release.acquire();
            ImageOperations::flip(image);
        }));
        QVERIFY(!doc.start([](Magick::Image &, std::vector<NewImage> &) {}));
        QVERIFY(!doc.canUndo());
        QVERIFY(!doc.canRedo());
        // Must come before waitForOperation(), which would otherwise wait for a worker that is
        // itself waiting.
        release.release();
        doc.waitForOperation();
        QVERIFY(!doc.isBusy());
        // One step, from the flip; the refused operation left none.
        QCOMPARE(doc.undoSteps(), 1);
    }

    void cancelledOperationLeavesThePicture()
    {
        CDemoDoc doc;
        doc.setImage(ImageFixture::make(600, 400, [](int x, int y) { return ImageFixture::Rgb{x % 256, y % 256, 7}; }));
        QSignalSpy changed(&doc, &CDemoDoc::imageChanged);
        QVERIFY(doc.start([](Magick::Image &image, std::vector<NewImage> &) { image.blur(0, 8); }));
        doc.cancel();
        doc.waitForOperation();
        QVERIFY(!doc.isBusy());
        QCOMPARE(changed.count(), 0);
        QCOMPARE(int(doc.image().columns()), 600);
        // The red channel wraps at 256, so x = 300 gives 44.
        QCOMPARE(ImageFixture::at(doc.image(), 300, 200), (ImageFixture::Rgb{300 % 256, 200, 7}));
        QCOMPARE(doc.undoSteps(), 0);
    }

    void progressMonitorStopsAMagickOperation()
    {
        // The monitor answers "stop" once cancel is set; the blur then gives up early.
        CDemoDoc doc;
        doc.setImage(ImageFixture::solid(1500, 1500, {50, 50, 50}));
        QSemaphore started;
        QVERIFY(doc.start([&started](Magick::Image &image, std::vector<NewImage> &) {
            started.release();
            image.blur(0, 30);
        }));
        // Waits until the function is running, so that cancel() meets work under way. In the test
        // above it may come before the function has begun.
        started.acquire();
        doc.cancel();
        doc.waitForOperation();
        QCOMPARE(int(doc.image().columns()), 1500);
        QCOMPARE(doc.undoSteps(), 0);
    }

    void failedOperationReportsAndKeepsThePicture()
    {
        CDemoDoc doc;
        doc.setImage(picture());
        QSignalSpy failed(&doc, &CDemoDoc::operationFailed);
        QVERIFY(doc.start([](Magick::Image &image, std::vector<NewImage> &) {
            // The image is changed before the exception is thrown, so the test also shows that
            // half-done work does not reach the document.
            ImageOperations::negative(image);
            throw std::runtime_error("out of memory");
        }));
        doc.waitForOperation();
        QCOMPARE(failed.count(), 1);
        QCOMPARE(ImageFixture::at(doc.image(), 0, 0), (ImageFixture::Rgb{10, 20, 30}));
        QCOMPARE(doc.undoSteps(), 0);
    }

    void operationThatCreatesDocumentsLeavesThisOne()
    {
        CDemoDoc doc;
        doc.setImage(picture());
        QSignalSpy created(&doc, &CDemoDoc::documentsCreated);
        QVERIFY(doc.start([](Magick::Image &image, std::vector<NewImage> &made) {
            made.push_back({image, QStringLiteral("Copy")});
            // This change is dropped: once the list holds a picture, the result is the new
            // document and the source keeps 10, 20, 30 without an undo step.
            ImageOperations::negative(image);
        }));
        doc.waitForOperation();
        QCOMPARE(created.count(), 1);
        QCOMPARE(created.at(0).at(0).value<QList<NewImage>>().size(), 1);
        QCOMPARE(ImageFixture::at(doc.image(), 0, 0), (ImageFixture::Rgb{10, 20, 30}));
        QCOMPARE(doc.undoSteps(), 0);
    }

    void closingWhileAnOperationRunsWaitsForIt()
    {
        auto *doc = new CDemoDoc;
        doc->setImage(ImageFixture::solid(800, 800, {1, 2, 3}));
        QVERIFY(doc->start([](Magick::Image &image, std::vector<NewImage> &) { image.blur(0, 10); }));
        delete doc; // must neither crash nor leave the thread running
    }

    void nineOperationsKeepEightUndoSteps()
    {
        CDemoDoc doc;
        doc.setImage(ImageFixture::solid(2, 2, {0, 0, 0}));
        for (int change = 1; change <= 9; ++change) {
            QVERIFY(doc.start([](Magick::Image &image, std::vector<NewImage> &) { ImageOperations::light(image, 10, 0); }));
            doc.waitForOperation();
        }
        // Nine times 10 from black gives 90.
        QCOMPARE(ImageFixture::at(doc.image(), 0, 0).r, 90);
        QCOMPARE(doc.undoSteps(), 8);
        while (doc.canUndo())
            doc.undo();
        // Eight undo steps take 90 back to 10 and not to 0: the ninth operation pushed out the
        // oldest step, the one holding the black picture.
        QCOMPARE(ImageFixture::at(doc.image(), 0, 0).r, 10); // as before the second change
    }
};

// Runs with QCoreApplication, so the test needs no display; QImage works without one.
QTEST_GUILESS_MAIN(TestCDemoDoc)
#include "tst_cdemodoc.moc"
