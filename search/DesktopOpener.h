#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Hands a file to the desktop's program for its type, as a file manager's "open" does. Before
// handing it over it checks what would otherwise fail out of the user's sight: the file is
// missing, or the desktop has no program for files of its type (xdg-open then gives up, or
// ends in a browser, without a word to the user).
//
// The report window holds one; a test puts a subclass in its place to see which files were
// asked for and to play a desktop without a program.
class DesktopOpener
{
public:
    DesktopOpener() = default;
    virtual ~DesktopOpener() = default;
    Q_DISABLE_COPY_MOVE(DesktopOpener)

    // Opens the file with the desktop's program for its type. Returns an empty text when it was
    // handed over, else the reason as a message for the user.
    virtual QString open(const QString &path);
    // The same for a file whose name is not valid UTF-8 (an archive unpacked from Windows):
    // localPath holds the bytes that name it, shownPath its text for the messages. The desktop
    // gets the bytes percent-encoded in the file URL, as a file manager hands such a file on.
    virtual QString openLocal(const QByteArray &localPath, const QString &shownPath);

    // The MIME type of the file followed by the types it derives from (text/x-csv, then
    // text/plain): the desktop may open a file with the program of a parent type.
    static QStringList typesOf(const QString &path);

    // The desktop entry of the default program for a MIME type, empty when there is none;
    // nullopt when the desktop cannot be asked (xdg-mime is not installed), so the caller
    // tries to open the file anyway.
    static std::optional<QString> defaultProgram(const QString &mimeType);

    static QString missingFileMessage(const QString &path);
    static QString noProgramMessage(const QString &path);
    static QString notOpenedMessage(const QString &path);
};
