#include "BasketPager.h"

#include <algorithm>

BasketPager::BasketPager(Kind kind)
    : m_kind(kind)
{
}

void BasketPager::open(qsizetype recordCount)
{
    if (m_kind == Kind::Image) {
        showNewest(recordCount);
        return;
    }
    m_openedWith = std::max<qsizetype>(recordCount, 0);
    m_seen = m_openedWith;
    m_following = true;
}

void BasketPager::showPage(qsizetype first, qsizetype count, qsizetype recordCount, bool following)
{
    m_first = first;
    m_count = count;
    m_seen = recordCount;
    m_following = following;
}

void BasketPager::showNewest(qsizetype recordCount)
{
    if (m_kind != Kind::Image)
        return;
    recordCount = std::max<qsizetype>(recordCount, 0);
    const qsizetype count = std::min(PageSize, recordCount);
    showPage(recordCount - count, count, recordCount, true);
}

void BasketPager::showOldest(qsizetype recordCount)
{
    if (m_kind != Kind::Image)
        return;
    recordCount = std::max<qsizetype>(recordCount, 0);
    showPage(0, std::min(PageSize, recordCount), recordCount, false);
}

bool BasketPager::showOlder(qsizetype recordCount)
{
    // The page just below the bottom row; at the first record there is none, and an empty
    // grid would only hide the page the user was looking at.
    const qsizetype bottom = m_first;
    if (!canShowOlder())
        return false;
    const qsizetype count = std::min(PageSize, bottom);
    showPage(bottom - count, count, recordCount, false);
    return true;
}

bool BasketPager::showNewer(qsizetype recordCount)
{
    // The up to PageSize records just above the top row, never past the last record.
    const qsizetype first = m_count == 0 ? 0 : m_first + m_count;
    if (m_kind != Kind::Image || first >= recordCount)
        return false;
    showPage(first, std::min(PageSize, recordCount - first), recordCount, false);
    return true;
}

BasketPager::Update BasketPager::takeAppended(qsizetype recordCount)
{
    Update update;
    if (!m_following || recordCount <= m_seen)
        return update;

    if (m_kind == Kind::Text) {
        for (qsizetype position = m_seen; position < recordCount; ++position)
            update.added.append(position);
        m_seen = recordCount;
        return update;
    }

    // The page keeps following the end of the index: rows that would be added at the top and
    // pushed out at the bottom within the same update are not loaded at all.
    const qsizetype newCount = std::min(PageSize, m_count + (recordCount - m_seen));
    const qsizetype newFirst = recordCount - newCount;
    for (qsizetype position = std::max(m_seen, newFirst); position < recordCount; ++position)
        update.added.append(position);
    update.removedFromBottom = m_count + update.added.size() - newCount;
    m_first = newFirst;
    m_count = newCount;
    m_seen = recordCount;
    return update;
}

QList<qsizetype> BasketPager::rows() const
{
    QList<qsizetype> result;
    if (m_kind == Kind::Image) {
        for (qsizetype position = m_first + m_count - 1; position >= m_first; --position)
            result.append(position);
        return result;
    }
    for (qsizetype position = m_openedWith - 1; position >= 0; --position)
        result.append(position);
    for (qsizetype position = m_openedWith; position < m_seen; ++position)
        result.append(position);
    return result;
}

qsizetype BasketPager::rowOf(qsizetype position) const
{
    if (m_kind == Kind::Image)
        return position >= m_first && position < m_first + m_count ? m_first + m_count - 1 - position : -1;
    if (position < 0 || position >= m_seen)
        return -1;
    return position < m_openedWith ? m_openedWith - 1 - position : position;
}

bool BasketPager::canShowOlder() const
{
    return m_kind == Kind::Image && m_count > 0 && m_first > 0;
}

bool BasketPager::canShowNewer() const
{
    // While following, the newest records come by themselves; otherwise records may have
    // arrived since the page was loaded, so only a press can tell.
    return m_kind == Kind::Image && !m_following;
}
