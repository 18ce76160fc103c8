#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>

class QWebEngineDownloadRequest;
class QWebEngineLoadingInfo;
class QWebEnginePage;

// Saves the page a web page shows, without any dialog of the engine's own: a web page as a
// complete web page (the page's file plus a "_files" folder beside it with its pictures and
// style sheets), a web archive (.mht, .mhtml) as a copy of the archive, which the engine
// cannot save again. Saves run one at a time in the order they were asked for: the engine
// cancels both when a second save starts before the first has ended. A page that did not load
// (the engine then shows its own error page) or is still loading is not saved. Owned by the
// browser window; the page must outlive it.
class PageSaver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PageSaver)

public:
    enum class Outcome {
        Saved,        // the page and its files were written
        Failed,       // nothing usable was written
        NotLoaded,    // the page did not load; nothing was written
        StillLoading, // the page has not finished loading; nothing was written
    };
    Q_ENUM(Outcome)

    // How long a save may wait for the engine to begin it before it counts as failed.
    static constexpr int StartTimeoutMs = 30000;

    explicit PageSaver(QWebEnginePage *page, QObject *parent = nullptr);
    ~PageSaver() override;

    // Queues a save of the shown page to path (an absolute file name); finished() reports it.
    void save(const QString &path);
    // Saves asked for and not yet finished, the running one included.
    int pending() const { return int(m_queue.size()) + (m_current.isEmpty() ? 0 : 1); }
    // Whether the page shown is a web archive, saved as a copy of itself.
    bool showsWebArchive() const;

Q_SIGNALS:
    // The save to path has ended.
    void finished(const QString &path, PageSaver::Outcome outcome);

private:
    enum class Shown { Nothing, Page, ErrorPage };

    void startNext();
    void takeRequest(QWebEngineDownloadRequest *request);
    void loadingChanged(const QWebEngineLoadingInfo &info);
    bool copyArchive(const QString &path) const;
    void endLater(Outcome outcome);
    void end(Outcome outcome);

    QWebEnginePage *m_page;
    QStringList m_queue;
    QString m_current; // the save under way; empty when none
    QPointer<QWebEngineDownloadRequest> m_request;
    bool m_ending = false; // the save has ended; its end is about to be handled
    QTimer m_startTimer;
    Shown m_shown = Shown::Nothing; // what the last load that ended left in the window
    bool m_loading = true;          // the window's page is made to load at once
};
