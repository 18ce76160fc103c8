/*
 * Checks the files in an archive's volume folders against the item rows in the database and the
 * digests recorded for them. A run first matches names and sizes, queueing files that need their
 * contents read; worker threads then hash the queue, and the results become findings. Files
 * without a digest get one recorded, and only after that may a finished volume be sealed, because
 * the seal is written from the recorded digests. Item rows are held in per-volume lists that later
 * stages point into, so those lists must stay unchanged until the run ends. The finished report
 * can be turned into an exit status, CSV or JSON.
 */
#include "ArchiveAudit.h"

#include "DataFiles.h"
#include "Database.h"
#include "InstallLayout.h"
#include "ItemDigests.h"
#include "PathsRecord.h"
#include "Sha256.h"
#include "SqlDialect.h"
#include "VolumeSeal.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <algorithm>
#include <condition_variable>
#include <dirent.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

using Kind = ArchiveAudit::Kind;
using Entry = ItemDigests::Entry;

// The item query leaves out rows whose n3 has this value, so no stored file is expected for them.
constexpr int TextItem = 55;

// One item row of FILESERVER. The owner map and the hash jobs keep pointers to these, so a list
// must not grow or be copied over once matching has begun.
struct ItemRow
{
    int card = 0;
    int item = 0;
    QString name;
    bool inScope = false;
    QString storedName() const { return QStringLiteral("%1&%2&%3").arg(card).arg(item).arg(name); }
};

struct FoundFile
{
    // Relative to the volume folder with '/' between parts, the same form as the path of a
    // recorded digest; the two are compared as they stand.
    QString path;
    qint64 size = 0;
    qint64 mtime = 0; // seconds since the epoch
};

// Whether a name at the top of a volume folder belongs to the copy program or to the seal: a
// run's lock file and temporaries, and the seal's files with their temporaries.
bool isOwnFile(const QByteArray &name)
{
    if (name.startsWith(".movrel-"))
        return true;
    for (const char *seal : {VolumeSeal::ManifestName, VolumeSeal::InfoName}) {
        const QByteArray file(seal);
        // The temporaries are a dot, the seal file's name, a dot, anything, then ".new".
        if (name == file || (name.startsWith('.' + file + '.') && name.endsWith(".new")))
            return true;
    }
    return false;
}

// Every regular file below folder, with its path below it; links and other kinds are not
// files of an item (links inside a stored folder are kept as links and have no digest).
void walk(const QByteArray &folder, const QByteArray &below, QList<FoundFile> &files)
{
    // A folder that cannot be opened adds no files, so digests recorded below it later count as
    // missing.
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return;
    // The names are gathered and the folder closed before going deeper, so one folder handle is
    // open at a time however deep the tree is.
    QList<QByteArray> names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        // Skipped only at the top of the volume: deeper down, a file of the same name belongs to
        // an item and must be audited.
        if (below.isEmpty() && isOwnFile(name))
            continue;
        names.append(name);
    }
    ::closedir(dir);
    for (const QByteArray &name : std::as_const(names)) {
        const QByteArray path = folder + '/' + name;
        struct stat st;
        // lstat does not follow links, so a link to a folder cannot lead the walk out of the
        // volume or round in a circle. An entry that vanished since it was listed is passed over.
        if (::lstat(path.constData(), &st) != 0)
            continue;
        const QByteArray relative = below.isEmpty() ? name : below + '/' + name;
        if (S_ISDIR(st.st_mode))
            walk(path, relative, files);
        else if (S_ISREG(st.st_mode))
            files.append({QFile::decodeName(relative), qint64(st.st_size), qint64(st.st_mtim.tv_sec)});
    }
}

// One file to read. The matching stage fills the upper fields, and the one worker that claims the
// job fills sha256, size and error, so no lock is needed around them.
struct HashJob
{
    QString volume;
    QString absolute;
    FoundFile file;
    const ItemRow *owner = nullptr;
    std::optional<Entry> digest; // the recorded one
    QByteArray sha256;           // found
    qint64 size = 0;
    QString error;
};

