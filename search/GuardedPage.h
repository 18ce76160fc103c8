#pragma once

#include <QWebEnginePage>

#include <memory>

#include "LocalPageScope.h"

class QWebEngineProfile;
class QWebEngineUrlRequestInterceptor;

// The page of a browser window. A window opened on a local file keeps to its LocalPageScope:
// scripts are off, and every request of the page, navigations, frames, pictures, style sheets
// and WebSockets alike, is refused unless the scope allows it. Navigations the page or the user
// asks for are refused before they start, so the page stays shown; the other requests are
// refused as the engine makes them. A window opened on a web address is an ordinary web page.
class GuardedPage final : public QWebEnginePage
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GuardedPage)

public:
    GuardedPage(const QUrl &opened, QWebEngineProfile *profile, QObject *parent = nullptr);
    ~GuardedPage() override;

    const LocalPageScope &scope() const { return m_scope; }

protected:
    bool acceptNavigationRequest(const QUrl &url, NavigationType type, bool isMainFrame) override;

private:
    LocalPageScope m_scope;
    std::unique_ptr<QWebEngineUrlRequestInterceptor> m_guard;
};
