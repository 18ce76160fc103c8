#include "ThumbnailStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QtEndian>

#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Sha256.h"

namespace {

const QByteArray Magic = QByteArrayLiteral("MQTHUMB1");
const QString Suffix = QStringLiteral(".thumb");
constexpr int DigestLength = 64; // hexadecimal SHA-256
constexpr quint32 MaxKeyLength = 64 * 1024;
constexpr int MaxBoxSide = 1024;

QString keyText(const QString &path, const ThumbnailStore::Version &version, QSize box)
{
    return QStringLiteral("%1\n%2\n%3\n%4x%5")
        .arg(path)
        .arg(version.size)
        .arg(version.modifiedNs)
        .arg(box.width())
        .arg(box.height());
}

bool boxUsable(QSize box)
{
    return box.width() > 0 && box.height() > 0 && box.width() <= MaxBoxSide && box.height() <= MaxBoxSide;
}

qint64 pixelBytes(QSize box)
{
    return qint64(box.width()) * box.height() * 4;
}

// The largest entry a thumbnail of box may need: the pixels even when they do not compress.
qint64 maxEntryBytes(QSize box)
{
    return Magic.size() + 4 + MaxKeyLength + 12 + 4 + pixelBytes(box) + pixelBytes(box) / 100 + 1024 + DigestLength;
}

void appendNumber(QByteArray &bytes, quint32 value)
{
    char raw[4];
    qToBigEndian(value, raw);
    bytes.append(raw, 4);
}

// Reads a big-endian number at *at and moves past it; false when the bytes end before it.
bool takeNumber(const QByteArray &bytes, qsizetype *at, quint32 *value)
{
    if (bytes.size() - *at < 4)
        return false;
    *value = qFromBigEndian<quint32>(bytes.constData() + *at);
    *at += 4;
    return true;
}

// The bytes of the entry at path: a regular file (never a link, a pipe or a device), of at
// most limit bytes; its time is refreshed, since it is being used. Empty when it is none.
QByteArray readEntry(const QString &path, qint64 limit)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray bytes;
    struct stat info {};
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0 && info.st_size <= limit) {
        try {
            bytes.resize(qsizetype(info.st_size));
        } catch (const std::bad_alloc &) {
            bytes.clear();
        }
        qsizetype done = 0;
        while (done < bytes.size()) {
            const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
            if (got <= 0)
                break;
            done += got;
        }
        if (done != bytes.size())
            bytes.clear();
        else
            ::futimens(fd, nullptr); // least recently used goes first
    }
    ::close(fd);
    return bytes;
}

// The thumbnail an entry's bytes hold when they are a whole record of key for box.
QImage parseEntry(const QByteArray &bytes, const QByteArray &key, QSize box)
{
    if (bytes.size() < Magic.size() + DigestLength || !bytes.startsWith(Magic))
        return {};
    const qsizetype recordSize = bytes.size() - DigestLength;
    if (Sha256::hexOf(QByteArrayView(bytes.constData(), recordSize)) != bytes.mid(recordSize))
        return {};
    const QByteArray record = bytes.left(recordSize);
    qsizetype at = Magic.size();
    quint32 keyLength = 0;
    quint32 width = 0;
    quint32 height = 0;
    quint32 packedLength = 0;
    if (!takeNumber(record, &at, &keyLength) || keyLength != quint32(key.size()) || record.size() - at < keyLength
        || QByteArrayView(record.constData() + at, keyLength) != key)
        return {};
    at += keyLength;
    if (!takeNumber(record, &at, &width) || !takeNumber(record, &at, &height) || width != quint32(box.width())
        || height != quint32(box.height()) || !takeNumber(record, &at, &packedLength)
        || packedLength != quint32(record.size() - at) || packedLength < 4)
        return {};
    // qUncompress allocates what the first four bytes announce: exactly the pixels, or nothing.
    if (qFromBigEndian<quint32>(record.constData() + at) != quint32(pixelBytes(box)))
        return {};
    const QByteArray pixels = qUncompress(reinterpret_cast<const uchar *>(record.constData() + at), qsizetype(packedLength));
    if (pixels.size() != pixelBytes(box))
        return {};
    QImage image(box, QImage::Format_RGB32);
    if (image.isNull())
        return {};
    const qsizetype line = qsizetype(box.width()) * 4;
    for (int y = 0; y < box.height(); ++y)
        std::memcpy(image.scanLine(y), pixels.constData() + y * line, size_t(line));
    return image;
}

} // namespace

ThumbnailStore::ThumbnailStore(const QString &folder, qint64 budgetBytes)
    : m_folder(folder)
    , m_budget(budgetBytes)
{
}

ThumbnailStore &ThumbnailStore::shared()
{
    static ThumbnailStore store([] {
        const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
        return base.isEmpty() ? QString() : QDir(base).filePath(QStringLiteral("marqelo/thumbnails"));
    }());
    return store;
}

bool ThumbnailStore::versionOf(const QString &path, Version *version)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    version->size = info.st_size;
    version->modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

QString ThumbnailStore::entryPath(const QString &path, const Version &version, QSize box) const
{
    if (m_folder.isEmpty())
        return {};
    return QDir(m_folder).filePath(QString::fromLatin1(Sha256::hexOf(keyText(path, version, box).toUtf8())) + Suffix);
}

