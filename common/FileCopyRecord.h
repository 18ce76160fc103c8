#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// One 436-byte copy order of the copy lists handed to the copy program COM/movrel:
// "filelist.dat" (archiving: copy the source into the destination folder under the name
// key + the source's last path component) and "filelist2.dat" (copying out: the destination
// is the full path of the copy, the leading field is 0 and the key empty). Records lie back
// to back; the matching count file ("num.txt", "num2.txt") holds their number in decimal
// without a line end.
//
// Layout: int32 little-endian at 0; key at 4 (50 bytes); source at 54 (180 bytes);
// destination at 234 (202 bytes); texts in code page 1256, zero-terminated, zero-filled.
//
// Hand-off protocol between the writer (marqelo) and the copy program, per list:
//  1. The writer waits while the count file holds a number greater than 0 (a list that a
//     started copy program has not read yet), then replaces the list file and after it the
//     count file.
//  2. The copy program reads the count and that many records, then removes the count file:
//     from then on the writer may replace both files.
//  3. The copy program writes the failures of run <pid> to resultFileName(list, pid) (UTF-8,
//     one line per failed item: target path, a tab, the reason) and exits with a non-zero
//     status when any item failed.
struct FileCopyRecord
{
    static constexpr int Size = 436;
    static constexpr int KeyOffset = 4;
    static constexpr int KeySize = 50;
    static constexpr int SourceOffset = 54;
    static constexpr int SourceSize = 180;
    static constexpr int DestinationOffset = 234;
    static constexpr int DestinationSize = 202;

    qint32 flag = 1; // 1 in the archiving list, 0 in the copy-out list
    QString key;         // "12&3&" for card 12, item 3, also for a web page's "_files" folder (empty
                         // there in lists of earlier versions: the folder keeps its own name)
    QString source;      // full path of the file or folder to copy
    QString destination; // volume folder (archiving) or full path of the copy (copying out)

    bool operator==(const FileCopyRecord &) const = default;

    // Texts longer than their field are cut at a character boundary so the zero still fits;
    // use fits() first where a cut text would name the wrong file.
    QByteArray toBytes() const;
    static FileCopyRecord fromBytes(QByteArrayView bytes); // not Size bytes -> empty record

    // Whether a text survives its field unchanged: every character exists in code page 1256
    // and the encoded text leaves room for the terminating zero.
    static bool fitsField(const QString &text, int fieldSize);
    bool fits() const;

    // The two lists and their file names inside the COM folder.
    enum class List { Archive, CopyOut };
    static QString listFileName(List list);   // "filelist.dat" / "filelist2.dat"
    static QString countFileName(List list);  // "num.txt" / "num2.txt"
    static QString programName(List list);    // "movrel" / "movrel2"
    static QString resultFileName(List list, qint64 pid); // "movrel.<pid>.result" / "movrel2.<pid>.result"
    static QString progressFileName(List list, qint64 pid); // "movrel.<pid>.progress" / "movrel2.<pid>.progress"

    // The destination of a record as the copy program makes it: the full path for the
    // copy-out list, else destination folder + "/" + key + the source's last path component.
    QString targetPath(List list) const;

    // Reads count records from the list file. A file shorter than count records, or one
    // that cannot be read, gives nullopt and an error text.
    static std::optional<QList<FileCopyRecord>> readList(const QString &filePath, int count,
                                                         QString *error = nullptr);
    // Replaces the list file with the records, through a temporary file.
    static bool writeList(const QString &filePath, const QList<FileCopyRecord> &records,
                          QString *error = nullptr);

    // The count file: decimal digits only. Missing -> nullopt without an error; anything
    // else that is not a number -> nullopt with an error text.
    static std::optional<int> readCount(const QString &filePath, QString *error = nullptr);
    static bool writeCount(const QString &filePath, int count, QString *error = nullptr);
};
