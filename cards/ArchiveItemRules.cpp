/*
 * Tests planned copy orders against two limits of the file system: a folder cannot be copied into
 * itself, and a stored name has a maximum length in bytes. Each order passes through both tests
 * and the offending sources are gathered, so one message names them all. It reads the file system
 * but changes nothing.
 */
#include "ArchiveItemRules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <climits>
#include <unistd.h>

namespace ArchiveItemRules {

namespace {

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The path with every link and "." or ".." resolved, also where its last parts do not exist
// yet (a volume folder that the card opens).
QString resolved(const QString &path)
{
    // Peels missing parts off the end until something exists, since canonicalFilePath() gives an
    // empty string for a missing path. With /srv linked to /mnt/a and no Ser4 yet, /srv/Ser4
    // becomes /mnt/a/Ser4.
    QString existing = QDir::cleanPath(QDir(path).absolutePath());
    QString rest;
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        // The root is its own parent; without this stop the loop would not end.
        if (info.path() == existing)
            return QDir::cleanPath(path);
        rest = QLatin1Char('/') + info.fileName() + rest;
        existing = info.path();
    }
    return QDir::cleanPath(QFileInfo(existing).canonicalFilePath() + rest);
}

bool holds(const QString &folder, const QString &path)
{
    // The added slash keeps /a/Ser1 from counting as inside /a/Ser.
    return path == folder || path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

qsizetype nameLimit(const QString &serverDir)
{
    const long limit = ::pathconf(QFile::encodeName(serverDir).constData(), _PC_NAME_MAX);
    // pathconf gives -1 on failure or when there is no fixed limit.
    return limit > 0 ? qsizetype(limit) : qsizetype(NAME_MAX);
}

} // namespace

QString refusal(const QString &serverDir, const QList<FileCopyRecord> &orders)
{
    const qsizetype limit = nameLimit(serverDir);
    QStringList holding;
    QStringList tooLong;
    for (const FileCopyRecord &order : orders) {
        const QString target = order.targetPath(FileCopyRecord::List::Archive);
        // Counted in encoded bytes, not characters: an Arabic letter takes two in UTF-8.
        if (QFile::encodeName(QFileInfo(target).fileName()).size() > limit)
            tooLong.append(nativePath(order.source));
        const QFileInfo source(order.source);
        if (source.isDir() && holds(resolved(order.source), resolved(order.destination)))
            holding.append(nativePath(order.source));
    }
    QStringList messages;
    if (!holding.isEmpty()) {
        messages.append(QStringLiteral("لا يمكن أرشفة البطاقة: المجلدات التالية تحوي مجلد خادم الملفات الذي تحفظ فيه، "
                                       "ولا ينسخ مجلد إلى داخله، فلم يحفظ شيء:\n%1")
                            .arg(holding.join(QLatin1Char('\n'))));
    }
    if (!tooLong.isEmpty()) {
        messages.append(QStringLiteral("لا يمكن أرشفة البطاقة: أسماء الملفات التالية أطول مما يتسع له خادم الملفات "
                                       "(%1 بايت للاسم مع رقم البطاقة ورقم العنصر)، فلم يحفظ شيء. "
                                       "اختصر الاسم ثم أعد المحاولة:\n%2")
                            .arg(limit)
                            .arg(tooLong.join(QLatin1Char('\n'))));
    }
    // With no findings this is an empty string, which planArchive passes on as no refusal.
    return messages.join(QLatin1String("\n\n"));
}

} // namespace ArchiveItemRules
