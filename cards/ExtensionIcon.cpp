/*
 * Sorts file extensions in two independent ways: a table gives the icon number and a set tells
 * which extensions are pictures. Both are built on first use and kept for later calls. An
 * extension may be in one and not the other: TGA is a picture but gets icon 14, while PSD has icon
 * 19 and is no picture.
 */
#include "ExtensionIcon.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace {

QHash<QString, int> buildIconTable()
{
    const struct
    {
        int icon;
        const char *extensions;
    } groups[] = {
        {26, "PDF"},
        {31, "TXT LOG"},
        {37, "ZIP ARJ TGZ RAR TAR LZH LZA CAB"},
        {10, "EXE COM BAT"},
        {30, "AU WAV MP3"},
        {17, "HTM HTML MHT MHTML"},
        {36, "DOC RTF"},
        {34, "MPG MPEG AVI"},
        {16, "HLP"},
        {19, "BMP ICO JPG GIF JPEG AIS EMF IFF KDC PCD PCX PIC PIX PNG PSD SGI TIF TIFF WMF"},
        {13, "DBF DBT MEM"},
        {6, "DLL SYS OCX VXD INI DRV"},
        {35, "TSK CPX ROM CFG STF LST INF"},
        {1, "C"},
        {50, "CPP"},
        {15, "H"},
        {4, "CUR ANI"},
        {12, "FON"},
        {32, "BAK"},
        {23, "JAVA"},
        {22, "CLASS"},
        {21, "BEAN"},
        {28, "REG"},
        {0, "MDB"},
        {8, "XLS"},
        {18, "CHM"},
    };
    QHash<QString, int> table;
    for (const auto &group : groups) {
        const QStringList names = QString::fromLatin1(group.extensions).split(QLatin1Char(' '));
        for (const QString &name : names)
            table.insert(name, group.icon);
    }
    return table;
}

} // namespace

int ExtensionIcon(const QString &extension)
{
    constexpr int Other = 14;
    static const QHash<QString, int> table = buildIconTable();
    // The lookup is case-sensitive, so the caller must pass upper case: "PDF" gives 26, "pdf"
    // gives 14.
    return table.value(extension, Other);
}

bool isImageExtension(const QString &extension)
{
    // The picture extension list, kept in lower case for the case-insensitive test.
    static const QSet<QString> images = [] {
        const QString list = QStringLiteral(";BMP;bmp;gif;JPG;jpg;TIF;JPEG;jpeg;png;ico;tif;tiff;tga;pcx;"
                                            "wbmp;wmf;emf;j2k;jp2;jbg;j2c;jpc;pgx;pnm;pgm;ppm;ras;");
        QSet<QString> set;
        // The semicolons at both ends would give empty entries, which are skipped. Lower-casing
        // merges pairs such as BMP and bmp, and matches the lower-casing of the argument in the
        // test below.
        for (const QString &entry : list.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            set.insert(entry.toLower());
        return set;
    }();
    return !extension.isEmpty() && images.contains(extension.toLower());
}
