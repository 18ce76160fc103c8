#include "ArchiveFiles.h"

#include "ArchiveItemRules.h"
#include "ArchivedSources.h"
#include "ContainedFile.h"
#include "CDFSet.h"
#include "CardFiles.h"
#include "ClassMarks.h"
#include "DataFiles.h"
#include "Database.h"
#include "ExtensionIcon.h"
#include "FileCopyRecord.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "PendingCopyList.h"
#include "WriteTransaction.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <limits>

namespace {

using List = FileCopyRecord::List;

QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString volumeFolderName(quint32 volume)
{
    return QStringLiteral("Ser") + QString::number(volume);
}

// A row's size as the volume rule counts it: an unsigned 32-bit byte count.
quint64 ruleSize(qint64 size)
{
    return quint64(std::clamp<qint64>(size, 0, std::numeric_limits<quint32>::max()));
}

// One attachment row to store, with everything both passes decide about it.
struct PlannedItem
{
    qsizetype rowIndex = 0;
    int item = 0;
    quint32 volume = 0;
    QString source;
    QString destination;
    QString extension; // as written; upper-cased for `s8`
    QString companion; // the web page's "_files" folder, when there is one
};

QString sourcePathOf(const AttachmentRow &row)
{
    if (row.sourceFolder.isEmpty() || row.name.isEmpty())
        return QString();
    const QString path = QDir::cleanPath(row.sourceFolder + QLatin1Char('/') + row.name);
    return QDir::isAbsolutePath(path) ? path : QString();
}

ArchiveResult refuse(const QString &message)
{
    ArchiveResult result;
    result.error = message;
    return result;
}

// Writes one FILESERVER row for a planned item through the open record set.
bool addRow(CDFSet &set, const CardFields &card, const QString &marks, const AttachmentRow &row,
            const PlannedItem &plan, const QDateTime &today)
{
    if (!set.addNew())
        return false;
    const QString ext = plan.extension.toUpper();
    set.m_n1 = card.number;
    set.m_n2 = plan.item;
    set.m_s1 = marks;
    set.m_s2 = card.name;
    set.m_s3 = card.notes;
    set.m_s4 = card.editor;
    set.m_n6 = int(std::clamp<qint64>(row.size, 0, std::numeric_limits<qint32>::max()));
    set.m_s5 = row.name;
    set.m_s6 = row.keywords;
    set.m_s7 = volumeFolderName(plan.volume);
    set.m_d2 = today;
    set.m_m3 = row.description;
    set.m_d1 = card.date.isValid() ? card.date.startOfDay() : QDateTime();
    set.m_s8 = ext;
    set.m_n5 = ExtensionIcon(ext);
    // A folder is a folder, a picture a picture and any other file (a saved web page) a file,
    // however it reached the card: the icon of an item that the viewer or the browser handed
    // over tells only where it came from.
    if (QFileInfo(plan.source).isDir()) {
        set.m_n3 = FolderItem;
        set.m_n5 = FolderItem;
    } else {
        set.m_n3 = isImageExtension(ext) ? PictureItem : FileItem;
        // The file's version, by which a basket recognises the files it still holds as archived.
        const ArchivedSources::Version source = ArchivedSources::versionOf(plan.source);
        set.m_s9 = source.isValid() ? source.path : QString();
        set.m_s12 = ArchivedSources::versionText(source);
    }
    return set.update();
}

// Everything the two passes decide before anything is written.
struct ArchivePlan
{
    quint32 startVolume = 0;
    quint32 volume = 0; // the last volume used
    QList<PlannedItem> items;
    QList<FileCopyRecord> orders;
    int nextItem = 0;
};

// Plans the rows not yet archived for card `cardNumber`; the refusal when they cannot be
// stored. Reads the data files and the size of the current volume; writes nothing.
QString planArchive(const ArchiveContext &ctx, int cardNumber, int firstItem, const QList<AttachmentRow> &rows,
                    ArchivePlan *out)
{
    const QString comDir = InstallLayout::comDir(ctx.appDir);
    const QString volumePath = InstallLayout::join(ctx.dataDir, QLatin1String(DataFiles::CurrentVolumeFile));
    const QString limitPath = InstallLayout::join(ctx.dataDir, QLatin1String(DataFiles::VolumeSizeFile));

    if (!QFileInfo(comDir).isDir())
        return QStringLiteral("المجلد %1 غير موجود: لا يمكن تسليم قائمة النسخ").arg(nativePath(comDir));
    if (ctx.serverDir.isEmpty() || !QFileInfo(ctx.serverDir).isDir())
        return QStringLiteral("مجلد خادم الملفات %1 غير موجود").arg(nativePath(ctx.serverDir));
    const std::optional<quint32> startVolume = DataFiles::readNumber(volumePath);
    if (!startVolume)
        return QStringLiteral("ملف رقم المجلد الحالي %1 غير موجود أو تالف").arg(nativePath(volumePath));
    const std::optional<quint32> limitValue = DataFiles::readNumber(limitPath);
    if (!limitValue)
        return QStringLiteral("ملف حجم المجلد %1 غير موجود أو تالف").arg(nativePath(limitPath));
    const quint64 limit = *limitValue;

    const quint64 used = ctx.volumeUse && ctx.volumeUse->first == *startVolume
        ? ctx.volumeUse->second
        : quint64(CardFiles::FolderSize(InstallLayout::join(ctx.serverDir, volumeFolderName(*startVolume))));

    // Both passes of the volume rule, on the same sizes in the same order: an item that
    // does not fit into what is left of the current volume opens the next one.
    ArchivePlan &plan = *out;
    plan.startVolume = *startVolume;
    QStringList unfit;
    QStringList exchanged;
    quint32 volume = *startVolume;
    quint64 total = used;
    int item = firstItem;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const AttachmentRow &row = rows.at(i);
        if (row.archived)
            continue;
        const quint64 size = ruleSize(row.size);
        if (total + size > limit) {
            ++volume;
            total = size;
        } else {
            total += size;
        }
        PlannedItem planned;
        planned.rowIndex = i;
        planned.item = item++;
        planned.volume = volume;
        planned.source = sourcePathOf(row);
        planned.destination = InstallLayout::join(ctx.serverDir, volumeFolderName(volume));
        planned.extension = CardFiles::extensionOf(row.name);
        if (planned.source.isEmpty())
            return QStringLiteral("لا يعرف مسار الملف %1 كاملا").arg(row.sourceFolder + row.name);
        // A file that is gone is said as such below; one that is there must still be the
        // file that was handed over.
        const QFileInfo present(planned.source);
        if (row.fromOutside && (present.exists() || present.isSymLink())) {
            if (const QString changed = ContainedFile::recheck(planned.source); !changed.isEmpty())
                exchanged.append(changed);
        }
        const QString key = QString::number(cardNumber) + QLatin1Char('&') + QString::number(planned.item)
            + QLatin1Char('&');
        FileCopyRecord order{1, key, planned.source, planned.destination};
        if (!order.fits())
            unfit.append(nativePath(planned.source));
        plan.orders.append(order);
        if (planned.extension == QLatin1String("html") || planned.extension == QLatin1String("htm")) {
            const QString files = planned.source.chopped(planned.extension.size() + 1) + QStringLiteral("_files");
            // A page from outside takes only a folder of its own place along, never one that a
            // link leads to.
            const bool ownFolder = !row.fromOutside
                || !ContainedFile::resolve(row.sourceFolder, QFileInfo(files).fileName(), ContainedFile::Kind::Folder)
                        .isRefused();
            if (ownFolder && QFileInfo(files).isDir()) {
                planned.companion = files;
                // Under the item's key, as the page: two cards' pages of one name do not share
                // one folder in a volume. The copy program leads the stored page's links there.
                FileCopyRecord folder{1, key, files, planned.destination};
                if (!folder.fits())
                    unfit.append(nativePath(files));
                plan.orders.append(folder);
            }
        }
        plan.items.append(planned);
    }
    plan.volume = volume;
    plan.nextItem = item;
    if (!exchanged.isEmpty()) {
        return QStringLiteral("لا يمكن أرشفة البطاقة: تغيرت الملفات التالية بعد تسليمها للبطاقة، فلم يحفظ شيء. "
                              "احذفها من البطاقة ثم سلمها من جديد:\n%1")
            .arg(exchanged.join(QLatin1Char('\n')));
    }
    if (!unfit.isEmpty()) {
        return QStringLiteral("لا يمكن أرشفة البطاقة: مسارات الملفات التالية أطول مما تتسع له قائمة النسخ "
                              "(%1 بايت للمصدر و%2 للمجلد الهدف) أو فيها حروف لا تكتب بترميز 1256، "
                              "فلم يحفظ شيء:\n%3")
            .arg(FileCopyRecord::SourceSize - 1)
            .arg(FileCopyRecord::DestinationSize - 1)
            .arg(unfit.join(QLatin1Char('\n')));
    }
    return ArchiveItemRules::refusal(ctx.serverDir, plan.orders);
}

} // namespace

