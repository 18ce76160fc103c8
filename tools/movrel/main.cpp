// movrel: the copy program of an installation's COM folder. Started by marqelo without
// arguments, with COM as its current folder.
//
// Started as "movrel" it stores archived items: it reads the count from num.txt and that
// many 436-byte copy orders from filelist.dat, and copies each source (a file, or a folder
// with everything in it) into the order's destination folder under the name
// key + the source's last path component (key "12&3&" for card 12, item 3). A saved web page
// whose "_files" folder comes under the same key is stored with its links led into the
// folder's stored name (SavedPageCopy).
// Started as "movrel2" (the same program under a second name) it copies items out: num2.txt
// and filelist2.dat, whose destinations are the full paths of the copies.
//
// Hand-off with marqelo (the writer), per list:
//  1. The writer waits while the count file holds a number greater than 0, then replaces
//     the list file and after it the count file, and starts this program.
//  2. This program reads the count and the orders into memory, then removes the count file,
//     which tells a waiting writer that the list may be replaced.
//  3. Each copy is made under a temporary name in its target's folder, flushed to the medium,
//     read back from it and compared with its source, renamed into place and its folder flushed
//     (ItemCopier, a batch of items at a time); an existing target is never overwritten.
//     Temporaries that a killed run left in a folder are removed by the next run that copies
//     into it. The digests of the stored files go to Arch.db, and a full volume that archiving
//     has moved past is sealed (StoredDigests); copies made out are checked against the digests.
//  While it copies, it rewrites COM/<program>.<pid>.progress (CopyProgressFile) every few tenths
//  of a second with the items settled and the bytes done, and removes it at its end. SIGTERM
//  (the user's «إيقاف») stops the run where what it leaves is whole: the item being copied is
//  discarded, the items checked before it are stored, and every item not stored is reported
//  with the reason ItemCopier::StoppedReason.
//  4. Failures are written to COM/<program>.<pid>.result (UTF-8, one line per failed item:
//     target path, a tab, the reason; an empty target when the list itself could not be
//     read) and the exit status is 1 (2 when the list could not be read); 0 when every copy
//     was made and checked.

#include "CopyProgressFile.h"
#include "FileCopyRecord.h"
#include "ItemCopier.h"
#include "SavedPageCopy.h"
#include "StoredDigests.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QDirIterator>
#include <QFileInfo>
#include <QSaveFile>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

using List = FileCopyRecord::List;

struct Failure
{
    QString target;
    QString reason;
};

int report(List list, const QList<Failure> &failures, int status)
{
    if (failures.isEmpty())
        return 0;
    QByteArray text;
    for (const Failure &failure : failures) {
        QString reason = failure.reason;
        reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
        text += failure.target.toUtf8() + '\t' + reason.toUtf8() + '\n';
    }
    const QString name = FileCopyRecord::resultFileName(list, QCoreApplication::applicationPid());
    QSaveFile file(QDir::current().filePath(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        std::fprintf(stderr, "movrel: cannot write %s\n", qPrintable(name));
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    return status;
}

// A key names one item inside its volume folder: it must not lead out of it.
bool isPlainKey(const QString &key)
{
    return !key.contains(QLatin1Char('/')) && key != QLatin1String(".") && key != QLatin1String("..");
}

ItemCopier::Control control;
static_assert(std::atomic<bool>::is_always_lock_free, "the stop flag is set from a signal handler");

void askToStop(int)
{
    control.stop.store(true);
}

// The bytes a source holds: a file's size, or the sizes of the files in a folder.
qint64 bytesOf(const QString &source)
{
    const QFileInfo info(source);
    if (!info.isDir())
        return info.isFile() ? info.size() : 0;
    qint64 bytes = 0;
    QDirIterator it(source, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        bytes += it.fileInfo().size();
    }
    return bytes;
}

// Rewrites the progress file on a thread of its own while the copy threads work, and removes
// it at the end.
class ProgressWriter final
{
public:
    // The total is twice the bytes of the records' sources (each copied, then read back). It is
    // counted on the writer's thread: walking a folder of thousands of files took longer than
    // starting its copy, which need not wait for it. Until the first line is written the
    // launcher finds no progress file, as before the program starts.
    ProgressWriter(const QString &path, const QList<FileCopyRecord> &records)
        : m_path(QFile::encodeName(path)), m_itemCount(int(records.size()))
    {
        m_fd = ::open(m_path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
        m_thread = std::thread([this, &records] {
            for (const FileCopyRecord &record : records)
                m_total += 2 * bytesOf(record.source);
            write();
            std::unique_lock lock(m_mutex);
            while (!m_ended) {
                m_wake.wait_for(lock, std::chrono::milliseconds(200));
                write();
            }
        });
    }
    ~ProgressWriter()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
        }
        m_wake.notify_one();
        m_thread.join();
        if (m_fd >= 0) {
            ::close(m_fd);
            ::unlink(m_path.constData());
        }
    }
    ProgressWriter(const ProgressWriter &) = delete;
    ProgressWriter &operator=(const ProgressWriter &) = delete;

    std::atomic<int> settled{0};

private:
    void write()
    {
        if (m_fd < 0)
            return;
        const QByteArray line = CopyProgressFile{settled.load(), m_itemCount, control.done.load(), m_total}.toLine();
        // One write at the start, always of the same length: a reader finds the old line or the new.
        if (::pwrite(m_fd, line.constData(), size_t(line.size()), 0) < 0)
            return;
    }

    QByteArray m_path;
    int m_fd = -1;
    int m_itemCount = 0;
    qint64 m_total = 0;
    bool m_ended = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::thread m_thread;
};

} // namespace

