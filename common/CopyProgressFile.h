#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// How far a run of the copy program is, as it tells marqelo in COM/<program>.<pid>.progress
// (FileCopyRecord::progressFileName): the items of its list settled (stored or failed) and
// the work done, in bytes copied plus bytes read back for the check, out of the whole. The
// file is one line of fixed length, rewritten in place, so that a reader never finds it
// shorter; a line that does not read as one (a reader between two writes) is skipped.
struct CopyProgressFile
{
    int items = 0;     // settled
    int itemCount = 0; // in the list
    qint64 done = 0;   // bytes copied + bytes read back
    qint64 total = 0;  // twice the bytes of the sources; 0 when not known

    QByteArray toLine() const;
    static std::optional<CopyProgressFile> fromLine(const QByteArray &line);
    // The last line written to path; none when the file is missing or unreadable.
    static std::optional<CopyProgressFile> read(const QString &path);

    bool operator==(const CopyProgressFile &) const = default;
};
