#include "LocalPageScope.h"

#include "BrowserAddress.h"

#include <QDir>
#include <QFileInfo>

LocalPageScope::LocalPageScope(const QUrl &opened)
    : m_local(opened.isLocalFile())
{
    if (!m_local)
        return;
    const QFileInfo page(opened.toLocalFile());
    m_archive = BrowserAddress::isWebArchive(opened);
    m_root = QFileInfo(page.absolutePath()).canonicalFilePath();
    m_archivePath = page.canonicalFilePath();
    if (!m_archivePath.isEmpty())
        m_realRoot = QFileInfo(m_archivePath).absolutePath();
}

bool LocalPageScope::allows(const QUrl &url) const
{
    if (!m_local)
        return true;
    const QString scheme = url.scheme();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about"))
        return true;
    if (!url.isLocalFile() || !url.host().isEmpty())
        return false;
    // Where the name really leads: ".." and links are resolved before the folder is compared.
    const QFileInfo target(url.toLocalFile());
    const QString real = target.canonicalFilePath();
    if (real.isEmpty() || !QFileInfo(real).isFile())
        return false; // missing, or a folder (its listing shows what else lies there)
    if (m_archive)
        return real == m_archivePath;
    const auto inside = [&real](const QString &root) { return !root.isEmpty() && real.startsWith(root + QLatin1Char('/')); };
    return inside(m_root) || inside(m_realRoot);
}
