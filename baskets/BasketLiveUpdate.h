#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

#include "BasketPager.h"
#include "BasketReader.h"

// Follows a basket's index for its window (no widgets): what each look shows, adds or says.
//
// It keeps the record count, the page on show (BasketPager) and the record at the last
// position seen, and composes the status line. Every look reads the index anew: the capture
// program appends to it at any time. An index that cannot be read leaves the rows as they
// are, says why in statusText() and is read again at the next look. The new records of a
// tick are read before the pager takes notice of them, so a read that fails leaves them new
// for the next tick; the record at the last position seen is read with them, and when it is
// another record now the capture program has started a new index, which is then shown as at
// opening.
class BasketLiveUpdate final
{
public:
    // The caption of the button that shows the newest page ("<< Newst" in Arabic).
    static QString newestCaption();

    // What the window changes in its rows after a look at the index.
    struct Change
    {
        // Every row goes and entries take their place (opening, a page move, a new index).
        bool replaced = false;
        // replaced: the rows, top first. Otherwise the records to add, in file order: in an
        // image basket each one goes to the top, in a text basket each one to the bottom.
        QList<BasketEntry> entries;
        // Rows to remove from the bottom of the image grid after the records are added.
        qsizetype removedFromBottom = 0;

        bool isEmpty() const { return !replaced && entries.isEmpty() && removedFromBottom == 0; }
    };

    // reader is kept by reference: the window sets its retries.
    BasketLiveUpdate(const BasketReader &reader, BasketPager::Kind kind);

    const BasketPager &pager() const { return m_pager; }
    bool isImageBasket() const { return m_pager.kind() == BasketPager::Kind::Image; }

    // Opening: the newest page (image basket) or every record (text basket). An index that
    // cannot be read shows no rows and is read again at the next tick.
    Change open();
    // One live-update tick. Nothing when the record count could not be read; otherwise what
    // changed, empty when nothing did (also when the new records could not be read yet).
    std::optional<Change> tick();

    // The image basket's page buttons. Nothing when the index could not be read, the page
    // stays as it is, or the basket is a text basket (which has no pages).
    std::optional<Change> showNewest();
    std::optional<Change> showOldest();
    std::optional<Change> showOlder();
    std::optional<Change> showNewer();

    // The status line: why the index could not be read, or the record count (and, while an
    // image basket shows an older page, that new files arrived).
    QString statusText() const;
    qsizetype recordCount() const { return m_recordCount; }

private:
    // Reads the record count into m_recordCount; false when the index cannot be read, which
    // then is the problem.
    bool readRecordCount();
    std::optional<Change> movePage(const std::function<bool(BasketPager &, qsizetype)> &move);
    // Shows the index of recordCount records as at opening.
    Change reopen(qsizetype recordCount);
    // The records of the pager's image page.
    Change page();
    // Every record (text basket).
    Change everyText();
    // Whether the records read from the last seen position on are not those seen any more.
    bool indexWasReplaced(const QList<BasketEntry> &fromLastSeen) const;
    // The index could not be read for error; the next look tries again.
    void setProblem(const QString &error);

    const BasketReader &m_reader;
    BasketPager m_pager;
    std::optional<BasketEntry> m_lastSeen; // the record at the last seen position
    QString m_problem;                     // the index could not be read
    qsizetype m_recordCount = 0;           // whole records at the last look
};
