#pragma once

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

// The image viewer's text-tool settings, kept between runs.
struct TextToolSettings
{
    QString faceName = QStringLiteral("Arial");
    int charSet = 238;
    int weight = 0;
    int italic = 0;
    int underline = 0;
    quint32 textColour = 0xA0FFFF;       // 0x00BBGGRR: pale yellow
    quint32 backgroundColour = 0x6020;   // 0x00BBGGRR: dark green
    int opaque = 1;
    double opacity = 0.0;                // fraction 0..1
    int cornerRadius = 25;
};

// What the main window looked like when it closed.
struct FramePlacement
{
    bool maximized = false;
    bool minimized = false;
    QRect rect;       // the window's frame rectangle in screen pixels
    QSize screenSize; // the screen it was on
};

// The scanner chosen last and how it scans: SANE device name, scan mode ("Color", "Gray",
// "Lineart"), resolution in dots per inch and paper source as the device names it ("Flatbed",
// "Automatic Document Feeder", ...). An empty device means none was chosen yet; an empty
// source, the device's document feeder when it has one.
struct ScannerChoice
{
    QString device;
    QString mode = QStringLiteral("Color");
    int resolution = 200;
    QString source;
};

// The per-user profile: an INI file with the groups "TextTool", "Options", "Screen" and the
// frame layout under "Settings". Reads give the documented defaults for missing keys.
// The corner radius is read from "roundradius" but written to "r_radius": a radius chosen
// during a run does not come back at the next start. Offices rely on that, so it stays.
class Profile final
{
public:
    explicit Profile(QString iniPath);

    // The profile of the logged-in desktop user: marqelo.ini in the user's config folder.
    static QString defaultPath();
    const QString &path() const { return m_path; }

    TextToolSettings readTextTool() const;
    int readJpegQuality() const;
    bool readMaximized() const;
    // The stored rectangle, only when all four of left, top, right, bottom are non-zero.
    std::optional<QRect> readPlacement() const;
    QByteArray readFrameLayout() const;
    // The search dialog's "مطابقة مرنة للعربية" switch ("Options/FlexibleArabicSearch", on
    // when missing).
    bool readFlexibleArabicSearch() const;
    void writeFlexibleArabicSearch(bool on);
    // The search dialog's "search in the text of pictures" switch; on when never stored.
    bool readSearchPictureText() const;
    void writeSearchPictureText(bool on);

    // The close-time writes: maximized flag; the rectangle only when the window is neither
    // maximized nor minimized, with left and top kept at least 100 pixels inside the screen.
    void writePlacement(const FramePlacement &placement);
    void writeTextTool(const TextToolSettings &settings);
    void writeJpegQuality(int quality);
    void writeFrameLayout(const QByteArray &state);
    ScannerChoice readScanner() const;
    void writeScanner(const ScannerChoice &choice);

private:
    QString m_path;
};
