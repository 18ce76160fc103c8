/*
 * Keeps at most one preview window per requesting view, tracked in a shared hash that the factory
 * method reads, the constructor fills and the destructor cleans. Painting goes from the preview
 * widget through the stored drawer back to the view's code. Closing runs through closeEvent, which
 * shows the main window again, and the window then deletes itself.
 */
#include "CViewPrintPreview.h"

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The open preview of each requesting view; entries go when the preview is destroyed.
QHash<const QWidget *, CViewPrintPreview *> &openPreviews()
{
    static QHash<const QWidget *, CViewPrintPreview *> previews;
    return previews;
}

} // namespace

CViewPrintPreview *CViewPrintPreview::open(QWidget *requestingView, QWidget *mainWindow, const QString &title,
                                           PageDrawer drawer)
{
    // A repeated call drops its title and drawer: the open window keeps the ones it was built
    // with.
    if (CViewPrintPreview *existing = previewOf(requestingView)) {
        existing->raise();
        existing->activateWindow();
        return existing;
    }
    auto *preview = new CViewPrintPreview(requestingView, mainWindow, title, std::move(drawer));
    if (mainWindow)
        mainWindow->hide();
    preview->showMaximized();
    return preview;
}

CViewPrintPreview *CViewPrintPreview::previewOf(const QWidget *requestingView)
{
    return openPreviews().value(requestingView, nullptr);
}

CViewPrintPreview::CViewPrintPreview(QWidget *requestingView, QWidget *mainWindow, const QString &title,
                                     PageDrawer drawer)
    : QWidget(nullptr, Qt::Window)
    , m_requestingView(requestingView)
    , m_mainWindow(mainWindow)
    , m_drawer(std::move(drawer))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("printPreview"));
    setWindowTitle(title);
    openPreviews().insert(requestingView, this);

    m_preview = new QPrintPreviewWidget(this);
    // The widget asks for pages again whenever it has to rebuild them, so the drawer can run many
    // times. Calling an empty std::function throws, hence the check.
    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter *printer) {
        if (m_drawer)
            m_drawer(printer);
    });

    auto *tools = new QToolBar(this);
    QAction *print = tools->addAction(QStringLiteral("طباعة..."));
    print->setObjectName(QStringLiteral("previewPrint"));
    QAction *zoomIn = tools->addAction(QStringLiteral("تكبير"));
    QAction *zoomOut = tools->addAction(QStringLiteral("تصغير"));
    QAction *fit = tools->addAction(QStringLiteral("ملء العرض"));
    tools->addSeparator();
    QAction *closeAction = tools->addAction(QStringLiteral("إغلاق"));
    closeAction->setObjectName(QStringLiteral("previewClose"));
    connect(zoomIn, &QAction::triggered, m_preview, [this] { m_preview->zoomIn(); });
    connect(zoomOut, &QAction::triggered, m_preview, [this] { m_preview->zoomOut(); });
    connect(fit, &QAction::triggered, m_preview, &QPrintPreviewWidget::fitToWidth);
    connect(closeAction, &QAction::triggered, this, &QWidget::close);
    // Closing first brings the main window back before the view starts printing. Emitting
    // afterwards still works because WA_DeleteOnClose deletes through the event loop, not inside
    // close().
    connect(print, &QAction::triggered, this, [this] {
        close();
        emit printRequested();
    });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tools);
    layout->addWidget(m_preview, 1);

    // A view that goes away takes its preview with it; the drawer must not outlive the view.
    if (requestingView)
        connect(requestingView, &QObject::destroyed, this, [this, requestingView] {
            // The entry goes at once, since deletion after close() is deferred and a new widget at
            // the same address would otherwise find this window.
            openPreviews().remove(requestingView);
            m_drawer = nullptr;
            close();
        });
}

CViewPrintPreview::~CViewPrintPreview()
{
    auto &previews = openPreviews();
    // Searches by window, not by view, so an entry that already points to a newer preview of the
    // same view stays.
    for (auto it = previews.begin(); it != previews.end();) {
        if (it.value() == this)
            it = previews.erase(it);
        else
            ++it;
    }
}

void CViewPrintPreview::closeEvent(QCloseEvent *event)
{
    // Null when no main window was given or it has since been destroyed.
    if (m_mainWindow)
        m_mainWindow->show();
    event->accept();
}
