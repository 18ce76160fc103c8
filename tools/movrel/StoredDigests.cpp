/*
 * Queues digests of stored files per batch and hands each batch to a background thread that writes
 * it to the database; a second thread runs audits on earlier volumes meanwhile. Both threads work
 * on containers they own plus the two directory paths, which are set only during construction, so
 * the caller can go on adding files. An empty data directory switches the recording, comparing and
 * sealing off. The numbers gathered while adding files later decide which volumes the closing
 * audit considers, so that audit belongs after the last addition.
 */
#include "StoredDigests.h"

#include "ArchiveAudit.h"
#include "DataFiles.h"
#include "Database.h"
#include "VolumeSeal.h"
#include "InstallLayout.h"
#include "ItemDigests.h"
#include "PathsRecord.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The volume number of a volume folder's path, when it lies in the file server.
std::optional<quint32> volumeOf(const QString &serverDir, const QString &folder)
{
    // At most nine digits, so the largest number, 999999999, fits quint32 and the conversion below
    // cannot overflow.
    static const QRegularExpression name(QStringLiteral("^Ser([0-9]{1,9})$"));
    const QFileInfo info(folder);
    if (QDir::cleanPath(info.path()) != QDir::cleanPath(serverDir))
        return std::nullopt;
    const QRegularExpressionMatch match = name.match(info.fileName());
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toUInt();
}

} // namespace

StoredDigests::StoredDigests(const QDir &com)
{
    const PathsRecord paths = PathsRecord::read(com.filePath(QStringLiteral("pathes.txt")));
    if (!paths.isConfigured())
        return;
    const QString dataDir = paths.field(PathsRecord::DataDir);
    if (!QFileInfo(dataDir).isDir())
        return;
    m_dataDir = dataDir;
    m_serverDir = paths.field(PathsRecord::ServerDir);
}

StoredDigests::~StoredDigests()
{
    // Destroying a joinable std::thread terminates the program, so both are joined here; a
    // recording error still held at this point is dropped.
    wait();
    if (m_sealing.joinable())
        m_sealing.join();
}

void StoredDigests::add(const FileCopyRecord &record, const QList<ItemCopier::StoredFile> &files)
{
    // A key that does not parse, or a destination that is not a volume folder directly under the
    // file server, is passed over silently: no digest is queued and the volume is not noted for
    // sealing.
    const std::optional<std::pair<int, int>> key = ItemDigests::keyOf(record.key);
    const std::optional<quint32> volume = volumeOf(m_serverDir, record.destination);
    if (!available() || !key || !volume)
        return;
    m_volumes.insert(*volume);
    const QString folder = QFileInfo(record.destination).fileName();
    for (const ItemCopier::StoredFile &file : files)
        m_waiting.append({key->first, key->second, file.path, folder, file.sha256, file.size});
}

QString StoredDigests::flush()
{
    // With nothing waiting, an earlier recording is not joined; its error stays for a later
    // flush() or wait().
    if (m_waiting.isEmpty())
        return QString();
    // One recording at a time, in the order of the batches.
    const QString previous = wait();
    // The previous thread has been joined by now; assigning to a joinable std::thread would
    // terminate the program. The batch moves into the lambda, so add() can fill m_waiting again
    // while it is written.
    m_recording = std::thread([this, entries = std::move(m_waiting)] {
        QString error;
        if (!ItemDigests::record(m_dataDir, entries, &error))
            m_recordingError = error;
        Database::closeThreadConnections();
    });
    m_waiting.clear();
    return previous;
}

QString StoredDigests::wait()
{
    if (!m_recording.joinable())
        return QString();
    m_recording.join();
    // The join makes reading the error race-free, and the exchange empties it so that each failure
    // is returned once.
    return std::exchange(m_recordingError, QString());
}

