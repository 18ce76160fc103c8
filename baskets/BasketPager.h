#pragma once

#include <QList>
#include <QtGlobal>

// Which index records a basket view shows and in which order, and which ones a live update
// adds. It knows record positions only (0 = the first record of the index file); the view
// reads the records at those positions and builds the rows. No widgets, no files.
//
// Image basket: a page of at most PageSize consecutive records, the newest at the top. The
// page buttons replace the page; the live update, which runs only while the newest page is
// being followed, adds new records at the top and drops rows from the bottom past PageSize.
// Text basket: every record, the last of the file at the top at opening; records that arrive
// later are appended at the bottom in file order.
class BasketPager final
{
public:
    enum class Kind { Image, Text };
    static constexpr qsizetype PageSize = 12;

    // What a live update changes: the positions to load, in file order (image basket: each
    // one goes to the top of the grid; text basket: each one is appended at the bottom), and
    // how many rows to remove from the bottom of the grid after they are added.
    struct Update
    {
        QList<qsizetype> added;
        qsizetype removedFromBottom = 0;
        bool operator==(const Update &) const = default;
    };

    explicit BasketPager(Kind kind);

    Kind kind() const { return m_kind; }

    // Opening with recordCount whole records in the index file: the image basket shows the
    // newest page and follows the index, the text basket shows every record.
    void open(qsizetype recordCount);

    // Image basket buttons (a text basket ignores them); recordCount is the number of whole
    // records in the index file at the press. "Newest" follows the index afterwards, the
    // others stop following it. Older and newer keep the page and return false when there is
    // nothing beyond it.
    void showNewest(qsizetype recordCount);
    void showOldest(qsizetype recordCount);
    bool showOlder(qsizetype recordCount);
    bool showNewer(qsizetype recordCount);

    // The live update with recordCount whole records in the index file now. Nothing changes
    // while an image basket does not follow the index or when no record was appended.
    Update takeAppended(qsizetype recordCount);

    // The shown positions, top row first.
    QList<qsizetype> rows() const;
    // The row that shows position (0 = the top row), or -1 when it is not shown; the same as
    // its index in rows(), without walking them.
    qsizetype rowOf(qsizetype position) const;

    bool isFollowing() const { return m_following; }
    qsizetype seenCount() const { return m_seen; }
    // Whether the older / newer buttons can change the page.
    bool canShowOlder() const;
    bool canShowNewer() const;

private:
    void showPage(qsizetype first, qsizetype count, qsizetype recordCount, bool following);

    Kind m_kind;
    qsizetype m_seen = 0;      // records the view has taken notice of
    qsizetype m_first = 0;     // image basket: the page's oldest position
    qsizetype m_count = 0;     // image basket: rows on the page
    qsizetype m_openedWith = 0; // text basket: records shown newest-first at opening
    bool m_following = false;
};
