#include "ArchiveBackup.h"

#include "BackupManifest.h"
#include "ContainedFile.h"
#include "DataFiles.h"
#include "Database.h"
#include "DurableFile.h"
#include "EngineChoice.h"
#include "FileCopyRecord.h"
#include "InstallLayout.h"
#include "PathsRecord.h"
#include "Sha256.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QThread>
#include <QtEndian>

#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// How long a backup waits for the stored copies of cards its snapshot holds that the copy
// program has not finished yet: at most LateCopyWaitMs in all, and no longer than
// QuietWaitMs after the last copy appeared or a copy program was seen at work (a file the
// archive lost is not waited for the whole time).
constexpr qint64 LateCopyWaitMs = 60000;
constexpr qint64 QuietWaitMs = 5000;

const QRegularExpression &generationName()
{
    static const QRegularExpression name(QStringLiteral("^[0-9]{8}-[0-9]{6}-[0-9]{3}$"));
    return name;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Source
{
    qint64 size = 0;
    qint64 mtime = 0; // nanoseconds since the epoch
    QByteArray sha256;
    QByteArray state; // a database's live state when its snapshot was taken (liveState)
};

// What the earlier backup read: relative path -> size, time, digest.
QHash<QString, Source> readSources(const QString &generation)
{
    QHash<QString, Source> sources;
    if (generation.isEmpty())
        return sources;
    QFile file(QDir(generation).filePath(ArchiveBackup::sourcesFileName()));
    if (!ContainedFile::openRegular(file, file.fileName()))
        return sources;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &line : lines) {
        const QList<QByteArray> fields = line.split('\t');
        // A database's line adds its live state; its size and time are those of the snapshot.
        if (fields.size() != 4 && fields.size() != 5)
            continue;
        bool sizeOk = false;
        bool timeOk = false;
        Source source{fields.at(1).toLongLong(&sizeOk), fields.at(2).toLongLong(&timeOk), fields.at(3),
                      fields.size() == 5 ? fields.at(4) : QByteArray()};
        if (sizeOk && timeOk && source.sha256.size() == 64)
            sources.insert(QString::fromUtf8(QByteArray::fromPercentEncoding(fields.at(0))), source);
    }
    return sources;
}

// How many files are copied at once: reading, hashing and writing overlap across files, and
// a file server's latency is waited for in parallel.
constexpr int CopyThreads = 4;

struct Copied
{
    QByteArray digest; // empty when the copy failed
    qint64 size = 0;
    QString error;
};

// Copies the regular file at source to target (which must not exist), taking its digest on the
// way: one read of each byte. Not flushed here: the backup flushes its whole file system once.
// added(bytes) is told of each block written.
Copied copyFile(const QString &source, const QString &target, QByteArray &buffer, const std::function<void(qint64)> &added)
{
    Copied copied;
    QFile in;
    QString reason;
    if (!ContainedFile::openRegular(in, source, &reason)) {
        copied.error = QStringLiteral("تعذرت قراءة الملف %1: %2").arg(shown(source), reason);
        return copied;
    }
    ::posix_fadvise(in.handle(), 0, 0, POSIX_FADV_SEQUENTIAL);
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        copied.error = QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(out.fileName()), out.errorString());
        return copied;
    }
    Sha256 sha;
    for (;;) {
        const qint64 got = in.read(buffer.data(), buffer.size());
        if (got < 0) {
            copied.error = QStringLiteral("تعذرت قراءة الملف %1: %2").arg(shown(source), in.errorString());
            return copied;
        }
        if (got == 0)
            break;
        sha.add(buffer.constData(), got);
        if (out.write(buffer.constData(), got) != got) {
            copied.error = QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(out.fileName()), out.errorString());
            return copied;
        }
        copied.size += got;
        if (added)
            added(got);
    }
    copied.digest = sha.hex();
    return copied;
}

class Writer
{
public:
    Writer(const QString &root, const ArchiveBackup::Progress &progress, qint64 total)
        : m_root(root), m_progress(progress), m_total(total), m_buffer(1 << 20, Qt::Uninitialized)
    {
    }

    QString error;
    QList<BackupManifest::Entry> entries;
    QByteArray sources;
    qint64 readFiles = 0;
    qint64 readBytes = 0;
    qint64 bytes = 0;

    QString target(const QString &relative) const { return m_root + QLatin1Char('/') + relative; }

    bool makeFolderFor(const QString &relative)
    {
        const QString folder = QFileInfo(target(relative)).absolutePath();
        if (m_folders.contains(folder))
            return true;
        if (!QDir().mkpath(folder))
            return fail(QStringLiteral("تعذر إنشاء المجلد %1 في النسخة الاحتياطية").arg(shown(folder)));
        // The folders above it up to the backup's own are flushed too, once each.
        for (QString f = folder; f.size() >= m_root.size() && !m_folders.contains(f); f = QFileInfo(f).absolutePath())
            m_folders.insert(f);
        return true;
    }

