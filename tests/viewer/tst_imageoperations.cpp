/*
 * Runs the picture operations on tiny pictures whose results can be worked out by hand, and
 * compares sizes, single pixels and histogram counts. Simple operations share one table of cases,
 * in which each entry makes a picture, changes it in place and names the pixels to probe. Menu
 * commands are run by their number with the values their dialog would start with, so those
 * defaults are tested too. Further tests cover stopping, metadata, palettes, splitting and
 * combining channels, mixing, cropping and dialog parameters. Every test makes its own pictures,
 * so the order in which they run does not matter.
 */
#include "Histogram.h"
#include "ImageCommands.h"
#include "ImageFixture.h"
#include "ColourProfile.h"
#include "ImageOperations.h"
#include "RowProgress.h"

#include <QTest>

#include <atomic>
#include <functional>

using ImageFixture::Rgb;
namespace Ops = ImageOperations;

namespace {

// 4 x 2: red on the left, blue on the right, green in the top-left corner.
Magick::Image quad()
{
    // The one green pixel makes the picture unsymmetrical, so every mirror, flip or quarter turn
    // puts it somewhere else: mirror moves it from (0, 0) to (3, 0), flip to (0, 1).
    return ImageFixture::make(4, 2, [](int x, int y) {
        if (x == 0 && y == 0)
            return Rgb{0, 255, 0};
        return x < 2 ? Rgb{255, 0, 0} : Rgb{0, 0, 255};
    });
}

// 3 x 3 grey 100 with a brighter centre of 200.
Magick::Image speck()
{
    // The mean level is (8 * 100 + 200) / 9 = 111, which both the blur case and the threshold
    // dialog test expect. The median is 100, because a single bright pixel cannot reach the middle
    // of nine.
    return ImageFixture::make(3, 3, [](int x, int y) {
        const int v = x == 1 && y == 1 ? 200 : 100;
        return Rgb{v, v, v};
    });
}

// 9 x 9 black with one white pixel in the middle.
Magick::Image dot()
{
    // The odd side gives the picture a true centre pixel at (4, 4), which punch, pinch and twirl
    // must all leave white.
    return ImageFixture::make(9, 9, [](int x, int y) {
        const int v = x == 4 && y == 4 ? 255 : 0;
        return Rgb{v, v, v};
    });
}

// 64 x 1 grey rising by 4 per column.
Magick::Image greyRamp()
{
    // The last column, 63, reaches 252 and not 255, so the palette case shows that it goes to the
    // nearest entry, white.
    return ImageFixture::make(64, 1, [](int x, int) { return Rgb{x * 4, x * 4, x * 4}; });
}

// 64 x 1, red rising by 4 per column.
Magick::Image ramp()
{
    return ImageFixture::make(64, 1, [](int x, int) { return Rgb{x * 4, 0, 0}; });
}

// With no differences between neighbours, a smoothing filter must return the same level, while an
// edge or emboss filter shows its resting value.
Magick::Image grey(int v)
{
    return ImageFixture::solid(5, 5, {v, v, v});
}

// A pixel to look at after the operation, in the coordinates of the result, which may have another
// size than the fixture.
struct Probe
{
    int x, y;
    Rgb colour;
};

// Holds functions rather than pictures, so every run starts from a fresh image that the operation
// may change in place.
struct Case
{
    const char *name;
    std::function<Magick::Image()> fixture;
    std::function<void(Magick::Image &)> operation;
    // A width that is not positive means the exact size is not fixed. The test then only asks for
    // at least 8 x 8, as in the turn by 45 degrees.
    int width, height;
    QList<Probe> probes;
    // The largest difference allowed in each channel, taken separately. The default of 0 asks for
    // an exact match.
    int tolerance = 0;
};

// Runs an entry of the command table the way the document's worker does.
std::function<void(Magick::Image &)> command(int id)
{
    // The command is looked up when the function runs, not when the table is built. The id must be
    // in the command table, because the entry is used at once.
    return [id](Magick::Image &image) {
        const ImageCommand *entry = ImageCommands::find(id);
        QList<double> values;
        // The parameters are worked out from the picture itself, so a default may depend on it.
        // Commands without parameters get an empty list of values.
        if (entry->params) {
            for (const ParamSpec &spec : entry->params(image))
                values.append(spec.value);
        }
        std::vector<NewImage> created;
        // make returns the function that does the work, and that is called straight away. Pictures
        // it creates are dropped here, so this helper suits commands that change the image in
        // place.
        entry->make(values, {})(image, created);
    };
}

// Built on first use and never changed, so the index stored in a test row keeps pointing at the
// same case. Lighten, for instance, must take 100 to 120, and darken must take it to 80.
const QList<Case> &cases()
{
    // Some values by hand: grey of pure red is 0.299 * 255 = 76, and of pure green 0.587 * 255 =
    // 150. Cropping quad from column 1 with width 2 leaves a red and a blue column. The upright
    // selection from 10 to 30 on the ramp is 20 wide and starts at red 10 * 4 = 40. More contrast
    // moves 100 down to 93 and 200 up to 218, away from the middle.
    static const QList<Case> table = {
        {"mirror", quad, Ops::mirror, 4, 2, {{3, 0, {0, 255, 0}}, {0, 0, {0, 0, 255}}}},
        {"flip", quad, Ops::flip, 4, 2, {{0, 1, {0, 255, 0}}, {0, 0, {255, 0, 0}}}},
        {"negative", quad, Ops::negative, 4, 2, {{0, 0, {255, 0, 255}}, {3, 1, {255, 255, 0}}}},
        {"grey scale .299/.587/.114", quad, Ops::grayScale, 4, 2, {{1, 1, {76, 76, 76}}, {0, 0, {150, 150, 150}}}, 1},
        {"rotate left", quad, Ops::rotateLeft, 2, 4, {{0, 3, {0, 255, 0}}}},
        {"rotate right", quad, Ops::rotateRight, 2, 4, {{1, 0, {0, 255, 0}}}},
        {"rotate 90 by angle is exact", quad, [](Magick::Image &i) { Ops::rotate(i, 90, 1, 0, false); }, 2, 4,
         {{1, 0, {0, 255, 0}}}},
        {"rotate keeping the size", [] { return grey(100); },
         [](Magick::Image &i) { Ops::rotate(i, 12.345, 1, 1, true); }, 5, 5, {{2, 2, {100, 100, 100}}}},
        {"rotate 45 grows with black corners", [] { return grey(100); },
         [](Magick::Image &i) { Ops::rotate(i, 45, 0, 1, false); }, -1, -1, {{0, 0, {0, 0, 0}}, {4, 4, {100, 100, 100}}}, 1},
        {"resample nearest doubles", quad, [](Magick::Image &i) { Ops::resample(i, 8, 4, 0); }, 8, 4,
         {{1, 1, {0, 255, 0}}, {7, 3, {0, 0, 255}}}},
        {"crop", quad, [](Magick::Image &i) { Ops::crop(i, QRect(1, 0, 2, 2)); }, 2, 2,
         {{0, 0, {255, 0, 0}}, {1, 1, {0, 0, 255}}}},
        {"crop upright rectangle", ramp,
         [](Magick::Image &i) { Ops::cropRotated(i, {{10, 0}, {30, 0}, {30, 1}, {10, 1}}); }, 20, 1, {{0, 0, {40, 0, 0}}}, 2},
        {"threshold", speck, [](Magick::Image &i) { Ops::threshold(i, 150); }, 3, 3,
         {{0, 0, {0, 0, 0}}, {1, 1, {255, 255, 255}}}},
        {"lighten", speck, command(32809), 3, 3, {{0, 0, {120, 120, 120}}}},
        {"darken", speck, command(32810), 3, 3, {{0, 0, {80, 80, 80}}}},
        {"more contrast", speck, command(32811), 3, 3, {{0, 0, {93, 93, 93}}, {1, 1, {218, 218, 218}}}},
        {"less contrast", speck, command(32900), 3, 3, {{0, 0, {107, 107, 107}}}},
        {"gamma 1.23", speck, command(32863), 3, 3, {{0, 0, {119, 119, 119}}}, 1},
        {"blur", speck, command(32813), 3, 3, {{1, 1, {111, 111, 111}}}, 1},
        {"soften", speck, command(32814), 3, 3, {{1, 1, {150, 150, 150}}}, 1},
        {"gaussian 3x3", speck, command(32896), 3, 3, {{1, 1, {125, 125, 125}}}, 1},
        {"gaussian 5x5 keeps flat grey", [] { return grey(90); }, command(32897), 5, 5, {{2, 2, {90, 90, 90}}}, 1},
        {"sharpen", speck, command(32815), 3, 3, {{1, 1, {255, 255, 255}}, {0, 0, {86, 86, 86}}}, 1},
        {"linear edge", speck, command(32816), 3, 3, {{1, 1, {0, 0, 0}}}, 1},
        {"linear edge of flat grey is white", [] { return grey(70); }, command(32816), 5, 5,
         {{2, 2, {255, 255, 255}}}, 1},
        {"emboss of flat grey", [] { return grey(100); }, command(32812), 5, 5, {{2, 2, {127, 127, 127}}}, 1},
        {"median removes a speck", speck, command(32864), 3, 3, {{1, 1, {100, 100, 100}}}},
        {"contour", speck, command(32898), 3, 3, {{0, 0, {155, 155, 155}}, {1, 1, {255, 255, 255}}}},
        {"non-linear edge", speck, command(32914), 3, 3, {{0, 0, {155, 155, 155}}, {1, 1, {155, 155, 155}}}},
        {"punch enlarges the middle", dot, command(32905), 9, 9, {{5, 4, {255, 255, 255}}, {4, 4, {255, 255, 255}}}},
        {"pinch shrinks the middle", dot, command(32904), 9, 9, {{5, 4, {0, 0, 0}}, {4, 4, {255, 255, 255}}}},
        {"twirl keeps the middle", dot, command(32906), 9, 9, {{4, 4, {255, 255, 255}}}},
        {"bathroom glass", ramp, command(32909), 64, 1, {{0, 0, {0, 0, 0}}, {20, 0, {96, 0, 0}}}},
        {"pseudo colours of black", [] { return grey(0); }, command(32803), 5, 5, {{0, 0, {233, 7, 7}}}, 1},
        {"colorize red to green", [] { return ImageFixture::solid(2, 2, {255, 0, 0}); },
         [](Magick::Image &i) { Ops::colorize(i, 85, 255, 1.0); }, 2, 2, {{0, 0, {0, 255, 0}}}, 2},
        {"shift RGB clamps", [] { return ImageFixture::solid(2, 2, {100, 250, 20}); },
         [](Magick::Image &i) { Ops::shiftRgb(i, 30, 10, -30); }, 2, 2, {{0, 0, {130, 255, 0}}}},
        {"palette of black and white", greyRamp,
         [](Magick::Image &i) { Ops::applyPalette(i, {0x000000, 0xFFFFFF}); }, 64, 1,
         {{0, 0, {0, 0, 0}}, {63, 0, {255, 255, 255}}}},
    };
    return table;
}

} // namespace

