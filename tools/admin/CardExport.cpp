/*
 * Gathers the rows a user may search, groups them into cards and writes each card with its stored
 * files into a folder other programs can read. run drives it all: permission and target checks,
 * the query, one pass over the cards, then the class list, the table and the manifest. The files
 * and tables pass through one Output, which creates them below the root and remembers path and
 * digest as it goes. The order matters: a card's files are copied before the card.json that
 * records them, and the manifest is written after everything it names has been flushed.
 */
#include "CardExport.h"

#include "ArchiveQuery.h"
#include "BackupManifest.h"
#include "CClaSet.h"
#include "CDFSet.h"
#include "ContainedFile.h"
#include "Database.h"
#include "DurableFile.h"
#include "InstallLayout.h"
#include "PathsRecord.h"
#include "Sha256.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// These words are part of the export format: CardImport tests for "text" and "folder" and treats
// every other word as a single file, so renaming either one breaks reading the export back.
QString kindName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("file");
    case 2:
        return QStringLiteral("picture");
    case 3:
        return QStringLiteral("folder");
    case 55:
        return QStringLiteral("text");
    default:
        return QStringLiteral("other");
    }
}

// One row of the query, which is one item together with the fields of its card. run fills it by
// position from the record set, so the members must stay in the order of that append; two strings
// swapped here would still compile and mix up the exported fields.
struct Item
{
    int sn = 0, card = 0, item = 0, kind = 0;
    qint64 size = 0;
    QString marks, name, notes, editor, fileName, keywords, volume, description, text;
    QDateTime date;
};

// Creates the export's files below one root and keeps the list the manifest is made from. Methods
// report failure by returning false with error set, and the caller gives up at the first one. A
// finished write or copy has only reached the operating system; flushFolders has to follow before
// the data counts as being on the disk.
class Output
{
public:
    // 1 << 20 is 1,048,576 bytes, allocated once and reused by every copy. It can start
    // uninitialized because copy uses only the bytes a read has just put there.
    explicit Output(const QString &root) : m_root(root), m_buffer(1 << 20, Qt::Uninitialized) {}

    QString error;
    // One entry for each finished file, with its path relative to the root. A file that failed
    // halfway is not entered.
    QList<BackupManifest::Entry> entries;
    // files and bytes count what copy brought over; the JSON files and the table made by write are
    // not included.
    qint64 files = 0;
    qint64 bytes = 0;

