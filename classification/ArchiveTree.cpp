/*
 * Walks the tree of classes one level at a time for a grid with a header row. m_header is the
 * class whose subclasses are shown and m_rows holds those subclasses; both are replaced together
 * after a successful move. The moves read the new level through readLevel() first, so a failed
 * read or an empty level leaves the header in place. build() puts the walk at the root and comes
 * before the other moves. Each move returns what changed, any error and, for a class the user may
 * open, the report of its cards.
 */
#include "ArchiveTree.h"

#include "CClaSet.h"
#include "ClassMarks.h"

const QString ArchiveTree::RootPath = QStringLiteral("الارشيف");

namespace {

const QString RootCode = QStringLiteral("0");

ArchiveTreeRow rootHeader()
{
    // The root is its own parent, so climbing from the root reads the root level again.
    return {RootCode, RootCode, ArchiveTree::RootPath, false};
}

} // namespace

ArchiveTree::ArchiveTree(const QString &dataDir, const QString &classList)
    : m_dataDir(dataDir)
    , m_classList(classList)
    , m_header(rootHeader())
{
}

std::optional<QList<ArchiveTreeRow>> ArchiveTree::readLevel(const QString &parentCode,
                                                            QString *error) const
{
    const std::optional<qint32> value = ClassMarks::lookupValue(parentCode);
    // A code without a numeric value has no subclasses; this is an empty level and not an error.
    if (!value)
        return QList<ArchiveTreeRow>();
    CClaSet set(m_dataDir);
    QList<ArchiveTreeRow> rows;
    if (set.open(QStringLiteral("SELECT * FROM Class WHERE n14 = ? ORDER BY sn"), {*value})) {
        for (; !set.isEOF(); set.moveNext())
            rows.append({set.m_s1, QString::number(set.m_n14), set.m_s2,
                         ClassMarks::contains(m_classList, set.m_s1)});
    }
    // The error is tested after the loop, so a failure while stepping through the rows discards
    // the partial level as well.
    if (!set.lastError().isEmpty()) {
        *error = set.lastError();
        return std::nullopt;
    }
    return rows;
}

ArchiveTreeMove ArchiveTree::build()
{
    m_header = rootHeader();
    // The rows are cleared before the read, so a failed build leaves the root header with no rows.
    m_rows.clear();
    ArchiveTreeMove move;
    if (const auto rows = readLevel(RootCode, &move.error)) {
        m_rows = *rows;
        move.levelChanged = true;
    }
    return move;
}

ArchiveTreeMove ArchiveTree::goDown(const ArchiveTreeRow &clicked)
{
    ArchiveTreeMove move;
    const auto rows = readLevel(clicked.code, &move.error);
    // A class without subclasses is not entered, so clicking a leaf keeps the current level.
    if (!rows || rows->isEmpty())
        return move;
    // The path grows by one name per level: from the root, clicking "Letters" gives the root path
    // followed by "/Letters".
    m_header = {clicked.code, clicked.parentCode, m_header.name + QLatin1Char('/') + clicked.name, false};
    m_rows = *rows;
    move.levelChanged = true;
    return move;
}

ArchiveTreeMove ArchiveTree::descendAndOpen(const ArchiveTreeRow &clicked)
{
    ArchiveTreeMove move = goDown(clicked);
    // The cards are opened even when reading the subclasses failed: the report reads its own
    // table and says for itself whether it can.
    if (ClassMarks::contains(m_classList, clicked.code))
        move.report = cardsReport(clicked.code, clicked.name);
    return move;
}

ArchiveTreeMove ArchiveTree::descend(const ArchiveTreeRow &clicked)
{
    return goDown(clicked);
}

ArchiveTreeMove ArchiveTree::climb()
{
    const ArchiveTreeRow current = m_header;
    ArchiveTreeMove move;

    // The grandparent: the parent code of the class whose code is the header's parent. The
    // root (value 0) has no class of its own; classes whose codes have no leading digits
    // store 0 as their numeric code and must not be taken for it.
    QString grandparent = RootCode;
    const std::optional<qint32> parentValue = ClassMarks::lookupValue(current.parentCode);
    if (parentValue && *parentValue != 0) {
        CClaSet set(m_dataDir);
        if (!set.open(QStringLiteral("SELECT * FROM Class WHERE n5 = ? ORDER BY sn"), {*parentValue})) {
            move.error = set.lastError();
            return move;
        }
        // If the parent class has no row, the root stays as the grandparent, so a further climb
        // leads there.
        if (!set.isEOF())
            grandparent = QString::number(set.m_n14);
    }

    const auto rows = readLevel(current.parentCode, &move.error);
    if (!rows || rows->isEmpty())
        return move;
    const qsizetype slash = current.name.lastIndexOf(QLatin1Char('/'));
    // With header code 12 under class 5, whose own parent is 0, the new header has code 5 and
    // parent 0, and the rows are the subclasses of 5. The path loses its last name.
    m_header = {current.parentCode, grandparent, slash < 0 ? current.name : current.name.left(slash), false};
    m_rows = *rows;
    move.levelChanged = true;
    return move;
}

ArchiveTreeMove ArchiveTree::refresh()
{
    // The old rows are dropped first, so they are not shown as current if the climb fails. The
    // climb moves the header to its parent level, except at the root, which is read again.
    m_rows.clear();
    ArchiveTreeMove move = climb();
    // The rows are gone whatever the climb found.
    move.levelChanged = true;
    return move;
}

ReportRequest ArchiveTree::cardsReport(const QString &code, const QString &name)
{
    ReportRequest request;
    request.query = QStringLiteral("SELECT * FROM FILESERVER WHERE ") + ClassMarks::markCondition(QStringLiteral("s1"))
        + QStringLiteral(" ORDER BY n1, n2, sn");
    // The mark is passed as a parameter for the condition built by markCondition(), so both must
    // come from ClassMarks and follow the same form.
    request.params = {ClassMarks::markOf(code)};
    request.title = name;
    request.mode = ReportMode;
    return request;
}