// Hashes the jobs on threads of their own; the calling thread reports progress meanwhile.
void hashAll(std::vector<HashJob> &jobs, int threads, const ArchiveAudit::Progress &progress,
             const std::atomic_bool *cancel, qint64 *hashed)
{
    qint64 total = 0;
    for (const HashJob &job : jobs)
        total += job.file.size;
    // The largest files first, so that no thread is left with a long one at the end.
    std::vector<size_t> order(jobs.size());
    // Indexes are sorted rather than the jobs, which keeps the later findings in volume and folder
    // order.
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return jobs[a].file.size > jobs[b].file.size; });

    std::atomic<size_t> next{0};
    std::atomic<qint64> done{0};
    // Must equal the number of workers started, since the wait below ends only when it reaches
    // zero.
    std::atomic<int> running{threads};
    std::mutex mutex;
    std::condition_variable ended;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&] {
            // One 1 MiB buffer per worker (1 << 20 = 1,048,576 bytes), reused for each file it
            // reads.
            QByteArray buffer(1 << 20, Qt::Uninitialized);
            for (;;) {
                // Tested between files only, so a file already begun is read to its end before the
                // worker stops.
                if (cancel && cancel->load())
                    break;
                // fetch_add hands each index to exactly one worker; a value past the end means the
                // queue is empty.
                const size_t i = next.fetch_add(1);
                if (i >= order.size())
                    break;
                HashJob &job = jobs[order[i]];
                job.sha256 = Sha256::hexOfFile(job.absolute, buffer, &job.size, &job.error);
                // Counts the size found by the walk, even if reading failed, so that progress
                // still reaches the total, which was summed from the same sizes.
                done += job.file.size;
            }
            // Decrementing under the mutex keeps the last worker's notification from falling
            // between the waiting thread's test and its wait.
            std::lock_guard lock(mutex);
            if (--running == 0)
                ended.notify_all();
        });
    }
    {
        std::unique_lock lock(mutex);
        while (running > 0) {
            // Wakes at least every 100 ms to report progress, or sooner when the last worker ends.
            ended.wait_for(lock, std::chrono::milliseconds(100));
            if (progress) {
                // The callback runs without the mutex, so a slow one does not hold up workers that
                // are finishing.
                lock.unlock();
                progress(done.load(), total);
                lock.lock();
            }
        }
    }
    // Destroying a thread that has not been joined would terminate the program; joining also makes
    // the workers' results visible to this thread.
    for (std::thread &worker : workers)
        worker.join();
    if (progress)
        progress(done.load(), total);
    *hashed = done.load();
}

QString sizeDetail(qint64 stored, qint64 found)
{
    return QStringLiteral("الحجم المسجل %1 بايت والموجود %2 بايت").arg(stored).arg(found);
}

} // namespace

int ArchiveAudit::Report::count(Kind kind) const
{
    return int(std::count_if(findings.cbegin(), findings.cend(), [kind](const Finding &f) { return f.kind == kind; }));
}

// Unrecorded files do not make an archive unsound. Neither error nor cancelled is looked at here,
// so a caller must test those as well, as exitStatus does.
bool ArchiveAudit::Report::sound() const
{
    return count(Kind::Missing) == 0 && count(Kind::Changed) == 0 && count(Kind::Unexpected) == 0;
}

// 2 when the audit failed or was cancelled, 1 when it finished with something missing, changed or
// unexpected, 0 otherwise. The 2 comes first because an unfinished audit may have found nothing
// yet.
int ArchiveAudit::Report::exitStatus() const
{
    if (!error.isEmpty() || cancelled)
        return 2;
    return sound() ? 0 : 1;
}

ArchiveAudit::ArchiveAudit(const QString &dataDir, const QString &serverDir)
    : m_dataDir(dataDir), m_serverDir(serverDir)
{
}

// Takes both folders from the installation's paths record. When that is not configured, the error
// from reading it is preferred to the general message; error may be null.
std::optional<ArchiveAudit> ArchiveAudit::forInstallation(const QString &home, QString *error)
{
    const QString pathsFile = InstallLayout::pathsFile(home);
    QString readError;
    const PathsRecord paths = PathsRecord::read(pathsFile, &readError);
    if (!paths.isConfigured()) {
        if (error)
            *error = readError.isEmpty() ? QStringLiteral("ملف المسارات %1 غير مهيأ").arg(QDir::toNativeSeparators(pathsFile))
                                         : readError;
        return std::nullopt;
    }
    const QString dataDir = paths.field(PathsRecord::DataDir);
    const QString serverDir = paths.field(PathsRecord::ServerDir);
    if (!QFileInfo(serverDir).isDir()) {
        if (error)
            *error = QStringLiteral("مجلد خادم الملفات %1 غير موجود").arg(QDir::toNativeSeparators(serverDir));
        return std::nullopt;
    }
    return ArchiveAudit(dataDir, serverDir);
}

