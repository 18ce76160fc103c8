/*
 * Registers the zoom, display, tool, histogram, close-all and about commands and carries out those
 * that need more than one call. Zoom, stretch, smooth and tool are kept in the document, so the
 * enabled and checked tests read them from whichever document is active. The text tool works in
 * two stages: setTool asks for the text, and textAt later draws it at a given point. Text and size
 * belong to this object, not to a document, so they serve every picture until the dialog changes
 * them.
 */
#include "ViewerViewCommands.h"

#include "CDemoView.h"
#include "CHistogramBar.h"
#include "CTextToolDlg.h"
#include "ImageCommands.h"
#include "MagickQt.h"
#include "MemoryBudget.h"
#include "ViewerCommands.h"

#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

using namespace ImageCommandId;

ViewerViewCommands::ViewerViewCommands(ViewerCommands &viewer)
    : m_viewer(viewer)
{
}

void ViewerViewCommands::registerCommands()
{
    const auto ready = [this] { return m_viewer.imageCommandEnabled(); };
    const auto active = [this] { return m_viewer.activeDocument(); };
    m_viewer.add(About, QStringLiteral("حول Marqelo"), [this] { about(); });
    m_viewer.add(CloseAll, QStringLiteral("إغلاق الكل"), [this] { m_viewer.closeAll(); });

    // The order matters: active() is dereferenced only after ready() has said yes, which relies on
    // imageCommandEnabled being false without an active document.
    const auto zoomable = [ready, active] { return ready() && !active()->stretch; };
    m_viewer.add(ZoomIn, QStringLiteral("تكبير"), [this] { m_viewer.activeView()->zoomIn(); }, zoomable);
    m_viewer.add(ZoomOut, QStringLiteral("تصغير"), [this] { m_viewer.activeView()->zoomOut(); }, zoomable);
    m_viewer.add(ZoomNormal, QStringLiteral("الحجم الطبيعي"), [this] { m_viewer.activeView()->zoomNormal(); },
                 [zoomable, active] { return zoomable() && active()->zoom != 1.0; });
    m_viewer.add(Stretch, QStringLiteral("ملاءمة النافذة"), [this, active] {
            // stretch is a plain member, so changing it repaints nothing by itself. The checked
            // test further down does its own null test, because it does not go through ready.
            active()->stretch = !active()->stretch;
            m_viewer.activeView()->viewport()->update();
            emit active()->imageChanged();
        }, ready, [active] { return active() && active()->stretch; });
    m_viewer.add(Smooth, QStringLiteral("رسم ناعم"), [this, active] {
            active()->smooth = !active()->smooth;
            m_viewer.activeView()->viewport()->update();
        }, ready, [active] { return active() && active()->smooth; });

    const auto toolCommand = [this, ready, active](int id, const QString &text, ImageTool tool) {
        m_viewer.add(id, text, [this, tool] { setTool(tool); }, ready,
                     [active, tool] { return active() && active()->tool == tool; });
    };
    toolCommand(ToolMove, QStringLiteral("تحريك"), ImageTool::Move);
    toolCommand(ToolSelect, QStringLiteral("تحديد"), ImageTool::Select);
    toolCommand(ToolZoom, QStringLiteral("أداة التكبير"), ImageTool::Zoom);
    toolCommand(ToolText, QStringLiteral("نص..."), ImageTool::Text);
    toolCommand(ToolTracker, QStringLiteral("مستطيل التحديد"), ImageTool::Tracker);

    CHistogramBar *bar = m_viewer.histogramBar();
    // isHidden tells whether the bar itself was hidden, so the check mark stays right even while
    // the window around it is not on screen. The lambdas hold the bar's pointer, so it must exist
    // before registration.
    m_viewer.add(ImageCommandId::Histogram, QStringLiteral("المدرج التكراري"), [bar] { bar->setVisible(bar->isHidden()); },
                 {}, [bar] { return !bar->isHidden(); });
}

void ViewerViewCommands::setTool(ImageTool tool)
{
    CDemoDoc *doc = m_viewer.activeDocument();
    if (!doc)
        return;
    if (tool == ImageTool::Text) {
        // Default settings for a frame that offers none. It is declared before the dialog, so it
        // is still there when the dialog is destroyed.
        TextToolSettings fallback;
        CTextToolDlg dialog(m_viewer.m_s.textTool ? *m_viewer.m_s.textTool : fallback, m_text, m_textSize,
                            m_viewer.m_s.frame);
        // Cancelling, or leaving no text, keeps the former tool, since doc->tool is set only
        // below.
        if (dialog.exec() != QDialog::Accepted || m_text.isEmpty())
            return;
        m_viewer.m_s.showMessage(QStringLiteral("انقر على الصورة حيث يكتب النص"));
    }
    doc->tool = tool;
    // The tool commands' check marks depend on doc->tool, so the refresh has to follow the
    // assignment.
    m_viewer.m_s.refresh();
}

void ViewerViewCommands::textAt(CDemoView *view, const QPoint &pos)
{
    CDemoDoc *doc = view->document();
    if (m_text.isEmpty() || !doc->hasImage() || doc->isBusy())
        return;
    if (!m_viewer.prepared(doc))
        return;
    // A scanned page may be gray or line art: the text is drawn in colour.
    QImage picture = view->picture().convertToFormat(QImage::Format_ARGB32);
    // A conversion that runs out of memory gives a null image; stopping here keeps it from being
    // imported over the picture.
    if (picture.isNull()) {
        m_viewer.inform(MemoryBudget::notEnoughMemory());
        return;
    }
    TextToolSettings fallback;
    TextDrawing::draw(picture, pos, m_text, m_viewer.m_s.textTool ? *m_viewer.m_s.textTool : fallback, m_textSize);
    // Drawn into the image itself, which keeps its profile, comments and resolution.
    m_viewer.guarded([doc, &picture] {
        // The import works on a copy, so the document keeps its image if it throws. picture is
        // captured by reference, which requires guarded to run the lambda before it returns.
        Magick::Image drawn = doc->image();
        MagickQt::importInto(drawn, picture);
        doc->changeImage(drawn);
    });
    m_viewer.m_s.refresh();
}

void ViewerViewCommands::about()
{
    QMessageBox box(m_viewer.m_s.frame);
    box.setObjectName(QStringLiteral("dialog100"));
    box.setWindowTitle(QStringLiteral("حول Marqelo"));
    box.setIconPixmap(QApplication::windowIcon().isNull()
                          ? QApplication::style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(48)
                          : QApplication::windowIcon().pixmap(48));
    box.setText(QStringLiteral("Marqelo\nالإصدار 2"));
    box.setStandardButtons(QMessageBox::Ok);
    // The button exists only once setStandardButtons has created it, so its caption is set
    // afterwards.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("موافق"));
    box.exec();
}
