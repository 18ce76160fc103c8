/*
 * Puts dropped files into a basket one path at a time, first the file and then its index record,
 * so that a record never names a copy that is still being written. copyIn drives the work:
 * copyFile completes the copy under a temporary name and gives it a free one, then appendRecord
 * locks the index and adds one record at its end. A failure concerns its own path alone; its
 * message joins Result::problems and the loop goes on. No state is kept between calls except what
 * lies in the folder.
 */
#include "BasketDrop.h"

#include "BasketIndexRecord.h"
#include "BasketReader.h"
#include "Cp1256.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QThread>
#include <QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace BasketDrop {

namespace {

// A capture program writing a record is waited for this long before the drop is refused.
constexpr int PartialTries = 10;
// The tenth look gives up without sleeping, so the wait is at most nine sleeps of 50 ms, about 450
// ms, with the index locked throughout.
constexpr int PartialWaitMs = 50;
constexpr qint64 CopyChunk = 1 << 20;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString systemText(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

// The round trip through the code page finds characters it lacks: they do not come back as they
// went in. The strict comparison leaves one byte of the field free, the same limit (FileNameSize -
// 1) that copyFile tells the user.
bool fitsIndex(const QString &name)
{
    const QByteArray bytes = Cp1256::encode(name);
    return bytes.size() < BasketIndexRecord::FileNameSize && Cp1256::decode(bytes) == name
           && !bytes.contains('\0');
}

// The n-th name tried for a file: its own, then "base (n).ext".
QString candidate(const QString &fileName, int n)
{
    if (n == 1)
        return fileName;
    // The last dot counts, and not one at the very start: "scan.tar.gz" becomes "scan.tar (2).gz",
    // while ".notes" has no extension and becomes ".notes (2)".
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const bool hasExtension = dot > 0;
    const QString base = hasExtension ? fileName.left(dot) : fileName;
    const QString extension = hasExtension ? fileName.mid(dot) : QString();
    return base + QStringLiteral(" (%1)").arg(n) + extension;
}

// exists() follows links and is false for one whose target is gone; isSymLink() makes such a name
// count as taken too.
bool taken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Flushing a file does not flush its name, which lives in the folder, hence a separate fsync. A
// failure is ignored: the file already has its name by then.
void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies source into folder under a free name derived from its own; the name given, or empty
// with *error.
QString copyFile(const QString &source, const QString &folder, QString *error)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("تعذرت قراءة الملف %1: %2").arg(shown(source), in.errorString());
        return {};
    }
    // Made inside the basket folder because neither a hard link nor a plain rename can cross file
    // systems. Its automatic removal cleans up on each early return; after a successful link it
    // drops just the temporary name, and the contents stay under the new one.
    QTemporaryFile copy(QDir(folder).filePath(QStringLiteral(".marqelo-drop-XXXXXX")));
    if (!copy.open()) {
        *error = QStringLiteral("تعذرت الكتابة في مجلد السلة %1: %2").arg(shown(folder), copy.errorString());
        return {};
    }
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(CopyChunk);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError) {
            *error = QStringLiteral("تعذرت قراءة الملف %1: %2").arg(shown(source), in.errorString());
            return {};
        }
        if (copy.write(chunk) != chunk.size()) {
            *error = QStringLiteral("تعذر نسخ الملف %1 الى السلة: %2").arg(shown(source), copy.errorString());
            return {};
        }
    }
    // flush() hands Qt's buffer to the system and fsync() puts it on the disk; both come before
    // the naming, so that a crash cannot leave a final name on half a file.
    if (!copy.flush() || ::fsync(copy.handle()) != 0) {
        *error = QStringLiteral("تعذر نسخ الملف %1 الى السلة: %2").arg(shown(source), systemText(errno));
        return {};
    }
    const QString own = QFileInfo(source).fileName();
    for (int n = 1; n < 10000; ++n) {
        const QString name = candidate(own, n);
        const QString target = QDir(folder).filePath(name);
        if (taken(target))
            continue;
        // Checked for each candidate, since " (2)" can push a name that fitted past the field. It
        // ends the search, as higher numbers make the name no shorter.
        if (!fitsIndex(name)) {
            *error = QStringLiteral("اسم الملف %1 لا يكتب في فهرس السلة (حروف خارج الترميز 1256 أو اسم أطول "
                                    "من %2 بايت)، فلم ينسخ. غير اسمه ثم أعد السحب.")
                         .arg(shown(source))
                         .arg(BasketIndexRecord::FileNameSize - 1);
            return {};
        }
        // The name as the basket will read it back from its record ("\" is a separator there).
        QString reason;
        if (name.contains(QLatin1Char('\\'))
            || BasketIndexRecord{0, name}.filePath(folder, &reason).isEmpty()) {
            *error = QStringLiteral("اسم الملف %1 لا تقبله السلة%2، فلم ينسخ. غير اسمه ثم أعد السحب.")
                         .arg(shown(source), reason.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(reason));
            return {};
        }
        // A link never replaces a file: one that appeared under the name meanwhile stays.
        if (::link(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(target).constData()) == 0) {
            syncFolder(folder);
            return name;
        }
        // Another drop took the name between the look and the link: try the next number.
        if (errno == EEXIST)
            continue;
        // A file system without links: renamed, after looking once more.
        if (taken(target))
            continue;
        // Off, so that the destructor does not go after the temporary name once the file has
        // moved; on again below if the rename fails, so that the copy is still cleaned up.
        copy.setAutoRemove(false);
        if (QFile::rename(copy.fileName(), target)) {
            syncFolder(folder);
            return name;
        }
        copy.setAutoRemove(true);
        *error = QStringLiteral("تعذر نسخ الملف %1 الى السلة: %2").arg(shown(source), copy.errorString());
        return {};
    }
    *error = QStringLiteral("لا يوجد اسم متاح للملف %1 في السلة").arg(shown(source));
    return {};
}