// Matches, hashes, compares, records and then seals, in that order. A return with an error keeps
// the findings gathered so far, and a cancelled run keeps those of the matching stage but records
// and seals nothing.
ArchiveAudit::Report ArchiveAudit::run(const Options &options, const Progress &progress,
                                       const std::atomic_bool *cancel) const
{
    Report report;
    QString error;
    const QSqlDatabase db = Database::connection(m_dataDir, DbFile::Arch, &error);
    if (!db.isValid()) {
        report.error = error;
        return report;
    }
    if (!QFileInfo(m_serverDir).isDir()) {
        report.error = QStringLiteral("مجلد خادم الملفات %1 غير موجود").arg(QDir::toNativeSeparators(m_serverDir));
        return report;
    }

    // The volume folders: "Ser" and a number.
    static const QRegularExpression volumeName(QStringLiteral("^Ser([0-9]{1,9})$"));
    // Keyed by number so that Ser2 comes before Ser10. Nine digits at most always fit in 32 bits.
    QMap<quint32, QString> volumes;
    for (const QString &name : QDir(m_serverDir).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QRegularExpressionMatch match = volumeName.match(name);
        if (match.hasMatch() && (!options.volume || *options.volume == match.captured(1).toUInt()))
            volumes.insert(match.captured(1).toUInt(), name);
    }
    if (options.volume && volumes.isEmpty()) {
        report.error = QStringLiteral("مجلد المجلد رقم %1 غير موجود في %2")
                           .arg(*options.volume)
                           .arg(QDir::toNativeSeparators(m_serverDir));
        return report;
    }

    // Every item of those volumes: those outside the chosen dates still own their files.
    QHash<QString, QList<ItemRow>> items;
    {
        QSqlQuery query(db);
        query.setForwardOnly(true);
        // One volume's items only, when the audit is of one volume.
        query.prepare(QStringLiteral("SELECT n1, n2, s5, s7, d2 FROM FILESERVER WHERE sn <> 1 AND n3 <> ?%1")
                          .arg(options.volume ? QStringLiteral(" AND s7 = ?") : QString()));
        // Bound in the order of the placeholders: the excluded kind, then the volume if there is
        // one.
        query.addBindValue(TextItem);
        if (options.volume)
            query.addBindValue(QStringLiteral("Ser%1").arg(*options.volume));
        if (!query.exec()) {
            report.error = SqlDialect::current().errorMessage(query.lastError(), db.databaseName());
            return report;
        }
        // Compared as text, which is also date order when d2 reads as year-month-day:
        // "2024-03-01T09:00" is not less than "2024-03-01", while "2024-02-29T09:00" is.
        const QString since = options.since.isValid() ? options.since.toString(Qt::ISODate) : QString();
        while (query.next()) {
            const QString volume = query.value(3).toString();
            ItemRow row{query.value(0).toInt(), query.value(1).toInt(), query.value(2).toString(), true};
            if (!since.isEmpty())
                row.inScope = query.value(4).toString() >= since;
            // A row without a positive card and item number and a name cannot form a stored name,
            // so it owns no file.
            if (row.card > 0 && row.item > 0 && !row.name.isEmpty())
                items[volume].append(row);
        }
    }
    const std::optional<QList<Entry>> allDigests = ItemDigests::ofVolume(
        m_dataDir, options.volume ? QStringLiteral("Ser%1").arg(*options.volume) : QString(), &error);
    if (!allDigests) {
        report.error = error;
        return report;
    }
    // By volume, then by path, for looking up each file found on disk.
    QHash<QString, QHash<QString, Entry>> digests;
    for (const Entry &entry : *allDigests)
        digests[entry.volume].insert(entry.path, entry);

    std::vector<HashJob> jobs;
    QSet<QString> troubled; // volumes with a missing or changed file: never sealed
    // Local midnight at the start of the chosen day, for comparison with file times.
    const qint64 sinceTime = options.since.isValid() ? options.since.startOfDay().toSecsSinceEpoch() : 0;
    for (auto v = volumes.cbegin(); v != volumes.cend(); ++v) {
        const QString &volume = v.value();
        const QString folder = InstallLayout::join(m_serverDir, volume);
        // Stands in for a volume that has a folder but no items; it is static because rows is a
        // reference.
        static const QList<ItemRow> noItems;
        const auto itemsOf = items.constFind(volume);
        const QList<ItemRow> &rows = itemsOf != items.cend() ? itemsOf.value() : noItems;
        // The names at the top of the volume that each item owns: its stored name and, for a
        // web page, its "_files" folder (under the key, or without one from earlier versions).
        QHash<QString, const ItemRow *> owners;
        QSet<std::pair<int, int>> inScope;
        for (const ItemRow &row : rows) {
            // For card 12, item 3 and name "a.pdf" the key is "12&3&a.pdf".
            owners.insert(row.storedName(), &row);
            // Only the extension is matched without regard to case; the folder keeps the case of
            // the name. "Page.HTM" of card 12, item 3 owns "12&3&Page_files" and "Page_files".
            const QString lower = row.name.toLower();
            for (const QString &extension : {QStringLiteral(".htm"), QStringLiteral(".html")}) {
                if (lower.endsWith(extension)) {
                    const QString folderName = row.name.chopped(extension.size()) + QStringLiteral("_files");
                    owners.insert(QStringLiteral("%1&%2&").arg(row.card).arg(row.item) + folderName, &row);
                    // Several pages may share a folder name without a key; the first row read
                    // keeps it.
                    if (!owners.contains(folderName))
                        owners.insert(folderName, &row);
                }
            }
            if (row.inScope)
                inScope.insert({row.card, row.item});
        }

        QList<FoundFile> files;
        walk(QFile::encodeName(folder), QByteArray(), files);
        QSet<QString> found;
        static const QHash<QString, Entry> noDigests;
        const auto digestsOf = digests.constFind(volume);
        const QHash<QString, Entry> &recorded = digestsOf != digests.cend() ? digestsOf.value() : noDigests;
        for (const FoundFile &file : std::as_const(files)) {
            // Noted before any filter, so that the missing check below sees every file on disk.
            found.insert(file.path);
            // The first part of the path decides the owner: "12&3&Page_files/img/a.png" belongs to
            // whoever owns "12&3&Page_files".
            const QString top = file.path.section(QLatin1Char('/'), 0, 0);
            const ItemRow *owner = owners.value(top);
            if (!owner) {
                // A file with no owner has no item date, so its own modification time is held
                // against the limit.
                if (!options.since.isValid() || file.mtime >= sinceTime)
                    report.findings.append({Kind::Unexpected, volume, file.path, 0, 0,
                                            QStringLiteral("لا يسمي هذا الملف أي عنصر في الأرشيف")});
                continue;
            }
            // Owned, so not unexpected, but its item lies before the chosen date; it is neither
            // counted nor read.
            if (!owner->inScope)
                continue;
            ++report.files;
            HashJob job;
            job.volume = volume;
            job.absolute = folder + QLatin1Char('/') + file.path;
            job.file = file;
            job.owner = owner;
            if (const auto it = recorded.constFind(file.path); it != recorded.cend())
                job.digest = it.value();
            // Without rehash, a file with a digest is judged by size alone. A change that keeps
            // the size is found only with rehash.
            if (job.digest && !options.rehash) {
                if (job.digest->size != file.size) {
                    report.findings.append({Kind::Changed, volume, file.path, owner->card, owner->item,
                                            sizeDetail(job.digest->size, file.size)});
                    troubled.insert(volume);
                }
                continue;
            }
            jobs.push_back(std::move(job));
        }
        // Each recorded file is checked on its own, so one picture lost from a web page's folder
        // is reported even though the page is still there.
        for (const Entry &entry : recorded) {
            if (inScope.contains({entry.card, entry.item}) && !found.contains(entry.path)) {
                report.findings.append({Kind::Missing, volume, entry.path, entry.card, entry.item,
                                        QStringLiteral("الملف المحفوظ غير موجود")});
                troubled.insert(volume);
            }
        }
        // An item with no digest and nothing under its stored name.
        QSet<std::pair<int, int>> withDigests;
        // Items with at least one digest were dealt with above; leaving them out here avoids
        // reporting them twice.
        for (const Entry &entry : recorded)
            withDigests.insert({entry.card, entry.item});
        for (const ItemRow &row : rows) {
            if (!row.inScope || withDigests.contains({row.card, row.item}))
                continue;
            struct stat st;
            // Succeeds for a file, a folder or a link alike, so an item stored as any of these
            // counts as present.
            if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + row.storedName()).constData(), &st) != 0) {
                report.findings.append({Kind::Missing, volume, row.storedName(), row.card, row.item,
                                        QStringLiteral("النسخة المحفوظة غير موجودة")});
                troubled.insert(volume);
            }
        }
    }

    const int threads = options.threads > 0 ? options.threads : std::max(1, QThread::idealThreadCount());
    // At most one thread per job and at least one: 3 jobs with 8 threads allowed start 3, and no
    // jobs start 1, which ends at once.
    hashAll(jobs, std::min<int>(threads, std::max<int>(1, int(jobs.size()))), progress, cancel, &report.bytesHashed);
    // Must come before the comparison: jobs that were never reached have an empty hash and size 0,
    // and would be reported as changed or recorded as digests.
    if (cancel && cancel->load()) {
        report.cancelled = true;
        return report;
    }

    QList<Entry> toRecord;
    for (const HashJob &job : jobs) {
        const ItemRow &owner = *job.owner;
        // Tested first, since a file that could not be read has no hash worth comparing or
        // recording. It counts as changed and bars the volume from sealing.
        if (!job.error.isEmpty()) {
            report.findings.append({Kind::Changed, job.volume, job.file.path, owner.card, owner.item,
                                    QStringLiteral("تعذرت قراءة الملف: %1").arg(job.error)});
            troubled.insert(job.volume);
        } else if (!job.digest) {
            // The contents as they are now become the reference for later audits.
            report.findings.append({Kind::Unrecorded, job.volume, job.file.path, owner.card, owner.item,
                                    QStringLiteral("لم تكن له بصمة مسجلة، فسجلت الآن")});
            toRecord.append({owner.card, owner.item, job.file.path, job.volume, job.sha256, job.size});
        } else if (job.digest->sha256 != job.sha256 || job.digest->size != job.size) {
            // Reached only with rehash, as other files with a digest were never queued. When both
            // size and hash differ, the detail gives the sizes.
            report.findings.append({Kind::Changed, job.volume, job.file.path, owner.card, owner.item,
                                    job.digest->size != job.size
                                        ? sizeDetail(job.digest->size, job.size)
                                        : QStringLiteral("تغير محتوى الملف بعد أرشفته")});
            troubled.insert(job.volume);
        }
    }
    if (!toRecord.isEmpty() && !ItemDigests::record(m_dataDir, toRecord, &error, &report.recorded)) {
        report.error = error;
        return report;
    }

    // Sealing needs the whole volume looked at: not with a date limit.
    if (!options.seal || options.since.isValid())
        return report;
    // Without a readable current volume number nothing can be judged finished, so nothing is
    // sealed and no error is set.
    const std::optional<quint32> current =
        DataFiles::readNumber(InstallLayout::join(m_dataDir, QLatin1String(DataFiles::CurrentVolumeFile)));
    if (!current)
        return report;
    for (auto v = volumes.cbegin(); v != volumes.cend(); ++v) {
        const QString folder = InstallLayout::join(m_serverDir, v.value());
        // Only volumes numbered below the current one are sealed: with 7 current, Ser6 may be and
        // Ser7 may not. Unexpected files do not hold a volume back, as they are not put in
        // troubled.
        if (v.key() >= *current || troubled.contains(v.value()) || VolumeSeal::isSealed(folder)
            || VolumeSeal::copyInProgress(folder, options.ownRun))
            continue;
        // Read again, because the map built earlier lacks the digests recorded a moment ago.
        const std::optional<QList<Entry>> entries = ItemDigests::ofVolume(m_dataDir, v.value(), &error);
        if (!entries || entries->isEmpty())
            continue;
        // Every file an item owns has its digest now, unless a row could not be recorded.
        if (std::any_of(jobs.cbegin(), jobs.cend(), [&](const HashJob &job) {
                return job.volume == v.value() && !job.digest
                    && std::none_of(entries->cbegin(), entries->cend(), [&](const Entry &e) { return e.path == job.file.path; });
            }))
            continue;
        // A failed write ends the run; volumes sealed before it stay listed in the report.
        if (!VolumeSeal::write(folder, v.key(), *entries, &error)) {
            report.error = error;
            return report;
        }
        report.sealed.append(v.value());
    }
    return report;
}

