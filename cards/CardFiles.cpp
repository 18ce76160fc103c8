/*
 * Measures folders, compares file contents and splits names, keeping no state between calls.
 */
#include "CardFiles.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace CardFiles {

qint64 FolderSize(const QString &folder)
{
    qint64 total = 0;
    // The iterator lists one level only; the recursion below descends, which lets it leave out dot
    // folders while hidden files still count.
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // Tested before isDir(), which follows links: a link to a parent folder would otherwise
        // recurse without end.
        if (info.isSymLink())
            continue;
        if (info.isDir()) {
            if (!info.fileName().startsWith(QLatin1Char('.')))
                total += FolderSize(info.filePath());
        } else {
            total += info.size();
        }
    }
    return total;
}

bool CompareFiles(const QString &a, const QString &b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 Chunk = 1 << 16;
    qint64 left = fa.size();
    while (left > 0) {
        const QByteArray ba = fa.read(qMin(Chunk, left));
        const QByteArray bb = fb.read(ba.size());
        // An empty read while left is above 0 means reading failed; without this test the loop
        // would never end.
        if (ba.isEmpty() || ba != bb)
            return false;
        left -= ba.size();
    }
    return true;
}

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz"; ".profile" (dot at 0), "name" (dot at -1) and "name." give an empty
    // string.
    if (dot <= 0 || dot == name.size() - 1)
        return QString();
    return name.mid(dot + 1);
}

} // namespace CardFiles
