#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// A memo: the memo fields of one FILESERVER item row and what the memo windows show of the
// item beside them.
struct MemoRecord
{
    int sn = 0;
    QString fileName;   // s5, name of the attached file
    QString keywords;   // s6, keywords of a file item or title of a text item
    QString addressee;  // s10
    QString text;       // s11
    QDate entryDate;    // d2, when the item was archived
    QDate reminderDate; // d3
    bool remind = false; // b1: listed in the addressee's memo tab

    friend bool operator==(const MemoRecord &, const MemoRecord &) = default;
};

// What the memo dialog saves: nothing else of the row is written.
struct MemoEdit
{
    QString addressee; // stored as typed, whether or not such a user exists
    QString text;
    QDate reminderDate;
    bool remind = false;
};

// Memos on the item rows of table FILESERVER, without widgets. A memo has no table of its
// own: it is the fields s10 (addressee), s11 (text), d3 (reminder date) and b1 (reminder on)
// of an archived item's row, addressed by the row's sn. The addressee is compared by the
// database without regard to letter case and always reaches it as a bound parameter. Every
// call opens its record sets and closes them before it returns.
class MemoStore final
{
public:
    // Shown when the row a memo belongs to was deleted meanwhile.
    static const QString VanishedMessage;

    explicit MemoStore(const QString &dataDir);

    // The memos addressed to userName with the reminder on, in sn order; empty with *error
    // set when the table cannot be read.
    QList<MemoRecord> memosOf(const QString &userName, QString *error = nullptr) const;

    // The row with this sn; none when there is no such row (a deleted item) or, with *error
    // set, when the table cannot be read.
    std::optional<MemoRecord> load(int sn, QString *error = nullptr) const;

    // Writes s10, s11, d3 and b1 of the row with this sn. A row that no longer exists fails
    // with VanishedMessage; a refused or failed write with the engine's explanation.
    bool save(int sn, const MemoEdit &edit, QString *error = nullptr) const;

    // The names of all users in table order, for the addressee list.
    QStringList userNames(QString *error = nullptr) const;

    // Whether the memo's reminder date is the given day.
    static bool isDue(const MemoRecord &memo, const QDate &today);
    // A reminder date as the memo tab writes it: day/month/year without leading zeros.
    static QString dateText(const QDate &date);
    // What the memo dialog says after a stored Save: to whom, and the reminder.
    static QString savedMessage(const MemoEdit &edit);
    // The memo dialog's title for the item.
    static QString titleOf(const MemoRecord &memo);
    // The reminder balloon's text: file name, keywords and memo text on three lines.
    static QString reminderText(const MemoRecord &memo);

private:
    QString m_dataDir;
};
