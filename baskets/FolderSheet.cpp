/*
 * Works out what a folder sheet shows and does, with plain names and paths and no widget. The
 * constructor reads the icon folder once into a lower-case lookup, while listings and deletions
 * read the shown folder afresh. Names reach the disk by two routes: thumbnails and card rows go
 * through resolve(), which can refuse a name, and deletion uses the plain entry path. Cells are
 * tied to files by position alone, so filesAt() needs the same listing the cells were laid out
 * from. The text functions at the end word the counts, questions and outcomes.
 */
#include "FolderSheet.h"

#include "LeftToRight.h"

#include "AttachmentPicking.h"
#include "InstallLayout.h"
#include "TransferFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace {

// Thumbnails are made from the file itself for these extensions, exactly as written.
const QStringList SheetPictures{
    QStringLiteral("bmp"),  QStringLiteral("jpg"), QStringLiteral("JPG"), QStringLiteral("gif"),
    QStringLiteral("png"),  QStringLiteral("ico"), QStringLiteral("tiff"), QStringLiteral("tif"),
    QStringLiteral("tga"),  QStringLiteral("pcx"), QStringLiteral("wbmp"), QStringLiteral("wmf"),
    QStringLiteral("emf"),  QStringLiteral("jp2"), QStringLiteral("j2k"), QStringLiteral("jpc"),
    QStringLiteral("j2c"),  QStringLiteral("pgx"), QStringLiteral("ras"), QStringLiteral("pnm"),
    QStringLiteral("pgm"),  QStringLiteral("ppm")};

// The image viewer's list; an extension counts when it is a whole entry.
const QString ViewerPictures = QStringLiteral(
    ";BMP;bmp;gif;JPG;jpg;TIF;JPEG;jpeg;png;ico;tif;tiff;tga;pcx;wbmp;wmf;emf;j2k;jp2;jbg;j2c;jpc;pgx;pnm;pgm;ppm;ras;");

} // namespace

FolderSheet::FolderSheet(const QString &appDir, const QString &folder)
    : m_folder(folder)
    , m_iconsDir(InstallLayout::iconsDir(appDir))
{
    // Read once, so icons installed later are not matched by case until a new object is made. If
    // two files differ only in letter case, insert() keeps the one listed last.
    const QStringList names = QDir(m_iconsDir).entryList(QDir::Files);
    for (const QString &name : names)
        m_installedIcons.insert(name.toLower(), name);
}

ContainedFile::Resolved FolderSheet::resolve(const QString &name) const
{
    return ContainedFile::resolve(m_folder, name);
}

QString FolderSheet::filePath(const QString &name) const
{
    return resolve(name).path;
}

// Joins without any check, so the name should come from listFiles(), as it does in deleteShown().
QString FolderSheet::entryPath(const QString &name) const
{
    return QDir(m_folder).filePath(name);
}

QStringList FolderSheet::listFiles(const QString &folder)
{
    // QDir takes an empty path as the current directory, so without this test a sheet with no
    // folder would list whatever directory the program runs in.
    if (folder.isEmpty())
        return {};
    // Without QDir::Hidden the names that start with "." are left out; without QDir::System
    // so are sockets, devices and broken links.
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
}

int FolderSheet::pairCount(int fileCount)
{
    // Rounds up, so a partly filled pair counts: 5 files give (5 + 3) / 4 = 2 pairs, 4 files give
    // 1.
    return fileCount <= 0 ? 0 : (fileCount + FileColumns - 1) / FileColumns;
}

int FolderSheet::fileIndex(int row, int column)
{
    if (row < 0 || column < 0 || column >= FileColumns)
        return -1;
    // The integer division gives both rows of a pair the same pair number: row 3, column 2 is 3 /
    // 2 * 4 + 2 = 6, as is row 2, column 2. The result can lie past the end of the listing, which
    // the caller has to test.
    return row / 2 * FileColumns + column;
}

