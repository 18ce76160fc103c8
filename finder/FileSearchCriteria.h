#pragma once

#include <QDateTime>
#include <QString>
#include <QtGlobal>

// What one search in the computer looks for: filled by the finder dialog, read by
// CFileSearcher. Sizes are in bytes; every range is inclusive at both ends.
struct FileSearchCriteria
{
    // Which tests apply (flags).
    enum Flag : quint32 {
        SizeRange = 0x01,
        ModifiedRange = 0x02,
        CreatedRange = 0x04,
        AccessedRange = 0x08,
        Attributes = 0x10,
        ContainedText = 0x20,
    };

    // Attribute bits of the mask. On this platform a file carries: ReadOnly when its mode
    // gives nobody write permission, Hidden when its name begins with ".", Archive when it is
    // a regular file (the platform keeps no "backed up" mark, so every file counts as not yet
    // backed up). System, Temporary and Compressed are never carried. A folder, a link to a
    // folder or a device that is neither read-only nor hidden carries none of them.
    enum Attribute : quint32 {
        ReadOnly = 0x1,
        Hidden = 0x2,
        System = 0x4,
        Archive = 0x20,
        Normal = 0x80,
        Temporary = 0x100,
        Compressed = 0x800,
    };
    // The finder's mask: read-only, hidden, system, archive, temporary, compressed.
    static constexpr quint32 FinderMask = ReadOnly | Hidden | System | Archive | Temporary | Compressed;

    // Base folder empty, pattern "*.*" (every name), sizes, mask, flags and the subfolder
    // switch zero, every time point the current time.
    FileSearchCriteria();

    QString baseFolder;
    QString namePattern = QStringLiteral("*.*");
    QString text;
    bool includeSubfolders = false;
    quint32 flags = 0;
    qint64 minimumSize = 0;
    qint64 maximumSize = 0;
    QDateTime createdFrom, createdTo;
    QDateTime modifiedFrom, modifiedTo;
    QDateTime accessedFrom, accessedTo;
    quint32 attributeMask = 0;
};
