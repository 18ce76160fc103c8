#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The manifest of a backup, "manifest-sha256.txt": one line per file, the file's SHA-256 and
// its path relative to the backup's folder, as sha256sum writes them, so that
// `sha256sum -c manifest-sha256.txt` run in that folder checks the backup without Marqelo. A
// name holding a backslash or a line break is written as sha256sum escapes it (a leading
// backslash, "\\" and "\n").
//
// A manifest read back comes from outside: a backup folder may have been changed by anyone.
// parse() takes only what sha256sum could have written, and pathProblem() says why a path may
// not be used inside a target folder.
class BackupManifest final
{
public:
    struct Entry
    {
        QString path; // relative, "/" separated
        QByteArray sha256; // 64 lower-case hex digits
    };

    static QString fileName() { return QStringLiteral("manifest-sha256.txt"); }

    static QByteArray format(const QList<Entry> &entries);
    // The entries, or none with *error naming the first line that is not a manifest line.
    static QList<Entry> parse(const QByteArray &bytes, QString *error);

    // Why path cannot name a file of a backup: empty, absolute, climbing out through "..",
    // holding "." or empty parts, characters no file name should hold (ContainedFile), or
    // outside the parts a backup holds (COM/, DataBase/, FileServer/). Empty when it can.
    static QString pathProblem(const QString &path);
    // The same without the parts of a backup: any relative path that stays inside its folder.
    static QString relativePathProblem(const QString &path);
};