QString FolderSheet::extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "a.tar.gz" gives "gz", and a name that ends with "." gives an empty string just as a name
    // without one does.
    return dot < 0 ? QString() : name.mid(dot + 1);
}

bool FolderSheet::isSheetPicture(const QString &extension)
{
    return SheetPictures.contains(extension);
}

QString FolderSheet::iconName(const QString &extension)
{
    // Built on the first call and only read afterwards; C++ makes that first initialisation
    // thread-safe, which matters because the loader's worker also gets here. Keys must be in upper
    // case, since the lookup converts the extension first.
    static const QHash<QString, QString> byExtension{
        {QStringLiteral("DOC"), QStringLiteral("word.jpg")}, {QStringLiteral("RTF"), QStringLiteral("word.jpg")},
        // As in the report: the office formats of today get the icons of their kind.
        {QStringLiteral("DOCX"), QStringLiteral("word.jpg")}, {QStringLiteral("XLSX"), QStringLiteral("xls.jpg")},
        {QStringLiteral("TXT"), QStringLiteral("text.jpg")}, {QStringLiteral("MDB"), QStringLiteral("mdb.jpg")},
        {QStringLiteral("HTM"), QStringLiteral("htm.jpg")},  {QStringLiteral("HTML"), QStringLiteral("htm.jpg")},
        {QStringLiteral("XLS"), QStringLiteral("xls.jpg")},  {QStringLiteral("PDF"), QStringLiteral("pdf.jpg")},
        {QStringLiteral("DLL"), QStringLiteral("dlb.jpg")},  {QStringLiteral("OCX"), QStringLiteral("dlb.jpg")},
        {QStringLiteral("ZIP"), QStringLiteral("zip.jpg")},  {QStringLiteral("DAT"), QStringLiteral("dat.jpg")},
        {QStringLiteral("EXE"), QStringLiteral("exe.jpg")},  {QStringLiteral("CHM"), QStringLiteral("chm.jpg")},
    };
    return byExtension.value(extension.toUpper(), anyIconName());
}

bool FolderSheet::isViewerPicture(const QString &extension)
{
    // The separators on both sides stop a part of an entry from matching, as "jp" would in "jpg".
    // An extension with a ";" of its own has to be turned away first: "bmp;gif" is a stretch of
    // the list and would otherwise be found.
    return !extension.isEmpty() && !extension.contains(QLatin1Char(';'))
           && ViewerPictures.contains(QLatin1Char(';') + extension + QLatin1Char(';'));
}

QString FolderSheet::iconPath(const QString &iconName) const
{
    return QDir(m_iconsDir).filePath(m_installedIcons.value(iconName.toLower(), iconName));
}

QString FolderSheet::thumbnailSource(const QString &name) const
{
    if (name.isEmpty())
        return {}; // a cell that holds no file shows nothing
    // Resolved before the extension is looked at, so a refused name does not get an icon either.
    const ContainedFile::Resolved file = resolve(name);
    if (file.isRefused())
        return {};
    const QString extension = extensionOf(name);
    // The file's own resolved path is used only for a picture. For other files the extension alone
    // picks the icon, and the file is not opened for it here.
    return isSheetPicture(extension) ? file.path : iconPath(iconName(extension));
}

QStringList FolderSheet::filesAt(const QStringList &names, const QList<QPair<int, int>> &cells)
{
    QList<int> indexes;
    // Selecting both cells of a file yields its index twice, and cells may come in any order.
    // Cells (0,1), (1,1), (0,0) give 1, 1, 0, which becomes 0, 1.
    for (const auto &[row, column] : cells) {
        const int index = fileIndex(row, column);
        if (index >= 0 && index < names.size() && !names.at(index).isEmpty())
            indexes.append(index);
    }
    // std::unique drops only equal neighbours, so the sort must come first; it also puts the files
    // in sheet order.
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QStringList files;
    for (const int index : indexes)
        files.append(names.at(index));
    return files;
}

