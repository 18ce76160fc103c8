#pragma once

#include <QStringList>

class QMimeData;

// The files and folders that a drag from the file manager carries: its local file URLs, in
// their order, as clean absolute paths (a folder without its trailing "/"). Remote URLs and
// anything that is not a URL list are left out, so an empty list means there is nothing to
// take. What the paths lead to is the taker's to check.
namespace DroppedFiles {

QStringList localPaths(const QMimeData *data);

} // namespace DroppedFiles
