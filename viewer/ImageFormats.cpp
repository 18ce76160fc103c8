/*
 * Holds the viewer's one table of picture formats and answers lookups on it: by code, by
 * extension, by path and by ImageMagick coder name. The same table yields the filter strings of
 * the open and save dialogs, so a row added to it reaches both lookups and dialogs. Special cases,
 * such as cur, jbg and coder aliases, are tested before the table is searched, because the table
 * would answer them differently or not at all. A code that is not found comes back as 0, a null
 * pointer or an empty string.
 */
#include "ImageFormats.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace ImageFormats {

const QList<Format> &all()
{
    // Row order is dialog order and not code order: 15 stands before 14, so a code must be looked
    // up with byCode and not used as an index.
    static const QList<Format> formats = {
        {1, QStringLiteral("ملفات BMP"), {QStringLiteral("bmp")}, true, "BMP"},
        {2, QStringLiteral("ملفات GIF"), {QStringLiteral("gif")}, true, "GIF"},
        {3, QStringLiteral("ملفات JPG"), {QStringLiteral("jpg"), QStringLiteral("jpeg")}, true, "JPEG"},
        {4, QStringLiteral("ملفات PNG"), {QStringLiteral("png")}, true, "PNG"},
        {5, QStringLiteral("ملفات ICO CUR"), {QStringLiteral("ico"), QStringLiteral("cur")}, true, "ICO"},
        {6, QStringLiteral("ملفات TIF"), {QStringLiteral("tif"), QStringLiteral("tiff")}, true, "TIFF"},
        {7, QStringLiteral("ملفات TGA"), {QStringLiteral("tga")}, true, "TGA"},
        {8, QStringLiteral("ملفات PCX"), {QStringLiteral("pcx")}, true, "PCX"},
        {9, QStringLiteral("ملفات WBMP"), {QStringLiteral("wbmp")}, true, "WBMP"},
        {10, QStringLiteral("ملفات WMF EMF"), {QStringLiteral("wmf"), QStringLiteral("emf")}, false, "WMF"},
        {11, QStringLiteral("ملفات JP2"), {QStringLiteral("j2k"), QStringLiteral("jp2")}, true, "JP2"},
        // A codestream without the JP2 container, as the extension promises.
        {12, QStringLiteral("ملفات JPC"), {QStringLiteral("j2c"), QStringLiteral("jpc")}, true, "J2K"},
        {13, QStringLiteral("ملفات PGX"), {QStringLiteral("pgx")}, true, "PGX"},
        {15, QStringLiteral("ملفات RAS"), {QStringLiteral("ras")}, true, "SUN"},
        {14, QStringLiteral("ملفات PNM"), {QStringLiteral("pnm"), QStringLiteral("pgm"), QStringLiteral("ppm")}, true, "PNM"},
    };
    return formats;
}

const Format *byCode(int code)
{
    for (const Format &format : all()) {
        if (format.code == code)
            return &format;
    }
    return nullptr;
}

int codeForExtension(const QString &extension)
{
    const QString ext = extension.toLower();
    // cur and jbg are offered by the dialogs but have no code of their own.
    if (ext == QLatin1String("cur"))
        return 0;
    for (const Format &format : all()) {
        if (format.extensions.contains(ext))
            return format.code;
    }
    return 0;
}

int codeForPath(const QString &path)
{
    // suffix() is the part after the last dot, so "scan.old.JPG" gives "JPG", which is lower-cased
    // later and yields 3.
    return codeForExtension(QFileInfo(path).suffix());
}

bool isPicturePath(const QString &path)
{
    // Searches the extensions itself instead of testing codeForPath for 0, since that would turn
    // away cur files.
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("jbg"))
        return true;
    for (const Format &format : all()) {
        if (format.extensions.contains(ext))
            return true;
    }
    return false;
}

QString extensionOf(int code)
{
    const Format *format = byCode(code);
    // byCode returns null for an unknown code, 0 included, hence the test before the first
    // extension is taken.
    return format ? format->extensions.constFirst() : QString();
}

QString proposedName(const QString &title, int code)
{
    static const QRegularExpression unsafe(QStringLiteral("[#%;/\\\\]"));
    const QString extension = extensionOf(code);
    // One forbidden character replaces the whole title: "a/b" with code 3 becomes
    // "UntitledImage.jpg", while "Scan" with code 0 becomes "Scan.png".
    return (title.contains(unsafe) ? QStringLiteral("UntitledImage") : title) + QLatin1Char('.')
           + (extension.isEmpty() ? QStringLiteral("png") : extension);
}

namespace {
// Builds one filter entry in Qt's form, the text followed by its patterns in brackets, as in
// "(*.jpg *.jpeg)" for code 3.
QString entry(const Format &format)
{
    QStringList patterns;
    for (const QString &ext : format.extensions)
        patterns.append(QStringLiteral("*.") + ext);
    return format.dialogText + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')');
}
} // namespace

QString openFilter()
{
    QStringList patterns;
    QStringList entries;
    for (const Format &format : all()) {
        for (const QString &ext : format.extensions)
            patterns.append(QStringLiteral("*.") + ext);
        entries.append(entry(format));
    }
    patterns.append(QStringLiteral("*.jbg"));
    // The combined entry goes in front but can be built only after the loop, when the patterns of
    // every format have been gathered. Qt separates the entries with ";;".
    entries.prepend(QStringLiteral("كل الصور المدعومة (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    return entries.join(QStringLiteral(";;"));
}

QString saveFilter(int code, QString *selected)
{
    QStringList entries;
    for (const Format &format : all()) {
        if (!format.save)
            continue;
        entries.append(entry(format));
        // The caller's string stays as it was when code is 0 or belongs to a format that cannot be
        // saved, such as 10. A null pointer is accepted.
        if (format.code == code && selected)
            *selected = entries.constLast();
    }
    return entries.join(QStringLiteral(";;"));
}

int codeForCoder(const QString &coder)
{
    const QString name = coder.toUpper();
    // The table names one coder per format, so the other names a picture may report are translated
    // here first; "PGM", for example, gives 14, although the table says "PNM".
    if (name == QLatin1String("JPG"))
        return 3;
    if (name == QLatin1String("TIF"))
        return 6;
    if (name == QLatin1String("JPC") || name == QLatin1String("J2C"))
        return 12;
    if (name == QLatin1String("PPM") || name == QLatin1String("PGM") || name == QLatin1String("PBM"))
        return 14;
    if (name == QLatin1String("CUR"))
        return 5;
    if (name == QLatin1String("EMF"))
        return 10;
    for (const Format &format : all()) {
        if (name == QLatin1String(format.coder))
            return format.code;
    }
    return 0;
}

} // namespace ImageFormats
