#include "Profile.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The profile's close-time rules: the key asymmetry of the corner radius, the opacity in
// percent, the placement rules at the screen edge and when maximized.
class TestProfile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { QVERIFY(m_dir.isValid()); m_path = m_dir.filePath(QStringLiteral("p%1.ini").arg(++m_n)); }

    void defaultsWhenEmpty()
    {
        Profile profile(m_path);
        const TextToolSettings t = profile.readTextTool();
        QCOMPARE(t.faceName, QStringLiteral("Arial"));
        QCOMPARE(t.charSet, 238);
        QCOMPARE(t.textColour, 0xA0FFFFu);
        QCOMPARE(t.backgroundColour, 0x6020u);
        QCOMPARE(t.opaque, 1);
        QCOMPARE(t.cornerRadius, 25);
        QCOMPARE(profile.readJpegQuality(), 90);
        QCOMPARE(profile.readMaximized(), false);
        QCOMPARE(profile.readFlexibleArabicSearch(), true);
        // The default rectangle has left = top = 0, which means "leave the default place".
        QVERIFY(!profile.readPlacement());
    }

    void textToolWrittenUnderCloseKeys()
    {
        Profile profile(m_path);
        TextToolSettings t;
        t.opacity = 0.37;
        t.cornerRadius = 40;
        t.faceName = QStringLiteral("Noto Naskh Arabic");
        profile.writeTextTool(t);
        profile.writeJpegQuality(75);

        QSettings raw(m_path, QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("TextTool/opacity")).toInt(), 37);
        QCOMPARE(raw.value(QStringLiteral("TextTool/r_radius")).toInt(), 40);
        QVERIFY(!raw.contains(QStringLiteral("TextTool/roundradius")));
        QVERIFY(!raw.contains(QStringLiteral("TextTool/opaque")));

        const TextToolSettings back = profile.readTextTool();
        QCOMPARE(back.faceName, t.faceName);
        QCOMPARE(back.opacity, 0.37);
        QCOMPARE(back.cornerRadius, 25); // read from "roundradius", never written
        QCOMPARE(profile.readJpegQuality(), 75);
    }

    // The search dialog's flexible Arabic switch comes back as the user left it.
    void flexibleArabicSearchKept()
    {
        Profile profile(m_path);
        profile.writeFlexibleArabicSearch(false);
        QCOMPARE(Profile(m_path).readFlexibleArabicSearch(), false);
        profile.writeFlexibleArabicSearch(true);
        QCOMPARE(Profile(m_path).readFlexibleArabicSearch(), true);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("window");
        QTest::addColumn<bool>("maximized");
        QTest::addColumn<QRect>("stored"); // null: nothing stored

        const QRect before(QPoint(100, 120), QSize(800, 600));
        QTest::newRow("normal") << before << false << before;
        QTest::newRow("beyond right edge") << QRect(QPoint(1900, 50), QSize(400, 300)) << false
                                           << QRect(QPoint(1180, 50), QPoint(2299, 349));
        QTest::newRow("beyond bottom edge") << QRect(QPoint(50, 1000), QSize(400, 300)) << false
                                            << QRect(QPoint(50, 700), QPoint(449, 1299));
        QTest::newRow("maximized") << QRect(QPoint(0, 0), QSize(1280, 800)) << true << QRect();
    }

    void placement()
    {
        QFETCH(QRect, window);
        QFETCH(bool, maximized);
        QFETCH(QRect, stored);

        Profile profile(m_path);
        const QRect earlier(QPoint(10, 20), QSize(300, 200));
        profile.writePlacement({false, false, earlier, QSize(1280, 800)});
        profile.writePlacement({maximized, false, window, QSize(1280, 800)});

        QCOMPARE(profile.readMaximized(), maximized);
        const auto rect = profile.readPlacement();
        QVERIFY(rect);
        // Maximized leaves the stored rectangle as it was.
        QCOMPARE(*rect, stored.isNull() ? earlier : stored);
    }

    // No scanner is remembered at first; the chosen one comes back at the next start.
    void scannerChoiceKeptBetweenRuns()
    {
        const ScannerChoice none = Profile(m_path).readScanner();
        QVERIFY(none.device.isEmpty());
        QCOMPARE(none.mode, QStringLiteral("Color"));
        QCOMPARE(none.resolution, 200);
        Profile(m_path).writeScanner({QStringLiteral("fujitsu:fi-7160:1234"), QStringLiteral("Lineart"), 300});
        const ScannerChoice back = Profile(m_path).readScanner();
        QCOMPARE(back.device, QStringLiteral("fujitsu:fi-7160:1234"));
        QCOMPARE(back.mode, QStringLiteral("Lineart"));
        QCOMPARE(back.resolution, 300);
    }

    // The writes of a close go to the file together: each lands under its own group whatever
    // was read or written before it, and all are on the disk after the release.
    void heldWritesAreSavedTogether()
    {
        Profile profile(m_path);
        profile.holdWrites();
        TextToolSettings text = profile.readTextTool(); // reads inside the "TextTool" group
        text.faceName = QStringLiteral("Amiri");
        profile.writeJpegQuality(55);
        profile.writeTextTool(text);
        profile.writeFrameLayout(QByteArray("layout"));
        profile.writeScanner({QStringLiteral("test:1"), QStringLiteral("Gray"), 300, {}});
        QCOMPARE(profile.readJpegQuality(), 55); // reads see what is held
        profile.releaseWrites();
        QSettings file(m_path, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("Options/JpegQuality")).toInt(), 55);
        QCOMPARE(file.value(QStringLiteral("TextTool/lfFaceName")).toString(), QStringLiteral("Amiri"));
        QVERIFY(!file.contains(QStringLiteral("TextTool/Options/JpegQuality")));
        const Profile reread(m_path);
        QCOMPARE(reread.readFrameLayout(), QByteArray("layout"));
        QCOMPARE(reread.readScanner().device, QStringLiteral("test:1"));
        QCOMPARE(reread.readTextTool().faceName, QStringLiteral("Amiri"));
    }

    void anyZeroKeepsDefaultPlace()
    {
        Profile profile(m_path);
        profile.writePlacement({false, false, QRect(QPoint(0, 40), QSize(500, 400)), QSize(1280, 800)});
        QVERIFY(!profile.readPlacement());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    int m_n = 0;
};

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
