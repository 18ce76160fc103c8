#include "PageSaver.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QWebEngineDownloadRequest>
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
    connect(&m_startTimer, &QTimer::timeout, this, [this] { end(false); });
    connect(m_page->profile(), &QWebEngineProfile::downloadRequested, this, &PageSaver::takeRequest);
}

PageSaver::~PageSaver()
{
    if (m_request)
        m_request->disconnect(this);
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
    m_startTimer.start();
    m_page->save(m_current, QWebEngineDownloadRequest::CompleteHtmlSaveFormat);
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
    connect(request, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, request] {
        if (request == m_request && request->isFinished())
            endLater(request->state() == QWebEngineDownloadRequest::DownloadCompleted);
    });
    if (request->isFinished())
        endLater(request->state() == QWebEngineDownloadRequest::DownloadCompleted);
}

void PageSaver::endLater(bool ok)
{
    m_request->disconnect(this);
    m_request = nullptr;
    m_ending = true;
    QMetaObject::invokeMethod(this, [this, ok] { end(ok); }, Qt::QueuedConnection);
}

void PageSaver::end(bool ok)
{
    m_ending = false;
    m_startTimer.stop();
    if (m_request)
        m_request->disconnect(this);
    m_request = nullptr;
    const QString path = std::exchange(m_current, QString());
    ok = ok && QFileInfo(path).isFile();
    if (ok)
        makeReadable(path);
    Q_EMIT finished(path, ok);
    // A handler of finished() may have asked for a save, which then started at once.
    if (m_current.isEmpty())
        startNext();
}
