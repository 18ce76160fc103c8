#include "PageSaver.h"

#include "BrowserAddress.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>

#include <utility>

namespace {

// The engine writes saved pages readable by their owner only. A page saved into a card is
// copied to the shared file server, where the other users must be able to open it.
void makeReadable(const QString &path)
{
    const auto filePermissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    QFile::setPermissions(path, filePermissions);
    const QFileInfo page(path);
    const QString companion = page.absolutePath() + QLatin1Char('/') + page.completeBaseName() + QStringLiteral("_files");
    if (!QFileInfo(companion).isDir())
        return;
    QFile::setPermissions(companion, filePermissions | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther);
    QDirIterator it(companion, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        QFile::setPermissions(entry, it.fileInfo().isDir()
                                         ? filePermissions | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther
                                         : filePermissions);
    }
}

} // namespace

PageSaver::PageSaver(QWebEnginePage *page, QObject *parent)
    : QObject(parent)
    , m_page(page)
{
    m_startTimer.setSingleShot(true);
    m_startTimer.setInterval(StartTimeoutMs);
    connect(&m_startTimer, &QTimer::timeout, this, [this] { end(Outcome::Failed); });
    connect(m_page->profile(), &QWebEngineProfile::downloadRequested, this, &PageSaver::takeRequest);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &PageSaver::loadingChanged);
}

PageSaver::~PageSaver()
{
    if (m_request)
        m_request->disconnect(this);
}

void PageSaver::loadingChanged(const QWebEngineLoadingInfo &info)
{
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        m_loading = true;
        break;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        m_loading = false;
        m_shown = Shown::Page;
        break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        m_loading = false;
        // A load that failed before anything was shown (a refused address) leaves the page
        // that was there; one that failed on the way shows the engine's error page instead.
        if (info.isErrorPage())
            m_shown = Shown::ErrorPage;
        break;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        // Stopped or refused before it was shown: what was there stays.
        m_loading = false;
        break;
    }
}

bool PageSaver::showsWebArchive() const
{
    return BrowserAddress::isWebArchive(m_page->url());
}

void PageSaver::save(const QString &path)
{
    m_queue.append(path);
    if (m_current.isEmpty())
        startNext();
}

void PageSaver::startNext()
{
    if (m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    // Nothing to save: the end is told at once, as the engine's would be, after this returns.
    if (m_loading || m_shown != Shown::Page) {
        endLater(m_loading ? Outcome::StillLoading : Outcome::NotLoaded);
        return;
    }
    if (showsWebArchive()) {
        endLater(copyArchive(m_current) ? Outcome::Saved : Outcome::Failed);
        return;
    }
    m_startTimer.start();
    m_page->save(m_current, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
}

bool PageSaver::copyArchive(const QString &path) const
{
    // The archive is written whole under its final name or not at all.
    QFile source(m_page->url().toLocalFile());
    if (!source.open(QIODevice::ReadOnly))
        return false;
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly))
        return false;
    QByteArray block(1 << 16, Qt::Uninitialized);
    for (;;) {
        const qint64 n = source.read(block.data(), block.size());
        if (n < 0)
            return false;
        if (n == 0)
            break;
        if (target.write(block.constData(), n) != n)
            return false;
    }
    return target.commit();
}

void PageSaver::takeRequest(QWebEngineDownloadRequest *request)
{
    // The profile serves every window: take only this page's save.
    if (!request->isSavePageDownload() || request->page() != m_page)
        return;
    if (m_current.isEmpty() || m_request || m_ending) {
        request->cancel(); // not one this saver asked for
        return;
    }
    m_startTimer.stop();
    m_request = request;
    // The request comes accepted already; it reports its end once. The end is handled after
    // the engine's notification has returned: starting the next save from inside it crashes
    // the engine.
    const auto outcome = [request] {
        return request->state() == QWebEngineDownloadRequest::DownloadCompleted ? Outcome::Saved : Outcome::Failed;
    };
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request, outcome] {
        if (request == m_request && request->isFinished())
            endLater(outcome());
    });
    if (request->isFinished())
        endLater(outcome());
}

void PageSaver::endLater(Outcome outcome)
{
    if (m_request)
        m_request->disconnect(this);
    m_request = nullptr;
    m_ending = true;
    QMetaObject::invokeMethod(this, [this, outcome] { end(outcome); }, Qt::QueuedConnection);
}

void PageSaver::end(Outcome outcome)
{
    m_ending = false;
    m_startTimer.stop();
    if (m_request)
        m_request->disconnect(this);
    m_request = nullptr;
    const QString path = std::exchange(m_current, QString());
    if (outcome == Outcome::Saved && !QFileInfo(path).isFile())
        outcome = Outcome::Failed;
    if (outcome == Outcome::Saved)
        makeReadable(path);
    Q_EMIT finished(path, outcome);
    // A handler of finished() may have asked for a save, which then started at once.
    if (m_current.isEmpty())
        startNext();
}
