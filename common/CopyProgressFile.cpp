/*
 * Turns copy progress into one fixed-length text line and back; read() hands the start of the file
 * to fromLine(), which gives a value only when the whole line parses.
 */
#include "CopyProgressFile.h"

#include <QFile>
#include <QList>

namespace {

// "items itemCount done total\n", each number zero-padded to its width.
constexpr int CountWidth = 10;
constexpr int ByteWidth = 19;
// Each width plus one for the space or newline after it: 2 * 11 + 2 * 20 = 62 bytes.
constexpr qsizetype LineLength = 2 * (CountWidth + 1) + 2 * (ByteWidth + 1);

QByteArray padded(qint64 value, int width)
{
    // A negative is written as 0, since a minus sign behind padding zeros would not parse.
    return QByteArray::number(qMax<qint64>(0, value)).rightJustified(width, '0', true);
}

} // namespace

QByteArray CopyProgressFile::toLine() const
{
    return padded(items, CountWidth) + ' ' + padded(itemCount, CountWidth) + ' ' + padded(done, ByteWidth) + ' '
        + padded(total, ByteWidth) + '\n';
}

std::optional<CopyProgressFile> CopyProgressFile::fromLine(const QByteArray &line)
{
    if (line.size() != LineLength || !line.endsWith('\n'))
        return std::nullopt;
    const QList<QByteArray> fields = line.chopped(1).split(' ');
    if (fields.size() != 4)
        return std::nullopt;
    bool ok[4] = {};
    CopyProgressFile progress;
    progress.items = fields[0].toInt(&ok[0]);
    progress.itemCount = fields[1].toInt(&ok[1]);
    progress.done = fields[2].toLongLong(&ok[2]);
    progress.total = fields[3].toLongLong(&ok[3]);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || progress.items < 0 || progress.itemCount < 0 || progress.done < 0
        || progress.total < 0)
        return std::nullopt;
    return progress;
}

std::optional<CopyProgressFile> CopyProgressFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Asks for one byte beyond a line, so a longer file fails the size check instead of passing as
    // its first 62 bytes.
    return fromLine(file.read(LineLength + 1));
}
