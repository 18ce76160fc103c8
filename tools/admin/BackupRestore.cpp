/*
 * Compares a backup's files with its manifest, and copies them into a new installation. Both
 * verify() and restore() first settle which backup is meant, read its manifest and open each file
 * through openInside(), hashing it block by block. They differ in what a fault does: verify()
 * records it and goes on, then walks the folder for files the manifest does not name, while
 * restore() stops at the first one and clears its target. restore() makes its checks of target,
 * paths and required files before it writes anything, and ends by rewriting the paths file and
 * flushing the folders to disk.
 */
#include "BackupRestore.h"

#include "ArchiveBackup.h"
#include "BackupManifest.h"
#include "ContainedFile.h"
#include "DurableFile.h"
#include "InstallLayout.h"
#include "PathsRecord.h"
#include "Sha256.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// The one backup folder meant: folder itself when it holds a manifest, else its latest backup.
QString generationOf(const QString &folder)
{
    const QFileInfo manifest(QDir(folder).filePath(BackupManifest::fileName()));
    // A manifest that is a link does not count, and the folder is then searched for its latest
    // backup instead. Callers take an empty result as "no backup here".
    if (manifest.isFile() && !manifest.isSymLink())
        return QDir(folder).absolutePath();
    return ArchiveBackup::latestGeneration(folder);
}

// Uses the same regular-file rule for the manifest as for the files it lists.
bool readManifest(const QString &generation, QList<BackupManifest::Entry> *entries, QString *error)
{
    QFile file(QDir(generation).filePath(BackupManifest::fileName()));
    QString reason;
    if (!ContainedFile::openRegular(file, file.fileName(), &reason)) {
        *error = QStringLiteral("تعذرت قراءة %1: %2").arg(shown(file.fileName()), reason);
        return false;
    }
    *entries = BackupManifest::parse(file.readAll(), error);
    return !entries->isEmpty();
}

// The manifest may list this one file without its path passing pathProblem(). verify() still
// checks its digest; restore() leaves it out of the new installation.
bool isBookkeeping(const QString &path)
{
    return path == ArchiveBackup::sourcesFileName();
}

// verify() needs missing to choose between Missing and BadName; restore() gives up on any refusal
// and only shows the text.
struct Opened
{
    QString refusal; // why the file cannot be read; empty when it was opened
    bool missing = false;
};

// Opens path of the backup, only a regular file reached inside it.
Opened openInside(const QString &generation, const QString &path, QFile &file)
{
    // The refusal is looked at before existence, so a path that may not be followed is reported as
    // refused and not as absent. A file that is there but cannot be opened as required counts as
    // missing.
    const ContainedFile::Resolved resolved = ContainedFile::resolve(generation, path);
    if (resolved.isRefused())
        return {resolved.refusal, false};
    if (!resolved.exists)
        return {QStringLiteral("غير موجود"), true};
    QString reason;
    if (!ContainedFile::openResolved(file, resolved.path, &reason))
        return {reason, true};
    return {};
}

} // namespace

QString BackupRestore::kindName(Kind kind, bool arabic)
{
    switch (kind) {
    case Kind::Missing:
        return arabic ? QStringLiteral("مفقود") : QStringLiteral("missing");
    case Kind::Changed:
        return arabic ? QStringLiteral("متغير") : QStringLiteral("changed");
    case Kind::Unexpected:
        return arabic ? QStringLiteral("غير متوقع") : QStringLiteral("unexpected");
    case Kind::BadName:
        return arabic ? QStringLiteral("اسم مرفوض") : QStringLiteral("refused name");
    }
    return {};
}