    // For content made in memory. The parameter bytes hides the member of the same name, so the
    // total is left alone here.
    bool write(const QString &relative, const QByteArray &bytes)
    {
        QFile out;
        if (!open(relative, out))
            return false;
        // A short write counts as a failure. The explicit flush brings a full disk to light here,
        // while it can still be reported, and not in the destructor of out, where it would be
        // lost.
        if (out.write(bytes) != bytes.size() || !out.flush())
            return fail(QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(out.fileName()), out.errorString()));
        entries.append({relative, Sha256::hexOf(bytes)});
        return true;
    }

    // Copies the opened regular file to relative; its digest and size.
    bool copy(QFile &in, const QString &relative, QByteArray *digest, qint64 *size)
    {
        QFile out;
        if (!open(relative, out))
            return false;
        // The digest is taken from the same buffer that is written, in a single pass, so it
        // describes the bytes that were copied even if the source changes afterwards.
        Sha256 sha;
        qint64 got;
        while ((got = in.read(m_buffer.data(), m_buffer.size())) > 0) {
            sha.add(m_buffer.constData(), got);
            if (out.write(m_buffer.constData(), got) != got)
                return fail(QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(out.fileName()), out.errorString()));
        }
        // read gives 0 at the end and -1 on an error, and the loop stops on both; only the sign
        // tells a complete copy from a broken one.
        if (got < 0)
            return fail(QStringLiteral("تعذرت قراءة الملف %1: %2").arg(shown(in.fileName()), in.errorString()));
        if (!out.flush())
            return fail(QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(out.fileName()), out.errorString()));
        *digest = sha.hex();
        *size = in.pos();
        // in.pos() serves as the size, which holds because the file is read from its start to its
        // end.
        entries.append({relative, *digest});
        ++files;
        bytes += in.pos();
        return true;
    }

    // Tens of thousands of small files: one flush of the whole file system (syncfs) puts their
    // data and names on the disk at once, where a flush of each would take minutes; the
    // folders are flushed after it all the same.
    bool flushFolders()
    {
        // syncfs accepts a descriptor of anything on the file system, so opening the root folder
        // read-only is enough to reach all files written below it.
        const int fd = ::open(QFile::encodeName(m_root).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const bool synced = fd >= 0 && ::syncfs(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!synced)
            return fail(QStringLiteral("تعذر حفظ التصدير %1 على القرص: %2").arg(shown(m_root), QString::fromLocal8Bit(std::strerror(errno))));
        for (const QString &folder : std::as_const(m_folders)) {
            if (!DurableFile::flushFolder(folder))
                return fail(QStringLiteral("تعذر حفظ المجلد %1 على القرص").arg(shown(folder)));
        }
        return true;
    }

    // Returns false so that a caller can record the message and leave in one statement. Where open
    // has failed the error is already set, and write and copy just pass the false on.
    bool fail(const QString &message)
    {
        error = message;
        return false;
    }

private:
    // Makes the parent folders as needed and creates the file. NewOnly refuses a path that exists,
    // so two items that ended up with the same name stop the export and neither overwrites the
    // other.
    bool open(const QString &relative, QFile &out)
    {
        const QString path = m_root + QLatin1Char('/') + relative;
        const QString folder = QFileInfo(path).absolutePath();
        if (!m_folders.contains(folder)) {
            if (!QDir().mkpath(folder))
                return fail(QStringLiteral("تعذر إنشاء المجلد %1").arg(shown(folder)));
            // mkpath may have made several levels, and each needs its own flush later. With the
            // root /x/out and the folder /x/out/card-000007/a the loop records a, card-000007 and
            // /x/out, then stops at /x because that is shorter than the root. It also stops at the
            // first folder already known, whose parents were recorded with it.
            for (QString f = folder; f.size() >= m_root.size() && !m_folders.contains(f); f = QFileInfo(f).absolutePath())
                m_folders.insert(f);
        }
        out.setFileName(path);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(QStringLiteral("تعذرت كتابة الملف %1: %2").arg(shown(path), out.errorString()));
        return true;
    }

    QString m_root;
    QByteArray m_buffer;
    QSet<QString> m_folders;
};

// The name a stored file gets in its card's folder: its own, when it is a plain name no other
// item of the card took; else the item number before it.
QString exportName(const Item &item, QSet<QString> *taken)
{
    QString name = item.fileName;
    // card.json is reserved for the card's own record in the same folder. A name that cannot be
    // used turns into the item number, so item 4 becomes item-4.
    if (!ContainedFile::nameProblem(name).isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("card.json"))
        name = QStringLiteral("item-%1").arg(item.item);
    // Compared in lower case, because Scan.pdf and scan.pdf are one file on a file system that
    // ignores case. If item 2 took scan.pdf, the scan.pdf of item 4 becomes "4 - scan.pdf".
    if (taken->contains(name.toLower()))
        name = QStringLiteral("%1 - %2").arg(item.item).arg(name);
    taken->insert(name.toLower());
    return name;
}

} // namespace

