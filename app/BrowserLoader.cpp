#include "BrowserLoader.h"

#include "BrowserPlugin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QPluginLoader>

// Qt's own (exported by QtGui, declared in its private headers): the OpenGL context that every
// context made afterwards shares its resources with.
Q_GUI_EXPORT QOpenGLContext *qt_gl_global_share_context();
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext *context);

namespace {

// What linking the web engine does before the application exists (and what
// Qt::AA_ShareOpenGLContexts would do, at the price of loading the OpenGL drivers at every
// start): the context its pages' contexts share with. Without it the engine ends the program
// when its first page is drawn.
void provideSharedContext()
{
    if (qt_gl_global_share_context())
        return;
    auto *context = new QOpenGLContext(QCoreApplication::instance());
    context->create();
    qt_gl_set_global_share_context(context);
}

} // namespace

BrowserLoader::BrowserLoader(QString folder)
    : m_folder(std::move(folder))
{
}

BrowserLoader::~BrowserLoader()
{
    // The library stays mapped until the process ends: windows it made may outlive this object
    // by a few events, and the web engine does not support being unloaded.
    delete m_loader;
}

QString BrowserLoader::path() const
{
    return QDir(m_folder).filePath(QString::fromLatin1(FileName));
}

BrowserPlugin *BrowserLoader::plugin(QString *error)
{
    if (m_plugin)
        return m_plugin;
    const QString file = path();
    if (!QFileInfo(file).isFile()) {
        *error = QStringLiteral("مكتبة المتصفح غير موجودة: %1").arg(QDir::toNativeSeparators(file));
        return nullptr;
    }
    if (!m_loader) {
        m_loader = new QPluginLoader(file);
        // Resolved at once, so that a library that cannot run says so here and not later.
        m_loader->setLoadHints(QLibrary::ResolveAllSymbolsHint);
    }
    provideSharedContext();
    QObject *instance = m_loader->instance();
    m_plugin = qobject_cast<BrowserPlugin *>(instance);
    if (!m_plugin) {
        *error = QStringLiteral("تعذر تحميل مكتبة المتصفح %1\n%2")
                     .arg(QDir::toNativeSeparators(file), m_loader->errorString());
        return nullptr;
    }
    return m_plugin;
}