BackupRestore::Verification BackupRestore::verify(const QString &folder, const Progress &progress)
{
    Verification result;
    result.generation = generationOf(folder);
    if (result.generation.isEmpty()) {
        result.error = QStringLiteral("لا توجد نسخة احتياطية في المجلد %1").arg(shown(folder));
        return result;
    }
    QList<BackupManifest::Entry> entries;
    if (!readManifest(result.generation, &entries, &result.error))
        return result;

    qint64 total = 0;
    // Only for the progress display. A missing file adds 0, and sizes may change before the
    // reading, so nothing else may rely on this sum.
    for (const BackupManifest::Entry &entry : std::as_const(entries))
        total += QFileInfo(QDir(result.generation).filePath(entry.path)).size();
    qint64 done = 0;
    // Starts with the manifest's own name, or the walk below would report the manifest as
    // unexpected.
    QSet<QString> named{BackupManifest::fileName()};
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    for (const BackupManifest::Entry &entry : std::as_const(entries)) {
        // The name is not added to named, so a listed top-level "notes.txt" that also exists gives
        // two findings, BadName here and Unexpected in the walk.
        if (!isBookkeeping(entry.path) && !BackupManifest::pathProblem(entry.path).isEmpty()) {
            result.findings.append({Kind::BadName, entry.path});
            continue;
        }
        // Added before opening, so a regular file that cannot be opened is not reported a second
        // time as unexpected.
        named.insert(entry.path);
        QFile file;
        const Opened opened = openInside(result.generation, entry.path, file);
        if (!opened.refusal.isEmpty()) {
            result.findings.append({opened.missing ? Kind::Missing : Kind::BadName, entry.path});
            continue;
        }
        Sha256 sha;
        qint64 got;
        // A file of 2.5 MiB takes three reads with data and a fourth that returns 0. A negative
        // count is a read error and also ends the loop, so got must be looked at afterwards.
        while ((got = file.read(buffer.data(), buffer.size())) > 0) {
            sha.add(buffer.constData(), got);
            done += got;
            if (progress)
                progress(done, total);
        }
        ++result.files;
        result.bytes += file.pos();
        // A read error counts as Changed: the digest then covers only part of the file.
        if (got < 0 || sha.hex() != entry.sha256)
            result.findings.append({Kind::Changed, entry.path});
    }

    // Whatever else the backup's folder holds.
    QDirIterator it(result.generation, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir base(result.generation);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        // Real folders are passed over, so an empty one is no finding. A link to a folder goes on
        // to the test below, and the iterator does not descend into it.
        if (info.isDir() && !info.isSymLink())
            continue;
        const QString relative = base.relativeFilePath(path);
        // A link is reported even when the manifest names its path.
        if (info.isSymLink() || !named.contains(relative))
            result.findings.append({Kind::Unexpected, relative});
    }
    return result;
}

