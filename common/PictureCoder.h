#pragma once

#include <QByteArray>
#include <QString>

// Which ImageMagick coder may read a picture file from outside. Only the picture formats the
// system knows are ever chosen (BMP, GIF, JPEG, PNG, ICO/CUR, TIFF, TGA, PCX, WBMP, WMF, JPEG
// 2000, PGX, Sun raster, PNM, JBIG): the content's signature decides among them, so a picture
// with the wrong extension still opens, and a format without a signature (TGA, WBMP, JBIG) is
// taken from the extension. Anything else (an SVG drawing named x.jpg, a script, a text)
// gets no coder of its own: it is handed to the coder its extension names, which refuses it.
namespace PictureCoder {

// The coder recognised from the first bytes of a file; empty when no known signature.
QString fromSignature(const QByteArray &head);

// The coder an extension names (lower or upper case, without the dot); empty when none.
QString fromExtension(const QString &suffix);

// fromSignature(), else fromExtension(): the coder to read the file with; empty when neither
// knows it.
QString forFile(const QByteArray &head, const QString &suffix);

} // namespace PictureCoder