    // Copies the regular file at source to relative, taking its digest on the way.
    bool copy(const QString &source, const QString &relative, QByteArray *digest)
    {
        if (!makeFolderFor(relative))
            return false;
        const Copied copied = copyFile(source, target(relative), m_buffer, [this](qint64 got) { step(got); });
        if (copied.digest.isEmpty())
            return fail(copied.error);
        *digest = copied.digest;
        ++readFiles;
        readBytes += copied.size;
        bytes += copied.size;
        return true;
    }

    bool link(const QString &earlier, const QString &relative, qint64 size)
    {
        if (!makeFolderFor(relative))
            return false;
        if (::link(QFile::encodeName(earlier).constData(), QFile::encodeName(target(relative)).constData()) != 0)
            return false;
        bytes += size;
        step(size);
        return true;
    }

    void add(const QString &relative, const QByteArray &digest) { entries.append({relative, digest}); }

    void addSource(const QString &relative, const Source &source)
    {
        sources += relative.toUtf8().toPercentEncoding("/&@()+,;=~ ") + '\t' + QByteArray::number(source.size) + '\t'
            + QByteArray::number(source.mtime) + '\t' + source.sha256
            + (source.state.isEmpty() ? QByteArray() : '\t' + source.state) + '\n';
    }

    bool flushFolders()
    {
        for (const QString &folder : std::as_const(m_folders)) {
            if (!DurableFile::flushFolder(folder))
                return fail(QStringLiteral("تعذر حفظ المجلد %1 على القرص: %2").arg(shown(folder), systemError()));
        }
        return true;
    }

    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

    void step(qint64 done)
    {
        m_done += done;
        if (m_progress)
            m_progress(m_done, m_total);
    }

    void noteFolder(const QString &folder) { m_folders.insert(folder); }
    void setTotal(qint64 total) { m_total = total; }

private:
    QString m_root;
    ArchiveBackup::Progress m_progress;
    qint64 m_total = 0;
    qint64 m_done = 0;
    QByteArray m_buffer;
    QSet<QString> m_folders;
};

bool statFile(const QString &path, Source *source)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    source->size = st.st_size;
    source->mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

// The regular files below folder as paths relative to it; links, pipes and devices are left
// out and named in *skipped.
QStringList filesBelow(const QString &folder, QStringList *skipped)
{
    QStringList files;
    if (!QFileInfo(folder).isDir())
        return files;
    QDirIterator it(folder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        if (info.isSymLink() || (!info.isFile() && !info.isDir())) {
            skipped->append(path);
            continue;
        }
        if (info.isFile())
            files.append(base.relativeFilePath(path));
    }
    files.sort();
    return files;
}

bool sqliteFailed(sqlite3 *db, QString *error, const QString &what)
{
    *error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(db)));
    return false;
}

// What a database file is at one moment, for telling whether it changed since an earlier
// backup. Read by path only: opening and closing a descriptor of our own on the file would let
// go of the locks SQLite holds on it in this process (POSIX record locks are per process).
struct FileIdentity
{
    dev_t device = 0;
    ino_t inode = 0;
    qint64 size = -1;
    qint64 mtime = 0;
    qint64 ctime = 0;
    bool operator==(const FileIdentity &) const = default;
};

bool identify(const QString &path, FileIdentity *identity)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    *identity = {st.st_dev, st.st_ino, st.st_size, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                 qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
    return true;
}

// The database's state as seen inside a read transaction of schema on db, or empty when it
// cannot be told for sure. Sound only in rollback-journal mode (which every connection of the
// program sets): there every writer that commits increments the change counter at offset 24 of
// the file's header (SQLite's other connections trust it to tell whether their cached pages
// are still good), and while this connection holds its read lock no writer can change the
// file. In WAL mode (header bytes 18 and 19 are 2, or a -wal file is there, which SQLite reads
// whatever the header says) commits go to the -wal file and the counter is not kept per
// commit: no state. The file's identity (device, inode, size, times) is part of it, taken
// before the transaction (at) and again now, so a file put in its place or written by
// anything but SQLite does not pass for the earlier one.
QByteArray liveState(sqlite3 *db, const char *schema, const QString &path, const FileIdentity &at,
                     sqlite3_file **handle)
{
    *handle = nullptr;
    sqlite3_file *file = nullptr;
    if (sqlite3_file_control(db, schema, SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file || !file->pMethods)
        return {};
    *handle = file;
    unsigned char header[100];
    sqlite3_int64 size = 0;
    if (file->pMethods->xFileSize(file, &size) != SQLITE_OK || size < qint64(sizeof header)
        || file->pMethods->xRead(file, header, sizeof header, 0) != SQLITE_OK)
        return {};
    if (std::memcmp(header, "SQLite format 3", 16) != 0 || header[18] != 1 || header[19] != 1)
        return {};
    sqlite3_stmt *statement = nullptr;
    const QByteArray pragma = QByteArrayLiteral("PRAGMA ") + schema + ".journal_mode";
    QByteArray mode;
    if (sqlite3_prepare_v2(db, pragma.constData(), -1, &statement, nullptr) == SQLITE_OK && sqlite3_step(statement) == SQLITE_ROW)
        mode = QByteArray(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0))).toLower();
    sqlite3_finalize(statement);
    if (mode.isEmpty() || mode == "wal")
        return {};
    struct stat wal;
    if (::lstat(QFile::encodeName(path + QStringLiteral("-wal")).constData(), &wal) == 0 || errno != ENOENT)
        return {};
    FileIdentity now;
    if (!identify(path, &now) || !(now == at) || now.size != size)
        return {};
    return "rollback counter=" + QByteArray::number(qFromBigEndian<quint32>(header + 24))
        + " header=" + Sha256::hexOf(QByteArrayView(reinterpret_cast<const char *>(header), sizeof header))
        + " size=" + QByteArray::number(now.size) + " device=" + QByteArray::number(quint64(now.device))
        + " inode=" + QByteArray::number(quint64(now.inode)) + " mtime=" + QByteArray::number(now.mtime)
        + " ctime=" + QByteArray::number(now.ctime);
}

