#include "CScannerLink.h"

#include <sane/saneopts.h>

#include <QtConcurrent/QtConcurrentRun>

#include <cmath>
#include <csignal>
#include <cstring>

namespace {

// The options of an open device, looked up by name.
class DeviceOptions
{
public:
    DeviceOptions(const SaneCalls &calls, SANE_Handle handle)
        : m_calls(calls)
        , m_handle(handle)
    {
    }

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
        SANE_Word value = fixed ? SANE_FIX(dpi) : dpi;
        if (d->constraint_type == SANE_CONSTRAINT_WORD_LIST && d->constraint.word_list
            && d->constraint.word_list[0] > 0) {
            // The listed resolution nearest to the one wanted.
            const SANE_Word *list = d->constraint.word_list;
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
    connect(&m_watcher, &QFutureWatcher<ScanBatchResult>::finished, this, [this] {
        m_busy = false;
        const ScanBatchResult result = m_watcher.result();
        // A device that failed is opened anew by the next acquisition: its handle may be dead
        // (the cable pulled and put back), and keeping it would leave the scanner unusable
        // until the program restarts.
        if (!ScanBatch::keepsDeviceOpen(result.failure))
            closeSource();
        Q_EMIT batchFinished(result);
    });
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
    std::signal(SIGPIPE, SIG_IGN);
    SANE_Int version = 0;
    m_started = m_calls.init(&version, nullptr) == SANE_STATUS_GOOD;
    return m_started;
}

QList<ScanSource> CScannerLink::sources()
{
    QList<ScanSource> result;
    const SANE_Device **list = nullptr;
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
    m_busy = true;
    m_stop = false;
    const SANE_Handle handle = m_handle;
    const bool feeder = m_feeder;
    const double dpi = m_dpi;
    ScanBatch::Callbacks callbacks;
    // Called on the worker thread: the signals reach this thread queued.
    callbacks.page = [this](const QImage &page) {
        QMetaObject::invokeMethod(this, [this, page] { Q_EMIT pageAcquired(page); }, Qt::QueuedConnection);
    };
    callbacks.progress = [this](int page, int percent) {
        QMetaObject::invokeMethod(this, [this, page, percent] { Q_EMIT progressed(page, percent); },
                                  Qt::QueuedConnection);
    };
    m_watcher.setFuture(QtConcurrent::run([calls = m_calls, handle, feeder, dpi, callbacks, this] {
        return ScanBatch::run(calls, handle, feeder, dpi, m_stop, callbacks);
    }));
    return true;
}

void CScannerLink::cancel()
{
    if (m_busy)
        m_stop = true;
}

void CScannerLink::waitForBatch()
{
    if (!m_busy)
        return;
    m_stop = true;
    m_watcher.waitForFinished();
    m_busy = false;
}

void CScannerLink::closeSource()
{
    waitForBatch();
    if (m_handle) {
        m_calls.close(m_handle);
        m_handle = nullptr;
        m_openName.clear();
    }
}

void CScannerLink::end()
{
    if (!m_started)
        return;
    closeSource();
    m_calls.exit();
    m_started = false;
    m_defaultChosen = false;
}
