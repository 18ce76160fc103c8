#pragma once

#include <QByteArray>
#include <QString>

// The short annotation (for example a fax's sender) that outside capture programs embed in a
// basket picture after the marker "@AFPs@". Only a path containing ".jpg" (in that case) is
// read; a file that cannot be opened, or holds no marker, gives an empty annotation. Used by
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
