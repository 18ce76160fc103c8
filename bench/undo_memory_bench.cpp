// The undo levels of a 300-dpi A4 scan (2480 x 3508) lightened nine times, as the document
// keeps them, beside what eight full copies in ImageMagick's pixel cache take; and the time
// one step takes to store (compress) and to take back.
#include "CDemoDoc.h"
#include "ImageCommands.h"
#include "ImageFile.h"
#include "UndoRing.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>

#include <cstdio>
#include <random>

namespace {

// A page of text lines on white paper with the scanner's noise.
QImage scannedPage()
{
    QImage page(2480, 3508, QImage::Format_RGB888);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 3);
    for (int y = 0; y < page.height(); ++y) {
        uchar *row = page.scanLine(y);
        for (int x = 0; x < page.width(); ++x) {
            const bool ink = y > 300 && y < 3200 && x > 200 && x < 2280 && (y / 40) % 2 == 0 && (x / 7) % 3 == 0;
            const int v = std::clamp(int((ink ? 30 : 245) + noise(random)), 0, 255);
            row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = uchar(v);
        }
    }
    return page;
}

double mb(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ImageFile::initialise();
    const QImage page = scannedPage();
    CDemoDoc doc;
    doc.setPicture(page);
    const ImageCommand *lighten = ImageCommands::find(32809);
    for (int i = 0; i < 9; ++i) {
        doc.start(lighten->make({}, {}));
        doc.waitForOperation();
    }
    const qint64 fullCopy = qint64(page.width()) * page.height() * qint64(sizeof(MagickCore::PixelPacket));
    std::printf("A4 300 dpi scan %dx%d, lightened 9 times, %d undo steps\n", page.width(), page.height(),
                doc.undoSteps());
    std::printf("before: 8 full 16-bit copies in the pixel cache: %.1f MB (%.1f MB a step)\n", mb(8 * fullCopy), mb(fullCopy));

    UndoRing ring(qint64(1) << 40);
    ring.store(UndoRing::Step::of(page));
    Magick::Image current = doc.image();
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < 7; ++i)
        ring.store(current);
    const double storeSeconds = double(clock.nsecsElapsed()) / 1e9 / 7;
    std::printf("after: %.1f MB in all (the scan as it came %.1f MB, a compressed step %.1f MB)\n", mb(ring.bytes()),
                mb(page.sizeInBytes()), mb((ring.bytes() - page.sizeInBytes()) / 7));
    clock.restart();
    ring.undo(current);
    std::printf("storing a step: %.3f s; taking one back: %.3f s\n", storeSeconds, double(clock.nsecsElapsed()) / 1e9);
    return 0;
}
