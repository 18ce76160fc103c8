/*
 * Converts the agency list between memory and a file of fixed-size records laid back to back, with
 * no header or count. toBytes and fromBytes share the offsets below, so both directions must
 * change together. readAll checks the size of the whole file before it decodes anything, so a file
 * cut inside a record gives an error and no partial list.
 */
#include "AgencyRecord.h"

#include "Cp1256.h"
#include "FileBytes.h"

#include <QDir>
#include <QtEndian>

namespace {

// The fields leave no gap: 4 + 4 + 80 + 200 = 288, which is Size. Moving or resizing one makes
// existing files unreadable.
constexpr int NumberOffset = 0;
constexpr int KindOffset = 4;
constexpr int NameOffset = 8;
constexpr int NameSize = 80;
constexpr int FolderOffset = 88;
constexpr int FolderSize = 200;

// Puts text into a zero-terminated field, cut so that the terminator always fits.
void putText(QByteArray &record, int offset, int size, const QString &text)
{
    const QByteArray bytes = Cp1256::encodeFitting(text, size - 1);
    // Replaces as many bytes as it inserts, so the record keeps its length and the zeros after the
    // text remain.
    record.replace(offset, bytes.size(), bytes);
}

} // namespace

QByteArray AgencyRecord::toBytes() const
{
    QByteArray record(Size, '\0');
    qToLittleEndian<qint32>(number, record.data() + NumberOffset);
    qToLittleEndian<qint32>(kind, record.data() + KindOffset);
    putText(record, NameOffset, NameSize, name);
    putText(record, FolderOffset, FolderSize, folder);
    return record;
}

AgencyRecord AgencyRecord::fromBytes(const QByteArray &bytes)
{
    AgencyRecord record;
    // The fixed offsets below need a full record; sliced() must not run past the end.
    if (bytes.size() != Size)
        return record;
    record.number = qFromLittleEndian<qint32>(bytes.constData() + NumberOffset);
    record.kind = qFromLittleEndian<qint32>(bytes.constData() + KindOffset);
    const QByteArrayView view(bytes);
    record.name = Cp1256::decodeZeroTerminated(view.sliced(NameOffset, NameSize));
    record.folder = Cp1256::decodeZeroTerminated(view.sliced(FolderOffset, FolderSize));
    return record;
}

QList<AgencyRecord> AgencyRecord::readAll(const QString &filePath, QString *error)
{
    // The file is small (ten records after every save); a limit keeps a stray huge file from
    // being loaded whole.
    constexpr qint64 MaxBytes = qint64(Size) * 100000;
    // The extra byte exposes a file over the limit: 28,800,000 bytes pass, one more is refused
    // below.
    const FileBytes::ReadResult file = FileBytes::read(filePath, MaxBytes + 1);
    if (file.status == FileBytes::ReadStatus::Missing)
        return {};
    if (file.status == FileBytes::ReadStatus::Failed) {
        if (error)
            *error = file.error;
        return {};
    }
    // An empty file passes and gives no records; 600 bytes are two records and 24 bytes over, so
    // nothing is returned.
    if (file.bytes.size() % Size != 0 || file.bytes.size() > MaxBytes) {
        if (error)
            *error = QStringLiteral("الملف %1 تالف: حجمه ليس عددا كاملا من السجلات (%2 بايت للسجل)")
                         .arg(QDir::toNativeSeparators(filePath))
                         .arg(Size);
        return {};
    }
    QList<AgencyRecord> records;
    records.reserve(file.bytes.size() / Size);
    for (qsizetype offset = 0; offset < file.bytes.size(); offset += Size)
        records.append(fromBytes(file.bytes.sliced(offset, Size)));
    return records;
}

bool AgencyRecord::writeAll(const QString &filePath, const QList<AgencyRecord> &records,
                            QString *error)
{
    QByteArray bytes;
    bytes.reserve(records.size() * Size);
    for (const AgencyRecord &record : records)
        bytes += record.toBytes();
    // All records are encoded before the file is touched.
    return FileBytes::replace(filePath, bytes, error);
}
