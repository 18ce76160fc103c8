#include "BasketLiveUpdate.h"

#include "BasketTexts.h"
#include "LeftToRight.h"

namespace {

bool sameRecord(const BasketEntry &a, const BasketEntry &b)
{
    return a.position == b.position && a.sequence == b.sequence && a.fileName == b.fileName;
}

} // namespace

BasketLiveUpdate::BasketLiveUpdate(const BasketReader &reader, BasketPager::Kind kind)
    : m_reader(reader)
    , m_pager(kind)
{
}

void BasketLiveUpdate::setProblem(const QString &error)
{
    m_problem = BasketTexts::retrying(error);
}

bool BasketLiveUpdate::readRecordCount()
{
    QString error;
    const std::optional<qsizetype> count = m_reader.recordCount(&error);
    if (!count) {
        setProblem(error);
        return false;
    }
    m_problem.clear();
    m_recordCount = *count;
    return true;
}

BasketLiveUpdate::Change BasketLiveUpdate::open()
{
    if (!readRecordCount())
        m_recordCount = 0;
    return reopen(m_recordCount);
}

BasketLiveUpdate::Change BasketLiveUpdate::reopen(qsizetype recordCount)
{
    m_pager.open(recordCount);
    return isImageBasket() ? page() : everyText();
}

bool BasketLiveUpdate::indexWasReplaced(const QList<BasketEntry> &fromLastSeen) const
{
    return m_lastSeen && (fromLastSeen.isEmpty() || !sameRecord(fromLastSeen.constFirst(), *m_lastSeen));
}

BasketLiveUpdate::Change BasketLiveUpdate::page()
{
    Change change;
    change.replaced = true;
    m_lastSeen.reset();
    const QList<qsizetype> rows = m_pager.rows();
    if (rows.isEmpty())
        return change;
    const qsizetype first = rows.constLast();
    QString error;
    const std::optional<QList<BasketEntry>> entries = m_reader.entries(first, rows.constFirst() - first + 1, &error);
    if (!entries) {
        setProblem(error);
        return change;
    }
    for (const qsizetype position : rows)
        if (position - first < entries->size())
            change.entries.append(entries->at(position - first));
    if (m_pager.isFollowing() && !entries->isEmpty() && entries->constLast().position == m_pager.seenCount() - 1)
        m_lastSeen = entries->constLast();
    return change;
}

BasketLiveUpdate::Change BasketLiveUpdate::everyText()
{
    Change change;
    change.replaced = true;
    m_lastSeen.reset();
    QString error;
    const std::optional<QList<BasketEntry>> entries = m_reader.entries(0, m_pager.seenCount(), &error);
    if (!entries) {
        // The records could not be read after all: the next tick takes them as new ones.
        m_pager.open(0);
        setProblem(error);
        return change;
    }
    if (entries->size() < m_pager.seenCount())
        m_pager.open(entries->size()); // the index was cut meanwhile
    for (const qsizetype position : m_pager.rows())
        change.entries.append(entries->at(position));
    if (!entries->isEmpty())
        m_lastSeen = entries->constLast();
    return change;
}

std::optional<BasketLiveUpdate::Change> BasketLiveUpdate::tick()
{
    if (!readRecordCount())
        return std::nullopt;
    const qsizetype count = m_recordCount;
    const qsizetype seen = m_pager.seenCount();
    if (!m_pager.isFollowing() || count == seen)
        return Change{};
    // Fewer records than seen: the capture program started a new index.
    if (count < seen)
        return reopen(count);
    const qsizetype from = seen > 0 ? seen - 1 : 0;
    QString error;
    std::optional<QList<BasketEntry>> entries = m_reader.entries(from, count - from, &error);
    if (!entries) {
        setProblem(error);
        return Change{};
    }
    if (seen > 0 && indexWasReplaced(*entries))
        return reopen(count);
    if (seen > 0)
        entries->removeFirst();
    Change change;
    if (entries->isEmpty())
        return change;
    const BasketPager::Update update = m_pager.takeAppended(seen + entries->size());
    for (const qsizetype position : update.added)
        change.entries.append(entries->at(position - seen));
    change.removedFromBottom = update.removedFromBottom;
    m_lastSeen = entries->constLast();
    return change;
}

std::optional<BasketLiveUpdate::Change>
BasketLiveUpdate::movePage(const std::function<bool(BasketPager &, qsizetype)> &move)
{
    if (!readRecordCount() || !isImageBasket() || !move(m_pager, m_recordCount))
        return std::nullopt;
    return page();
}

std::optional<BasketLiveUpdate::Change> BasketLiveUpdate::showNewest()
{
    return movePage([](BasketPager &pager, qsizetype count) {
        pager.showNewest(count);
        return true;
    });
}

std::optional<BasketLiveUpdate::Change> BasketLiveUpdate::showOldest()
{
    return movePage([](BasketPager &pager, qsizetype count) {
        pager.showOldest(count);
        return true;
    });
}

std::optional<BasketLiveUpdate::Change> BasketLiveUpdate::showOlder()
{
    return movePage([](BasketPager &pager, qsizetype count) { return pager.showOlder(count); });
}

std::optional<BasketLiveUpdate::Change> BasketLiveUpdate::showNewer()
{
    return movePage([](BasketPager &pager, qsizetype count) { return pager.showNewer(count); });
}

QString BasketLiveUpdate::newestCaption()
{
    return QStringLiteral("<< الأحدث");
}

QString BasketLiveUpdate::statusText() const
{
    if (!m_problem.isEmpty())
        return m_problem;
    if (!isImageBasket())
        return QStringLiteral("عدد النصوص في السلة: %1").arg(m_recordCount);
    QString text = QStringLiteral("عدد الملفات في السلة: %1").arg(m_recordCount);
    // Fewer records than seen also means new files: the capture program started a new index.
    if (!m_pager.isFollowing() && m_recordCount != m_pager.seenCount())
        text += QStringLiteral("، وصلت ملفات جديدة: اضغط «%1» لعرضها").arg(leftToRight(newestCaption()));
    return text;
}
