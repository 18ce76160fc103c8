/*
 * Runs ImageFile and CDemoDoc against real files in a temporary folder and checks what comes back:
 * sizes, frame counts, format codes, pixel colours and error texts. Most tests make a small
 * picture with ImageFixture, save it or write raw bytes, then load the file again and compare. The
 * set-up slot must run first, because it initialises the library and builds the damaged samples
 * that feed one of the data tables. The tests share one folder, so each relies on its own file
 * names or on overwriting. Limits or observers that a test sets for the whole process are put back
 * before its first check that could return early.
 */
#include "CDemoDoc.h"
#include "DurableFile.h"
#include "DamagedPictures.h"
#include "ImageFile.h"
#include "ImageFixture.h"
#include "ImageFormats.h"
#include "ImageStatus.h"
#include "MagickSetup.h"
#include "PressProfile.h"
#include "SaveCheck.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <list>
#include <sys/stat.h>
#include <utility>

// Opening and saving picture files: the format chosen by the extension, frames of a
// multi-picture file, and the saves that are refused or warned about.
class TestImageFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The folder lives as long as the test object, so a file written by one test is still there
    // for the next ones. A test that expects a file to be absent needs a name no other test
    // writes.
    QString path(const QString &name) const { return m_dir.filePath(name); }

    // Blue alternates with x + y, so the picture holds 2 x 2 x 2 = 8 colours in all. Pixel (0, 0)
    // is (255, 255, 0) and pixel (0, 5) is (255, 0, 255); later checks rely on both.
    static Magick::Image colourful() // 8 x 6, a different colour in each corner
    {
        return ImageFixture::make(8, 6, [](int x, int y) {
            return ImageFixture::Rgb{x < 4 ? 255 : 0, y < 3 ? 255 : 0, (x + y) % 2 ? 255 : 0};
        });
    }

    // A failed check returns from this helper only: the running test is marked as failed but
    // carries on after the call. The file is closed when f goes out of scope, so the bytes can be
    // read back as soon as the helper returns.
    static void writeFile(const QString &file, const QByteArray &bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(bytes), bytes.size());
    }

    // Kept apart from m_dir so that generated samples cannot collide with files the tests write.
    // It is a member because the JBIG test asks for another sample long after the set-up.
    QTemporaryDir m_samples;
    // Filled once in initTestCase and only read afterwards, to make the rows of
    // damagedPicturesGiveAMessage.
    QList<DamagedPictures::Case> m_damaged;