std::optional<std::pair<quint32, quint64>> measureVolumeUse(const ArchiveContext &ctx)
{
    const std::optional<quint32> volume =
        DataFiles::readNumber(InstallLayout::join(ctx.dataDir, QLatin1String(DataFiles::CurrentVolumeFile)));
    if (!volume)
        return std::nullopt;
    return std::pair{*volume,
                     quint64(CardFiles::FolderSize(InstallLayout::join(ctx.serverDir, volumeFolderName(*volume))))};
}

QString checkArchivable(const ArchiveContext &ctx, const QList<AttachmentRow> &rows, int firstItem)
{
    // The largest card number makes the longest item key: a card that passes here fits
    // whatever number it is given.
    ArchivePlan plan;
    const QString refusal = planArchive(ctx, std::numeric_limits<int>::max(), firstItem, rows, &plan);
    if (!refusal.isEmpty())
        return refusal;
    QStringList missing;
    for (const PlannedItem &planned : std::as_const(plan.items)) {
        if (!QFileInfo::exists(planned.source))
            missing.append(nativePath(planned.source));
    }
    if (!missing.isEmpty()) {
        return QStringLiteral("لا يمكن أرشفة البطاقة: الملفات التالية غير موجودة، فلم يحفظ شيء:\n%1")
            .arg(missing.join(QLatin1Char('\n')));
    }
    return QString();
}

