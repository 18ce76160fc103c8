#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "ReportRequest.h"

// One row of the archive tree as the grid shows it: a class code, the parent's code as
// decimal text and a name. For the header row the name is the path from the root.
struct ArchiveTreeRow
{
    QString code;
    QString parentCode;
    QString name;
    bool marked = false; // the class is in the user's class list (data rows only)

    friend bool operator==(const ArchiveTreeRow &, const ArchiveTreeRow &) = default;
};

// What a move of the tree did: whether the listed level changed, the report window to open
// for the class's cards (none when the class is outside the user's list or the move opens
// none), and the engine's explanation when the table could not be read.
struct ArchiveTreeMove
{
    bool levelChanged = false;
    std::optional<ReportRequest> report;
    QString error;
};

// The archive tree's browsing over table Class, without widgets: one level of the hierarchy
// at a time, named by a header (current code, its parent's code, path of names from
// "الارشيف" separated by "/"), and the subclasses listed under it in sn order. Codes taken
// from the rows reach the database only as bound parameters: their numeric value for n5 and
// n14 (a code that does not begin with a digit matches no row), their literal text inside the
// FILESERVER mark pattern. Every call opens its record set and closes it before it returns.
class ArchiveTree final
{
public:
    static const QString RootPath;   // "الارشيف"
    static constexpr int ReportMode = 2;

    // classList is the logged-in user's class list ("@" + code + "@" per class).
    ArchiveTree(const QString &dataDir, const QString &classList);

    // The user's class list changed (a class he added was granted to him): later moves mark
    // and open by the new list.
    void setClassList(const QString &classList) { m_classList = classList; }

    ArchiveTreeRow header() const { return m_header; }
    const QList<ArchiveTreeRow> &rows() const { return m_rows; }

    // Resets the header to the root and lists the top level.
    ArchiveTreeMove build();

    // Goes one level down into the clicked class when it has subclasses, and asks for a
    // report of its cards when the class is in the user's list (whether or not it has
    // subclasses).
    ArchiveTreeMove descendAndOpen(const ArchiveTreeRow &clicked);
    // Goes one level down into the clicked class when it has subclasses; opens nothing.
    ArchiveTreeMove descend(const ArchiveTreeRow &clicked);
    // Goes one level up from the header's level; unchanged when that level lists nothing.
    ArchiveTreeMove climb();
    // After the hierarchy changed: drops the listed rows, then climbs. At the root this lists
    // the root again; deeper, the level above the displayed one.
    ArchiveTreeMove refresh();

    // The report of every card item filed under the class, ordered by card and item number.
    static ReportRequest cardsReport(const QString &code, const QString &name);

private:
    // The subclasses of the class whose code is parentCode, or none with *error set when the
    // table cannot be read.
    std::optional<QList<ArchiveTreeRow>> readLevel(const QString &parentCode, QString *error) const;
    ArchiveTreeMove goDown(const ArchiveTreeRow &clicked);

    QString m_dataDir;
    QString m_classList;
    ArchiveTreeRow m_header;
    QList<ArchiveTreeRow> m_rows;
};
