/*
 * Converts copy orders between objects and their fixed-size records, and reads and writes the list
 * and count files that carry them. writeList joins the output of toBytes, and readList cuts the
 * file into slices of Size bytes for fromBytes. The list file does not hold its own record count,
 * so a reader calls readCount first and passes the number to readList. Disk access goes through
 * FileBytes, whose error texts are passed on to the caller.
 */
#include "FileCopyRecord.h"

#include "Cp1256.h"
#include "FileBytes.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>

namespace {

// Asks for at most size - 1 bytes, so the field's last byte stays zero. For the key that is 49
// bytes at offsets 4 to 52, with the zero at 53. The record must already be zero-filled, because
// nothing is written after the text.
void putText(QByteArray &record, int offset, int size, const QString &text)
{
    const QByteArray bytes = Cp1256::encodeFitting(text, size - 1);
    record.replace(offset, bytes.size(), bytes);
}

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

QByteArray FileCopyRecord::toBytes() const
{
    // The fill supplies the terminators and padding. The fields leave no gap: 4 + 50 = 54, 54 +
    // 180 = 234, 234 + 202 = 436.
    QByteArray record(Size, '\0');
    qToLittleEndian<qint32>(flag, record.data());
    putText(record, KeyOffset, KeySize, key);
    putText(record, SourceOffset, SourceSize, source);
    putText(record, DestinationOffset, DestinationSize, destination);
    return record;
}

FileCopyRecord FileCopyRecord::fromBytes(QByteArrayView bytes)
{
    FileCopyRecord record;
    // The result is then a default record, with empty texts but flag 1, so the flag does not show
    // that the conversion failed.
    if (bytes.size() != Size)
        return record;
    record.flag = qFromLittleEndian<qint32>(bytes.data());
    record.key = Cp1256::decodeZeroTerminated(bytes.sliced(KeyOffset, KeySize));
    record.source = Cp1256::decodeZeroTerminated(bytes.sliced(SourceOffset, SourceSize));
    record.destination = Cp1256::decodeZeroTerminated(bytes.sliced(DestinationOffset, DestinationSize));
    return record;
}

bool FileCopyRecord::fitsField(const QString &text, int fieldSize)
{
    const QByteArray bytes = Cp1256::encode(text);
    // Decoding back and comparing finds characters the code page lacks. An embedded zero is
    // refused because it would end the text early on reading. With a field of 50, 49 bytes fit and
    // 50 do not.
    return bytes.size() < fieldSize && !bytes.contains('\0') && Cp1256::decode(bytes) == text;
}

bool FileCopyRecord::fits() const
{
    return fitsField(key, KeySize) && fitsField(source, SourceSize)
        && fitsField(destination, DestinationSize);
}

QString FileCopyRecord::listFileName(List list)
{
    return list == List::Archive ? QStringLiteral("filelist.dat") : QStringLiteral("filelist2.dat");
}

QString FileCopyRecord::countFileName(List list)
{
    return list == List::Archive ? QStringLiteral("num.txt") : QStringLiteral("num2.txt");
}

QString FileCopyRecord::programName(List list)
{
    return list == List::Archive ? QStringLiteral("movrel") : QStringLiteral("movrel2");
}

QString FileCopyRecord::resultFileName(List list, qint64 pid)
{
    return programName(list) + QLatin1Char('.') + QString::number(pid) + QStringLiteral(".result");
}

QString FileCopyRecord::progressFileName(List list, qint64 pid)
{
    return programName(list) + QLatin1Char('.') + QString::number(pid) + QStringLiteral(".progress");
}

QString FileCopyRecord::targetPath(List list) const
{
    if (list == List::CopyOut)
        return destination;
    // Cleaning drops a trailing "/", without which a folder's last component would be empty.
    // Source "/a/scans/" with key "12&3&" and destination "/v" gives "/v/12&3&scans".
    const QString name = QFileInfo(QDir::cleanPath(source)).fileName();
    return destination + QLatin1Char('/') + key + name;
}

std::optional<QList<FileCopyRecord>> FileCopyRecord::readList(const QString &filePath, int count,
                                                              QString *error)
{
    if (count < 0) {
        if (error)
            *error = QStringLiteral("عدد أوامر النسخ غير صحيح: %1").arg(count);
        return std::nullopt;
    }
    // The count comes from outside: it is held against the list file's size before anything
    // is allocated for it (a count of 2147483647 would ask for 936 GB).
    const qint64 wanted = qint64(count) * Size;
    const auto shortList = [&](qint64 size) {
        if (error)
            *error = QStringLiteral("ملف قائمة النسخ %1 ناقص: يحوي %2 بايت والمطلوب %3 أمر نسخ")
                         .arg(nativePath(filePath))
                         .arg(size)
                         .arg(count);
        return std::nullopt;
    };
    const QFileInfo info(filePath);
    // A missing path or a folder passes this test and gets its own message from the read below.
    if (info.isFile() && info.size() < wanted)
        return shortList(info.size());
    const FileBytes::ReadResult file = FileBytes::read(filePath, wanted);
    // The size is tested again on what was really read, since the file can change after the first
    // check. The slicing loop below relies on it. Bytes beyond the wanted records are ignored.
    if (file.status == FileBytes::ReadStatus::Ok && file.bytes.size() < wanted)
        return shortList(file.bytes.size());
    if (file.status != FileBytes::ReadStatus::Ok) {
        if (error) {
            if (file.status == FileBytes::ReadStatus::Failed)
                *error = file.error;
            else
                *error = QStringLiteral("ملف قائمة النسخ %1 غير موجود").arg(nativePath(filePath));
        }
        return std::nullopt;
    }
    QList<FileCopyRecord> records;
    records.reserve(count);
    for (qint64 offset = 0; offset < wanted; offset += Size)
        records.append(fromBytes(QByteArrayView(file.bytes).sliced(offset, Size)));
    return records;
}

// Does not test fits(), so overlong texts are cut silently, and leaves the count file alone: the
// caller writes that afterwards with writeCount.
bool FileCopyRecord::writeList(const QString &filePath, const QList<FileCopyRecord> &records,
                               QString *error)
{
    QByteArray bytes;
    bytes.reserve(records.size() * Size);
    for (const FileCopyRecord &record : records)
        bytes += record.toBytes();
    return FileBytes::replace(filePath, bytes, error);
}

std::optional<int> FileCopyRecord::readCount(const QString &filePath, QString *error)
{
    const FileBytes::ReadResult file = FileBytes::read(filePath, 32);
    // The error text stays untouched here, which is how a caller tells a missing file from an
    // unreadable one.
    if (file.status == FileBytes::ReadStatus::Missing)
        return std::nullopt;
    if (file.status == FileBytes::ReadStatus::Failed) {
        if (error)
            *error = file.error;
        return std::nullopt;
    }
    bool ok = false;
    const QByteArray digits = file.bytes;
    const int count = digits.toInt(&ok);
    // toInt alone would accept a sign or surrounding spaces, so "+5" and "12" with a line end are
    // refused here. toInt in turn catches overflow, such as 2147483648.
    const bool onlyDigits = !digits.isEmpty()
        && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!ok || !onlyDigits) {
        if (error)
            *error = QStringLiteral("ملف عدد أوامر النسخ %1 لا يحوي عددا").arg(nativePath(filePath));
        return std::nullopt;
    }
    return count;
}

bool FileCopyRecord::writeCount(const QString &filePath, int count, QString *error)
{
    return FileBytes::replace(filePath, QByteArray::number(count), error);
}
