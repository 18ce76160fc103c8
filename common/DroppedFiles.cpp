/*
 * Filters a drop's URLs down to unique local paths, keeping the first of each.
 */
#include "DroppedFiles.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace DroppedFiles {

QStringList localPaths(const QMimeData *data)
{
    QStringList paths;
    if (!data || !data->hasUrls())
        return paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            continue;
        // Cleaned before the duplicate test, so "/a/b/" and "/a//b" count as one path.
        const QString path = QDir::cleanPath(url.toLocalFile());
        if (QDir::isAbsolutePath(path) && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

} // namespace DroppedFiles