private Q_SLOTS:
    // Qt Test calls this before any data function, which is why the rows can be built from
    // m_damaged. If it fails, no test function runs, so a sample that could not be made stops the
    // whole run and is named in the message.
    void initTestCase()
    {
        ImageFile::initialise();
        QStringList missing;
        m_damaged = DamagedPictures::cases(m_samples.path(), &missing);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral(", "))));
    }

    // The code is looked up by extension without regard to case: "A.BMP" gives 1.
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
        // Code 0 means that there is no code, not that the file cannot be opened: jbg gives 0
        // here, yet the open filter lists it and a sound jbg file loads.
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

    // The save filter is asked for with format code 4 and hands back the matching PNG entry
    // through the pointer. WMF must be missing from the save list but present in the open list,
    // where it shares an entry with EMF.
    void dialogsOfferTheFormats()
    {
        QString selected;
        const QString save = ImageFormats::saveFilter(4, &selected);
        QCOMPARE(selected, QStringLiteral("ملفات PNG (*.png)"));
        QVERIFY(!save.contains(QStringLiteral("WMF")));
        QVERIFY(ImageFormats::openFilter().startsWith(QStringLiteral("كل الصور المدعومة (")));
        QVERIFY(ImageFormats::openFilter().contains(QStringLiteral("*.jbg")));
        QVERIFY(ImageFormats::openFilter().contains(QStringLiteral("ملفات WMF EMF (*.wmf *.emf)")));
    }

    void saveAndOpenEachWritableFormat_data()
    {
        QTest::addColumn<QString>("extension");
        // One row for each extension, not for each format code, so that alternative spellings such
        // as jp2 and j2k are each saved and loaded. The extension also names the file, so the rows
        // do not overwrite each other.
        for (const char *ext : {"bmp", "gif", "jpg", "png", "ico", "tif", "tga", "pcx", "wbmp", "jp2", "j2k",
                                "jpc", "j2c", "pgx", "ras", "pnm", "ppm", "pgm"})
            QTest::newRow(ext) << QString::fromLatin1(ext);
    }
    void saveAndOpenEachWritableFormat()
    {
        QFETCH(QString, extension);
        const QString file = path(QStringLiteral("round.") + extension);
        // Only the size and the format code are compared after the round trip. Pixels are left out
        // because several of these formats lose colour, for example jpg by compression and wbmp by
        // holding only black and white.
        const ImageFile::Saved saved = ImageFile::save(colourful(), file, 90);
        QVERIFY2(saved.ok, qPrintable(saved.error));
        const ImageFile::Loaded loaded = ImageFile::load(file);
        QVERIFY2(!loaded.frames.empty(), qPrintable(loaded.error));
        QCOMPARE(int(loaded.frames.front().columns()), 8);
        QCOMPARE(int(loaded.frames.front().rows()), 6);
        QCOMPARE(loaded.format, ImageFormats::codeForExtension(extension));
    }

    // A saved picture is on the disk under its name before the save reports success: flushed,
    // renamed over the old file, the folder flushed.
    void savedDurably()
    {
        // The first save, made before the observer is set, leaves an old file in place, so that
        // the observed save has something to replace.
        const QString file = path(QStringLiteral("durable.png"));
        QVERIFY(ImageFile::save(colourful(), file, 90).ok);
        QList<DurableFile::Step> steps;
        QString renamed;
        // The observer holds references to the local variables steps and renamed, so it must not
        // outlive this function.
        DurableFile::setObserver([&](DurableFile::Step step, const QString &name) {
            steps.append(step);
            if (step == DurableFile::Step::Renamed)
                renamed = name;
        });
        const bool ok = ImageFile::save(colourful(), file, 90).ok;
        // Taken off before the result is checked: a failing QVERIFY returns at once and would
        // leave the observer pointing at dead variables.
        DurableFile::setObserver({});
        QVERIFY(ok);
        // The whole list is compared, so a missing, repeated or reordered step fails. Data flushed
        // after the rename could leave the new name on an incomplete file if the machine stopped
        // in between.
        QCOMPARE(steps, (QList<DurableFile::Step>{DurableFile::Step::DataFlushed, DurableFile::Step::Renamed,
                                                  DurableFile::Step::FolderFlushed}));
        QCOMPARE(renamed, file);
    }

    void codestreamExtensionsWriteACodestream()
    {
        const QString file = path(QStringLiteral("code.jpc"));
        QVERIFY(ImageFile::save(colourful(), file, 90).ok);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A raw JPEG 2000 codestream begins with the markers ff4f and ff51, while a JP2 file
        // begins with a signature box. Four bytes are therefore enough to tell which of the two
        // was written.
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
    // A refusal has three parts: ok is false, the error text is filled and no file appears, not
    // even an empty one. The last check holds only because no other test writes a file called
    // picture.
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
        // The wmf extension is used because save refuses it, which gives a failure that does not
        // depend on a full disk or on file permissions.
        const QString file = path(QStringLiteral("kept.wmf"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("old");
        // Closing flushes "old" to the disk before the save is tried, and lets the same QFile be
        // opened again for reading.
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
        // The warning depends on both the picture and the file name: the same 24-bit picture gives
        // none for a png. It is only a text for the caller to show, and the save below goes
        // through regardless.
        QVERIFY(!ImageFile::gifWarning(image, file).isEmpty());
        QVERIFY(ImageFile::gifWarning(image, path(QStringLiteral("colour.png"))).isEmpty());
        QVERIFY(ImageFile::save(image, file, 90).ok);
        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frames.size(), size_t(1));
        QCOMPARE(loaded.format, 2);
        // The colour comes back exactly because the picture's 8 colours fit easily in a GIF
        // palette of 256.
        QCOMPARE(ImageFixture::at(loaded.frames.front(), 0, 0), (ImageFixture::Rgb{255, 255, 0}));
    }

    void greyGifDoesNotWarn()
    {
        // The four columns hold the grey levels 0, 60, 120 and 180. This is the counterpart of the
        // true-colour case: 8 bits per pixel and no warning.
        Magick::Image grey = ImageFixture::make(4, 4, [](int x, int) { return ImageFixture::Rgb{x * 60, x * 60, x * 60}; });
        grey.type(MagickCore::GrayscaleType);
        QCOMPARE(ImageFile::bitsPerPixel(grey), 8);
        QVERIFY(ImageFile::gifWarning(grey, path(QStringLiteral("grey.gif"))).isEmpty());
    }

    void threeFrameTiffGivesTwoMoreFrames()
    {
        std::list<Magick::Image> frames;
        // Width and red level both carry the frame number: frame i is 5 + i wide with red i * 100.
        // A swapped or repeated frame therefore shows up in the checks below.
        for (int i = 0; i < 3; ++i)
            frames.push_back(ImageFixture::solid(5 + i, 4, {i * 100, 0, 0}));
        const QString file = path(QStringLiteral("three.tif"));
        Magick::writeImages(frames.begin(), frames.end(), file.toStdString());
        CDemoDoc doc;
        std::vector<Magick::Image> others;
        QString error;
        // The document keeps the first frame for itself and hands the remaining ones to the caller
        // in file order. So others[1] is the third frame, 7 wide with red 200.
        QVERIFY2(doc.load(file, &others, &error), qPrintable(error));
        QCOMPARE(int(doc.image().columns()), 5);
        QCOMPARE(others.size(), size_t(2));
        QCOMPARE(int(others[1].columns()), 7);
        QCOMPARE(ImageFixture::at(others[1], 0, 0).r, 200);
        // The frame index counts from 0 but the title counts from 1, so index 1 gives "(2)".
        QCOMPARE(ImageFile::frameTitle(file, 1), QStringLiteral("three.tif (2)"));
        QCOMPARE(ImageFile::frameTitle(file, 2), QStringLiteral("three.tif (3)"));
        QVERIFY(ImageFile::framesQuestion(3).contains(QLatin1Char('3')));
    }

    void misnamedFileOpensByItsContent()
    {
        const QString png = path(QStringLiteral("real.png"));
        QVERIFY(ImageFile::save(colourful(), png, 90).ok);
        const QString misnamed = path(QStringLiteral("misnamed.jpg"));
        // QFile::copy never overwrites, so this also relies on misnamed.jpg not being there yet.
        QVERIFY(QFile::copy(png, misnamed));
        const ImageFile::Loaded loaded = ImageFile::load(misnamed);
        QCOMPARE(loaded.frames.size(), size_t(1));
        QCOMPARE(loaded.format, 3); // the extension names the format the document saves to
    }

    void cmykJpegOpensInRgb()
    {
        Magick::Image cmyk = ImageFixture::solid(4, 4, {255, 0, 0});
        // Converts the pixels from RGB to CMYK, so the file written below is a real four-channel
        // JPEG. It carries no profile, which leaves the load to the plain conversion.
        cmyk.colorSpace(MagickCore::CMYKColorspace);
        const QString file = path(QStringLiteral("cmyk.jpg"));
        cmyk.write(file.toStdString());
        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frames.size(), size_t(1));
        const ImageFixture::Rgb red = ImageFixture::at(loaded.frames.front(), 1, 1);
        // The limits leave room for what JPEG compression and the trip through CMYK do to pure
        // red.
        QVERIFY2(red.r > 230 && red.g < 30 && red.b < 30, ImageFixture::text(red).constData());
    }

    // A CMYK picture with its press's profile shows the colours that profile gives (the
    // colour management library's own answer), not those of the plain CMYK formula.
    void cmykJpegConvertsWithItsProfile()
    {
        // Four bytes a pixel in the order C, M, Y, K. Setting every fourth byte from 0 gives full
        // cyan and no other ink.
        std::vector<unsigned char> cyan(8 * 8 * 4, 0);
        for (size_t i = 0; i < cyan.size(); i += 4)
            cyan[i] = 255;
        Magick::Image cmyk;
        cmyk.read(8, 8, "CMYK", Magick::CharPixel, cyan.data());
        // The picture has no profile yet, so ImageMagick attaches this one without converting any
        // pixel.
        cmyk.profile("ICC", PressProfile::blob());
        const QString file = path(QStringLiteral("press.jpg"));
        cmyk.write(file.toStdString());

        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frames.size(), size_t(1));
        const ImageFixture::Rgb shown = ImageFixture::at(loaded.frames.front(), 3, 3);
        // The same ink values, 255 cyan and 0 for the rest, are converted directly to give the
        // reference. The tolerance of 3 a channel covers rounding and JPEG loss.
        const std::array<int, 3> expected = PressProfile::toSrgb({255, 0, 0, 0});
        QVERIFY2(std::abs(shown.r - expected[0]) <= 3 && std::abs(shown.g - expected[1]) <= 3
                     && std::abs(shown.b - expected[2]) <= 3,
                 ImageFixture::text(shown).constData());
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
        // A failed load must leave the document empty and say why. The null pointer tells load
        // that the caller does not want further frames.
        QVERIFY(!doc.load(file, nullptr, &error));
        QVERIFY(!doc.hasImage());
        QVERIFY(!error.isEmpty());
        QVERIFY(!doc.load(path(QStringLiteral("missing.png")), nullptr, &error));
        // A named pipe is refused at once, never waited on.
        const QString pipe = path(QStringLiteral("fifo.png"));
        // Nothing ever opens this pipe for writing, so an ordinary blocking open for reading would
        // wait for ever and hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(!doc.load(pipe, nullptr, &error));
        QVERIFY(!error.isEmpty());
    }

    void jpegSavesWithTheApplicationQuality()
    {
        // A busy pattern is needed here: a flat picture compresses to almost the same size at any
        // quality, and the comparison of 10 with 95 would prove little.
        const Magick::Image image = ImageFixture::make(64, 64, [](int x, int y) {
            return ImageFixture::Rgb{(x * 37 + y * 11) % 256, (x * y) % 256, (x * 5) % 256};
        });
        QVERIFY(ImageFile::save(image, path(QStringLiteral("q10.jpg")), 10).ok);
        QVERIFY(ImageFile::save(image, path(QStringLiteral("q95.jpg")), 95).ok);
        QVERIFY(QFileInfo(path(QStringLiteral("q10.jpg"))).size() < QFileInfo(path(QStringLiteral("q95.jpg"))).size());
    }

    // Damaged pictures of every format, among them the JBIG ones on which the JBIG library
    // aborts: each gives a message or a picture, never both missing, and the process lives on.
    // A header asking for an enormous picture gives a message and nothing is decoded.
    void damagedPicturesGiveAMessage_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("huge");
        // The rows come from the member list, so their number follows what DamagedPictures
        // supplies. The huge flag marks the headers that ask for an enormous picture, for which
        // the test is stricter.
        for (const DamagedPictures::Case &c : std::as_const(m_damaged))
            QTest::newRow(qPrintable(c.name)) << c.suffix << c.bytes << c.huge;
    }
    void damagedPicturesGiveAMessage()
    {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, huge);
        const QString file = path(QStringLiteral("damaged.") + suffix);
        // Rows with the same suffix reuse one file. It is truncated on opening, so a short sample
        // never keeps the tail of a longer one.
        writeFile(file, bytes);
        const ImageFile::Loaded loaded = ImageFile::load(file);
        // Some damaged files still give a usable picture, so either outcome is accepted; a load
        // that returns neither is not. Getting as far as this line also shows that the process
        // survived.
        QVERIFY(!loaded.frames.empty() || !loaded.error.isEmpty());
        if (huge) {
            QVERIFY(loaded.frames.empty());
            QVERIFY(!loaded.error.isEmpty());
        }
    }

    // JBIG pictures, sound or damaged, are decoded in a child process; a sound one opens as a
    // bilevel picture.
    void jbigOpensThroughTheChildProcess()
    {
        // The extra argument makes the sample black and white, the kind of picture JBIG stores.
        // The checks below expect it to be 40 x 30 at 1 bit per pixel.
        const QByteArray sound = DamagedPictures::sample(m_samples.path(), QStringLiteral("jbg"), {QStringLiteral("-monochrome")});
        QVERIFY(!sound.isEmpty());
        writeFile(path(QStringLiteral("fax.jbg")), sound);
        const ImageFile::Loaded loaded = ImageFile::load(path(QStringLiteral("fax.jbg")));
        QVERIFY2(loaded.frames.size() == 1, qPrintable(loaded.error));
        QCOMPARE(loaded.frameCount, 1);
        QCOMPARE(int(loaded.frames.front().columns()), 40);
        QCOMPARE(int(loaded.frames.front().rows()), 30);
        QCOMPARE(ImageFile::bitsPerPixel(loaded.frames.front()), 1);
        QCOMPARE(loaded.format, 0); // jbg has no format code of its own

        writeFile(path(QStringLiteral("bomb.jbg")), DamagedPictures::hugeJbig());
        CDemoDoc doc;
        QString error;
        // The huge sample goes through the document instead of ImageFile, to show that the failure
        // reaches the user's side as an error text and an empty document.
        QVERIFY(!doc.load(path(QStringLiteral("bomb.jbg")), nullptr, &error));
        QVERIFY(!doc.hasImage());
        QVERIFY(!error.isEmpty());
    }

    // An SVG drawing named x.jpg is handed to the JPEG coder, which refuses it: the drawing is
    // not rendered and the local picture it names is not read.
    void svgNamedJpgIsNotRendered()
    {
        // A real, readable picture, so that a drawing which did get rendered would have something
        // to show and the load would return a frame.
        const QString secret = path(QStringLiteral("secret.png"));
        QVERIFY(ImageFile::save(ImageFixture::solid(4, 4, {255, 0, 0}), secret, 90).ok);
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
                               "width=\"20\" height=\"20\"><image xlink:href=\""
                               + secret.toUtf8() + "\" width=\"20\" height=\"20\"/></svg>\n";
        writeFile(path(QStringLiteral("x.jpg")), svg);
        const ImageFile::Loaded loaded = ImageFile::load(path(QStringLiteral("x.jpg")));
        // Compare misnamedFileOpensByItsContent: a PNG named jpg opens by its content, but a
        // drawing under the same extension must not.
        QVERIFY(loaded.frames.empty());
        QVERIFY(!loaded.error.isEmpty());
    }

    // Even a read that names a coder outright cannot use the coders that read other files,
    // run scripts or render text: the program's policy refuses them.
    void scriptAndFileCodersAreRefused_data()
    {
        // The %1 in a source is replaced by the full path of the file. LABEL and CAPTION carry
        // their text in the source itself, so their file name is empty.
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("file");    // written before the read, with content
        QTest::addColumn<QByteArray>("content");
        const QByteArray svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"><rect width=\"9\" height=\"9\"/></svg>";
        QTest::newRow("SVG") << "SVG:%1" << "d.svg" << svg;
        QTest::newRow("MVG") << "MVG:%1" << "d.mvg" << QByteArray("viewbox 0 0 9 9 fill red rectangle 0,0 9,9\n");
        QTest::newRow("MSL") << "MSL:%1" << "d.msl"
                             << QByteArray("<?xml version=\"1.0\"?>\n<image>\n<read filename=\"secret.png\"/>\n</image>\n");
        QTest::newRow("TEXT") << "TEXT:%1" << "words.txt" << QByteArray("a letter\n");
        QTest::newRow("LABEL") << "LABEL:marqelo" << "" << QByteArray();
        QTest::newRow("CAPTION") << "CAPTION:marqelo" << "" << QByteArray();
        QTest::newRow("VID") << "VID:%1" << "v.png" << QByteArray();
        QTest::newRow("EPHEMERAL") << "EPHEMERAL:%1" << "e.png" << QByteArray();
        QTest::newRow("URL") << "URL:file://%1" << "u.png" << QByteArray();
        // ImageMagick takes a name starting with @ as a list of file names. The content is empty
        // here because the test writes the path of secret.png into the list.
        QTest::newRow("file list") << "@%1" << "list.txt" << QByteArray();
    }
    void scriptAndFileCodersAreRefused()
    {
        QFETCH(QString, source);
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        const QString picture = path(QStringLiteral("secret.png"));
        // The target is a sound picture, so a read that was let through would succeed and leave
        // refused false.
        QVERIFY(ImageFile::save(ImageFixture::solid(4, 4, {255, 0, 0}), picture, 90).ok);
        if (!file.isEmpty()) {
            if (file.endsWith(QLatin1String(".png")))
                QVERIFY(QFile::copy(picture, path(file)) || QFileInfo::exists(path(file)));
            else
                writeFile(path(file), file == QLatin1String("list.txt") ? picture.toUtf8() + '\n' : content);
            // Done only for rows that have a file, because QString::arg prints a warning when
            // there is no placeholder to fill.
            source = source.arg(path(file));
        }
        QVERIFY(MagickSetup::policyInForce());
        Magick::Image image;
        bool refused = false;
        // Magick++ reports a failed read by throwing, so the flag stays false only when the read
        // went through.
        try {
            image.read(source.toStdString());
        } catch (const Magick::Exception &) {
            refused = true;
        }
        QVERIFY2(refused, qPrintable(source));
        if (!file.isEmpty())
            QVERIFY(QFileInfo::exists(path(file))); // EPHEMERAL would have removed it
    }

    // A 20-page TIFF opens although all its pages do not fit in the image library's memory:
    // the pages are counted from the headers and only the first is decoded before the
    // question; the others are read afterwards, one by one, when asked for.
    void manyPagesAreCountedBeforeTheyAreRead()
    {
        std::list<Magick::Image> pages;
        for (int i = 0; i < 20; ++i) {
            // The red level i * 10 identifies the page: the last one, index 19, has 190. LZW
            // compression keeps twenty flat pages of a million pixels small on disk.
            Magick::Image page = ImageFixture::solid(1000, 1000, {i * 10, 0, 0});
            page.compressType(MagickCore::LZWCompression);
            pages.push_back(page);
        }
        const QString file = path(QStringLiteral("twenty.tif"));
        Magick::writeImages(pages.begin(), pages.end(), file.toStdString());
        // Gives the pixels of the twenty pages back before the limits are lowered, so that the
        // small allowance is spent on reading alone.
        pages.clear();

        // Room for a few pages, not for twenty.
        const auto memory = Magick::ResourceLimits::memory();
        const auto map = Magick::ResourceLimits::map();
        const auto disk = Magick::ResourceLimits::disk();
        Magick::ResourceLimits::memory(30 * 1024 * 1024);
        // With no room in mapped files or on disk either, ImageMagick cannot move pixels out of
        // memory, so decoding all the pages at once would fail.
        Magick::ResourceLimits::map(0);
        Magick::ResourceLimits::disk(0);
        CDemoDoc doc;
        QString error;
        // The result is stored rather than checked here, because a failing check would return with
        // the lowered limits still in force for the tests that follow.
        const bool opened = doc.load(file, nullptr, &error);
        Magick::ResourceLimits::memory(memory);
        Magick::ResourceLimits::map(map);
        Magick::ResourceLimits::disk(disk);
        QVERIFY2(opened, qPrintable(error));
        QCOMPARE(doc.frameCount(), 20);
        QCOMPARE(int(doc.image().columns()), 1000);

        // Starts at index 1 and asks for 19 frames, which skips the page the document already has.
        // frameCount still gives the file's total of 20, not the number returned.
        const ImageFile::Loaded rest = ImageFile::load(file, 1, 19);
        QCOMPARE(rest.frames.size(), size_t(19));
        QCOMPARE(rest.frameCount, 20);
        QCOMPARE(ImageFixture::at(rest.frames.back(), 0, 0).r, 190);
        // Index 20 is one past the last page, so nothing comes back.
        QVERIFY(ImageFile::load(file, 20, 1).frames.empty());
    }

    // An optimised animation stores frames 2..n as the patches that change: each frame opens
    // as the whole picture, composed on the frames before it, and stays a palette picture.
    void animationFramesOpenWhole()
    {
        Magick::Image first = ImageFixture::solid(10, 8, {255, 0, 0});
        first.animationDelay(10);
        Magick::Image patch = ImageFixture::solid(3, 2, {0, 0, 255});
        // The patch is 3 x 2 and sits at (4, 5), covering columns 4 to 6 and rows 5 to 6 of the 10
        // x 8 picture. Pixel (5, 6) is therefore blue, and (0, 0) must come from the first frame.
        patch.page(Magick::Geometry(3, 2, 4, 5));
        patch.animationDelay(10);
        patch.gifDisposeMethod(MagickCore::NoneDispose);
        std::list<Magick::Image> frames{first, patch};
        const QString file = path(QStringLiteral("optimised.gif"));
        Magick::writeImages(frames.begin(), frames.end(), file.toStdString());

        const ImageFile::Loaded loaded = ImageFile::load(file);
        QCOMPARE(loaded.frameCount, 2);
        QCOMPARE(loaded.frames.size(), size_t(2));
        const Magick::Image &second = loaded.frames[1];
        QCOMPARE(int(second.columns()), 10);
        QCOMPARE(int(second.rows()), 8);
        QCOMPARE(ImageFixture::at(second, 0, 0), (ImageFixture::Rgb{255, 0, 0}));
        QCOMPARE(ImageFixture::at(second, 5, 6), (ImageFixture::Rgb{0, 0, 255}));
        QCOMPARE(second.classType(), MagickCore::PseudoClass);
        // The second frame alone, as the viewer reads it after the question, is whole too.
        const ImageFile::Loaded alone = ImageFile::load(file, 1, 1);
        // Only the requested frame is returned, yet it has the full width of 10, so the frame
        // before it still had to be taken into account.
        QCOMPARE(alone.frames.size(), size_t(1));
        QCOMPARE(int(alone.frames.front().columns()), 10);
        QCOMPARE(ImageFixture::at(alone.frames.front(), 5, 6), (ImageFixture::Rgb{0, 0, 255}));
    }

    void statusTexts()
    {
        const Magick::Image image = colourful();
        QCOMPARE(ImageStatus::size(image), QStringLiteral("(8x6x24)"));
        QCOMPARE(ImageStatus::formatName(6), QStringLiteral("TIF"));
        QCOMPARE(ImageStatus::pixel(image, 0, 5), QStringLiteral("x: 0 y: 5  idx: 0  RGBA: (255, 0, 255, 255)"));
        // Columns run from 0 to 7, so x = 8 is the first one outside and gives an empty text
        // instead of a reading.
        QVERIFY(ImageStatus::pixel(image, 8, 0).isEmpty());
        QCOMPARE(ImageStatus::duration(0.25), QStringLiteral("الوقت (ث): 0.250"));
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_GUILESS_MAIN(TestImageFile)
#include "tst_imagefile.moc"
