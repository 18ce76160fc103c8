#include "SavedPageCopy.h"

#include "ContainedFile.h"
#include "ItemCopier.h"
#include "SavedPageLinks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A saved page is read whole to move its links; a larger file is no page a browser wrote.
constexpr qint64 LargestPage = qint64(256) << 20;

QString pageExtension(const QString &source)
{
    const QString name = QFileInfo(source).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1) : QString();
}

} // namespace

namespace SavedPageCopy {

QString companionOf(const FileCopyRecord &record, const QList<FileCopyRecord> &records)
{
    // As the card's archiving decides it: the extension as written.
    const QString extension = pageExtension(record.source);
    if (record.key.isEmpty() || (extension != QLatin1String("htm") && extension != QLatin1String("html")))
        return QString();
    const QString folder = record.source.chopped(extension.size() + 1) + QStringLiteral("_files");
    for (const FileCopyRecord &other : records) {
        if (&other != &record && other.key == record.key && other.source == folder)
            return QFileInfo(folder).fileName();
    }
    return QString();
}

QString copy(ItemCopier &copier, const FileCopyRecord &record, const QString &companion, const QString &target,
             QList<ItemCopier::StoredFile> *files)
{
    // Only a regular file is read, never blocking on a pipe put in the page's place.
    int openError = 0;
    unsigned kind = 0;
    const int fd = ContainedFile::openRegularDescriptor(QFile::encodeName(record.source), true, &openError, &kind);
    if (fd < 0 && openError == 0)
        return QStringLiteral("المصدر ليس ملفا عاديا: %1").arg(QDir::toNativeSeparators(record.source));
    QFile page;
    if (fd < 0 || !page.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (fd >= 0)
            ::close(fd);
        return QStringLiteral("تعذر فتح الملف المصدر %1: %2")
            .arg(QDir::toNativeSeparators(record.source), QString::fromLocal8Bit(std::strerror(openError)));
    }
    if (page.size() > LargestPage)
        return QStringLiteral("الصفحة %1 أكبر من أن تعدل روابطها").arg(QDir::toNativeSeparators(record.source));
    const QByteArray bytes = page.readAll();
    if (page.error() != QFileDevice::NoError)
        return QStringLiteral("تعذر قراءة الملف المصدر %1: %2").arg(QDir::toNativeSeparators(record.source), page.errorString());

    QTemporaryFile moved(QDir::current().filePath(QStringLiteral(".page-XXXXXX.htm")));
    const QByteArray written = SavedPageLinks::moveFolder(bytes, companion, record.key);
    if (!moved.open() || moved.write(written) != written.size() || !moved.flush())
        return QStringLiteral("تعذرت كتابة نسخة الصفحة %1: %2").arg(QDir::toNativeSeparators(moved.fileName()), moved.errorString());
    // The stored page gets the permissions of its source, as every stored copy does.
    struct stat st = {};
    if (::fstat(page.handle(), &st) == 0)
        ::fchmod(moved.handle(), (st.st_mode & 0777) | S_IRUSR | S_IWUSR);
    return copier.copy(moved.fileName(), target, files);
}

} // namespace SavedPageCopy
