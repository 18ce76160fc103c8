/*
 * Reads and writes the program's settings in one INI file, a group of keys at a time. Each method
 * gets its QSettings from open(): normally a fresh one that lives in the method's own pointer and
 * saves when the method returns. Between holdWrites() and releaseWrites() all methods share m_held
 * instead, so reads there see the values just written. Missing keys fall back to defaults, so a
 * first start without a file works.
 */
#include "Profile.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <cmath>

namespace {
// Group names as stored in the file, used both with beginGroup() and as a "Group/key" prefix; the
// two forms reach the same key. Changing one cuts off the values already saved under it.
const QString kTextTool = QStringLiteral("TextTool");
const QString kOptions = QStringLiteral("Options");
const QString kScreen = QStringLiteral("Screen");
const QString kSettings = QStringLiteral("Settings");
const QString kScanner = QStringLiteral("Scanner");
}

Profile::Profile(QString iniPath)
    : m_path(std::move(iniPath))
{
}

// Defaulted here, where QSettings is a complete type, as deleting the object in m_held requires.
Profile::~Profile() = default;

// The reference returned points into m_held or into own, so the caller must keep own alive while
// using it. The methods call beginGroup() without endGroup(), which is harmless for a fresh object
// but not for the shared one: after writeTextTool, writeJpegQuality would otherwise write
// TextTool/Options/JpegQuality.
QSettings &Profile::open(std::unique_ptr<QSettings> &own) const
{
    if (m_held) {
        // Each call starts at the top, whatever group the one before went into.
        while (!m_held->group().isEmpty())
            m_held->endGroup();
        return *m_held;
    }
    own = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
    return *own;
}

// Holds are not counted: a second call keeps the existing object, and a single releaseWrites()
// ends them all.
void Profile::holdWrites()
{
    if (!m_held)
        m_held = std::make_unique<QSettings>(m_path, QSettings::IniFormat);
}

// Does nothing when no hold is active. References obtained from open() during the hold are invalid
// afterwards.
void Profile::releaseWrites()
{
    m_held.reset(); // saves what was written meanwhile, once
}

QString Profile::defaultPath()
{
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(dir).filePath(QStringLiteral("marqelo.ini"));
}

// A missing key keeps the value that a new TextToolSettings starts with, except opacity, which
// becomes 0. Opacity is stored as a whole percentage, so 37 reads as 0.37.
TextToolSettings Profile::readTextTool() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.beginGroup(kTextTool);
    TextToolSettings t;
    t.faceName = s.value(QStringLiteral("lfFaceName"), t.faceName).toString();
    t.charSet = s.value(QStringLiteral("lfCharSet"), t.charSet).toInt();
    t.weight = s.value(QStringLiteral("lfWeight"), t.weight).toInt();
    t.italic = s.value(QStringLiteral("lfItalic"), t.italic).toInt();
    t.underline = s.value(QStringLiteral("lfUnderline"), t.underline).toInt();
    t.textColour = s.value(QStringLiteral("fcolor"), t.textColour).toUInt();
    t.backgroundColour = s.value(QStringLiteral("bcolor"), t.backgroundColour).toUInt();
    t.opaque = s.value(QStringLiteral("opaque"), t.opaque).toInt();
    t.opacity = s.value(QStringLiteral("opacity"), 0).toInt() / 100.0;
    t.cornerRadius = s.value(QStringLiteral("roundradius"), t.cornerRadius).toInt();
    return t;
}

// 90 applies only when the key is missing; a value that is not a number reads as 0.
int Profile::readJpegQuality() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    return s.value(kOptions + QStringLiteral("/JpegQuality"), 90).toInt();
}

bool Profile::readFlexibleArabicSearch() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    return s.value(kOptions + QStringLiteral("/FlexibleArabicSearch"), 1).toInt() != 0;
}

void Profile::writeFlexibleArabicSearch(bool on)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    // Written as a number because the reader uses toInt(), which turns the text "true" from the
    // file into 0.
    s.setValue(kOptions + QStringLiteral("/FlexibleArabicSearch"), on ? 1 : 0);
}

bool Profile::readSearchPictureText() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    return s.value(kOptions + QStringLiteral("/SearchPictureText"), true).toBool();
}

void Profile::writeSearchPictureText(bool on)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.setValue(kOptions + QStringLiteral("/SearchPictureText"), on);
}