QByteArray CardExport::csvField(const QString &text)
{
    QByteArray bytes = text.toUtf8();
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        // The inner quotes are doubled before the outer pair is added; the other way round the
        // outer pair would be doubled as well. The field a "b", c comes out as "a ""b"", c".
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

// An empty error in the report means the export is complete. On an error run returns at once and
// leaves what it has written so far, without a manifest; the same folder is then refused the next
// time because it is no longer empty. A stored file that is missing is only a warning. The cards
// and items are counted along the way, the files and bytes are filled in at the very end.
CardExport::Report CardExport::run(const QString &home, const LoginUser &user, const QString &folder, const Options &options,
                                   const Progress &progress)
{
    Report report;
    QString error;
    const PathsRecord paths = PathsRecord::read(InstallLayout::pathsFile(home), &error);
    if (!paths.isConfigured()) {
        report.error = error.isEmpty() ? QStringLiteral("ملف المسارات %1 غير مهيأ").arg(shown(InstallLayout::pathsFile(home))) : error;
        return report;
    }
    const QString dataDir = paths.field(PathsRecord::DataDir);
    const QString serverDir = paths.field(PathsRecord::ServerDir);
    if (!user.isGranted(Permission::Search)) {
        report.error = QStringLiteral("لا يحق للمستخدم %1 البحث في الأرشيف، فلا يصدر منه شيئا").arg(user.name);
        return report;
    }
    const QFileInfo target(folder);
    // A symbolic link is refused even if it leads to an empty folder. Hidden and system entries
    // count too, so a folder holding a single dot file is not empty.
    if (target.isSymLink() || (target.exists() && !target.isDir())
        || (target.exists() && !QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty())) {
        report.error = QStringLiteral("المجلد %1 ليس فارغا: يصدر الأرشيف إلى مجلد جديد أو فارغ فقط").arg(shown(folder));
        return report;
    }
    const QList<PermittedClass> permitted = ArchiveQuery::permittedClasses(dataDir, user.classList, &error);
    if (!error.isEmpty()) {
        report.error = error;
        return report;
    }
    // The codes limit the query. The names by code serve twice later on: to label the classes of
    // each card and to filter classes.json down to what the user may search.
    QStringList codes;
    QHash<QString, QString> classNames;
    for (const PermittedClass &c : permitted) {
        codes.append(c.code);
        classNames.insert(c.code, c.name);
    }

    ArchiveSearchInput input;
    // An open end becomes a date far outside: with only from set to 2020-01-01 the range runs from
    // there to 2999-12-31.
    input.fromDate = options.from.isValid() ? options.from : QDate(1900, 1, 1);
    input.toDate = options.to.isValid() ? options.to : QDate(2999, 12, 31);
    input.generalSearch = false;
    // The permitted codes go to compose in either case, whether one class is asked for or all of
    // them.
    input.classText = options.classCode.isEmpty() ? ArchiveQuery::AllClassesText : options.classCode;
    const ArchiveQueryResult query = ArchiveQuery::compose(input, codes);
    if (!query.ok) {
        report.error = query.message;
        return report;
    }
    CDFSet set(dataDir);
    if (!set.open(query.request.query, query.request.params)) {
        report.error = set.lastError();
        return report;
    }
    // Grouping by number brings the rows of a card together even if the query does not return them
    // side by side, and the map hands the cards out in ascending order. Within a card the rows
    // keep the order of the query.
    QMap<int, QList<Item>> cards;
    for (; !set.isEOF(); set.moveNext()) {
        cards[set.m_n1].append({set.m_sn, set.m_n1, set.m_n2, set.m_n3, set.m_n6, set.m_s1, set.m_s2, set.m_s3, set.m_s4,
                                set.m_s5, set.m_s6, set.m_s7, set.m_m3, set.m_m1, set.m_d1});
    }

    // The texts read off pictures and the recorded digests, by item row.
    const QSqlDatabase db = Database::connection(dataDir, DbFile::Arch, &error);
    if (!db.isValid()) {
        report.error = error;
        return report;
    }
    QHash<int, QString> pageTexts;
    QSqlQuery texts(db);
    // Only rows in state 1 are taken, the state CardImport writes together with a text. If the
    // query fails the map stays empty and the export goes on without these texts.
    if (texts.exec(QStringLiteral("SELECT item_sn, text FROM OCRTEXT WHERE state = 1"))) {
        while (texts.next())
            pageTexts.insert(texts.value(0).toInt(), texts.value(1).toString());
    }

    // The folder is made only after the queries, so an export refused before this point leaves
    // nothing behind.
    if (!target.exists() && !QDir().mkpath(folder)) {
        report.error = QStringLiteral("تعذر إنشاء المجلد %1: %2").arg(shown(folder), QString::fromLocal8Bit(std::strerror(errno)));
        return report;
    }
    // The root has to be absolute: Output compares its length with absolute folder paths when it
    // walks up from a file.
    Output out(QDir(folder).absolutePath());
    const QStringList header{QStringLiteral("card"), QStringLiteral("date"), QStringLiteral("name"), QStringLiteral("notes"),
                             QStringLiteral("editor"), QStringLiteral("classes"), QStringLiteral("item"), QStringLiteral("kind"),
                             QStringLiteral("description"), QStringLiteral("keywords"), QStringLiteral("stored_name"),
                             QStringLiteral("file"), QStringLiteral("size"), QStringLiteral("sha256"), QStringLiteral("text"),
                             QStringLiteral("ocr_text")};
    // The UTF-8 byte order mark, by which spreadsheet programs recognise the encoding of the
    // Arabic text.
    QByteArray csv = "\xEF\xBB\xBF";
    // The table grows in memory and is written once after the last card. Each row must give its
    // fields in the order of the header, since nothing checks one against the other.
    const auto csvRow = [&csv](const QStringList &fields) {
        QList<QByteArray> quoted;
        for (const QString &field : fields)
            quoted.append(csvField(field));
        csv += quoted.join(',') + "\r\n";
    };
    csvRow(header);

    qint64 done = 0;
    for (auto card = cards.cbegin(); card != cards.cend(); ++card) {
        // Padded to six digits, so 123 gives card-000123; a longer number is kept whole.
        const QString cardFolder = QStringLiteral("card-%1").arg(card.key(), 6, 10, QLatin1Char('0'));
        // Each row repeats the fields of its card, so the first one speaks for all. There is
        // always a first one, since a card enters the map only by a row being appended.
        const Item &first = card.value().constFirst();
        QJsonArray classes;
        QStringList classCodes;
        // The marks hold the class codes separated by @, and empty pieces are dropped: @A@B@ gives
        // A and B. A code outside the permitted classes is still listed, with an empty name.
        for (const QString &code : first.marks.split(QLatin1Char('@'), Qt::SkipEmptyParts)) {
            classCodes.append(code);
            classes.append(QJsonObject{{QStringLiteral("code"), code}, {QStringLiteral("name"), classNames.value(code)}});
        }
        QJsonArray items;
        QSet<QString> taken;
        for (const Item &item : card.value()) {
            QJsonObject object{{QStringLiteral("item"), item.item},
                               {QStringLiteral("kind"), kindName(item.kind)},
                               {QStringLiteral("description"), item.description},
                               {QStringLiteral("keywords"), item.keywords}};
            // These three stay empty unless a file is copied, which leaves blank cells in the
            // table for texts and missing files.
            QString fileField;
            QString sizeField;
            QString digestField;
            if (item.kind == 55) {
                object.insert(QStringLiteral("text"), item.text);
            } else {
                object.insert(QStringLiteral("stored_name"), item.fileName);
                // A stored file lies in its volume under card, item and name joined by &: item 2
                // of card 123 named scan.pdf is 123&2&scan.pdf.
                const QString stored = QStringLiteral("%1/%2&%3&%4").arg(item.volume).arg(item.card).arg(item.item).arg(item.fileName);
                const ContainedFile::Resolved resolved = ContainedFile::resolve(
                    serverDir, stored, item.kind == 3 ? ContainedFile::Kind::Folder : ContainedFile::Kind::File);
                const QString name = exportName(item, &taken);
                // The item is still listed in card.json and in the table, only without a file.
                // CardImport recognises it by that and skips it with a warning.
                if (resolved.isRefused() || !resolved.exists) {
                    report.warnings.append(QStringLiteral("البطاقة %1، العنصر %2: الملف المحفوظ %3 غير موجود")
                                               .arg(item.card).arg(item.item).arg(stored));
                } else if (item.kind == 3) {
                    // A folder item: its files below the folder's name.
                    QJsonArray inner;
                    qint64 total = 0;
                    // Only files are listed, hidden ones included, so an empty subfolder leaves no
                    // trace in the export.
                    QDirIterator it(resolved.path, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
                    QStringList below;
                    while (it.hasNext()) {
                        it.next();
                        if (!it.fileInfo().isSymLink())
                            below.append(QDir(resolved.path).relativeFilePath(it.filePath()));
                    }
                    // The iterator promises no order; sorting makes the list in card.json the same
                    // on every run.
                    below.sort();
                    for (const QString &relative : below) {
                        QFile in;
                        QString reason;
                        QByteArray digest;
                        qint64 size = 0;
                        if (!ContainedFile::openRegular(in, QDir(resolved.path).filePath(relative), &reason))
                            continue;
                        if (!out.copy(in, cardFolder + QLatin1Char('/') + name + QLatin1Char('/') + relative, &digest, &size)) {
                            report.error = out.error;
                            return report;
                        }
                        total += size;
                        inner.append(QJsonObject{{QStringLiteral("path"), relative}, {QStringLiteral("size"), size},
                                                 {QStringLiteral("sha256"), QString::fromLatin1(digest)}});
                    }
                    // A folder has no digest of its own: each file below it carries one in files,
                    // and the sha256 cell of the table stays empty. Its size is the sum of the
                    // copies, so files of 100 and 250 bytes give 350.
                    object.insert(QStringLiteral("file"), name);
                    object.insert(QStringLiteral("files"), inner);
                    object.insert(QStringLiteral("size"), total);
                    fileField = name;
                    sizeField = QString::number(total);
                } else {
                    QFile in;
                    QString reason;
                    QByteArray digest;
                    qint64 size = 0;
                    // A file that cannot be opened costs only this item, while a copy that fails
                    // after it was opened ends the export.
                    if (!ContainedFile::openResolved(in, resolved.path, &reason)) {
                        report.warnings.append(QStringLiteral("البطاقة %1، العنصر %2: %3").arg(item.card).arg(item.item).arg(reason));
                    } else {
                        if (!out.copy(in, cardFolder + QLatin1Char('/') + name, &digest, &size)) {
                            report.error = out.error;
                            return report;
                        }
                        object.insert(QStringLiteral("file"), name);
                        object.insert(QStringLiteral("size"), size);
                        object.insert(QStringLiteral("sha256"), QString::fromLatin1(digest));
                        fileField = name;
                        sizeField = QString::number(size);
                        digestField = QString::fromLatin1(digest);
                    }
                }
                if (const auto page = pageTexts.constFind(item.sn); page != pageTexts.cend())
                    object.insert(QStringLiteral("ocr_text"), page.value());
            }
            items.append(object);
            ++report.items;
            // The file column is relative to the export's root, as in card-000123/scan.pdf, while
            // card.json names the same file relative to its own folder, as scan.pdf.
            csvRow({QString::number(item.card), item.date.date().toString(Qt::ISODate), item.name, item.notes, item.editor,
                    classCodes.join(QLatin1Char(' ')), QString::number(item.item), kindName(item.kind), item.description,
                    item.keywords, item.kind == 55 ? QString() : item.fileName, fileField.isEmpty() ? QString() : cardFolder + QLatin1Char('/') + fileField,
                    sizeField, digestField, item.kind == 55 ? item.text : QString(), pageTexts.value(item.sn)});
        }
        const QJsonObject cardObject{{QStringLiteral("number"), card.key()},
                                     {QStringLiteral("date"), first.date.date().toString(Qt::ISODate)},
                                     {QStringLiteral("name"), first.name},
                                     {QStringLiteral("notes"), first.notes},
                                     {QStringLiteral("editor"), first.editor},
                                     {QStringLiteral("classes"), classes},
                                     {QStringLiteral("items"), items}};
        if (!out.write(cardFolder + QStringLiteral("/card.json"), QJsonDocument(cardObject).toJson(QJsonDocument::Indented))) {
            report.error = out.error;
            return report;
        }
        ++report.cards;
        // Progress is optional, and calling an empty std::function would throw.
        if (progress)
            progress(++done, cards.size());
    }

    QJsonArray classes;
    CClaSet classSet(dataDir);
    if (classSet.open(QStringLiteral("SELECT * FROM Class ORDER BY sn"))) {
        for (; !classSet.isEOF(); classSet.moveNext()) {
            // The table holds every class; those the user may not search are left out here.
            if (!classNames.contains(classSet.m_s1))
                continue;
            classes.append(QJsonObject{{QStringLiteral("code"), classSet.m_s1},
                                       {QStringLiteral("name"), classSet.m_s2},
                                       {QStringLiteral("number"), classSet.m_n5},
                                       {QStringLiteral("parent"), classSet.m_n14}});
        }
    }
    if (!out.write(QStringLiteral("classes.json"), QJsonDocument(classes).toJson(QJsonDocument::Indented))
        || !out.write(QStringLiteral("cards.csv"), csv)) {
        report.error = out.error;
        return report;
    }
    // Sorted by path, so the manifest does not depend on the order in which the files were
    // written.
    std::sort(out.entries.begin(), out.entries.end(),
              [](const BackupManifest::Entry &a, const BackupManifest::Entry &b) { return a.path < b.path; });
    // The manifest last, once everything it names is on the disk.
    if (!out.flushFolders()) {
        report.error = out.error;
        return report;
    }
    // Written past Output, since the manifest cannot list its own digest. CardImport reads it
    // first, so a folder without it is not accepted as an export.
    if (!DurableFile::replace(QDir(folder).filePath(BackupManifest::fileName()), BackupManifest::format(out.entries), &error)) {
        report.error = error;
        return report;
    }
    report.files = out.files;
    report.bytes = out.bytes;
    return report;
}