ArchiveResult ArchiveFiles(const ArchiveContext &ctx, const CardFields &card, int firstItem,
                           QList<AttachmentRow> &rows)
{
    const QString comDir = InstallLayout::comDir(ctx.appDir);
    const QString volumePath = InstallLayout::join(ctx.dataDir, QLatin1String(DataFiles::CurrentVolumeFile));

    // Everything that can refuse the card is checked before anything is written.
    ArchivePlan archivePlan;
    if (const QString refusal = planArchive(ctx, card.number, firstItem, rows, &archivePlan); !refusal.isEmpty())
        return refuse(refusal);
    const QList<PlannedItem> &plan = archivePlan.items;
    const QList<FileCopyRecord> &orders = archivePlan.orders;
    const std::optional<quint32> startVolume = archivePlan.startVolume;
    const quint32 volume = archivePlan.volume;
    const int item = archivePlan.nextItem;

    // An earlier list that its copy program has not read yet must not be overwritten. One
    // that no copy program is about to read (left by a program that stopped between writing
    // it and starting the copy program) is not lost either: its orders of stored items go at
    // the head of this list.
    ArchiveResult result;
    if (!MovrelLauncher::waitUntilListTaken(comDir, List::Archive, ctx.handOffWaitMs)) {
        QString pendingError;
        bool unreadable = false;
        if (const std::optional<PendingCopies> pending = PendingCopyList::read(ctx, &pendingError, &unreadable))
            result.carried = pending->orders;
        else if (unreadable)
            result.warning = PendingCopyList::setAsideUnreadable(ctx, pendingError);
        else if (!pendingError.isEmpty())
            return refuse(pendingError);
    }

    QString fileError;
    if (plan.isEmpty()) {
        if (!PendingCopyList::write(ctx, result.carried, &fileError)) {
            result.error = fileError;
            return result;
        }
        result.ok = true;
        result.nextItem = firstItem;
        result.copyOrders = int(result.carried.size());
        return result;
    }

    // Rows: one transaction (or a part of the caller's, who stores the rest of the card with
    // them), so that a failure leaves no half card.
    WriteTransaction transaction(ctx.dataDir, DbFile::Arch);
    if (!transaction.isActive()) {
        result.error = transaction.error();
        return result;
    }
    const auto rollback = [&](const QString &message) {
        transaction.rollback();
        result.error = message;
        return result;
    };

    CDFSet set(ctx.dataDir);
    if (!set.open(QStringLiteral("SELECT * FROM FILESERVER WHERE sn = ?"), {1}))
        return rollback(set.lastError());
    const QString marks = ClassMarks::marksOf(card.classCodes);
    const QDateTime today = QDate::currentDate().startOfDay();
    QList<int> rowKeys;
    for (const PlannedItem &planned : std::as_const(plan)) {
        if (!addRow(set, card, marks, rows.at(planned.rowIndex), planned, today))
            return rollback(set.lastError());
        rowKeys.append(set.m_sn);
    }
    set.close();

    // The volume number only grows; each volume opened here gets its folder now.
    if (volume != *startVolume) {
        if (!DataFiles::writeNumber(volumePath, volume, &fileError))
            return rollback(fileError);
        QStringList notCreated;
        for (quint32 v = *startVolume + 1; v <= volume; ++v) {
            const QString folder = InstallLayout::join(ctx.serverDir, volumeFolderName(v));
            if (!QDir().mkpath(folder))
                notCreated.append(nativePath(folder));
        }
        if (!notCreated.isEmpty()) {
            result.warning += (result.warning.isEmpty() ? QString() : QStringLiteral("\n"))
                + QStringLiteral("تعذر إنشاء المجلد %1").arg(notCreated.join(QLatin1String("، ")));
        }
    }

    // The list is pending before the rows are committed: a program that stops after the
    // commit leaves it for PendingCopyList to hand over, and one that stops before leaves
    // orders that no row stands for, which PendingCopyList drops.
    const QList<FileCopyRecord> handed = result.carried + orders;
    if (!PendingCopyList::write(ctx, handed, &fileError)) {
        PendingCopyList::write(ctx, result.carried);
        return rollback(fileError);
    }
    if (!transaction.commit()) {
        PendingCopyList::write(ctx, result.carried);
        result.error = transaction.error();
        return result;
    }

    result.rowsWritten = int(plan.size());
    result.nextItem = item;
    for (qsizetype i = 0; i < plan.size(); ++i) {
        const PlannedItem &planned = plan.at(i);
        AttachmentRow &row = rows[planned.rowIndex];
        row.archived = true;
        row.itemNumber = planned.item;
        row.storedFolder = planned.destination;
        row.classMarks = marks;
        row.rowKey = rowKeys.at(i);
    }

    result.copyOrders = int(handed.size());
    result.ok = true;
    return result;
}