FolderSheet::CardRows FolderSheet::cardRows(const QStringList &names) const
{
    CardRows result;
    for (const QString &name : names) {
        const ContainedFile::Resolved file = resolve(name);
        // Refusal is tested before existence, so a refused name is reported with its reason and
        // not as missing. Each name ends in exactly one of the three lists.
        if (file.isRefused()) {
            result.refused.append(file.refusal);
            continue;
        }
        if (!file.exists) {
            result.missing.append(name);
            continue;
        }
        AttachmentRow row = AttachmentPicking::fileRow(file.path);
        row.fromOutside = true;
        result.rows.append(row);
    }
    return result;
}

FolderSheet::DeleteOutcome FolderSheet::deleteShown(const QStringList &shown, const CFileOps::Question &question) const
{
    DeleteOutcome outcome;
    // One listing is taken before the first deletion and the loop runs over it, not over shown. A
    // shown file that had already gone by then appears in none of the result lists.
    const QStringList present = listFiles(m_folder);
    const QSet<QString> shownSet(shown.cbegin(), shown.cend());
    for (const QString &name : present) {
        if (!shownSet.contains(name)) {
            outcome.arrived.append(name);
            continue;
        }
        // After a Cancel the loop still runs on, without deleting, so that each remaining shown
        // file is reported as kept and new arrivals are still sorted out.
        if (outcome.cancelled) {
            outcome.failed.append(name + QStringLiteral(": ") + QStringLiteral("أوقف الحذف قبله"));
            continue;
        }
        // A fresh object for each file, so the aborted state and error text read below belong to
        // this file alone.
        CFileOps ops;
        bool cancelledHere = false;
        if (question)
            ops.setQuestion([&](const QString &text) {
                // Notes a Cancel on its way through, because the code below must tell it from a
                // No: a No spares this one file, a Cancel ends the whole run. The lambda refers to
                // locals of this round, which outlive ops.Delete().
                const CFileOps::Answer answer = question(text);
                cancelledHere = answer == CFileOps::Answer::Cancel;
                return answer;
            });
        const bool done = ops.Delete(entryPath(name));
        // Tested before isAborted(), so a Cancel is reported as a stop and not as a read-only file
        // that was declined.
        if (cancelledHere) {
            outcome.cancelled = true;
            outcome.failed.append(name + QStringLiteral(": ") + QStringLiteral("أوقف الحذف"));
        } else if (ops.isAborted()) {
            outcome.failed.append(name + QStringLiteral(": ") + QStringLiteral("للقراءة فقط، ولم توافق على حذفه"));
        } else if (done || !(QFileInfo::exists(entryPath(name)) || QFileInfo(entryPath(name)).isSymLink())) {
            // exists() follows links and is false for a link whose target is gone, hence the extra
            // isSymLink() test: as long as the entry itself remains, the deletion counts as
            // failed.
            outcome.deleted.append(name); // a file gone meanwhile was deleted by another window
        } else {
            outcome.failed.append(name + QStringLiteral(": ") + ops.errorString());
        }
    }
    return outcome;
}

FolderSheet::DeleteOutcome FolderSheet::deleteChosen(const QStringList &chosen, const CFileOps::Question &question) const
{
    // deleteShown() takes every present file that is not in the list for a new arrival, so here
    // the unchosen files land in arrived and have to be cleared.
    DeleteOutcome outcome = deleteShown(chosen, question);
    outcome.arrived.clear(); // the files not chosen stay, whenever they came
    return outcome;
}

std::optional<CFVDoc> FolderSheet::receivedFilesDocument(const QString &dataDir, const QString &userName,
                                                          QString *error)
{
    const QString folder = TransferFiles(dataDir).userFolder(userName);
    // An empty path is the sign of a refused name. The message is the name's own problem if
    // nameProblem() finds one, else that the name points outside the users' folder.
    if (folder.isEmpty()) {
        if (error) {
            const QString problem = TransferFiles::nameProblem(userName);
            *error = problem.isEmpty() ? QStringLiteral("اسم المستخدم %1 يشير إلى خارج مجلد المستخدمين").arg(userName)
                                       : problem;
        }
        return std::nullopt;
    }
    CFVDoc doc;
    doc.m_nBasketKind = CFVDoc::FolderSheet;
    doc.m_strBasketFolder = folder;
    doc.m_strBasketTitle = CFVDoc::receivedFilesTitle();
    doc.m_bReceivedFiles = true;
    return doc;
}

