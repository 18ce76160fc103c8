#pragma once

#include <QByteArray>
#include <QString>

// Whole-file reads and replacing writes for the small fixed-size files. Reads tell a missing
// file apart from one that exists but cannot be read; writes go to a temporary file in the
// same folder that is flushed to the disk and renamed over the old file, the folder flushed
// after it (DurableFile), so a failed write leaves the old file whole and a finished one
// survives a power cut.
namespace FileBytes {

enum class ReadStatus { Ok, Missing, Failed };

struct ReadResult
{
    ReadStatus status = ReadStatus::Missing;
    QByteArray bytes; // at most the requested number of bytes; empty unless Ok
    QString error;    // set when Failed
};

// Reads the first maxBytes bytes of the file (fewer when the file is shorter). Memory follows
// the bytes read, not maxBytes.
ReadResult read(const QString &filePath, qint64 maxBytes);

// Replaces the file's content with bytes. The folder must exist; it is never created.
bool replace(const QString &filePath, const QByteArray &bytes, QString *error = nullptr);

} // namespace FileBytes