struct DatabaseSnapshot
{
    DbFile file = DbFile::Arch;
    QByteArray state; // the live file's state when taken; empty when it could not be told
    bool linked = false; // the earlier backup's copy, provably the same
    QByteArray sha256; // the copy's digest, when taken while copying
};

// The database's file as it is, read through SQLite's own handle (whose read lock keeps
// writers out) and written to target with its digest taken on the way. Only for a file whose
// state was told (rollback-journal mode): then the file holds every committed page and no
// other, a journal left by a writer that died having been rolled back when the lock was taken.
bool copyLocked(sqlite3_file *file, const QString &target, qint64 size, QByteArray *digest, QString *error)
{
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        *error = QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(target), out.errorString());
        return false;
    }
    // Read on this thread (SQLite's handle is used by one thread only), hashed and written by two
    // others at the same time, through a ring of blocks: the read lock is held for about the
    // slowest of the three, not their sum.
    constexpr int Blocks = 4;
    constexpr qint64 BlockSize = 4 << 20;
    std::vector<QByteArray> blocks(Blocks, QByteArray(BlockSize, Qt::Uninitialized));
    std::vector<int> lengths(Blocks, 0);
    std::mutex mutex;
    std::condition_variable changed;
    qint64 read = 0;  // blocks read so far
    qint64 hashed = 0; // blocks hashed
    qint64 written = 0; // blocks written
    bool failed = false;
    const qint64 count = (size + BlockSize - 1) / BlockSize;
    Sha256 sha;
    const auto consume = [&](qint64 &done, const std::function<bool(const QByteArray &, int)> &use) {
        for (;;) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failed || done < read || done == count; });
            if (failed || done == count)
                return;
            const qint64 k = done;
            lock.unlock();
            const bool ok = use(blocks[size_t(k % Blocks)], lengths[size_t(k % Blocks)]);
            lock.lock();
            ++done;
            failed = failed || !ok;
            changed.notify_all();
        }
    };
    std::thread hasher([&] {
        consume(hashed, [&](const QByteArray &block, int n) {
            sha.add(block.constData(), n);
            return true;
        });
    });
    std::thread writer([&] {
        consume(written, [&](const QByteArray &block, int n) { return out.write(block.constData(), n) == n; });
    });
    bool readFailed = false;
    for (qint64 k = 0; k < count; ++k) {
        {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return failed || (k - hashed < Blocks && k - written < Blocks); });
            if (failed)
                break;
        }
        const qint64 at = k * BlockSize;
        const int n = int(qMin(BlockSize, size - at));
        QByteArray &block = blocks[size_t(k % Blocks)];
        readFailed = file->pMethods->xRead(file, block.data(), n, at) != SQLITE_OK;
        const std::lock_guard lock(mutex);
        lengths[size_t(k % Blocks)] = n;
        if (readFailed)
            failed = true;
        else
            ++read;
        changed.notify_all();
        if (readFailed)
            break;
    }
    hasher.join();
    writer.join();
    if (readFailed) {
        *error = QStringLiteral("تعذرت قراءة قاعدة البيانات %1").arg(shown(target));
        return false;
    }
    if (failed) {
        *error = QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(target), out.errorString());
        return false;
    }
    *digest = sha.hex();
    return true;
}

