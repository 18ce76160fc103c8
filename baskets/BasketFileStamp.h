#pragma once

#include <QHashFunctions>
#include <QMetaType>
#include <QString>

// One version of a file in a basket folder: its path, size and modification time, taken
// together. The outside capture program may write a file after its record, rewrite it, or
// start a new index whose records name other files (or the same names again) at the old
// positions; what the view made of a file (a thumbnail, an annotation, a text) is only
// valid for the version it was made from.
struct BasketFileStamp
{
    QString path;
    qint64 size = -1;        // -1: the file could not be looked at (missing, say)
    qint64 modifiedNs = 0;   // nanoseconds since the epoch

    bool isValid() const { return !path.isEmpty(); }
    bool operator==(const BasketFileStamp &) const = default;

    // The file as it is now; a file that cannot be looked at gives size -1 (a version too:
    // when it appears, its stamp changes). Looks at the file without opening it.
    static BasketFileStamp of(const QString &path);
};

inline size_t qHash(const BasketFileStamp &stamp, size_t seed = 0)
{
    return qHashMulti(seed, stamp.path, stamp.size, stamp.modifiedNs);
}

Q_DECLARE_METATYPE(BasketFileStamp)
