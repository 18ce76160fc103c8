/*
 * Writes a picture to disk as a JPEG and reports the file's path, folder, name and size, with the
 * Arabic texts the user sees around it. save() applies finalPath() itself, so replaceQuestion()
 * needs that same final path.
 */
#include "CardHandOver.h"

#include "ImageFile.h"

#include <QDir>
#include <QFileInfo>

namespace CardHandOver {

QString finalPath(const QString &chosenPath)
{
    QString path = QDir::fromNativeSeparators(chosenPath);
    // Case does not matter: scan.JPG is kept, while scan.png becomes scan.png.jpg.
    if (!path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive))
        path += QLatin1String(".jpg");
    return path;
}

QString replaceQuestion(const QString &path)
{
    return QStringLiteral("الملف %1 موجود. هل تستبدل به هذه الصورة؟").arg(QDir::toNativeSeparators(path));
}

QString notAddedMessage(const QString &path, const QString &reason)
{
    return QStringLiteral("حفظت الصورة في الملف %1 ولم تضف الى البطاقة:\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

Saved save(const Magick::Image &image, const QString &chosenPath, int jpegQuality)
{
    Saved result;
    const QString path = finalPath(chosenPath);
    const ImageFile::Saved saved = ImageFile::save(image, path, jpegQuality);
    if (!saved.ok) {
        // A failed result carries the error and leaves the other fields at their defaults.
        result.error = saved.error;
        return result;
    }
    const QFileInfo info(path);
    result.path = path;
    result.folder = info.absolutePath() + QLatin1Char('/');
    result.name = info.fileName();
    result.size = info.size();
    return result;
}

} // namespace CardHandOver