// The three databases copied at one moment: one connection attaches them all and holds a
// read transaction on each while they are copied. A database whose state is the one the
// earlier backup recorded is not copied: link(file, state) links the earlier copy and says
// whether it did.
bool snapshotDatabases(const QString &dataDir, const QString &targetDir,
                       const std::function<bool(DbFile, const QByteArray &)> &link, QList<DatabaseSnapshot> *snapshots,
                       QString *error)
{
    const struct
    {
        DbFile file;
        const char *schema;
    } files[] = {{DbFile::Arch, "main"}, {DbFile::Classes, "classes"}, {DbFile::Users, "users"}};
    FileIdentity before[3];
    for (int i = 0; i < 3; ++i)
        identify(Database::filePath(dataDir, files[i].file), &before[i]);

    sqlite3 *source = nullptr;
    const QByteArray arch = QFile::encodeName(Database::filePath(dataDir, DbFile::Arch));
    // Read-write though it only reads: a journal left by a workstation that died must be rolled
    // back before the file can be read, and a read-only connection cannot.
    if (sqlite3_open_v2(arch.constData(), &source, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqliteFailed(source, error, QStringLiteral("تعذر فتح قاعدة البيانات %1").arg(shown(QFile::decodeName(arch))));
        sqlite3_close(source);
        return false;
    }
    sqlite3_busy_timeout(source, Database::busyTimeout());
    const auto exec = [&](const QByteArray &sql, const QByteArray &bound = {}) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(source, sql.constData(), -1, &statement, nullptr) != SQLITE_OK)
            return false;
        if (!bound.isEmpty())
            sqlite3_bind_text(statement, 1, bound.constData(), int(bound.size()), SQLITE_TRANSIENT);
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        }
        sqlite3_finalize(statement);
        return rc == SQLITE_DONE;
    };
    bool ok = exec("ATTACH DATABASE ? AS classes", QFile::encodeName(Database::filePath(dataDir, DbFile::Classes)))
        && exec("ATTACH DATABASE ? AS users", QFile::encodeName(Database::filePath(dataDir, DbFile::Users)))
        && exec("BEGIN")
        && exec("SELECT COUNT(*) FROM main.sqlite_master UNION ALL SELECT COUNT(*) FROM classes.sqlite_master "
                "UNION ALL SELECT COUNT(*) FROM users.sqlite_master");
    if (!ok)
        sqliteFailed(source, error, QStringLiteral("تعذرت قراءة قواعد البيانات في %1").arg(shown(dataDir)));
    for (int i = 0; i < 3 && ok; ++i) {
        const auto &f = files[i];
        DatabaseSnapshot snapshot;
        snapshot.file = f.file;
        sqlite3_file *handle = nullptr;
        snapshot.state = liveState(source, f.schema, Database::filePath(dataDir, f.file), before[i], &handle);
        snapshot.linked = !snapshot.state.isEmpty() && link(f.file, snapshot.state);
        const QString path = targetDir + QLatin1Char('/') + Database::fileName(f.file);
        if (!snapshot.linked && !snapshot.state.isEmpty()) {
            ok = copyLocked(handle, path, before[i].size, &snapshot.sha256, error);
            snapshots->append(snapshot);
            continue;
        }
        snapshots->append(snapshot);
        if (snapshot.linked)
            continue;
        // Not told for sure (WAL mode): SQLite's online backup, which reads what the read
        // transaction sees wherever it is kept.
        sqlite3 *target = nullptr;
        ok = sqlite3_open_v2(QFile::encodeName(path).constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE, nullptr)
            == SQLITE_OK;
        if (ok) {
            sqlite3_backup *backup = sqlite3_backup_init(target, "main", source, f.schema);
            ok = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
            ok = sqlite3_backup_finish(backup) == SQLITE_OK && ok;
        }
        if (!ok)
            sqliteFailed(target, error, QStringLiteral("تعذر نسخ قاعدة البيانات %1").arg(Database::fileName(f.file)));
        sqlite3_close(target);
    }
    exec("COMMIT");
    sqlite3_close(source);
    return ok;
}

// The digests ITEMDIGEST of the snapshot records, by path below the file-server folder.
QHash<QString, QByteArray> recordedDigests(const QString &snapshot)
{
    QHash<QString, QByteArray> digests;
    const QString name = QStringLiteral("marqelo|backup|") + snapshot;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(snapshot);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open() && db.tables().contains(QStringLiteral("ITEMDIGEST"))) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT volume, path, sha256 FROM ITEMDIGEST"))) {
                while (query.next())
                    digests.insert(query.value(0).toString() + QLatin1Char('/') + query.value(1).toString(),
                                   query.value(2).toString().toLatin1());
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return digests;
}

// The names at the top of their volume ("Ser1/12&3&scan.jpg") of the snapshot's file items:
// a stored file, or the folder of a folder item.
QStringList storedNames(const QString &snapshot)
{
    static const QRegularExpression volumeName(QStringLiteral("^Ser[0-9]{1,9}$"));
    QStringList names;
    const QString name = QStringLiteral("marqelo|backup-items|") + snapshot;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(snapshot);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        QSqlQuery query(db);
        if (db.open() && query.exec(QStringLiteral("SELECT n1, n2, s5, s7 FROM FILESERVER WHERE sn <> 1 AND n3 <> 55"))) {
            while (query.next()) {
                const QString file = query.value(2).toString();
                const QString volume = query.value(3).toString();
                if (!volumeName.match(volume).hasMatch() || file.isEmpty() || file.contains(QLatin1Char('/')))
                    continue;
                names.append(QStringLiteral("%1/%2&%3&%4").arg(volume).arg(query.value(0).toInt()).arg(query.value(1).toInt()).arg(file));
            }
        }
        query = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return names;
}