// The English names also serve as JSON values and keys, so changing one changes the output that
// programs read.
QString ArchiveAudit::kindName(Kind kind, bool arabic)
{
    switch (kind) {
    case Kind::Missing:
        return arabic ? QStringLiteral("مفقود") : QStringLiteral("missing");
    case Kind::Changed:
        return arabic ? QStringLiteral("متغير") : QStringLiteral("changed");
    case Kind::Unexpected:
        return arabic ? QStringLiteral("غير متوقع") : QStringLiteral("unexpected");
    case Kind::Unrecorded:
        return arabic ? QStringLiteral("غير مسجل") : QStringLiteral("unrecorded");
    }
    return QString();
}

// Every field is quoted and inner quotes are doubled, so a"b becomes "a""b" and commas or line
// breaks in a path do no harm.
QByteArray ArchiveAudit::toCsv(const Report &report, bool arabic)
{
    const auto field = [](const QString &text) {
        QString quoted = text;
        quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
        return QLatin1Char('"') + quoted + QLatin1Char('"');
    };
    QStringList lines;
    lines.append(arabic ? QStringLiteral("\"النوع\",\"المجلد\",\"الملف\",\"البطاقة\",\"العنصر\",\"التفاصيل\"")
                        : QStringLiteral("\"kind\",\"volume\",\"path\",\"card\",\"item\",\"detail\""));
    for (const Finding &f : report.findings) {
        // A card or item of 0, as unexpected files have, is written as an empty field.
        lines.append(QStringList{field(kindName(f.kind, arabic)), field(f.volume), field(f.path),
                                 field(f.card ? QString::number(f.card) : QString()),
                                 field(f.item ? QString::number(f.item) : QString()), field(f.detail)}
                         .join(QLatin1Char(',')));
    }
    // Begins with the UTF-8 byte order mark, by which spreadsheet programs recognise the encoding
    // of the Arabic text, and ends each line with CR LF.
    return "\xEF\xBB\xBF" + lines.join(QStringLiteral("\r\n")).toUtf8() + "\r\n";
}

