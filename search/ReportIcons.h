#pragma once

#include <QHash>
#include <QString>

// Which picture stands for a report item in the thumbnail grid: a folder-like item and the
// document kinds of the table below show an icon from the installation's COM/ICONS folder;
// every other item is its own picture (the stored file is decoded). The icon files were named
// on a system that ignores case, so they are found here whatever the case of the installed
// file. The folder is listed once, at construction; a const object may be used from any thread.
class ReportIcons final
{
public:
    explicit ReportIcons(const QString &appDir);

    // The icon's file name as the table spells it ("word.jpg"), or an empty string when the
    // stored file itself is the picture. kind is the item's n3; extension is its s8, the
    // upper-case extension, compared exactly.
    static QString iconName(int kind, const QString &extension);

    // The path of the item's icon in COM/ICONS (the installed file when one matches the name
    // ignoring case, otherwise the path under the table's name), or empty when the stored file
    // itself is the picture.
    QString iconPath(int kind, const QString &extension) const;

    // What the item's thumbnail is made from: its icon, or else storedPath.
    QString thumbnailSource(int kind, const QString &extension, const QString &storedPath) const;

private:
    QString m_iconsDir;
    QHash<QString, QString> m_installed; // lower-case file name -> installed file name
};
