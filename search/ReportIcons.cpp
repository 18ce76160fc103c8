/*
 * Chooses an icon by item kind and extension and finds its file on disk. The constructor indexes
 * the icon folder by lower-case name; iconPath() looks up the name from iconName() in that index,
 * and thumbnailSource() falls back to the stored file when there is no icon.
 */
#include "ReportIcons.h"

#include "InstallLayout.h"

#include <QDir>

namespace {

constexpr int FolderKind = 3;

} // namespace

ReportIcons::ReportIcons(const QString &appDir)
    : m_iconsDir(InstallLayout::iconsDir(appDir))
{
    const QStringList names = QDir(m_iconsDir).entryList(QDir::Files);
    // If two files differ only in case, the one listed later wins. A missing folder leaves the
    // index empty.
    for (const QString &name : names)
        m_installed.insert(name.toLower(), name);
}

QString ReportIcons::iconName(int kind, const QString &extension)
{
    // Checked first, so a folder item gets its icon whatever its extension says.
    if (kind == FolderKind)
        return QStringLiteral("FOLDER.jpg");
    static const QHash<QString, QString> byExtension{
        {QStringLiteral("DOC"), QStringLiteral("word.jpg")},  {QStringLiteral("RTF"), QStringLiteral("word.jpg")},
        {QStringLiteral("DOCX"), QStringLiteral("word.jpg")}, {QStringLiteral("TXT"), QStringLiteral("text.jpg")},
        {QStringLiteral("MDB"), QStringLiteral("mdb.jpg")},   {QStringLiteral("HTM"), QStringLiteral("htm.jpg")},
        {QStringLiteral("HTML"), QStringLiteral("htm.jpg")},  {QStringLiteral("XLS"), QStringLiteral("xls.jpg")},
        {QStringLiteral("XLSX"), QStringLiteral("xls.jpg")},  {QStringLiteral("PDF"), QStringLiteral("pdf.jpg")},
        {QStringLiteral("DLL"), QStringLiteral("dlb.jpg")},   {QStringLiteral("ZIP"), QStringLiteral("zip.jpg")},
        {QStringLiteral("DAT"), QStringLiteral("dat.jpg")},   {QStringLiteral("EXE"), QStringLiteral("exe.jpg")},
        {QStringLiteral("CHM"), QStringLiteral("chm.jpg")},   {QStringLiteral("RAR"), QStringLiteral("rar.jpg")},
        {QStringLiteral("MHT"), QStringLiteral("mht.jpg")},   {QStringLiteral("PPS"), QStringLiteral("pps.jpg")},
        {QStringLiteral("PPT"), QStringLiteral("ppt.jpg")},
    };
    // An unlisted extension, "doc" in lower case included, gives an empty string, which callers
    // read as "no icon".
    return byExtension.value(extension);
}

QString ReportIcons::iconPath(int kind, const QString &extension) const
{
    const QString name = iconName(kind, extension);
    if (name.isEmpty())
        return {};
    // With "WORD.JPG" installed, "DOCX" gives "word.jpg" and then the path of "WORD.JPG". Without
    // a match the returned path may name no existing file.
    return QDir(m_iconsDir).filePath(m_installed.value(name.toLower(), name));
}

QString ReportIcons::thumbnailSource(int kind, const QString &extension, const QString &storedPath) const
{
    const QString icon = iconPath(kind, extension);
    return icon.isEmpty() ? storedPath : icon;
}
