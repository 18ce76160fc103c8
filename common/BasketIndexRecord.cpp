/*
 * Reads the records of a basket's index file from a given position on, and turns the file name in
 * a record into a path below the basket folder. readFrom skips the records before that position
 * and passes each whole slice to decode; filePath can then be asked of each result. filePath works
 * on the text alone and does not look whether the file exists. The caller keeps the reading
 * position, since nothing is remembered here.
 */
#include "BasketIndexRecord.h"

#include "Cp1256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// True for "C:\x" and for "C:x", which is relative to the current folder of that drive.
bool hasDriveLetter(const QString &name)
{
    return name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter();
}

} // namespace

BasketIndexRecord BasketIndexRecord::decode(QByteArrayView bytes)
{
    BasketIndexRecord record;
    if (bytes.size() != Size)
        return record;
    record.sequence = qFromLittleEndian<qint32>(bytes.data());
    record.fileName = Cp1256::decodeZeroTerminated(bytes.sliced(FileNameOffset, FileNameSize));
    return record;
}

QByteArray BasketIndexRecord::encode() const
{
    QByteArray record(Size, '\0');
    qToLittleEndian<qint32>(sequence, record.data());
    // At most 391 bytes, so the last byte of the field stays zero.
    const QByteArray name = Cp1256::encodeFitting(fileName, FileNameSize - 1);
    record.replace(FileNameOffset, name.size(), name);
    return record;
}

QList<BasketIndexRecord> BasketIndexRecord::readFrom(const QString &indexPath, qsizetype first,
                                                     QString *error)
{
    // A negative position would become a negative file offset in the seek below.
    if (first < 0) {
        if (error)
            *error = QStringLiteral("موضع السجل في فهرس السلة غير صحيح: %1").arg(first);
        return {};
    }
    const QFileInfo info(indexPath);
    if (!info.exists()) {
        if (error)
            *error = QStringLiteral("ملف فهرس السلة %1 غير موجود").arg(nativePath(indexPath));
        return {};
    }
    QFile file(indexPath);
    if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("تعذر فتح ملف فهرس السلة %1: %2")
                         .arg(nativePath(indexPath),
                              info.isDir() ? QStringLiteral("Is a directory") : file.errorString());
        return {};
    }
    // The division drops a partial record at the end: 1000 bytes count as 2 records, and the other
    // 200 bytes wait.
    const qint64 count = file.size() / Size;
    // Nothing new is not an error, even when the file is now shorter than the caller's position.
    if (first >= count)
        return {};
    QByteArray bytes;
    // The length comes from the count taken above, so records appended since then are left for the
    // next call.
    if (file.seek(qint64(first) * Size))
        bytes = file.read((count - first) * Size);
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = QStringLiteral("تعذر قراءة ملف فهرس السلة %1: %2")
                         .arg(nativePath(indexPath), file.errorString());
        return {};
    }
    // Fewer bytes than the size promised (the file was cut meanwhile): whole records only.
    QList<BasketIndexRecord> records;
    records.reserve(bytes.size() / Size);
    for (qsizetype offset = 0; offset + Size <= bytes.size(); offset += Size)
        records.append(decode(QByteArrayView(bytes).sliced(offset, Size)));
    return records;
}

QString BasketIndexRecord::filePath(const QString &basketFolder, QString *reason) const
{
    const auto refuse = [reason](const QString &why) {
        if (reason)
            *reason = why;
        return QString();
    };
    QString name = fileName;
    // Done before the checks, so they need to know only one separator.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // As the capture program wrote it, kept left to right inside the Arabic message.
    const QString shown = QChar(0x2066) + fileName + QChar(0x2069); // LRI ... PDI
    if (basketFolder.isEmpty())
        return refuse(QStringLiteral("مجلد السلة غير محدد"));
    if (name.isEmpty())
        return refuse(QStringLiteral("سجل في فهرس السلة لا يحوي اسم ملف"));
    // "\x", "\\server\x" and "C:x" all point outside the folder on the capture program's side.
    if (name.startsWith(QLatin1Char('/')) || hasDriveLetter(name))
        return refuse(QStringLiteral("اسم الملف «%1» في فهرس السلة مسار كامل، والمقبول اسم داخل مجلد السلة")
                          .arg(shown));
    // Compares whole segments: "a..b.jpg" passes, while "sub/../x.jpg" is refused although it
    // would end inside the folder. This must precede cleanPath, which would resolve the ".." and
    // hide it.
    if (name.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return refuse(QStringLiteral("اسم الملف «%1» في فهرس السلة يشير إلى خارج مجلد السلة")
                          .arg(shown));
    const QString cleaned = QDir::cleanPath(name);
    // A name such as "." would otherwise yield the basket folder itself as the file.
    if (cleaned == QLatin1String("."))
        return refuse(QStringLiteral("اسم الملف «%1» في فهرس السلة لا يسمي ملفا داخل مجلد السلة")
                          .arg(shown));
    // The outer cleanPath also removes the double separator that a folder ending in "/" would
    // leave.
    return QDir::cleanPath(basketFolder + QLatin1Char('/') + cleaned);
}