// Lets Rgb be the type of a test column, as mixOperations_data needs. The macro has to stand
// outside any namespace and before the first use of the type as a column.
Q_DECLARE_METATYPE(Rgb)

// Each image operation on a small picture: the size it leaves and a few known pixels.
class TestImageOperations : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The table holds factories instead of pictures, so no image is made before this call.
    void initTestCase() { ImageFile::initialise(); }

    void pixels_data()
    {
        // The row carries only the index of its case, which spares Case from being registered as a
        // column type.
        QTest::addColumn<int>("index");
        for (int i = 0; i < cases().size(); ++i)
            QTest::newRow(cases()[i].name) << i;
    }
    void pixels()
    {
        QFETCH(int, index);
        const Case &c = cases()[index];
        Magick::Image image = c.fixture();
        c.operation(image);
        if (c.width > 0) {
            QCOMPARE(int(image.columns()), c.width);
            QCOMPARE(int(image.rows()), c.height);
        } else {
            // Grown to hold the whole turned picture (5 × √2 at least).
            QVERIFY(image.columns() >= 8 && image.rows() >= 8);
        }
        // Coordinates refer to the changed picture: after a quarter turn to the left, quad is 2 x
        // 4 and its green pixel is looked for at (0, 3).
        for (const Probe &probe : c.probes) {
            const Rgb got = ImageFixture::at(image, probe.x, probe.y);
            const bool close = std::abs(got.r - probe.colour.r) <= c.tolerance
                               && std::abs(got.g - probe.colour.g) <= c.tolerance
                               && std::abs(got.b - probe.colour.b) <= c.tolerance;
            QVERIFY2(close, qPrintable(QStringLiteral("(%1, %2): got %3, expected %4")
                                           .arg(probe.x)
                                           .arg(probe.y)
                                           .arg(QString::fromLatin1(ImageFixture::text(got)), QString::fromLatin1(ImageFixture::text(probe.colour)))));
        }
    }

    // A stop request reaches every operation through the image's progress monitor, the way
    // a document's worker passes on Escape or a closed tab. The loops written here report
    // each row and give up at the first "stop"; ImageMagick's own operations ask it too.
    void operationsStopWhenAsked_data()
    {
        // The flag separates loops belonging to this program, which must stop at their first
        // report, from ImageMagick's own operations, for which one report is enough.
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("writtenHere");
        QTest::newRow("Contour") << 32898 << true;
        QTest::newRow("Repair") << 32883 << true;
        QTest::newRow("Pinch") << 32904 << true;
        QTest::newRow("Twirl") << 32906 << true;
        QTest::newRow("Bathroom") << 32909 << true;
        QTest::newRow("Add Noise") << 32865 << true;
        QTest::newRow("Lighten") << 32809 << true;
        QTest::newRow("Threshold") << 32799 << true;
        QTest::newRow("Colorize") << 32808 << true;
        QTest::newRow("Pseudo Colors") << 32803 << true;
        QTest::newRow("Median") << 32864 << false;
        QTest::newRow("Edge") << 32914 << false;
        QTest::newRow("Dither") << 32798 << false;
    }
    void operationsStopWhenAsked()
    {
        QFETCH(int, id);
        QFETCH(bool, writtenHere);
        // With 200 rows, a loop that ignored the answer would report many times, so a count of
        // exactly 1 shows that it really stopped.
        const Magick::Image original = ImageFixture::make(300, 200, [](int x, int y) {
            return Rgb{x % 256, y % 256, (x + y) % 256};
        });
        // Atomic because ImageMagick may run an operation on several threads and call the monitor
        // from any of them.
        std::atomic<int> reports{0};
        // The library takes a plain C function pointer, so the lambda captures nothing and reaches
        // the counter through the client pointer.
        const auto stop = [](const char *, MagickCore::MagickOffsetType, MagickCore::MagickSizeType,
                             void *client) -> MagickCore::MagickBooleanType {
            ++*static_cast<std::atomic<int> *>(client);
            return MagickCore::MagickFalse;
        };
        Magick::Image work = original;
        // Copies of a Magick++ image share their pixels until one is changed. This gives work an
        // image of its own, so that the monitor set next is not attached to original as well.
        work.modifyImage();
        MagickCore::SetImageProgressMonitor(work.image(), stop, &reports);
        bool cancelled = false;
        try {
            command(id)(work);
        } catch (const RowProgress::Cancelled &) {
            cancelled = true;
        } catch (const Magick::Exception &) {
            // An ImageMagick operation left half done may fail in its next step; the
            // document's worker drops the result of a stopped operation either way.
            QVERIFY(!writtenHere);
        }
        // An operation that never asked could not be stopped at all, so at least one report is
        // required even from ImageMagick's own.
        QVERIFY(reports.load() >= 1);
        if (writtenHere) {
            // Stopped at its first row, not after the last.
            QVERIFY(cancelled);
            QCOMPARE(reports.load(), 1);
        }
        // The source of the copy must be untouched: at (120, 80) the fixture gives 120, 80 and
        // their sum, 200.
        QCOMPARE(ImageFixture::at(original, 120, 80), (Rgb{120, 80, 200}));
    }

    // A 16-bit scan with its colour profile, a comment and its resolution: every operation
    // on the picture gives them back on its result. A black-and-white result keeps neither
    // the 16 bits nor the colour profile by nature (saving over the scan asks first).
    void operationsKeepWhatThePictureCarries_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<bool>("keepsDepth");
        QTest::newRow("Lighten") << 32809 << true;
        QTest::newRow("More Contrast") << 32811 << true;
        QTest::newRow("Contour") << 32898 << true;
        QTest::newRow("Repair") << 32883 << true;
        QTest::newRow("Pinch") << 32904 << true;
        QTest::newRow("Add Noise") << 32865 << true;
        QTest::newRow("Colorize") << 32808 << true;
        QTest::newRow("Pseudo Colors") << 32803 << true;
        QTest::newRow("Blur") << 32813 << true;
        QTest::newRow("Median") << 32864 << true;
        QTest::newRow("Threshold") << 32799 << false;
    }
    void operationsKeepWhatThePictureCarries()
    {
        QFETCH(int, id);
        QFETCH(bool, keepsDepth);
        // Levels between the 8-bit steps (1000 is 3.9 steps of 257).
        std::vector<unsigned short> levels(40 * 30 * 3);
        // i / 3 % 40 is the column, and the three channels of a pixel are equal. Column 0 holds
        // 1000 and column 39 holds 28300, far enough below 65535 for lightening not to clip.
        for (size_t i = 0; i < levels.size(); ++i)
            levels[i] = static_cast<unsigned short>(1000 + (i / 3 % 40) * 700);
        Magick::Image scan;
        scan.read(40, 30, "RGB", Magick::ShortPixel, levels.data());
        scan.depth(16);
        // Profile, comment and resolution are set on the input, so whatever the checks find on the
        // result was carried through the command.
        scan.profile("ICC", ColourProfile::srgb());
        scan.comment("scanned at the front desk");
        scan.resolutionUnits(MagickCore::PixelsPerInchResolution);
        scan.density(Magick::Geometry(300, 300));
        command(id)(scan);
        QCOMPARE(scan.comment(), std::string("scanned at the front desk"));
        QCOMPARE(scan.xResolution(), 300.0);
        // Threshold leaves only black and white, so its row skips the depth and profile checks but
        // must still keep the comment and the resolution.
        if (keepsDepth) {
            QCOMPARE(int(scan.depth()), 16);
            QCOMPARE(scan.iccColorProfile().length(), ColourProfile::srgb().length());
        }
        if (id == 32809) {
            // 20 steps of 257 lighter, at full precision.
            unsigned short lightened[3];
            scan.write(0, 0, 1, 1, "RGB", Magick::ShortPixel, lightened);
            // The expected value is 1000 + 5140 = 6140. Had the level been rounded to 8 bits on
            // the way, 1000 would have become 4 * 257 = 1028 and the result 6168.
            QCOMPARE(int(lightened[0]), 1000 + 20 * 257);
        }
    }

    void erodeAndDilateBySquaresOfTwo()
    {
        // A 2 x 2 square grows a lone speck to four pixels, or a lone hole to four.
        Magick::Image grown = speck();
        // The bright centre at (1, 1) falls under a 2 x 2 square at four positions, all inside the
        // 3 x 3 picture. Level 200 is therefore counted four times whichever way the square leans.
        command(32818)(grown);
        QCOMPARE(Histogram::of(grown).counts[Histogram::Grey][200], quint64(4));
        // The reverse of speck, dark in the middle, for the command that spreads the darker level.
        Magick::Image hole = ImageFixture::make(3, 3, [](int x, int y) {
            const int v = x == 1 && y == 1 ? 100 : 200;
            return Rgb{v, v, v};
        });
        command(32817)(hole);
        QCOMPARE(Histogram::of(hole).counts[Histogram::Grey][100], quint64(4));
    }

    void ditherLeavesOnlyBlackAndWhite_data()
    {
        QTest::addColumn<int>("method");
        QTest::newRow("Floyd-Steinberg") << 0;
        QTest::newRow("Riemersma") << 1;
        QTest::newRow("ordered 4x4") << 3;
    }
    void ditherLeavesOnlyBlackAndWhite()
    {
        QFETCH(int, method);
        // Level 128 is about half of 255, so about half of the 256 pixels should turn white.
        Magick::Image image = ImageFixture::solid(16, 16, {128, 128, 128});
        Ops::dither(image, method);
        const Histogram h = Histogram::of(image);
        const quint64 white = h.counts[Histogram::Grey][255], black = h.counts[Histogram::Grey][0];
        // The two counts must account for every pixel, so a single remaining grey fails.
        QCOMPARE(white + black, quint64(256));
        // The ideal is 128 white pixels. Accepting 97 to 159 allows for the methods spreading the
        // error differently, but not for an all-black or all-white result.
        QVERIFY2(white > 96 && white < 160, qPrintable(QString::number(white)));
    }

    // The palette command replaces a palette picture's colours entry by entry: a pixel keeps
    // its index and takes the new colour there, even where another new colour is nearer.
    void paletteIsReplacedByIndex()
    {
        Magick::Image image = ImageFixture::make(3, 1, [](int x, int) {
            return x == 0 ? Rgb{0, 0, 0} : x == 1 ? Rgb{255, 255, 255} : Rgb{200, 0, 0};
        });
        // Gives the picture a colour table, so that pixels hold an index. The check below makes
        // sure of this, since replacing by index has no meaning without one.
        image.type(MagickCore::PaletteType);
        QCOMPARE(image.classType(), MagickCore::PseudoClass);
        const QList<quint32> before = Ops::palette(image);
        QCOMPARE(before.size(), 3);
        QList<quint32> swapped = before;
        // The order of the entries is up to ImageMagick, so the positions of black and white are
        // looked up instead of assumed.
        const qsizetype black = before.indexOf(0x000000), white = before.indexOf(0xFFFFFF);
        QVERIFY(black >= 0 && white >= 0);
        swapped[black] = 0xFFFFFF;
        swapped[white] = 0x000000;
        // Swapping black and white tells the two methods apart: both colours are still in the
        // table, so matching by nearest colour would leave the picture as it was.
        Ops::applyPalette(image, swapped);
        QCOMPARE(ImageFixture::at(image, 0, 0), (Rgb{255, 255, 255}));
        QCOMPARE(ImageFixture::at(image, 1, 0), (Rgb{0, 0, 0}));
        QCOMPARE(ImageFixture::at(image, 2, 0), (Rgb{200, 0, 0}));
        // Read back in the same order, so the entries were not sorted, merged or dropped.
        QCOMPARE(Ops::palette(image), swapped);
    }

    void meanLevelStartsTheThresholdDialog()
    {
        // The sum is 8 * 100 + 200 = 1000, and 1000 / 9 = 111.1 comes back as the whole number
        // 111. The dialog's first value must be the same number.
        QCOMPARE(Ops::meanLevel(speck()), 111);
        const QList<ParamSpec> params = ImageCommands::find(32799)->params(speck());
        QCOMPARE(params.value(0).value, 111.0);
    }

    void resampleDialogStartsWithTheSize()
    {
        // The first two parameters take the picture's own width and height, 4 and 2, so accepting
        // them unchanged keeps the size.
        const QList<ParamSpec> params = ImageCommands::find(32794)->params(quad());
        QCOMPARE(params.value(0).value, 4.0);
        QCOMPARE(params.value(1).value, 2.0);
        QCOMPARE(params.value(2).value, 100.0);
    }

    void noiseStaysWithinHalfTheLevel()
    {
        Magick::Image image = grey(100);
        command(32865)(image);
        const Histogram h = Histogram::of(image);
        int spread = 0;
        for (int v = 0; v < 256; ++v) {
            // Only levels that occur are checked, and from 100 they may move by at most 25 either
            // way.
            if (h.counts[Histogram::Red][size_t(v)]) {
                QVERIFY2(v >= 75 && v <= 125, qPrintable(QString::number(v)));
                ++spread;
            }
        }
        // More than one level must occur, otherwise a command that did nothing would pass as well.
        QVERIFY(spread > 1);
    }

    void jitterKeepsTheColours()
    {
        // Only black and white go in, so any level in between would mean that pixels were blended
        // and not just moved.
        Magick::Image image = ImageFixture::make(10, 10, [](int x, int) { return x < 5 ? Rgb{0, 0, 0} : Rgb{255, 255, 255}; });
        command(32901)(image);
        const Histogram h = Histogram::of(image);
        // All 100 pixels must still be one or the other. How many of each is left open, because
        // moving pixels at random may repeat some and lose others.
        QCOMPARE(h.counts[Histogram::Grey][0] + h.counts[Histogram::Grey][255], quint64(100));
    }

    void repairSmoothsSpecksAndKeepsFlatAreas()
    {
        Magick::Image image = speck();
        Ops::repair(image, 0.25, 2, 0);
        // The centre must come down from 200 by more than 10 while its neighbours stay under 115,
        // so the speck fades without spreading much. The flat picture below must not change at
        // all.
        QVERIFY(ImageFixture::at(image, 1, 1).r < 190);
        QVERIFY(ImageFixture::at(image, 0, 0).r < 115);
        Magick::Image flat = grey(80);
        Ops::repair(flat, 0.25, 5, 1);
        QCOMPARE(ImageFixture::at(flat, 2, 2), (Rgb{80, 80, 80}));
    }

    void splitTitlesAndChannels()
    {
        // The number and the name passed here appear only in the titles: "4" and "scan.tif" for
        // the first part.
        const std::vector<NewImage> parts = Ops::split(quad(), Ops::Split::Rgb, QStringLiteral("scan.tif"), 4);
        QCOMPARE(parts.size(), size_t(3));
        QCOMPARE(parts[0].title, QStringLiteral("القناة الحمراء 4 من scan.tif"));
        // A channel is shown as a grey picture, so full red at (1, 1) comes out white in the red
        // part. The green corner is white in the green part and black in the blue one.
        QCOMPARE(ImageFixture::at(parts[0].image, 1, 1), (Rgb{255, 255, 255}));
        QCOMPARE(ImageFixture::at(parts[1].image, 0, 0), (Rgb{255, 255, 255}));
        QCOMPARE(ImageFixture::at(parts[2].image, 0, 0), (Rgb{0, 0, 0}));
        const std::vector<NewImage> cmyk = Ops::split(quad(), Ops::Split::Cmyk, QStringLiteral("a"), 1);
        QCOMPARE(cmyk.size(), size_t(4));
        QCOMPARE(cmyk[3].title, QStringLiteral("القناة K 1 من a"));
    }

    void splitThenCombineGivesThePictureBack_data()
    {
        QTest::addColumn<int>("model");
        QTest::newRow("RGB") << int(Ops::Split::Rgb);
        QTest::newRow("HSL") << int(Ops::Split::Hsl);
        QTest::newRow("YUV") << int(Ops::Split::Yuv);
        QTest::newRow("CMYK") << int(Ops::Split::Cmyk);
    }
    void splitThenCombineGivesThePictureBack()
    {
        QFETCH(int, model);
        // Each channel changes in a different way across the picture, so channels combined in the
        // wrong order would not give the source back.
        const Magick::Image source = ImageFixture::make(6, 4, [](int x, int y) { return Rgb{x * 40, y * 60, 200 - x * 20}; });
        const std::vector<NewImage> parts = Ops::split(source, Ops::Split(model), QStringLiteral("s"), 1);
        std::vector<Magick::Image> channels;
        for (const NewImage &part : parts)
            channels.push_back(part.image);
        // combine must be given the channels in the order split returned them, and the same model.
        const Magick::Image back = Ops::combine(channels, Ops::Split(model));
        for (const QPoint p : {QPoint(0, 0), QPoint(5, 3), QPoint(2, 1)}) {
            const Rgb a = ImageFixture::at(source, p.x(), p.y()), b = ImageFixture::at(back, p.x(), p.y());
            // The trip through another colour model rounds twice, hence the tolerance of 3 a
            // channel.
            QVERIFY2(std::abs(a.r - b.r) <= 3 && std::abs(a.g - b.g) <= 3 && std::abs(a.b - b.b) <= 3,
                     (ImageFixture::text(a) + " / " + ImageFixture::text(b)).constData());
        }
    }

    void fftGivesFourPictures()
    {
        // The 6 x 4 source is not square on purpose, so that the padding can be seen in the
        // result.
        const std::vector<NewImage> parts = Ops::fft(ImageFixture::make(6, 4, [](int x, int) { return Rgb{x * 40, x * 40, x * 40}; }), 2);
        QCOMPARE(parts.size(), size_t(4));
        QCOMPARE(parts[0].title, QStringLiteral("FFT الجزء الحقيقي 2"));
        QCOMPARE(parts[3].title, QStringLiteral("FFT الطور 2"));
        QCOMPARE(parts[2].image.columns(), parts[2].image.rows()); // padded to a square
    }

    void mixOperations_data()
    {
        QTest::addColumn<int>("operation");
        QTest::addColumn<Rgb>("inside");
        // Destination (100, 50, 200), source (60, 250, 10).
        QTest::newRow("OpAdd saturates") << int(Ops::Mix::Add) << Rgb{160, 255, 210};
        // Worked by channel: 100 - 60 = 40, 50 - 250 stops at 0, 200 - 10 = 190.
        QTest::newRow("OpSub stops at 0") << int(Ops::Mix::Sub) << Rgb{40, 0, 190};
        // Bit by bit on each channel: 100 & 60 = 36, 50 & 250 = 50, 200 & 10 = 8.
        QTest::newRow("OpAnd") << int(Ops::Mix::And) << Rgb{36, 50, 8};
        QTest::newRow("OpOr") << int(Ops::Mix::Or) << Rgb{124, 250, 202};
        QTest::newRow("OpXor") << int(Ops::Mix::Xor) << Rgb{88, 200, 194};
        QTest::newRow("OpScreen puts an opaque source over") << int(Ops::Mix::Screen) << Rgb{60, 250, 10};
        QTest::newRow("OpSrcCopy") << int(Ops::Mix::SrcCopy) << Rgb{60, 250, 10};
        QTest::newRow("OpDstCopy keeps an opaque destination") << int(Ops::Mix::DstCopy) << Rgb{100, 50, 200};
        // The mean of the two colours: (100 + 60) / 2 = 80, (50 + 250) / 2 = 150, (200 + 10) / 2 =
        // 105.
        QTest::newRow("OpSrcBlend") << int(Ops::Mix::SrcBlend) << Rgb{80, 150, 105};
        QTest::newRow("OpMask keeps what an opaque source covers") << int(Ops::Mix::Mask) << Rgb{100, 50, 200};
    }
    void mixOperations()
    {
        QFETCH(int, operation);
        QFETCH(Rgb, inside);
        Magick::Image image = ImageFixture::solid(3, 3, {100, 50, 200});
        // The 2 x 2 source is laid at (1, 1), so it covers the lower right of the 3 x 3 picture.
        // Pixel (2, 2) shows the mix and (0, 0) must stay as it was.
        Ops::mix(image, ImageFixture::solid(2, 2, {60, 250, 10}), Ops::Mix(operation), 1, 1);
        QCOMPARE(ImageFixture::at(image, 0, 0), (Rgb{100, 50, 200})); // outside the source
        QCOMPARE(ImageFixture::at(image, 2, 2), inside);
        // Each operation has a name of its own, in Arabic.
        QCOMPARE(Ops::mixNames().size(), 10);
        // The names are looked up by the operation's number, so the list has to keep the order of
        // the enumeration.
        QVERIFY(!Ops::mixNames().value(operation).isEmpty());
        QVERIFY(!Ops::mixNames().value(operation).startsWith(QStringLiteral("Op")));
    }

    void keyColourMixes()
    {
        // The source's top-left pixel is the key (transparent).
        Magick::Image source = ImageFixture::make(2, 2, [](int x, int y) { return x + y == 0 ? Rgb{9, 9, 9} : Rgb{60, 250, 10}; });
        // Takes the colour to make transparent from the pixel at (0, 0). No other pixel is (9, 9,
        // 9), so the rest stay opaque.
        Ops::setTransparent(source, 0, 0);
        QCOMPARE(ImageFixture::alphaAt(source, 0, 0), 0);
        QCOMPARE(ImageFixture::alphaAt(source, 1, 0), 255);

        Magick::Image copied = ImageFixture::solid(2, 2, {100, 50, 200});
        // A transparent source pixel is skipped, so the destination shows through at (0, 0), while
        // opaque ones replace it.
        Ops::mix(copied, source, Ops::Mix::SrcCopy, 0, 0);
        QCOMPARE(ImageFixture::at(copied, 0, 0), (Rgb{100, 50, 200}));
        QCOMPARE(ImageFixture::at(copied, 1, 1), (Rgb{60, 250, 10}));

        Magick::Image masked = ImageFixture::solid(2, 2, {100, 50, 200});
        // Mask works on the opacity instead: the destination turns transparent where the source
        // is, and stays opaque under opaque pixels.
        Ops::mix(masked, source, Ops::Mix::Mask, 0, 0);
        QCOMPARE(ImageFixture::alphaAt(masked, 0, 0), 0);
        QCOMPARE(ImageFixture::alphaAt(masked, 1, 1), 255);

        Magick::Image removed = source;
        QVERIFY(Ops::hasTransparency(removed));
        Ops::removeTransparency(removed);
        QVERIFY(!Ops::hasTransparency(removed));
        // The key colour is still there once the transparency is gone, so making a pixel
        // transparent must not wipe its colour.
        QCOMPARE(ImageFixture::at(removed, 0, 0), (Rgb{9, 9, 9}));
    }

    // What the crop command keeps depends on the selection's shape.
    void cropKeepsWhatTheSelectionHolds_data()
    {
        QTest::addColumn<QList<QPoint>>("selection");
        QTest::addColumn<QSize>("kept");
        QTest::addColumn<QPoint>("corner"); // the pixel of the picture that comes out at (0, 0)
        // The tracker's far edges do not count: columns 1 to 3 and rows 1 to 2 are kept, which
        // gives 3 x 2.
        QTest::newRow("tracker rectangle: the pixels inside its outline")
            << QList<QPoint>{{1, 1}, {4, 1}, {4, 3}, {1, 3}, {1, 1}} << QSize(3, 2) << QPoint(1, 1);
        // For a free outline the extreme points do count: columns 2 to 5 and rows 1 to 6 give 4 x
        // 6.
        QTest::newRow("free outline: its bounding box")
            << QList<QPoint>{{2, 1}, {5, 2}, {3, 6}} << QSize(4, 6) << QPoint(2, 1);
        // The outline starts down its long side, from (5, 1) to (5, 5), and that side becomes the
        // width: 4 x 2. The negative corner tells the test to skip the pixel check.
        QTest::newRow("turned rectangle: upright")
            << QList<QPoint>{{5, 1}, {5, 5}, {3, 5}, {3, 1}, {5, 1}} << QSize(4, 2) << QPoint(-1, -1);
    }
    void cropKeepsWhatTheSelectionHolds()
    {
        QFETCH(QList<QPoint>, selection);
        QFETCH(QSize, kept);
        QFETCH(QPoint, corner);
        // Every position gets a colour of its own, so the pixel found at (0, 0) tells exactly
        // where the crop began.
        const auto colour = [](int x, int y) { return Rgb{x * 20, y * 20, 90}; };
        Magick::Image image = ImageFixture::make(10, 10, colour);
        std::vector<NewImage> created;
        ImageCommands::crop(selection)(image, created);
        // Cropping changes the picture in place and must not open a new document.
        QVERIFY(created.empty());
        QCOMPARE(QSize(int(image.columns()), int(image.rows())), kept);
        if (corner.x() >= 0)
            QCOMPARE(ImageFixture::at(image, 0, 0), colour(corner.x(), corner.y()));
    }

    // Mix and Combine offer the open pictures by title, starting at the active one.
    void mixAndCombineOfferThePicturesFromTheActiveOne()
    {
        const QStringList titles{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
        const QList<ParamSpec> mix = ImageCommands::mixParams(titles, 1);
        QCOMPARE(mix.value(0).choices, titles);
        // The value of a choice is its index in the list, so 1 selects "b", the active picture.
        QCOMPARE(mix.value(0).value, 1.0);
        const QList<ParamSpec> combine = ImageCommands::combineParams(titles, 1);
        QCOMPARE(combine.size(), 5); // the colour model, then up to four channels
        QList<double> channels;
        for (qsizetype k = 1; k < combine.size(); ++k)
            channels << combine[k].value;
        // Channels start at the active picture and go on through the list. With three pictures and
        // index 1 that would be 1, 2, 3, 4, and everything past the last index becomes 2.
        QCOMPARE(channels, (QList<double>{1, 2, 2, 2})); // the last picture stands in for the rest
        QCOMPARE(ImageCommands::combineChannelCount({0}), 3);                               // RGB
        // The first value is the index of the colour model. CMYK is the last choice, so its index
        // is taken from the list's size and not written as a number.
        QCOMPARE(ImageCommands::combineChannelCount({double(combine[0].choices.size() - 1)}), 4); // CMYK
    }

    void jpegPreviewTitleCarriesQualityAndSize()
    {
        const ImageCommand *entry = ImageCommands::find(32918);
        QVERIFY(entry->createsDocuments);
        Magick::Image image = ImageFixture::make(32, 32, [](int x, int y) { return Rgb{x * 8, y * 8, 100}; });
        std::vector<NewImage> created;
        // The quality is the command's only value. Of the name and number given with it, only the
        // 3 appears in the expected title.
        entry->make({50}, {QStringLiteral("a"), 3})(image, created);
        QCOMPARE(created.size(), size_t(1));
        qint64 size = 0;
        // The same compression is run again to learn the size in bytes that the title must show.
        // This works because encoding the same picture at the same quality gives the same size.
        Ops::jpegRoundTrip(image, 50, &size);
        QCOMPARE(created[0].title, QStringLiteral("ضغط JPEG 3، الجودة 50، الحجم %1 بايت").arg(size));
        QCOMPARE(int(created[0].image.columns()), 32);
    }

    void histogramCountsEachChannel()
    {
        const Histogram h = Histogram::of(quad());
        // The red half has four pixels, but one of them is the green corner, which leaves three.
        QCOMPARE(h.counts[Histogram::Red][255], quint64(3));
        QCOMPARE(h.counts[Histogram::Blue][255], quint64(4));
        QCOMPARE(h.counts[Histogram::Green][255], quint64(1));
        // The index is computed with the histogram's own grey formula, so the check does not
        // depend on how it rounds. Red and green have other grey levels, so only the four blue
        // pixels count.
        QCOMPARE(h.counts[Histogram::Grey][Histogram::grey(0, 0, 255)], quint64(4));
        QCOMPARE(h.maximum, quint64(7)); // green 0 in seven pixels
    }
};

// Needs no display, because only a QCoreApplication is created. The moc output is included for the
// Q_OBJECT class defined above.
QTEST_GUILESS_MAIN(TestImageOperations)
#include "tst_imageoperations.moc"
