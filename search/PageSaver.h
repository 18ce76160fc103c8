#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWebEngineDownloadRequest;
class QWebEnginePage;

// Saves the page a web page shows as a complete web page (the page's file plus a "_files"
// folder beside it with its pictures and style sheets), without any dialog of the engine's
// own. Saves run one at a time in the order they were asked for: the engine cancels both
// when a second save starts before the first has ended. Owned by the browser window; the
// page must outlive it.
class PageSaver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSaver)

public:
    // How long a save may wait for the engine to begin it before it counts as failed.
    static constexpr int StartTimeoutMs = 30000;

    explicit PageSaver(QWebEnginePage *page, QObject *parent = nullptr);
    ~PageSaver() override;

    // Queues a save of the shown page to path (an absolute file name); finished() reports it.
    void save(const QString &path);
    // Saves asked for and not yet finished, the running one included.
    int pending() const { return int(m_queue.size()) + (m_current.isEmpty() ? 0 : 1); }

Q_SIGNALS:
    // The save to path has ended; ok when the page and its files were written.
    void finished(const QString &path, bool ok);

private:
    void startNext();
    void takeRequest(QWebEngineDownloadRequest *request);
    void endLater(bool ok);
    void end(bool ok);

    QWebEnginePage *m_page;
    QStringList m_queue;
    QString m_current; // the save under way; empty when none
    QPointer<QWebEngineDownloadRequest> m_request;
    bool m_ending = false; // the save has ended; its end is about to be handled
    QTimer m_startTimer;
};
