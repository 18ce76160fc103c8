#pragma once

#include <QString>
#include <QUrl>

// What a browser window opened on a local file may reach, decided without the web engine.
// Such a page is often one that came from outside (a page saved from the Internet, an
// archived page, a web archive someone sent): it runs no scripts, and every request it makes,
// navigations included, is checked here. Allowed are regular files inside the folder the page
// was opened from (its "_files" folder is there), found through links to where they really
// lie; for a web archive, which carries all its parts, nothing but the archive itself. The
// network (http, WebSockets and every other scheme) is never reached. A window opened on a
// web address has no such scope: it is a web page like in any browser.
class LocalPageScope final
{
public:
    explicit LocalPageScope(const QUrl &opened);

    // The window was opened on a local file: the page runs no scripts and allows() applies.
    bool isLocal() const { return m_local; }
    // The local file is a web archive (.mht or .mhtml).
    bool isWebArchive() const { return m_archive; }

    // Whether the page may load or go to url. Everything for a window opened on a web address;
    // inline data and blank frames for any page, as they read nothing.
    bool allows(const QUrl &url) const;

private:
    bool m_local = false;
    bool m_archive = false;
    // Canonical folders without a trailing "/": the one the page was opened from, and the one
    // it really lies in (they differ when it was opened through a link).
    QString m_root;
    QString m_realRoot;
    QString m_archivePath; // canonical path of the opened page
};
