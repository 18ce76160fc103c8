#pragma once

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <utility>

// The SHA-256 and size of every stored file, table ITEMDIGEST of Arch.db (one row per file,
// keyed by card number, item number and the stored name below the volume folder). The copy
// program records the rows of the copies it stored; the audit records those of items stored
// before, and checks every stored file against its row.
//
// A row is written only for an item row that stands for it: FILESERVER holds the card and item
// of its path's key, not as a text, in the same volume folder. Functions work on the calling
// thread's Arch connection of the database folder dataDir and write in one short write
// transaction per call (WriteTransaction: a part of the caller's when one is open).
class ItemDigests final
{
public:
    struct Entry
    {
        int card = 0;
        int item = 0;
        QString path;      // "12&3&scan.jpg", "12&4&Folder/a.txt"
        QString volume;    // "Ser3"
        QByteArray sha256; // 64 lower-case hexadecimal digits
        qint64 size = 0;

        bool operator==(const Entry &) const = default;
    };

    // The card and item of a stored name's key: "12&3&scan.jpg" and "12&3&Folder/a.txt" give
    // (12, 3). nullopt for a name that does not start with a key.
    static std::optional<std::pair<int, int>> keyOf(const QString &path);

    // Records the entries (replacing the rows of the same files). An entry no item row stands
    // for is left out; *recorded (when given) gets how many were written. False with *error
    // when the database cannot be written (nothing of this call is then written).
    static bool record(const QString &dataDir, const QList<Entry> &entries, QString *error = nullptr,
                       int *recorded = nullptr);

    // The rows of a volume folder ("Ser3"), or of every volume for an empty name.
    static std::optional<QList<Entry>> ofVolume(const QString &dataDir, const QString &volume, QString *error = nullptr);
    static std::optional<QList<Entry>> ofItem(const QString &dataDir, int card, int item, QString *error = nullptr);

    // The cards that hold a stored file with this digest and size, other than card except.
    static QList<int> cardsHolding(const QString &dataDir, const QByteArray &sha256, qint64 size, int except);

    // The user's note that a file stored now was archived before: "هذا الملف مؤرشف في البطاقة
    // رقم N" with the file's name, one line per file, for the items of card that are in the
    // archive already in another card. Empty when there are none.
    static QString duplicatesNote(const QString &dataDir, int card, const QList<int> &items);
};
