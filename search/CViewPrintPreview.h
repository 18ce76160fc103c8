#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QPrinter;
class QPrintPreviewWidget;

// The print-preview window of a view that prints (the report view, the basket view). At most
// one preview is open per requesting view; while it is open the main window is hidden, and it
// is shown again when the preview closes. Page drawing is forwarded to the requesting view
// through the drawer given at opening; the preview's Print button asks the view to print.
// The preview is a top-level window deleted when it closes, or when its view is destroyed.
class CViewPrintPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CViewPrintPreview)

public:
    using PageDrawer = std::function<void(QPrinter *)>;

    // Opens the preview of requestingView titled title, or, when that view's preview is already
    // open, only gives it the focus. Returns the preview in both cases.
    static CViewPrintPreview *open(QWidget *requestingView, QWidget *mainWindow, const QString &title,
                                   PageDrawer drawer);
    // The open preview of the view, or nullptr.
    static CViewPrintPreview *previewOf(const QWidget *requestingView);

    ~CViewPrintPreview() override;

    QPrintPreviewWidget *previewWidget() const { return m_preview; }

Q_SIGNALS:
    // The user asked to print what the preview shows; the preview closes first.
    void printRequested();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    CViewPrintPreview(QWidget *requestingView, QWidget *mainWindow, const QString &title, PageDrawer drawer);

    QPointer<QWidget> m_requestingView;
    QPointer<QWidget> m_mainWindow;
    PageDrawer m_drawer;
    QPrintPreviewWidget *m_preview = nullptr;
};