CFVDoc FolderSheet::pickedFolderDocument(const QString &folder)
{
    CFVDoc doc;
    doc.m_nBasketKind = CFVDoc::FolderSheet;
    doc.m_strBasketFolder = folder;
    // Only the title gets the platform's separators; the stored folder keeps the form it was given
    // in.
    doc.m_strBasketTitle = QDir::toNativeSeparators(folder);
    return doc;
}

namespace FolderSheetTexts {

QString receivedFilesCaption()
{
    return QStringLiteral("الملفات المستلمة");
}

QString noFileChosen()
{
    return QStringLiteral("لم يتم اختيار أي ملف. اختر صورة الملف أو اسمه ثم أعد الأمر.");
}

QString noFiles()
{
    return QStringLiteral("لا توجد ملفات في هذا المجلد");
}

QString loading()
{
    return QStringLiteral("جار تحميل الملفات...");
}

QString fileCount(int count)
{
    // The Arabic noun changes with the number: one and two have words of their own without a
    // digit, 3 to 10 take the plural, and the rest, 0 included, take the last form.
    if (count == 1)
        return QStringLiteral("ملف واحد");
    if (count == 2)
        return QStringLiteral("ملفان");
    if (count >= 3 && count <= 10)
        return QStringLiteral("%1 ملفات").arg(count);
    return QStringLiteral("%1 ملف").arg(count);
}

QString missingFolder(const QString &folder)
{
    return QStringLiteral("المجلد غير موجود: ") + QDir::toNativeSeparators(folder);
}

QString filesRefused(const QStringList &reasons)
{
    return QStringLiteral("لم تضف هذه الملفات ولم تفتح:\n") + reasons.join(QLatin1Char('\n'));
}

QString filesGone(const QStringList &names)
{
    return QStringLiteral("لم تعد هذه الملفات موجودة في المجلد، فلم تضف:\n") + names.join(QLatin1Char('\n'));
}

QString deleteAllQuestion(int count)
{
    return QStringLiteral("سيتم حذف جميع الملفات المعروضة (%1) من مجلد الملفات المستلمة نهائيا.\n"
                          "هل تريد المتابعة؟")
        .arg(fileCount(count));
}

QString deleteChosenQuestion(const QStringList &names)
{
    // A single file is named so the user can check it; any other number, even 0, falls through to
    // the counted wording.
    if (names.size() == 1)
        return QStringLiteral("سيتم حذف الملف %1 من مجلد الملفات المستلمة نهائيا.\nهل تريد المتابعة؟")
            .arg(leftToRight(names.constFirst()));
    return QStringLiteral("سيتم حذف الملفات المختارة (%1) من مجلد الملفات المستلمة نهائيا.\nهل تريد المتابعة؟")
        .arg(fileCount(int(names.size())));
}

QString deleteOutcome(const FolderSheet::DeleteOutcome &outcome)
{
    // Stays empty when nothing failed and nothing arrived, so an empty result means there is
    // nothing to report. Deleted files are not mentioned.
    QStringList parts;
    if (!outcome.failed.isEmpty())
        parts << QStringLiteral("لم تحذف هذه الملفات:\n") + outcome.failed.join(QLatin1Char('\n'));
    if (!outcome.arrived.isEmpty())
        parts << QStringLiteral("وصلت هذه الملفات بعد عرض القائمة فلم تحذف:\n")
                     + outcome.arrived.join(QLatin1Char('\n'));
    return parts.join(QStringLiteral("\n\n"));
}

QString confirmCaption()
{
    return QStringLiteral("تأكيد");
}

} // namespace FolderSheetTexts
