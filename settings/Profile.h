#pragma once

#include <memory>

#include "FramePlacement.h"
#include "ScannerChoice.h"
#include "TextToolSettings.h"

#include <QByteArray>
#include <QRect>
#include <QString>
#include <optional>

class QSettings;

// The per-user profile: an INI file with the groups "TextTool", "Options", "Screen" and the
// frame layout under "Settings". Reads give the documented defaults for missing keys.
// The corner radius is read from "roundradius" but written to "r_radius": a radius chosen
// during a run does not come back at the next start. Offices rely on that, so it stays.
class Profile final
{
public:
    explicit Profile(QString iniPath);
    ~Profile();
    Profile(const Profile &) = delete;
    Profile &operator=(const Profile &) = delete;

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

    // Between the two, reads and writes go to one copy of the file, saved once at the release:
    // the writes of a close reach the disk in one save (each is flushed to the disk) instead
    // of one save each.
    void holdWrites();
    void releaseWrites();

private:
    // The held copy, or a new one kept in own for the one call.
    QSettings &open(std::unique_ptr<QSettings> &own) const;

    QString m_path;
    std::unique_ptr<QSettings> m_held;
};
