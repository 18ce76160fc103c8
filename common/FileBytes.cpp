#include "FileBytes.h"

#include "DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace FileBytes {

ReadResult read(const QString &filePath, qint64 maxBytes)
{
    ReadResult result;
    const QFileInfo info(filePath);
    if (!info.exists()) {
        result.status = ReadStatus::Missing;
        return result;
    }
    QFile file(filePath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        result.status = ReadStatus::Failed;
        result.error = QStringLiteral("تعذر فتح الملف %1: %2")
                           .arg(QDir::toNativeSeparators(filePath),
                                info.isDir() ? QStringLiteral("هذا مجلد وليس ملفًا") : file.errorString());
        return result;
    }
    // maxBytes may come from outside (a count times a record size): the buffer grows with what
    // the file really holds, never to maxBytes up front.
    constexpr qint64 Chunk = 64 << 10;
    while (maxBytes > 0) {
        const qsizetype before = result.bytes.size();
        const qint64 wanted = std::min(maxBytes, Chunk);
        result.bytes.resize(before + qsizetype(wanted));
        const qint64 n = file.read(result.bytes.data() + before, wanted);
        result.bytes.resize(before + qsizetype(std::max<qint64>(n, 0)));
        if (n <= 0)
            break;
        maxBytes -= n;
    }
    if (file.error() != QFileDevice::NoError) {
        result.status = ReadStatus::Failed;
        result.bytes.clear();
        result.error = QStringLiteral("تعذر قراءة الملف %1: %2")
                           .arg(QDir::toNativeSeparators(filePath), file.errorString());
        return result;
    }
    result.status = ReadStatus::Ok;
    return result;
}

bool replace(const QString &filePath, const QByteArray &bytes, QString *error)
{
    // Flushed, renamed and the folder flushed: what a caller reports as saved is on the disk.
    return DurableFile::replace(filePath, bytes, error);
}

} // namespace FileBytes
