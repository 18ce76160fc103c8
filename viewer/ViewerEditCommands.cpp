/*
 * Registers the undo, redo, copy, paste, capture, duplicate and crop commands with the viewer and
 * carries them out on whatever view or document is active at that moment. Crop works on the active
 * document itself, while paste, capture and duplicate end in newDocument, which shows the result
 * in a window of its own. Paste and capture number their titles from one counter of the viewer,
 * duplicate from another. Whether Paste is enabled comes from a cached flag that the clipboard's
 * change signal keeps current.
 */
#include "ViewerEditCommands.h"

#include "CDemoDoc.h"
#include "CDemoView.h"
#include "ImageCommands.h"
#include "ViewerCommands.h"
#include "WindowList.h"
#include "X11Windows.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

using namespace ImageCommandId;

namespace {
// How long the windows get to draw what was covered before the screen is copied.
constexpr int CaptureSettleMs = 200;
} // namespace

ViewerEditCommands::ViewerEditCommands(ViewerCommands &viewer)
    : m_viewer(viewer)
{
}

void ViewerEditCommands::registerCommands()
{
    const auto ready = [this] { return m_viewer.imageCommandEnabled(); };
    m_viewer.add(Undo, ImageCommands::undoText(0), [this] { m_viewer.activeDocument()->undo(); },
                 [this] { return m_viewer.activeDocument() && m_viewer.activeDocument()->canUndo(); });
    m_viewer.add(Redo, QStringLiteral("إعادة"), [this] { m_viewer.activeDocument()->redo(); },
                 [this] { return m_viewer.activeDocument() && m_viewer.activeDocument()->canRedo(); });
    m_viewer.add(Copy, QStringLiteral("نسخ الصورة"), [this] { copyToClipboard(); }, [this] { return m_viewer.imageReady(); });
    const auto clipboardChanged = [this] {
        const QMimeData *data = QGuiApplication::clipboard()->mimeData();
        m_clipboardHasImage = data && data->hasImage();
    };
    // The viewer is the context object, so the connection ends with it. The flag is set before
    // refresh, which re-evaluates the Paste state from it.
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, &m_viewer, [this, clipboardChanged] {
        clipboardChanged();
        m_viewer.m_s.refresh();
    });
    // The signal reports later changes only; this call picks up a picture that is in the clipboard
    // already.
    clipboardChanged();
    m_viewer.add(Paste, QStringLiteral("لصق صورة"), [this] { paste(); }, [this] { return m_clipboardHasImage; });
    m_viewer.add(Capture, QStringLiteral("التقاط..."), [this] { capture(); });
    m_viewer.add(Duplicate, QStringLiteral("نسخة مكررة"), [this] { duplicate(); }, ready);
    // ready() is asked first, so the view is dereferenced only once it holds.
    m_viewer.add(Crop, QStringLiteral("قص"), [this] { crop(); },
                 [this, ready] { return ready() && m_viewer.activeView()->hasSelection(); });
}

void ViewerEditCommands::crop()
{
    CDemoView *view = m_viewer.activeView();
    if (!view || !view->hasSelection())
        return;
    CDemoDoc *doc = view->document();
    // Copied before the clear, which would otherwise empty the points the crop is built from.
    const QList<QPoint> selection = doc->selection;
    doc->selection.clear();
    doc->start(ImageCommands::crop(selection));
}

void ViewerEditCommands::duplicate()
{
    CDemoDoc *doc = m_viewer.activeDocument();
    if (!doc || !doc->hasImage())
        return;
    // Taken after the checks, so a refused duplicate uses up no number. The title is filled in
    // last: a "%1" inside it is then not mistaken for a place marker.
    const QString title = QStringLiteral("نسخة %1 من %2").arg(m_viewer.takeDocumentNumber()).arg(doc->title());
    // A scanned page is copied as it came, converting nothing.
    if (doc->isScreenPicture())
        m_viewer.newDocument(doc->picture(), title);
    else
        m_viewer.newDocument(doc->image(), title, doc->format());
}

void ViewerEditCommands::copyToClipboard()
{
    const CDemoView *view = m_viewer.activeView();
    if (!view || view->picture().isNull())
        return;
    QGuiApplication::clipboard()->setImage(view->picture());
    // setImage returns nothing, so reading the clipboard back is how a failure is noticed.
    if (!QGuiApplication::clipboard()->mimeData() || !QGuiApplication::clipboard()->mimeData()->hasImage())
        m_viewer.inform(QStringLiteral("تعذر وضع الصورة في الحافظة"));
}

void ViewerEditCommands::paste()
{
    // The number is used up even when the clipboard holds no picture.
    const int number = m_viewer.takeNewImageNumber();
    const QImage picture = QGuiApplication::clipboard()->image();
    if (picture.isNull())
        return;
    // Kept as the screen picture it is until it is worked on.
    m_viewer.newDocument(picture, QStringLiteral("صورة من الحافظة %1").arg(number));
}

void ViewerEditCommands::capture()
{
    CCaptureDlg dialog(m_viewer.m_s.frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    captureWindow(dialog.chosen());
}

CDemoView *ViewerEditCommands::captureWindow(const CCaptureDlg::Entry &entry)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return nullptr;
    const QRect area = WindowList::clipped(entry.rect, screen->geometry().size());
    // An entry wholly off the screen ends here, before a window is raised or a number used.
    if (area.width() < 1 || area.height() < 1)
        return nullptr;
    // An entry without a window (0) is a plain screen area: nothing is raised here or restacked
    // below.
    const quint64 above = entry.window ? X11Windows::raise(entry.window) : 0;
    {
        // Let the windows under the closed dialog, and the raised window (ours or another
        // program's), draw what was covered.
        QEventLoop settle;
        // A nested event loop rather than a sleep, because this program's own windows can repaint
        // only while events are handled.
        QTimer::singleShot(CaptureSettleMs, &settle, &QEventLoop::quit);
        settle.exec();
    }
    const QPixmap shot = screen->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    // Done before the result is tested, so the window order is put back after a failed copy too.
    if (entry.window)
        X11Windows::restack(entry.window, above);
    if (QWidget *frame = m_viewer.m_s.frame) {
        frame->raise();
        frame->activateWindow();
    }
    // A failed capture uses up its number as well: if number 4 fails, the next picture is 5.
    const int number = m_viewer.takeNewImageNumber();
    if (shot.isNull()) {
        m_viewer.inform(QStringLiteral("تعذر التقاط الشاشة"));
        return nullptr;
    }
    return m_viewer.newDocument(shot.toImage(), QStringLiteral("صورة ملتقطة %1").arg(number));
}
