/*
 * Builds grid rows from picked files and folders and words what the user is told about repeats.
 * The duplicate check goes from cheap to costly: equal names, then equal sizes, then the bytes.
 * Nothing is kept between calls; sizes and the existence of a companion folder are read from disk
 * each time, so an answer holds for the moment of the call.
 */
#include "AttachmentPicking.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <tuple>
#include <utility>

#include "CardFiles.h"
#include "LeftToRight.h"

namespace AttachmentPicking {

namespace {

// Splits a path at its last "/": the folder keeps the separator, as column 6 holds it.
std::pair<QString, QString> splitPath(const QString &path)
{
    // Without a slash lastIndexOf() gives -1, so the folder is empty and the whole path is the
    // name.
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return {path.left(slash + 1), path.mid(slash + 1)};
}

} // namespace

// The paths read left to right inside the Arabic sentence.
QString sameSizeMessage(const QString &picked, const QString &existing)
{
    return QStringLiteral("الملف %1 بنفس اسم الملف %2 وحجمه").arg(shownPath(picked), shownPath(existing));
}

QString differentFileMessage(const QString &picked, int rowNumber)
{
    return QStringLiteral("الملف %1 بنفس اسم الملف في السطر %2 لكنه مختلف عنه")
        .arg(shownPath(picked))
        .arg(rowNumber);
}

QString folderExistsMessage(const QString &name)
{
    return QStringLiteral("  موجود  ") + name + QStringLiteral("   ");
}

QString missingFileMessage(const QString &path)
{
    return QStringLiteral("الملف غير موجود: ") + path;
}

QString openFailedMessage(const QString &path)
{
    return QStringLiteral("تعذر فتح الملف: ") + path;
}

DuplicateCheck checkDuplicates(const QString &picked, const QList<AttachmentRow> &rows, int cardNumber)
{
    DuplicateCheck check;
    const QString name = splitPath(picked).second;
    const qint64 pickedSize = QFileInfo(picked).size();
    for (int r = 0; r < rows.size(); ++r) {
        if (rows.at(r).name != name)
            continue;
        const QString existing = rows.at(r).path(cardNumber);
        if (QFileInfo(existing).size() == pickedSize) {
            check.messages << sameSizeMessage(picked, existing);
            // A row of equal size but other bytes goes on to the message below, so it yields two
            // messages; an identical one yields only the first.
            if (CardFiles::CompareFiles(picked, existing)) {
                check.identicalRows << r;
                continue;
            }
        }
        check.messages << differentFileMessage(picked, r + 1);
    }
    return check;
}

QString companionFolder(const QString &path)
{
    const QString extension = CardFiles::extensionOf(splitPath(path).second);
    if (extension != QLatin1String("html") && extension != QLatin1String("htm"))
        return QString();
    // The extra 1 is the dot: "/d/page.html" loses five characters and becomes "/d/page_files".
    const QString folder = path.chopped(extension.size() + 1) + QStringLiteral("_files");
    return QFileInfo(folder).isDir() ? folder : QString();
}

AttachmentRow fileRow(const QString &path)
{
    AttachmentRow row;
    std::tie(row.sourceFolder, row.name) = splitPath(path);
    row.size = QFileInfo(path).size();
    // A page of 2000 bytes with 5000 bytes in its folder gets a size of 7000.
    const QString companion = companionFolder(path);
    if (!companion.isEmpty())
        row.size += CardFiles::FolderSize(companion);
    return row;
}

AttachmentRow folderRow(const QString &path)
{
    QString folder = QDir::fromNativeSeparators(path);
    // A trailing slash would leave the name empty after the split; without it "/d/scans/" becomes
    // "/d/" and "scans". The root keeps its only slash.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    AttachmentRow row;
    std::tie(row.sourceFolder, row.name) = splitPath(folder);
    row.size = CardFiles::FolderSize(folder);
    row.folderRow = true;
    row.withIcon = true;
    return row;
}

bool hasName(const QList<AttachmentRow> &rows, const QString &name)
{
    return std::any_of(rows.cbegin(), rows.cend(),
                       [&name](const AttachmentRow &row) { return row.name == name; });
}

} // namespace AttachmentPicking
