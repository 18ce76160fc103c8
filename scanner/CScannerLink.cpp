#include "CScannerLink.h"

#include "SaneCallWatch.h"
#include "SaneCancellation.h"

#include <sane/saneopts.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>

// What a batch's worker thread shares with the link. The worker owns it with the link; once
// the link has given the batch up (link null), the worker's pages and end go nowhere.
struct CScannerLink::Batch
{
    std::mutex mutex;
    std::condition_variable ended;
    CScannerLink *link = nullptr; // null once the link has given the batch up
    bool done = false;            // the worker's end: result and closed are set
    ScanBatchResult result;
    bool closed = false; // the worker closed the device (it failed)
    std::atomic_bool stop{false};
    const std::shared_ptr<SaneCallWatch> watch = std::make_shared<SaneCallWatch>();

    // Runs f on the link's thread while the link still waits for this batch.
    static void post(const std::shared_ptr<Batch> &batch, std::function<void(CScannerLink *)> f)
    {
        const std::lock_guard lock(batch->mutex);
        if (!batch->link)
            return;
        CScannerLink *link = batch->link;
        QMetaObject::invokeMethod(
            link,
            [link, batch, f = std::move(f)] {
                if (link->m_batch == batch) // not one the link has given up or ended meanwhile
                    f(link);
            },
            Qt::QueuedConnection);
    }
};

