#include "BasketFileStamp.h"

#include <QFile>

#include <sys/stat.h>

BasketFileStamp BasketFileStamp::of(const QString &path)
{
    BasketFileStamp stamp;
    stamp.path = path;
    struct stat info{};
    // Nanoseconds: a capture program can write a file twice within one millisecond.
    if (!path.isEmpty() && ::stat(QFile::encodeName(path).constData(), &info) == 0) {
        stamp.size = qint64(info.st_size);
        stamp.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    }
    return stamp;
}
