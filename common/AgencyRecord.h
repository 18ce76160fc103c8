#pragma once

#include <QList>
#include <QString>

// One 288-byte record of "Agencies.dat" in the database folder: a basket source of the
// settings dialog's sources grid. Integers are little-endian, texts code page 1256 and
// zero-terminated (name at most 79 bytes, folder at most 199).
struct AgencyRecord
{
    static constexpr int Size = 288;
    static constexpr int FolderMaxChars = 199; // characters a folder keeps (one byte each)
    enum Kind : qint32 { None = 0, File = 1, Images = 2, Text = 3 };

    qint32 number = 0;
    qint32 kind = None;
    QString name;
    QString folder;

    bool operator==(const AgencyRecord &) const = default;

    // Texts longer than their field are cut at a character boundary so the zero still fits.
    QByteArray toBytes() const;
    static AgencyRecord fromBytes(const QByteArray &bytes); // not Size bytes -> empty record

    // Reads every record. A missing file gives no records and no error; a file whose size
    // is not a whole number of records, or that cannot be read, gives no records and an
    // error text (the file itself is left untouched).
    static QList<AgencyRecord> readAll(const QString &filePath, QString *error = nullptr);
    // Replaces the file with the given records, through a temporary file.
    static bool writeAll(const QString &filePath, const QList<AgencyRecord> &records,
                         QString *error = nullptr);
};
