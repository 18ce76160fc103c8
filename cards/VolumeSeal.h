#pragma once

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>

#include "ItemDigests.h"

// The seal of a full volume folder: "manifest-sha256.txt" (one line per stored file, its
// SHA-256, two spaces and its path below the volume folder, UTF-8, sorted by path: the format
// that `sha256sum -c` reads) and "volume-info.txt" (volume number, card range, item count,
// file count, total size, date sealed). A volume burned to removable media with its seal can be
// checked anywhere without this program.
//
// Sealing happens when archiving has moved on to the next volume and every item of the full
// one is stored with its digests: the copy program seals after its run, the audit seals what is
// left (an archive of an earlier version, a volume whose copies were stopped).
namespace VolumeSeal {

inline constexpr char ManifestName[] = "manifest-sha256.txt";
inline constexpr char InfoName[] = "volume-info.txt";

// Whether the volume folder carries a seal.
bool isSealed(const QString &volumeFolder);

// The manifest's text for these entries (paths escaped as sha256sum escapes them: a path with a
// backslash or a line end gets a leading backslash and "\\", "\n" inside).
QByteArray manifest(const QList<ItemDigests::Entry> &entries);

// The info file's text.
QByteArray info(quint32 volume, const QList<ItemDigests::Entry> &entries, const QDate &sealed);

// Writes both files into the folder (each flushed, renamed, and the folder flushed). The
// manifest goes last: a folder with a manifest is sealed. False with *error on failure.
bool write(const QString &volumeFolder, quint32 volume, const QList<ItemDigests::Entry> &entries,
           QString *error = nullptr);

// Whether a copy program other than the run named ownRun (its 16 hexadecimal digits; empty for
// none) is storing into the folder now: it holds the lock of its lock file there.
bool copyInProgress(const QString &volumeFolder, const QByteArray &ownRun = QByteArray());

} // namespace VolumeSeal
