/*
 * Converts between the fixed-size records of a basket index and their fields, and turns a record's
 * name into a path. readFrom() takes the bytes from the first wanted record up to the last whole
 * one and hands them to decode() slice by slice. The names it returns are unchecked text until
 * filePath() has resolved them.
 */
#include "BasketIndexRecord.h"

#include "ContainedFile.h"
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
    // One byte less than the field, so the last byte stays zero. decode() also accepts a name
    // filling all 392 bytes; encoding such a name again shortens it.
    const QByteArray name = Cp1256::encodeFitting(fileName, FileNameSize - 1);
    record.replace(FileNameOffset, name.size(), name);
    return record;
}

QList<BasketIndexRecord> BasketIndexRecord::readFrom(const QString &indexPath, qsizetype first,
                                                     QString *error)
{
    if (first < 0) {
        if (error)
            *error = QStringLiteral("موضع السجل في فهرس السلة غير صحيح: %1").arg(first);
        return {};
    }
    const QFileInfo info(indexPath);
    // Gives a missing index its own message; openRegular() still decides whether an existing one
    // may be read.
    if (!info.exists()) {
        if (error)
            *error = QStringLiteral("ملف فهرس السلة %1 غير موجود").arg(nativePath(indexPath));
        return {};
    }
    // The index is a name in a shared folder too: a pipe or a link in its place is not read.
    QFile file;
    QString problem;
    if (!ContainedFile::openRegular(file, indexPath, &problem)) {
        if (error)
            *error = QStringLiteral("تعذر فتح ملف فهرس السلة %1: %2").arg(nativePath(indexPath), problem);
        return {};
    }
    // The division drops a partial record: 1000 bytes count as 2, so with first = 1 one record is
    // read, from offset 400.
    const qint64 count = file.size() / Size;
    // Nothing new since the last read is no error, and the error text is left untouched.
    if (first >= count)
        return {};
    QByteArray bytes;
    if (file.seek(qint64(first) * Size))
        bytes = file.read((count - first) * Size);
    // The error state is asked, not the byte count, since a file cut meanwhile also gives a short
    // read.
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
    const ContainedFile::Resolved resolved = ContainedFile::resolve(basketFolder, fileName);
    // Written on success too, so the returned path tells whether the name was accepted.
    if (reason)
        *reason = resolved.refusal;
    return resolved.path;
}