QStringList StoredDigests::differing(const QString &source, const QString &target,
                                     const QList<ItemCopier::StoredFile> &files) const
{
    if (!available())
        return {};
    // source = file server + "/SerN/" + stored name.
    const QString relative = QDir(QDir::cleanPath(m_serverDir)).relativeFilePath(QDir::cleanPath(source));
    // For Ser5/12&3&photos/a.jpg the volume is Ser5 and the rest is the stored name, from whose
    // start the key is parsed.
    const QString volume = relative.section(QLatin1Char('/'), 0, 0);
    const QString stored = relative.section(QLatin1Char('/'), 1);
    const std::optional<std::pair<int, int>> key = ItemDigests::keyOf(stored);
    if (relative.startsWith(QLatin1String("..")) || !volumeOf(m_serverDir, InstallLayout::join(m_serverDir, volume)) || !key)
        return {};
    const std::optional<QList<ItemDigests::Entry>> entries = ItemDigests::ofItem(m_dataDir, key->first, key->second);
    if (!entries)
        return {};
    QHash<QString, ItemDigests::Entry> byPath;
    for (const ItemDigests::Entry &entry : *entries) {
        // The item's entries may name other volumes; only those of the volume copied from may be
        // compared.
        if (entry.volume == volume)
            byPath.insert(entry.path, entry);
    }
    const QString copyName = QFileInfo(target).fileName();
    QStringList differ;
    for (const ItemCopier::StoredFile &file : files) {
        // The copy's path below its folder starts with its own name; the stored one with the stored name.
        const QString storedPath = stored + file.path.mid(copyName.size());
        const auto it = byPath.constFind(storedPath);
        // A file with no recorded digest is not reported, since there is nothing to compare it
        // with.
        if (it != byPath.cend() && (it->sha256 != file.sha256 || it->size != file.size))
            differ.append(QFileInfo(target).path() + QLatin1Char('/') + file.path);
    }
    return differ;
}

void StoredDigests::sealAhead(const QList<FileCopyRecord> &records, const QByteArray &ownRun)
{
    if (!available() || m_sealing.joinable())
        return;
    QSet<quint32> written;
    for (const FileCopyRecord &record : records) {
        if (const std::optional<quint32> volume = volumeOf(m_serverDir, record.destination))
            written.insert(*volume);
    }
    QSet<quint32> candidates;
    for (const quint32 v : std::as_const(written)) {
        // Writing into 5 and 6 gives only 4 here: 5 is still being filled by this run and is left
        // to seal().
        if (v > 1 && !written.contains(v - 1))
            candidates.insert(v - 1);
    }
    if (candidates.isEmpty())
        return;
    m_sealing = std::thread([this, candidates, ownRun] {
        sealVolumes(candidates, ownRun);
        Database::closeThreadConnections();
    });
}

void StoredDigests::seal(const QByteArray &ownRun)
{
    if (m_sealing.joinable())
        m_sealing.join();
    if (!available() || m_volumes.isEmpty())
        return;
    QSet<quint32> candidates;
    for (const quint32 v : std::as_const(m_volumes)) {
        candidates.insert(v);
        // Volumes 5 and 6 give 4, 5 and 6; volume 1 has no predecessor.
        if (v > 1)
            candidates.insert(v - 1);
    }
    sealVolumes(candidates, ownRun);
}

void StoredDigests::sealVolumes(const QSet<quint32> &candidates, const QByteArray &ownRun) const
{
    // Only a full volume (archiving has moved past it) without a seal is looked at.
    const std::optional<quint32> current =
        DataFiles::readNumber(InstallLayout::join(m_dataDir, QLatin1String(DataFiles::CurrentVolumeFile)));
    const ArchiveAudit audit(m_dataDir, m_serverDir);
    for (const quint32 v : std::as_const(candidates)) {
        // With current volume 6, volumes 4 and 5 go on to the audit if unsealed, while 6 is
        // skipped. If the current number cannot be read, every candidate is skipped.
        if (!current || v >= *current || VolumeSeal::isSealed(InstallLayout::join(m_serverDir, QStringLiteral("Ser%1").arg(v))))
            continue;
        ArchiveAudit::Options options;
        options.volume = v;
        options.rehash = false; // what it holds was checked on the medium when it was stored
        options.ownRun = ownRun;
        options.threads = 1;
        // A full volume that is not sound stays unsealed; the audit says why.
        audit.run(options);
    }
}
