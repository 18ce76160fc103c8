/*
 * Loads, edits and saves a fixed-size block of text fields held as one byte array. Reading accepts
 * only a block of exactly Size bytes and otherwise falls back to all zeros, so field offsets can
 * be used without further checks. Getter and setter share the offsets and limits worked out by
 * fieldSize and maxChars. Callers check a text with storableProblem before setField, which cuts it
 * silently.
 */
#include "PathsRecord.h"

#include "Cp1256.h"
#include "FileBytes.h"

#include <QDir>
#include <QStringList>

namespace {

constexpr char Marker[] = "***";
constexpr int MarkerSize = 3;

} // namespace

PathsRecord::PathsRecord()
    : m_bytes(Size, '\0')
{
}

PathsRecord PathsRecord::read(const QString &filePath, QString *error)
{
    const FileBytes::ReadResult file = FileBytes::read(filePath, Size);
    QString why;
    switch (file.status) {
    case FileBytes::ReadStatus::Missing:
        why = QStringLiteral("ملف المسارات %1 غير موجود").arg(QDir::toNativeSeparators(filePath));
        break;
    case FileBytes::ReadStatus::Failed:
        why = file.error;
        break;
    case FileBytes::ReadStatus::Ok:
        if (file.bytes.size() == Size)
            return fromBytes(file.bytes);
        why = QStringLiteral("ملف المسارات %1 ناقص: %2 بايت بدل %3")
                  .arg(QDir::toNativeSeparators(filePath))
                  .arg(file.bytes.size())
                  .arg(Size);
        break;
    }
    // Only the failing cases get here; a successful read has returned already and leaves *error
    // untouched.
    if (error)
        *error = why;
    return PathsRecord();
}

PathsRecord PathsRecord::fromBytes(const QByteArray &bytes)
{
    PathsRecord record;
    // Keeps m_bytes at Size bytes, which at(0) in isConfigured and sliced in field rely on.
    if (bytes.size() == Size)
        record.m_bytes = bytes;
    return record;
}

bool PathsRecord::write(const QString &filePath, QString *error) const
{
    return FileBytes::replace(filePath, m_bytes, error);
}

bool PathsRecord::isConfigured() const
{
    return m_bytes.at(0) != '\0';
}

int PathsRecord::fieldSize(Field f)
{
    // The enum values are the offsets themselves: SpareDir gives 720 - 480 = 240 bytes, and
    // StartDate, the last field, runs to the end of the record. A new offset has to be added here
    // too.
    switch (f) {
    case DataDir: return ServerDir - DataDir;
    case ServerDir: return ScanDir - ServerDir;
    case ScanDir: return FaxDir - ScanDir;
    case FaxDir: return SpareDir - FaxDir;
    case SpareDir: return Marking - SpareDir;
    case Marking: return StartDate - Marking;
    case StartDate: return Size - StartDate;
    }
    return 0;
}

int PathsRecord::maxChars(Field f)
{
    // Every folder field holds at most 116 characters, the wider third folder included.
    if (f == SpareDir)
        return fieldSize(DataDir) - MarkerSize - 1;
    return fieldSize(f) - MarkerSize - 1;
}

QString PathsRecord::storableProblem(Field f, const QString &text)
{
    const QString what = f == Marking ? QStringLiteral("نص تأشير الملفات") : QStringLiteral("مسار المجلد");
    if (text.size() > maxChars(f))
        return QStringLiteral("%1 طويل جداً (الحد %2 حرفاً): %3").arg(what).arg(maxChars(f)).arg(text);
    if (text.contains(QLatin1Char('*')))
        return QStringLiteral("%1 لا يجوز أن يحوي الحرف *: %2").arg(what, text);
    // Encoding and decoding again exposes a character the code page lacks, because it does not
    // come back as itself.
    if (Cp1256::decode(Cp1256::encode(text)) != text)
        return QStringLiteral("%1 يحوي أحرفاً لا يمكن حفظها في ملف المسارات: %2").arg(what, text);
    return {};
}

QString PathsRecord::field(Field f) const
{
    // The text ends at the first '*' inside the field; a zero byte before it also ends it.
    const QByteArrayView bytes = QByteArrayView(m_bytes).sliced(f, fieldSize(f));
    const qsizetype star = bytes.indexOf('*');
    if (star < 0)
        return {};
    return Cp1256::decodeZeroTerminated(bytes.first(star));
}

void PathsRecord::setField(Field f, const QString &text)
{
    // "/data" in DataDir takes 5 bytes, the marker 3 and the zero 1, so 111 zeros fill up the 120.
    // The block must have exactly the field's size, or replace would shift the fields behind it.
    QByteArray block = Cp1256::encodeFitting(text, maxChars(f));
    block += Marker;
    block.append('\0');
    block.append(fieldSize(f) - block.size(), '\0');
    m_bytes.replace(f, fieldSize(f), block);
}

QString PathsRecord::formatDate(const QDate &date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1/%2/%3").arg(date.day()).arg(date.month()).arg(date.year());
}

QDate PathsRecord::parseDate(const QString &text)
{
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts.at(i).trimmed().toInt(&ok);
        if (!ok)
            return {};
    }
    // QDate takes year, month, day, the reverse of the text. Numbers that form no real date, as in
    // "31/2/2024", give an invalid date.
    return QDate(numbers[2], numbers[1], numbers[0]);
}