// The copy program's temporaries and lock files: no part of the archive.
bool isCopyProgramTemporary(const QString &relative)
{
    return QFileInfo(relative).fileName().startsWith(QLatin1String(".movrel-"));
}

QString newGenerationName(const QString &folder)
{
    QDateTime now = QDateTime::currentDateTimeUtc();
    for (;;) {
        const QString name = now.toString(QStringLiteral("yyyyMMdd-HHmmss-zzz"));
        if (!QFileInfo::exists(QDir(folder).filePath(name)) && name > QFileInfo(ArchiveBackup::latestGeneration(folder)).fileName())
            return name;
        now = now.addMSecs(1);
    }
}

// Whether path, which need not exist yet, is folder or lies inside it (links resolved).
bool inside(const QString &path, const QString &folder)
{
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QString rest;
    while (!QFileInfo::exists(existing) && existing != QFileInfo(existing).absolutePath()) {
        rest = QLatin1Char('/') + QFileInfo(existing).fileName() + rest;
        existing = QFileInfo(existing).absolutePath();
    }
    const QString a = QFileInfo(existing).canonicalFilePath() + rest;
    const QString b = QFileInfo(folder).canonicalFilePath();
    return !a.isEmpty() && !b.isEmpty() && (a == b || a.startsWith(b + QLatin1Char('/')));
}

} // namespace

QString ArchiveBackup::latestGeneration(const QString &folder)
{
    QStringList names;
    for (const QString &name : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (generationName().match(name).hasMatch() && !QFileInfo(QDir(folder).filePath(name)).isSymLink())
            names.append(name);
    }
    if (names.isEmpty())
        return {};
    names.sort();
    return QDir(folder).filePath(names.constLast());
}