QByteArray ArchiveAudit::toJson(const Report &report)
{
    QJsonArray findings;
    for (const Finding &f : report.findings) {
        findings.append(QJsonObject{{QStringLiteral("kind"), kindName(f.kind, false)},
                                    {QStringLiteral("volume"), f.volume},
                                    {QStringLiteral("path"), f.path},
                                    {QStringLiteral("card"), f.card},
                                    {QStringLiteral("item"), f.item},
                                    {QStringLiteral("detail"), f.detail}});
    }
    QJsonObject counts;
    // Each kind is listed even when its count is 0. A new kind has to be added here and in
    // kindName.
    for (const Kind kind : {Kind::Missing, Kind::Changed, Kind::Unexpected, Kind::Unrecorded})
        counts.insert(kindName(kind, false), report.count(kind));
    QJsonObject root{{QStringLiteral("findings"), findings},
                     {QStringLiteral("counts"), counts},
                     {QStringLiteral("files"), report.files},
                     {QStringLiteral("bytesHashed"), double(report.bytesHashed)},
                     {QStringLiteral("recorded"), report.recorded},
                     {QStringLiteral("sealed"), QJsonArray::fromStringList(report.sealed)},
                     {QStringLiteral("sound"), report.sound()},
                     {QStringLiteral("cancelled"), report.cancelled}};
    // Present only after a failure. "sound" can be true beside it, so a reader must look at
    // "error" and "cancelled" first.
    if (!report.error.isEmpty())
        root.insert(QStringLiteral("error"), report.error);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
