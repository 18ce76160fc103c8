/*
 * Builds the content of each output in memory before its file is touched. The picture copy and the
 * text file stand alone, while the copy-out list first checks its folder, then makes one record
 * per usable path and writes the list before its count. Failures show in the return value, and the
 * message is filled in only when the caller passed a place for it.
 */
#include "ReportFiles.h"

#include "DurableFile.h"

#include "FileCopyRecord.h"
#include "InstallLayout.h"

#include <QDir>
#include <QImageReader>
#include <QImageWriter>
#include <QBuffer>

namespace ReportFiles {

QString editorCopyFile(const QString &appDir)
{
    return InstallLayout::join(InstallLayout::comDir(appDir), QStringLiteral("tmp.jpg"));
}

bool writeEditorCopy(const QString &appDir, const QString &path, QString *error)
{
    QImageReader reader(path);
    // The pixels are taken as stored: an orientation noted in the picture file is not applied.
    reader.setAutoTransform(false);
    const QImage picture = reader.read();
    if (picture.isNull() || picture.width() <= 0) {
        if (error)
            *error = QStringLiteral("تعذرت قراءة الصورة: ") + QDir::toNativeSeparators(path);
        return false;
    }
    // 800 × 600 gives 300 × 600 / 800 = 225. The product is formed in 64 bits so that it does not
    // overflow an int. A very wide picture such as 4000 × 3 truncates to 0, which is raised to 1
    // below because a picture needs at least one line.
    const int height = int(qint64(EditorCopyWidth) * picture.height() / picture.width());
    const QImage copy = picture.scaled(EditorCopyWidth, qMax(height, 1), Qt::IgnoreAspectRatio,
                                       Qt::SmoothTransformation);
    QBuffer jpeg;
    QImageWriter writer(&jpeg, "jpeg");
    // The JPEG is complete in the buffer before the file is replaced, so a failed encoding leaves
    // the old copy as it was.
    if (!jpeg.open(QIODevice::WriteOnly) || !writer.write(copy.convertToFormat(QImage::Format_RGB32))
        || !DurableFile::replace(editorCopyFile(appDir), jpeg.data())) {
        if (error)
            *error = QStringLiteral("تعذرت كتابة الملف: ") + QDir::toNativeSeparators(editorCopyFile(appDir));
        return false;
    }
    return true;
}

// Characters are swapped one for one: "a/b:c" in row 7 gives "a b c 7.txt". The row number keeps
// rows with equal keywords apart.
QString textFileName(const QString &keywords, int gridRow)
{
    QString name = keywords;
    for (QChar &c : name) {
        if (QStringView(u"/*:\\>,\"?<\r\n").contains(c))
            c = QLatin1Char(' ');
    }
    return name + QLatin1Char(' ') + QString::number(gridRow) + QStringLiteral(".txt");
}

bool writeTextFile(const QString &folder, const QString &keywords, int gridRow, const QString &text,
                   QString *error)
{
    const QString path = QDir(folder).filePath(textFileName(keywords, gridRow));
    if (!DurableFile::replace(path, text.toUtf8())) {
        if (error)
            *error = QStringLiteral("تعذرت كتابة الملف: ") + QDir::toNativeSeparators(path);
        return false;
    }
    return true;
}

QString archivedName(const QString &storedPath)
{
    // Without an "&" lastIndexOf gives -1, so the whole path is returned.
    return storedPath.mid(storedPath.lastIndexOf(QLatin1Char('&')) + 1);
}

QString destinationFolderProblem(const QString &folder)
{
    if (folder.trimmed().isEmpty())
        return QStringLiteral("ادخل مسار المجلد");
    // The folder is trimmed only for the test above, so a path with a leading space counts as
    // relative here.
    if (!QDir::isAbsolutePath(folder))
        return QStringLiteral("اكتب المسار الكامل للمجلد (يبدأ بـ /): ") + QDir::toNativeSeparators(folder);
    return {};
}

int writeCopyOutList(const QString &appDir, const QString &folder, const QStringList &storedPaths,
                     QString *error, QStringList *skipped)
{
    if (const QString problem = destinationFolderProblem(folder); !problem.isEmpty()) {
        if (error)
            *error = problem;
        return -1;
    }
    using List = FileCopyRecord::List;
    QList<FileCopyRecord> records;
    for (const QString &source : storedPaths) {
        FileCopyRecord record;
        record.flag = 0;
        record.source = source;
        record.destination = QDir(folder).filePath(archivedName(source));
        if (source.isEmpty() || !record.fits()) {
            if (skipped)
                skipped->append(source);
            continue;
        }
        records.append(record);
    }
    const QString com = InstallLayout::comDir(appDir);
    // The || stops at the first failure: when the list cannot be written, the count is not
    // attempted.
    if (!FileCopyRecord::writeList(InstallLayout::join(com, FileCopyRecord::listFileName(List::CopyOut)), records, error)
        || !FileCopyRecord::writeCount(InstallLayout::join(com, FileCopyRecord::countFileName(List::CopyOut)),
                                       int(records.size()), error))
        return -1;
    return int(records.size());
}

} // namespace ReportFiles
