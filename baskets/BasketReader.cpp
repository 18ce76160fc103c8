/*
 * Turns positions in a basket's index into entries, and entries into decoded text. A caller takes
 * a range from entries(), which passes each record through entryOf() to settle its path or
 * refusal, and then hands an entry to textOf(), which reads and decodes the file. The index and
 * the text files are read through one retry loop; its settings are all that setRetry() changes,
 * and the reads themselves keep nothing between calls.
 */
#include "BasketReader.h"

#include "ContainedFile.h"
#include "Cp1256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStringDecoder>
#include <QThread>

QString BasketEntry::shownName() const
{
    // The later of the two separators wins: in a\b/c.txt they stand at 1 and 3, so the name starts
    // at 4. With neither, both searches give -1 and mid(0) returns the whole name.
    const qsizetype slash = qMax(fileName.lastIndexOf(QLatin1Char('\\')), fileName.lastIndexOf(QLatin1Char('/')));
    return fileName.mid(slash + 1);
}

QString BasketEntry::refusalText() const
{
    return QStringLiteral("سجل مرفوض، لم يفتح ملفه: ") + refusal;
}

BasketReader::BasketReader(const QString &folder, const QString &indexName)
    : m_folder(folder)
    , m_indexPath(QDir(folder).filePath(indexName))
{
}

void BasketReader::setRetry(int attempts, int delayMs)
{
    m_attempts = qMax(1, attempts);
    m_retryDelayMs = qMax(0, delayMs);
}

// Calls read until its result tests true or the attempts are used up, and returns the last result
// either way. The pause falls only between attempts: three attempts at 10 ms ask for 20 ms of
// sleep at most, on the calling thread. An optional that holds an empty value counts as success.
template <class Read>
auto BasketReader::withRetries(Read read) const -> decltype(read())
{
    for (int attempt = 1;; ++attempt) {
        auto result = read();
        if (result || attempt >= m_attempts)
            return result;
        QThread::msleep(m_retryDelayMs);
    }
}

std::optional<qsizetype> BasketReader::recordCount(QString *error) const
{
    return withRetries([this, error]() -> std::optional<qsizetype> {
        QFile file;
        if (!ContainedFile::openRegular(file, m_indexPath)) {
            // The same texts as the record reader's, which knows why.
            BasketIndexRecord::readFrom(m_indexPath, 0, error);
            if (error && error->isEmpty())
                *error = QStringLiteral("تعذر فتح ملف فهرس السلة %1").arg(QDir::toNativeSeparators(m_indexPath));
            return std::nullopt;
        }
        // Integer division leaves out a last record of which only some bytes have been appended.
        return file.size() / BasketIndexRecord::Size;
    });
}

std::optional<QList<BasketEntry>> BasketReader::entries(qsizetype first, qsizetype count, QString *error) const
{
    if (count <= 0)
        return QList<BasketEntry>();
    auto records = withRetries([this, first, error]() -> std::optional<QList<BasketIndexRecord>> {
        QString problem;
        QList<BasketIndexRecord> read = BasketIndexRecord::readFrom(m_indexPath, first, &problem);
        if (!problem.isEmpty()) {
            if (error)
                *error = problem;
            return std::nullopt;
        }
        return read;
    });
    if (!records)
        return std::nullopt;
    QList<BasketEntry> result;
    // The read above is given no count, so any surplus is dropped here. With first 40 and five
    // records read, a count of 20 yields positions 40 to 44.
    const qsizetype taken = qMin(count, records->size());
    result.reserve(taken);
    for (qsizetype i = 0; i < taken; ++i)
        result.append(entryOf(records->at(i), first + i));
    return result;
}

BasketEntry BasketReader::entryOf(const BasketIndexRecord &record, qsizetype position) const
{
    BasketEntry entry;
    entry.position = position;
    entry.sequence = record.sequence;
    entry.fileName = record.fileName;
    entry.path = record.filePath(m_folder, &entry.refusal);
    return entry;
}

std::optional<QString> BasketReader::textOf(const BasketEntry &entry, QString *error) const
{
    if (entry.isRefused()) {
        if (error)
            *error = entry.refusal;
        return std::nullopt;
    }
    auto bytes = withRetries([&entry, error]() -> std::optional<QByteArray> {
        // Opened without blocking and checked to be the regular file the record was resolved
        // to: a pipe or a link put in its place since is not read.
        QFile file;
        QString problem;
        if (!ContainedFile::openResolved(file, entry.path, &problem)) {
            if (error)
                *error = problem;
            return std::nullopt;
        }
        // An empty file still gives an optional with a value, so it is an empty text at the first
        // attempt and not a failure to retry.
        return file.read(TextLimit);
    });
    if (!bytes)
        return std::nullopt;
    const qsizetype zero = bytes->indexOf('\0');
    if (zero >= 0)
        bytes->truncate(zero);
    return decodeText(*bytes);
}

QString BasketReader::decodeText(const QByteArray &bytes)
{
    // Stateful: a character cut by the TextLimit bytes is left out rather than counted as an
    // error that would make the whole text read as another code page.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return Cp1256::decode(bytes);
}

bool BasketReader::isViewerPicture(const QString &path)
{
    static const QSet<QString> extensions{
        QStringLiteral("bmp"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("gif"),
        QStringLiteral("png"), QStringLiteral("ico"), QStringLiteral("tif"), QStringLiteral("tiff"),
        QStringLiteral("tga"), QStringLiteral("pcx"), QStringLiteral("wbmp"), QStringLiteral("wmf"),
        QStringLiteral("emf"), QStringLiteral("jp2"), QStringLiteral("j2k"), QStringLiteral("jpc"),
        QStringLiteral("j2c"), QStringLiteral("pgx"), QStringLiteral("ras"), QStringLiteral("pnm"),
        QStringLiteral("pgm"), QStringLiteral("ppm")};
    const QString name = QFileInfo(path).fileName();
    // Searched in the bare file name, so a dot in a folder name does not count. A name such as
    // .png has its dot at 0 and passes.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && extensions.contains(name.mid(dot + 1));
}
