/*
 * Checks a path, hands it to QDesktopServices and returns the first step that fails as a message
 * in Arabic; an empty string means the URL was handed over. Both ways of opening build a list of
 * MIME types, the file's own type first and its ancestors after it, and put them to xdg-mime one
 * by one until an answer lets the file through. These queries block the calling thread while they
 * run.
 */
#include "DesktopOpener.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QProcess>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

constexpr int QueryWaitMs = 5000;

} // namespace

QString DesktopOpener::open(const QString &path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return missingFileMessage(path);
    bool anyProgram = false;
    for (const QString &type : typesOf(path)) {
        const std::optional<QString> program = defaultProgram(type);
        // A query that could not be answered (nullopt) lets the file through just as a named
        // program does; only an empty answer moves on to the next type. If text/x-csv gives an
        // empty answer, text/plain is asked next.
        if (!program || !program->isEmpty()) {
            anyProgram = true;
            break;
        }
    }
    if (!anyProgram)
        return noProgramMessage(path);
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        return notOpenedMessage(path);
    return {};
}

QString DesktopOpener::openLocal(const QByteArray &localPath, const QString &shownPath)
{
    // O_NONBLOCK keeps the open of a pipe that has no writer from hanging, and O_NOCTTY keeps a
    // terminal device from becoming the controlling terminal of the process.
    const int fd = localPath.isEmpty() ? -1 : ::open(localPath.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return missingFileMessage(shownPath);
    // The type from the name as shown (its extension is the same) and, for a regular file,
    // from the content too; nothing else is read, as a device or a pipe may never answer.
    QFile file;
    // The QFile takes over the descriptor, so close() below also closes fd; fstat() has to run
    // before that.
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    struct stat info;
    const bool statOk = ::fstat(fd, &info) == 0;
    const QMimeDatabase mimes;
    const QMimeType type = statOk && S_ISDIR(info.st_mode) ? mimes.mimeTypeForName(QStringLiteral("inode/directory"))
        : statOk && S_ISREG(info.st_mode)                  ? mimes.mimeTypeForFileNameAndData(shownPath, &file)
                                                           : mimes.mimeTypeForFile(shownPath, QMimeDatabase::MatchExtension);
    file.close();
    QStringList types{type.name()};
    types += type.allAncestors();
    bool anyProgram = false;
    for (const QString &name : std::as_const(types)) {
        const std::optional<QString> program = defaultProgram(name);
        if (!program || !program->isEmpty()) {
            anyProgram = true;
            break;
        }
    }
    if (!anyProgram)
        return noProgramMessage(shownPath);
    // Built from the bytes, as a QString would lose those that are not UTF-8: the byte E9 becomes
    // %E9 and a literal % becomes %25, while / stays a separator.
    const QUrl url = QUrl::fromEncoded("file://" + localPath.toPercentEncoding("/"), QUrl::StrictMode);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        return notOpenedMessage(shownPath);
    return {};
}

QStringList DesktopOpener::typesOf(const QString &path)
{
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    QStringList types{type.name()};
    types += type.allAncestors();
    return types;
}

std::optional<QString> DesktopOpener::defaultProgram(const QString &mimeType)
{
    QProcess query;
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.setStandardErrorFile(QProcess::nullDevice());
    query.start(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!query.waitForStarted(QueryWaitMs))
        return std::nullopt;
    if (!query.waitForFinished(QueryWaitMs)) {
        query.kill();
        // Reaps the killed process before the QProcess is destroyed.
        query.waitForFinished();
        return std::nullopt;
    }
    if (query.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    // The output alone decides, whatever the exit code; trimming drops the line end, so an answer
    // that names nothing is empty.
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

QString DesktopOpener::missingFileMessage(const QString &path)
{
    return QStringLiteral("الملف غير موجود: ") + QDir::toNativeSeparators(path);
}

QString DesktopOpener::noProgramMessage(const QString &path)
{
    const QString suffix = QFileInfo(path).suffix();
    const QString kind = suffix.isEmpty() ? QStringLiteral("الملفات التي بلا امتداد")
                                          : QStringLiteral("ملفات ") + suffix.toUpper();
    return QStringLiteral("لا يوجد على هذا الجهاز برنامج يفتح ") + kind + QStringLiteral(":\n")
           + QDir::toNativeSeparators(path);
}

QString DesktopOpener::notOpenedMessage(const QString &path)
{
    return QStringLiteral("تعذر فتح الملف: ") + QDir::toNativeSeparators(path);
}
