/*
 * Keeps the latest text or error for each record position and decides when its file is looked at
 * again. add() and check() hand jobs to the background reader under a fresh ticket, onRead()
 * accepts just the answer bearing that ticket, and current() reads on the calling thread and
 * overrides an answer still on its way. A watched position always has an entry in the text table,
 * so both are cleared together.
 */
#include "BasketTexts.h"

#include "BasketTextReader.h"

BasketTexts::BasketTexts(const BasketReader &reader, QObject *parent)
    : QObject(parent)
    , m_reader(reader)
{
    m_reader.setRetry(1, 0);
    m_background = new BasketTextReader(reader, this);
    connect(m_background, &BasketTextReader::ready, this, &BasketTexts::onRead);
}

BasketTexts::~BasketTexts() = default;

QString BasketTexts::retrying(const QString &problem)
{
    return problem + QStringLiteral(". ستعاد المحاولة تلقائيا كل ثانية");
}

void BasketTexts::clear()
{
    m_background->clear();
    m_texts.clear();
    m_watched.clear();
}

void BasketTexts::add(const BasketEntry &entry)
{
    if (entry.isRefused())
        return;
    Text &text = m_texts[entry.position];
    text = Text{};
    text.entry = entry;
    // The counter is not reset by clear(), so a late answer cannot match a new entry: if position
    // 3 was dropped with ticket 7 and added again with 8, the answer bearing 7 is ignored.
    text.ticket = ++m_lastTicket;
    m_background->request(entry, text.ticket);
    m_watched.insert(entry.position);
}

void BasketTexts::check()
{
    for (const qsizetype position : std::as_const(m_watched)) {
        Text &text = m_texts[position];
        if (text.ticket != 0)
            continue;
        text.ticket = ++m_lastTicket;
        // Without a text the stamp passed is an invalid one, which forces a read even if the file
        // has not changed since the last failure.
        m_background->check(text.entry, text.ticket, text.text ? text.stamp : BasketFileStamp());
    }
}

void BasketTexts::stop(int timeoutMs)
{
    m_background->stop(timeoutMs);
}

void BasketTexts::onRead(const BasketText &result)
{
    const auto it = m_texts.find(result.position);
    // Not the answer awaited: the index was started anew, or the text was read meanwhile.
    if (it == m_texts.end() || it->ticket != result.ticket)
        return;
    Text &text = *it;
    text.ticket = 0;
    if (result.unchanged) {
        if (++text.unchangedChecks >= WatchChecks)
            m_watched.remove(result.position);
        return;
    }
    text.stamp = result.stamp;
    text.text = result.text;
    text.unchangedChecks = 0;
    if (result.text) {
        text.error.clear();
        text.failures = 0;
    } else {
        text.error = result.error;
        // The first request counts too: a file that never opens is given up after that request and
        // nine failed checks.
        if (++text.failures >= ReadAttempts)
            m_watched.remove(result.position);
    }
    emit changed(result.position);
}

BasketTexts::Shown BasketTexts::shown(qsizetype position) const
{
    const auto it = m_texts.constFind(position);
    if (it == m_texts.cend())
        return {};
    if (it->text)
        return {*it->text, true};
    if (it->failures == 0)
        return {QStringLiteral("جار قراءة النص…"), false};
    return {it->failures < ReadAttempts ? retrying(it->error) : it->error, false};
}

std::optional<QString> BasketTexts::current(const BasketEntry &entry, QString *error)
{
    if (entry.isRefused()) {
        if (error)
            *error = entry.refusal;
        return std::nullopt;
    }
    const auto it = m_texts.find(entry.position);
    Text *known = it != m_texts.end() && it->entry.path == entry.path ? &*it : nullptr;
    const BasketFileStamp now = BasketFileStamp::of(entry.path);
    if (known && known->text && known->stamp == now)
        return known->text;
    // Not read yet, or its file changed since: read now, once, as the user asked for it.
    QString problem;
    const std::optional<QString> text = m_reader.textOf(entry, &problem);
    if (known) {
        known->ticket = 0; // an answer on its way is older than this reading
        known->stamp = now;
        known->text = text;
        known->error = problem;
        known->unchangedChecks = 0;
        // Sets the count to at least 1, so that shown() gives the error instead of the reading
        // notice, without otherwise using up an attempt: 0 becomes 1, 4 stays 4.
        known->failures = text ? 0 : qMax(known->failures, 1);
        if (text)
            m_watched.insert(entry.position);
        emit changed(entry.position);
    }
    if (!text && error)
        *error = problem;
    return text;
}
