/*
 * Adds the cards of an exported folder to an archive, for a user who has the right to add. Every
 * file the manifest names is checked against its digest and copied into a temporary folder before
 * the archive is touched, and from then on only that copy is read. Missing classes are made next,
 * because the cards refer to them by code. Then each card is stored under the card counter's lock,
 * the copy program brings its files over, and the texts read off pictures are attached last, since
 * they record the size and time of the stored copies.
 */
#include "CardImport.h"

#include "BackupManifest.h"
#include "CClaSet.h"
#include "CardCounterLock.h"
#include "CardTypes.h"
#include "CardWriter.h"
#include "ClassificationStore.h"
#include "ContainedFile.h"
#include "Database.h"
#include "InstallLayout.h"
#include "MovrelLauncher.h"
#include "PathsRecord.h"
#include "Sha256.h"

#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reads the regular file inside folder that relative names, whole, checked against its digest.
bool readChecked(const QString &folder, const QString &relative, const QByteArray &sha256, QByteArray *bytes, QString *error)
{
    const ContainedFile::Resolved resolved = ContainedFile::resolve(folder, relative);
    QFile file;
    // reason carries the first failure through the steps: a refused path, a missing file, a file
    // that does not open. Each step runs only while it is still empty.
    QString reason = resolved.refusal;
    if (!resolved.isRefused() && !resolved.exists)
        reason = QStringLiteral("غير موجود");
    if (reason.isEmpty())
        ContainedFile::openResolved(file, resolved.path, &reason);
    if (!reason.isEmpty()) {
        *error = QStringLiteral("%1: %2").arg(relative, reason);
        return false;
    }
    *bytes = file.readAll();
    // An empty digest skips the comparison; that is how the manifest itself is read, as nothing
    // records its digest.
    if (file.error() != QFile::NoError || (!sha256.isEmpty() && Sha256::hexOf(*bytes) != sha256)) {
        *error = QStringLiteral("الملف %1 لا يطابق بصمته").arg(relative);
        return false;
    }
    return true;
}

// NewOnly makes a path that is listed twice fail on its second write. The result of mkpath needs
// no check, because opening the file fails if its folder is not there.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly | QIODevice::NewOnly) && out.write(bytes) == bytes.size() && out.flush();
}

// True for a name that can stand as a single file in a folder. Unlike the export, which replaces
// an unfit name, the import only tests it and leaves the fallback to the caller.
bool plainName(const QString &name)
{
    return !name.isEmpty() && ContainedFile::nameProblem(name).isEmpty() && !name.contains(QLatin1Char('/'))
        && !name.contains(QLatin1Char('\\'));
}

} // namespace

