/*
 * Checks PrintLayout::pageRect(), which turns a size in pixels into printer dots as pixels /
 * picture dpi x printer dpi, separately across and down.
 */
#include "PrintLayout.h"

#include <QTest>

// A picture prints at its physical size from (100, 100) on the page.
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
        // 2480 / 300 x 600 = 4960 across and 300 / 300 x 600 = 600 down.
        QTest::newRow("300 dpi scan of A4 width on a 600 dpi printer")
            << QSize(2480, 300) << 300.0 << 300.0 << 600 << QRect(100, 100, 4960, 600);
        QTest::newRow("one inch at 72 dpi") << QSize(72, 144) << 72.0 << 72.0 << 300 << QRect(100, 100, 300, 600);
        // Half the resolution down the page doubles the height: 100 / 50 x 100 = 200.
        QTest::newRow("different resolutions across and down") << QSize(100, 100) << 100.0 << 50.0 << 100
                                                                << QRect(100, 100, 100, 200);
        // A dpi of 0 cannot be divided by; taken as 96 it gives 96 / 96 x 600 = 600.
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
};

QTEST_GUILESS_MAIN(TestPrintLayout)
#include "tst_printlayout.moc"
