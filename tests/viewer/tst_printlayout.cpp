/*
 * Checks the arithmetic and the image conversion behind printing, without a printer. One table
 * gives pixel sizes and resolutions with the page rectangle expected from them, another gives
 * recorded resolutions and their value in dots per inch. The last test follows a transparent pixel
 * through to an opaque image.
 */
#include "ImageFixture.h"
#include "ImageOperations.h"
#include "PrintLayout.h"

#include <QTest>

// A picture prints at its physical size from (100, 100) on the page, on white paper.
class TestPrintLayout : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void physicalSize_data()
    {
        QTest::addColumn<QSize>("pixels");
        QTest::addColumn<double>("dpiX");
        QTest::addColumn<double>("dpiY");
        QTest::addColumn<int>("printerDpi");
        QTest::addColumn<QRect>("page");
        // Printed length is pixels / picture dpi * printer dpi: 2480 / 300 * 600 = 4960 across and
        // 300 / 300 * 600 = 600 down.
        QTest::newRow("300 dpi scan of A4 width on a 600 dpi printer")
            << QSize(2480, 300) << 300.0 << 300.0 << 600 << QRect(100, 100, 4960, 600);
        QTest::newRow("one inch at 72 dpi") << QSize(72, 144) << 72.0 << 72.0 << 300 << QRect(100, 100, 300, 600);
        // Each direction uses its own resolution, so a square picture becomes twice as tall as
        // wide: 100 / 50 * 100 = 200 down against 100 across.
        QTest::newRow("different resolutions across and down") << QSize(100, 100) << 100.0 << 50.0 << 100
                                                                << QRect(100, 100, 100, 200);
        // Zero stands for a missing resolution and must not reach the division. With 96 in its
        // place, 96 pixels make one inch, or 600 printer dots.
        QTest::newRow("no resolution recorded counts as 96") << QSize(96, 48) << 0.0 << 0.0 << 600
                                                             << QRect(100, 100, 600, 300);
    }
    void physicalSize()
    {
        QFETCH(QSize, pixels);
        QFETCH(double, dpiX);
        QFETCH(double, dpiY);
        QFETCH(int, printerDpi);
        QFETCH(QRect, page);
        QCOMPARE(PrintLayout::pageRect(pixels, dpiX, dpiY, printerDpi, printerDpi), page);
    }

    // The resolution a picture records, in dots per inch whatever unit it was recorded in.
    void resolutionInDotsPerInch_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<double>("dpiX");
        QTest::addColumn<double>("dpiY");
        QTest::newRow("per inch") << int(MagickCore::PixelsPerInchResolution) << 300 << 150 << 300.0 << 150.0;
        // An inch is 2.54 cm, so 100 per centimetre becomes 254 per inch.
        QTest::newRow("per centimetre") << int(MagickCore::PixelsPerCentimeterResolution) << 100 << 50 << 254.0 << 127.0;
        // Without a unit the 72 means nothing and is dropped. The result is the zero that pageRect
        // takes as 96.
        QTest::newRow("no unit: none recorded") << int(MagickCore::UndefinedResolution) << 72 << 72 << 0.0 << 0.0;
    }
    void resolutionInDotsPerInch()
    {
        QFETCH(int, units);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(double, dpiX);
        QFETCH(double, dpiY);
        Magick::Image image = ImageFixture::solid(4, 4, {10, 20, 30});
        image.resolutionUnits(MagickCore::ResolutionType(units));
        image.density(Magick::Geometry(size_t(x), size_t(y)));
        const auto [gotX, gotY] = PrintLayout::dotsPerInch(image);
        QCOMPARE(gotX, dpiX);
        QCOMPARE(gotY, dpiY);
    }

    void transparentPartsPrintAsWhitePaper()
    {
        Magick::Image image = ImageFixture::make(2, 1, [](int x, int) {
            return x == 0 ? ImageFixture::Rgb{200, 0, 0} : ImageFixture::Rgb{0, 0, 200};
        });
        // The left pixel becomes transparent and the blue one must stay as it was, which shows
        // that only the transparent part turns white.
        ImageOperations::setTransparent(image, 0, 0);
        const QImage printed = PrintLayout::onWhitePaper(image);
        QCOMPARE(printed.size(), QSize(2, 1));
        // Checked separately because QColor built from a pixel value ignores its alpha, so the
        // colour comparisons below would not notice leftover transparency.
        QVERIFY(!printed.hasAlphaChannel());
        QCOMPARE(QColor(printed.pixel(0, 0)), QColor(Qt::white));
        QCOMPARE(QColor(printed.pixel(1, 0)), QColor(0, 0, 200));
    }
};

// QImage and QColor work without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