ArchiveBackup::Report ArchiveBackup::take(const QString &home, const QString &folder, const Progress &progress)
{
    Report report;
    QString error;
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(home), &error);
    if (!paths.isConfigured()) {
        report.error = error.isEmpty() ? QStringLiteral("ملف المسارات %1 غير مهيأ").arg(shown(InstallLayout::pathsFile(home)))
                                       : error;
        return report;
    }
    const QString dataDir = paths.field(PathsRecord::DataDir);
    const QString serverDir = paths.field(PathsRecord::ServerDir);
    if (!QFileInfo(serverDir).isDir()) {
        report.error = QStringLiteral("مجلد خادم الملفات %1 غير موجود").arg(shown(serverDir));
        return report;
    }
    // On a server the three databases are its schemas, not the files of the folder (which the
    // move to the server set aside, and which would be an old copy): no backup rather than one
    // of the wrong archive.
    const std::optional<EngineChoice> engine = EngineChoice::read(dataDir, &error);
    if (!engine) {
        report.error = error;
        return report;
    }
    if (engine->isServer()) {
        report.error = QStringLiteral("قواعد بيانات هذا التثبيت على خادم PostgreSQL %1: انسخها احتياطيا بأداة pg_dump، "
                                      "فهذا الأمر ينسخ ملفات SQLite فقط")
                           .arg(engine->serverName());
        return report;
    }
    // Rows other SQLite clients wrote are folded first, so that the copy is searchable as it is.
    if (!Database::connection(dataDir, DbFile::Arch, &error).isValid()) {
        report.error = error;
        return report;
    }
    for (const QString &source : {dataDir, serverDir, InstallLayout::comDir(home)}) {
        if (inside(folder, source)) {
            report.error = QStringLiteral("مجلد النسخ الاحتياطي %1 داخل المجلد %2 الذي ينسخ منه").arg(shown(folder), shown(source));
            return report;
        }
    }
    if (!QDir().mkpath(folder)) {
        report.error = QStringLiteral("تعذر إنشاء مجلد النسخ الاحتياطي %1").arg(shown(folder));
        return report;
    }

    const QString earlier = latestGeneration(folder);
    const QHash<QString, Source> before = readSources(earlier);
    QHash<QString, QByteArray> earlierDigests;
    if (!earlier.isEmpty()) {
        QFile manifest(QDir(earlier).filePath(BackupManifest::fileName()));
        if (ContainedFile::openRegular(manifest, manifest.fileName())) {
            for (const BackupManifest::Entry &entry : BackupManifest::parse(manifest.readAll(), nullptr))
                earlierDigests.insert(entry.path, entry.sha256);
        }
    }

    const QString name = newGenerationName(folder);
    const QString partial = QDir(folder).filePath(QStringLiteral(".partial-") + name);
    if (!QDir().mkdir(partial)) {
        report.error = QStringLiteral("تعذر إنشاء المجلد %1").arg(shown(partial));
        return report;
    }
    // Opened before anything is written, so that the flush of its file system at the end reports
    // any write-back error of the backup's files.
    const int partialFd = ::open(QFile::encodeName(partial).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const auto closePartial = qScopeGuard([partialFd] {
        if (partialFd >= 0)
            ::close(partialFd);
    });
    if (partialFd < 0) {
        QDir().rmdir(partial);
        report.error = QStringLiteral("تعذر فتح المجلد %1: %2").arg(shown(partial), systemError());
        return report;
    }
    const auto abandon = [&](const QString &message) {
        QDir(partial).removeRecursively();
        report.error = message;
        return report;
    };

    // The trees copied file by file, and their sizes for the progress.
    struct Tree
    {
        QString source;
        QString prefix;
    };
    const QList<Tree> trees{{InstallLayout::iconsDir(home), QStringLiteral("COM/ICONS")},
                            {QDir(dataDir).filePath(QStringLiteral("USERS")), QStringLiteral("DataBase/USERS")},
                            {serverDir, QStringLiteral("FileServer")}};
    struct Planned
    {
        QString source;
        QString relative;
        Source stat;
    };
    QList<Planned> planned;
    qint64 total = 0;
    for (const DbFile file : {DbFile::Classes, DbFile::Arch, DbFile::Users})
        total += QFileInfo(Database::filePath(dataDir, file)).size();
    // The files of one tree (or of one name inside it) to take.
    const auto plan = [&](const Tree &tree, const QString &below) {
        QStringList skipped;
        const QString top = below.isEmpty() ? tree.source : QDir(tree.source).filePath(below);
        const QStringList found = QFileInfo(top).isFile() && !QFileInfo(top).isSymLink()
            ? QStringList{QString()}
            : filesBelow(top, &skipped);
        for (const QString &inner : found) {
            const QString relative = below.isEmpty() ? inner : inner.isEmpty() ? below : below + QLatin1Char('/') + inner;
            if (isCopyProgramTemporary(relative))
                continue;
            Planned p{QDir(tree.source).filePath(relative), tree.prefix + QLatin1Char('/') + relative, {}};
            if (!statFile(p.source, &p.stat)) {
                skipped.append(p.source);
                continue;
            }
            if (const QString problem = BackupManifest::pathProblem(p.relative); !problem.isEmpty()) {
                report.warnings.append(QStringLiteral("لم ينسخ الملف %1: %2").arg(shown(p.source), problem));
                continue;
            }
            total += p.stat.size;
            planned.append(p);
        }
        for (const QString &path : skipped)
            report.warnings.append(QStringLiteral("لم ينسخ %1: ليس ملفا عاديا").arg(shown(path)));
    };

    Writer writer(partial, progress, total);
    const QString dbFolder = QDir(partial).filePath(QStringLiteral("DataBase"));
    if (!QDir().mkpath(dbFolder) || !QDir().mkpath(QDir(partial).filePath(QStringLiteral("COM"))))
        return abandon(QStringLiteral("تعذر إنشاء المجلد %1").arg(shown(dbFolder)));
    writer.noteFolder(partial);
    writer.noteFolder(dbFolder);
    writer.noteFolder(QDir(partial).filePath(QStringLiteral("COM")));
    // A database unchanged since the earlier backup is that backup's copy, linked, when that
    // copy is still the one it recorded (same size and time, the digest its manifest names).
    const auto linkEarlier = [&](DbFile file, const QByteArray &state) {
        const QString relative = QStringLiteral("DataBase/") + Database::fileName(file);
        const auto was = before.constFind(relative);
        Source copy;
        if (was == before.constEnd() || was->state != state || earlierDigests.value(relative) != was->sha256
            || !statFile(QDir(earlier).filePath(relative), &copy) || copy.size != was->size || copy.mtime != was->mtime)
            return false;
        return ::link(QFile::encodeName(QDir(earlier).filePath(relative)).constData(),
                      QFile::encodeName(QDir(partial).filePath(relative)).constData())
            == 0;
    };
    QList<DatabaseSnapshot> snapshots;
    if (!snapshotDatabases(dataDir, dbFolder, linkEarlier, &snapshots, &error))
        return abandon(error);
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const DatabaseSnapshot &snapshot : std::as_const(snapshots)) {
        const QString relative = QStringLiteral("DataBase/") + Database::fileName(snapshot.file);
        const QString path = QDir(partial).filePath(relative);
        Source source;
        if (!statFile(path, &source))
            return abandon(QStringLiteral("تعذرت قراءة الملف %1").arg(shown(path)));
        source.state = snapshot.state;
        if (snapshot.linked) {
            source.sha256 = before.value(relative).sha256;
        } else if (!snapshot.sha256.isEmpty()) {
            source.sha256 = snapshot.sha256;
            report.copiedDatabases.append(Database::fileName(snapshot.file));
        } else {
            qint64 size = 0;
            source.sha256 = Sha256::hexOfFile(path, buffer, &size, &error);
            if (source.sha256.isEmpty())
                return abandon(error);
            report.copiedDatabases.append(Database::fileName(snapshot.file));
        }
        writer.add(relative, source.sha256);
        writer.addSource(relative, source);
        writer.bytes += source.size;
        writer.step(source.size);
    }
    const QString snapshot = QDir(dbFolder).filePath(Database::fileName(DbFile::Arch));
    const QHash<QString, QByteArray> recorded = recordedDigests(snapshot);

    // The files are listed after the snapshot, so that they hold every copy stored by then.
    for (const Tree &tree : trees)
        plan(tree, {});
    // A card stored just before the snapshot may still have its copy program at work: its
    // copies are waited for a while (each appears whole, under its own name, once checked).
    QSet<QString> listed;
    for (const Planned &p : std::as_const(planned)) {
        const QStringList parts = p.relative.split(QLatin1Char('/'));
        if (parts.size() >= 3 && parts.constFirst() == QLatin1String("FileServer"))
            listed.insert(parts.at(1) + QLatin1Char('/') + parts.at(2));
    }
    QStringList awaited;
    for (const QString &name : storedNames(snapshot)) {
        if (!listed.contains(name))
            awaited.append(name);
    }
    QElapsedTimer waited;
    waited.start();
    QElapsedTimer quiet;
    quiet.start();
    // A copy program at work holds a lock file in each volume folder it writes to. Before it
    // starts, the card's list waits in this installation's COM folder with a count above 0
    // (written before the card's rows are committed, removed by the copy program once read),
    // however long a loaded machine takes to start it.
    const QString pendingCount = InstallLayout::join(InstallLayout::comDir(home),
                                                     FileCopyRecord::countFileName(FileCopyRecord::List::Archive));
    const auto copyProgramAtWork = [&] {
        if (FileCopyRecord::readCount(pendingCount).value_or(0) > 0)
            return true;
        for (const QString &volume : QDir(serverDir).entryList({QStringLiteral("Ser*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (!QDir(QDir(serverDir).filePath(volume)).entryList({QStringLiteral(".movrel-*.lock")}, QDir::Files | QDir::Hidden).isEmpty())
                return true;
        }
        return false;
    };
    while (!awaited.isEmpty()) {
        if (copyProgramAtWork())
            quiet.restart();
        for (qsizetype i = awaited.size() - 1; i >= 0; --i) {
            if (QFileInfo::exists(QDir(serverDir).filePath(awaited.at(i)))) {
                // A folder item's copies are all there once its copy program's lock file is gone.
                const QString folderItem = QDir(serverDir).filePath(awaited.at(i));
                if (QFileInfo(folderItem).isDir()
                    && !QDir(folderItem).entryList({QStringLiteral(".movrel-*")}, QDir::Files | QDir::Hidden).isEmpty())
                    continue;
                plan(trees.constLast(), awaited.at(i));
                awaited.removeAt(i);
                quiet.restart();
            }
        }
        if (awaited.isEmpty() || waited.elapsed() > LateCopyWaitMs || quiet.elapsed() > QuietWaitMs)
            break;
        QThread::msleep(100);
    }
    for (const QString &name : std::as_const(awaited))
        report.warnings.append(QStringLiteral("الملف المحفوظ %1 غير موجود في خادم الملفات").arg(name));

    // The small files, read whole every time.
    QList<std::pair<QString, QString>> small{{InstallLayout::pathsFile(home), QStringLiteral("COM/pathes.txt")}};
    for (const char *data : {DataFiles::AgenciesFile, DataFiles::CompanyFile, DataFiles::EmptyMarkerFile,
                             DataFiles::CurrentVolumeFile, DataFiles::VolumeSizeFile, DataFiles::LockFile}) {
        const QString source = QDir(dataDir).filePath(QString::fromLatin1(data));
        if (QFileInfo::exists(source))
            small.append({source, QStringLiteral("DataBase/") + QString::fromLatin1(data)});
    }
    for (const auto &[source, relative] : small) {
        QByteArray digest;
        if (!writer.copy(source, relative, &digest))
            return abandon(writer.error);
        writer.add(relative, digest);
    }

    writer.setTotal(total);
    // Linked where unchanged; the others copied by a few threads at once, each file read once.
    struct Outcome
    {
        QByteArray recordedDigest;
        bool linked = false;
        Copied copied;
    };
    std::vector<Outcome> outcomes(size_t(planned.size()));
    std::vector<size_t> toCopy;
    for (qsizetype i = 0; i < planned.size(); ++i) {
        const Planned &p = planned.at(i);
        Outcome &outcome = outcomes[size_t(i)];
        const QString below = p.relative.startsWith(QLatin1String("FileServer/")) ? p.relative.mid(11) : QString();
        outcome.recordedDigest = below.isEmpty() ? QByteArray() : recorded.value(below);
        const auto was = before.constFind(p.relative);
        const bool unchanged = was != before.constEnd() && was->size == p.stat.size && was->mtime == p.stat.mtime
            && earlierDigests.value(p.relative) == was->sha256
            && (outcome.recordedDigest.isEmpty() || outcome.recordedDigest == was->sha256);
        if (unchanged && writer.link(QDir(earlier).filePath(p.relative), p.relative, p.stat.size)) {
            outcome.linked = true;
            outcome.copied.digest = was->sha256;
            outcome.copied.size = p.stat.size;
            continue;
        }
        if (!writer.makeFolderFor(p.relative))
            return abandon(writer.error);
        toCopy.push_back(size_t(i));
    }
    {
        std::atomic<size_t> next = 0;
        std::atomic<qint64> copiedBytes = 0;
        std::mutex mutex;
        std::condition_variable changed;
        // Counted down by the threads as they end, so the loop below starts them by a count of
        // its own: a thread that ends early must not keep the others from being started.
        const int started = int(qMin<size_t>(CopyThreads, toCopy.size()));
        int running = started;
        std::vector<std::thread> threads;
        for (int t = 0; t < started; ++t) {
            threads.emplace_back([&] {
                QByteArray buffer(1 << 20, Qt::Uninitialized);
                for (size_t k; (k = next++) < toCopy.size();) {
                    const Planned &p = planned.at(qsizetype(toCopy[k]));
                    outcomes[toCopy[k]].copied = copyFile(p.source, writer.target(p.relative), buffer,
                                                          [&](qint64 got) { copiedBytes += got; });
                    changed.notify_one();
                }
                const std::lock_guard lock(mutex);
                --running;
                changed.notify_one();
            });
        }
        qint64 shownBytes = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            const bool done = changed.wait_for(lock, std::chrono::milliseconds(100), [&] { return running == 0; });
            const qint64 now = copiedBytes;
            if (now != shownBytes) {
                writer.step(now - shownBytes);
                shownBytes = now;
            }
            if (done)
                break;
        }
        lock.unlock();
        for (std::thread &thread : threads)
            thread.join();
    }
    for (qsizetype i = 0; i < planned.size(); ++i) {
        const Planned &p = planned.at(i);
        const Outcome &outcome = outcomes[size_t(i)];
        if (!outcome.linked) {
            if (outcome.copied.digest.isEmpty()) {
                // Removed since it was listed (its item taken off a card): no part of the archive now.
                if (QFileInfo::exists(p.source) || QFileInfo::exists(writer.target(p.relative)))
                    return abandon(outcome.copied.error);
                report.warnings.append(QStringLiteral("لم ينسخ الملف %1: حذف أثناء النسخ").arg(shown(p.source)));
                continue;
            }
            ++writer.readFiles;
            writer.readBytes += outcome.copied.size;
            writer.bytes += outcome.copied.size;
            if (!outcome.recordedDigest.isEmpty() && outcome.recordedDigest != outcome.copied.digest)
                report.warnings.append(QStringLiteral("الملف %1 لا يطابق بصمته المسجلة").arg(shown(p.source)));
        }
        writer.add(p.relative, outcome.copied.digest);
        writer.addSource(p.relative, {p.stat.size, p.stat.mtime, outcome.copied.digest, {}});
    }

    const QString sourcesPath = QDir(partial).filePath(sourcesFileName());
    if (!DurableFile::replace(sourcesPath, writer.sources, &error))
        return abandon(error);
    writer.add(sourcesFileName(), Sha256::hexOf(writer.sources));
    std::sort(writer.entries.begin(), writer.entries.end(),
              [](const BackupManifest::Entry &a, const BackupManifest::Entry &b) { return a.path < b.path; });
    if (!DurableFile::replace(QDir(partial).filePath(BackupManifest::fileName()), BackupManifest::format(writer.entries), &error))
        return abandon(error);
    // Every file written, flushed at once; then the folders that name them.
    if (!DurableFile::flushFileSystem(partialFd, partial))
        return abandon(QStringLiteral("تعذر حفظ النسخة الاحتياطية %1 على القرص: %2").arg(shown(partial), systemError()));
    if (!writer.flushFolders())
        return abandon(writer.error);
    const QString generation = QDir(folder).filePath(name);
    if (!DurableFile::rename(partial, generation, false) || !DurableFile::flushFolder(folder))
        return abandon(QStringLiteral("تعذر إتمام النسخة الاحتياطية %1: %2").arg(shown(generation), systemError()));

    report.generation = generation;
    report.files = writer.entries.size();
    report.bytes = writer.bytes;
    report.readFiles = writer.readFiles;
    report.readBytes = writer.readBytes;
    return report;
}
