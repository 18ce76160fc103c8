#include "PendingCopyList.h"

#include "ArchiveFiles.h"
#include "CardCounterLock.h"
#include "Database.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "SqlDialect.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>

#include <fcntl.h>
#include <unistd.h>

namespace {

using List = FileCopyRecord::List;

void setError(QString *error, const QString &message)
{
    if (error)
        *error = message;
}

QString listPath(const ArchiveContext &ctx)
{
    return InstallLayout::join(InstallLayout::comDir(ctx.appDir), FileCopyRecord::listFileName(List::Archive));
}

QString countPath(const ArchiveContext &ctx)
{
    return InstallLayout::join(InstallLayout::comDir(ctx.appDir), FileCopyRecord::countFileName(List::Archive));
}

// The card and item numbers of a key "12&3&".
std::optional<std::pair<int, int>> keyNumbers(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]{1,9})&([0-9]{1,9})&$"));
    const QRegularExpressionMatch match = pattern.match(key);
    if (!match.hasMatch())
        return std::nullopt;
    return std::make_pair(match.captured(1).toInt(), match.captured(2).toInt());
}

// Whether a stored item row stands for the order: the card and item of its key, in the
// volume folder of the file server that its destination names. False with *error when the
// table cannot be read.
bool isStored(const QSqlDatabase &db, const ArchiveContext &ctx, const FileCopyRecord &order, QString *error)
{
    static const QRegularExpression volumeName(QStringLiteral("^Ser[0-9]+$"));
    const std::optional<std::pair<int, int>> numbers = keyNumbers(order.key);
    const QString volume = QFileInfo(order.destination).fileName();
    if (!numbers || numbers->first <= 0 || !volumeName.match(volume).hasMatch()
        || InstallLayout::join(ctx.serverDir, volume) != QDir::cleanPath(order.destination)
        || !QDir::isAbsolutePath(order.source)) {
        return false;
    }
    QSqlQuery query(db);
    query.prepare(QStringLiteral("SELECT 1 FROM FILESERVER WHERE n1 = ? AND n2 = ? AND n3 <> 55 AND s7 = ?"));
    query.addBindValue(numbers->first);
    query.addBindValue(numbers->second);
    query.addBindValue(volume);
    if (!query.exec()) {
        setError(error, SqlDialect::current().errorMessage(query.lastError(),
                                                           Database::filePath(ctx.dataDir, DbFile::Arch)));
        return false;
    }
    return query.next();
}

// A renamed or replaced file survives a power cut only once its folder is on the disk too.
bool syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

QString PendingCopies::itemsText() const
{
    QMap<int, QStringList> byCard;
    for (const FileCopyRecord &order : orders) {
        // Each stored name is isolated as left-to-right text, so that its "&"s and its
        // extension stay in place inside the right-to-left line.
        if (const std::optional<std::pair<int, int>> numbers = keyNumbers(order.key))
            byCard[numbers->first].append(QChar(0x2066) + QFileInfo(order.targetPath(List::Archive)).fileName()
                                          + QChar(0x2069));
    }
    QStringList lines;
    for (auto it = byCard.cbegin(); it != byCard.cend(); ++it)
        lines.append(QStringLiteral("البطاقة رقم %1: %2").arg(it.key()).arg(it.value().join(QStringLiteral("، "))));
    return lines.join(QLatin1Char('\n'));
}

std::optional<PendingCopies> PendingCopyList::read(const ArchiveContext &ctx, QString *error, bool *unreadable)
{
    QString readError;
    if (unreadable)
        *unreadable = false;
    const auto failList = [&]() -> std::optional<PendingCopies> {
        setError(error, readError);
        if (unreadable)
            *unreadable = true;
        return std::nullopt;
    };
    // As for MovrelLauncher::listPending, only a count greater than 0 makes a list pending:
    // the installation medium leaves a count file that is no number at all (four zero bytes).
    if (!MovrelLauncher::listPending(InstallLayout::comDir(ctx.appDir), List::Archive))
        return std::nullopt;
    const std::optional<int> count = FileCopyRecord::readCount(countPath(ctx), &readError);
    if (!count)
        return failList();
    const std::optional<QList<FileCopyRecord>> records = FileCopyRecord::readList(listPath(ctx), *count, &readError);
    if (!records)
        return failList();
    QString dbError;
    const QSqlDatabase db = Database::connection(ctx.dataDir, DbFile::Arch, &dbError);
    if (!db.isValid()) {
        setError(error, dbError);
        return std::nullopt;
    }

    PendingCopies pending;
    bool pageKept = false;
    for (const FileCopyRecord &order : *records) {
        bool kept = false;
        if (order.key.isEmpty()) {
            kept = pageKept; // a companion folder travels with its page
        } else {
            kept = pageKept = isStored(db, ctx, order, &dbError);
            if (!dbError.isEmpty()) {
                setError(error, dbError);
                return std::nullopt;
            }
        }
        (kept ? pending.orders : pending.dropped).append(order);
    }
    return pending;
}

bool PendingCopyList::write(const ArchiveContext &ctx, const QList<FileCopyRecord> &orders, QString *error)
{
    // The count goes last: it is what makes the list pending.
    if (!FileCopyRecord::writeList(listPath(ctx), orders, error)
        || !FileCopyRecord::writeCount(countPath(ctx), int(orders.size()), error)) {
        return false;
    }
    if (!syncFolder(InstallLayout::comDir(ctx.appDir))) {
        setError(error, QStringLiteral("تعذر حفظ المجلد %1 على القرص")
                            .arg(QDir::toNativeSeparators(InstallLayout::comDir(ctx.appDir))));
        return false;
    }
    return true;
}

QString PendingCopyList::setAsideUnreadable(const ArchiveContext &ctx, const QString &why)
{
    const QString keptAs = MovrelLauncher::setAsideList(InstallLayout::comDir(ctx.appDir), List::Archive);
    QString message = QStringLiteral("تعذر قراءة قائمة النسخ التي تركها تشغيل سابق، فلم تنسخ ملفاتها: %1").arg(why);
    if (!keptAs.isEmpty())
        message += QLatin1Char('\n') + QStringLiteral("حفظت القائمة باسم %1").arg(QDir::toNativeSeparators(keptAs));
    return message;
}

QString PendingCopyList::handOver(const ArchiveContext &ctx, MovrelLauncher &launcher)
{
    if (!MovrelLauncher::listPending(InstallLayout::comDir(ctx.appDir), List::Archive))
        return QString();
    // An Add or Save in progress (another instance on this installation) may be writing the
    // list right now, its rows not yet committed: then the list is left to it, and whatever
    // stays pending goes with the next card.
    CardCounterLock lock(ctx.dataDir);
    if (lock.tryTake() != CardCounterLock::TryResult::Taken)
        return QString();
    QString error;
    bool unreadable = false;
    const std::optional<PendingCopies> pending = read(ctx, &error, &unreadable);
    if (!pending) {
        // A list shorter than its count, or one that cannot be read: nothing of it can be
        // copied, but it is kept for whoever looks into it. A database that cannot be
        // read leaves the list pending for the next try.
        if (unreadable)
            return setAsideUnreadable(ctx, error);
        return error;
    }
    const QString waiting = QStringLiteral("لم تنسخ بعد إلى خادم الملفات عناصر البطاقات التالية:\n%1\n")
                                .arg(pending->itemsText());
    if (!pending->dropped.isEmpty() && !write(ctx, pending->orders, &error))
        return waiting + error;
    if (pending->orders.isEmpty())
        return QString();
    if (launcher.start(List::Archive, &error))
        return QString();
    return waiting + error;
}
