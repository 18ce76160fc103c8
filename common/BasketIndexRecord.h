#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// One 400-byte record of a basket's index file. The outside capture program appends one
// record per file it drops into the basket folder; records lie back to back and are never
// rewritten, so a reader that remembers how many records it has seen only reads the new ones.
//
// Layout: int32 little-endian sequence number at 0; 4 bytes not read at 4; at 8 the dropped
// file's name relative to the basket folder (392 bytes, code page 1256, zero-terminated, or
// filling the whole field). The capture program writes Windows-style names with "\".
struct BasketIndexRecord
{
    static constexpr int Size = 400;
    static constexpr int FileNameOffset = 8;
    static constexpr int FileNameSize = 392;

    qint32 sequence = 0;
    QString fileName;

    bool operator==(const BasketIndexRecord &) const = default;

    static BasketIndexRecord decode(QByteArrayView bytes); // not Size bytes -> empty record
    // For tests and tools: a name longer than its field is cut at a character boundary so
    // the terminating zero still fits; the 4 unread bytes are zero.
    QByteArray encode() const;

    // The records at positions first, first + 1, ... of the index file. A partial trailing
    // record is not returned: it is still being written and comes with a later read, so the
    // caller's next first is first + the number returned. A file that cannot be opened or
    // read gives no records and an error text.
    static QList<BasketIndexRecord> readFrom(const QString &indexPath, qsizetype first,
                                             QString *error = nullptr);

    // The path of the record's file inside basketFolder, with "\" taken as a separator, by the
    // rule for names from outside (ContainedFile::resolve): canonical, reached through no link
    // that leads out of the folder, and a regular file when something is there already. A
    // name that is empty, absolute (also "C:..." and "\\server\..."), climbs through "..",
    // holds control or direction characters, or leads to a link out, a pipe, a device or a
    // folder gives an empty path and a reason.
    QString filePath(const QString &basketFolder, QString *reason = nullptr) const;
};
