/*
 * Maps a file's first bytes, or failing that its extension, to a coder name. forFile() asks
 * fromSignature() and turns to fromExtension() only on an empty answer. The signature tests run
 * from top to bottom and the first match wins; a head shorter than a signature fails that test and
 * falls through to the next.
 */
#include "PictureCoder.h"

#include "PgxReader.h"

#include <QHash>

namespace PictureCoder {

QString fromSignature(const QByteArray &head)
{
    // The size is passed because some signatures hold zero bytes: read as a plain C string, the
    // TIFF mark "II*\0" would lose its last byte and the JP2 one would be empty, which every head
    // starts with.
    const auto starts = [&head](const char *bytes, qsizetype size) { return head.startsWith(QByteArray(bytes, size)); };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return QStringLiteral("PNG");
    if (starts("\xff\xd8\xff", 3))
        return QStringLiteral("JPEG");
    if (starts("GIF87a", 6) || starts("GIF89a", 6))
        return QStringLiteral("GIF");
    // Classic TIFF ("*", 42) and BigTIFF ("+", 43), each in little-endian (II) and big-endian (MM)
    // order.
    if (starts("II*\0", 4) || starts("MM\0*", 4) || starts("II+\0", 4) || starts("MM\0+", 4))
        return QStringLiteral("TIFF");
    if (starts("BM", 2))
        return QStringLiteral("BMP");
    // Icons and cursors: a directory of at least one picture whose reserved byte is zero (a
    // TGA header can start with the same four bytes, but not with this directory).
    if ((starts("\0\0\1\0", 4) || starts("\0\0\2\0", 4)) && head.size() > 9
        && (head.at(4) != 0 || head.at(5) != 0) && head.at(9) == 0)
        return head.at(2) == 1 ? QStringLiteral("ICO") : QStringLiteral("CUR");
    if (starts("\x00\x00\x00\x0cjP  ", 8))
        return QStringLiteral("JP2");
    if (starts("\xff\x4f\xff\x51", 4))
        return QStringLiteral("J2K");
    if (starts("\x59\xa6\x6a\x95", 4))
        return QStringLiteral("SUN");
    if (PgxReader::looksLikePgx(head))
        return QStringLiteral("PGX");
    if (starts("\xd7\xcd\xc6\x9a", 4) || starts("\x01\x00\x09\x00\x00\x03", 6) || starts("\x02\x00\x09\x00\x00\x03", 6))
        return QStringLiteral("WMF");
    // Where char is signed, a byte of 0xff would compare as -1 and pass the "at most 5" test; the
    // cast makes it 255.
    if (head.size() > 2 && head.at(0) == 0x0a && quint8(head.at(1)) <= 5 && head.at(2) == 1)
        return QStringLiteral("PCX");
    // The whitespace after the digit is required: "P5\n" is PNM, while "P7\n" and "P55" are not.
    if (head.size() > 2 && head.at(0) == 'P' && head.at(1) >= '1' && head.at(1) <= '6'
        && QByteArrayView(" \t\r\n").contains(head.at(2)))
        return QStringLiteral("PNM");
    return {};
}

QString fromExtension(const QString &suffix)
{
    static const QHash<QString, QString> bySuffix{
        {QStringLiteral("bmp"), QStringLiteral("BMP")},   {QStringLiteral("gif"), QStringLiteral("GIF")},
        {QStringLiteral("jpg"), QStringLiteral("JPEG")},  {QStringLiteral("jpeg"), QStringLiteral("JPEG")},
        {QStringLiteral("png"), QStringLiteral("PNG")},   {QStringLiteral("ico"), QStringLiteral("ICO")},
        {QStringLiteral("cur"), QStringLiteral("CUR")},   {QStringLiteral("tif"), QStringLiteral("TIFF")},
        {QStringLiteral("tiff"), QStringLiteral("TIFF")}, {QStringLiteral("tga"), QStringLiteral("TGA")},
        {QStringLiteral("pcx"), QStringLiteral("PCX")},   {QStringLiteral("wbmp"), QStringLiteral("WBMP")},
        {QStringLiteral("wmf"), QStringLiteral("WMF")},   {QStringLiteral("jp2"), QStringLiteral("JP2")},
        {QStringLiteral("j2k"), QStringLiteral("J2K")},   {QStringLiteral("jpc"), QStringLiteral("JPC")},
        {QStringLiteral("j2c"), QStringLiteral("J2C")},   {QStringLiteral("pgx"), QStringLiteral("PGX")},
        {QStringLiteral("ras"), QStringLiteral("SUN")},   {QStringLiteral("pnm"), QStringLiteral("PNM")},
        {QStringLiteral("pgm"), QStringLiteral("PGM")},   {QStringLiteral("ppm"), QStringLiteral("PPM")},
        {QStringLiteral("jbg"), QStringLiteral("JBIG")},
    };
    // The keys are lower case, so "JPG" finds "jpg"; an unlisted suffix gives an empty string.
    return bySuffix.value(suffix.toLower());
}

// PNG bytes with the suffix "jpg" give PNG; bytes without a known signature give TGA for "tga" and
// an empty string for "txt".
QString forFile(const QByteArray &head, const QString &suffix)
{
    const QString bySignature = fromSignature(head);
    return bySignature.isEmpty() ? fromExtension(suffix) : bySignature;
}

} // namespace PictureCoder
