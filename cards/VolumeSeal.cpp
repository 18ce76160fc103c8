/*
 * Builds and stores the two text files that close a volume folder, and probes whether a copy run
 * is active there. manifest() and info() only turn the same entry list into bytes; write() puts
 * both on disk, and isSealed() later looks for the manifest alone. copyInProgress() stands apart:
 * write() does not call it, and its answer holds only for the moment of the call.
 */
#include "VolumeSeal.h"

#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace VolumeSeal {

bool isSealed(const QString &volumeFolder)
{
    return QFileInfo(QDir(volumeFolder).filePath(QLatin1String(ManifestName))).isFile();
}

QByteArray manifest(const QList<ItemDigests::Entry> &entries)
{
    QList<QByteArray> lines;
    lines.reserve(entries.size());
    for (const ItemDigests::Entry &entry : entries) {
        QByteArray path = entry.path.toUtf8();
        const bool escaped = path.contains('\\') || path.contains('\n') || path.contains('\r');
        // Backslashes are doubled first, so those added for line ends are not doubled again. A
        // path a\b gives a line that starts with a backslash and ends in a\\b.
        if (escaped)
            path.replace("\\", "\\\\").replace("\n", "\\n").replace("\r", "\\r");
        lines.append((escaped ? QByteArray("\\") : QByteArray()) + entry.sha256 + "  " + path + '\n');
    }
    // Sorted by path, as bytes: the order does not depend on the locale of whoever seals.
    std::sort(lines.begin(), lines.end(), [](const QByteArray &a, const QByteArray &b) {
        // The first double space ends the digest, so double spaces inside a path do no harm and
        // the leading backslash of an escaped line does not affect its place.
        const auto pathOf = [](const QByteArray &line) { return line.mid(line.indexOf("  ") + 2); };
        return pathOf(a) < pathOf(b);
    });
    return lines.join();
}

QByteArray info(quint32 volume, const QList<ItemDigests::Entry> &entries, const QDate &sealed)
{
    int first = 0;
    int last = 0;
    qint64 total = 0;
    QSet<std::pair<int, int>> items;
    for (const ItemDigests::Entry &entry : entries) {
        // Zero means no card seen yet. Cards 7, 3, 9 give the range 3-9, and an empty list gives
        // 0-0.
        first = first == 0 ? entry.card : std::min(first, entry.card);
        last = std::max(last, entry.card);
        total += entry.size;
        // One item can have several files: entries (7,1), (7,1), (7,2) count as 2 items and 3
        // files.
        items.insert({entry.card, entry.item});
    }
    QByteArray text;
    text += "volume: " + QByteArray::number(volume) + '\n';
    text += "folder: Ser" + QByteArray::number(volume) + '\n';
    text += "cards: " + QByteArray::number(first) + '-' + QByteArray::number(last) + '\n';
    text += "items: " + QByteArray::number(items.size()) + '\n';
    text += "files: " + QByteArray::number(entries.size()) + '\n';
    text += "total size: " + QByteArray::number(total) + " bytes\n";
    text += "sealed: " + sealed.toString(Qt::ISODate).toLatin1() + '\n';
    text += QByteArray("check: sha256sum -c ") + ManifestName + '\n';
    return text;
}

bool write(const QString &volumeFolder, quint32 volume, const QList<ItemDigests::Entry> &entries, QString *error)
{
    const QDir folder(volumeFolder);
    // If the info file fails, the manifest is not attempted, so a folder without a seal stays
    // unsealed.
    return DurableFile::replace(folder.filePath(QLatin1String(InfoName)), info(volume, entries, QDate::currentDate()), error)
        && DurableFile::replace(folder.filePath(QLatin1String(ManifestName)), manifest(entries), error);
}

bool copyInProgress(const QString &volumeFolder, const QByteArray &ownRun)
{
    // The copy program's lock files are ".movrel-<16 hex digits>.lock"; a live run holds an
    // open-file-description lock on its own.
    DIR *dir = ::opendir(QFile::encodeName(volumeFolder).constData());
    if (!dir)
        return false;
    QList<QByteArray> locks;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // The length check leaves exactly 16 characters for the run name. An empty ownRun equals
        // none of them, so no lock file is left out.
        if (name.startsWith(".movrel-") && name.endsWith(".lock") && name.size() == 8 + 16 + 5
            && name.mid(8, 16) != ownRun)
            locks.append(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(locks)) {
        const int fd = ::open((QFile::encodeName(volumeFolder) + '/' + name).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Zeroed start and length cover the whole file, and an open-file-description lock requires
        // l_pid to be 0.
        struct flock lock = {};
        lock.l_type = F_WRLCK;
        lock.l_whence = SEEK_SET;
        const bool taken = ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
        const int saved = errno;
        ::close(fd); // a lock taken here goes with the descriptor
        // Only a conflicting lock counts as a live run. A file left by a dead run can be locked
        // here, and other errors are passed over.
        if (!taken && (saved == EAGAIN || saved == EACCES))
            return true;
    }
    return false;
}

} // namespace VolumeSeal
