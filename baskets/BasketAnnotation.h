#pragma once

#include <QByteArray>
#include <QString>

// The short annotation (for example a fax's sender) that outside capture programs embed in a
// basket picture after the marker "@AFPs@". Only a path containing ".jpg" (in that case) is
// read, and only as the basket's rule for names resolved it (ContainedFile::openResolved: a
// regular file at that canonical path, never a pipe waited for); a file that cannot be opened
// so, or that holds no marker, gives an empty annotation. Used by
// the image basket's grid, the archive hand-off and the file-information window.
namespace BasketAnnotation {

inline constexpr qint64 ReadOffset = 100;
inline constexpr int ReadLength = 5000;

// The annotation of the file at path.
QString read(const QString &path);

// The annotation held in the ReadLength bytes read from ReadOffset (a shorter block counts as
// padded with zero bytes).
QString fromBytes(const QByteArray &block);

} // namespace BasketAnnotation