QImage ThumbnailStore::find(const QString &path, const Version &version, QSize box) const
{
    if (m_folder.isEmpty() || !boxUsable(box))
        return {};
    const QByteArray key = keyText(path, version, box).toUtf8();
    if (quint32(key.size()) > MaxKeyLength)
        return {};
    const QString entry = entryPath(path, version, box);
    const QByteArray bytes = readEntry(entry, maxEntryBytes(box));
    if (bytes.isEmpty()) {
        // Anything else by that name (a link, a folder, an empty or oversized file) is no entry
        // and stands in the way of one.
        const QFileInfo info(entry);
        if (info.exists() || info.isSymLink())
            QFile::remove(entry);
        return {};
    }
    QImage image = parseEntry(bytes, key, box);
    if (image.isNull())
        QFile::remove(entry); // damaged: made again and written anew
    return image;
}

bool ThumbnailStore::store(const QString &path, const Version &version, QSize box, const QImage &thumbnail)
{
    if (m_folder.isEmpty() || !boxUsable(box) || thumbnail.size() != box)
        return false;
    const QByteArray key = keyText(path, version, box).toUtf8();
    if (quint32(key.size()) > MaxKeyLength)
        return false;
    if (!QDir().mkpath(m_folder))
        return false;
    const QFileInfo folderInfo(m_folder);
    if (folderInfo.isSymLink()
        || !QFile::setPermissions(m_folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;

    const QImage pixels = thumbnail.convertToFormat(QImage::Format_RGB32);
    QByteArray raw;
    raw.reserve(pixelBytes(box));
    for (int y = 0; y < box.height(); ++y)
        raw.append(reinterpret_cast<const char *>(pixels.constScanLine(y)), qsizetype(box.width()) * 4);
    const QByteArray packed = qCompress(raw, 6);
    if (packed.isEmpty())
        return false;
    QByteArray record = Magic;
    appendNumber(record, quint32(key.size()));
    record += key;
    appendNumber(record, quint32(box.width()));
    appendNumber(record, quint32(box.height()));
    appendNumber(record, quint32(packed.size()));
    record += packed;
    record += Sha256::hexOf(record);

    // Written whole under a name of its own, then renamed over the entry: a reader in another
    // thread or process sees the old entry, the new one, or none.
    const QString entry = entryPath(path, version, box);
    const QString temporary = QStringLiteral("%1.%2.%3.tmp")
                                  .arg(entry)
                                  .arg(QCoreApplication::applicationPid())
                                  .arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    QFile file(temporary);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) // never through a link planted there
        return false;
    const bool written = file.write(record) == record.size() && file.flush();
    file.close();
    if (!written || ::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(entry).constData()) != 0) {
        QFile::remove(temporary);
        return false;
    }
    trimIfOver(record.size());
    return true;
}

QImage ThumbnailStore::make(const QString &path, QSize box)
{
    Version before;
    if (!versionOf(path, &before))
        return ThumbnailMaker::make(path, box);
    const QImage kept = find(path, before, box);
    if (!kept.isNull())
        return kept;
    const ThumbnailMaker::Decoded decoded = ThumbnailMaker::decode(path, box);
    const QImage thumbnail = ThumbnailMaker::compose(decoded.image, box);
    // Only a picture that was read, and of the version looked at before: a file still being
    // written is tried again next time.
    Version after;
    if (decoded.originalSize.isValid() && !decoded.image.isNull() && versionOf(path, &after) && after == before)
        store(path, before, box, thumbnail);
    return thumbnail;
}

qint64 ThumbnailStore::bytesHeld() const
{
    qint64 bytes = 0;
    const QFileInfoList entries = QDir(m_folder).entryInfoList({QLatin1Char('*') + Suffix}, QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : entries)
        bytes += info.size();
    return bytes;
}

void ThumbnailStore::trimIfOver(qint64 added)
{
    QMutexLocker locker(&m_mutex);
    if (m_held >= 0 && m_held + added <= m_budget) {
        m_held += added;
        return;
    }
    // Counted afresh (other processes write to the folder too), newest first.
    QDir dir(m_folder);
    QFileInfoList entries = dir.entryInfoList({QLatin1Char('*') + Suffix}, QDir::Files | QDir::Hidden, QDir::Time);
    qint64 held = 0;
    for (const QFileInfo &info : entries)
        held += info.size();
    if (held > m_budget) {
        const qint64 target = m_budget / 4 * 3;
        while (!entries.isEmpty() && held > target) {
            const QFileInfo oldest = entries.takeLast();
            if (QFile::remove(oldest.filePath()))
                held -= oldest.size();
        }
        // What a writer that was killed left behind, once it is surely not being written.
        const QDateTime stale = QDateTime::currentDateTimeUtc().addSecs(-3600);
        for (const QFileInfo &info : dir.entryInfoList({QStringLiteral("*.tmp")}, QDir::Files | QDir::Hidden)) {
            if (info.lastModified().toUTC() < stale)
                QFile::remove(info.filePath());
        }
    }
    m_held = held;
}