bool Profile::readMaximized() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    return s.value(kScreen + QStringLiteral("/maximized"), 0).toInt() != 0;
}

// Returns nothing when no place was ever saved, since left and top then default to 0. Negative
// coordinates are accepted.
std::optional<QRect> Profile::readPlacement() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.beginGroup(kScreen);
    const int left = s.value(QStringLiteral("left"), 0).toInt();
    const int top = s.value(QStringLiteral("top"), 0).toInt();
    const int right = s.value(QStringLiteral("right"), 850).toInt();
    const int bottom = s.value(QStringLiteral("bottom"), 650).toInt();
    // A window at the very edge of the screen (left or top 0) keeps its default place.
    if (left == 0 || top == 0 || right == 0 || bottom == 0)
        return std::nullopt;
    // right and bottom are one past the last pixel, so the difference is the size: left 100 and
    // right 950 give a width of 850.
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QByteArray Profile::readFrameLayout() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    return s.value(kSettings + QStringLiteral("/FrameState")).toByteArray();
}

// The maximized flag is saved every time, but the coordinates only for a normal window, so the
// last normal place survives closing maximized or minimized. screenSize must be filled in, as the
// limits below are computed from it.
void Profile::writePlacement(const FramePlacement &placement)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.beginGroup(kScreen);
    s.setValue(QStringLiteral("maximized"), placement.maximized ? 1 : 0);
    if (placement.maximized || placement.minimized)
        return;
    int left = placement.rect.left();
    int top = placement.rect.top();
    // Not QRect::right(), which is left + width - 1 and would make the window one pixel narrower
    // at each save and load.
    const int right = placement.rect.left() + placement.rect.width();
    const int bottom = placement.rect.top() + placement.rect.height();
    // Keep a window dragged off the screen reachable at the next start.
    if (left > placement.screenSize.width() - 100)
        left = placement.screenSize.width() - 100;
    // On a screen 1080 pixels high, a top of 1050 is stored as 980.
    if (top > placement.screenSize.height() - 100)
        top = placement.screenSize.height() - 100;
    s.setValue(QStringLiteral("left"), left);
    s.setValue(QStringLiteral("top"), top);
    s.setValue(QStringLiteral("right"), right);
    s.setValue(QStringLiteral("bottom"), bottom);
}

void Profile::writeTextTool(const TextToolSettings &t)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.beginGroup(kTextTool);
    s.setValue(QStringLiteral("lfFaceName"), t.faceName);
    s.setValue(QStringLiteral("lfCharSet"), t.charSet);
    s.setValue(QStringLiteral("lfWeight"), t.weight);
    s.setValue(QStringLiteral("lfItalic"), t.italic);
    s.setValue(QStringLiteral("lfUnderline"), t.underline);
    s.setValue(QStringLiteral("fcolor"), t.textColour);
    s.setValue(QStringLiteral("bcolor"), t.backgroundColour);
    // Percent, truncated; the small epsilon keeps 0.37 (stored in binary as 0.36999…) at 37.
    s.setValue(QStringLiteral("opacity"), static_cast<int>(std::floor(t.opacity * 100.0 + 1e-6)));
    s.setValue(QStringLiteral("r_radius"), t.cornerRadius);
}

void Profile::writeJpegQuality(int quality)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.setValue(kOptions + QStringLiteral("/JpegQuality"), quality);
}

void Profile::writeFrameLayout(const QByteArray &state)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.setValue(kSettings + QStringLiteral("/FrameState"), state);
}

// Without stored values, device and source come back empty, while mode and resolution keep the
// defaults of ScannerChoice. The keys must stay the same as in writeScanner.
ScannerChoice Profile::readScanner() const
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.beginGroup(kScanner);
    ScannerChoice c;
    c.device = s.value(QStringLiteral("device")).toString();
    c.mode = s.value(QStringLiteral("mode"), c.mode).toString();
    c.resolution = s.value(QStringLiteral("resolution"), c.resolution).toInt();
    c.source = s.value(QStringLiteral("source")).toString();
    return c;
}

void Profile::writeScanner(const ScannerChoice &choice)
{
    std::unique_ptr<QSettings> own;
    QSettings &s = open(own);
    s.beginGroup(kScanner);
    s.setValue(QStringLiteral("device"), choice.device);
    s.setValue(QStringLiteral("mode"), choice.mode);
    s.setValue(QStringLiteral("resolution"), choice.resolution);
    s.setValue(QStringLiteral("source"), choice.source);
}
