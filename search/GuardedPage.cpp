#include "GuardedPage.h"

#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>

namespace {

// Refuses what the scope does not allow. The engine asks on the interface thread, for every
// request of the page it is set on, WebSocket handshakes included.
class ScopeInterceptor final : public QWebEngineUrlRequestInterceptor
{
public:
    explicit ScopeInterceptor(const LocalPageScope &scope) : m_scope(scope) {}

    void interceptRequest(QWebEngineUrlRequestInfo &info) override
    {
        if (!m_scope.allows(info.requestUrl()))
            info.block(true);
    }

private:
    const LocalPageScope &m_scope;
};

} // namespace

GuardedPage::GuardedPage(const QUrl &opened, QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_scope(opened)
{
    QWebEngineSettings *s = settings();
    // A local page loads nothing from the network, neither what it names nor a page it sends
    // the window on to; the interceptor below refuses the rest (WebSockets, which this setting
    // lets through).
    s->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // No look-ups of names the page merely mentions.
    s->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    if (!m_scope.isLocal())
        return;
    // A page that came from outside keeps the scripts it was saved with: none of them runs.
    s->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    // A web archive carries its parts inside: it needs no other local file. A page with a
    // "_files" folder does need them for its pictures (the engine then refuses every local
    // file, its own pictures included); the scope keeps it to its folder.
    if (m_scope.isWebArchive())
        s->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    m_guard = std::make_unique<ScopeInterceptor>(m_scope);
    setUrlRequestInterceptor(m_guard.get());
}

GuardedPage::~GuardedPage()
{
    setUrlRequestInterceptor(nullptr);
}

bool GuardedPage::acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame)
{
    return m_scope.allows(url) && QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
}