BackupRestore::Restored BackupRestore::restore(const QString &folder, const QString &targetFolder, const Progress &progress)
{
    Restored result;
    result.generation = generationOf(folder);
    if (result.generation.isEmpty()) {
        result.error = QStringLiteral("لا توجد نسخة احتياطية في المجلد %1").arg(shown(folder));
        return result;
    }
    const QString target = QDir(targetFolder).absolutePath();
    const QFileInfo targetInfo(target);
    // isSymLink() is asked first because exists() follows links: a link to nothing would otherwise
    // pass for a missing target.
    if (targetInfo.isSymLink() || (targetInfo.exists() && !targetInfo.isDir())) {
        result.error = QStringLiteral("الهدف %1 ليس مجلدا").arg(shown(target));
        return result;
    }
    // Hidden and system entries count too. abandon() relies on this emptiness when it deletes
    // everything in the target.
    if (targetInfo.exists()
        && !QDir(target).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty()) {
        result.error = QStringLiteral("المجلد %1 ليس فارغا: تستعاد النسخة الاحتياطية إلى مجلد جديد أو فارغ فقط").arg(shown(target));
        return result;
    }
    const QString dataDir = InstallLayout::defaultDataDir(target);
    const QString serverDir = InstallLayout::defaultServerDir(target);
    // Checked before any copying, since the paths file must hold both folders at the end; a target
    // it cannot store fails here with nothing written.
    for (const auto &[field, path] : {std::pair{PathsRecord::DataDir, dataDir}, std::pair{PathsRecord::ServerDir, serverDir}}) {
        if (const QString problem = PathsRecord::storableProblem(field, path); !problem.isEmpty()) {
            result.error = problem;
            return result;
        }
    }

    QList<BackupManifest::Entry> entries;
    if (!readManifest(result.generation, &entries, &result.error))
        return result;
    QSet<QString> paths;
    qint64 total = 0;
    for (const BackupManifest::Entry &entry : std::as_const(entries)) {
        if (isBookkeeping(entry.path))
            continue;
        // One bad path refuses the whole backup while the target is still untouched.
        if (const QString problem = BackupManifest::pathProblem(entry.path); !problem.isEmpty()) {
            result.error = QStringLiteral("النسخة الاحتياطية %1 مرفوضة: %2").arg(shown(result.generation), problem);
            return result;
        }
        paths.insert(entry.path);
        total += QFileInfo(QDir(result.generation).filePath(entry.path)).size();
    }
    // The paths file and the three databases are the least an installation needs. Only their names
    // are checked here; their contents are compared with the digests during the copy.
    for (const QString &needed : {QStringLiteral("COM/pathes.txt"), QStringLiteral("DataBase/Classes.db"),
                                  QStringLiteral("DataBase/Arch.db"), QStringLiteral("DataBase/SUS.db")}) {
        if (!paths.contains(needed)) {
            result.error = QStringLiteral("النسخة الاحتياطية %1 ناقصة: لا تحوي %2").arg(shown(result.generation), needed);
            return result;
        }
    }

    // Remembered for later: a folder made here is removed again on failure and needs its parent
    // flushed on success. mkdir() makes one level only, so the parent must exist already.
    const bool made = !targetInfo.exists();
    if (made && !QDir().mkdir(target)) {
        result.error = QStringLiteral("تعذر إنشاء المجلد %1: %2").arg(shown(target), QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    // Each failure from here on must return through this, or copied files would stay behind. It
    // resets the counts but keeps the generation.
    const auto abandon = [&](const QString &message) {
        // The target was empty: whatever it holds now is ours.
        QDir dir(target);
        for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
            // isDir() follows links, so a link to a folder is told apart and removed itself, not
            // the contents of what it points to.
            if (info.isDir() && !info.isSymLink())
                QDir(info.filePath()).removeRecursively();
            else
                QFile::remove(info.filePath());
        }
        if (made)
            QDir().rmdir(target);
        result.error = message;
        result.files = 0;
        result.bytes = 0;
        return result;
    };

    // The folders that have to be flushed at the end; it also spares a mkpath() for each further
    // file in a known folder.
    QSet<QString> folders{target};
    QByteArray buffer(1 << 20, Qt::Uninitialized);
    qint64 done = 0;
    for (const BackupManifest::Entry &entry : std::as_const(entries)) {
        if (isBookkeeping(entry.path))
            continue;
        QFile in;
        const Opened opened = openInside(result.generation, entry.path, in);
        if (!opened.refusal.isEmpty())
            return abandon(QStringLiteral("تعذرت قراءة %1 من النسخة الاحتياطية: %2").arg(entry.path, opened.refusal));
        const QString outPath = target + QLatin1Char('/') + entry.path;
        const QString outFolder = QFileInfo(outPath).absolutePath();
        if (!folders.contains(outFolder)) {
            if (!QDir().mkpath(outFolder))
                return abandon(QStringLiteral("تعذر إنشاء المجلد %1").arg(shown(outFolder)));
            // mkpath() may have made several levels, and each needs its own flush. For
            // "FileServer/a/b/x" this adds b, a and FileServer, then stops at the target, which is
            // in the set already.
            for (QString f = outFolder; f.size() > target.size() && !folders.contains(f); f = QFileInfo(f).absolutePath())
                folders.insert(f);
        }
        QFile out(outPath);
        // NewOnly refuses a file that is already there, so a manifest that names a path twice
        // fails instead of overwriting the first copy.
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return abandon(QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(outPath), out.errorString()));
        Sha256 sha;
        qint64 got;
        while ((got = in.read(buffer.data(), buffer.size())) > 0) {
            // The same buffer is hashed and written, so the digest speaks for the bytes that were
            // copied, not for an earlier reading of the file.
            sha.add(buffer.constData(), got);
            if (out.write(buffer.constData(), got) != got)
                return abandon(QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(outPath), out.errorString()));
            done += got;
            if (progress)
                progress(done, total);
        }
        if (got < 0)
            return abandon(QStringLiteral("تعذرت قراءة %1 من النسخة الاحتياطية: %2").arg(entry.path, in.errorString()));
        // Known only after the copy is written, hence abandon() rather than a plain return.
        if (sha.hex() != entry.sha256)
            return abandon(QStringLiteral("الملف %1 في النسخة الاحتياطية لا يطابق بصمته: لم تستعد النسخة").arg(entry.path));
        // flush() hands Qt's buffered bytes to the system first; flushing the handle alone would
        // miss them.
        if (!out.flush() || !DurableFile::flushData(out.handle(), outPath))
            return abandon(QStringLiteral("تعذر حفظ الملف %1 على القرص: %2")
                               .arg(shown(outPath), QString::fromLocal8Bit(std::strerror(errno))));
        ++result.files;
        result.bytes += in.pos();
    }

    // The installation's own folders now.
    QString error;
    // Works on the target's copy, after its digest was checked: the rewritten file no longer
    // matches the manifest, and the backup stays as it was.
    PathsRecord record = PathsRecord::read(InstallLayout::pathsFile(target), &error);
    if (!record.isConfigured())
        return abandon(error.isEmpty() ? QStringLiteral("ملف المسارات في النسخة الاحتياطية غير مهيأ") : error);
    record.setField(PathsRecord::DataDir, dataDir);
    record.setField(PathsRecord::ServerDir, serverDir);
    if (!record.write(InstallLayout::pathsFile(target), &error))
        return abandon(error);
    // The manifest lists files, not folders, so a backup with an empty file server has not caused
    // that folder to be made yet.
    for (const QString &f : {dataDir, serverDir}) {
        if (!QDir().mkpath(f))
            return abandon(QStringLiteral("تعذر إنشاء المجلد %1").arg(shown(f)));
        folders.insert(f);
    }
    // Comes after the last file and folder is in place, so that the flushed folders hold their
    // final entries.
    for (const QString &f : std::as_const(folders)) {
        if (!DurableFile::flushFolder(f))
            return abandon(QStringLiteral("تعذر حفظ المجلد %1 على القرص").arg(shown(f)));
    }
    // A new target is itself an entry in its parent, which is not in folders.
    if (made && !DurableFile::flushFolder(QFileInfo(target).absolutePath()))
        return abandon(QStringLiteral("تعذر حفظ المجلد %1 على القرص").arg(shown(QFileInfo(target).absolutePath())));
    return result;
}