// Appends the record of name to the index; false with *error.
bool appendRecord(const QString &indexPath, const QString &name, QString *error)
{
    // O_APPEND places the write at the end as it is at that moment, even if the index grew since
    // it was measured. O_NOFOLLOW refuses an index that is itself a link, and O_CREAT starts an
    // empty one where there is none.
    const int fd = ::open(QFile::encodeName(indexPath).constData(),
                          O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        *error = QStringLiteral("تعذر فتح فهرس السلة %1: %2").arg(shown(indexPath), systemText(errno));
        return false;
    }
    // The message is built before this runs, so close() cannot disturb the errno that it reports.
    const auto fail = [&](const QString &message) {
        ::close(fd); // drops the lock
        *error = message;
        return false;
    };
    struct stat info{};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return fail(QStringLiteral("فهرس السلة %1 ليس ملفا عاديا").arg(shown(indexPath)));
    // Workstations dropping into one basket at once take turns.
    if (::flock(fd, LOCK_EX) != 0)
        return fail(QStringLiteral("تعذر قفل فهرس السلة %1: %2").arg(shown(indexPath), systemText(errno)));
    // The size is read anew each round, because the lock does not hold back the capture program. A
    // remainder means a record is half written; appending then would put every later record out of
    // step.
    for (int attempt = 0;; ++attempt) {
        if (::fstat(fd, &info) != 0)
            return fail(QStringLiteral("تعذرت قراءة فهرس السلة %1: %2").arg(shown(indexPath), systemText(errno)));
        if (info.st_size % BasketIndexRecord::Size == 0)
            break;
        if (attempt + 1 >= PartialTries) {
            return fail(QStringLiteral("برنامج الالتقاط يكتب في فهرس السلة %1 الآن، فلم يضف الملف %2. "
                                       "أعد السحب بعد لحظات.")
                            .arg(shown(indexPath), name));
        }
        QThread::msleep(PartialWaitMs);
    }
    // An empty index starts at 0. Otherwise the first four bytes of the last record give the
    // number to follow: 41 there makes this one 42.
    qint32 sequence = 0;
    if (info.st_size >= BasketIndexRecord::Size) {
        char last[4];
        if (::pread(fd, last, sizeof last, info.st_size - BasketIndexRecord::Size) == qint64(sizeof last))
            sequence = qFromLittleEndian<qint32>(last) + 1;
    }
    // The lock is held until fsync() returns, so the next workstation measures an index that
    // already holds this record.
    const QByteArray record = BasketIndexRecord{sequence, name}.encode();
    if (::write(fd, record.constData(), size_t(record.size())) != record.size() || ::fsync(fd) != 0)
        return fail(QStringLiteral("تعذرت الكتابة في فهرس السلة %1: %2").arg(shown(indexPath), systemText(errno)));
    ::close(fd);
    return true;
}

} // namespace

Result copyIn(const QString &folder, const QString &indexName, const QStringList &paths)
{
    Result result;
    QStringList problems;
    QStringList folders;
    const QString indexPath = BasketReader(folder, indexName).indexPath();
    for (const QString &path : paths) {
        const QFileInfo source(path);
        if (source.isDir()) {
            folders.append(shown(path));
            continue;
        }
        if (!source.isFile()) {
            problems.append(QStringLiteral("الملف %1 غير موجود").arg(shown(path)));
            continue;
        }
        QString error;
        const QString name = copyFile(path, folder, &error);
        if (name.isEmpty()) {
            problems.append(error);
            continue;
        }
        // With no index name there is no record to write, and the copy alone completes the drop.
        if (!indexName.isEmpty() && !appendRecord(indexPath, name, &error)) {
            // Not listed, not kept: a file the index does not name would never show.
            QFile::remove(QDir(folder).filePath(name));
            problems.append(error);
            continue;
        }
        result.copied.append(name);
    }
    if (!folders.isEmpty()) {
        problems.prepend(QStringLiteral("السلة تأخذ ملفات لا مجلدات، فلم تنسخ المجلدات التالية:\n%1")
                             .arg(folders.join(QLatin1Char('\n'))));
    }
    result.problems = problems.join(QLatin1Char('\n'));
    return result;
}

} // namespace BasketDrop