int main(int argc, char *argv[])
{
    // First of all: a stop asked while the list is read still ends the run the orderly way.
    // Calls under way go on (SA_RESTART): the copy sees the stop between its blocks.
    struct sigaction stop = {};
    stop.sa_handler = askToStop;
    stop.sa_flags = SA_RESTART;
    sigemptyset(&stop.sa_mask);
    ::sigaction(SIGTERM, &stop, nullptr);
    QCoreApplication app(argc, argv);
    const List list = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName() == FileCopyRecord::programName(List::CopyOut)
        ? List::CopyOut
        : List::Archive;
    const QDir com = QDir::current();
    const QString countPath = com.filePath(FileCopyRecord::countFileName(list));
    const QString listPath = com.filePath(FileCopyRecord::listFileName(list));

    QString error;
    const std::optional<int> count = FileCopyRecord::readCount(countPath, &error);
    if (!count) {
        if (error.isEmpty())
            error = QStringLiteral("ملف عدد أوامر النسخ %1 غير موجود").arg(QDir::toNativeSeparators(countPath));
        return report(list, {{QString(), error}}, 2);
    }
    const std::optional<QList<FileCopyRecord>> records = FileCopyRecord::readList(listPath, *count, &error);
    // The list is in memory (or unreadable for good): the writer may replace it now.
    QFile::remove(countPath);
    if (!records)
        return report(list, {{QString(), error}}, 2);

    ProgressWriter progress(com.filePath(FileCopyRecord::progressFileName(list, QCoreApplication::applicationPid())),
                            *records);

    ItemCopier copier;
    copier.setControl(&control);
    StoredDigests digests(com);
    if (list == List::Archive)
        digests.sealAhead(*records, copier.run());
    QList<Failure> failures;
    // Items are copied a batch at a time and flushed together: one journal commit of the file
    // system for the batch instead of one per item. Nothing counts as stored before its batch
    // is on the disk. Each step of a batch waits for its slowest file before the next step
    // starts, and many small batches each pay that wait again: 200 files of 1 MB took about a
    // fifth longer in batches of 32 than in one. The bytes of a batch bound the memory its
    // copies hold dirty.
    constexpr qsizetype BatchItems = 1024;
    constexpr qint64 BatchBytes = qint64(512) << 20;
    QList<ItemCopier::Item> batch;
    QList<const FileCopyRecord *> batchRecords;
    qint64 batchBytes = 0;
    const auto settle = [&] {
        copier.transfer(batch);
        copier.commit(batch);
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const ItemCopier::Item &item = batch.at(i);
            if (!item.error.isEmpty()) {
                failures.append({item.target, item.error});
            } else if (list == List::Archive) {
                digests.add(*batchRecords.at(i), item.files);
            } else {
                for (const QString &copy : digests.differing(item.source, item.target, item.files))
                    failures.append({copy, QStringLiteral("النسخة لا تطابق بصمة الملف المحفوظة في الأرشيف: "
                                                          "تغير الملف المحفوظ بعد أرشفته")});
            }
        }
        if (const QString error = digests.flush(); !error.isEmpty())
            std::fprintf(stderr, "movrel: digests not recorded: %s\n", qPrintable(error));
        progress.settled += int(batch.size());
        batch.clear();
        batchRecords.clear();
        batchBytes = 0;
    };
    for (const FileCopyRecord &record : *records) {
        const QString target = record.targetPath(list);
        QString reason;
        if (control.stop.load()) {
            // The batch begun is settled (what was checked whole is stored); nothing new begins.
            settle();
            failures.append({target, ItemCopier::StoppedReason});
            ++progress.settled;
            continue;
        }
        if (list == List::Archive && !isPlainKey(record.key)) {
            reason = QStringLiteral("مفتاح العنصر غير صالح: %1").arg(record.key);
        } else if (record.destination.isEmpty() || !QDir::isAbsolutePath(record.destination)) {
            reason = QStringLiteral("الهدف ليس مسارا كاملا");
        } else if (const QString companion = list == List::Archive ? SavedPageCopy::companionOf(record, *records) : QString();
                   !companion.isEmpty()) {
            // The page with its links moved is made in a temporary file of its own: it is
            // stored at once.
            QList<ItemCopier::StoredFile> files;
            reason = SavedPageCopy::copy(copier, record, companion, target, &files);
            if (reason.isEmpty()) {
                digests.add(record, files);
                ++progress.settled;
            }
        } else {
            // A folder is a batch of its own: its files are flushed together already, and the
            // items before it are stored before its copy begins.
            const bool folder = QFileInfo(record.source).isDir();
            if (folder)
                settle();
            batch.append(copier.prepare(record.source, target));
            batchRecords.append(&record);
            batchBytes += QFileInfo(record.source).size();
            if (folder || batch.size() >= BatchItems || batchBytes >= BatchBytes)
                settle();
        }
        if (!reason.isEmpty()) {
            failures.append({target, reason});
            ++progress.settled;
        }
    }
    settle();
    if (const QString error = digests.wait(); !error.isEmpty())
        std::fprintf(stderr, "movrel: digests not recorded: %s\n", qPrintable(error));
    if (list == List::Archive)
        digests.seal(copier.run());
    return report(list, failures, 1);
}