CardImport::Report CardImport::run(const QString &home, const LoginUser &user, const QString &folder)
{
    Report report;
    QString error;
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(home), &error);
    if (!paths.isConfigured()) {
        report.error = error.isEmpty() ? QStringLiteral("ملف المسارات %1 غير مهيأ").arg(shown(InstallLayout::pathsFile(home))) : error;
        return report;
    }
    if (!user.isGranted(Permission::Add)) {
        report.error = QStringLiteral("لا يحق للمستخدم %1 إضافة بطاقات").arg(user.name);
        return report;
    }
    const ArchiveContext ctx{home, paths.field(PathsRecord::DataDir), paths.field(PathsRecord::ServerDir)};

    // The whole export is checked before anything is stored.
    QByteArray manifestBytes;
    if (!readChecked(folder, BackupManifest::fileName(), {}, &manifestBytes, &error)) {
        report.error = error;
        return report;
    }
    const QList<BackupManifest::Entry> entries = BackupManifest::parse(manifestBytes, &error);
    // An empty list without an error text is a manifest that names nothing, so it gets a message
    // of its own.
    if (entries.isEmpty()) {
        report.error = error.isEmpty() ? QStringLiteral("التصدير فارغ") : error;
        return report;
    }
    // Holds the checked copy until run returns, when its destructor removes it. Reading the cards
    // from here and not from the export means that what was checked is what gets stored, even if
    // the export changes meanwhile.
    QTemporaryDir staging;
    if (!staging.isValid()) {
        report.error = QStringLiteral("تعذر إنشاء مجلد مؤقت: %1").arg(staging.errorString());
        return report;
    }
    QSet<QString> named;
    for (const BackupManifest::Entry &entry : entries) {
        // Checked before the path is joined to either folder, for reading and for writing.
        if (const QString problem = BackupManifest::relativePathProblem(entry.path); !problem.isEmpty()) {
            report.error = QStringLiteral("التصدير مرفوض: %1").arg(problem);
            return report;
        }
        QByteArray bytes;
        if (!readChecked(folder, entry.path, entry.sha256, &bytes, &error)) {
            report.error = QStringLiteral("التصدير مرفوض: %1").arg(error);
            return report;
        }
        if (!writeFile(staging.filePath(entry.path), bytes)) {
            report.error = QStringLiteral("تعذرت كتابة النسخة المؤقتة من %1").arg(entry.path);
            return report;
        }
        // The later steps look files up by this set, so a card.json the manifest does not name is
        // not imported.
        named.insert(entry.path);
    }
    const QString copy = staging.path();

    // Classes by code; those missing are made.
    QSet<QString> known;
    {
        // The block closes the record set before classes are added to the same table.
        CClaSet set(ctx.dataDir);
        if (!set.open(QStringLiteral("SELECT * FROM Class"))) {
            report.error = set.lastError();
            return report;
        }
        for (; !set.isEOF(); set.moveNext())
            known.insert(set.m_s1);
    }
    QFile classesFile(copy + QStringLiteral("/classes.json"));
    // classes.json is optional; without it no classes are made and the cards are still imported.
    if (named.contains(QStringLiteral("classes.json")) && classesFile.open(QIODevice::ReadOnly)) {
        const QJsonArray classes = QJsonDocument::fromJson(classesFile.readAll()).array();
        for (const QJsonValue &value : classes) {
            const QJsonObject c = value.toObject();
            const QString code = c.value(QStringLiteral("code")).toString();
            // A class that exists keeps its name and place. Codes made below join the set, so one
            // listed twice is added once.
            if (code.isEmpty() || known.contains(code))
                continue;
            // A missing parent reads as 0, which is passed on as an empty string, while 12 is
            // passed as "12".
            const int parent = c.value(QStringLiteral("parent")).toInt();
            const ClassResult made = ClassificationStore(ctx.dataDir).add(
                {parent > 0 ? QString::number(parent) : QString(), QString(), code, c.value(QStringLiteral("name")).toString(), QString(), QString()});
            if (!made.ok)
                report.warnings.append(QStringLiteral("لم ينشأ الصنف %1: %2").arg(code, made.message));
            else
                known.insert(code);
        }
    }

    QStringList cardFolders;
    for (const QString &path : std::as_const(named)) {
        // Exactly one slash, so card-000007/card.json is a card but card-000007/papers/card.json,
        // a file within a folder item, is not.
        if (path.endsWith(QLatin1String("/card.json")) && path.count(QLatin1Char('/')) == 1)
            cardFolders.append(path.section(QLatin1Char('/'), 0, 0));
    }
    // A set has no order. Sorting the padded names gives the order of the old numbers up to
    // 999999, so the cards are stored in that sequence.
    cardFolders.sort();
    MovrelLauncher launcher(ctx.appDir);
    for (const QString &cardFolder : std::as_const(cardFolders)) {
        QFile json(copy + QLatin1Char('/') + cardFolder + QStringLiteral("/card.json"));
        QJsonParseError parseError;
        const QJsonObject object = json.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(json.readAll(), &parseError).object() : QJsonObject();
        // A file that does not open, is not valid JSON or holds no object ends up as an empty
        // object here.
        if (object.isEmpty()) {
            report.warnings.append(QStringLiteral("%1: ملف card.json غير مقروء").arg(cardFolder));
            continue;
        }
        CardFields card;
        card.date = QDate::fromString(object.value(QStringLiteral("date")).toString(), Qt::ISODate);
        card.name = object.value(QStringLiteral("name")).toString();
        card.notes = object.value(QStringLiteral("notes")).toString();
        card.editor = object.value(QStringLiteral("editor")).toString();
        for (const QJsonValue &c : object.value(QStringLiteral("classes")).toArray()) {
            const QString code = c.toObject().value(QStringLiteral("code")).toString();
            // At most six codes are taken, and further ones are left out. A code containing @ is
            // skipped because @ separates the codes in a card's marks.
            if (!code.isEmpty() && !code.contains(QLatin1Char('@')) && card.classCodes.size() < 6)
                card.classCodes.append(code);
        }
        QList<AttachmentRow> files;
        QList<TextRow> texts;
        QStringList pageTexts; // by the order of files
        QString refusal;
        const QString cardCopy = copy + QLatin1Char('/') + cardFolder;
        // Lies inside the temporary folder, so the rename below moves files within one file system
        // and need not copy them.
        const QString source = staging.filePath(QStringLiteral(".sources/") + cardFolder);
        for (const QJsonValue &value : object.value(QStringLiteral("items")).toArray()) {
            const QJsonObject item = value.toObject();
            const QString kind = item.value(QStringLiteral("kind")).toString();
            if (kind == QLatin1String("text")) {
                // Texts are numbered from 1 in the order they appear, apart from the files.
                texts.append(TextRow{int(texts.size()) + 1, item.value(QStringLiteral("keywords")).toString(),
                                     item.value(QStringLiteral("text")).toString(), false});
                continue;
            }
            const QString file = item.value(QStringLiteral("file")).toString();
            QString stored = item.value(QStringLiteral("stored_name")).toString();
            // The stored name comes first because the export may have changed the name to keep two
            // apart: "4 - scan.pdf" goes back to scan.pdf. Only if it is unfit does the exported
            // name take its place.
            if (!plainName(stored))
                stored = QFileInfo(file).fileName();
            // The export leaves out file when it could not copy one. The rest of the card is still
            // worth storing, whereas a file that is named but refused below drops the whole card.
            if (file.isEmpty()) {
                report.warnings.append(QStringLiteral("%1: العنصر %2 بلا ملف، لم يستورد").arg(cardFolder).arg(item.value(QStringLiteral("item")).toInt()));
                continue;
            }
            const ContainedFile::Resolved resolved = ContainedFile::resolve(
                cardCopy, file, kind == QLatin1String("folder") ? ContainedFile::Kind::Folder : ContainedFile::Kind::File);
            if (resolved.isRefused() || !resolved.exists || !plainName(stored)) {
                refusal = QStringLiteral("%1: الملف %2 مرفوض: %3").arg(cardFolder, file, resolved.isRefused() ? resolved.refusal : QStringLiteral("غير موجود"));
                break;
            }
            // The item's own copy under its stored name, the folder the copy program reads from.
            const QString itemSource = source + QStringLiteral("/%1").arg(files.size());
            // Each item gets a folder of its own, numbered 0, 1 and so on, so two items with the
            // same stored name do not meet.
            if (!QDir().mkpath(itemSource) || !QFile::rename(resolved.path, itemSource + QLatin1Char('/') + stored)) {
                refusal = QStringLiteral("%1: تعذر تجهيز الملف %2").arg(cardFolder, file);
                break;
            }
            AttachmentRow row;
            row.sourceFolder = itemSource + QLatin1Char('/');
            row.name = stored;
            row.size = item.value(QStringLiteral("size")).toInteger();
            row.description = item.value(QStringLiteral("description")).toString();
            row.keywords = item.value(QStringLiteral("keywords")).toString();
            row.withIcon = kind == QLatin1String("folder");
            files.append(row);
            // Appended even when empty, so that index i means the same item in files and
            // pageTexts.
            pageTexts.append(item.value(QStringLiteral("ocr_text")).toString());
        }
        // Nothing of this card has been stored yet, so skipping it leaves no card with only part
        // of its files.
        if (!refusal.isEmpty()) {
            report.warnings.append(refusal);
            continue;
        }

        CardWriter writer(ctx, &launcher);
        CardCounterLock lock(ctx.dataDir);
        // The lock covers adding the card and starting the copy program, and is released before
        // the wait below, which can take minutes. Failing to get it ends the import, where other
        // trouble with a card only skips that card.
        if (lock.take(&error) != CardCounterLock::TryResult::Taken) {
            report.error = error;
            return report;
        }
        const CardWriteResult stored = writer.add(card, files, texts);
        bool started = false;
        if (stored.ok && stored.copyOrders > 0)
            started = launcher.start(MovrelLauncher::List::Archive, &error);
        lock.release();
        if (!stored.ok) {
            report.warnings.append(QStringLiteral("%1: %2").arg(cardFolder, stored.error));
            continue;
        }
        // The card is already stored at this point, so a copy program that did not start is a
        // warning and the card still counts.
        if (stored.copyOrders > 0 && !started)
            report.warnings.append(QStringLiteral("%1: %2").arg(cardFolder, error));
        if (started && launcher.runningCount() > 0) {
            // The copying runs in another process and reports by a signal; the local loop turns
            // that into a wait. The connection is bound to loop, so it ends together with the
            // local variables the lambda refers to.
            QEventLoop loop;
            QStringList failed;
            QObject::connect(&launcher, &MovrelLauncher::finished, &loop, [&](const QStringList &items, const QString &message) {
                failed = items;
                if (!message.isEmpty())
                    report.warnings.append(QStringLiteral("%1: %2").arg(cardFolder, message));
                loop.quit();
            });
            // 600000 milliseconds are ten minutes. After that the import goes on, whether or not
            // the copying has finished.
            QTimer::singleShot(600000, &loop, &QEventLoop::quit);
            loop.exec();
        }
        // The text read off each picture, tied to the stored copy as it now is.
        QSqlQuery query(Database::connection(ctx.dataDir, DbFile::Arch));
        // Pairs texts and files by position, which relies on the writer returning the files in the
        // order they were given.
        for (qsizetype i = 0; i < stored.files.size() && i < pageTexts.size(); ++i) {
            const AttachmentRow &row = stored.files.at(i);
            if (pageTexts.at(i).isEmpty())
                continue;
            // As the reading queue records a copy it read: size and time in milliseconds.
            const QFileInfo copied(row.path(stored.number));
            const bool there = copied.isFile();
            // The key is card and item number, so a row that already exists for the picture is
            // overwritten and no second one is made. State 1 and item_sn are what the export looks
            // for when it collects these texts.
            query.prepare(QStringLiteral("INSERT INTO OCRTEXT (n1, n2, state, text, item_sn, read_size, read_mtime) VALUES (?, ?, 1, ?, ?, ?, ?) "
                                         "ON CONFLICT (n1, n2) DO UPDATE SET state = 1, text = excluded.text, item_sn = excluded.item_sn, "
                                         "read_size = excluded.read_size, read_mtime = excluded.read_mtime, claimed_by = ''"));
            query.addBindValue(stored.number);
            query.addBindValue(row.itemNumber);
            query.addBindValue(pageTexts.at(i));
            query.addBindValue(row.rowKey);
            // If the copy is not there, size -1 and time 0 are recorded; no real file has that
            // size, so the row cannot match one by chance.
            query.addBindValue(there ? copied.size() : qint64(-1));
            query.addBindValue(there ? copied.lastModified().toMSecsSinceEpoch() : qint64(0));
            if (!query.exec())
                report.warnings.append(QStringLiteral("%1: لم يحفظ نص الصورة %2").arg(cardFolder).arg(row.itemNumber));
        }
        ++report.cards;
        // Counts what the writer returned and not what card.json listed: two files and one text
        // add 3.
        report.items += int(stored.files.size() + stored.texts.size());
        report.numbers.append(stored.number);
    }
    return report;
}