namespace {

// Calls into SANE that were given up and have not returned yet: SANE is not ended under them.
std::atomic_int unansweredCalls{0};

// Runs call on a thread of its own and waits for it at most limit milliseconds; false when it
// has not returned by then (it finishes on its own thread, if ever).
bool callWithin(const std::function<void()> &call, int limit)
{
    struct State
    {
        std::mutex mutex;
        std::condition_variable ended;
        bool done = false;
        bool givenUp = false;
    };
    const auto state = std::make_shared<State>();
    try {
        std::thread([state, call] {
            call();
            const std::lock_guard lock(state->mutex);
            state->done = true;
            if (state->givenUp)
                --unansweredCalls;
            state->ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        call(); // no thread to be had: the call is made here
        return true;
    }
    std::unique_lock lock(state->mutex);
    if (state->ended.wait_for(lock, std::chrono::milliseconds(limit), [&state] { return state->done; }))
        return true;
    state->givenUp = true;
    ++unansweredCalls;
    return false;
}

// The options of an open device, looked up by name.
class DeviceOptions
{
public:
    DeviceOptions(const SaneCalls &calls, SANE_Handle handle)
        : m_calls(calls)
        , m_handle(handle)
    {
    }

    // SANE keeps the number of options in option 0, so the search starts at 1. An inactive or
    // read-only option counts as absent, and *index is written only on success.
    const SANE_Option_Descriptor *find(const char *name, SANE_Int *index) const
    {
        SANE_Int count = 0;
        if (m_calls.controlOption(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD)
            return nullptr;
        for (SANE_Int i = 1; i < count; ++i) {
            const SANE_Option_Descriptor *d = m_calls.optionDescriptor(m_handle, i);
            if (d && d->name && std::strcmp(d->name, name) == 0 && SANE_OPTION_IS_ACTIVE(d->cap)
                && SANE_OPTION_IS_SETTABLE(d->cap)) {
                *index = i;
                return d;
            }
        }
        return nullptr;
    }

    QStringList stringList(const SANE_Option_Descriptor *d) const
    {
        QStringList list;
        if (d->type == SANE_TYPE_STRING && d->constraint_type == SANE_CONSTRAINT_STRING_LIST)
            for (const SANE_String_Const *s = d->constraint.string_list; s && *s; ++s)
                list << QString::fromUtf8(*s);
        return list;
    }

    bool setString(const char *name, const QString &value) const
    {
        SANE_Int index = 0;
        const SANE_Option_Descriptor *d = find(name, &index);
        if (!d || d->type != SANE_TYPE_STRING)
            return false;
        // A buffer of the option's size: backends may write the value they took back.
        QByteArray buffer = value.toUtf8();
        // For an option of size 32, "ADF" becomes 3 bytes and 29 zeros. A text longer than the
        // option still gets one byte more than its length, so it stays terminated.
        buffer.resize(qMax<qsizetype>(d->size, buffer.size() + 1), '\0');
        return m_calls.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, buffer.data(), nullptr)
            == SANE_STATUS_GOOD;
    }

    // One of the option's listed values: the exact one, or the one that starts the same.
    QString pick(const char *name, const QStringList &wanted) const
    {
        SANE_Int index = 0;
        const SANE_Option_Descriptor *d = find(name, &index);
        if (!d)
            return {};
        const QStringList list = stringList(d);
        for (const QString &w : wanted)
            for (const QString &s : list)
                if (s.compare(w, Qt::CaseInsensitive) == 0)
                    return s;
        // Reached only when no wanted text matches exactly, so an exact match on a later name
        // beats a partial one on an earlier name. Here "ADF" finds "ADF Duplex". The order of the
        // wanted names counts before the order of the device's list.
        for (const QString &w : wanted)
            for (const QString &s : list)
                if (s.contains(w, Qt::CaseInsensitive))
                    return s;
        return {};
    }

    bool setResolution(int dpi) const
    {
        SANE_Int index = 0;
        const SANE_Option_Descriptor *d = find(SANE_NAME_SCAN_RESOLUTION, &index);
        if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
            return false;
        const bool fixed = d->type == SANE_TYPE_FIXED;
        // SANE_FIX multiplies by 65536, so 300 becomes 19660800. The option's list or range is in
        // the same unit, which lets the code below compare raw words.
        SANE_Word value = fixed ? SANE_FIX(dpi) : dpi;
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list
            && d->constraint.word_list[0] > 0) {
            // The listed resolution nearest to the one wanted.
            const SANE_Word *list = d->constraint.word_list;
            // Element 0 holds the count and the values start at 1. A tie keeps the earlier entry:
            // 250 wanted from 200 and 300 gives 200.
            SANE_Word best = list[1];
            for (SANE_Word i = 1; i <= list[0]; ++i)
                if (std::llabs(qint64(list[i]) - value) < std::llabs(qint64(best) - value))
                    best = list[i];
            value = best;
        } else if (d->constraint_type == SANE_CONSTRAINT_RANGE && d->constraint.range) {
            value = qBound(d->constraint.range->min, value, d->constraint.range->max);
        }
        return m_calls.controlOption(m_handle, index, SANE_ACTION_SET_VALUE, &value, nullptr) == SANE_STATUS_GOOD;
    }

    // The resolution the device will scan at, in dots per inch (it may have taken another
    // than the one asked for); 0 when it has no such option.
    double resolution() const
    {
        SANE_Int index = 0;
        const SANE_Option_Descriptor *d = find(SANE_NAME_SCAN_RESOLUTION, &index);
        if (!d || (d->type != SANE_TYPE_INT && d->type != SANE_TYPE_FIXED) || d->size != sizeof(SANE_Word))
            return 0;
        SANE_Word value = 0;
        if (m_calls.controlOption(m_handle, index, SANE_ACTION_GET_VALUE, &value, nullptr) != SANE_STATUS_GOOD)
            return 0;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(value) : double(value);
    }

private:
    const SaneCalls &m_calls;
    SANE_Handle m_handle;
};

bool isFeederName(const QString &source)
{
    for (const char *word : {"ADF", "Feeder", "Duplex", "Document"})
        if (source.contains(QLatin1String(word), Qt::CaseInsensitive))
            return true;
    return false;
}

// Names to try for a stored mode, SANE's standard one first and then other spellings. Any mode
// other than Gray or Lineart, an empty one included, scans in colour.
QStringList modeNames(const QString &mode)
{
    if (mode.compare(QStringLiteral("Gray"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral(SANE_VALUE_SCAN_MODE_GRAY), QStringLiteral("Grey")};
    if (mode.compare(QStringLiteral("Lineart"), Qt::CaseInsensitive) == 0)
        return {QStringLiteral(SANE_VALUE_SCAN_MODE_LINEART), QStringLiteral("Binary"), QStringLiteral("Black")};
    return {QStringLiteral(SANE_VALUE_SCAN_MODE_COLOR), QStringLiteral("Colour")};
}

} // namespace

CScannerLink::CScannerLink(SaneCalls calls, QObject *parent)
    : QObject(parent)
    , m_calls(std::move(calls))
{
    m_watchdog.setInterval(watchInterval());
    connect(&m_watchdog, &QTimer::timeout, this, &CScannerLink::checkAnswer);
}

CScannerLink::~CScannerLink()
{
    end();
}

bool CScannerLink::start()
{
    if (m_started)
        return true;
    if (!m_calls.isComplete())
        return false;
    // Backends read through a pipe from a reader thread that may write after a cancelled
    // page; the default action of SIGPIPE would end the whole program, as frontends know.
    // A handler that does nothing, not SIG_IGN: SANE's thread helper puts an ignored SIGPIPE
    // back to the default after every page it ends, and then any write to a closed pipe or
    // socket anywhere in the program would end it. A handler it leaves alone (and programs
    // started from here begin with the default, as they expect).
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGPIPE, &action, nullptr);
    // Before the first backend thread: see SaneCancellation.
    if (!SaneCancellation::keepsDeferred())
        qWarning("SANE's reader threads stay cancellable at any moment: pthread_setcanceltype is not this program's");
    SANE_Int version = 0;
    m_started = m_calls.init(&version, nullptr) == SANE_STATUS_GOOD;
    return m_started;
}

QList<ScanSource> CScannerLink::sources()
{
    QList<ScanSource> result;
    const SANE_Device **list = nullptr;
    // The list belongs to SANE and is good only until the next call for it, so the texts are
    // copied out. An empty result can also mean that a batch is running.
    if (!m_started || m_busy || m_calls.getDevices(&list, SANE_TRUE) != SANE_STATUS_GOOD || !list)
        return result;
    for (const SANE_Device **d = list; *d; ++d) {
        const QString name = QString::fromUtf8((*d)->name);
        const QString label = QStringLiteral("%1 %2").arg(QString::fromUtf8((*d)->vendor), QString::fromUtf8((*d)->model));
        result.append({name, QStringLiteral("%1 (%2)").arg(label.simplified(), name)});
    }
    return result;
}

QList<ScanSource> CScannerLink::rescan()
{
    if (!m_started || m_busy)
        return sources();
    closeSource();
    m_calls.exit();
    SANE_Int version = 0;
    m_started = m_calls.init(&version, nullptr) == SANE_STATUS_GOOD;
    m_defaultChosen = false;
    return sources();
}

const ScannerChoice &CScannerLink::chooseDefault()
{
    if (m_defaultChosen || !m_started)
        return m_choice;
    const QList<ScanSource> list = sources();
    const bool remembered = std::any_of(list.cbegin(), list.cend(), [this](const ScanSource &s) {
        return s.name == m_choice.device;
    });
    if (!remembered)
        m_choice.device = list.isEmpty() ? QString() : list.first().name;
    // Stays false when no device was found, so the next call searches again instead of keeping an
    // empty default.
    m_defaultChosen = !m_choice.device.isEmpty();
    return m_choice;
}

void CScannerLink::selectSource(const ScannerChoice &choice)
{
    if (!m_started || m_busy)
        return;
    // Choosing a scanner, the open one included, starts afresh with it: the next acquisition
    // opens it again.
    closeSource();
    m_choice = choice;
    m_defaultChosen = !choice.device.isEmpty();
}

bool CScannerLink::isFeeder(const QString &source)
{
    return isFeederName(source);
}

QStringList CScannerLink::paperSources(const QString &device)
{
    if (!m_started || m_busy || device.isEmpty())
        return {};
    const auto sourcesOf = [this](SANE_Handle handle) {
        const DeviceOptions options(m_calls, handle);
        SANE_Int index = 0;
        const SANE_Option_Descriptor *d = options.find(SANE_NAME_SCAN_SOURCE, &index);
        return d ? options.stringList(d) : QStringList();
    };
    if (m_handle && m_openName == device)
        return sourcesOf(m_handle);
    // Only the device can tell: it is opened for the question and closed again.
    const QByteArray name = device.toUtf8();
    SANE_Handle handle = nullptr;
    if (m_calls.open(name.constData(), &handle) != SANE_STATUS_GOOD || !handle)
        return {};
    const QStringList sources = sourcesOf(handle);
    m_calls.close(handle);
    return sources;
}

bool CScannerLink::openSource()
{
    if (m_handle)
        return true;
    if (!m_defaultChosen)
        chooseDefault();
    if (m_choice.device.isEmpty())
        return false;
    const QByteArray name = m_choice.device.toUtf8();
    SANE_Handle handle = nullptr;
    if (m_calls.open(name.constData(), &handle) != SANE_STATUS_GOOD || !handle)
        return false;
    m_handle = handle;
    m_openName = m_choice.device;
    return true;
}

bool CScannerLink::configure()
{
    const DeviceOptions options(m_calls, m_handle);
    // The chosen paper source while the device offers it, else the feeder when the device has
    // one. From a feeder every page in it is taken; from the glass, one.
    QString source = m_choice.source.isEmpty() ? QString() : options.pick(SANE_NAME_SCAN_SOURCE, {m_choice.source});
    if (source.compare(m_choice.source, Qt::CaseInsensitive) != 0)
        source.clear();
    if (source.isEmpty())
        source = options.pick(SANE_NAME_SCAN_SOURCE, {QStringLiteral("ADF"), QStringLiteral("Automatic Document Feeder"), QStringLiteral("Feeder")});
    m_feeder = !source.isEmpty() && options.setString(SANE_NAME_SCAN_SOURCE, source) && isFeederName(source);
    const QString mode = options.pick(SANE_NAME_SCAN_MODE, modeNames(m_choice.mode));
    if (!mode.isEmpty())
        options.setString(SANE_NAME_SCAN_MODE, mode);
    if (m_choice.resolution > 0)
        options.setResolution(m_choice.resolution);
    m_dpi = options.resolution();
    return true;
}

bool CScannerLink::acquire()
{
    if (!m_started || m_busy || !openSource() || !configure())
        return false;
    const auto batch = std::make_shared<Batch>();
    batch->link = this;
    const SaneCalls calls = SaneCallWatch::watched(m_calls, batch->watch);
    const SANE_Handle handle = m_handle;
    const bool feeder = m_feeder;
    const double dpi = m_dpi;
    m_batch = batch;
    m_batchPages = 0;
    m_stopAsked.invalidate();
    m_busy = true;
    try {
        // A thread of its own, not one of a pool: a call that never returns must hold nothing
        // that the rest of the program (or its end) waits for.
        std::thread([batch, calls, handle, feeder, dpi] {
            ScanBatch::Callbacks callbacks;
            callbacks.page = [&batch](const QImage &page) {
                Batch::post(batch, [page](CScannerLink *link) {
                    ++link->m_batchPages;
                    Q_EMIT link->pageAcquired(page);
                });
            };
            callbacks.progress = [&batch](int page, int percent) {
                Batch::post(batch, [page, percent](CScannerLink *link) { Q_EMIT link->progressed(page, percent); });
            };
            const ScanBatchResult result = ScanBatch::run(calls, handle, feeder, dpi, batch->stop, callbacks);
            // A device that failed is opened anew by the next acquisition: its handle may be
            // dead (the cable pulled and put back), and keeping it would leave the scanner
            // unusable until the program restarts.
            bool closed = false;
            const auto close = [&] {
                if (!closed)
                    calls.close(handle);
                closed = true;
            };
            if (!ScanBatch::keepsDeviceOpen(result.failure))
                close();
            std::unique_lock lock(batch->mutex);
            if (!batch->link) {
                // Given up while this thread was inside the library: nobody else uses the
                // device again, so it is closed here.
                lock.unlock();
                close();
                --unansweredCalls;
                return;
            }
            batch->result = result;
            batch->closed = closed;
            batch->done = true;
            CScannerLink *link = batch->link;
            QMetaObject::invokeMethod(link, [link, batch] { link->finishBatch(batch); }, Qt::QueuedConnection);
            batch->ended.notify_all();
        }).detach();
    } catch (const std::system_error &) {
        m_batch.reset();
        m_busy = false;
        return false;
    }
    m_watchdog.setInterval(watchInterval());
    m_watchdog.start();
    return true;
}

void CScannerLink::cancel()
{
    if (!m_busy)
        return;
    m_batch->stop = true;
    if (!m_stopAsked.isValid())
        m_stopAsked.start();
}

void CScannerLink::setTimeouts(int answer, int stop)
{
    m_answerTimeout = qMax(1, answer);
    m_stopTimeout = qBound(1, stop, m_answerTimeout);
    m_watchdog.setInterval(watchInterval());
}

int CScannerLink::watchInterval() const
{
    return qBound(5, qMin(m_answerTimeout, m_stopTimeout) / 4, 1000);
}

void CScannerLink::checkAnswer()
{
    if (!m_batch) {
        m_watchdog.stop();
        return;
    }
    const qint64 age = m_batch->watch->callAge();
    if (age < 0)
        return;
    const bool stopping = m_stopAsked.isValid();
    if (age > m_answerTimeout || (stopping && qMin(age, m_stopAsked.elapsed()) > m_stopTimeout))
        giveUp();
}

void CScannerLink::giveUp()
{
    const std::shared_ptr<Batch> batch = m_batch;
    if (!batch)
        return;
    bool ended = false;
    {
        const std::lock_guard lock(batch->mutex);
        ended = batch->done;
        if (!ended) {
            batch->link = nullptr;
            batch->stop = true;
            ++unansweredCalls;
        }
    }
    if (ended) { // it ended after all: its own end, not a lost device
        finishBatch(batch);
        return;
    }
    // The handle is the worker's now: it closes it should the call ever return. The next
    // acquisition opens the device anew.
    m_handle = nullptr;
    m_openName.clear();
    ScanBatchResult result;
    result.pages = m_batchPages;
    result.failure = SANE_STATUS_IO_ERROR;
    result.message = ScanBatch::unansweredText(m_batchPages);
    endBatch(result);
}

void CScannerLink::finishBatch(const std::shared_ptr<Batch> &batch)
{
    if (batch != m_batch)
        return;
    if (batch->closed) {
        m_handle = nullptr;
        m_openName.clear();
    }
    endBatch(batch->result);
}

void CScannerLink::endBatch(const ScanBatchResult &result)
{
    m_batch.reset();
    m_busy = false;
    m_watchdog.stop();
    m_stopAsked.invalidate();
    Q_EMIT batchFinished(result);
}

void CScannerLink::waitForBatch()
{
    if (!m_batch)
        return;
    cancel();
    const std::shared_ptr<Batch> batch = m_batch;
    {
        std::unique_lock lock(batch->mutex);
        batch->ended.wait_for(lock, std::chrono::milliseconds(m_stopTimeout), [&batch] { return batch->done; });
    }
    giveUp(); // takes the worker's end when it came, and gives the batch up otherwise
}

void CScannerLink::closeSource()
{
    waitForBatch();
    if (m_handle) {
        const SANE_Handle handle = m_handle;
        m_handle = nullptr;
        m_openName.clear();
        callWithin([calls = m_calls, handle] { calls.close(handle); }, m_stopTimeout);
    }
}

void CScannerLink::end()
{
    if (!m_started)
        return;
    closeSource();
    // A call that never returned is still inside SANE: ending SANE under it would pull its
    // backend away. The program ends without it.
    if (unansweredCalls == 0)
        m_calls.exit();
    m_started = false;
    m_defaultChosen = false;
}
